// Money plans without widgets: the checks of a save, the approved bills a plan counts by its period and
// scope, the amounts and the state an approval writes and an un-audit resets, in the audit step's own
// transaction, and stored ID lists that are not ID lists refused; on both engines, for gathering and sell
// plans.
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "tstBill.h"
#include "tstSheets.h"
#include "tstSystemSession.h"
#include "uAuditHd.h"
#include "uEdRecordPost.h"
#include "uMoneyPlan.h"
#include "umhNudInfo.h"

using namespace tstsystem;
using namespace tstsheets;
using tstbill::cur;

namespace
{

// The values differ in their last two digits, so a mixed-up ID picks another user, department or
// object and shows up as a wrong sum. The braced form matters too: a quoted item such as '1' is
// refused as an ID further down.
const QString UserA = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000C1}");
const QString UserB = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000C2}");
const QString OrgX = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000D1}");
const QString OrgY = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000D2}");
const QString Cust1 = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000E1}");
const QString Cust2 = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000E2}");
const QString Prospect1 = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000E3}");

// Builds the text a plan stores for its ID lists: two IDs become '{...C1}','{...C2}', and no IDs
// give an empty string. Nothing is escaped, so an argument must not contain a quote itself.
QString quoted(std::initializer_list<QString> ids)
{
    QStringList q;
    for (const QString &id : ids)
        q << QLatin1Char('\'') + id + QLatin1Char('\'');
    return q.join(QLatin1Char(','));
}

// Answers no to whatever Validate asks. A plan accepted with it has therefore not passed because
// of a yes.
const TBillAsk NoQuestion = [](const QString &) { return false; };

} // namespace

TEST(PlanState, ApprovedPlansRunUntilDoneOrOver)
{
    const QDate today(2026, 5, 10);
    // The target is 1000 in each row. With audit value 3 the amount is weighed before the date:
    // 1000 counted on a plan that ended on 9 May is done, while 500 on the same date is missed.
    // With the other audit values the plan has not started, even at 1200 of 1000.
    const struct {
        quint8 audit;
        const char *balance;
        QDate end;
        quint8 state;
    } cases[] = {
        {3, "500", QDate(2026, 5, 31), psRunning},
        {3, "500", QDate(2026, 5, 10), psRunning}, // the last day still runs
        {3, "500", QDate(2026, 5, 9), psMissed},
        {3, "1000", QDate(2026, 5, 9), psDone},
        {3, "1200", QDate(2026, 5, 31), psDone},
        {0, "1200", QDate(2026, 5, 31), psNotStarted},
        {1, "0", QDate(2026, 5, 31), psNotStarted},
        {2, "0", QDate(2026, 5, 9), psNotStarted},
        {4, "0", QDate(2026, 5, 9), psNotStarted},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TMoneyPlan::PlanStateOf(c.audit, cur(c.balance), cur("1000"), c.end, today), c.state)
            << int(c.audit) << " / " << c.balance << " / " << c.end.toString().toStdString();
    EXPECT_EQ(TMoneyPlan::PlanStateText(psMissed), QStringLiteral("未完成"));
    EXPECT_EQ(TMoneyPlan::PlanStateText(psDone), QStringLiteral("已完成"));
}

// Fixture for plans that really go through the database. A test builds a plan in memory, stores
// it, moves it through the audit handler and reads the row back, so what it checks is what was
// written and not what the object remembers.
class MoneyPlan : public TSessionTest
{
protected:
    void SetUp() override
    {
        TSessionTest::SetUp();
        // A fatal failure or skip in the base SetUp only returns from that function, so it has to
        // be tested here. Without this the sheets would be asked of a session that may not have
        // been set up.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The two pointers come from the session's cache, and the fixture does not delete them.
        gathering = SessionServices()->AppCache()->GetMdSheet(GatheringPlans, false);
        sell = SessionServices()->AppCache()->GetMdSheet(SellPlans, false);
        ASSERT_NE(gathering, nullptr);
        ASSERT_NE(sell, nullptr);
    }
    TMdSheet *sheetOf(quint8 kind) { return kind == pkGathering ? gathering : sell; }
    // Each plan kind counts bills from its own table. The name is joined into the SQL text because
    // a table name cannot be a bound parameter.
    static QString billTable(quint8 kind)
    {
        return kind == pkGathering ? QStringLiteral("s_gathering") : QStringLiteral("s_sellorder");
    }
    // Inserts one bill, approved unless another state is given. The assertion inside returns from
    // this helper alone, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void addBill(quint8 kind, const QString &date, const char *money, const QString &user, const QString &org,
                 const QString &sheet, const QString &record, const char *state = "审核通过")
    {
        ASSERT_EQ(execSql("insert into " + billTable(kind) +
                              " (ID, Code, OccurDate, OccurMoney, OwnerUserID, OwnerOrgID, MstRcMdSheetID, "
                              "MstRCID, AuditState) values (:P0, :P1, :P2, :P3, :P4, :P5, :P6, :P7, :P8)",
                          {TEdRecordPost::NewRecordID(), QStringLiteral("B-%1").arg(++bills), date,
                           cur(money).ToVariant(), user, org, sheet, record, QString::fromUtf8(state)}),
                  1);
    }
    // Users A (department X) and B (Y) with bills in May 2026 and some that never count.
    void addBills(quint8 kind)
    {
        // The six amounts 100, 200, 400, 800, 1600 and 3200 double from one to the next, so a sum
        // tells exactly which bills went into it. For example, 3700 can only be 100 + 400 + 3200,
        // and a wrongly counted waiting bill would make it 4500.
        ASSERT_NO_FATAL_FAILURE(addBill(kind, "2026-05-03 09:00:00", "100", UserA, OrgX, Customers, Cust1));
        ASSERT_NO_FATAL_FAILURE(addBill(kind, "2026-05-04 10:00:00", "200", UserB, OrgY, Customers, Cust2));
        ASSERT_NO_FATAL_FAILURE(
            addBill(kind, "2026-05-05 11:00:00", "400", UserA, OrgX, Prospects, Prospect1));
        // on the last day of the period, late in the day
        ASSERT_NO_FATAL_FAILURE(addBill(kind, "2026-05-31 18:30:00", "3200", UserA, OrgX, Customers, Cust2));
        // not approved, and before the period
        ASSERT_NO_FATAL_FAILURE(
            addBill(kind, "2026-05-06 09:00:00", "800", UserA, OrgX, Customers, Cust1, "等待审核"));
        // One second before 1 May, to catch a lower bound that reaches back into the previous day.
        ASSERT_NO_FATAL_FAILURE(addBill(kind, "2026-04-30 23:59:59", "1600", UserA, OrgX, Customers, Cust1));
    }
    // Returns a plan complete enough to pass Validate, so a test has to change just the part it is
    // about. User A is both the responsible user and the sole participant until a test sets
    // others.
    std::unique_ptr<TMoneyPlan> newPlan(quint8 kind, const QDate &begin, const QDate &end, const char *money)
    {
        auto plan = std::make_unique<TMoneyPlan>(kind, sheetOf(kind));
        // Shares its counter with the bill codes, so no two codes repeat within a test.
        plan->Code = QStringLiteral("JH-%1").arg(++bills);
        plan->Topic = QStringLiteral("五月计划");
        plan->OwnerUserID = UserA;
        plan->OwnerUserName = QStringLiteral("甲");
        plan->SetParticipants(quoted({UserA}), QStringLiteral("甲"));
        plan->PlanMoney = cur(money);
        plan->BeginDate = begin;
        plan->EndDate = end;
        return plan;
    }
    // Writes the plan as a new record and returns its ID. Validate is not called here, so a test
    // can store a plan whether or not the checks would accept it.
    QString store(TMoneyPlan &plan)
    {
        const QString id = TEdRecordPost::NewRecordID();
        TMdSheet *sheet = sheetOf(plan.PlanKind());
        TParameList values(sheet->GetDtName());
        plan.CollectPlanValues(values, true);
        TNUDInfoList posts;
        // After release() nothing in this function deletes the record's post; the list carries it
        // into Post.
        posts.Add(TEdRecordPost(*sheet).NewRecord(id, values).release());
        TEdRecordPost::Post(posts);
        return id;
    }
    // Reads the row afresh on each call, so a copy taken before an audit step does not show what
    // that step wrote.
    TClientDataSet planRow(const TMoneyPlan &plan, const QString &id)
    {
        return query("select * from " + plan.PlanTable() + " where ID = :P0", {id});
    }
    // Submits and approves the stored plan through the audit handler, as the audit form does.
    quint8 approve(TMoneyPlan &plan, const QString &id)
    {
        // The plan must be attached before WriteAudit, since it is through the handler that its
        // amounts and state join the step.
        TAuditHdBase audit(sheetOf(plan.PlanKind()), id, QString(), 1);
        plan.AttachAudit(audit);
        audit.Remark = QStringLiteral("同意");
        // Two steps are needed: submitting takes the plan to waiting, and passing takes it on from
        // there. If the submit ends anywhere else, the result is asNotSubmitted, which fails the
        // callers' comparison with asPassed.
        if (audit.WriteAudit(aaSubmit, asNotSubmitted) != asWaiting)
            return asNotSubmitted;
        return audit.WriteAudit(aaPass, asWaiting);
    }
    TMdSheet *gathering = nullptr;
    TMdSheet *sell = nullptr;
    int bills = 0;
};

TEST_P(MoneyPlan, ChecksComeInTheirOrder)
{
    std::unique_ptr<TMoneyPlan> plan = newPlan(pkGathering, QDate(2026, 5, 1), QDate(2026, 5, 31), "1000");
    QString refusal;
    EXPECT_TRUE(plan->Validate(NoQuestion, refusal)) << refusal.toStdString();

    // Each case spoils one thing in a valid plan and names the message expected first. Clearing
    // the participants empties both IDs and names, yet the message about the missing choice must
    // win over the one about participant names; that one appears when IDs are there and just the
    // names are missing.
    const struct {
        const char *name;
        std::function<void(TMoneyPlan &)> change;
        const char *refusal;
    } cases[] = {
        {"code", [](TMoneyPlan &p) { p.Code.clear(); }, "编码不能为空"},
        {"topic", [](TMoneyPlan &p) { p.Topic.clear(); }, "请输入主题"},
        {"no users", [](TMoneyPlan &p) { p.SetParticipants(QString(), QString()); }, "请选择人员计划"},
        {"no departments", [](TMoneyPlan &p) { p.SetPlanType(ptDepartments); }, "请选择部门计划"},
        {"responsible", [](TMoneyPlan &p) { p.OwnerUserName.clear(); },
         "请选择计划负责人\n计划负责人为此计划的所属人员，相关查询权限包含计划负责人的用户可以检索到本计划"},
        {"participant names", [](TMoneyPlan &p) { p.SetParticipants(quoted({UserA}), QString()); },
         "请选择计划参与对象\n仅计划参与人员在计划时间段内所发生的有效收款计入本计划完成金额中。"},
        {"half a unit", [](TMoneyPlan &p) { p.PlanMoney = cur("0.5"); }, "计划金额必须大于0"},
        {"nothing", [](TMoneyPlan &p) { p.PlanMoney = TCurrency(0); }, "计划金额必须大于0"},
        {"begin", [](TMoneyPlan &p) { p.BeginDate = QDate(); }, "请设定开始时间"},
        {"end", [](TMoneyPlan &p) { p.EndDate = QDate(); }, "请设定结束时间"},
    };
    for (const auto &c : cases) {
        // A new plan for each case keeps the changes from adding up, which would let an earlier
        // check hide a later one.
        std::unique_ptr<TMoneyPlan> p = newPlan(pkGathering, QDate(2026, 5, 1), QDate(2026, 5, 31), "1000");
        c.change(*p);
        // Emptied so that a message left by the case before cannot satisfy the comparison.
        refusal.clear();
        EXPECT_FALSE(p->Validate(NoQuestion, refusal)) << c.name;
        EXPECT_EQ(refusal, QString::fromUtf8(c.refusal)) << c.name;
    }
    // One unit is the least plan.
    plan->PlanMoney = TCurrency(1);
    EXPECT_TRUE(plan->Validate(NoQuestion, refusal));
}

TEST_P(MoneyPlan, AnotherPlanTypeOrObjectSheetForgetsTheChoice)
{
    std::unique_ptr<TMoneyPlan> plan = newPlan(pkSell, QDate(2026, 5, 1), QDate(2026, 5, 31), "1000");
    plan->SetObjectKind(Customers, QStringLiteral("客户"));
    plan->SetObject(quoted({Cust1, Cust2}), QStringLiteral("[东方],[西方]"));
    // Record IDs belong to the sheet they were picked from, so moving to another sheet has to drop
    // them. The same goes for user IDs once the plan is by department. Callers must therefore set
    // the kind or type first and the choice after it.
    plan->SetObjectKind(Prospects, QStringLiteral("潜在客户"));
    EXPECT_TRUE(plan->ObjectID().isEmpty());
    EXPECT_TRUE(plan->ObjectText().isEmpty());
    plan->SetPlanType(ptDepartments);
    EXPECT_TRUE(plan->ParticipantIDs().isEmpty());
    EXPECT_TRUE(plan->ParticipantNames().isEmpty());

    plan->SetParticipants(quoted({OrgX}), QStringLiteral("销售部"));
    const QString id = store(*plan);
    const TClientDataSet row = planRow(*plan, id);
    // The type is stored as its text, and the type decides which column receives the participants:
    // here the department column is filled and the user column must stay empty.
    EXPECT_EQ(row.AsString("PlanType"), QStringLiteral("部门计划"));
    EXPECT_EQ(row.AsString("PlanInOrgIDs"), quoted({OrgX}));
    EXPECT_TRUE(row.AsString("PlanInUserIDs").isEmpty());
    EXPECT_EQ(row.AsString("PlanState"), QStringLiteral("未开始"));
    // Before any approval the whole target is still open, so the stored remainder equals the plan
    // money.
    EXPECT_EQ(row.AsCurrency("NotBalanceMoney"), cur("1000"));
    // Loads into a fresh object, so the type, the participants and the object sheet can have come
    // from the row alone.
    TMoneyPlan reopened(pkSell, sell);
    reopened.LoadPlan(row);
    EXPECT_EQ(reopened.PlanType(), ptDepartments);
    EXPECT_EQ(reopened.ParticipantNames(), QStringLiteral("销售部"));
    EXPECT_EQ(reopened.ObjectSheetID(), Prospects);
    EXPECT_EQ(reopened.EndDate, QDate(2026, 5, 31));
}

TEST_P(MoneyPlan, ThePeriodAndScopeChooseTheBillsCounted)
{
    // The sums follow from addBills. User A has 100 + 400 + 3200 = 3700 in May, and user B adds
    // 200. Limited to Customers, A loses the 400 and keeps 3300. Cust1 alone leaves 100, because
    // its other two bills are waiting or from April. Ending on 30 May drops the 3200 and leaves
    // 500. A single record is given as a bare ID, several as a quoted list, and both forms must
    // work.
    const struct {
        const char *name;
        quint8 planType;
        QString participants;
        QString sheet;
        QString records;
        QDate end;
        const char *completion;
    } cases[] = {
        {"one user, all objects", ptUsers, quoted({UserA}), QString(), QString(), QDate(2026, 5, 31), "3700"},
        {"two users", ptUsers, quoted({UserA, UserB}), QString(), QString(), QDate(2026, 5, 31), "3900"},
        {"one object sheet", ptUsers, quoted({UserA}), Customers, QString(), QDate(2026, 5, 31), "3300"},
        {"one record", ptUsers, quoted({UserA}), Customers, Cust1, QDate(2026, 5, 31), "100"},
        {"several records", ptUsers, quoted({UserA, UserB}), Customers, quoted({Cust1, Cust2}),
         QDate(2026, 5, 31), "3500"},
        {"a sheet without its bills", ptUsers, quoted({UserB}), Prospects, QString(), QDate(2026, 5, 31),
         "0"},
        {"a department", ptDepartments, quoted({OrgX}), QString(), QString(), QDate(2026, 5, 31), "3700"},
        {"the other department", ptDepartments, quoted({OrgY}), QString(), QString(), QDate(2026, 5, 31),
         "200"},
        {"ending the day before the last bill", ptUsers, quoted({UserA}), QString(), QString(),
         QDate(2026, 5, 30), "500"},
    };
    for (const quint8 kind : {pkGathering, pkSell}) {
        // The bills go into the table of this kind, so a plan that read the other kind's table
        // would miss the sums on the first pass.
        ASSERT_NO_FATAL_FAILURE(addBills(kind));
        for (const auto &c : cases) {
            std::unique_ptr<TMoneyPlan> plan = newPlan(kind, QDate(2026, 5, 1), c.end, "1000");
            // The type comes before the participants and the sheet before the records, because
            // changing the former clears the latter. An empty sheet ID stands for no limit on the
            // object.
            plan->SetPlanType(c.planType);
            plan->SetParticipants(c.participants, QStringLiteral("参与"));
            plan->SetObjectKind(c.sheet, QString());
            plan->SetObject(c.records, QString());
            const QString id = store(*plan);
            // The completion is computed from the stored row with no audit step before it, so
            // these cases test the choice of bills apart from the approval.
            EXPECT_EQ(plan->Completion(*exec(), planRow(*plan, id)), cur(c.completion))
                << int(kind) << " " << c.name;
        }
    }
}

TEST_P(MoneyPlan, ApprovalCountsTheCompletionAndSetsTheState)
{
    // Bills relative to today, so "over" and "running" hold whenever the test runs.
    const QDate today = QDate::currentDate();
    // QDate copies the digits and colons of the format as they are, which puts the bill at ten
    // o'clock three days ago. That lies inside the period of each case, including the one that
    // ended yesterday.
    const QString day = today.addDays(-3).toString("yyyy-MM-dd 10:00:00");
    // Against 10000, the 3700 counted is 37 percent and leaves 6300. Against 3000 it is 3700 /
    // 3000 = 123.3333 percent and leaves -700, so neither the percentage nor the remainder is cut
    // off at the target.
    const struct {
        const char *name;
        QDate end;
        const char *planMoney;
        const char *state;
        const char *notBalance;
        double percent;
    } cases[] = {
        {"running", today.addDays(20), "10000", "执行中", "6300", 37.0},
        {"over below the target", today.addDays(-1), "10000", "未完成", "6300", 37.0},
        {"beyond the target", today.addDays(20), "3000", "已完成", "-700", 123.3333},
    };
    for (const quint8 kind : {pkGathering, pkSell}) {
        // One bill serves the three plans that follow. Each must count it in full, so an approval
        // may not use a bill up.
        ASSERT_NO_FATAL_FAILURE(addBill(kind, day, "3700", UserA, OrgX, Customers, Cust1));
        for (const auto &c : cases) {
            std::unique_ptr<TMoneyPlan> plan = newPlan(kind, today.addDays(-10), c.end, c.planMoney);
            const QString id = store(*plan);
            ASSERT_EQ(approve(*plan, id), asPassed) << c.name;
            EXPECT_EQ(plan->LastCompletion(), cur("3700")) << c.name;
            const TClientDataSet row = planRow(*plan, id);
            EXPECT_EQ(row.AsString("PlanState"), QString::fromUtf8(c.state)) << int(kind) << " " << c.name;
            EXPECT_EQ(row.AsCurrency("BalanceMoney"), cur("3700")) << c.name;
            EXPECT_EQ(row.AsCurrency("NotBalanceMoney"), cur(c.notBalance)) << c.name;
            EXPECT_NEAR(row.AsFloat("CompletePercent"), c.percent, 0.01) << c.name;
            // A second object filled from the row must show the same percentage as the one that
            // was approved.
            TMoneyPlan shown(kind, sheetOf(kind));
            shown.LoadPlan(row);
            EXPECT_NEAR(shown.CompletePercent(), c.percent, 0.01) << c.name;
        }
    }
}

// No bill is added, so the completion is 0 and the full 1000 stays open. The approval itself must
// still succeed.
TEST_P(MoneyPlan, AnApprovalWithNothingToCountLeavesZeros)
{
    std::unique_ptr<TMoneyPlan> plan = newPlan(pkGathering, QDate(2026, 5, 1), QDate(2026, 5, 31), "1000");
    const QString id = store(*plan);
    ASSERT_EQ(approve(*plan, id), asPassed);
    const TClientDataSet row = planRow(*plan, id);
    EXPECT_EQ(row.AsCurrency("BalanceMoney"), TCurrency(0));
    EXPECT_EQ(row.AsCurrency("NotBalanceMoney"), cur("1000"));
    EXPECT_EQ(row.AsFloat("CompletePercent"), 0.0);
    EXPECT_EQ(row.AsString("PlanState"), QStringLiteral("未完成")); // May 2026 is over
}

TEST_P(MoneyPlan, UnauditResetsTheAmountsAndTheState)
{
    const QDate today = QDate::currentDate();
    for (const quint8 kind : {pkGathering, pkSell}) {
        ASSERT_NO_FATAL_FAILURE(
            addBill(kind, today.toString("yyyy-MM-dd 08:00:00"), "2500", UserA, OrgX, Customers, Cust1));
        // The period begins and ends today, so both bounds have to include their day for the bill
        // to count. With 2500 against 2000 the plan is done, which gives the un-audit something to
        // undo.
        std::unique_ptr<TMoneyPlan> plan = newPlan(kind, today, today, "2000");
        const QString id = store(*plan);
        ASSERT_EQ(approve(*plan, id), asPassed);
        ASSERT_EQ(planRow(*plan, id).AsString("PlanState"), QStringLiteral("已完成"));

        TAuditHdBase audit(sheetOf(kind), id, QString(), 1);
        plan->AttachAudit(audit);
        audit.Remark = QStringLiteral("撤销");
        // Un-auditing leads back to waiting, not to unsubmitted, so the approval below needs no
        // new submit.
        ASSERT_EQ(audit.WriteAudit(aaUnAudit, asPassed), asWaiting);
        const TClientDataSet row = planRow(*plan, id);
        EXPECT_EQ(row.AsString("PlanState"), QStringLiteral("未开始")) << int(kind);
        EXPECT_EQ(row.AsCurrency("BalanceMoney"), TCurrency(0));
        EXPECT_EQ(row.AsCurrency("NotBalanceMoney"), cur("2000"));
        EXPECT_EQ(row.AsFloat("CompletePercent"), 0.0);
        // The plan object is reset along with the row; otherwise a form holding it could go on
        // showing the old 2500.
        EXPECT_EQ(plan->LastCompletion(), TCurrency(0));

        // Approved again, it counts the period afresh, once.
        TAuditHdBase again(sheetOf(kind), id, QString(), 1);
        plan->AttachAudit(again);
        again.Remark = QStringLiteral("同意");
        ASSERT_EQ(again.WriteAudit(aaPass, asWaiting), asPassed);
        // The result must be 2500 and not 5000: an approval replaces the stored amount and does
        // not add to it.
        EXPECT_EQ(planRow(*plan, id).AsCurrency("BalanceMoney"), cur("2500"));
    }
}

// The step names the state it expects to start from. The stale handler says waiting while the plan
// is already passed, so the step is refused and the amounts of the first approval must stand.
TEST_P(MoneyPlan, AStepThatIsNotWrittenCountsNothing)
{
    ASSERT_NO_FATAL_FAILURE(addBills(pkGathering));
    std::unique_ptr<TMoneyPlan> plan = newPlan(pkGathering, QDate(2026, 5, 1), QDate(2026, 5, 31), "1000");
    const QString id = store(*plan);
    ASSERT_EQ(approve(*plan, id), asPassed);
    // A second form still showing the plan as waiting approves it again.
    TAuditHdBase stale(gathering, id, QString(), 1);
    plan->AttachAudit(stale);
    stale.Remark = QStringLiteral("同意");
    EXPECT_THROW(stale.WriteAudit(aaPass, asWaiting), TMhRegError);
    const TClientDataSet row = planRow(*plan, id);
    EXPECT_EQ(row.AsCurrency("BalanceMoney"), cur("3700"));
    EXPECT_EQ(row.AsString("PlanState"), QStringLiteral("已完成"));
    // The two rows are the submit and the pass made by approve(). A third would mean the refused
    // step had left its trace.
    EXPECT_EQ(query("select count(*) as N from s_audit where MstRCID = :P0", {id}).AsInteger("N"), 2);
}

TEST_P(MoneyPlan, AStoredIdListThatIsNoListIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(addBills(pkGathering));
    // The values fail in different ways: a condition after the list, an unquoted word, a second ID
    // without quotes, text after a single ID, and a quoted item that is not an ID. The last one
    // shows that correct quoting is not enough. Both the participant column and the record column
    // are covered.
    const struct {
        const char *column;
        QString value;
    } cases[] = {
        {"PlanInUserIDs", QStringLiteral("'") + UserA + QStringLiteral("') or (1=1")},
        {"PlanInUserIDs", QStringLiteral("'x' or OwnerUserID <> ''")},
        {"PlanInUserIDs", quoted({UserA}) + QStringLiteral(",") + UserB + QStringLiteral(" --")},
        {"MstRCID", Cust1 + QStringLiteral(") or (1=1")},
        {"MstRCID", quoted({Cust1}) + QStringLiteral(",'1'")},
    };
    for (const auto &c : cases) {
        std::unique_ptr<TMoneyPlan> plan =
            newPlan(pkGathering, QDate(2026, 5, 1), QDate(2026, 5, 31), "1000");
        const QString id = store(*plan);
        // The plan is stored properly first and the column then overwritten by SQL, so the value
        // reaches the approval from the database. The column name comes from the table above, as
        // it cannot be bound, while the value is a parameter.
        ASSERT_EQ(execSql(QStringLiteral("update s_gatheringplan set %1 = :P0 where ID = :P1").arg(c.column),
                          {c.value, id}),
                  1);
        TAuditHdBase audit(gathering, id, QString(), 1);
        plan->AttachAudit(audit);
        audit.Remark = QStringLiteral("同意");
        // Submitting does not count bills, so it succeeds with such a list. The refusal is due at
        // the pass, where the list is used.
        ASSERT_EQ(audit.WriteAudit(aaSubmit, asNotSubmitted), asWaiting);
        try {
            audit.WriteAudit(aaPass, asWaiting);
            // Records the failure without throwing or returning, so the remaining checks and cases
            // still run.
            ADD_FAILURE() << "passed with " << c.value.toStdString();
        } catch (const TMhRegError &e) {
            EXPECT_EQ(e.Code(), 904) << c.value.toStdString();
        }
        const TClientDataSet row = planRow(*plan, id);
        // Refusing the list must undo the whole step: the plan is still waiting, with no amount
        // and no new state.
        EXPECT_EQ(row.AsString("AuditState"), QStringLiteral("等待审核")) << c.value.toStdString();
        EXPECT_EQ(row.AsCurrency("BalanceMoney"), TCurrency(0)) << c.value.toStdString();
        EXPECT_EQ(row.AsString("PlanState"), QStringLiteral("未开始"));
        // Nothing may stay queued in the handler, or a later step through it could write leftovers
        // of the failed one.
        EXPECT_EQ(audit.Posts.Count(), 0);
    }
}

// Runs each MoneyPlan test once per engine, with backendName supplying the suffix of the test
// name. The plain PlanState test needs no database and runs once.
INSTANTIATE_TEST_SUITE_P(, MoneyPlan, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
