/*
 * Keeps a money plan and, on approval, counts the matching bills into it. Editing goes through the
 * members: a row is loaded, validated and collected again as save values. Approval instead reads
 * the stored row afresh, sums the bills of its period and scope, derives the new state and queues
 * the updates for the audit step to run. Un-audit queues one update that puts the amounts and the
 * state back to their start, and both paths record the last completion for the caller.
 */
#include "uMoneyPlan.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "mhDataSet.h"
#include "mhOpenDataSet.h"
#include "mhSqlNames.h"
#include "uEdRecordPost.h"
#include "uIdLists.h"
#include "umhInfo.h"
#include "umhUtils.h"

namespace
{

const QString UsersSheet = QStringLiteral("{1ECADF42-296F-4C70-BE40-E1DFD858B496}");
const QString DepartmentsSheet = QStringLiteral("{E2C050C3-F3BB-41C7-9A37-481E9B275D4C}");

QDate dateOf(const TClientDataSet &row, const QString &field)
{
    const QVariant v = row.FieldValue(field);
    // A missing value becomes a null date, which Validate and Completion test for with isNull.
    return v.isValid() ? v.toDate() : QDate();
}

// Builds an update limited to the one plan row. The caller fills in the values and adds it to the
// posts.
TUpdateInfoBase *planUpdate(const QString &table, const QString &recordID)
{
    auto *update = new TUpdateInfoBase(table);
    update->Where().Filters().AddStrItem(QStringLiteral("ID"), FilterOp::StrEqual, recordID, FilterRel::And);
    return update;
}

} // namespace

TMoneyPlan::TMoneyPlan(quint8 planKind, const TMdSheet *sheet) : TBillObject(planKind, sheet)
{
}

QString TMoneyPlan::PlanTable() const
{
    return m_sheet ? m_sheet->GetDtName() : QString();
}

// An empty name means that the kind counts no bills. Completion tests for it before building any
// SQL, so such a plan completes 0.
QString TMoneyPlan::SourceTable() const
{
    switch (PlanKind()) {
    case pkGathering:
        return QStringLiteral("s_gathering");
    case pkSell:
        return QStringLiteral("s_sellorder");
    default:
        return QString();
    }
}

IAppCache::TModuleList TMoneyPlan::PlanObjectKinds(IAppCache &cache) const
{
    return PlanKind() == pkPurchase ? cache.GetPurchaseModules() : cache.GetSellModules();
}

bool TMoneyPlan::PicksSeveralRecords(const QString &sheetID)
{
    // The IDs are compared without regard to case, so a sheet ID stored in lower case is still
    // recognised.
    return sheetID.compare(UsersSheet, Qt::CaseInsensitive) == 0 ||
           sheetID.compare(DepartmentsSheet, Qt::CaseInsensitive) == 0;
}

QString TMoneyPlan::PlanTypeText(quint8 planType)
{
    return planType == ptDepartments ? QStringLiteral("部门计划") : QStringLiteral("人员计划");
}

QString TMoneyPlan::PlanStateText(quint8 planState)
{
    QString text;
    TaskStateText(planState, text);
    return text;
}

void TMoneyPlan::SetPlanType(quint8 planType)
{
    // User IDs make no sense as department IDs, so a change of type drops them. Setting the type
    // the plan already has keeps the participants.
    if (planType != m_planType)
        SetParticipants(QString(), QString());
    m_planType = planType == ptDepartments ? ptDepartments : ptUsers;
}

void TMoneyPlan::SetParticipants(const QString &ids, const QString &names)
{
    m_participantIDs = ids;
    m_participantNames = names;
}

void TMoneyPlan::LoadPlan(const TClientDataSet &row)
{
    LoadMaster(row);
    // Any text other than the department caption, an empty one included, loads as a user plan.
    m_planType =
        row.AsString(QStringLiteral("PlanType")) == PlanTypeText(ptDepartments) ? ptDepartments : ptUsers;
    // The type must be known first, because it decides which pair of columns holds the
    // participants. The other pair is not read.
    if (m_planType == ptDepartments)
        SetParticipants(row.AsString(QStringLiteral("PlanInOrgIDs")),
                        row.AsString(QStringLiteral("PlanInOrgIDsValues")));
    else
        SetParticipants(row.AsString(QStringLiteral("PlanInUserIDs")),
                        row.AsString(QStringLiteral("PlanInUserIDsValues")));
    PlanMoney = row.AsCurrency(QStringLiteral("PlanMoney"));
    BalanceMoney = row.AsCurrency(QStringLiteral("BalanceMoney"));
    BeginDate = dateOf(row, QStringLiteral("BeginDate"));
    EndDate = dateOf(row, QStringLiteral("EndDate"));
    Remark = row.AsString(QStringLiteral("Remark"));
}

double TMoneyPlan::CompletePercent() const
{
    // The test for 0 keeps the division defined. With 250 completed of 1000 the result is 25.0,
    // and with 1200 of 1000 it is 120.0.
    return PlanMoney == 0 ? 0.0 : BalanceMoney.ToDouble() / PlanMoney.ToDouble() * 100.0;
}

bool TMoneyPlan::Validate(const TBillAsk &, QString &refusal) const
{
    // The first failing check sets the refusal and ends the chain, so the user sees one message at
    // a time. The order of the checks is the order in which messages appear.
    if (Code.isEmpty())
        refusal = QStringLiteral("编码不能为空");
    else if (Topic.isEmpty())
        refusal = QStringLiteral("请输入主题");
    else if (m_participantIDs.isEmpty())
        refusal = QStringLiteral("请选择") + PlanTypeText(m_planType);
    else if (OwnerUserName.isEmpty())
        refusal = QStringLiteral("请选择计划负责人\n计划负责人为此计划的所属人员，相关查询权限包含计划负责人"
                                 "的用户可以检索到本计划");
    else if (m_participantNames.isEmpty())
        refusal = QStringLiteral(
            "请选择计划参与对象\n仅计划参与人员在计划时间段内所发生的有效收款计入本计划完成金额中。");
    // The least plan is 1: an amount below it is refused, 0.5 too.
    else if (PlanMoney < TCurrency(1))
        refusal = QStringLiteral("计划金额必须大于0");
    else if (BeginDate.isNull())
        refusal = QStringLiteral("请设定开始时间");
    else if (EndDate.isNull())
        refusal = QStringLiteral("请设定结束时间");
    else
        return true;
    return false;
}

void TMoneyPlan::CollectPlanValues(TParameList &values, bool isNew) const
{
    QString state;
    AuditStateText(AuditState, state);
    const auto set = [&values](const char *name, const QVariant &value) {
        TEdRecordPost::SetValue(values, QString::fromLatin1(name), value);
    };
    set("Code", Code);
    set("Topic", Topic);
    set("AuditState", state);
    set("PlanType", PlanTypeText(m_planType));
    set("PlanMoney", PlanMoney.ToVariant());
    set("BeginDate", BeginDate);
    set("EndDate", EndDate);
    set("Remark", Remark);
    // Both pairs of participant columns are written, the unused one empty. A plan changed from
    // users to departments thus leaves no old user IDs in its row.
    const bool users = m_planType == ptUsers;
    set("PlanInUserIDs", users ? m_participantIDs : QString());
    set("PlanInUserIDsValues", users ? m_participantNames : QString());
    set("PlanInOrgIDs", users ? QString() : m_participantIDs);
    set("PlanInOrgIDsValues", users ? QString() : m_participantNames);
    set("MstRcMdSheetID", ObjectSheetID());
    set("MstRcMdSheetIDValues", ObjectSheetCaption());
    set("MstRCID", ObjectID());
    set("MstRCIDValue", ObjectText());
    // A new plan has its whole target outstanding. A later save leaves BalanceMoney alone, since
    // approval maintains it, and recomputes the remainder: with 400 completed and a target raised
    // from 1000 to 1500, NotBalanceMoney becomes 1100.
    if (isNew) {
        set("BalanceMoney", TCurrency(0).ToVariant());
        set("NotBalanceMoney", PlanMoney.ToVariant());
        set("CompletePercent", 0);
    } else {
        set("NotBalanceMoney", NotBalanceMoney().ToVariant());
    }
}

void TMoneyPlan::CollectMasterValues(TParameList &values) const
{
    // Passing false keeps this path from resetting the completed amount to 0.
    CollectPlanValues(values, false);
}

// Works from the row passed in and not from the members, so unsaved edits do not affect what an
// approval counts.
TCurrency TMoneyPlan::Completion(IDBExec &exec, const TClientDataSet &plan) const
{
    const QString source = SourceTable();
    if (source.isEmpty())
        return TCurrency(0);
    // The stored type picks the ID column here and the owner column in the query below, and the
    // two must stay in step: department IDs go with OwnerOrgID, user IDs with OwnerUserID.
    const bool departments = plan.AsString(QStringLiteral("PlanType")) == PlanTypeText(ptDepartments);
    const QStringList participants = idlists::ParseStoredIds(
        plan.AsString(departments ? QStringLiteral("PlanInOrgIDs") : QStringLiteral("PlanInUserIDs")),
        departments ? QStringLiteral("参与部门") : QStringLiteral("参与人员"));
    const QStringList records =
        idlists::ParseStoredIds(plan.AsString(QStringLiteral("MstRCID")), QStringLiteral("计划对象"));
    const QDate begin = dateOf(plan, QStringLiteral("BeginDate"));
    const QDate end = dateOf(plan, QStringLiteral("EndDate"));
    // Without participants or a full period nothing can match. Returning here also avoids an empty
    // IN list, which many databases reject.
    if (participants.isEmpty() || begin.isNull() || end.isNull())
        return TCurrency(0);

    // The table name is joined into the text because a name cannot be bound as a parameter. It
    // comes from the literals in SourceTable, while the values from the plan row are bound.
    TSqlInfo sql(QStringLiteral("Select Sum(OccurMoney) as Total from ") + source +
                 QStringLiteral(" where (AuditState = :AuditState) and (OccurDate between :BeginDate and "
                                ":EndDate)"));
    TParameList &p = *sql.GetParams();
    p.Add(QStringLiteral(":AuditState"), QStringLiteral("审核通过"));
    // Bills carry their time of day: the last day counts up to its end.
    p.Add(QStringLiteral(":BeginDate"), begin.toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
    // For a plan ending on 2024-03-31 the upper bound is 2024-03-31 23:59:59, so a bill from that
    // afternoon counts.
    p.Add(QStringLiteral(":EndDate"), end.toString(QStringLiteral("yyyy-MM-dd 23:59:59")));
    // Each of the next two conditions is added only when the plan names a sheet or records. A plan
    // with neither counts bills for every object.
    const QString sheetID = plan.AsString(QStringLiteral("MstRcMdSheetID"));
    if (!sheetID.isEmpty()) {
        sql.AddSql(QStringLiteral(" and (MstRcMdSheetID = :SheetID)"));
        p.Add(QStringLiteral(":SheetID"), sheetID);
    }
    // The prefixes R here and U below keep the parameters of the two ID lists apart within the
    // same statement.
    if (!records.isEmpty())
        sql.AddSql(QStringLiteral(" and (MstRCID IN (") +
                   idlists::BindIds(sql, QStringLiteral("R"), records) + QStringLiteral("))"));
    sql.AddSql(
        (departments ? QStringLiteral(" and (OwnerOrgID IN (") : QStringLiteral(" and (OwnerUserID IN (")) +
        idlists::BindIds(sql, QStringLiteral("U"), participants) + QStringLiteral(")) "));
    // A SUM without grouping returns a row even when no bill matches, with a null Total. The test
    // for an empty set covers the case of no row at all.
    const TClientDataSet sum = OpenDataSet(exec, sql);
    return sum.IsEmpty() ? TCurrency(0) : sum.AsCurrency(QStringLiteral("Total"));
}

quint8 TMoneyPlan::PlanStateOf(quint8 auditState, const TCurrency &balance, const TCurrency &planMoney,
                               const QDate &endDate, const QDate &today)
{
    if (auditState != 3)
        return psNotStarted;
    // The target is tested before the end date, so a plan that reached it stays done after its
    // period. On the day after the end, 1000 of 1000 is done and 999 of 1000 is missed, while on
    // the end date itself 999 is still running. A target of 0 never counts as done.
    if (planMoney > 0 && balance >= planMoney)
        return psDone;
    // The end date is a day: the plan runs to its end.
    if (endDate.isValid() && today > endDate)
        return psMissed;
    return psRunning;
}

void TMoneyPlan::QueuePassEffects(TNUDInfoList &posts, const QString &recordID)
{
    // The name goes into SQL text below, so it has to pass RequireSqlName first.
    const QString table = RequireSqlName(PlanTable());
    const std::shared_ptr<ISessionServices> session = SessionServices();
    IDBExec &exec = *session->DbExec();
    const TClientDataSet plan =
        OpenDataSet(exec, QStringLiteral("select * from ") + table + QStringLiteral(" where ID = :ID"),
                    {{QStringLiteral(":ID"), recordID}});
    if (plan.IsEmpty())
        return;
    // Everything is read and checked before anything is queued, so a refused plan queues nothing.
    const TCurrency completion = Completion(exec, plan);
    // The queued updates have not run yet, so the new balance is worked out here for choosing the
    // state. With 100 stored and 50 counted, the state is judged on 150.
    const TCurrency balance = plan.AsCurrency(QStringLiteral("BalanceMoney")) + completion;
    // The day comes from the database server, so the clock of the user's machine does not decide
    // whether a plan is missed.
    const quint8 state = PlanStateOf(3, balance, plan.AsCurrency(QStringLiteral("PlanMoney")),
                                     dateOf(plan, QStringLiteral("EndDate")), exec.GetServerTime().date());
    m_lastCompletion = completion;

    TUpdateInfoBase *planState = planUpdate(table, recordID);
    planState->UpdateValues().Add(QStringLiteral("PlanState"), PlanStateText(state));
    posts.Add(planState);
    // The state is already queued at this point. With nothing counted the stored amounts and the
    // share stay as they are.
    if (completion == 0)
        return;
    const QString amount = completion.ToString();
    TUpdateInfoBase *money = planUpdate(table, recordID);
    // The amounts are expressions on the stored columns, so the database adds to what the row
    // holds when the update runs instead of overwriting it with a total worked out earlier.
    money->UpdateValues().Add(QStringLiteral("BalanceMoney"), QStringLiteral("BalanceMoney + ") + amount, 1);
    money->UpdateValues().Add(QStringLiteral("NotBalanceMoney"),
                              QStringLiteral("NotBalanceMoney - ") + amount, 1);
    posts.Add(money);
    // A statement of its own: the share reads the new completed amount on every engine.
    TUpdateInfoBase *percent = planUpdate(table, recordID);
    // NULLIF turns a plan amount of 0 into null, which makes the division null instead of an
    // error, and COALESCE turns that into 0. This update has to follow the money update in the
    // list.
    percent->UpdateValues().Add(QStringLiteral("CompletePercent"),
                                QStringLiteral("COALESCE((BalanceMoney / NULLIF(PlanMoney, 0))*100, 0)"), 1);
    posts.Add(percent);
}

void TMoneyPlan::QueueUnauditEffects(TNUDInfoList &posts, const QString &recordID)
{
    const QString table = RequireSqlName(PlanTable());
    TUpdateInfoBase *reset = planUpdate(table, recordID);
    TParameList &v = reset->UpdateValues();
    v.Add(QStringLiteral("PlanState"), PlanStateText(psNotStarted));
    v.Add(QStringLiteral("BalanceMoney"), TCurrency(0).ToVariant());
    // The remainder is taken from the row's own PlanMoney column, so the plan need not be read
    // first. That column is not changed by this update, so the order of the values does not
    // matter.
    v.Add(QStringLiteral("NotBalanceMoney"), QStringLiteral("PlanMoney"), 1);
    v.Add(QStringLiteral("CompletePercent"), 0);
    posts.Add(reset);
    m_lastCompletion = TCurrency(0);
}
