// The bill forms driven as a user does, on both engines: a goods-line bill typed in (object, goods, counts,
// units, discounts), saved, reopened with the same lines and totals, submitted and passed with its writes
// in the audit step's one transaction, read-only once submitted; the checks of a save in their order; a
// failed save or pass leaving nothing; the object kind, linkmen, detail columns and deleted lines.
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhCurrencyEdit.h"
#include "TmhGridView.h"
#include "tstBill.h"
#include "tstBillDriver.h"
#include "tstBoxes.h"
#include "tstEdSheet.h"
#include "tstSheets.h"
#include "uBillLinesGrid.h"
#include "ufrmAuditRemark.h"
#include "ufrmEdSellBillBase.h"
#include "ufrmSelDepUser.h"
#include "ufrmSelRltRc.h"
#include "ufrmSetBillDetailGrid.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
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

const QString East = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000C1}");
// The pen has two units, the piece and the box, and the ink has one. The box is what brings a unit
// conversion into the tests.
const QString PenPiece = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000B1}");
const QString PenBox = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000B2}");
const QString Ink = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000A2}");
const QString InkBottle = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000B4}");

// The sales order's rules with what a concrete bill adds: a pass books its goods out, an un-audit back;
// a write that cannot succeed can be queued with the save or the pass.
class TBookingBill : public TSellBill
{
public:
    using TSellBill::TSellBill;
    // Read each time the posts are queued, so a test can switch a failure on and off while the
    // form is open.
    bool FailSave = false;
    bool FailPass = false;

    void QueuePosts(TNUDInfoList &posts, const QString &recordID, bool isNew) override
    {
        // The regular posts come first and the failing one after them. The earlier ones have then
        // been carried out when it fails, so the tests check a rollback and not just a write that
        // was never tried.
        TSellBill::QueuePosts(posts, recordID, isNew);
        if (FailSave)
            posts.Add(failing());
    }
    void QueuePassEffects(TNUDInfoList &posts, const QString &) override
    {
        // As with a save, the goods are booked before the failing insert, so a failed pass has a
        // booking to take back.
        book(posts, " - ");
        if (FailPass)
            posts.Add(failing());
    }
    void QueueUnauditEffects(TNUDInfoList &posts, const QString &) override { book(posts, " + "); }

private:
    void book(TNUDInfoList &posts, const char *sign) const
    {
        TClientDataSet lines = Lines();
        for (lines.First(); !lines.Eof(); lines.Next()) {
            // Skips lines without goods, such as the blank one the grid keeps at its end.
            if (lines.AsString("GoodsID").isEmpty())
                continue;
            auto *update = new TUpdateInfoBase(QStringLiteral("s_goods"));
            // The value is an SQL expression, for example BookCount - 36, so the database changes
            // the count it holds at that moment. A number worked out here could overwrite the
            // booking of another bill.
            update->UpdateValues().Add(QStringLiteral("BookCount"),
                                       QStringLiteral("BookCount") + QLatin1String(sign) +
                                           lines.AsCurrency("GoodsCount").ToString(),
                                       1);
            update->Where().Filters().AddStrItem(QStringLiteral("ID"), FilterOp::StrEqual,
                                                 lines.AsString("GoodsID"), FilterRel::And);
            posts.Add(update);
        }
    }
    static TNudInfoBase *failing()
    {
        // The table does not exist, so the insert fails when it is executed and not while it is
        // being queued.
        auto *row = new TNewInfoBase(QStringLiteral("t_no_such_table"));
        row->InsertValues().Add(QStringLiteral("X"), 1);
        return row;
    }
};

// A sales order on the goods-line form, set up as a concrete bill sets itself up.
class TOrderForm : public TfrmEdSellBillBase
{
public:
    // The kind and the detail sheet have to be set in the constructor, because CreateSellBill
    // builds the rules from BillKind and the detail table's name and layout.
    explicit TOrderForm(QWidget *owner = nullptr) : TfrmEdSellBillBase(owner)
    {
        BillKind = bkSalesOrder;
        SetDetailSheet(SalesOrderLines);
    }
    std::unique_ptr<TSellBill> CreateSellBill() override
    {
        return std::make_unique<TBookingBill>(BillKind, Sheet, DetailTableName(), DetailLayout(false));
    }
    // The cast holds because CreateSellBill above is what makes this form's bill, and it makes a
    // TBookingBill. Change both together.
    TBookingBill &Booking() { return static_cast<TBookingBill &>(SellBill()); }
};

} // namespace

// Prepares a customer with a linkman and two goods, answers the dialogs that the form opens, and
// gives the tests short ways to fill a bill and read back what was stored.
class BillForm : public tsted::TEdFormTest
{
protected:
    void Prepare() override
    {
        ASSERT_NO_FATAL_FAILURE(
            addCompany("s_customer", East, "KH0001", "东方公司", user, {{"RcIdentifier", CustomerKind}}));
        ASSERT_NO_FATAL_FAILURE(addLinkman(East, {{"TelWork", QStringLiteral("010-1")}}));
        // Sell price and lowest price are 10 and 8 for the pen, 5 and 4 for the ink. The last
        // number is RateCheck: with 1 a price under the lowest one is refused, with 0 the user is
        // asked.
        for (const auto &[id, name, unitID, unit, sell, minSell, rateCheck] :
             {std::tuple{Pen, "钢笔", PenPiece, "支", "10", "8", 0},
              std::tuple{Ink, "墨水", InkBottle, "瓶", "5", "4", 1}})
            ASSERT_NO_FATAL_FAILURE(addGoods({id, name, "S-1", unit, unitID, unit, 1, 100}, user,
                                             {{"StandardSellRate", cur(sell).ToVariant()},
                                              {"MinSellRate", cur(minSell).ToVariant()},
                                              {"RateCheck", rateCheck},
                                              {"ForciblyStandardRate", 0}}));
        // One box is 12 pieces, so 3 boxes of pens are stored and booked as 36.
        ASSERT_NO_FATAL_FAILURE(insertUnits({{PenPiece, Pen, "支", 1}, {PenBox, Pen, "盒", 12}, {InkBottle, Ink, "瓶", 1}}));
        // Pickers pick the record queued for them; remarks are typed; other dialogs are cancelled.
        answer([this](QDialog *d) -> int {
            // Noted before any branch is taken, so dialogs that end up cancelled are in the list
            // as well.
            dialogs << d->metaObject()->className();
            if (auto *pick = qobject_cast<TfrmSelRltRc *>(d))
                return pickQueued(pick, picks);
            if (auto *remark = qobject_cast<TfrmAuditRemark *>(d)) {
                type(remark->cxm1, QStringLiteral("同意"));
                tstform::click(remark->btnOkBase);
                return d->result();
            }
            // Handled when a test has set columnsDialog; otherwise the dialog falls through to the
            // rejection at the end.
            if (auto *columns = qobject_cast<TfrmSetBillDetailGrid *>(d); columns && columnsDialog)
                return columnsDialog(columns);
            if (auto *users = qobject_cast<TfrmSelDepUser *>(d)) {
                if (proposer)
                    return proposer(users);
                // Without a proposer callback the button for no user is clicked, which leaves the
                // bill without a proposer. The test of the checks relies on this.
                tstform::click(users->btnNull);
                return d->result();
            }
            if (auto *record = qobject_cast<TfrmCustomEdBase *>(d); record && editor)
                return editor(record);
            return int(QDialog::Rejected);
        });
    }

    std::unique_ptr<TOrderForm> open(const QString &id = QString(), const TParameList *init = nullptr)
    {
        return TEdFormTest::open<TOrderForm>(SalesOrder, id, init);
    }
    static void chooseObject(TOrderForm &form, QStringList &queue, const QString &id)
    {
        tstbill::chooseObject(form, queue, id);
    }
    // Queues the goods in picks for the picker that the cell opens, which is why this helper is
    // not static like the other cell helpers.
    void chooseGoods(TOrderForm &form, int row, const QString &goods)
    {
        tstbill::chooseGoods(form.LinesGrid(), row, form.LinesGrid()->GvColGoodsName, picks, goods);
    }
    static void typeCell(TOrderForm &form, int row, TmhGridColumn *column, const char *text)
    {
        tstbill::typeCell(form.LinesGrid(), row, column, text);
    }
    static void chooseUnit(TOrderForm &form, int row, const QString &unit)
    {
        tstbill::chooseUnit(form.LinesGrid(), row, form.LinesGrid()->GvColGoodsUnit, unit);
    }
    // The order of the tests: 3 boxes of pens at 10, 2.5 bottles of ink at 5 and 80%, 10 off the bill.
    void fill(TOrderForm &form)
    {
        // The object is chosen through its picker, which also fills in the linkman and the phone
        // that the tests expect.
        ASSERT_NO_FATAL_FAILURE(chooseObject(form, picks, East));
        type(form.edtTopic, QStringLiteral("春季订货"));
        chooseGoods(form, 0, Pen);
        // The count is typed while the unit is still the piece; choosing the box afterwards keeps
        // the shown 3 and makes it 36 pieces. At 10 apiece the line comes to 360.
        ASSERT_NO_FATAL_FAILURE(typeCell(form, 0, form.LinesGrid()->GvColCount, "3"));
        ASSERT_NO_FATAL_FAILURE(chooseUnit(form, 0, QStringLiteral("盒")));
        chooseGoods(form, 1, Ink);
        ASSERT_NO_FATAL_FAILURE(typeCell(form, 1, form.LinesGrid()->GvColCount, "2.5"));
        // The discount of a line is a percentage: 2.5 x 5 x 80% = 10. Together with the pens the
        // bill comes to 370.
        ASSERT_NO_FATAL_FAILURE(typeCell(form, 1, form.LinesGrid()->GvColDiscount, "80"));
        // The discount of the bill is an amount, not a percentage: 370 - 10 leaves 360 to receive.
        type(form.crdtBillDiscount, QStringLiteral("10"));
    }
    TClientDataSet master(const QString &id)
    {
        return query("select * from s_sellorder where ID = :P0", {id});
    }
    TClientDataSet lines(const QString &id)
    {
        // Ordered by Serial so that the rows come back in the order they were typed, pens before
        // ink.
        return query("select * from s_sellorder_detail where MstBillId = :P0 order by Serial", {id});
    }
    int count(const char *sql) { return int(query(sql).AsInteger("N")); }
    static QString cellText(TOrderForm &form, int row, TmhGridColumn *column)
    {
        return tstbill::cellText(form.LinesGrid(), row, column);
    }

    QStringList picks;
    QStringList dialogs;
    // These three answer their dialogs when set. The tests give them lambdas that use local
    // variables by reference, so such a dialog must be opened while those variables are alive.
    std::function<int(TfrmSetBillDetailGrid *)> columnsDialog;
    std::function<int(TfrmSelDepUser *)> proposer;
    std::function<int(TfrmCustomEdBase *)> editor;
};

TEST_P(BillForm, AGoodsBillTypedInIsSavedReopenedSubmittedAndPassed)
{
    auto form = open();
    EXPECT_TRUE(form->edtCode->text().startsWith(QStringLiteral("XSD")))
        << form->edtCode->text().toStdString();
    EXPECT_EQ(form->cbbBillObjType->currentData().toString(), Customers);
    EXPECT_EQ(form->btnEdtProposer->text(), user.Name);
    EXPECT_EQ(form->lblAuditState->text(), state(0));
    ASSERT_NO_FATAL_FAILURE(fill(*form));
    EXPECT_EQ(form->btnEdtBillObj->text(), QStringLiteral("东方公司"));
    EXPECT_EQ(form->cbbLinkman->currentText(), QStringLiteral("张三"));
    // Two numbers of the linkman joined by a comma; the second is the TelWork stored in Prepare.
    EXPECT_EQ(form->edtLinkmanPhone->text(), QStringLiteral("139,010-1"));
    EXPECT_EQ(form->crdtTotal->Value().value<TCurrency>(), cur("370"));
    EXPECT_EQ(form->crdtReceivables->Value().value<TCurrency>(), cur("360"));
    // Two lines with goods and the blank one for the next entry.
    EXPECT_EQ(form->LinesGrid()->Table()->model()->rowCount(), 3);
    EXPECT_EQ(boxes, QStringList());

    click(*form, form->actSave);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("数据已成功保存")});
    // Copied because the form is destroyed further down, and the bill is opened again by this ID.
    const QString id = form->RecordID;
    const TClientDataSet row = master(id);
    ASSERT_EQ(row.RecordCount(), 1);
    const QString code = row.AsString("Code");
    EXPECT_EQ(code, form->edtCode->text());
    EXPECT_TRUE(code.startsWith(QStringLiteral("XSD")));
    // Nothing has been paid yet, so the whole 360 is open and the settled amount is 0.
    const struct {
        const char *field;
        const char *value;
    } totals[] = {{"TotalDetailMoney", "370"},
                  {"BillDiscount", "10"},
                  {"OccurMoney", "360"},
                  {"NotBalanceMoney", "360"},
                  {"BalanceMoney", "0"}};
    for (const auto &c : totals)
        EXPECT_EQ(row.AsCurrency(c.field), cur(c.value)) << c.field;
    for (const auto &[field, value] :
         {std::pair{"Topic", QStringLiteral("春季订货")}, std::pair{"MstRCID", East},
          std::pair{"MstRCIDValue", QStringLiteral("东方公司")}, std::pair{"MstRcMdSheetID", Customers},
          std::pair{"AuditState", state(0)}, std::pair{"Linkman", QStringLiteral("张三")},
          std::pair{"LinkmanPhone", QStringLiteral("139,010-1")}, std::pair{"OwnerUserID", user.ID},
          std::pair{"MoneyBalanceState", QStringLiteral("未核销")}})
        EXPECT_EQ(row.AsString(field), value) << field;
    TClientDataSet stored = lines(id);
    ASSERT_EQ(stored.RecordCount(), 2);
    stored.First();
    EXPECT_EQ(stored.AsString("GoodsID"), Pen);
    // The count is stored in pieces, 3 x 12 = 36, while UnitageID remembers the box, so the line
    // can be shown again as it was typed.
    EXPECT_EQ(stored.AsCurrency("GoodsCount"), cur("36"));
    EXPECT_EQ(stored.AsString("UnitageID"), PenBox);
    // The lines repeat the bill's code, so a change to how the code is assigned has to reach them
    // as well.
    EXPECT_EQ(stored.AsString("MstBillIdValues"), code);
    EXPECT_EQ(stored.AsString("StorageID"), MainStore);
    stored.Next();
    EXPECT_EQ(stored.AsCurrency("Money"), cur("10"));
    // Saving marks both goods as protected, now that a bill refers to them.
    EXPECT_EQ(count("select count(*) as N from s_goods where Protected = 1"), 2);
    EXPECT_EQ(count("select count(*) as N from s_log where Type = '新增'"), 1);
    // The first form is gone before the bill is opened again, so what the second one shows must
    // come from the database.
    form.reset();

    boxes.clear();
    form = open(id);
    EXPECT_EQ(form->edtCode->text(), code);
    EXPECT_EQ(form->edtTopic->text(), QStringLiteral("春季订货"));
    EXPECT_EQ(form->btnEdtBillObj->text(), QStringLiteral("东方公司"));
    EXPECT_EQ(form->cbbBillObjType->currentData().toString(), Customers);
    EXPECT_EQ(form->cbbLinkman->currentText(), QStringLiteral("张三"));
    EXPECT_EQ(form->crdtTotal->Value().value<TCurrency>(), cur("370"));
    EXPECT_EQ(form->crdtBillDiscount->Value().value<TCurrency>(), cur("10"));
    EXPECT_EQ(form->crdtReceivables->Value().value<TCurrency>(), cur("360"));
    TBillLinesGrid *grid = form->LinesGrid();
    ASSERT_EQ(grid->Table()->model()->rowCount(), 3);
    EXPECT_EQ(cellText(*form, 0, grid->GvColGoodsName), QStringLiteral("钢笔"));
    EXPECT_EQ(cellText(*form, 0, grid->GvColGoodsUnit), QStringLiteral("盒"));
    // The stored 36 pieces are turned back into boxes: 36 / 12 = 3.00.
    EXPECT_EQ(cellText(*form, 0, grid->GvColCount), QStringLiteral("3.00"));
    EXPECT_EQ(cellText(*form, 0, grid->GvColMoney), QStringLiteral("￥360.00"));
    EXPECT_EQ(cellText(*form, 1, grid->GvColGoodsName), QStringLiteral("墨水"));
    // The blank line was not stored, as the two rows above show; the grid adds it again on
    // opening.
    EXPECT_EQ(cellText(*form, 2, grid->GvColGoodsName), QString());
    EXPECT_TRUE(form->edtTopic->isEnabled());

    click(*form, form->actPutAudit);
    EXPECT_EQ(form->CurrentAuditState, asWaiting);
    EXPECT_EQ(master(id).AsString("AuditState"), state(1));
    EXPECT_EQ(form->lblAuditState->text(), state(1));
    // Submitted: nothing of the bill can be changed any more.
    for (QWidget *w : std::initializer_list<QWidget *>{
             form->edtCode, form->edtTopic, form->cbbBillObjType, form->btnEdtBillObj, form->btnEdtProposer,
             form->dtOccurData, form->cbbLinkman, form->crdtBillDiscount})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(grid->ReadOnly());
    // Aims at the blank line, where chosen goods would fill it and bring the grid to four rows. An
    // unchanged count shows that the cell does not take goods any more.
    chooseGoods(*form, 2, Ink);
    EXPECT_EQ(grid->Table()->model()->rowCount(), 3) << "no goods are chosen on a submitted bill";

    click(*form, form->actPassAudit);
    EXPECT_EQ(form->CurrentAuditState, asPassed);
    EXPECT_EQ(master(id).AsString("AuditState"), state(3));
    // Booked in pieces: 100 - 36 = 64 pens, and 100 - 2.5 = 97.5 bottles of ink.
    EXPECT_EQ(query("select BookCount from s_goods where ID = :P0", {Pen}).AsCurrency("BookCount"),
              cur("64"));
    EXPECT_EQ(query("select BookCount from s_goods where ID = :P0", {Ink}).AsCurrency("BookCount"),
              cur("97.5"));
    // The pass moves the state of both lines together with the bill's.
    EXPECT_EQ(count("select count(*) as N from s_sellorder_detail where AuditState = '审核通过'"), 2);
    // Un-auditing adds the same 36 pieces back and returns the bill to waiting, so it stays
    // submitted.
    click(*form, form->actUnAudit);
    EXPECT_EQ(form->CurrentAuditState, asWaiting);
    EXPECT_EQ(query("select BookCount from s_goods where ID = :P0", {Pen}).AsCurrency("BookCount"),
              cur("100"));
    EXPECT_EQ(boxes, QStringList());
}

TEST_P(BillForm, APassWhoseWritesFailLeavesTheBillAsItWas)
{
    auto form = open();
    ASSERT_NO_FATAL_FAILURE(fill(*form));
    click(*form, form->actPutAudit);
    ASSERT_EQ(form->CurrentAuditState, asWaiting);
    const QString id = form->RecordID;
    // Set after the submit, so the bill is already stored as waiting and the pass alone can fail.
    form->Booking().FailPass = true;
    boxes.clear();
    click(*form, form->actPassAudit);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(form->CurrentAuditState, asWaiting);
    EXPECT_EQ(master(id).AsString("AuditState"), state(1));
    // The pens were booked before the insert that failed, so a count of 100 shows that the booking
    // was rolled back with the state.
    EXPECT_EQ(query("select BookCount from s_goods where ID = :P0", {Pen}).AsCurrency("BookCount"),
              cur("100"));
    EXPECT_EQ(count("select count(*) as N from s_audit where AuditType = '审核通过'"), 0);

    form->Booking().FailPass = false;
    click(*form, form->actPassAudit);
    EXPECT_EQ(form->CurrentAuditState, asPassed);
    // 64 and not 28: the booking queued by the failed attempt is not written a second time by this
    // one.
    EXPECT_EQ(query("select BookCount from s_goods where ID = :P0", {Pen}).AsCurrency("BookCount"),
              cur("64"));
}

TEST_P(BillForm, ChecksComeInTheirOrderAndARefusedSaveWritesNothing)
{
    auto form = open();
    // Clicks Save and returns the text of the first box, or an empty string if there was none.
    // Each check stops the save with one message, so correcting one field at a time walks through
    // them in their order.
    const auto save = [&] {
        boxes.clear();
        click(*form, form->actSave);
        return boxes.isEmpty() ? QString() : boxes.first();
    };
    const QString proposer = form->lblProposer->text();
    // The message is built from the label, which is read first. The next expectation fixes the
    // label's own text, so a wrong label cannot pass by matching itself.
    EXPECT_EQ(save(), form->lblObjType->text() + QStringLiteral("不能为空"));
    EXPECT_EQ(form->lblObjType->text(), QStringLiteral("对象类别"));
    ASSERT_NO_FATAL_FAILURE(chooseObject(*form, picks, East));
    // A new bill comes with a code already filled in, so it has to be emptied to reach this check.
    type(form->edtCode, QString());
    EXPECT_EQ(save(), QStringLiteral("编码不能为空"));
    type(form->edtCode, QStringLiteral("XSD-1"));
    // No proposer callback is set, so the hook clicks the button for no user and the field is
    // emptied.
    QTest::mouseClick(form->btnEdtProposer->findChild<QToolButton *>(), Qt::LeftButton);
    EXPECT_EQ(dialogs.last(), QStringLiteral("TfrmSelDepUser"));
    EXPECT_EQ(form->btnEdtProposer->text(), QString());
    EXPECT_EQ(save(), proposer + QStringLiteral("不能为空"));
    EXPECT_EQ(proposer, QStringLiteral("经办人"));
    // The ID and the shown name are set by hand, without the picker, to bring the form past this
    // check.
    form->OwnerUser = user.ID;
    form->btnEdtProposer->setText(user.Name);
    EXPECT_EQ(save(), QStringLiteral("请输入明细"));

    chooseGoods(*form, 0, Ink);
    // Rows are counted from 1 in the messages and from 0 in the grid, so this is row 0.
    EXPECT_EQ(save(), QStringLiteral("明细第1行数量不能为空或者0"));
    ASSERT_NO_FATAL_FAILURE(typeCell(*form, 0, form->LinesGrid()->GvColCount, "2"));
    // The ink has RateCheck 1, so 3.5 against a lowest price of 4 is refused outright.
    ASSERT_NO_FATAL_FAILURE(typeCell(*form, 0, form->LinesGrid()->GvColRate, "3.5"));
    EXPECT_EQ(save(), QStringLiteral("明细第1行价格不能低于最低限价[4]"));
    // Exactly the lowest price is enough: the saves below no longer complain about this line.
    ASSERT_NO_FATAL_FAILURE(typeCell(*form, 0, form->LinesGrid()->GvColRate, "4"));

    // Pens below their lowest price only ask; Cancel keeps the form open with nothing saved.
    chooseGoods(*form, 1, Pen);
    ASSERT_NO_FATAL_FAILURE(typeCell(*form, 1, form->LinesGrid()->GvColCount, "1"));
    ASSERT_NO_FATAL_FAILURE(typeCell(*form, 1, form->LinesGrid()->GvColRate, "7"));
    QStringList asked;
    // Takes the place of the fixture's hook. It presses Cancel on a box that offers it and OK on
    // the others, so the question about the price is declined.
    SetMsgBoxHook(
        [&](QWidget *, const QString &, const QString &text, int, QMessageBox::StandardButtons buttons) {
            asked << text;
            return int(buttons & QMessageBox::Cancel ? QMessageBox::Cancel : QMessageBox::Ok);
        });
    click(*form, form->actSave);
    EXPECT_EQ(asked, QStringList{QStringLiteral("明细第2行价格低于最低限价[8],要继续保存吗？")});
    // The order, its lines, the log and the marks on the goods are checked separately, because a
    // save writes to all four.
    EXPECT_EQ(count("select count(*) as N from s_sellorder"), 0);
    EXPECT_EQ(count("select count(*) as N from s_sellorder_detail"), 0);
    EXPECT_EQ(count("select count(*) as N from s_log"), 0);
    EXPECT_EQ(count("select count(*) as N from s_goods where Protected = 1"), 0);

    asked.clear();
    // This hook also keeps the texts but lets the question pass, so the same form now goes on to
    // save.
    tstboxes::KeepBoxTexts(asked);
    click(*form, form->actSave);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("明细第2行价格低于最低限价[8],要继续保存吗？"),
                                  QStringLiteral("数据已成功保存")}));
    EXPECT_EQ(lines(form->RecordID).RecordCount(), 2);
}

TEST_P(BillForm, AFailedSaveLeavesNothing)
{
    auto form = open();
    ASSERT_NO_FATAL_FAILURE(fill(*form));
    // The failing insert is queued after the order's own posts, so the rows counted below had to
    // be taken back.
    form->Booking().FailSave = true;
    click(*form, form->actSave);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("数据保存失败："))) << boxes.first().toStdString();
    for (const char *sql :
         {"select count(*) as N from s_sellorder", "select count(*) as N from s_sellorder_detail",
          "select count(*) as N from s_log", "select count(*) as N from s_goods where Protected = 1"})
        EXPECT_EQ(count(sql), 0) << sql;

    // The same form saves once the write can succeed, and an edit that fails keeps the stored lines.
    form->Booking().FailSave = false;
    boxes.clear();
    click(*form, form->actSave);
    // The form kept what was typed and still treats the bill as new, so the second click stores it
    // in full.
    ASSERT_EQ(boxes, QStringList{QStringLiteral("数据已成功保存")});
    const QString id = form->RecordID;
    // Enabled by hand because the row menu, whose opening sets this action for the line clicked,
    // is not used here.
    form->actDeleteDetail->setEnabled(true);
    form->LinesGrid()->Table()->setCurrentIndex(form->LinesGrid()->Table()->model()->index(0, 0));
    form->actDeleteDetail->trigger();
    // The pens' 360 are gone and the ink's 10 are left. So far this is true of the form alone; the
    // database follows with a save.
    EXPECT_EQ(form->crdtTotal->Value().value<TCurrency>(), cur("10"));
    form->Booking().FailSave = true;
    boxes.clear();
    click(*form, form->actSave);
    ASSERT_EQ(boxes.size(), 1);
    // The save would have dropped the pen line and lowered the total. Both stored lines and the
    // 370 show that no part of the edit lasted.
    EXPECT_EQ(lines(id).RecordCount(), 2);
    EXPECT_EQ(master(id).AsCurrency("TotalDetailMoney"), cur("370"));
}

TEST_P(BillForm, InitialValuesShowAtOnceAndAnotherKindClearsTheObject)
{
    // Passed to the form by pointer, so it is declared before the form and outlives it.
    TParameList init(QStringLiteral("s_sellorder"));
    init.Add(QStringLiteral("MstRcMdSheetID"), Customers);
    init.Add(QStringLiteral("MstRcMdSheetIDValues"), QStringLiteral("客户"));
    init.Add(QStringLiteral("MstRCID"), East);
    init.Add(QStringLiteral("MstRCIDValue"), QStringLiteral("东方公司"));
    init.Add(QStringLiteral("Topic"), QStringLiteral("报价转单"));
    auto form = open(QString(), &init);
    EXPECT_EQ(form->btnEdtBillObj->text(), QStringLiteral("东方公司"));
    EXPECT_EQ(form->edtTopic->text(), QStringLiteral("报价转单"));
    // No linkman is among the initial values; the name comes from the customer given in them.
    EXPECT_EQ(form->cbbLinkman->currentText(), QStringLiteral("张三"));
    EXPECT_EQ(form->Bill().ObjectID(), East);

    // Picks an entry that is not the customers: index 1 if they come first, otherwise index 0.
    const int other = form->cbbBillObjType->findData(Customers) == 0 ? 1 : 0;
    if (form->cbbBillObjType->count() < 2)
        GTEST_SKIP() << "one kind of sales object only";
    // The focus goes to the box before its index changes, as it would with a user.
    form->cbbBillObjType->setFocus();
    form->cbbBillObjType->setCurrentIndex(other);
    EXPECT_EQ(form->btnEdtBillObj->text(), QString());
    // The linkman and the phone belong to the old object, so they have to go with it; the bill
    // itself must forget the object too, not just the field on the form.
    EXPECT_EQ(form->Bill().ObjectID(), QString());
    EXPECT_EQ(form->cbbLinkman->count(), 0);
    EXPECT_EQ(form->edtLinkmanPhone->text(), QString());
}

TEST_P(BillForm, TheDetailColumnsDialogAddsAColumnAndTheLinesStillEdit)
{
    auto form = open();
    const int before = form->LinesGrid()->ColumnCount();
    EXPECT_EQ(form->LinesGrid()->GvColCount->Caption(), QStringLiteral("数量"));
    // Runs while the dialog is open. It has to return an int, so EXPECT is used in it, since
    // ASSERT needs a function returning void.
    columnsDialog = [&](TfrmSetBillDetailGrid *dialog) -> int {
        QTreeWidgetItem *root = dialog->cklstGridCol->topLevelItem(0);
        const QList<TBillGridColRow> rows = dialog->Rows();
        int index = 0;
        // Stops at rows.size() if the field is not offered. The check below then rejects the
        // dialog before an index past the end is used.
        while (index < rows.size() && rows.at(index).FieldName != QStringLiteral("NotBalanceCount"))
            ++index;
        EXPECT_LT(index, rows.size());
        if (index >= rows.size())
            return int(QDialog::Rejected);
        tstform::tickBox(dialog->cklstGridCol, root->child(index));
        // Moved up to the first place.
        dialog->cklstGridCol->setCurrentItem(root->child(index));
        // One click moves the row up by one place, so a row at index 5 needs five clicks to come
        // first.
        for (int i = 0; i < index; ++i)
            tstform::click(dialog->btnUp);
        tstform::click(dialog->btnOkBase);
        return dialog->result();
    };
    click(*form, form->actSetDetailGrid);
    TBillLinesGrid *grid = form->LinesGrid();
    // The ticked column is added to the ones already shown and replaces none of them.
    ASSERT_EQ(grid->ColumnCount(), before + 1);
    EXPECT_EQ(grid->Column(0)->FieldName(), QStringLiteral("NotBalanceCount"));
    EXPECT_EQ(grid->Column(0)->Caption(), QStringLiteral("未结数量"));
    // The editors moved with their columns.
    chooseGoods(*form, 0, Pen);
    // The column is found through the grid's own pointer and not by position, which the new first
    // column has shifted by one.
    ASSERT_NO_FATAL_FAILURE(typeCell(*form, 0, grid->GvColCount, "4"));
    // Four pens at 10. The new column shows the same 4.00, since nothing of the line has been
    // settled yet.
    EXPECT_EQ(form->crdtTotal->Value().value<TCurrency>(), cur("40"));
    EXPECT_EQ(cellText(*form, 0, grid->Column(0)), QStringLiteral("4.00"));
}

TEST_P(BillForm, TheProposerPickedOwnsTheBillAndItsLines)
{
    ASSERT_NO_FATAL_FAILURE(addColleague());
    auto form = open();
    // Filled before the proposer is changed, so the lines exist already and must take over the new
    // owner.
    ASSERT_NO_FATAL_FAILURE(fill(*form));
    proposer = [&](TfrmSelDepUser *picker) {
        EXPECT_NE(tstform::findItem(picker->cklstDep, user.OrgName), nullptr);
        return tstform::pickUser(picker, user.OrgName, QStringLiteral("张三"));
    };
    QTest::mouseClick(form->btnEdtProposer->findChild<QToolButton *>(), Qt::LeftButton);
    EXPECT_EQ(form->btnEdtProposer->text(), QStringLiteral("张三"));
    EXPECT_EQ(form->btnEdtOwnerUser->text(), QStringLiteral("张三"));
    // The owner follows the proposer and cannot be set apart from it, so the two cannot disagree
    // on a bill.
    EXPECT_FALSE(form->btnEdtOwnerUser->isEnabled());
    click(*form, form->actSave);
    ASSERT_EQ(boxes, QStringList{QStringLiteral("数据已成功保存")});
    const TClientDataSet row = master(form->RecordID);
    EXPECT_EQ(row.AsString("OwnerUserID"), colleague);
    EXPECT_EQ(row.AsString("OwnerUserIDValues"), QStringLiteral("张三"));
    EXPECT_EQ(row.AsString("OwnerOrgIDValues"), user.OrgName);
    TClientDataSet stored = lines(form->RecordID);
    // Each line stores the owner itself, so all of them are checked along with the bill.
    for (stored.First(); !stored.Eof(); stored.Next()) {
        EXPECT_EQ(stored.AsString("OwnerUserID"), colleague);
        EXPECT_EQ(stored.AsString("OwnerUserIDValues"), QStringLiteral("张三"));
    }
}

TEST_P(BillForm, ALineDeletedFromTheMenuLeavesTheTotalsOfTheRest)
{
    auto form = open();
    ASSERT_NO_FATAL_FAILURE(fill(*form));
    QTableView *table = form->LinesGrid()->Table();
    // On the empty line there is nothing to delete.
    const auto rightClick = [&](int row) { return openRowMenu(*form, row); };
    // Row 2 is the blank line after the two with goods, and opening its menu switches the line
    // actions off.
    ASSERT_TRUE(rightClick(2));
    EXPECT_FALSE(form->actDeleteDetail->isEnabled());
    EXPECT_FALSE(form->actPrice->isEnabled());
    // The open menu is closed before the next right click, which has to open it again for another
    // row.
    form->pmBillBase->hide();
    ASSERT_TRUE(rightClick(0));
    EXPECT_TRUE(form->actDeleteDetail->isEnabled());
    // Clicked at its place in the menu instead of triggered, so the item must be visible and
    // enabled to work.
    QTest::mouseClick(form->pmBillBase, Qt::LeftButton, {},
                      form->pmBillBase->actionGeometry(form->actDeleteDetail).center());
    EXPECT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(form->crdtTotal->Value().value<TCurrency>(), cur("10"));
    // The bill's discount of 10 is kept when a line goes, so 10 - 10 leaves 0.
    EXPECT_EQ(form->crdtReceivables->Value().value<TCurrency>(), cur("0"));
    EXPECT_EQ(cellText(*form, 0, form->LinesGrid()->GvColGoodsName), QStringLiteral("墨水"));
}

TEST_P(BillForm, ThePriceListOfALinesGoodsGivesItsPrice)
{
    auto form = open();
    ASSERT_NO_FATAL_FAILURE(fill(*form));
    QTableView *table = form->LinesGrid()->Table();
    // Row 1 is the ink, and the price list opens for the goods of the current line.
    table->setCurrentIndex(table->model()->index(1, 0));
    boxes.clear();
    form->actPrice->trigger();
    // The SQLite engine stands for the single-user edition, which answers with a box and opens no
    // price list. The rest of the test applies to the other engine.
    if (GetParam() == TBackend::Sqlite) {
        EXPECT_EQ(boxes, QStringList{QStringLiteral("单机版不支持此功能")});
        EXPECT_FALSE(form->pnlPrice->isVisible());
        return;
    }
    ASSERT_TRUE(form->pnlPrice->isVisible());
    EXPECT_EQ(form->lblGoodsPrice->text(), QStringLiteral("墨水"));
    // Found by its caption, because its place in the list may change; the second column holds the
    // price.
    QTreeWidgetItem *lowest = tstform::findItem(form->cxtlstPrice, QStringLiteral("最低销售价"));
    ASSERT_NE(lowest, nullptr);
    EXPECT_EQ(lowest->text(1), QStringLiteral("4.00"));
    // Taken from the list: 2.5 bottles at 4 and 80%.
    tstform::doubleClick(form->cxtlstPrice->viewport(), form->cxtlstPrice->visualItemRect(lowest).center());
    EXPECT_FALSE(form->pnlPrice->isVisible());
    EXPECT_EQ(cellText(*form, 1, form->LinesGrid()->GvColMoney), QStringLiteral("￥8.00"));
    // The ink line drops from 10 to 8 and the pens keep their 360.
    EXPECT_EQ(form->crdtTotal->Value().value<TCurrency>(), cur("368"));
}

TEST_P(BillForm, QuickNewOpensTheCustomerEditorWithItsValues)
{
    auto form = open();
    EXPECT_TRUE(form->actCustomerNew->isVisible());
    QStringList opened;
    const TParameList *given = nullptr;
    // The list of values is examined here, while the editor that holds it is still open.
    editor = [&](TfrmCustomEdBase *d) {
        opened << d->MdSheetID;
        given = d->InitValues;
        // ASSERT cannot be used in a lambda that returns a value, so the null case is reported
        // here and kept from the lines below by the if.
        EXPECT_NE(given, nullptr);
        if (given) {
            EXPECT_EQ(given->Name(), QStringLiteral("s_customer"));
            EXPECT_EQ(given->FindParam("RcRltType")->Value().toInt(), 2);
        }
        // The editor is cancelled, so no customer is created and the bill must stay without an
        // object.
        return int(QDialog::Rejected);
    };
    form->actCustomerNew->trigger();
    EXPECT_EQ(opened, QStringList{Customers});
    EXPECT_EQ(boxes, QStringList());
    EXPECT_EQ(form->Bill().ObjectID(), QString()) << "nothing of it goes into the bill";
}

// Runs each test of the suite on both engines. The prefix is left empty, and backendName supplies
// the ending of the test names.
INSTANTIATE_TEST_SUITE_P(, BillForm, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
