// The quotation and sales order forms driven as a user does, on both engines: the customer's delivery
// address carried into the order's lines, the stock option refusing a save and a pass, the un-audit
// refused once an out-storage bill made from the order settles it, a quotation turned into an order with its
// lines, quotation lines picked into an order, and a follow-up bill making the order read its row again.
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "tstBill.h"
#include "tstBillDriver.h"
#include "tstEdSheet.h"
#include "tstSheets.h"
#include "tstSysOption.h"
#include "uBillLinesGrid.h"
#include "uCountBalanceGrid.h"
#include "uEdRecordPost.h"
#include "ufrmAuditRemark.h"
#include "ufrmEdOutStorage.h"
#include "ufrmEdQuotatiionBill.h"
#include "ufrmEdSalesBill.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace tstsystem;
using namespace tstbill;
using namespace tstsheets;
using tsted::click;
using tsted::type;

namespace
{

// Prepare inserts the customer and both unit rows under these fixed IDs, so tests can queue them
// for a picker or find the rows again without a lookup.
const QString East = QStringLiteral("{5A1F0000-0000-4000-8000-0000000000C1}");
const QString PenPiece = QStringLiteral("{5A1F0000-0000-4000-8000-0000000000B1}");
const QString PenBox = QStringLiteral("{5A1F0000-0000-4000-8000-0000000000B2}");

} // namespace

// Shared ground for the order and quotation tests. Prepare seeds one customer, one goods with two
// units and its stock, and installs a single dialog answer. A test steers that answer through
// picks and editor, then checks the form, the stored rows and the message texts collected in
// boxes.
class OrderForm : public tsted::TEdFormTest
{
protected:
    void Prepare() override
    {
        ASSERT_NO_FATAL_FAILURE(addCompany("s_customer", East, "KH0001", "东方公司", user,
                                           {{"RcIdentifier", CustomerKind},
                                            {"ConsignAdd", QStringLiteral("北京路1号")}}));
        // No values are passed for the linkman, so the name and phone that the tests expect on
        // orders and lines come from addLinkman itself.
        ASSERT_NO_FATAL_FAILURE(addLinkman(East, {}));
        // Pens at 10 a piece, sold by the box of 12; 30 booked in the main store.
        ASSERT_NO_FATAL_FAILURE(
            addGoods({Pen, "钢笔", "S-1", "支", PenBox, "盒", 12, 30}, user, {{"StandardSellRate", 10}}));
        // The last value is the number of pieces in the unit. Counts are typed in boxes but stored
        // in pieces: 2 typed becomes a GoodsCount of 24.
        ASSERT_NO_FATAL_FAILURE(insertUnits({{PenPiece, Pen, "支", 1}, {PenBox, Pen, "盒", 12}}));
        // The stock row of the main store, kept beside the goods' own BookCount, which booked()
        // reads. Both start at 30.
        ASSERT_EQ(
            execSql(
                "insert into s_storage_stocks (ID, StorageID, StorageIDValues, GoodsID, GoodsIDValues, "
                "BookCount, StorageCount) values ('{5A1F0000-0000-4000-8000-000000000051}', :P0, '总仓库', "
                ":P1, '钢笔', 30, 30)",
                {MainStore, Pen}),
            1);
        // Pickers pick the record queued for them; remarks are typed; editors opened from a form go to
        // the test's hand, other dialogs are cancelled.
        answer([this](QDialog *d) -> int {
            // The answer looks at picks and editor when a dialog appears, not when it is
            // installed, so a test may set them at any time before the click that opens the
            // dialog.
            if (auto *pick = qobject_cast<TfrmSelRltRc *>(d)) {
                // Every row the picker lists is recorded before one is picked, so a test can also
                // prove that a record was not on offer.
                offered.clear();
                for (int r = 0; r < pick->CDSRc.RecordCount(); ++r)
                    offered
                        << pick->CDSRc.RowValue(r, pick->CDSRc.FieldIndex(QStringLiteral("ID"))).toString();
                return pickQueued(pick, picks);
            }
            if (auto *remark = qobject_cast<TfrmAuditRemark *>(d)) {
                type(remark->cxm1, QStringLiteral("同意"));
                // The dialog's own result is returned instead of a fixed Accepted, so a remark the
                // dialog refuses counts as refused.
                tstform::click(remark->btnOkBase);
                return d->result();
            }
            // With no editor set, an editing form falls through to the rejection below.
            if (auto *record = qobject_cast<TfrmCustomEdBase *>(d); record && editor)
                return editor(record);
            return int(QDialog::Rejected);
        });
    }

    // A bill of East with Boxes boxes of pens on each line, typed into the form.
    void fill(TfrmEdSellBillBase &form, std::initializer_list<const char *> boxes)
    {
        // The customer and goods pickers are both answered from picks, so the helpers get that
        // queue along with the ID to choose.
        ASSERT_NO_FATAL_FAILURE(chooseObject(form, picks, East));
        int row = 0;
        // Here boxes is the parameter with the box counts. It hides the inherited boxes, which
        // collects message texts.
        for (const char *count : boxes) {
            chooseGoods(form.LinesGrid(), row, form.LinesGrid()->GvColGoodsName, picks, Pen);
            // The row moves on only after its count is typed, so goods and count land on the same
            // line.
            ASSERT_NO_FATAL_FAILURE(typeCell(form.LinesGrid(), row++, form.LinesGrid()->GvColCount, count));
        }
    }
    // Saves and returns the first message shown, or an empty string if there was none. Older
    // messages are cleared first, so a success text left from an earlier save cannot pass for this
    // one.
    QString save(TfrmCustomEdBase &form)
    {
        boxes.clear();
        click(form, form.actSave);
        return boxes.value(0);
    }
    // A sales order of East with Boxes, saved, submitted and passed through the form.
    std::unique_ptr<TfrmEdSalseBill> approvedOrder(std::initializer_list<const char *> boxes)
    {
        auto form = open<TfrmEdSalseBill>(SalesOrder);
        fill(*form, boxes);
        // The function returns a value, so it can use EXPECT but not ASSERT, which returns void. A
        // failure here is reported and the steps go on.
        EXPECT_EQ(save(*form), QStringLiteral("数据已成功保存"));
        click(*form, form->actPutAudit);
        click(*form, form->actPassAudit);
        EXPECT_EQ(form->CurrentAuditState, asPassed);
        return form;
    }
    TClientDataSet master(const QString &table, const QString &id)
    {
        // A table name cannot be a bound parameter, so it is put into the text; the ID is bound.
        return query(QStringLiteral("select * from %1 where ID = :P0").arg(table), {id});
    }
    TClientDataSet lines(const QString &table, const QString &id)
    {
        // Ordering by Serial makes the row order definite, which the line by line comparison of a
        // quotation with its order depends on.
        return query(QStringLiteral("select * from %1 where MstBillId = :P0 order by Serial").arg(table),
                     {id});
    }
    double booked()
    {
        return query("select BookCount from s_Goods where ID = :P0", {Pen}).AsFloat("BookCount");
    }

    // IDs waiting to be picked. An ID must be queued before the click that opens its picker.
    QStringList picks;
    // The records the last picker offered.
    QStringList offered;
    // Handles an editing form opened from another form and returns its dialog result. The tests'
    // handlers capture locals by reference, so they may run only while that test's body is
    // running.
    std::function<int(TfrmCustomEdBase *)> editor;
};

TEST_P(OrderForm, AnOrderCarriesTheDeliveryAddressAndLinkmanIntoItsLines)
{
    auto form = open<TfrmEdSalseBill>(SalesOrder);
    EXPECT_EQ(form->edtConsignAdd->text(), QString());
    EXPECT_TRUE(form->actSelQuotationBill->isEnabled());
    // The follow-up actions stay off for a new order and come on once it is passed.
    for (QAction *a : {form->actGathering, form->actOutStorage, form->actGatheringIm})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    ASSERT_NO_FATAL_FAILURE(fill(*form, {"2"}));
    EXPECT_EQ(form->edtConsignAdd->text(), QStringLiteral("北京路1号")) << "the customer's address";
    // The typed address must win over the customer's, both in the order's row and on its lines.
    type(form->edtConsignAdd, QStringLiteral("上海路2号"));
    EXPECT_EQ(save(*form), QStringLiteral("数据已成功保存"));
    const QString id = form->RecordID;
    EXPECT_EQ(master("s_sellorder", id).AsString("ConsignAdd"), QStringLiteral("上海路2号"));
    const TClientDataSet stored = lines("s_sellorder_detail", id);
    ASSERT_EQ(stored.RecordCount(), 1);
    // 2 boxes of 12 pieces.
    EXPECT_EQ(stored.AsCurrency("GoodsCount"), cur("24"));
    EXPECT_EQ(stored.AsString("ConsignAdd"), QStringLiteral("上海路2号"));
    EXPECT_EQ(stored.AsString("Linkman"), QStringLiteral("张三"));
    EXPECT_EQ(stored.AsString("LinkmanPhone"), QStringLiteral("139"));
    // The first form is destroyed before the order is opened again, so the values checked next
    // come from the stored record.
    form.reset();

    form = open<TfrmEdSalseBill>(SalesOrder, id);
    EXPECT_EQ(form->edtConsignAdd->text(), QStringLiteral("上海路2号"))
        << "the stored address, not the customer's";
    EXPECT_EQ(form->cbbLinkman->currentText(), QStringLiteral("张三"));
    // The grid shows one row beyond the single stored line.
    EXPECT_EQ(form->LinesGrid()->Table()->model()->rowCount(), 2);
}

TEST_P(OrderForm, TheLinesTakeTypingOnlyInTheColumnsTheOrderStoresAsTyped)
{
    // The layout shows the system's columns, related fields and what the order writes on its lines itself,
    // beside a field an administrator added, which the order stores as typed.
    ASSERT_NO_FATAL_FAILURE(addLineField(SalesOrderLines, "Project", "项目"));
    // One list serves both to lay the columns out and to check them, so each column tested for
    // refusing input is also on show.
    const QStringList untyped =
        SystemLineColumns + QStringList{QStringLiteral("BalanceCount"), QStringLiteral("NotBalanceCount"),
                                        QStringLiteral("OccurDate"), QStringLiteral("LinkmanPhone")};
    // The layout must be stored before the form is opened, or the columns looked up below would
    // not be there.
    ASSERT_NO_FATAL_FAILURE(storeDetailLayout(
        SalesOrderLines,
        {QStringLiteral("GoodsIDValues"), QStringLiteral("GoodsSpecs"), QStringLiteral("StorageIDValues"),
         QStringLiteral("UnitageIDValues"), QStringLiteral("AggGoodsCount"), QStringLiteral("AggRate"),
         QStringLiteral("Discount"), QStringLiteral("Money"), QStringLiteral("Remark")},
        QStringList{QStringLiteral("Project")} + untyped));
    auto form = open<TfrmEdSalseBill>(SalesOrder);
    ASSERT_NO_FATAL_FAILURE(fill(*form, {"2"}));
    TBillLinesGrid *grid = form->LinesGrid();
    // A missing column also yields a null editor, which would look like a cell that refuses
    // typing. The check on the column keeps the two apart.
    const auto openCell = [&](const QString &field) -> QWidget * {
        const TmhGridColumn *column = grid->FindColumnByFieldName(field);
        EXPECT_NE(column, nullptr) << field.toStdString();
        return column ? openCellWithKey(grid, 0, column) : nullptr;
    };

    for (const QString &field : untyped) {
        QWidget *editor = openCell(field);
        // The test goes on after a failure here, so if a cell does open, the check on the stored
        // row also tells whether the typed text reached the database.
        EXPECT_EQ(editor, nullptr) << field.toStdString();
        // Typed there, an audit state or a count would be stored as the system's, a stamp written over.
        typeIntoCell(editor, "typed");
    }
    EXPECT_EQ(cellText(grid, 0, grid->FindColumnByFieldName(QStringLiteral("RcCreateUserIdValues"))),
              user.Name);
    for (const auto &[field, text] :
         {std::pair{"Project", "P-7"}, std::pair{"Remark", "urgent"}, std::pair{"GoodsSpecs", "blue"}}) {
        QWidget *editor = openCell(QLatin1String(field));
        // This must stop the test, because the typing that follows needs a real line editor.
        ASSERT_NE(qobject_cast<QLineEdit *>(editor), nullptr) << field;
        typeIntoCell(editor, text);
    }

    EXPECT_EQ(save(*form), QStringLiteral("数据已成功保存"));
    const TClientDataSet stored = lines("s_sellorder_detail", form->RecordID);
    ASSERT_EQ(stored.RecordCount(), 1);
    for (const QString &field : untyped)
        EXPECT_NE(stored.AsString(field), QStringLiteral("typed")) << field.toStdString();
    EXPECT_EQ(stored.AsString("AuditState"), QString());
    // All 24 pieces are still open, since nothing has been settled against the new order.
    EXPECT_EQ(stored.AsCurrency("NotBalanceCount"), cur("24"));
    EXPECT_EQ(stored.AsString("LinkmanPhone"), QStringLiteral("139"));
    EXPECT_EQ(stored.AsString("OwnerOrgIDValues"), user.OrgName);
    EXPECT_EQ(stored.AsString("Project"), QStringLiteral("P-7"));
    EXPECT_EQ(stored.AsString("Remark"), QStringLiteral("urgent"));
    EXPECT_EQ(stored.AsString("GoodsSpecs"), QStringLiteral("blue"));
}

TEST_P(OrderForm, TheBookedStockOptionRefusesTheSaveAndThePass)
{
    // 24 and 12 pens of the same goods and store: 36 of the 30 booked.
    ASSERT_NO_FATAL_FAILURE(setSysOption("BookCountBySellCtr", 1));
    auto form = open<TfrmEdSalseBill>(SalesOrder);
    ASSERT_NO_FATAL_FAILURE(fill(*form, {"2", "1"}));
    EXPECT_EQ(save(*form), QStringLiteral("明细第2行商品数量不能大于帐存数量"));
    // A refused save must not leave an order row behind.
    EXPECT_EQ(query("select count(*) as N from s_sellorder").AsInteger("N"), 0);
    form.reset();

    // With the option off the same 36 pieces can be saved and submitted, which gives an order for
    // the pass to refuse once the option is on again.
    ASSERT_NO_FATAL_FAILURE(setSysOption("BookCountBySellCtr", 0));
    form = open<TfrmEdSalseBill>(SalesOrder);
    ASSERT_NO_FATAL_FAILURE(fill(*form, {"2", "1"}));
    EXPECT_EQ(save(*form), QStringLiteral("数据已成功保存"));
    click(*form, form->actPutAudit);
    const QString id = form->RecordID;
    form.reset();

    ASSERT_NO_FATAL_FAILURE(setSysOption("BookCountBySellCtr", 1));
    form = open<TfrmEdSalseBill>(SalesOrder, id);
    // The success message of the save is still in the list and would spoil the exact comparison
    // below.
    boxes.clear();
    click(*form, form->actPassAudit);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("明细第2行商品数量不能大于帐存数量")});
    // The refused pass leaves the order waiting, in the form and in the database, and takes
    // nothing from the booked count.
    EXPECT_EQ(form->CurrentAuditState, asWaiting);
    EXPECT_EQ(master("s_sellorder", id).AsString("AuditState"), state(asWaiting));
    EXPECT_EQ(booked(), 30);
}

TEST_P(OrderForm, AnOutStorageBillMadeFromTheOrderStopsItsUnaudit)
{
    auto form = approvedOrder({"1"});
    const QString id = form->RecordID;
    for (QAction *a : {form->actGathering, form->actOutStorage, form->actGatheringIm})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(form->actSelQuotationBill->isEnabled());
    // Passing the order takes its 12 pieces from the booked 30.
    EXPECT_EQ(booked(), 18);
    EXPECT_FALSE(form->edtConsignAdd->isEnabled());
    // The handler must be set before the click on actOutStorage, because the dialog is answered
    // during that click.
    editor = [&](TfrmCustomEdBase *record) {
        auto *out = qobject_cast<TfrmEdOutStorage *>(record);
        EXPECT_NE(out, nullptr) << record->metaObject()->className();
        if (!out)
            return int(QDialog::Rejected);
        EXPECT_EQ(out->SettledBillId, id);
        EXPECT_EQ(out->btnEdtBillObj->text(), QStringLiteral("东方公司"));
        EXPECT_EQ(out->edtLinkman->text(), QStringLiteral("张三"));
        EXPECT_EQ(out->edtLinkmanPhone->text(), QStringLiteral("139"));
        EXPECT_EQ(out->edtConsignAdd->text(), QStringLiteral("北京路1号"));
        TCountBalanceGrid *grid = out->CountGrid();
        EXPECT_EQ(grid->Table()->model()->rowCount(), 1) << "the order's open line";
        typeCell(grid, 0, grid->GvColCurrBalanceCount, "1");
        click(*out, out->actSaveAndClose);
        return out->result();
    };
    click(*form, form->actOutStorage);
    // The stored out-storage line points back to the order through BalanceObjOrderID. This
    // confirms the bill exists before the un-audit is tried.
    EXPECT_EQ(query("select count(*) as N from s_consign_detail where BalanceObjOrderID = :P0", {id})
                  .AsInteger("N"),
              1);
    boxes.clear();
    click(*form, form->actUnAudit);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("销售单已发生出货业务，不能取消审核！")});
    EXPECT_EQ(form->CurrentAuditState, asPassed);
    EXPECT_EQ(master("s_sellorder", id).AsString("AuditState"), state(asPassed));
    // The refused un-audit must not give the 12 pieces back.
    EXPECT_EQ(booked(), 18);
}

TEST_P(OrderForm, AnApprovedQuotationTurnsIntoAnOrderCarryingItsLines)
{
    auto quotation = open<TfrmEdQuotationBill>(TSalesOrderBill::QuotationSheetID);
    ASSERT_NO_FATAL_FAILURE(fill(*quotation, {"3", "1"}));
    // A discount of 90 means 90 percent of the price is paid: 3 boxes are 36 pieces at 10, 360 in
    // all, so the line comes to 324.
    ASSERT_NO_FATAL_FAILURE(typeCell(quotation->LinesGrid(), 0, quotation->LinesGrid()->GvColDiscount, "90"));
    EXPECT_EQ(save(*quotation), QStringLiteral("数据已成功保存"));
    const QString quotationID = quotation->RecordID;
    // Neither saving nor submitting is enough; only a passed quotation can be turned into an
    // order.
    EXPECT_FALSE(quotation->actCreatSellBill->isEnabled());
    click(*quotation, quotation->actPutAudit);
    EXPECT_FALSE(quotation->actCreatSellBill->isEnabled());
    click(*quotation, quotation->actPassAudit);
    ASSERT_TRUE(quotation->actCreatSellBill->isEnabled());
    EXPECT_EQ(quotation->dxbrTools->widgetForAction(quotation->actCreatSellBill)->objectName(),
              QStringLiteral("brbtnCreateSellBill"));

    QString orderID;
    editor = [&](TfrmCustomEdBase *record) {
        auto *order = qobject_cast<TfrmEdSalseBill *>(record);
        EXPECT_NE(order, nullptr) << record->metaObject()->className();
        if (!order)
            return int(QDialog::Rejected);
        EXPECT_FALSE(quotation->isVisible()) << "the quotation hides while its order is made";
        EXPECT_EQ(order->btnEdtBillObj->text(), QStringLiteral("东方公司"));
        EXPECT_EQ(order->edtConsignAdd->text(), QStringLiteral("北京路1号"));
        EXPECT_EQ(order->LinesGrid()->Table()->model()->rowCount(), 3);
        // The grid shows the count in the line's unit, 3 boxes, while GoodsCount stores 36 pieces.
        EXPECT_EQ(cellText(order->LinesGrid(), 0, order->LinesGrid()->GvColCount), QStringLiteral("3.00"));
        EXPECT_EQ(cellText(order->LinesGrid(), 0, order->LinesGrid()->GvColGoodsUnit), QStringLiteral("盒"));
        EXPECT_EQ(cellText(order->LinesGrid(), 0, order->LinesGrid()->GvColMoney),
                  QStringLiteral("￥324.00"));
        EXPECT_EQ(cellText(order->LinesGrid(), 1, order->LinesGrid()->GvColMoney),
                  QStringLiteral("￥120.00"));
        // 324 for the discounted line and 120 for the single box at full price.
        EXPECT_EQ(order->crdtTotal->Value().value<TCurrency>(), cur("444"));
        click(*order, order->actSaveAndClose);
        orderID = order->RecordID;
        return order->result();
    };
    click(*quotation, quotation->actCreatSellBill);
    // The ID stays empty if the handler never ran or met another kind of form, and the comparisons
    // below would then have no order to read.
    ASSERT_FALSE(orderID.isEmpty());
    EXPECT_FALSE(quotation->isVisible()) << "the quotation's form closes";

    TClientDataSet offered = lines("s_quotation_detail", quotationID);
    TClientDataSet ordered = lines("s_sellorder_detail", orderID);
    ASSERT_EQ(offered.RecordCount(), 2);
    ASSERT_EQ(ordered.RecordCount(), 2);
    // Both sets are in Serial order and were just checked to hold two rows, so moving them
    // together compares matching lines.
    for (; !offered.Eof(); offered.Next(), ordered.Next()) {
        for (const char *f : {"GoodsID", "UnitageID", "StorageID"})
            EXPECT_EQ(ordered.AsString(f), offered.AsString(f)) << f;
        for (const char *f : {"GoodsCount", "Rate", "Discount", "Money"})
            EXPECT_EQ(ordered.AsCurrency(f), offered.AsCurrency(f)) << f;
        // The order's lines are new records, not the quotation's own rows.
        EXPECT_NE(ordered.AsString("ID"), offered.AsString("ID"));
    }
    EXPECT_EQ(master("s_sellorder", orderID).AsCurrency("OccurMoney"), cur("444"));
}

TEST_P(OrderForm, QuotationLinesArePickedIntoAnOrderOfTheirCustomer)
{
    auto quotation = open<TfrmEdQuotationBill>(TSalesOrderBill::QuotationSheetID);
    ASSERT_NO_FATAL_FAILURE(fill(*quotation, {"2"}));
    EXPECT_EQ(save(*quotation), QStringLiteral("数据已成功保存"));
    click(*quotation, quotation->actPutAudit);
    click(*quotation, quotation->actPassAudit);
    // Read while the form is still there, since the quotation's ID comes from it.
    const QString line = lines("s_quotation_detail", quotation->RecordID).AsString("ID");
    quotation.reset();
    // Another quotation of his, not approved, offers nothing.
    quotation = open<TfrmEdQuotationBill>(TSalesOrderBill::QuotationSheetID);
    ASSERT_NO_FATAL_FAILURE(fill(*quotation, {"5"}));
    EXPECT_EQ(save(*quotation), QStringLiteral("数据已成功保存"));
    quotation.reset();

    auto form = open<TfrmEdSalseBill>(SalesOrder);
    boxes.clear();
    click(*form, form->actSelQuotationBill);
    // Without a customer the action stops at this message.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("请先选择客户")});
    ASSERT_NO_FATAL_FAILURE(chooseObject(*form, picks, East));
    // Queued only after the customer is chosen, because that choice goes through the same queue.
    picks << line;
    click(*form, form->actSelQuotationBill);
    EXPECT_EQ(offered, QStringList{line}) << "only the approved quotation lines of the customer";
    ASSERT_EQ(form->LinesGrid()->Table()->model()->rowCount(), 2);
    EXPECT_EQ(cellText(form->LinesGrid(), 0, form->LinesGrid()->GvColGoodsName), QStringLiteral("钢笔"));
    // 2 boxes are 24 pieces at 10.
    EXPECT_EQ(form->crdtTotal->Value().value<TCurrency>(), cur("240"));
}

TEST_P(OrderForm, AFollowUpBillSavedMakesTheOrderReadItsRowAgain)
{
    auto form = approvedOrder({"1"});
    const QString id = form->RecordID;
    int opened = 0;
    int answerWith = QDialog::Accepted;
    // Stands in for saving a gathering: it checks how the bill was opened, changes the order's row
    // directly in the database, and returns the result the test has chosen.
    editor = [&](TfrmCustomEdBase *record) {
        ++opened;
        auto *bill = qobject_cast<TfrmEdBillBase *>(record);
        EXPECT_NE(bill, nullptr);
        if (bill) {
            // Comparing the class name spares the test the declaration of TfrmEdGathering.
            EXPECT_EQ(QString::fromLatin1(bill->metaObject()->className()),
                      QStringLiteral("TfrmEdGathering"));
            EXPECT_EQ(bill->SettledBillId, id);
            EXPECT_EQ(bill->btnEdtBillObj->text(), QStringLiteral("东方公司"));
        }
        // The gathering settles part of the order.
        execSql("update s_sellorder set BalanceMoney = :P0 where ID = :P1", {opened * 50, id});
        return answerWith;
    };
    click(*form, form->actGathering);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(form->RowData.AsCurrency("BalanceMoney"), cur("50"));
    answerWith = QDialog::Rejected;
    click(*form, form->actGathering);
    // The second call has written 2 × 50 = 100 to the database, yet the form still shows 50. That
    // proves a rejected bill does not make the order read its row again.
    EXPECT_EQ(form->RowData.AsCurrency("BalanceMoney"), cur("50")) << "a cancelled bill changes nothing";
}

// Runs each test once per engine, with backendName supplying the suffix that tells the runs apart.
INSTANTIATE_TEST_SUITE_P(, OrderForm, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
