// The inquiry and purchase forms driven as a user does, on both engines: an inquiry typed in, approved and
// turned into a purchase carrying its lines; a purchase passed through its form booking the supplier and
// the stock, its un-audit refused with the reason while an in-storage line settles it; inquiry lines picked
// for the chosen supplier only; the follow-up bills opened exactly while the purchase is approved.
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhCurrencyEdit.h"
#include "TmhGridView.h"
#include "tstBill.h"
#include "tstBillDriver.h"
#include "tstEdSheet.h"
#include "tstSheets.h"
#include "uBillLinesGrid.h"
#include "uEdFormRegistry.h"
#include "ufrmAuditRemark.h"
#include "ufrmEdAskrate.h"
#include "ufrmEdPurchase.h"
#include "ufrmSelRltRc.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

using namespace tstsystem;
using namespace tstbill;
using namespace tstsheets;
using tsted::click;
using tsted::type;

namespace
{

// Two suppliers, so that a test can tell lines of the chosen one from lines of another.
const QString East = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000052C1}");
const QString West = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000052C2}");
const QString PenPiece = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000052B1}");
const QString PenBox = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000052B2}");
const QString Ink = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000052A2}");
const QString InkBottle = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000052B4}");

} // namespace

class PurchaseForm : public tsted::TEdFormTest
{
protected:
    // Fills the tables and installs the handler for modal dialogs. A form's click does not return
    // while such a dialog is open, so the answers have to be arranged beforehand.
    void Prepare() override
    {
        // Both suppliers start with 100 bought, 40 payable and 1 purchase; the expected figures in
        // the tests build on these.
        for (const auto &[id, name] : {std::pair{East, "东方公司"}, std::pair{West, "西方公司"}})
            ASSERT_NO_FATAL_FAILURE(addCompany(
                "s_provider", id, name, name, user,
                {{"TotalStockMoney", 100}, {"TotalPayable", 40}, {"PurchaseCount", 1}, {"RcRule", 2}}));
        // The default unit is the single piece or bottle, so a typed count equals the base count
        // here. The limits are 0 with the rate check off, which keeps price rules out of these
        // tests.
        for (const auto &[id, name, unitID, unit, price] :
             {std::tuple{Pen, "钢笔", PenPiece, "支", "6"}, std::tuple{Ink, "墨水", InkBottle, "瓶", "3"}})
            ASSERT_NO_FATAL_FAILURE(addGoods({id, name, "S-1", unit, unitID, unit, 1, 0}, user,
                                             {{"StandardPurchRate", cur(price).ToVariant()},
                                              {"MaxPurchRate", 0},
                                              {"RateCheck", 0},
                                              {"ForciblyStandardRate", 0}}));
        ASSERT_NO_FATAL_FAILURE(
            insertUnits({{PenPiece, Pen, "支", 1}, {PenBox, Pen, "盒", 12}, {InkBottle, Ink, "瓶", 1}}));
        // Pickers pick the records queued for them; remarks are typed; editors go to Editor.
        answer([this](QDialog *d) -> int {
            // Recorded before the dialog is dealt with, so a test can also show that a certain
            // dialog was not opened.
            dialogs << d->metaObject()->className();
            if (auto *pick = qobject_cast<TfrmSelRltRc *>(d)) {
                // Counts the rows offered before one is chosen, which shows how the picker was
                // filtered.
                shownInPicker = pick->CDSRc.RecordCount();
                if (picks.size() < 2)
                    return pickQueued(pick, picks);
                // Several records at once: each row clicked with Ctrl held.
                const int field = pick->CDSRc.FieldIndex(QStringLiteral("ID"));
                QTableView *table = pick->gridTvRc->Table();
                // std::exchange empties the queue while the loop runs over the old list, so the
                // next picker does not find these IDs again. Ctrl keeps the rows clicked earlier
                // selected; a plain click would leave just the last one.
                for (const QString &id : std::exchange(picks, {}))
                    for (int r = 0; r < pick->CDSRc.RecordCount(); ++r)
                        if (pick->CDSRc.RowValue(r, field).toString() == id)
                            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                                              table->visualRect(table->model()->index(r, 0)).center());
                tstform::click(pick->btnOkBase);
                return d->result();
            }
            if (auto *remark = qobject_cast<TfrmAuditRemark *>(d)) {
                type(remark->cxm1, QStringLiteral("同意"));
                tstform::click(remark->btnOkBase);
                return d->result();
            }
            // A record form is handed to the test's own function, if one is set. Other dialogs,
            // and record forms without an editor, are rejected so that the test does not hang on
            // them.
            if (auto *record = qobject_cast<TfrmCustomEdBase *>(d); record && editor)
                return editor(record);
            return int(QDialog::Rejected);
        });
    }

    // 4 pens at 6 and 10 bottles of ink at 3 of East: 54.
    void fill(TfrmEdSellBillBase &form)
    {
        // Works through the grid as a user would. Row 1 can be filled only because choosing goods
        // in row 0 leaves an empty row below it. Callers wrap this in ASSERT_NO_FATAL_FAILURE, as
        // a fatal failure in here returns from this function alone.
        TBillLinesGrid *grid = form.LinesGrid();
        ASSERT_NO_FATAL_FAILURE(chooseObject(form, picks, East));
        chooseGoods(grid, 0, grid->GvColGoodsName, picks, Pen);
        ASSERT_NO_FATAL_FAILURE(typeCell(grid, 0, grid->GvColCount, "4"));
        chooseGoods(grid, 1, grid->GvColGoodsName, picks, Ink);
        ASSERT_NO_FATAL_FAILURE(typeCell(grid, 1, grid->GvColCount, "10"));
    }
    static QString cellText(TfrmEdSellBillBase &form, int row, TmhGridColumn *column)
    {
        // The qualification is needed: this member hides the helper of the same name, and an
        // unqualified call would not reach it.
        return tstbill::cellText(form.LinesGrid(), row, column);
    }
    // Queries anew at each call; a data set obtained earlier keeps its old values, so tests call
    // this again after a step.
    TClientDataSet supplier(const QString &id)
    {
        return query("select * from s_provider where ID = :P0", {id});
    }
    // The count held on the goods record itself, in base units, not the one of a single store.
    double book(const QString &goods)
    {
        return query("select BookCount from s_goods where ID = :P0", {goods}).AsFloat("BookCount");
    }

    // IDs waiting for the next picker. Fewer than two go through pickQueued, two or more are
    // clicked together.
    QStringList picks;
    QStringList dialogs;
    // Stays -1 until a picker opens, which differs from a picker that opened with 0 rows.
    int shownInPicker = -1;
    // Runs inside the click that opens the record form, and its result becomes the dialog's
    // result. Local variables it captures by reference must therefore live until that click
    // returns.
    std::function<int(TfrmCustomEdBase *)> editor;
};

TEST_P(PurchaseForm, AnApprovedInquiryIsTurnedIntoAPurchaseCarryingItsLines)
{
    auto inquiry = open<TfrmEdAskrate>(TPurchaseBill::InquirySheetID);
    EXPECT_EQ(inquiry->cbbBillObjType->currentData().toString(), Suppliers);
    // The purchase can be made from an approved inquiry only, so the action is checked in three
    // states: new, waiting and passed.
    EXPECT_FALSE(inquiry->actCreatePurchase->isEnabled());
    EXPECT_FALSE(inquiry->actCustomerNew->isVisible());
    ASSERT_NO_FATAL_FAILURE(fill(*inquiry));
    EXPECT_EQ(inquiry->crdtReceivables->Value().value<TCurrency>(), cur("54"));
    click(*inquiry, inquiry->actPutAudit);
    ASSERT_EQ(inquiry->CurrentAuditState, asWaiting);
    EXPECT_FALSE(inquiry->actCreatePurchase->isEnabled());
    click(*inquiry, inquiry->actPassAudit);
    ASSERT_EQ(inquiry->CurrentAuditState, asPassed);
    EXPECT_TRUE(inquiry->actCreatePurchase->isEnabled());
    // An inquiry books nothing.
    EXPECT_EQ(supplier(East).AsFloat("TotalStockMoney"), 100);

    // The purchase opens with the inquiry's supplier and lines; the user saves it.
    QString purchaseID;
    QStringList shown;
    TCurrency total;
    // Runs while the inquiry's click on actCreatePurchase is still waiting. What the form shows is
    // copied out here, before it is saved and closed, because the form is not at hand after the
    // click.
    editor = [&](TfrmCustomEdBase *record) {
        auto *purchase = qobject_cast<TfrmEdPurchase *>(record);
        // If a different form were opened, it would be rejected and purchaseID would stay empty,
        // which the assertion after the click catches.
        if (!purchase)
            return int(QDialog::Rejected);
        shown << purchase->btnEdtBillObj->text()
              << cellText(*purchase, 0, purchase->LinesGrid()->GvColGoodsName)
              << cellText(*purchase, 0, purchase->LinesGrid()->GvColCount)
              << cellText(*purchase, 1, purchase->LinesGrid()->GvColGoodsName)
              << QString::number(purchase->LinesGrid()->Table()->model()->rowCount());
        total = purchase->crdtTotal->Value().value<TCurrency>();
        click(*purchase, purchase->actSaveAndClose);
        // Read after saving, so it names the stored purchase that the queries below look up.
        purchaseID = purchase->RecordID;
        return purchase->result();
    };
    // Message boxes from earlier steps are dropped, so the check after the click speaks for this
    // action alone.
    boxes.clear();
    click(*inquiry, inquiry->actCreatePurchase);
    EXPECT_EQ(boxes, QStringList());
    // The last value is the grid's row count: two lines from the inquiry and the empty one at the
    // end.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("东方公司"), QStringLiteral("钢笔"), QStringLiteral("4.00"),
                                  QStringLiteral("墨水"), QStringLiteral("3")}));
    EXPECT_EQ(total, cur("54"));
    EXPECT_FALSE(inquiry->isVisible()) << "the inquiry's form closes";
    ASSERT_FALSE(purchaseID.isEmpty());
    const TClientDataSet row = query("select * from s_purchase where ID = :P0", {purchaseID});
    EXPECT_EQ(row.AsString("MstRCID"), East);
    EXPECT_EQ(row.AsCurrency("OccurMoney"), cur("54"));
    const TClientDataSet lines =
        query("select GoodsID, GoodsCount, Rate from s_purchase_detail where MstBillId = :P0 order by Serial",
              {purchaseID});
    // The grid's third, empty row is not stored.
    ASSERT_EQ(lines.RecordCount(), 2);
    EXPECT_EQ(lines.AsString("GoodsID"), Pen);
    EXPECT_EQ(lines.AsCurrency("GoodsCount"), cur("4"));
}

TEST_P(PurchaseForm, APassBooksTheSupplierAndTheUnauditIsRefusedWhileAnInStorageLineSettlesIt)
{
    auto form = open<TfrmEdPurchase>(TPurchaseBill::SheetID);
    // The test has typed no code, so this is the one the form gave the new purchase.
    EXPECT_TRUE(form->edtCode->text().startsWith(QStringLiteral("CGD")))
        << form->edtCode->text().toStdString();
    ASSERT_NO_FATAL_FAILURE(fill(*form));
    // The three follow-up actions are checked before approval, after it and after the un-audit, to
    // show that they follow the state in both directions.
    for (QAction *a : {form->actPayment, form->actInStorage, form->actPaymentIm})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(form->actSelAskrate->isEnabled());
    click(*form, form->actPutAudit);
    ASSERT_EQ(form->CurrentAuditState, asWaiting);
    // Once submitted, the lines may no longer be added to from an inquiry.
    EXPECT_FALSE(form->actSelAskrate->isEnabled());
    const QString id = form->RecordID;

    // One second of slack on either side allows for a stored time without fractions of a second.
    const QDateTime before = exec()->GetServerTime().addSecs(-1);
    click(*form, form->actPassAudit);
    ASSERT_EQ(form->CurrentAuditState, asPassed);
    for (QAction *a : {form->actPayment, form->actInStorage, form->actPaymentIm})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    TClientDataSet booked = supplier(East);
    // The bill comes to 4 × 6 + 10 × 3 = 54, so 100 becomes 154 bought and 40 becomes 94 payable,
    // with the purchase count going from 1 to 2.
    EXPECT_EQ(booked.AsFloat("TotalStockMoney"), 154);
    EXPECT_EQ(booked.AsFloat("TotalPayable"), 94);
    EXPECT_EQ(booked.AsInteger("PurchaseCount"), 2);
    EXPECT_EQ(booked.AsInteger("Protected"), 1);
    const QDateTime last = booked.FieldValue("LastPurTime").toDateTime();
    EXPECT_TRUE(last >= before && last <= exec()->GetServerTime().addSecs(1))
        << last.toString().toStdString();
    EXPECT_EQ(book(Pen), 4);
    EXPECT_EQ(book(Ink), 10);

    // A single line taking in 1 pen of the 4 settles the purchase in part, and that is enough to
    // block the un-audit. BalanceObjOrderID carries the purchase's ID; no in-storage bill is
    // needed behind MstBillId.
    ASSERT_EQ(execSql("insert into s_instorage_detail (ID, MstBillId, BalanceObjOrderID, GoodsID, StorageID, "
                      "CurrBalanceCount) values (:P0, :P1, :P2, :P3, :P4, 1)",
                      {TEdRecordPost::NewRecordID(), TEdRecordPost::NewRecordID(), id, Pen, MainStore}),
              1);
    boxes.clear();
    click(*form, form->actUnAudit);
    // The user sees exactly one message, and the form, the stored state and the supplier's total
    // are then checked to be as before.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("采购单已发生入库业务，不能取消审核！")});
    EXPECT_EQ(form->CurrentAuditState, asPassed);
    EXPECT_EQ(query("select AuditState from s_purchase where ID = :P0", {id}).AsString("AuditState"),
              state(3));
    EXPECT_EQ(supplier(East).AsFloat("TotalStockMoney"), 154);

    // With the settling line gone, the same click goes through without a message and the supplier
    // and stock return to their starting figures.
    execSql("delete from s_instorage_detail");
    boxes.clear();
    click(*form, form->actUnAudit);
    EXPECT_EQ(boxes, QStringList());
    EXPECT_EQ(form->CurrentAuditState, asWaiting);
    booked = supplier(East);
    EXPECT_EQ(booked.AsFloat("TotalStockMoney"), 100);
    EXPECT_EQ(booked.AsFloat("TotalPayable"), 40);
    EXPECT_EQ(booked.AsInteger("PurchaseCount"), 1);
    EXPECT_EQ(book(Pen), 0);
    for (QAction *a : {form->actPayment, form->actInStorage, form->actPaymentIm})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
}

TEST_P(PurchaseForm, InquiryLinesArePickedOfTheChosenSupplierOnly)
{
    // Approved lines of East (pens, ink), an unapproved one of East and an approved one of West.
    const QString a = TEdRecordPost::NewRecordID(), b = TEdRecordPost::NewRecordID();
    // GoodsCount is given in base units: 24 pens with the box as unit stand for 2 boxes. Of the
    // four rows the third fails on its audit state and the fourth on its supplier, which leaves a
    // and b to be offered.
    for (const auto &[id, supplier, goods, name, unit, unitName, count, rate, passed] :
         {std::tuple{a, East, Pen, "钢笔", PenBox, "盒", 24, "5", true},
          std::tuple{b, East, Ink, "墨水", InkBottle, "瓶", 3, "2.5", true},
          std::tuple{TEdRecordPost::NewRecordID(), East, Ink, "墨水", InkBottle, "瓶", 7, "2", false},
          std::tuple{TEdRecordPost::NewRecordID(), West, Pen, "钢笔", PenPiece, "支", 9, "4", true}})
        ASSERT_EQ(
            execSql(
                "insert into s_askrate_detail (ID, MstBillId, MstBillIdValues, MstRCID, GoodsID, "
                "GoodsIDValues, UnitageID, UnitageIDValues, StorageID, StorageIDValues, GoodsCount, Rate, "
                "Discount, Money, BalanceCount, NotBalanceCount, AuditState, OwnerUserID, OwnerOrgID, "
                "RcRule) values (:P0, '{X}', 'XJD-1', :P1, :P2, :P3, :P4, :P5, :P6, '总仓库', :P7, :P8, 100, "
                ":P9, 0, :P7, :P10, :P11, :P12, 2)",
                {id, supplier, goods, QString::fromUtf8(name), unit, QString::fromUtf8(unitName), MainStore,
                 count, cur(rate).ToVariant(), (cur(rate) * count).ToVariant(), state(passed ? 3 : 1),
                 user.ID, user.OrgID}),
            1);

    auto form = open<TfrmEdPurchase>(TPurchaseBill::SheetID);
    boxes.clear();
    // Without a supplier there is nothing to filter by, so the form asks for one and the picker
    // must stay closed.
    click(*form, form->actSelAskrate);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("请先选择") + form->lblObjType->text()});
    EXPECT_FALSE(dialogs.contains(QStringLiteral("TfrmSelRltRc")));

    ASSERT_NO_FATAL_FAILURE(chooseObject(*form, picks, East));
    boxes.clear();
    // Queued after the supplier has been chosen, because that choice uses the same queue. Two IDs
    // at once make the handler click both rows with Ctrl held.
    picks << a << b;
    click(*form, form->actSelAskrate);
    EXPECT_EQ(shownInPicker, 2);
    EXPECT_EQ(boxes, QStringList()) << dialogs.join(",").toStdString();
    TBillLinesGrid *grid = form->LinesGrid();
    ASSERT_EQ(grid->Table()->model()->rowCount(), 3);
    EXPECT_EQ(cellText(*form, 0, grid->GvColGoodsName), QStringLiteral("钢笔"));
    EXPECT_EQ(cellText(*form, 0, grid->GvColGoodsUnit), QStringLiteral("盒"));
    // 24 base pieces divided by 12 a box are shown as 2.00.
    EXPECT_EQ(cellText(*form, 0, grid->GvColCount), QStringLiteral("2.00"));
    EXPECT_EQ(cellText(*form, 1, grid->GvColGoodsName), QStringLiteral("墨水"));
    // 24 × 5 = 120 for the pens and 3 × 2.5 = 7.5 for the ink. The price is per base piece, so the
    // count in boxes must not be used here.
    EXPECT_EQ(form->crdtTotal->Value().value<TCurrency>(), cur("127.5"));
    click(*form, form->actSave);
    const TClientDataSet lines =
        query("select GoodsCount, Rate from s_purchase_detail where MstBillId = :P0 order by Serial",
              {form->RecordID});
    ASSERT_EQ(lines.RecordCount(), 2);
    // The stored line is back in base units, 24 pieces at 5, although the grid shows 2 boxes.
    EXPECT_EQ(lines.AsCurrency("GoodsCount"), cur("24"));
    EXPECT_EQ(lines.AsCurrency("Rate"), cur("5"));
}

TEST_P(PurchaseForm, TheFollowUpBillsOpenOnTheApprovedPurchase)
{
    auto form = open<TfrmEdPurchase>(TPurchaseBill::SheetID);
    ASSERT_NO_FATAL_FAILURE(fill(*form));
    // The topic is typed before submitting so that it can be looked for in the values passed to
    // the follow-up bills.
    type(form->edtTopic, QStringLiteral("春季采购"));
    click(*form, form->actPutAudit);
    click(*form, form->actPassAudit);
    ASSERT_EQ(form->CurrentAuditState, asPassed);
    const QString id = form->RecordID;

    const struct {
        QAction *action;
        const char *editorClass;
        QString sheet;
        // True for bills that settle the purchase and receive its ID, supplier and topic; the
        // payment plan gets the purchase's ID alone.
        bool settles;
    } cases[] = {{form->actPayment, "TfrmEdPayment", TPurchaseBill::PaymentSheetID, true},
                 {form->actInStorage, "TfrmEdInStorage", TPurchaseBill::InStorageSheetID, true},
                 {form->actPaymentIm, "TfrmEdImPayment", TPurchaseBill::PaymentPlanSheetID, false}};
    int round = 0;
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.editorClass);
        QStringList opened;
        // The follow-up bill, saved, settled part of the purchase: the purchase form reads its row again.
        const TCurrency settled = cur("10") * ++round;
        editor = [&](TfrmCustomEdBase *record) {
            opened << record->metaObject()->className() << record->MdSheetID;
            // The payment plan's form is not expected to add an ID here; its link to the purchase
            // comes through ImObjBillID in the loop below.
            if (auto *bill = dynamic_cast<TfrmEdBillBase *>(record))
                opened << bill->SettledBillId;
            // Values are noted in the order of this list, which the expected list below follows. A
            // missing value, or a form without InitValues, adds nothing.
            for (const char *given : {"MstRCID", "Topic", "ImObjBillID"})
                if (const TParame *value =
                        record->InitValues ? record->InitValues->FindParam(given) : nullptr)
                    opened << value->Value().toString();
            // Changes the row behind the open purchase form, as a saved follow-up bill would. The
            // form can show this amount only by reading the row again after the dialog is
            // accepted.
            execSql("update s_purchase set BalanceMoney = :P0 where ID = :P1", {settled.ToVariant(), id});
            return int(QDialog::Accepted);
        };
        boxes.clear();
        click(*form, c.action);
        // Whether an editor class is registered depends on what is linked into the test program,
        // so both outcomes are covered, and a form registered later is tested without changing
        // this loop.
        if (IsEdFormRegistered(name)) {
            QStringList expected{name, c.sheet};
            if (c.settles)
                expected << id << East << QStringLiteral("春季采购");
            else
                expected << id;
            EXPECT_EQ(opened, expected) << c.editorClass;
            EXPECT_EQ(boxes, QStringList()) << c.editorClass;
            EXPECT_EQ(form->RowData.AsCurrency("BalanceMoney"), settled) << c.editorClass;
        } else {
            // Until its form is part of the program the user is told so and nothing happens.
            EXPECT_EQ(opened, QStringList()) << c.editorClass;
            EXPECT_EQ(boxes, QStringList{QStringLiteral("记录编辑窗体[%1]不可用：没有这个窗体类").arg(name)});
        }
        // In both branches the purchase stays approved, so the next follow-up action can still be
        // used.
        EXPECT_EQ(form->CurrentAuditState, asPassed);
    }
}

INSTANTIATE_TEST_SUITE_P(, PurchaseForm, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
