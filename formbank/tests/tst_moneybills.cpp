// Money settlement bills without widgets: spreading a settlement over an order's instalments, the checks of
// a save, the settlement rows, and what a pass and an un-audit move on both engines.
#include "tstMoneyBill.h"
#include "tstSheets.h"
#include "uAuditHd.h"
#include "uMoneyBalanceBill.h"
#include "umhGlobalRoutines.h"

using namespace tstmoney;
using namespace tstsheets;

namespace
{

// For validations that should finish without asking. A question fails the test and is answered
// with no.
const TBillAsk NoQuestion = [](const QString &q) {
    ADD_FAILURE() << "unexpected question: " << q.toStdString();
    return false;
};

// Builds bills in memory, saves them and runs audit steps on them, without a form. The helpers
// keep the order a bill needs: object first, then prepayment and open orders, then amounts, then
// save, then audit.
class MoneyBill : public TMoneyTest
{
protected:
    MoneyBill() : TMoneyTest(GatheringSheet) {}
    // A new gathering bill of the customer, ready to save.
    std::unique_ptr<TMoneyBalanceBill> newBill(quint8 kind = bkGathering)
    {
        // The sheet has to fit the kind, so a payment bill gets its own one and not the fixture's
        // gathering sheet.
        TMdSheet *own = SessionServices()->AppCache()->GetMdSheet(
            kind == bkGathering ? GatheringSheet : PaymentSheet, false);
        auto b = std::make_unique<TMoneyBalanceBill>(kind, own);
        if (kind == bkGathering)
            ofCustomer(*b);
        else {
            b->SetObjectKind(Suppliers, QStringLiteral("供应商"));
            b->SetObject(Supplier, QStringLiteral("供应商甲"));
        }
        // The counter gives the bills of one test different codes, SKD-1, SKD-2 and so on, which
        // matters where two of them are saved.
        b->Code = QStringLiteral("SKD-%1").arg(++m_bills);
        b->OccurDate = BillDate;
        const TUserInfo &user = SessionServices()->CurrUser();
        b->OwnerUserID = user.ID;
        b->OwnerUserName = user.Name;
        b->OwnerOrgID = user.OrgID;
        b->OwnerOrgName = user.OrgName;
        // The object must be set by now, since both loads read what belongs to it: the prepayment
        // of the customer or supplier, and the orders still open for it. The empty ID means that
        // no stored bill is being read.
        b->LoadPrepay(*exec());
        b->LoadBalanceItems(*exec(), QString());
        return b;
    }
    // Separate from newBill because one test builds its bill directly and has to set the customer
    // before loading.
    static void ofCustomer(TMoneyBalanceBill &b)
    {
        b.SetObjectKind(Customers, QStringLiteral("客户"));
        b.SetObject(Customer, QStringLiteral("东方公司"));
    }
    // A new gathering bill settling Now of order 1 (nothing when null), all of order 2 when asked, and
    // bringing Amount.
    std::unique_ptr<TMoneyBalanceBill> settling(const char *order1Now, bool allOfOrder2, const char *amount)
    {
        auto b = newBill();
        QString refusal;
        if (order1Now) {
            EXPECT_TRUE(b->SetNow(orderRow(*b, Order1), -1, cur(order1Now), refusal)) << refusal.toStdString();
        }
        if (allOfOrder2)
            b->SetChecked(orderRow(*b, Order2), -1, true);
        // Deliberately not tied to what was settled. An amount above it leaves a margin that
        // becomes prepayment, and an amount below it has to be covered by prepayment.
        b->Amount = cur(amount);
        return b;
    }
    // Looks the row up by ID, so the tests do not depend on the order in which orders are listed.
    // If the order is missing the test is marked failed and 0 is returned.
    int orderRow(const TMoneyBalanceBill &b, const QString &id)
    {
        for (int i = 0; i < b.Orders().size(); ++i)
            if (b.Orders().at(i).ID == id)
                return i;
        ADD_FAILURE() << "order not offered: " << id.toStdString();
        return 0;
    }
    // Saved as the record form does it (master row and settlement rows in one transaction), submitted.
    QString save(TMoneyBalanceBill &b)
    {
        const QString id = TEdRecordPost::NewRecordID();
        // Set before the save so that the stored row is already waiting, the state from which the
        // tests pass a bill.
        b.AuditState = asWaiting;
        // Taken from the bill's kind, so the same helper saves gathering and payment bills into
        // their own tables.
        TMdSheet *own = SessionServices()->AppCache()->GetMdSheet(b.Kind().MasterSheetID, false);
        // The owner, as the form's property page adds it.
        tstbill::saveBill(b, *own, id, true, [&b](TParameList &values) {
            values.Add(QStringLiteral("OwnerUserID"), b.OwnerUserID);
            values.Add(QStringLiteral("OwnerUserIDValues"), b.OwnerUserName);
            values.Add(QStringLiteral("OwnerOrgId"), b.OwnerOrgID);
            values.Add(QStringLiteral("OwnerOrgIdValues"), b.OwnerOrgName);
        });
        return id;
    }
    // Moves a saved bill from one audit state to another and returns the state reached. An
    // exception from the step goes through to the caller, which the test of two competing bills
    // relies on.
    quint8 audit(TMoneyBalanceBill &b, const QString &id, quint8 action, quint8 from)
    {
        TMdSheet *own = SessionServices()->AppCache()->GetMdSheet(b.Kind().MasterSheetID, false);
        TAuditHdBase step(own, id, RequireMdSheet(b.Kind().DetailSheetID).GetDtName(), 1);
        // Ties the bill to the step before it is written, so that the bill's money movements
        // belong to the same audit action.
        b.AttachAudit(step);
        step.Remark = QStringLiteral("同意");
        return step.WriteAudit(action, from);
    }

private:
    // Bills made so far in this test, used for their codes.
    int m_bills = 0;
};

// The amounts and tick states expected on an order and its two instalments. The states are 1 for
// nothing settled, 2 for all that is open and 3 for a part. With 100 open, 0 gives 1, 100 gives 2
// and 50 gives 3; a negative amount also gives 3.
struct TNodeNow {
    const char *order, *item1, *item2;
    quint8 orderCheck, item1Check, item2Check;
};

void expectNodes(const TMoneyBalanceBill &b, int row, const TNodeNow &want, const std::string &what)
{
    const TBalanceOrder &o = b.Orders().at(row);
    // Guards the indexing below. Being fatal it leaves this helper only, and the calling test goes
    // on.
    ASSERT_EQ(o.Items.size(), 2) << what;
    EXPECT_EQ(o.Now, cur(want.order)) << what;
    EXPECT_EQ(o.Items[0].Now, cur(want.item1)) << what;
    EXPECT_EQ(o.Items[1].Now, cur(want.item2)) << what;
    EXPECT_EQ(o.Check, want.orderCheck) << what;
    EXPECT_EQ(o.Items[0].Check, want.item1Check) << what;
    EXPECT_EQ(o.Items[1].Check, want.item2Check) << what;
}

// The money a row of a table holds in a column.
struct TStoredMoney {
    // The statement takes the ID as its one parameter. The wanted amount is decimal text and is
    // compared as currency, not as a string.
    const char *sql;
    QString id;
    const char *column;
    const char *want;
};

// Checks the rows one by one without stopping, so a single run reports every total that is off.
// The text in when tells the states before and after an un-audit apart.
void expectStored(const char *when, std::initializer_list<TStoredMoney> rows)
{
    for (const TStoredMoney &r : rows)
        EXPECT_EQ(stored(QString::fromLatin1(r.sql), r.id, r.column), cur(r.want)) << r.column << " " << when;
}

} // namespace

TEST_P(MoneyBill, AnOrdersSettlementSpreadsOverItsItems)
{
    auto bill = newBill();
    ASSERT_EQ(bill->Orders().size(), 2);
    const int row = orderRow(*bill, Order1);
    const TBalanceOrder &order = bill->Orders().at(row);
    EXPECT_EQ(order.Code, QStringLiteral("XSD-1"));
    // The order has 300 open but its two instalments only 100 each. The remaining 100 belongs to
    // no instalment, and most amounts below depend on that gap.
    EXPECT_EQ(order.Open, cur("300"));
    EXPECT_EQ(order.Items[0].Code, QStringLiteral("第1期"));

    // Typing 150 fills instalment 1 with 100 and gives 50 to instalment 2. With 250 both take 100
    // and 50 stays on the order. A negative amount goes to the first instalment alone.
    const struct {
        const char *typed;
        TNodeNow now;
    } typed[] = {
        {"150", {"150", "100", "50", 3, 2, 3}},
        // the items take what they can, the rest stays on the order alone
        {"250", {"250", "100", "100", 3, 2, 2}},
        {"-20", {"-20", "-20", "0", 3, 3, 1}},
        {"0", {"0", "0", "0", 1, 1, 1}},
    };
    QString refusal;
    // The amounts are typed one after another without a reset, so each has to replace the spread
    // before it: going from 250 to -20 must also clear the 100 on instalment 2.
    for (const auto &t : typed) {
        EXPECT_TRUE(bill->SetNow(row, -1, cur(t.typed), refusal)) << t.typed;
        expectNodes(*bill, row, t.now, t.typed);
    }

    // An item sums into its order.
    EXPECT_TRUE(bill->SetNow(row, 1, cur("60"), refusal));
    // Here the sum goes upwards: 0 on instalment 1 and 60 on instalment 2 make 60 on the order.
    expectNodes(*bill, row, {"60", "0", "60", 3, 1, 3}, "item 2 = 60");
    EXPECT_EQ(bill->CurrBalance(), cur("60"));

    // Checking settles all that is open, the order's items with it; unchecking settles nothing.
    bill->SetChecked(row, -1, true);
    // The order takes its full 300 although its instalments add up to 200 only.
    expectNodes(*bill, row, {"300", "100", "100", 2, 2, 2}, "order checked");
    bill->SetChecked(row, 0, false);
    // Once an instalment is changed the order is summed from its instalments again: 0 + 100 = 100.
    // The 100 that the order held on its own is gone.
    expectNodes(*bill, row, {"100", "0", "100", 3, 1, 2}, "item 1 unchecked");
    bill->SetChecked(row, -1, false);
    expectNodes(*bill, row, {"0", "0", "0", 1, 1, 1}, "order unchecked");
    // This order has no instalments, so its open 50 is settled on the order itself.
    bill->SetChecked(orderRow(*bill, Order2), -1, true);
    EXPECT_EQ(bill->CurrBalance(), cur("50"));

    // More than is open is refused and settles nothing.
    EXPECT_FALSE(bill->SetNow(row, 0, cur("100.01"), refusal));
    EXPECT_EQ(refusal, QStringLiteral("本次核销金额不能大于未核销金额"));
    // Instalment 1 has 100 open, so 100.01 is one cent too much. All amounts were 0 before and
    // have to be 0 still.
    expectNodes(*bill, row, {"0", "0", "0", 1, 1, 1}, "refused");
}

TEST_P(MoneyBill, TheSaveChecksComeInTheirOrder)
{
    auto bill = newBill();
    QString refusal;
    // Clears the text first, so a check that refuses without a message cannot pass with the one
    // left from an earlier call. NoQuestion makes sure that these refusals come without asking the
    // user.
    const auto refused = [&]() {
        refusal.clear();
        EXPECT_FALSE(bill->Validate(NoQuestion, refusal));
        return refusal;
    };
    const QString code = bill->Code;
    bill->Code.clear();
    EXPECT_EQ(refused(), QStringLiteral("编码不能为空")); // the bill's own checks come first
    bill->Code = code;
    EXPECT_EQ(refused(), QStringLiteral("请输入本次金额或核销单据"));

    const int row = orderRow(*bill, Order1);
    // 120 is within the 300 open on the order, so the cell accepts it. Only the save finds that
    // the bill brings no more than 100.
    ASSERT_TRUE(bill->SetNow(row, -1, cur("120"), refusal));
    bill->Amount = cur("100");
    EXPECT_EQ(refused(), QStringLiteral("核销金额不能大于可用核销金额"));
    // The customer's prepayment may settle too.
    ASSERT_EQ(execSql("update s_customer set TotalSalePrepay = 20 where ID = :P0", {Customer}), 1);
    // The bill keeps the prepayment it read earlier, so the changed customer row counts only after
    // loading it again.
    bill->LoadPrepay(*exec());
    // The 100 brought by the bill plus the 20 of prepayment, just enough for the 120 to settle. An
    // equal amount is accepted.
    EXPECT_EQ(bill->MaxBalance(), cur("120"));
    EXPECT_TRUE(bill->Validate(NoQuestion, refusal)) << refusal.toStdString();

    // High enough that the check of the available money cannot refuse first and hide the check of
    // the rows.
    bill->Amount = cur("500");
    ASSERT_TRUE(bill->SetNow(row, -1, cur("-10"), refusal));
    // The message counts rows from 1 while the bill's index starts at 0.
    EXPECT_EQ(refused(), QStringLiteral("明细第%1行本次核销金额不能小于0").arg(row + 1));

    // An order whose items hold more than the order has open.
    ASSERT_TRUE(bill->SetNow(row, -1, cur("0"), refusal));
    // Gives the order, with 50 open, an instalment that has 80 open.
    ASSERT_NO_FATAL_FAILURE(addItem(TEdRecordPost::NewRecordID(), Plan1, Order2, 1, "80", "0"));
    bill->LoadBalanceItems(*exec(), QString());
    // Looked up after the reload, because the order list was built again.
    const int second = orderRow(*bill, Order2);
    // Ticking the instalment is allowed, as it takes no more than its own 80. The order then sums
    // to 80 against its open 50, and only the save check compares those two.
    bill->SetChecked(second, 0, true);
    EXPECT_EQ(bill->Orders().at(second).Now, cur("80"));
    EXPECT_EQ(refused(), QStringLiteral("明细第%1行本次核销金额不能大于未核销金额").arg(second + 1));
}

TEST_P(MoneyBill, ASaveStoresTheMasterAndOneRowPerSettledNode)
{
    // Settles 150 + 50 = 200 and brings 250, so a margin of 50 is left. The three amounts are
    // checked in the master row below.
    auto bill = settling("150", true, "250");
    QString refusal;
    ASSERT_TRUE(bill->Validate(NoQuestion, refusal)) << refusal.toStdString();
    const QString id = save(*bill);

    const TClientDataSet master = query("select * from s_gathering where ID = :P0", {id});
    EXPECT_EQ(master.AsCurrency("OccurMoney"), cur("250"));
    EXPECT_EQ(master.AsCurrency("BalanceMoney"), cur("200"));
    EXPECT_EQ(master.AsCurrency("MarginMoney"), cur("50"));
    TClientDataSet orders =
        query("select * from s_gathering_detail where MstBillId = :P0 order by Serial", {id});
    ASSERT_EQ(orders.RecordCount(), 2);
    // Moves to the row of this order, which the reads after it use. The row's position is not
    // assumed.
    ASSERT_TRUE(orders.Locate("BalanceObjOrderID", Order1));
    EXPECT_EQ(orders.AsString("BalanceObjOrderIDValues"), QStringLiteral("XSD-1"));
    EXPECT_EQ(orders.AsCurrency("CurrOccurMoney"), cur("150"));
    EXPECT_EQ(orders.AsString("MstBillIdValues"), bill->Code);
    EXPECT_EQ(orders.AsString("MstRCID"), Customer);
    EXPECT_EQ(orders.AsInteger("RcRule"), 2);
    TClientDataSet items =
        query("select * from s_gathering_detail_im where BalanaceMoneyBillId = :P0 order by Serial", {id});
    // Both rows come from the first order, whose 150 was spread as 100 and 50. The second order
    // has no instalments and adds none.
    ASSERT_EQ(items.RecordCount(), 2);
    EXPECT_EQ(items.AsString("ImBillDetailID"), Item1);
    EXPECT_EQ(items.AsCurrency("CurrOccurMoney"), cur("100"));
    items.Next();
    EXPECT_EQ(items.AsCurrency("CurrOccurMoney"), cur("50"));

    // Saved again with less: the rows are replaced.
    ASSERT_TRUE(bill->SetNow(orderRow(*bill, Order1), -1, cur("30"), refusal));
    // The same ID, with false where the first save passes true. The 30 fits into the first
    // instalment, so the second settles nothing and its row has to go.
    tstbill::saveBill(*bill, *sheet, id, false);
    EXPECT_EQ(query("select count(*) as N from s_gathering_detail_im where BalanaceMoneyBillId = :P0", {id})
                  .AsInteger("N"),
              1);
    // 30 for the first order and 50 for the second. Rows left from the first save would make the
    // sum larger.
    EXPECT_EQ(
        stored("select sum(CurrOccurMoney) as S from s_gathering_detail where MstBillId = :P0", id, "S"),
        cur("80"));
}

TEST_P(MoneyBill, APassMovesTheMoneyAndAnUnauditRestoresIt)
{
    auto bill = settling("100", false, "100");
    const QString id = save(*bill);

    // Read before the pass, to compare the plan with it after the un-audit.
    const TClientDataSet planBefore = query("select * from s_gatheringplan where ID = :P0", {GatheringPlan});
    ASSERT_EQ(audit(*bill, id, aaPass, asWaiting), asPassed);
    // The 100 moves through every total once: the plan goes from 200 to 300 of 1000, which is 30
    // percent, the customer's receivables from 350 to 250 and the free credit from 650 to 750. All
    // of it is settled, so no prepayment arises. On the order and on the first instalment it moves
    // from open to settled.
    expectStored("after the pass", {
        {"select * from s_gatheringplan where ID = :P0", GatheringPlan, "BalanceMoney", "300"},
        {"select * from s_gatheringplan where ID = :P0", GatheringPlan, "NotBalanceMoney", "700"},
        {"select * from s_gatheringplan where ID = :P0", GatheringPlan, "CompletePercent", "30"},
        {"select * from s_customer where ID = :P0", Customer, "TotalGathering", "100"},
        {"select * from s_customer where ID = :P0", Customer, "TotalReceivables", "250"},
        {"select * from s_customer where ID = :P0", Customer, "FreeCredit", "750"},
        {"select * from s_customer where ID = :P0", Customer, "TotalSalePrepay", "0"},
        {"select * from s_sellorder where ID = :P0", Order1, "BalanceMoney", "100"},
        {"select * from s_sellorder where ID = :P0", Order1, "NotBalanceMoney", "200"},
        {"select * from s_installmentgathering_detail where ID = :P0", Item1, "BanalceMoney", "100"},
        {"select * from s_installmentgathering_detail where ID = :P0", Item1, "NotBanalceMoney", "0"},
        {"select * from s_installmentgathering_detail where ID = :P0", Item2, "NotBanalceMoney", "100"},
    });
    // An instalment with nothing left open is closed by the pass, and it takes the date of the
    // bill as its last settlement date.
    TClientDataSet item = query("select * from s_installmentgathering_detail where ID = :P0", {Item1});
    EXPECT_TRUE(item.AsBoolean("Closed"));
    EXPECT_EQ(item.FieldValue("LastBalanceDate").toDate(), BillDate);
    // The second instalment was not touched, so closing must not spread to the whole plan.
    EXPECT_FALSE(
        query("select * from s_installmentgathering_detail where ID = :P0", {Item2}).AsBoolean("Closed"));

    ASSERT_EQ(audit(*bill, id, aaUnAudit, asPassed), asWaiting);
    // Compared with the row read before the pass, so the plan has to return exactly to where it
    // was.
    for (const char *column : {"BalanceMoney", "NotBalanceMoney", "CompletePercent"})
        EXPECT_EQ(stored("select * from s_gatheringplan where ID = :P0", GatheringPlan, column),
                  planBefore.AsCurrency(column))
            << column;
    expectStored("after the un-audit", {
        {"select * from s_customer where ID = :P0", Customer, "TotalGathering", "0"},
        {"select * from s_customer where ID = :P0", Customer, "TotalReceivables", "350"},
        {"select * from s_customer where ID = :P0", Customer, "FreeCredit", "650"},
        {"select * from s_sellorder where ID = :P0", Order1, "NotBalanceMoney", "300"},
        {"select * from s_installmentgathering_detail where ID = :P0", Item1, "BanalceMoney", "0"},
        {"select * from s_installmentgathering_detail where ID = :P0", Item1, "NotBanalceMoney", "100"},
    });
    // With its 100 open again the instalment must be reopened too, or later bills would not be
    // offered it.
    EXPECT_FALSE(
        query("select * from s_installmentgathering_detail where ID = :P0", {Item1}).AsBoolean("Closed"));
}

TEST_P(MoneyBill, MoneyBeyondTheOrdersBecomesPrepaymentAndAReopenedBillShowsTheAmountsFromBeforeIt)
{
    auto bill = settling("150", false, "180");
    const QString id = save(*bill);
    ASSERT_EQ(audit(*bill, id, aaPass, asWaiting), asPassed);
    // 180 brought less 150 settled leaves 30 for later bills.
    EXPECT_EQ(stored("select * from s_customer where ID = :P0", Customer, "TotalSalePrepay"), cur("30"));

    // A new object filled from the database alone, so nothing the first bill still holds in memory
    // can help it.
    auto reopened = std::make_unique<TMoneyBalanceBill>(bkGathering, sheet);
    reopened->LoadStored(*exec(), query("select * from s_gathering where ID = :P0", {id}), id);
    EXPECT_EQ(reopened->AuditState, asPassed);
    EXPECT_EQ(reopened->Amount, cur("180"));
    EXPECT_EQ(reopened->CurrBalance(), cur("150"));
    // The customer now has 30 of prepayment, but all of it came from this bill, and 30 - 30 = 0 is
    // what there was before it.
    EXPECT_EQ(reopened->Prepay(), cur("0")); // without its own margin
    ASSERT_EQ(reopened->Orders().size(), 1); // only what it settles
    const TBalanceOrder &order = reopened->Orders().at(0);
    EXPECT_EQ(order.ID, Order1);
    // The stored order has 150 open after the pass. The bill adds its own 150 back, so the user
    // sees the 300 the bill was made against.
    EXPECT_EQ(order.Open, cur("300"));
    EXPECT_EQ(order.Balanced, cur("0"));
    EXPECT_EQ(order.Now, cur("150"));
    ASSERT_EQ(order.Items.size(), 2); // item 1 is closed now, but this bill settles it
    EXPECT_EQ(order.Items[0].Open, cur("100"));
    EXPECT_EQ(order.Items[0].Now, cur("100"));
    EXPECT_EQ(order.Items[1].Open, cur("100"));
    EXPECT_EQ(order.Items[1].Now, cur("50"));

    // A new bill is not offered the closed item.
    auto next = newBill();
    const TBalanceOrder &open = next->Orders().at(orderRow(*next, Order1));
    // For any other bill the pass counts: 300 - 150 = 150 is left on the order, and 100 - 50 = 50
    // on the second instalment.
    EXPECT_EQ(open.Open, cur("150"));
    ASSERT_EQ(open.Items.size(), 1);
    EXPECT_EQ(open.Items[0].ID, Item2);
    EXPECT_EQ(open.Items[0].Open, cur("50"));
    // And one opened from an order lists that order only.
    TMoneyBalanceBill fromOrder(bkGathering, sheet);
    ofCustomer(fromOrder);
    // Has to be set before the orders are loaded, because the load uses it to narrow the list.
    fromOrder.SettledBillId = Order2;
    fromOrder.LoadBalanceItems(*exec(), QString());
    ASSERT_EQ(fromOrder.Orders().size(), 1);
    EXPECT_EQ(fromOrder.Orders().at(0).ID, Order2);
}

TEST_P(MoneyBill, OfTwoBillsSettlingTheSameOpenMoneyTheSecondPassIsRefused)
{
    // Both bills are made while the order has its 50 open, so each is valid by itself. Only the
    // order of the passes decides which one may have the money.
    auto first = settling(nullptr, true, "50");
    auto second = settling(nullptr, true, "50");
    const QString a = save(*first);
    const QString b = save(*second);

    // The second bill's writes were queued while the money was still open: its updates name it.
    TNUDInfoList late;
    // Collects the updates of a pass without writing them. This plays a pass that was prepared
    // before the first bill's pass and is posted after it.
    second->QueuePassEffects(late, b);
    ASSERT_EQ(audit(*first, a, aaPass, asWaiting), asPassed);
    // The first pass has taken the 50, so the queued updates no longer fit the stored order and
    // the post throws instead of settling the order twice.
    EXPECT_THROW(TEdRecordPost::Post(late), TMhRegError);
    // Passed now, it is refused before anything is written.
    try {
        audit(*second, b, aaPass, asWaiting);
        ADD_FAILURE() << "the second pass went through";
    } catch (const TMhRegError &e) {
        // The message names the order that is short, so the user can tell which row to change.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("XSD-2"))) << e.what();
    }
    // The refused bill stays in its waiting state, and the totals below show the 50 counted once
    // and no order driven below zero.
    EXPECT_EQ(query("select AuditState from s_gathering where ID = :P0", {b}).AsString("AuditState"),
              QStringLiteral("等待审核"));
    EXPECT_EQ(stored("select * from s_sellorder where ID = :P0", Order2, "NotBalanceMoney"), cur("0"));
    EXPECT_EQ(stored("select * from s_customer where ID = :P0", Customer, "TotalGathering"), cur("50"));
}

TEST_P(MoneyBill, ABillPaidFromPrepaymentCountsTowardsNoPlan)
{
    // Set before the bill is made, because newBill reads the prepayment while building it.
    ASSERT_EQ(execSql("update s_customer set TotalSalePrepay = 60 where ID = :P0", {Customer}), 1);
    auto bill = settling(nullptr, true, "0");
    QString refusal;
    // A bill that brings no money is valid when the prepayment covers it: 50 to settle against 0 +
    // 60.
    ASSERT_TRUE(bill->Validate(NoQuestion, refusal)) << refusal.toStdString();
    const QString id = save(*bill);
    ASSERT_EQ(audit(*bill, id, aaPass, asWaiting), asPassed);
    // The settled 50 comes out of the prepayment, 60 - 50 = 10, and the receivables fall from 350
    // to 300 as with any settlement.
    EXPECT_EQ(stored("select * from s_customer where ID = :P0", Customer, "TotalSalePrepay"), cur("10"));
    EXPECT_EQ(stored("select * from s_customer where ID = :P0", Customer, "TotalReceivables"), cur("300"));
    // The plan counts money brought in, and this bill brings none, so its 200 stays.
    EXPECT_EQ(stored("select * from s_gatheringplan where ID = :P0", GatheringPlan, "BalanceMoney"),
              cur("200"));
}

TEST_P(MoneyBill, APaymentMovesTheSuppliersTotals)
{
    auto bill = newBill(bkPayment);
    ASSERT_EQ(bill->Orders().size(), 1);
    EXPECT_EQ(bill->Orders().at(0).ID, Purchase1);
    // The supplier's one open purchase is settled whole with its 80. The bill brings 100, which
    // leaves 20 as prepayment to the supplier.
    bill->SetChecked(0, -1, true);
    bill->Amount = cur("100");
    const QString id = save(*bill);
    EXPECT_EQ(query("select count(*) as N from s_payment_detail where MstBillId = :P0", {id}).AsInteger("N"),
              1);
    ASSERT_EQ(audit(*bill, id, aaPass, asWaiting), asPassed);
    const TClientDataSet supplier = query("select * from s_provider where ID = :P0", {Supplier});
    // Only the settled 80 counts as paid here. The other 20 is in the purchase prepayment and not
    // in both.
    EXPECT_EQ(supplier.AsCurrency("TotalPayment"), cur("80"));
    EXPECT_EQ(supplier.AsCurrency("TotalPayable"), cur("0"));
    EXPECT_EQ(supplier.AsCurrency("TotalPurPrepay"), cur("20"));
    EXPECT_EQ(stored("select * from s_purchase where ID = :P0", Purchase1, "NotBalanceMoney"), cur("0"));
    EXPECT_EQ(stored("select * from s_gatheringplan where ID = :P0", GatheringPlan, "BalanceMoney"),
              cur("200"));
    ASSERT_EQ(audit(*bill, id, aaUnAudit, asPassed), asWaiting);
    // The purchase is owed again in full, and the prepayment the bill had made is taken back.
    EXPECT_EQ(stored("select * from s_provider where ID = :P0", Supplier, "TotalPayable"), cur("80"));
    EXPECT_EQ(stored("select * from s_provider where ID = :P0", Supplier, "TotalPurPrepay"), cur("0"));
}

// Both engines have to give the same amounts, so each test runs on either of them.
INSTANTIATE_TEST_SUITE_P(, MoneyBill, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
