/*
 * Narrows a record query to what the current user may see by appending conditions to its filter
 * tree. AddRuleFilters brackets the caller's conditions, then picks one of three shapes by sheet
 * id: users, departments, or other records, where AddDeptUserFilters adds the rights lists. Those
 * lists come from a TRuleHandler held by reference, which must outlive the ledger and be loaded
 * first; the user's own id and department come from the session.
 */
#include "uLedger.h"

#include "ISessionServices.h"
#include "uRuleHandler.h"
#include "umhFilter.h"

namespace
{

const QString UserSheetId = QStringLiteral("{1ECADF42-296F-4C70-BE40-E1DFD858B496}");
const QString OrgSheetId = QStringLiteral("{E2C050C3-F3BB-41C7-9A37-481E9B275D4C}");

void addInSubSelect(TFilters &list, const QString &field, const QStringList &deptIds, quint8 relation)
{
    TFilterStrItem *item =
        list.AddStrItem(field, FilterOp::StrInList, TLedger::DeptSubSelect(deptIds), relation);
    // The value is a whole subselect, not a list of literals. The flag rests on DeptSubSelect
    // throwing for an id that is not of GUID form.
    item->SetTrustedSqlValue(true);
}

} // namespace

// Two ids A and B give "where ((S_Org.ParentNo Like ('%A%'))Or(S_Org.ParentNo Like ('%B%')))". An
// empty list would leave "where ()", so callers test for that first.
QString TLedger::DeptSubSelect(const QStringList &deptIds)
{
    QStringList terms;
    for (const QString &id : deptIds) {
        // The text is trusted SQL: only ids of the exact GUID form may reach it.
        if (!TRuleHandler::IsGuid(id))
            throw TMhRegError(904, 2, QStringLiteral("查询部门编号[%1]无效").arg(id));
        terms << "(S_Org.ParentNo Like ('%" + id + "%'))";
    }
    return "Select Id from S_Org where (" + terms.join("Or") + ")";
}

namespace
{

// The caller's conditions become one bracket joined by "and", so none of its "or"s reaches past it.
void bracketAsAnd(TFilters &list)
{
    if (list.Count() == 0)
        return;
    // The conditions must be copied out before Clear, since the group that receives them lives in
    // the same list.
    TFilters own(list.DbTableName());
    own.Assign(list);
    list.Clear();
    list.AddGroupItem(FilterRel::And)->SubFilters().Assign(own);
}

} // namespace

void TLedger::AddRuleFilters(TFilterBase &filter) const
{
    TFilters &top = filter.Filters();
    bracketAsAnd(top);
    // Conditions on joined tables follow the rights in the statement: an "or" among them would open
    // every record to whoever asks.
    if (filter.Rule()) {
        for (int i = 0; i < filter.JoinFilters().Count(); ++i)
            bracketAsAnd(filter.JoinFilters().GetItem(i)->Filters());
    }
    // Applies with or without rights, so it stands before the Rule() return.
    if (!filter.RcIdentifier().isEmpty())
        top.AddStrItem("RcIdentifier", FilterOp::StrEqual, filter.RcIdentifier(), FilterRel::And);
    if (!filter.Rule())
        return;
    // An unloaded handler has empty lists and would look like a user without rights, so this
    // raises an error instead.
    if (!m_rules.Loaded())
        throw TMhRegError(1, 2, QStringLiteral("用户权限尚未载入"));
    const std::shared_ptr<ISessionServices> session = SessionServicesOrNull();
    const TUserInfo *user = session ? &session->CurrUser() : nullptr;
    // An ended session leaves an empty record: its conditions would match other users' shared records.
    if (!user || user->ID.isEmpty())
        throw TMhRegError(1, 2, QStringLiteral("没有登录用户"));

    const QStringList &deptIds = m_rules.QueryDeptIds();
    if (filter.MdSheetID() == UserSheetId) {
        const QStringList &userIds = m_rules.QueryUserIds();
        // With no user list, "-1" takes its place as an id outside the GUID form, which still
        // leaves an item for the department condition to hang on by Or.
        TFilterStrItem *item =
            userIds.isEmpty()
                ? top.AddStrItem("ID", FilterOp::StrEqual, "-1", FilterRel::And)
                : top.AddStrItem("ID", FilterOp::StrInList, TRuleHandler::QuotedIds(userIds), FilterRel::And);
        if (!deptIds.isEmpty())
            addInSubSelect(item->SubFilters(), "OwnerOrgID", deptIds, FilterRel::Or);
    } else if (filter.MdSheetID() == OrgSheetId) {
        if (deptIds.isEmpty()) {
            top.AddStrItem("ID", FilterOp::StrEqual, "-1", FilterRel::And);
        } else {
            TFilterStrItem *item =
                top.AddStrItem("ParentNo", FilterOp::StrContains, deptIds.first(), FilterRel::And);
            for (int i = 1; i < deptIds.size(); ++i)
                item->SubFilters().AddStrItem("ParentNo", FilterOp::StrContains, deptIds.at(i),
                                              FilterRel::Or);
        }
    } else {
        // Everything except plain ownership hangs below the RcRuleNotAll item: the sharing tests
        // and the department and user rights are added to its sub filters, not beside the owner
        // condition.
        TFilterStrItem *owner = top.AddStrItem("OwnerUserId", FilterOp::StrEqual, user->ID, FilterRel::And);
        TFilterRcRuleItem *rule =
            owner->SubFilters().AddRcRuleItem("RcRule", FilterOp::RcRuleNotAll, 1, FilterRel::Or);
        TFilters &shared = rule->SubFilters();
        shared.AddRcRuleItem("RcRule", FilterOp::RcRuleAll, 8, FilterRel::And);
        shared.AddStrItem("ShareIDs", FilterOp::StrContains, user->ID, FilterRel::Or);
        shared.AddRcRuleItem("RcRule", FilterOp::RcRuleAll, 4, FilterRel::Or)
            ->SubFilters()
            .AddStrItem("OwnerOrgId", FilterOp::StrEqual, user->OrgID, FilterRel::And);
        AddDeptUserFilters(filter.MdSheetID(), shared);
    }
}

// Uses the lists of this one sheet, not the totals over all modules. Both conditions join by Or
// and so widen the list they are put in; empty rights add nothing.
void TLedger::AddDeptUserFilters(const QString &mdSheetId, TFilters &list) const
{
    QStringList deptIds, userIds;
    m_rules.QryDepUserIds(mdSheetId, deptIds, userIds);
    if (!deptIds.isEmpty())
        addInSubSelect(list, "OwnerOrgID", deptIds, FilterRel::Or);
    if (!userIds.isEmpty())
        list.AddStrItem("OwnerUserID", FilterOp::StrInList, TRuleHandler::QuotedIds(userIds), FilterRel::Or);
}
