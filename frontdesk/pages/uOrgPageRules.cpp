/*
 * Runs the department, user and right-group operations as SQL on the session's connection. The
 * deletes follow one pattern: collect statements in a TSqlInfoList, demand at least one affected
 * row from the main one, and execute the list as a single transaction. DeleteOrg and DeleteUser
 * first query for a known obstacle and return its message, then repeat that condition inside the
 * delete itself. The scope functions work differently: they load rows and narrow them with a
 * client-side filter.
 */
#include "uOrgPageRules.h"

#include "ISessionServices.h"
#include "TMhRegError.h"
#include "mhDataSet.h"
#include "mhOpenDataSet.h"
#include "umhInfo.h"
#include "umhUtils.h"

namespace
{

const QString AdminId = QStringLiteral("{A752BE23-913F-4806-A496-F8CA3D5D8AEE}");
const QString GroupColumns =
    QStringLiteral("ID,Name,ApplyDepNames,ApplyDepIds,Remark,Actived,CanModify,GroupType,CreateUserName");

IDBExec &exec()
{
    return *SessionServices()->DbExec();
}

// The caller gets a raw pointer and hands it to a TSqlInfoList. The id is bound once under :ID,
// even where the text names :ID several times.
TSqlInfo *statement(const QString &sql, const QString &id)
{
    auto *s = new TSqlInfo(sql);
    s->GetParams()->Add(QStringLiteral(":ID"), id);
    return s;
}

} // namespace

namespace orgpage
{

QStringList SubtreeDeptIds(const TClientDataSet &orgs, const QString &parentNo)
{
    const int id = orgs.FieldIndex(QStringLiteral("ID")), path = orgs.FieldIndex(QStringLiteral("ParentNo"));
    QStringList ids;
    // Every string starts with an empty one, so without the isEmpty test an empty path would
    // select all departments; with it the result is an empty list.
    for (int r = 0; r < orgs.RecordCount() && !parentNo.isEmpty(); ++r) {
        if (orgs.RowValue(r, path).toString().startsWith(parentNo, Qt::CaseInsensitive))
            ids << orgs.RowValue(r, id).toString();
    }
    return ids;
}

void ShowUsersOf(TClientDataSet &users, const QStringList &deptIds)
{
    // The filter keeps its own copy of the ids, because it is evaluated after this call has
    // returned. An empty list hides every user.
    users.SetFilter([deptIds](const TDataRow &row) {
        return deptIds.contains(row.AsString(QStringLiteral("OwnerOrgID")), Qt::CaseInsensitive);
    });
    users.SetFiltered(true);
}

QString DeleteOrg(const QString &orgId)
{
    if (!OpenDataSet(exec(), QStringLiteral("select ID from s_org where ParentID = :ID"), {{QStringLiteral(":ID"), orgId}})
             .IsEmpty())
        return QStringLiteral("此部门包含下级部门不能删除");
    if (!OpenDataSet(exec(), QStringLiteral("select ID from s_user where OwnerOrgID = :ID"),
                     {{QStringLiteral(":ID"), orgId}})
             .IsEmpty())
        return QStringLiteral("此部门下包含人员不能删除");
    // The delete names the state it was checked in, and the department's default group goes with it.
    TSqlInfoList list;
    // The group goes before the department, because its sub-select reads OrgDefRuleGroupID from
    // the department row; in the other order it would find nothing to delete.
    list.Add(statement(QStringLiteral("delete from s_md_rule_group where (GroupType = 0) and (ID in (select "
                                      "OrgDefRuleGroupID from s_org where ID = :ID))"),
                       orgId));
    // A user or sub-department added after the two queries above makes this match no row. A
    // department whose ParentID is empty or null is not matched either.
    TSqlInfo *row = statement(QStringLiteral("delete from s_org where (ID = :ID) and (ParentID <> '') and not exists "
                                             "(select 1 from s_user where OwnerOrgID = :ID) and not exists (select 1 "
                                             "from s_org c where c.ParentID = :ID)"),
                              orgId);
    // With no department row deleted, the transaction fails and the default group stays as well.
    row->SetMinRowsAffected(1);
    list.Add(row);
    exec().ExecTransaction(list);
    return QString();
}

QString DeleteUser(const QString &userId, const QString &name)
{
    if (userId.compare(AdminId, Qt::CaseInsensitive) == 0)
        return QStringLiteral("系统管理员不能删除");
    if (userId.compare(SessionServices()->CurrUser().ID, Qt::CaseInsensitive) == 0)
        return QStringLiteral("不能删除当前登录的用户");
    if (!OpenDataSet(exec(), QStringLiteral("select ID from s_customer where OwnerUserID = :ID"),
                     {{QStringLiteral(":ID"), userId}})
             .IsEmpty())
        return QLatin1Char('[') + name + QStringLiteral("]名下有客户,无法删除!");
    // Memberships and user go together: if the user has gained a customer since the query, the
    // second statement affects no row and the memberships are kept.
    TSqlInfoList list;
    list.Add(statement(QStringLiteral("delete from s_mdgroup_user where UserID = :ID"), userId));
    TSqlInfo *row = statement(QStringLiteral("delete from s_user where (ID = :ID) and not exists (select 1 from "
                                             "s_customer where OwnerUserID = :ID)"),
                              userId);
    row->SetMinRowsAffected(1);
    list.Add(row);
    exec().ExecTransaction(list);
    return QString();
}

void MoveUser(const QString &userId, const QString &orgId, const QString &orgCaption)
{
    // Unlike the delete functions, which return their refusal as text, this one throws, so a
    // caller has to catch it.
    if (userId.compare(AdminId, Qt::CaseInsensitive) == 0)
        throw TMhRegError(1, 0, QStringLiteral("系统管理员的所属部门不能更改"));
    TSqlInfoList list;
    TSqlInfo *row = statement(
        QStringLiteral("update s_user set OwnerOrgID = :Org, OwnerOrgIDValues = :Caption where ID = :ID"), userId);
    row->GetParams()->Add(QStringLiteral(":Org"), orgId);
    row->GetParams()->Add(QStringLiteral(":Caption"), orgCaption);
    row->SetMinRowsAffected(1);
    list.Add(row);
    exec().ExecTransaction(list);
}

TClientDataSet RuleGroupsInScope(const QString &queryDeptIds)
{
    const QStringList own = IdListItems(queryDeptIds);
    QStringList inScope;
    TClientDataSet orgs = OpenDataSet(exec(), QStringLiteral("select ID,ParentNo from s_org"));
    for (orgs.First(); !orgs.Eof(); orgs.Next()) {
        // ParentNo is searched for the query ids as text, so a department is in scope when any of
        // them occurs in its path. The break adds a department once even if several ids match.
        for (const QString &id : own) {
            if (orgs.AsString("ParentNo").contains(id, Qt::CaseInsensitive)) {
                inScope << orgs.AsString("ID");
                break;
            }
        }
    }
    TClientDataSet groups =
        OpenDataSet(exec(), QStringLiteral("select %1 from s_md_rule_group order by GroupType,Serial").arg(GroupColumns));
    // One applicable department in scope is enough to show a group. When inScope is empty, no
    // group passes.
    groups.SetFilter([inScope](const TDataRow &row) {
        for (const QString &id : IdListItems(row.AsString(QStringLiteral("ApplyDepIds")))) {
            if (inScope.contains(id, Qt::CaseInsensitive))
                return true;
        }
        return false;
    });
    groups.SetFiltered(true);
    return groups;
}

TClientDataSet RuleGroupsOfDept(const QString &deptId)
{
    // ApplyDepIds holds several ids in one text, hence the match on a part of it; the wildcards
    // belong to the bound value, not to the statement.
    return OpenDataSet(exec(),
                       QStringLiteral("select %1 from s_md_rule_group where ApplyDepIds Like :Dept order by "
                                      "GroupType,Serial")
                           .arg(GroupColumns),
                       {{QStringLiteral(":Dept"), QLatin1Char('%') + deptId + QLatin1Char('%')}});
}

void DeleteRuleGroup(const QString &groupId)
{
    TSqlInfoList list;
    list.Add(statement(QStringLiteral("delete from s_mdgroup_user where MdGroupID = :ID"), groupId));
    // A group whose GroupType is not 1 is not matched, which fails the transaction and so keeps
    // the memberships named in the statement before.
    TSqlInfo *row =
        statement(QStringLiteral("delete from s_md_rule_group where (ID = :ID) and (GroupType = 1)"), groupId);
    row->SetMinRowsAffected(1);
    list.Add(row);
    exec().ExecTransaction(list);
}

} // namespace orgpage
