/*
 * Finds the approved sell plans that an order counts towards and queues the change of their money.
 * Matches decides for a single plan row, Matching applies it to the approved plans, and
 * QueueCompletion adds one update per matching plan to the caller's list. The updates are only
 * queued here, so they take effect when the caller runs that list.
 */
#include "uSellPlans.h"

#include "mhDataSet.h"
#include "mhOpenDataSet.h"
#include "uCounterUpdate.h"
#include "uIdLists.h"
#include "umhNudInfo.h"

namespace
{

// Used both to select the plans and as a condition of the update, so the two must agree on the
// text.
const QString Passed = QStringLiteral("审核通过");

} // namespace

namespace sellplans
{

bool Matches(const TClientDataSet &plan, const TPlanScope &scope)
{
    // A plan missing either date counts no order at all, rather than being open-ended.
    const QDate begin = plan.FieldValue(QStringLiteral("BeginDate")).toDate();
    const QDate end = plan.FieldValue(QStringLiteral("EndDate")).toDate();
    // Plans are kept by whole days: an order on the last day still counts.
    if (!begin.isValid() || !end.isValid() || scope.Date < begin || scope.Date > end)
        return false;
    const QString sheet = plan.AsString(QStringLiteral("MstRcMdSheetID"));
    if (!sheet.isEmpty() && sheet != scope.ObjectSheetID)
        return false;
    const QStringList records =
        idlists::ParseStoredIds(plan.AsString(QStringLiteral("MstRCID")), QStringLiteral("计划对象"));
    if (!records.isEmpty() && !records.contains(scope.ObjectID, Qt::CaseInsensitive))
        return false;
    const QStringList users =
        idlists::ParseStoredIds(plan.AsString(QStringLiteral("PlanInUserIDs")), QStringLiteral("参与人员"));
    const QStringList departments =
        idlists::ParseStoredIds(plan.AsString(QStringLiteral("PlanInOrgIDs")), QStringLiteral("参与部门"));
    // Empty lists mean different things: without a sheet or records a plan takes any object, but
    // without users and departments it matches nobody. The owner's IDs are tested for emptiness
    // first, so a missing one is never looked up.
    return (!scope.OwnerUserID.isEmpty() && users.contains(scope.OwnerUserID, Qt::CaseInsensitive)) ||
           (!scope.OwnerOrgID.isEmpty() && departments.contains(scope.OwnerOrgID, Qt::CaseInsensitive));
}

QStringList Matching(IDBExec &exec, const TPlanScope &scope)
{
    // The query narrows by approval alone. The ID lists are stored as text that has to be parsed,
    // so the remaining terms are decided row by row.
    TClientDataSet plans =
        OpenDataSet(exec,
                    QStringLiteral("select ID, MstRcMdSheetID, MstRCID, PlanInUserIDs, PlanInOrgIDs, "
                                   "BeginDate, EndDate from s_sellplan where AuditState = :S "
                                   "order by Serial"),
                    {{QStringLiteral(":S"), Passed}});
    QStringList ids;
    for (plans.First(); !plans.Eof(); plans.Next())
        if (Matches(plans, scope))
            ids << plans.AsString(QStringLiteral("ID"));
    return ids;
}

void QueueCompletion(TNUDInfoList &posts, IDBExec &exec, const TPlanScope &scope, const TCurrency &amount)
{
    // A zero amount would change nothing, so the plans are not even read.
    if (amount == 0)
        return;
    for (const QString &id : Matching(exec, scope)) {
        TCounterUpdate plan(QStringLiteral("s_sellplan"));
        // Settled and open money move by the same amount in opposite directions, so their sum
        // stays as it was. For a plan of 1000 with 200 settled and 800 open, an order of 300 gives
        // 500 and 500.
        plan.Move(QStringLiteral("BalanceMoney"), amount);
        plan.Move(QStringLiteral("NotBalanceMoney"), -amount);
        // Calculated from the settled money after the move: 500 of 1000 gives 50. A plan money of
        // 0 becomes null through NULLIF, and COALESCE then keeps the old percentage instead of
        // dividing by zero.
        plan.Derive(QStringLiteral("CompletePercent"),
                    QStringLiteral("COALESCE(%1 * 100 / NULLIF(PlanMoney, 0), CompletePercent)")
                        .arg(plan.After(QStringLiteral("BalanceMoney"))));
        plan.Where().AddStrItem(QStringLiteral("ID"), FilterOp::StrEqual, id, FilterRel::And);
        plan.Where().AddStrItem(QStringLiteral("AuditState"), FilterOp::StrEqual, Passed, FilterRel::And);
        // A plan un-audited since it was read: the step fails rather than counting on it.
        plan.SetMinRowsAffected(1);
        posts.Add(plan.Release());
    }
}

} // namespace sellplans
