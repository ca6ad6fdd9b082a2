// The instalment plan forms driven as a user does, on both engines: an order's instalments typed into the
// item grid that always ends in a blank row, the four cell checks refusing through the message box, the
// save checks, the plan and its items stored and saved again keeping the items' IDs, a deleted item
// renumbering the later ones, an order that has a plan already switching the form to that plan, the order
// picked among the approved ones, and a plan the user may only look at taking no entries.
#include "TmhCurrencyEdit.h"
#include "TmhDateTimeEdit.h"
#include "tstBillDriver.h"
#include "tstEdSheet.h"
#include "tstMoneyBill.h"
#include "tstSheets.h"
#include "uEdFormRegistry.h"
#include "ufrmEdImGathering.h"
#include "ufrmEdImPayment.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

using namespace tstmoney;
using namespace tstsheets;
using tsted::click;
using TCol = TfrmEdInstallmentBalanceBase::TImColumn;

namespace
{

// 1000, of which 300 settled already.
const QString Order3 = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000D4}");

} // namespace

// The helpers typed and save empty boxes first and return what was raised, joined with "|". A test
// can so compare one step with one text, and messages of earlier steps do not leak into later
// checks.
class ImForm : public tsted::TEdFormTest
{
protected:
    // An ASSERT inside a helper leaves only that helper. The wrapper makes Prepare stop as well,
    // so no order is added on top of incomplete data.
    void Prepare() override
    {
        ASSERT_NO_FATAL_FAILURE(addMoneyData());
        ASSERT_NO_FATAL_FAILURE(addOrder("s_sellorder", Order3, "XSD-3", Customer, "1000", "700"));
    }
    // The plan form of the order, as the order's action opens it.
    template <typename T> std::unique_ptr<T> openFor(const QString &sheet, const QString &order)
    {
        // One test calls this twice, so the values of the call before are dropped first. The empty
        // record ID makes it a new plan, and ImObjBillID names the order it is for.
        init.Clear();
        init.SetName(QStringLiteral("s_plan"));
        init.Add(QStringLiteral("ImObjBillID"), order);
        return open<T>(sheet, QString(), &init);
    }
    static QString cell(QTableWidget *grid, int row, int column)
    {
        // A table cell that was never filled has no item at all. It reads as an empty string here,
        // so a test can compare any cell without checking for null.
        return grid->item(row, column) ? grid->item(row, column)->text() : QString();
    }
    // Types Text into the cell's editor and leaves it with Enter.
    static void typeCell(QTableWidget *grid, int row, int column, const QString &text)
    {
        const QModelIndex index = grid->model()->index(row, column);
        grid->setCurrentIndex(index);
        // The editor is opened by a direct call, so no click or key is needed. A cell that cannot
        // be edited has no line edit and fails the ASSERT below, which leaves typeCell but not its
        // caller.
        grid->edit(index);
        auto *edit = qobject_cast<QLineEdit *>(grid->indexWidget(index));
        ASSERT_NE(edit, nullptr) << "no editor in row " << row << " column " << column;
        // The old value is removed before typing, so an empty text really empties the cell. The
        // entry that provokes the missing amount message needs this.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        tstform::typeInto(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        // The view takes the value from a queued call.
        QCoreApplication::processEvents();
    }
    // Types into a cell and returns the boxes it raised.
    QString typed(QTableWidget *grid, int row, int column, const char *text)
    {
        // An empty result means the entry was accepted without a message.
        boxes.clear();
        typeCell(grid, row, column, QString::fromUtf8(text));
        return boxes.join(QLatin1Char('|'));
    }
    QString save(TfrmCustomEdBase &form)
    {
        // A successful save raises a message too, so the result is the success text or the reason
        // for the refusal, and is not empty in either case.
        boxes.clear();
        click(form, form.actSave);
        return boxes.join(QLatin1Char('|'));
    }
    TClientDataSet items(const QString &plan)
    {
        // Sorting by ImNo gives the rows in the order of the grid, which the comparisons row by
        // row depend on. The result is a snapshot: after another save it has to be queried again.
        return query("select * from s_installmentgathering_detail where MstBillId = :P0 order by ImNo",
                     {plan});
    }

    // A member and not a local of openFor, because the form is given its address and outlives that
    // call.
    TParameList init;
};

// One plan is carried through its whole life, each part starting from the state the part before
// left: entries, save checks, stored rows, saving again, deleting. The order has 1000 in total,
// 300 of it settled, and all sums below follow from these two figures.
TEST_P(ImForm, APlanTypedIntoTheGridIsCheckedStoredAndSavedAgainKeepingItsItems)
{
    auto form = openFor<TfrmEdImGathering>(ImGatheringSheet, Order3);
    QTableWidget *grid = form->cxgrdtblvwIm;
    EXPECT_EQ(form->PgEdit->tabText(0), QStringLiteral("分期收款"));
    EXPECT_EQ(form->lblBillCode->text(), QStringLiteral("请选择需分期收款的销售单"));
    EXPECT_EQ(form->btnSelBill->text(), QStringLiteral("XSD-3"));
    EXPECT_EQ(form->lblVCusName->text(), QStringLiteral("东方公司"));
    EXPECT_EQ(form->cxcrncydtOccurMoney->Value().value<TCurrency>(), cur("1000"));
    EXPECT_FALSE(grid->isColumnHidden(TCol::grdColBanalceMoney)) << "the order has money settled on it";
    // A new plan starts with the blank row alone, already numbered and named.
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(cell(grid, 0, TCol::grdColImNo), QStringLiteral("1"));
    EXPECT_EQ(cell(grid, 0, TCol::grdColImName), QStringLiteral("第1期"));

    // An amount in the blank row appends the next; the cell checks refuse and keep the old value.
    const struct {
        // Each entry builds on the ones before, so their order matters. 200 leaves 800 of the 1000
        // to allot: 900 is refused and 800 fits. On the settled side 250 exceeds the instalment's
        // 200, 200 is taken and leaves 100 of the 300, and 150 is then refused. The last number is
        // the row count afterwards; it grows only when the blank row gets an amount.
        int row, column;
        const char *text, *refusal;
        int rows;
    } entries[] = {
        {0, TCol::grdColMoney, "200", "", 2},
        {1, TCol::grdColMoney, "900", "本期收付款金额不能大于未分配应收付金额", 2},
        {1, TCol::grdColMoney, "800", "", 3},
        {0, TCol::grdColMoney, "", "请输入金额", 3},
        {0, TCol::grdColBanalceMoney, "250", "本次已收付款金额不能大于当期分期收付款金额", 3},
        {0, TCol::grdColBanalceMoney, "200", "", 3},
        {1, TCol::grdColBanalceMoney, "150", "本期已收付金额不能大于未分配已收付款金额", 3},
    };
    for (const auto &e : entries) {
        EXPECT_EQ(typed(grid, e.row, e.column, e.text), QString::fromUtf8(e.refusal)) << e.text;
        EXPECT_EQ(grid->rowCount(), e.rows) << e.text;
    }
    EXPECT_EQ(cell(grid, 2, TCol::grdColImName), QStringLiteral("第3期"));
    // The grid shows three rows, but the blank one at the end does not count as an instalment.
    EXPECT_EQ(form->lblvImCount->text(), QStringLiteral("2"));
    EXPECT_EQ(form->lblvImMoney->text(), QStringLiteral("￥1,000.0000"));
    EXPECT_EQ(form->cxcrncydtNotImMoney->Value().value<TCurrency>(), cur("0"));
    // 300 settled less the 200 given to the first instalment; the refused 150 must have left no
    // trace. The amount field above is 1000 - 200 - 800 = 0.
    EXPECT_EQ(form->cxcrncydtNotImBalnaceMoney->Value().value<TCurrency>(), cur("100"));
    EXPECT_EQ(cell(grid, 0, TCol::grdColNotBanalceMoney), QStringLiteral("￥0.00"));

    // The save checks report one problem at a time. With no dates the first instalment's date is
    // asked for; once both dates are in, the settled sum of 200 is held against the order's 300
    // and refused. The 100 typed after that closes the gap.
    EXPECT_EQ(save(*form), QStringLiteral("请设定第1期预计收款时间"));
    EXPECT_EQ(typed(grid, 0, TCol::grdColEndDate, "2026-06-30"), QString());
    EXPECT_EQ(typed(grid, 1, TCol::grdColEndDate, "2026-09-30"), QString());
    EXPECT_EQ(typed(grid, 1, TCol::grdColImName, "尾款"), QString());
    EXPECT_EQ(save(*form),
              QStringLiteral("分期已收付金额合计与单据已收付金额不符，请重新设定分期已收付金额"));
    EXPECT_EQ(typed(grid, 1, TCol::grdColBanalceMoney, "100"), QString());
    EXPECT_EQ(save(*form), QStringLiteral("数据已成功保存"));
    // The form gets its record ID from the save; everything stored is looked up through it.
    const QString id = form->RecordID;
    ASSERT_FALSE(id.isEmpty());
    const TClientDataSet plan = query("select * from s_installmentgathering where ID = :P0", {id});
    EXPECT_EQ(plan.AsString("ImObjBillID"), Order3);
    EXPECT_EQ(plan.AsString("ImObjBillIDValues"), QStringLiteral("XSD-3"));
    EXPECT_EQ(plan.AsString("OwnerCusId"), Customer);
    // Again two and not three: the blank row is not stored.
    EXPECT_EQ(plan.AsInteger("ImItemCount"), 2);
    EXPECT_EQ(plan.AsCurrency("TotalImMoney"), cur("1000"));
    // Only the start of the code is compared, as the rest is not known to the test.
    EXPECT_TRUE(plan.AsString("Code").startsWith(QStringLiteral("FQSK")))
        << plan.AsString("Code").toStdString();
    TClientDataSet stored = items(id);
    ASSERT_EQ(stored.RecordCount(), 2);
    // The open amount is the instalment's amount less the settled part: 200 - 200 = 0 makes the
    // first one closed, 800 - 100 = 700 leaves the second open.
    const struct {
        const char *name, *money, *settled, *open;
        bool closed;
        QDate due;
    } expected[] = {{"第1期", "200", "200", "0", true, QDate(2026, 6, 30)},
                    {"尾款", "800", "100", "700", false, QDate(2026, 9, 30)}};
    QStringList ids;
    // The dataset starts on its first row and moves on once per expected entry, so both lists must
    // run in the same order. The IDs are collected on the way for the comparison after the next
    // saves.
    for (const auto &e : expected) {
        EXPECT_EQ(stored.AsString("ImName"), QString::fromUtf8(e.name));
        EXPECT_EQ(stored.AsCurrency("OccurMoney"), cur(e.money)) << e.name;
        EXPECT_EQ(stored.AsCurrency("BanalceMoney"), cur(e.settled)) << e.name;
        EXPECT_EQ(stored.AsCurrency("NotBanalceMoney"), cur(e.open)) << e.name;
        EXPECT_EQ(stored.AsBoolean("Closed"), e.closed) << e.name;
        EXPECT_EQ(stored.FieldValue("EndDate").toDateTime().date(), e.due) << e.name;
        ids << stored.AsString("ID");
        stored.Next();
    }

    // Saved again from the same form and from a form opened on it: the items keep their IDs.
    EXPECT_EQ(typed(grid, 1, TCol::grdColImName, "尾款二"), QString());
    EXPECT_EQ(save(*form), QStringLiteral("数据已成功保存"));
    // The grid belongs to the form and goes with it. The pointer must not be used again until it
    // is set from the new form.
    form.reset();
    auto again = open<TfrmEdImGathering>(ImGatheringSheet, id);
    grid = again->cxgrdtblvwIm;
    // Once stored, a plan stays with its order, so another one cannot be picked.
    EXPECT_FALSE(again->btnSelBill->isEnabled());
    // The two stored instalments and the blank row, which the form adds again after loading.
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(cell(grid, 1, TCol::grdColImName), QStringLiteral("尾款二"));
    ASSERT_NO_FATAL_FAILURE(typeCell(grid, 0, TCol::grdColEndDate, QStringLiteral("2026-07-31")));
    EXPECT_EQ(save(*again), QStringLiteral("数据已成功保存"));
    stored = items(id);
    QStringList idsAgain;
    for (stored.First(); !stored.Eof(); stored.Next())
        idsAgain << stored.AsString("ID");
    // Equal lists in the same order mean that the saves updated the two rows and did not delete
    // and insert them.
    EXPECT_EQ(idsAgain, ids);
    stored.First();
    EXPECT_EQ(stored.FieldValue("EndDate").toDateTime().date(), QDate(2026, 7, 31));

    // A deleted item: the later ones move up keeping their names, and the sums no longer fit the order.
    grid->setCurrentCell(0, TCol::grdColImName);
    // The action works on the current row, which is why the first cell was made current. Of 200
    // and 800 only the 800 remains, so the save check against the order's 1000 must refuse.
    again->actDelImItem->trigger();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(cell(grid, 0, TCol::grdColImNo), QStringLiteral("1"));
    EXPECT_EQ(cell(grid, 0, TCol::grdColImName), QStringLiteral("尾款二"));
    EXPECT_EQ(again->lblvImCount->text(), QStringLiteral("1"));
    EXPECT_EQ(save(*again), QStringLiteral("分期合计金额与单据合计金额不符，请重新设定分期金额"));
    EXPECT_EQ(items(id).RecordCount(), 2) << "a refused save writes nothing";
}

TEST_P(ImForm, AnOrderThatHasAPlanSwitchesTheFormToItWhenTheUserAgrees)
{
    // Cancel keeps the new plan, without an order.
    SetMsgBoxHook([this](QWidget *, const QString &, const QString &text, int, QMessageBox::StandardButtons) {
        // This hook takes the place of the one that records messages, so it has to add the text to
        // boxes itself. Cancel is the answer to the question whether to edit the plan the order
        // already has.
        boxes << text;
        return int(QMessageBox::Cancel);
    });
    auto form = openFor<TfrmEdImGathering>(ImGatheringSheet, Order1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first(), QStringLiteral("选择的分期对旬［XSD-1］已有对应分期明细\r是否编辑原有分期明细"));
    EXPECT_TRUE(form->RecordID.isEmpty());
    EXPECT_TRUE(form->btnSelBill->text().isEmpty());
    EXPECT_EQ(form->cxgrdtblvwIm->rowCount(), 1);
    // Only the first message is compared; any others raised by the same save are cut off.
    EXPECT_EQ(save(*form).section(QLatin1Char('|'), 0, 0), QStringLiteral("请选择单据"));

    // Takes the hook with the Cancel answer out again. Opened the same way a second time, the form
    // now ends up on the existing plan.
    keepBoxes();
    form = openFor<TfrmEdImGathering>(ImGatheringSheet, Order1);
    const int pages = form->PgEdit->count();
    // The form was opened without a record ID and now carries the plan's. From here on it must
    // behave like one opened on that plan, including the locked order button.
    EXPECT_EQ(form->RecordID, Plan1);
    EXPECT_EQ(form->IsExisting, 1);
    EXPECT_EQ(form->btnSelBill->text(), QStringLiteral("XSD-1"));
    EXPECT_FALSE(form->btnSelBill->isEnabled());
    ASSERT_EQ(form->cxgrdtblvwIm->rowCount(), 3);
    EXPECT_EQ(cell(form->cxgrdtblvwIm, 1, TCol::grdColImName), QStringLiteral("第2期"));
    EXPECT_TRUE(form->cxgrdtblvwIm->isColumnHidden(TCol::grdColBanalceMoney)) << "nothing settled on XSD-1";
    EXPECT_EQ(form->PgEdit->count(), pages);
    // Opened directly on the plan, this form is the measure for the page count: loading a second
    // record into the switched form must not have added its pages twice.
    auto other = open<TfrmEdImGathering>(ImGatheringSheet, Plan1);
    EXPECT_EQ(other->PgEdit->count(), pages) << "the switched form shows the pages once";
}

TEST_P(ImForm, TheOrderIsPickedAmongTheApprovedOrders)
{
    ASSERT_EQ(
        execSql("insert into s_sellorder (ID, Code, OccurMoney, BalanceMoney, NotBalanceMoney, MstRCID, "
                "AuditState) values ('{0B1D5A00-0000-4000-8000-0000000000D9}', 'XSD-9', 10, 0, 10, :P0, "
                "'未提交')",
                {Customer}),
        1);
    // The orders as the sales order form stores them: of its kind, owned by the user.
    ASSERT_EQ(
        execSql("update s_sellorder set RcIdentifier = :P0, OwnerUserID = :P1, OwnerOrgID = :P2, RcRule = 2",
                {SessionServices()->AppCache()->GetMdSheet(SalesOrder, false)->GetRcIdentifier(), user.ID,
                 user.OrgID}),
        4);
    // The update before this has no condition and must hit all four orders, XSD-9 included. That
    // order therefore has the same kind and owner as the others and is not missing for lack of
    // them.
    QStringList offered;
    QStringList queue{Order3};
    answer([&](QDialog *d) -> int {
        // Any other dialog that comes up is turned down, so it cannot block the test.
        auto *pick = qobject_cast<TfrmSelRltRc *>(d);
        if (!pick)
            return int(QDialog::Rejected);
        // The codes are gathered before the pick, because pickQueued finishes the dialog.
        const int code = pick->CDSRc.FieldIndex(QStringLiteral("Code"));
        for (int r = 0; r < pick->CDSRc.RecordCount(); ++r)
            offered << pick->CDSRc.RowValue(r, code).toString();
        return tstbill::pickQueued(pick, queue);
    });
    auto form = open<TfrmEdImGathering>(ImGatheringSheet);
    EXPECT_TRUE(form->btnSelBill->isEnabled());
    // btnSelBill is a composite control; the click has to go to the tool button inside it. The
    // dialog is answered during the click, so offered is filled when mouseClick returns.
    QToolButton *button = form->btnSelBill->findChild<QToolButton *>();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(offered.contains(QStringLiteral("XSD-3"))) << offered.join(' ').toStdString();
    EXPECT_FALSE(offered.contains(QStringLiteral("XSD-9"))) << "an order not approved is not offered";
    EXPECT_EQ(form->btnSelBill->text(), QStringLiteral("XSD-3"));
    EXPECT_EQ(form->cxcrncydtOccurMoney->Value().value<TCurrency>(), cur("1000"));
    EXPECT_EQ(form->cxgrdtblvwIm->rowCount(), 1);
}

// Three things make the plan read-only here: its flag, an owner who is somebody else, and a
// current user who is not the administrator.
TEST_P(ImForm, APlanTheUserMayOnlyLookAtTakesNoEntries)
{
    ASSERT_EQ(
        execSql("update s_installmentgathering set RcReadOnly = 1, OwnerUserID = '{0B1D5A00-0000-4000-8000-"
                "0000000000B9}' where ID = :P0",
                {Plan1}),
        1);
    // Another user than the plan's owner (the built-in administrator may change any record).
    struct TUserScope {
        // The current user is shared by the whole session, so a copy is put back on leaving the
        // test, even through a failed ASSERT. Declared before the form, the scope is destroyed
        // after it, and the form lives entirely under the changed user.
        TUserInfo saved = SessionServices()->CurrUser();
        ~TUserScope() { SessionServices()->CurrUser() = saved; }
    } scope;
    SessionServices()->CurrUser().ID = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000B8}");
    auto form = open<TfrmEdImGathering>(ImGatheringSheet, Plan1);
    EXPECT_FALSE(form->actSave->isVisible());
    QTableWidget *grid = form->cxgrdtblvwIm;
    const QModelIndex amount = grid->model()->index(0, TCol::grdColMoney);
    grid->setCurrentIndex(amount);
    // F2 goes through the view's own edit triggers as a user's key does, unlike typeCell, which
    // calls edit directly.
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_EQ(grid->indexWidget(amount), nullptr) << "no editor opens";
    EXPECT_FALSE(form->edtTopic->isEnabled());
    EXPECT_FALSE(form->actDelImItem->isEnabled());
}

// Payment and gathering share the base form and its column numbers. What is checked here are the
// texts and the hidden columns in which a purchase's plan shows itself.
TEST_P(ImForm, APurchasesPlanSpeaksOfPayment)
{
    auto form = openFor<TfrmEdImPayment>(ImPaymentSheet, Purchase1);
    EXPECT_EQ(form->PgEdit->tabText(0), QStringLiteral("分期付款"));
    EXPECT_EQ(form->lblBillCode->text(), QStringLiteral("请选择需分期付款的采购单"));
    EXPECT_EQ(form->lblCusName->text(), QStringLiteral("供应商名称"));
    EXPECT_EQ(form->btnSelBill->text(), QStringLiteral("CGD-1"));
    EXPECT_TRUE(form->cxgrdtblvwIm->isColumnHidden(TCol::grdColBanalceMoney));
    // isVisibleTo asks whether the label would show along with its form, so the answer does not
    // depend on the form being on screen.
    EXPECT_FALSE(form->lblNotBalnaceMoney->isVisibleTo(form.get()));
    EXPECT_EQ(form->cxgrdtblvwIm->horizontalHeaderItem(TCol::grdColEndDate)->text(),
              QStringLiteral("预计付款时间"));
}

TEST_P(ImForm, TheFormsAreRegisteredUnderTheirClassNames)
{
    // The registry is asked by plain text, so renaming one of these classes would still compile
    // and be noticed only here. The base class must be registered too.
    for (const char *name : {"TfrmEdInstallmentBalanceBase", "TfrmEdImGathering", "TfrmEdImPayment"})
        EXPECT_TRUE(IsEdFormRegistered(QString::fromLatin1(name))) << name;
}

// Runs each plan test on both engines, with the engine in the test's name.
INSTANTIATE_TEST_SUITE_P(, ImForm, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
