// Instalment plans without widgets: the blank item, the cell checks, renumbering, the checks of a save, and
// stored items that keep their IDs, so a money bill's settlement on them can always be reversed.
#include "tstMoneyBill.h"
#include "tstSheets.h"
#include "uAuditHd.h"
#include "uInstalmentPlan.h"
#include "uMoneyBalanceBill.h"
#include "umhGlobalRoutines.h"

using namespace tstmoney;
using namespace tstsheets;

namespace
{

// Midnight end date that enter() puts on a row, so that Validate() does not stop at a missing date
// in tests about something else.
const QDateTime Due(QDate(2026, 6, 30), QTime(0, 0));

// Builds plans in memory, either new or read back from the tables, fills them through the same
// setters a cell edit would use, and posts them with save(). Row arguments are zero-based while
// ImNo starts at 1, so row 0 is 第1期.
class Instalments : public TMoneyTest
{
protected:
    Instalments() : TMoneyTest(ImGatheringSheet) {}
    // A new plan of the order with its blank item.
    std::unique_ptr<TInstalmentPlan> newPlan(const QString &order)
    {
        // The order is loaded first because its total is what the items divide. The blank item
        // then gives enter() a row to fill, and RecalcItems() runs once both are there.
        auto p = std::make_unique<TInstalmentPlan>(ikGathering);
        p->LoadOrder(*exec(), order);
        p->AppendBlankItem();
        p->RecalcItems();
        const TUserInfo &user = SessionServices()->CurrUser();
        p->OwnerUserID = user.ID;
        p->OwnerUserName = user.Name;
        p->Code = QStringLiteral("FQ-NEW");
        return p;
    }
    // Reads a plan back as an editor would: its order, its stored items, then a blank item behind
    // them. Two stored items therefore give three rows, and the blank one has the highest index.
    std::unique_ptr<TInstalmentPlan> storedPlan(const QString &id)
    {
        const TClientDataSet row = query("select * from s_installmentgathering where ID = :P0", {id});
        auto p = std::make_unique<TInstalmentPlan>(ikGathering);
        p->LoadOrder(*exec(), row.AsString("ImObjBillID"));
        p->LoadItems(*exec(), id);
        p->AppendBlankItem();
        p->RecalcItems();
        p->Code = row.AsString("Code");
        return p;
    }
    // A fatal assertion in a helper leaves just the helper, not the test, so callers wrap this in
    // ASSERT_NO_FATAL_FAILURE. The money must go in before the settled amount, because a settled
    // amount above the row's own money is refused.
    void enter(TInstalmentPlan &p, int row, const char *amount, const char *settled = nullptr)
    {
        QString refusal;
        ASSERT_TRUE(p.SetItemMoney(row, QString::fromLatin1(amount), refusal)) << refusal.toStdString();
        if (settled) {
            ASSERT_TRUE(p.SetItemSettled(row, QString::fromLatin1(settled), refusal))
                << refusal.toStdString();
        }
        p.SetItemEndDate(row, Due);
    }
    // Queues the master record first and the item rows after it, then posts them in one call. A
    // new plan and a resaved one differ here only in how the master is written; QueueItemRows()
    // gets the same ID both times.
    void save(TInstalmentPlan &p, const QString &id, bool isNew)
    {
        TEdRecordPost post(*sheet);
        TParameList values(sheet->GetDtName());
        p.CollectMasterValues(values);
        TNUDInfoList posts;
        // NewRecord() and UpdateRecord() return different pointer types, so the cast gives both
        // branches of the conditional a common base. release() ends the smart pointer's ownership
        // as the entry goes into the list.
        posts.Add(isNew ? static_cast<TNudInfoBase *>(post.NewRecord(id, values).release())
                        : post.UpdateRecord(id, values).release());
        p.QueueItemRows(posts, id);
        TEdRecordPost::Post(posts);
    }
    // Sorted by ImNo, so the cursor starts on the first instalment and Next() moves to the second.
    TClientDataSet storedItems(const QString &plan)
    {
        return query("select * from s_installmentgathering_detail where MstBillId = :P0 order by ImNo",
                     {plan});
    }
};

} // namespace

// Order 2 is worth 50. The test follows the undivided rest as row 0 changes: 50 - 20 leaves 30,
// and 50 - 25 leaves 25.
TEST_P(Instalments, ANewPlanGrowsByItsBlankItem)
{
    auto plan = newPlan(Order2);
    EXPECT_EQ(plan->OrderCode(), QStringLiteral("XSD-2"));
    EXPECT_EQ(plan->OwnerCusID(), Customer);
    EXPECT_FALSE(plan->ShowsSettled()); // nothing settled on the order yet
    ASSERT_EQ(plan->Items().size(), 1);
    EXPECT_EQ(plan->Items()[0].ImNo, 1);
    EXPECT_EQ(plan->Items()[0].ImName, QStringLiteral("第1期"));
    EXPECT_EQ(plan->Items()[0].Money, cur("0"));
    // The blank item is in Items() but is not counted by ItemCount(), so the two differ by one.
    EXPECT_EQ(plan->ItemCount(), 0);

    ASSERT_NO_FATAL_FAILURE(enter(*plan, 0, "20"));
    ASSERT_EQ(plan->Items().size(), 2);
    EXPECT_EQ(plan->Items()[1].ImName, QStringLiteral("第2期"));
    EXPECT_EQ(plan->ItemCount(), 1);
    EXPECT_EQ(plan->ItemSum(), cur("20"));
    EXPECT_EQ(plan->NotImMoney(), cur("30"));
    // Changing an item that is not the last appends nothing.
    ASSERT_NO_FATAL_FAILURE(enter(*plan, 0, "25"));
    EXPECT_EQ(plan->Items().size(), 2);
    EXPECT_EQ(plan->NotImMoney(), cur("25"));
}

// Checks each limit a cell has just beyond its edge, then shows that a value exactly on the edge
// is taken.
TEST_P(Instalments, CellsRefuseWhatDoesNotFit)
{
    // 50 of order 2 are settled already: the items must divide that too.
    ASSERT_EQ(
        execSql("update s_sellorder set BalanceMoney = 30, NotBalanceMoney = 20 where ID = :P0", {Order2}),
        1);
    auto plan = newPlan(Order2);
    EXPECT_TRUE(plan->ShowsSettled());
    // Row 0 now holds 40 of the order's 50 and 25 of the 30 settled. That leaves 10 of money and 5
    // of settled amount for other rows.
    ASSERT_NO_FATAL_FAILURE(enter(*plan, 0, "40", "25"));
    // A row's own amount is given back before the limit is applied. Row 1 may take 10, so 10.01
    // fails; row 0 may take 10 + 40 = 50, so 50.01 fails; its settled limit is 5 + 25 = 30. The
    // 40.01 also exceeds the row's money of 40, yet reports the undivided limit, which is thus
    // checked first. Row 1 could take 5 settled by that limit but has no money, which gives the
    // last message.
    const struct {
        int row;
        bool settled;
        QVariant value;
        const char *refusal;
    } cases[] = {
        {1, false, QVariant(), "请输入金额"},
        {1, false, QStringLiteral(""), "请输入金额"},
        {1, false, QStringLiteral("10.01"), "本期收付款金额不能大于未分配应收付金额"},
        {0, false, QStringLiteral("50.01"), "本期收付款金额不能大于未分配应收付金额"},
        {0, true, QStringLiteral("40.01"), "本期已收付金额不能大于未分配已收付款金额"},
        {0, true, QStringLiteral("30.01"), "本期已收付金额不能大于未分配已收付款金额"},
        {1, true, QStringLiteral("5"), "本次已收付款金额不能大于当期分期收付款金额"},
    };
    for (const auto &c : cases) {
        QString refusal;
        const bool taken = c.settled ? plan->SetItemSettled(c.row, c.value, refusal)
                                     : plan->SetItemMoney(c.row, c.value, refusal);
        EXPECT_FALSE(taken) << c.refusal;
        EXPECT_EQ(refusal, QString::fromUtf8(c.refusal));
    }
    EXPECT_EQ(plan->Items()[0].Money, cur("40")); // refused entries change nothing
    EXPECT_EQ(plan->Items()[0].Settled, cur("25"));
    // Open is the money less the settled part: 40 - 25 = 15.
    EXPECT_EQ(plan->Items()[0].Open, cur("15"));
    QString refusal;
    // Exactly the whole order is accepted, so the limit is inclusive. An empty settled amount is
    // taken as well, unlike an empty money cell, which is refused above.
    EXPECT_TRUE(plan->SetItemMoney(0, QStringLiteral("50"), refusal));
    EXPECT_TRUE(plan->SetItemSettled(0, QVariant(), refusal)); // null counts as 0
    EXPECT_EQ(plan->Items()[0].Open, cur("50"));
}

// Deletion closes the gap in ImNo but leaves names alone, so the former third item becomes number
// 2 and is still called 第3期.
TEST_P(Instalments, DeletingAnItemRenumbersTheLaterOnes)
{
    auto plan = newPlan(Order2);
    // Each entry fills the current blank row and appends another, which gives 10, 20, 20 and a
    // blank row. Deleting row 1 leaves a sum of 10 + 20 = 30.
    for (int row = 0; row < 3; ++row)
        ASSERT_NO_FATAL_FAILURE(enter(*plan, row, row == 0 ? "10" : "20"));
    QString refusal;
    ASSERT_TRUE(plan->DeleteItem(*exec(), 1, refusal));
    ASSERT_EQ(plan->Items().size(), 3);
    EXPECT_EQ(plan->Items()[1].ImNo, 2);
    EXPECT_EQ(plan->Items()[1].ImName, QStringLiteral("第3期"));
    EXPECT_EQ(plan->Items()[2].ImNo, 3); // the blank item
    EXPECT_EQ(plan->ItemCount(), 2);
    EXPECT_EQ(plan->ItemSum(), cur("30"));
    EXPECT_FALSE(plan->DeleteItem(*exec(), 2, refusal)); // the blank item stays
    EXPECT_EQ(plan->Items().size(), 3);
}

// Each step mends just the fault reported last, so the next message shows which check follows:
// order, name, end date, sum of money, sum of settled amounts.
TEST_P(Instalments, TheSaveChecksComeInTheirOrder)
{
    ASSERT_EQ(
        execSql("update s_sellorder set BalanceMoney = 10, NotBalanceMoney = 40 where ID = :P0", {Order2}),
        1);
    // No LoadOrder() here, so the missing order is reported before anything about the items.
    TInstalmentPlan none(ikGathering);
    none.AppendBlankItem();
    QString refusal;
    EXPECT_FALSE(none.Validate(refusal));
    EXPECT_EQ(refusal, QStringLiteral("请选择单据"));

    auto plan = newPlan(Order2);
    ASSERT_NO_FATAL_FAILURE(enter(*plan, 0, "30"));
    // A name of spaces counts as missing, and the message then falls back on the item's number.
    // Once the name is set, the date message uses that name.
    plan->SetItemName(0, QStringLiteral(" "));
    // Clears the text first, so a message left from an earlier step cannot pass for the next one.
    const auto refused = [&]() {
        refusal.clear();
        EXPECT_FALSE(plan->Validate(refusal));
        return refusal;
    };
    EXPECT_EQ(refused(), QStringLiteral("请输入分期1分期名称"));
    plan->SetItemName(0, QStringLiteral("首期"));
    plan->SetItemEndDate(0, QDateTime());
    EXPECT_EQ(refused(), QStringLiteral("请设定首期预计收款时间"));
    plan->SetItemEndDate(0, Due);
    EXPECT_EQ(refused(), QStringLiteral("分期合计金额与单据合计金额不符，请重新设定分期金额"));
    // The money now adds up, 30 + 20 = 50, but none of the order's 10 settled has been divided.
    // Putting 10 on row 1 clears the last check and leaves 20 - 10 = 10 open.
    ASSERT_NO_FATAL_FAILURE(enter(*plan, 1, "20"));
    EXPECT_EQ(refused(), QStringLiteral("分期已收付金额合计与单据已收付金额不符，请重新设定分期已收付金额"));
    ASSERT_TRUE(plan->SetItemSettled(1, QStringLiteral("10"), refusal));
    EXPECT_TRUE(plan->Validate(refusal)) << refusal.toStdString();
    EXPECT_EQ(plan->Items()[1].Open, cur("10"));
}

// Runs the whole life of an item: the plan is saved, a bill settles its first item, the plan is
// edited and saved again, and the bill is un-audited. It depends on the settled item keeping its
// ID through the second save.
TEST_P(Instalments, AResavedPlanKeepsItsItemsSoABillsUnauditReversesThem)
{
    // A second plan's item on the same order stays whatever this plan does.
    ASSERT_NO_FATAL_FAILURE(
        addItem(TEdRecordPost::NewRecordID(), QStringLiteral("{OTHER-PLAN}"), Order2, 1, "5", "0"));
    auto plan = newPlan(Order2);
    ASSERT_NO_FATAL_FAILURE(enter(*plan, 0, "30"));
    ASSERT_NO_FATAL_FAILURE(enter(*plan, 1, "20"));
    // Row 1 goes back to zero while the blank row it appended stays, so the next entry goes to row
    // 2. The rows are then 30, 0, 20 and blank, which still add up to 50.
    ASSERT_NO_FATAL_FAILURE(enter(*plan, 1, "0")); // a zero item is not stored
    ASSERT_NO_FATAL_FAILURE(enter(*plan, 2, "20"));
    QString refusal;
    ASSERT_TRUE(plan->Validate(refusal)) << refusal.toStdString();
    const QString id = TEdRecordPost::NewRecordID();
    ASSERT_NO_THROW(save(*plan, id, true));
    TClientDataSet items = storedItems(id);
    ASSERT_EQ(items.RecordCount(), 2);
    EXPECT_EQ(items.AsCurrency("NotBanalceMoney"), cur("30"));
    EXPECT_FALSE(items.AsBoolean("Closed"));
    EXPECT_EQ(items.AsString("ImObjBillIDValues"), QStringLiteral("XSD-2"));
    // Kept to find this same row in the bill's offer, after the resave and after the un-audit.
    const QString first = items.AsString("ID");
    items.Next();
    EXPECT_EQ(items.AsInteger("ImNo"), 2); // stored items are numbered without gaps
    EXPECT_EQ(items.AsString("ImName"), QStringLiteral("第3期"));
    const TClientDataSet master = query("select * from s_installmentgathering where ID = :P0", {id});
    // The master counts the zero item as well, so it says 3 although two item rows are stored.
    EXPECT_EQ(master.AsInteger("ImItemCount"), 3);
    EXPECT_EQ(master.AsCurrency("TotalImMoney"), cur("50"));
    QString foundPlan, foundCode;
    ASSERT_TRUE(plan->FindPlanOfOrder(*exec(), Order2, foundPlan, foundCode));
    // The code handed back is the order's XSD-2, not the plan's own FQ-NEW.
    EXPECT_EQ(foundCode, QStringLiteral("XSD-2"));

    // A gathering bill settles the first item and is passed.
    TMdSheet *gathering = SessionServices()->AppCache()->GetMdSheet(GatheringSheet, false);
    TMoneyBalanceBill bill(bkGathering, gathering);
    bill.SetObjectKind(Customers, QStringLiteral("客户"));
    bill.SetObject(Customer, QStringLiteral("东方公司"));
    bill.Code = QStringLiteral("SKD-1");
    bill.OccurDate = BillDate;
    bill.OwnerUserID = SessionServices()->CurrUser().ID;
    bill.OwnerUserName = SessionServices()->CurrUser().Name;
    bill.LoadBalanceItems(*exec(), QString());
    int row = 0;
    while (bill.Orders().at(row).ID != Order2)
        ++row;
    const QList<TBalanceNode> &offered = bill.Orders().at(row).Items;
    // The two stored items of this plan and the one of the other plan, all on order 2. The wanted
    // node is then looked up by ID, not by an assumed position.
    ASSERT_EQ(offered.size(), 3);
    int item = 0;
    while (offered.at(item).ID != first)
        ++item;
    bill.SetChecked(row, item, true);
    // Equal to the whole first item, so passing the bill leaves nothing open on it and closes it.
    bill.Amount = cur("30");
    bill.AuditState = asWaiting;
    const QString billID = TEdRecordPost::NewRecordID();
    tstbill::saveBill(bill, *gathering, billID, true);
    TAuditHdBase pass(gathering, billID, QStringLiteral("s_gathering_detail"), 1);
    // The bill must be attached before WriteAudit() runs, so that its settlement is carried out
    // with the change of state.
    bill.AttachAudit(pass);
    ASSERT_EQ(pass.WriteAudit(aaPass, asWaiting), asPassed);
    EXPECT_TRUE(
        query("select * from s_installmentgathering_detail where ID = :P0", {first}).AsBoolean("Closed"));

    // The settled item can no longer be deleted; the plan is saved again with another name on it.
    auto again = storedPlan(id);
    ASSERT_EQ(again->Items().size(), 3);
    EXPECT_EQ(again->Items()[0].Settled, cur("30"));
    EXPECT_EQ(again->Items()[0].Open, cur("0"));
    EXPECT_FALSE(again->DeleteItem(*exec(), 0, refusal));
    EXPECT_EQ(refusal, QStringLiteral("第1期已有收付款核销，不能删除"));
    again->SetItemName(0, QStringLiteral("首付"));
    // The unsettled 20 may go. The blank item moves up to row 1 and takes a fresh 20, so the
    // resave has to replace one stored row while leaving the settled one in place.
    ASSERT_TRUE(again->DeleteItem(*exec(), 1, refusal));
    ASSERT_NO_FATAL_FAILURE(enter(*again, 1, "20"));
    // The cell accepts 0 because it is within its limits; the mismatch with the order shows up in
    // Validate().
    ASSERT_TRUE(again->SetItemSettled(0, QStringLiteral("0"), refusal));
    EXPECT_FALSE(again->Validate(refusal)); // the order's 30 settled must stay divided
    ASSERT_TRUE(again->SetItemSettled(0, QStringLiteral("30"), refusal));
    ASSERT_TRUE(again->Validate(refusal)) << refusal.toStdString();
    ASSERT_NO_THROW(save(*again, id, false));
    items = storedItems(id);
    ASSERT_EQ(items.RecordCount(), 2);
    // Same ID as before the resave, with the new name and the closed mark. A row written again
    // under a new ID would leave the bill's un-audit with nothing to reverse.
    EXPECT_EQ(items.AsString("ID"), first);
    EXPECT_EQ(items.AsString("ImName"), QStringLiteral("首付"));
    EXPECT_TRUE(items.AsBoolean("Closed"));
    EXPECT_EQ(
        query("select count(*) as N from s_installmentgathering_detail where MstBillId = '{OTHER-PLAN}'")
            .AsInteger("N"),
        1);

    // The bill's un-audit finds its item and reopens it.
    TAuditHdBase unaudit(gathering, billID, QStringLiteral("s_gathering_detail"), 1);
    bill.AttachAudit(unaudit);
    // Goes back to waiting, and the 30 moves from settled to unsettled on the item.
    ASSERT_EQ(unaudit.WriteAudit(aaUnAudit, asPassed), asWaiting);
    const TClientDataSet reopened =
        query("select * from s_installmentgathering_detail where ID = :P0", {first});
    EXPECT_EQ(reopened.AsCurrency("BanalceMoney"), cur("0"));
    EXPECT_EQ(reopened.AsCurrency("NotBanalceMoney"), cur("30"));
    EXPECT_FALSE(reopened.AsBoolean("Closed"));
}

// A plan in memory can grow stale while a bill settles one of its items. The save must then throw
// instead of writing the old amounts, and the edited name is not stored either.
TEST_P(Instalments, APlanReadBeforeABillSettledOnItIsNotSavedOverIt)
{
    auto plan = storedPlan(Plan1);
    ASSERT_EQ(plan->Items().size(), 3);
    // Stands for a bill settling 40 of the item's 100 after the plan was read.
    ASSERT_EQ(execSql("update s_installmentgathering_detail set BanalceMoney = 40, NotBanalceMoney = 60 "
                      "where ID = :P0",
                      {Item1}),
              1);
    plan->SetItemName(0, QStringLiteral("首期"));
    EXPECT_THROW(save(*plan, Plan1, false), TMhRegError);
    const TClientDataSet item = query("select * from s_installmentgathering_detail where ID = :P0", {Item1});
    EXPECT_EQ(item.AsCurrency("BanalceMoney"), cur("40"));
    EXPECT_EQ(item.AsString("ImName"), QStringLiteral("第1期"));
}

// Runs each test once per engine; the empty first argument leaves the suite name without a prefix.
INSTANTIATE_TEST_SUITE_P(, Instalments, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
