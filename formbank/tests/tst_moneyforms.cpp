// The gathering and payment bill forms driven as a user does, on both engines: the object's orders in the
// tree, boxes ticked and amounts typed and spread over an order's instalments, a refused cell and a refused
// save, the stored settlement, the pass and the un-audit moving and restoring every total, and an approved
// bill shown again with the amounts from before it; an instalment plan saved again under a passed bill.
#include "TmhCkTreeList.h"
#include "TmhCurrencyEdit.h"
#include "tstEdSheet.h"
#include "tstMoneyBill.h"
#include "tstSheets.h"
#include "uEdFormRegistry.h"
#include "ufrmAuditRemark.h"
#include "ufrmEdGathering.h"
#include "ufrmEdImGathering.h"
#include "ufrmEdPayment.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace tstmoney;
using namespace tstsheets;
using tsted::click;
using tsted::type;

namespace
{

using TCol = TfrmEdMoneyBalanceBase::TBalanceColumn;

} // namespace

// Works through the widgets only: cells are double-clicked, keys typed and actions clicked, and
// the result is read from the tree, the message boxes and the database. The audit actions open a
// remark dialog, which the handler set in Prepare confirms.
class MoneyForm : public tsted::TEdFormTest
{
protected:
    void Prepare() override
    {
        // A fatal failure inside a helper ends that helper only. The macro ends this function as
        // well, so the handler below is not set for half-filled data.
        ASSERT_NO_FATAL_FAILURE(addMoneyData());
        // The audit steps' remarks are typed and confirmed.
        answer([](QDialog *d) -> int {
            // This handler stays in place for the whole test. A dialog of another kind is
            // rejected, so an unexpected one cannot block the run or be confirmed by accident.
            if (auto *remark = qobject_cast<TfrmAuditRemark *>(d)) {
                type(remark->cxm1, QStringLiteral("同意"));
                tstform::click(remark->btnOkBase);
                return d->result();
            }
            return int(QDialog::Rejected);
        });
    }
    // A new bill of the object, as an order or the page opens it.
    template <typename T>
    std::unique_ptr<T> openNew(const QString &sheet, const QString &objects, const char *objectsCaption,
                               const QString &object, const char *name,
                               const QString &settledBill = QString())
    {
        // The list is a member shared by all openings in a test, so values from an earlier form
        // have to go first.
        init.Clear();
        init.SetName(QStringLiteral("s_bill"));
        init.Add(QStringLiteral("MstRcMdSheetID"), objects);
        init.Add(QStringLiteral("MstRcMdSheetIDValues"), QString::fromUtf8(objectsCaption));
        init.Add(QStringLiteral("MstRCID"), object);
        init.Add(QStringLiteral("MstRCIDValue"), QString::fromUtf8(name));
        auto form = std::make_unique<T>();
        // Set before InitEdit, which fills the order tree. Set later it could no longer limit the
        // list to one order.
        form->SettledBillId = settledBill;
        form->InitEdit(sheet, QString(), &init);
        form->show();
        // The typing helpers need the focus, so the form has to be the active window.
        QApplication::setActiveWindow(form.get());
        return form;
    }
    std::unique_ptr<TfrmEdGathering> newGathering(const QString &settledBill = QString())
    {
        return openNew<TfrmEdGathering>(GatheringSheet, Customers, "客户", Customer, "东方公司", settledBill);
    }
    // Finds a row by its bill code. It can be null when the code is not listed, so callers have to
    // check it.
    static QTreeWidgetItem *node(TfrmEdMoneyBalanceBase &form, const char *code)
    {
        return tstform::findItem(form.lstBill, QString::fromUtf8(code), TCol::LstColBillCode);
    }
    // Double click on the node's settled-now cell, the amount, Enter.
    static void typeNow(TfrmEdMoneyBalanceBase &form, QTreeWidgetItem *item, const QString &text)
    {
        TmhCkTreeList *tree = form.lstBill;
        // The row must be in view, or its rectangle would not be a place the double click can hit.
        tree->scrollToItem(item);
        // Taken from the header's present layout and 10 pixels into the column, so the helper does
        // not depend on column widths.
        const int x = tree->header()->sectionViewportPosition(TCol::LstColCurrBalanceMoney) + 10;
        tstform::doubleClick(tree->viewport(), QPoint(x, tree->visualItemRect(item).center().y()));
        // The editor is created by the view and known only through the focus it takes. If the cell
        // did not open, the cast gives null and the helper stops there.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "no cell editor opened";
        // Makes the typed amount replace the old one and not be added to it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view takes the value from a queued call.
        QCoreApplication::processEvents();
    }
    // The bill date typed section by section.
    static void typeDate(QDateEdit *edit, const QDate &date)
    {
        QApplication::setActiveWindow(edit->window());
        edit->setFocus();
        // Typing begins in the first section of the date. The Tab at the end leaves the field, so
        // the last section is taken over too.
        edit->setCurrentSectionIndex(0);
        QTest::keyClicks(edit, date.toString(QStringLiteral("yyyy-MM-dd")));
        QTest::keyClick(edit, Qt::Key_Tab);
    }
    static TCurrency shown(TmhCurrencyEdit *box) { return box->Value().value<TCurrency>(); }
    // Saves and returns all messages shown, joined by a bar. Comparing the whole text also catches
    // a second, unexpected message. Old messages are cleared first.
    QString saveShowing(TfrmCustomEdBase &form)
    {
        boxes.clear();
        click(form, form.actSave);
        return boxes.join(QLatin1Char('|'));
    }
    TCurrency plan(const char *column)
    {
        return stored("select * from s_gatheringplan where ID = :P0", GatheringPlan, column);
    }

    // A member because InitEdit receives its address, so it stays valid as long as the fixture
    // does.
    TParameList init;
};

TEST_P(MoneyForm, AGatheringTypedInSpreadsIsSavedPassedAndUnaudited)
{
    auto form = newGathering();
    EXPECT_EQ(form->lbl13->text(), QStringLiteral("预收款余额："));
    EXPECT_EQ(form->lbl10->text(), QStringLiteral("收款核销单据："));
    EXPECT_EQ(form->btnEdtBillObj->text(), QStringLiteral("东方公司"));
    ASSERT_EQ(form->lstBill->topLevelItemCount(), 2);
    QTreeWidgetItem *first = node(*form, "XSD-1");
    QTreeWidgetItem *second = node(*form, "XSD-2");
    // Both rows are used by pointer from here on, so a missing one has to stop the test.
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->childCount(), 2);
    EXPECT_EQ(first->text(TCol::LstColNotBalanceMoney), QStringLiteral("300.00"));
    EXPECT_EQ(first->child(1)->text(TCol::LstColBillCode), QStringLiteral("第2期"));
    // The image shows how much is settled: 1 for nothing, 2 for all that is open, 3 for a part.
    EXPECT_EQ(TmhCkTreeList::ImageIndex(first), 1);

    ASSERT_NO_FATAL_FAILURE(tstform::tickBox(form->lstBill, second));
    EXPECT_EQ(TmhCkTreeList::ImageIndex(second), 2);
    // Ticking settles all that is open on the order, and the total box follows at once.
    EXPECT_EQ(second->text(TCol::LstColCurrBalanceMoney), QStringLiteral("50.00"));
    EXPECT_EQ(shown(form->crdtCurrBalace), cur("50"));
    // An order spreads what is typed over its items; what they cannot take stays on the order.
    const struct {
        // The texts are what the cells show after the typing. The instalments have 100 open each
        // and the order 300, so 250 shows 100 and 100 with 50 on the order only. The image stays
        // at 3 there and turns to 2 with the full 300.
        const char *typed, *order, *item1, *item2;
        int check;
    } spreads[] = {{"150", "150.00", "100.00", "50.00", 3},
                   {"250", "250.00", "100.00", "100.00", 3},
                   {"-20", "-20.00", "-20.00", "0.00", 3},
                   {"300", "300.00", "100.00", "100.00", 2}};
    // The rows run one after another on the same order, so each amount also has to clear the
    // spread of the one before.
    for (const auto &c : spreads) {
        ASSERT_NO_FATAL_FAILURE(typeNow(*form, first, QString::fromLatin1(c.typed)));
        EXPECT_EQ(first->text(TCol::LstColCurrBalanceMoney), QString::fromLatin1(c.order)) << c.typed;
        EXPECT_EQ(first->child(0)->text(TCol::LstColCurrBalanceMoney), QString::fromLatin1(c.item1))
            << c.typed;
        EXPECT_EQ(first->child(1)->text(TCol::LstColCurrBalanceMoney), QString::fromLatin1(c.item2))
            << c.typed;
        EXPECT_EQ(TmhCkTreeList::ImageIndex(first), c.check) << c.typed;
    }
    // Unticked, the order and its items settle nothing; ticked again, all that is open.
    ASSERT_NO_FATAL_FAILURE(tstform::tickBox(form->lstBill, first));
    EXPECT_EQ(first->text(TCol::LstColCurrBalanceMoney), QStringLiteral("0.00"));
    EXPECT_EQ(first->child(0)->text(TCol::LstColCurrBalanceMoney), QStringLiteral("0.00"));
    EXPECT_EQ(TmhCkTreeList::ImageIndex(first->child(0)), 1);
    ASSERT_NO_FATAL_FAILURE(tstform::tickBox(form->lstBill, first));
    EXPECT_EQ(first->child(1)->text(TCol::LstColCurrBalanceMoney), QStringLiteral("100.00"));
    // 300 of the first order and 50 of the second, which is still ticked from above.
    EXPECT_EQ(shown(form->crdtCurrBalace), cur("350"));
    // An item typed sums into its order; more than it has open is refused and settles nothing.
    ASSERT_NO_FATAL_FAILURE(typeNow(*form, first->child(1), QStringLiteral("100.5")));
    // Compared as a whole list, so this also proves that none of the typing and ticking before it
    // showed a message.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("本次核销金额不能大于未核销金额")});
    EXPECT_EQ(first->child(1)->text(TCol::LstColCurrBalanceMoney), QStringLiteral("0.00"));
    // The refused instalment falls to 0 and the order is summed again: 100 + 0 = 100, where it had
    // 300 before. With the 50 of the second order the total box comes to 150.
    EXPECT_EQ(first->text(TCol::LstColCurrBalanceMoney), QStringLiteral("100.00"));
    EXPECT_EQ(TmhCkTreeList::ImageIndex(first), 3);
    EXPECT_EQ(shown(form->crdtCurrBalace), cur("150"));

    ASSERT_NO_FATAL_FAILURE(typeDate(form->dtOccurData, BillDate));
    ASSERT_EQ(form->dtOccurData->date(), BillDate);
    // 150 is settled while no amount has been typed yet and the customer has no prepayment.
    EXPECT_EQ(saveShowing(*form), QStringLiteral("核销金额不能大于可用核销金额"));
    type(form->crdtGatheringMoney, QStringLiteral("80"));
    // The available amount follows the typed one at once. It is still below the 150 to settle, so
    // the second save is refused as well.
    EXPECT_EQ(shown(form->crdtMaxBalaceMoney), cur("80"));
    EXPECT_EQ(saveShowing(*form), QStringLiteral("核销金额不能大于可用核销金额"));
    // The refused saves have created no record, and the form still counts as new.
    EXPECT_TRUE(form->RecordID.isEmpty());
    // 10 more than is settled, which has to be stored as margin and become prepayment in the pass.
    type(form->crdtGatheringMoney, QStringLiteral("160"));
    EXPECT_EQ(saveShowing(*form), QStringLiteral("数据已成功保存"));
    const QString id = form->RecordID;
    ASSERT_FALSE(id.isEmpty());
    const TClientDataSet master = query("select * from s_gathering where ID = :P0", {id});
    EXPECT_EQ(master.AsCurrency("OccurMoney"), cur("160"));
    EXPECT_EQ(master.AsCurrency("BalanceMoney"), cur("150"));
    EXPECT_EQ(master.AsCurrency("MarginMoney"), cur("10"));
    // Sorted by the order's code, so the 100 of XSD-1 comes first and the 50 of XSD-2 second.
    TClientDataSet rows =
        query("select BalanceObjOrderIDValues, CurrOccurMoney from s_gathering_detail where "
              "MstBillId = :P0 order by BalanceObjOrderIDValues",
              {id});
    ASSERT_EQ(rows.RecordCount(), 2);
    EXPECT_EQ(rows.AsCurrency("CurrOccurMoney"), cur("100"));
    rows.Next();
    EXPECT_EQ(rows.AsCurrency("CurrOccurMoney"), cur("50"));
    TClientDataSet im = query(
        "select ImBillDetailID, CurrOccurMoney from s_gathering_detail_im where BalanaceMoneyBillId = :P0",
        {id});
    // The second instalment ended at 0 after the refused amount, so it gets no row.
    ASSERT_EQ(im.RecordCount(), 1);
    EXPECT_EQ(im.AsString("ImBillDetailID"), Item1);
    EXPECT_EQ(im.AsCurrency("CurrOccurMoney"), cur("100"));

    click(*form, form->actPutAudit);
    ASSERT_EQ(form->CurrentAuditState, asWaiting);
    // Once submitted, the bill can no longer be edited: the amount is disabled and the tree hides
    // its tick boxes.
    EXPECT_FALSE(form->crdtGatheringMoney->isEnabled());
    EXPECT_FALSE(form->lstBill->ShowCheck());
    click(*form, form->actPassAudit);
    ASSERT_EQ(form->CurrentAuditState, asPassed) << boxes.join(' ').toStdString();
    const struct {
        // Each row holds a total as it must be after the pass and as it was before. The plan
        // counts the whole 160 brought in, from 200 to 360 of 1000, which is 36 percent, while the
        // customer's gathering total counts the settled 150 only. The missing 10 is in the
        // prepayment. The last row is the untouched instalment and must stay at 100.
        const char *table;
        QString id;
        const char *column, *passed, *before;
    } totals[] = {{"s_customer", Customer, "TotalGathering", "150", "0"},
                  {"s_customer", Customer, "TotalReceivables", "200", "350"},
                  {"s_customer", Customer, "FreeCredit", "800", "650"},
                  {"s_customer", Customer, "TotalSalePrepay", "10", "0"},
                  {"s_gatheringplan", GatheringPlan, "BalanceMoney", "360", "200"},
                  {"s_gatheringplan", GatheringPlan, "NotBalanceMoney", "640", "800"},
                  {"s_gatheringplan", GatheringPlan, "CompletePercent", "36", "20"},
                  {"s_sellorder", Order1, "BalanceMoney", "100", "0"},
                  {"s_sellorder", Order1, "NotBalanceMoney", "200", "300"},
                  {"s_sellorder", Order2, "NotBalanceMoney", "0", "50"},
                  {"s_installmentgathering_detail", Item1, "BanalceMoney", "100", "0"},
                  {"s_installmentgathering_detail", Item1, "NotBanalceMoney", "0", "100"},
                  {"s_installmentgathering_detail", Item2, "NotBanalceMoney", "100", "100"}};
    // Only the table name is put into the statement as text, as it cannot be a parameter. The ID
    // is bound.
    const auto read = [](const auto &c) {
        return stored(QStringLiteral("select * from %1 where ID = :P0").arg(QLatin1String(c.table)), c.id,
                      c.column);
    };
    // Queried at each call and not kept, because it is used after the pass and again after the
    // un-audit.
    const auto closed = [] {
        return query("select Closed from s_installmentgathering_detail where ID = :P0", {Item1})
            .AsBoolean("Closed");
    };
    for (const auto &c : totals)
        EXPECT_EQ(read(c), cur(c.passed)) << c.table << "." << c.column;
    EXPECT_TRUE(closed());
    EXPECT_EQ(query("select AuditState from s_gathering where ID = :P0", {id}).AsString("AuditState"),
              QStringLiteral("审核通过"));
    // Closes the first form, so the bill shown next comes from the database.
    form.reset();

    // Shown again: read-only, the orders as they stood before it, the prepayment without its own margin.
    auto approved = open<TfrmEdGathering>(GatheringSheet, id);
    ASSERT_EQ(approved->lstBill->topLevelItemCount(), 2);
    QTreeWidgetItem *again = node(*approved, "XSD-1");
    ASSERT_NE(again, nullptr);
    // The order has 200 open by now. The form adds the bill's own 100, and for the same reason it
    // shows 0 as settled before.
    EXPECT_EQ(again->text(TCol::LstColNotBalanceMoney), QStringLiteral("300.00"));
    EXPECT_EQ(again->text(TCol::LstColBalanceMoney), QStringLiteral("0.00"));
    EXPECT_EQ(again->text(TCol::LstColCurrBalanceMoney), QStringLiteral("100.00"));
    ASSERT_EQ(again->childCount(), 2) << "the closed item this bill settles stays listed";
    EXPECT_EQ(again->child(0)->text(TCol::LstColNotBalanceMoney), QStringLiteral("100.00"));
    EXPECT_EQ(shown(approved->crdtGatheringMoney), cur("160"));
    EXPECT_EQ(shown(approved->crdtCurrBalace), cur("150"));
    // The 10 the customer has in prepayment is this bill's own margin, so it is taken out of the
    // figure.
    EXPECT_EQ(shown(approved->crdtPrepayMoney), cur("0"));
    EXPECT_FALSE(approved->crdtGatheringMoney->isEnabled());
    EXPECT_FALSE(approved->lstBill->ShowCheck());

    boxes.clear();
    click(*approved, approved->actUnAudit);
    ASSERT_EQ(approved->CurrentAuditState, asWaiting) << boxes.join(' ').toStdString();
    // The same table with its other column. Every total the pass moved has to be back at its old
    // value.
    for (const auto &c : totals)
        EXPECT_EQ(read(c), cur(c.before)) << c.table << "." << c.column;
    // The first instalment was closed by the pass and has to be open again along with its amount.
    EXPECT_FALSE(closed());
}

TEST_P(MoneyForm, ABillOpenedFromAnOrderOffersOnlyThatOrder)
{
    auto form = newGathering(Order2);
    // The customer has two open orders, but the ID given at the opening leaves just this one.
    ASSERT_EQ(form->lstBill->topLevelItemCount(), 1);
    EXPECT_EQ(form->lstBill->topLevelItem(0)->text(TCol::LstColBillCode), QStringLiteral("XSD-2"));
    // The order is listed but not ticked by itself, so a save right after opening has nothing to
    // store.
    EXPECT_EQ(saveShowing(*form), QStringLiteral("请输入本次金额或核销单据"));
}

TEST_P(MoneyForm, APaymentSettlesTheSuppliersPurchaseAndKeepsTheRestAsPrepayment)
{
    // The same steps as for a gathering, now with a supplier as the object and the payment sheet.
    auto form = openNew<TfrmEdPayment>(PaymentSheet, Suppliers, "供应商", Supplier, "供应商甲");
    EXPECT_EQ(form->BillKind, bkPayment);
    EXPECT_EQ(form->lbl13->text(), QStringLiteral("预付款余额："));
    EXPECT_EQ(form->lbl10->text(), QStringLiteral("付款核销单据："));
    ASSERT_EQ(form->lstBill->topLevelItemCount(), 1);
    QTreeWidgetItem *purchase = form->lstBill->topLevelItem(0);
    EXPECT_EQ(purchase->text(TCol::LstColBillCode), QStringLiteral("CGD-1"));
    ASSERT_NO_FATAL_FAILURE(tstform::tickBox(form->lstBill, purchase));
    EXPECT_EQ(shown(form->crdtCurrBalace), cur("80"));
    // The purchase takes 80 of the 100, and the other 20 has to end up as prepayment to the
    // supplier.
    type(form->crdtGatheringMoney, QStringLiteral("100"));
    EXPECT_EQ(saveShowing(*form), QStringLiteral("数据已成功保存"));
    click(*form, form->actPutAudit);
    click(*form, form->actPassAudit);
    ASSERT_EQ(form->CurrentAuditState, asPassed) << boxes.join(' ').toStdString();
    // Paid 80, owed 80 - 80 = 0, prepaid 100 - 80 = 20.
    for (const auto &[column, value] :
         {std::pair{"TotalPayment", "80"}, std::pair{"TotalPayable", "0"}, std::pair{"TotalPurPrepay", "20"}})
        EXPECT_EQ(stored("select * from s_provider where ID = :P0", Supplier, column), cur(value)) << column;
    EXPECT_EQ(stored("select * from s_purchase where ID = :P0", Purchase1, "NotBalanceMoney"), cur("0"));
    EXPECT_EQ(plan("BalanceMoney"), cur("200")) << "a payment counts towards no gathering plan";
}

TEST_P(MoneyForm, APlanSavedAgainKeepsItsSettledInstalmentSoAnUnauditReversesIt)
{
    // An order, a plan and two instalments of the test's own, beside the data from Prepare. The
    // IDs are kept here because they are needed again after the plan is saved.
    const QString order = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000D5}");
    const QString planID = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000E5}");
    const QString first = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000F5}");
    const QString second = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000F6}");
    const QString items = QStringLiteral("select * from s_installmentgathering_detail where ID = :P0");
    // 700 of the 1000 is still open, so 300 counts as settled already. The un-audit has to return
    // to this amount and not to 0.
    ASSERT_NO_FATAL_FAILURE(addOrder("s_sellorder", order, "XSD-5", Customer, "1000", "700"));
    ASSERT_EQ(
        execSql("insert into s_installmentgathering (ID, Code, ImObjBillID, ImObjBillIDValues, OwnerCusId, "
                "ImItemCount, TotalImMoney) values (:P0, 'FQ-5', :P1, 'XSD-5', :P2, 2, 1000)",
                {planID, order, Customer}),
        1);
    // The 300 settled so far lies on this instalment, the second one is untouched. Both add up to
    // the order's 1000.
    ASSERT_NO_FATAL_FAILURE(addItem(first, planID, order, 1, "700", "300"));
    ASSERT_NO_FATAL_FAILURE(addItem(second, planID, order, 2, "300", "0"));

    // A gathering opened from the order settles 100 on its second instalment and is passed.
    auto bill = newGathering(order);
    ASSERT_EQ(bill->lstBill->topLevelItemCount(), 1);
    QTreeWidgetItem *top = bill->lstBill->topLevelItem(0);
    ASSERT_EQ(top->childCount(), 2);
    // Typed on the second instalment directly, so only that row depends on its ID being kept. The
    // order sums to the same 100.
    ASSERT_NO_FATAL_FAILURE(typeNow(*bill, top->child(1), QStringLiteral("100")));
    EXPECT_EQ(top->text(TCol::LstColCurrBalanceMoney), QStringLiteral("100.00"));
    type(bill->crdtGatheringMoney, QStringLiteral("100"));
    EXPECT_EQ(saveShowing(*bill), QStringLiteral("数据已成功保存"));
    click(*bill, bill->actPutAudit);
    click(*bill, bill->actPassAudit);
    ASSERT_EQ(bill->CurrentAuditState, asPassed) << boxes.join(' ').toStdString();
    // Kept before the form is destroyed, as the bill is opened again by it at the end.
    const QString billID = bill->RecordID;
    bill.reset();
    EXPECT_EQ(stored(items, second, "BanalceMoney"), cur("100"));

    // The plan saved again through its form, now closed: its items keep their IDs and what was settled.
    auto plan = open<TfrmEdImGathering>(ImGatheringSheet, planID);
    // The plan's form is opened after the pass, so its grid shows an instalment that a bill has
    // already settled.
    QTableWidget *grid = plan->cxgrdtblvwIm;
    ASSERT_EQ(grid->rowCount(), 3);
    // Row 1 is the second instalment. The settled amount has to be loaded into the grid, or saving
    // the plan could write it back as nothing.
    EXPECT_EQ(grid->item(1, TfrmEdInstallmentBalanceBase::grdColBanalceMoney)->text(),
              QStringLiteral("￥100.00"));
    // Closing the plan gives the save a change of its own, which is checked in the plan's row
    // further down.
    tstform::click(plan->chkClose);
    EXPECT_EQ(saveShowing(*plan), QStringLiteral("数据已成功保存"));
    plan.reset();
    TClientDataSet kept =
        query("select ID from s_installmentgathering_detail where MstBillId = :P0 order by ImNo", {planID});
    QStringList ids;
    for (kept.First(); !kept.Eof(); kept.Next())
        ids << kept.AsString("ID");
    // The bill's stored rows point to the instalments by ID. New IDs from this save would leave
    // the un-audit without the row to take the 100 back from.
    EXPECT_EQ(ids, (QStringList{first, second}));
    EXPECT_TRUE(
        query("select Closed from s_installmentgathering where ID = :P0", {planID}).AsBoolean("Closed"));

    auto approved = open<TfrmEdGathering>(GatheringSheet, billID);
    // The bill is un-audited after the plan was saved and closed. The second instalment goes from
    // 100 settled back to 0 with its whole 300 open.
    click(*approved, approved->actUnAudit);
    ASSERT_EQ(approved->CurrentAuditState, asWaiting) << boxes.join(' ').toStdString();
    EXPECT_EQ(stored(items, second, "BanalceMoney"), cur("0"));
    EXPECT_EQ(stored(items, second, "NotBanalceMoney"), cur("300"));
    // The order had 300 + 100 = 400 settled after the pass and returns to the 300 it started with.
    EXPECT_EQ(stored("select * from s_sellorder where ID = :P0", order, "BalanceMoney"), cur("300"));
}

TEST_P(MoneyForm, TheFormsAreRegisteredUnderTheirClassNames)
{
    // Forms are looked up by these names as text, so renaming a class without its registration
    // would show only at run time. The shared base is registered as well.
    for (const char *name : {"TfrmEdMoneyBalanceBase", "TfrmEdGathering", "TfrmEdPayment"})
        EXPECT_TRUE(IsEdFormRegistered(QString::fromLatin1(name))) << name;
}

// Each form test runs once per engine, named after it.
INSTANTIATE_TEST_SUITE_P(, MoneyForm, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
