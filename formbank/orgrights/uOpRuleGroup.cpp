/*
 * Reads, checks and writes one right group and its membership rows. The constructor loads the
 * group, and its Rule then serves as the baseline in Save: rights already in it may stay, while
 * new ones must lie within the limit. Save runs all its checks before it builds the statement and
 * updates the object only after the transaction has succeeded. Membership changes go to the
 * database at once, apart from Save, so a group must be stored before users can be added.
 */
#include "uOpRuleGroup.h"

#include "ISessionServices.h"
#include "TMhRegError.h"
#include "corehub.h"
#include "mhOpenDataSet.h"
#include "uGrantLimit.h"
#include "uRuleHandler.h"
#include "umhInfo.h"
#include "umhScramble.h"
#include "umhUtils.h"

#include <QUuid>
#include <functional>

QString NewRightsId()
{
    return QUuid::createUuid().toString().toUpper();
}

// Visits every element below the root at any depth, since scope lists may sit on any level.
void CheckRuleIds(const QDomDocument &rule)
{
    std::function<void(const QDomElement &)> walk = [&](const QDomElement &first) {
        for (QDomElement e = first; !e.isNull(); e = e.nextSiblingElement()) {
            // Called only for the exception it raises on a malformed list; the parsed result is
            // dropped.
            TRuleHandler::ParseIdList(e.attribute(QStringLiteral("QryDeptIDs")), QStringLiteral("查询部门"));
            TRuleHandler::ParseIdList(e.attribute(QStringLiteral("QryUserIDs")), QStringLiteral("查询人员"));
            walk(e.firstChildElement());
        }
    };
    walk(rule.documentElement().firstChildElement());
}

namespace
{

IDBExec &exec()
{
    return *SessionServices()->DbExec();
}

} // namespace

// The id is trimmed, so one of blanks means a new group and leaves the defaults of the header in
// place. An id that finds no row throws, so no half-filled object results.
TOpRuleGroup::TOpRuleGroup(const QString &groupId) : ID(groupId.trimmed())
{
    m_existing = !ID.isEmpty();
    if (!m_existing)
        return;
    TClientDataSet ds = OpenDataSet(exec(), QStringLiteral("select * from s_md_rule_group where id = :ID"),
                                    {{QStringLiteral(":ID"), ID}});
    if (ds.IsEmpty())
        throw TMhRegError(1, 1, QStringLiteral("权限组不存在或已被删除"));
    Name = ds.AsString("Name");
    ApplyDepIds = ds.AsString("ApplyDepIds");
    ApplyDepNames = ds.AsString("ApplyDepNames");
    Remark = ds.AsString("Remark");
    // Only the value 1 counts as yes; 0 or another number reads as no.
    Actived = ds.AsInteger("Actived") == 1;
    CanModify = ds.AsInteger("CanModify") == 1;
    CreateUserID = ds.AsString("CreateUserID");
    GroupType = int(ds.AsInteger("GroupType"));
    LoadXmlFromScrambled(ds.AsString("RuleXml"), Rule);
}

// Works on its arguments alone, so the rule can be asked without a group object or a database.
bool TOpRuleGroup::MayEditRights(bool existing, bool departmentGroup, bool canModify, const QString &creatorId,
                                 const QString &userId, const QString &applyDepIds, const QString &mgrDepIds)
{
    if (!existing)
        return true;
    // The blank test is needed because contains() is true for an empty string, which would let
    // everyone in. Otherwise the group's quoted id must occur in the manager's list: '{A}' is
    // found in '{A}','{B}'.
    if (departmentGroup)
        return !applyDepIds.trimmed().isEmpty() && mgrDepIds.contains(applyDepIds.trimmed(), Qt::CaseInsensitive);
    // CanModify opens the group to everyone; without it only the creator passes, compared without
    // regard to case.
    return canModify || creatorId.compare(userId, Qt::CaseInsensitive) == 0;
}

bool TOpRuleGroup::MayEditRights() const
{
    QString mgr;
    ag_CurrUsMgrDepIds(mgr);
    return MayEditRights(m_existing, DepartmentGroup(), CanModify, CreateUserID, SessionServices()->CurrUser().ID,
                         ApplyDepIds, mgr);
}

QString TOpRuleGroup::Validate() const
{
    // Both checks add to the text, so a user who left both fields blank sees both messages at
    // once.
    QString text;
    if (Name.trimmed().isEmpty())
        text += QStringLiteral("请输入名称\r");
    if (ApplyDepNames.trimmed().isEmpty())
        text += QStringLiteral("请至少选择一个适用部门\r");
    return text;
}

// Input, permission, id format and limit are checked in that order, each throwing before anything
// is written. A failed save therefore leaves both the row and this object as they were.
void TOpRuleGroup::Save(const QDomDocument &rule, const TGrantLimit &limit)
{
    const QString problems = Validate();
    if (!problems.isEmpty())
        throw TMhRegError(1, 0, problems);
    if (!MayEditRights())
        throw TMhRegError(1, 0, QStringLiteral("权限组设置只读，仅可编辑组成员"));
    TRuleHandler::ParseIdList(ApplyDepIds, QStringLiteral("适用部门"));
    CheckRuleIds(rule);
    // Rule still holds the XML as read or last saved, so rights already in the group are not
    // refused even when the editor lacks them himself.
    const QString excess = limit.Excess(rule, Rule);
    if (!excess.isEmpty())
        throw TMhRegError(1, 0, excess);

    const TUserInfo &user = SessionServices()->CurrUser();
    auto *sql = new TSqlInfo;
    if (m_existing) {
        // The creator stays who made the group; the update must find the group it read.
        sql->SetSql(QStringLiteral("update s_md_rule_group set Name = :Name, ApplyDepIds = :ApplyDepIds, "
                                   "ApplyDepNames = :ApplyDepNames, Remark = :Remark, Actived = :Actived, "
                                   "CanModify = :CanModify, RuleXml = :RuleXml where id = :ID"));
        sql->SetMinRowsAffected(1);
    } else {
        // The type is fixed at 1, an ordinary group. The update above touches neither type nor
        // creator.
        sql->SetSql(QStringLiteral("insert into s_md_rule_group (ID, Name, ApplyDepIds, ApplyDepNames, Remark, "
                                   "Actived, CanModify, RuleXml, CreateUserID, CreateUserName, GroupType) values "
                                   "(:ID, :Name, :ApplyDepIds, :ApplyDepNames, :Remark, :Actived, :CanModify, "
                                   ":RuleXml, :CreateUserID, :CreateUserName, 1)"));
        sql->GetParams()->Add(QStringLiteral(":CreateUserID"), user.ID);
        sql->GetParams()->Add(QStringLiteral(":CreateUserName"), user.Name);
    }
    // The new id stays in a local variable until the transaction is through. Were ID set here, a
    // failed insert would leave an id that belongs to no row.
    const QString id = m_existing ? ID : NewRightsId();
    TParameList &p = *sql->GetParams();
    p.Add(QStringLiteral(":ID"), id);
    p.Add(QStringLiteral(":Name"), Name.trimmed());
    p.Add(QStringLiteral(":ApplyDepIds"), ApplyDepIds);
    p.Add(QStringLiteral(":ApplyDepNames"), ApplyDepNames);
    p.Add(QStringLiteral(":Remark"), Remark);
    p.Add(QStringLiteral(":Actived"), Actived ? 1 : 0);
    p.Add(QStringLiteral(":CanModify"), CanModify ? 1 : 0);
    p.Add(QStringLiteral(":RuleXml"), SaveXmlToScrambled(rule));
    TSqlInfoList list;
    list.Add(sql);
    exec().ExecTransaction(list);
    // From here on the object counts as stored, so a second Save updates the same row instead of
    // inserting another.
    if (!m_existing) {
        ID = id;
        CreateUserID = user.ID;
        GroupType = 1;
        m_existing = true;
    }
    // QDomDocument copies share their nodes, so a deep copy is taken. With a plain assignment,
    // later edits to the caller's document would also change the baseline for the next limit
    // check.
    Rule = rule.cloneNode(true).toDocument();
}

// A group not yet stored has no members and gives an empty dataset without a query.
TClientDataSet TOpRuleGroup::Members() const
{
    if (!m_existing)
        return TClientDataSet();
    if (DepartmentGroup()) {
        // Only the first department of the list is used; value(0) gives an empty string when the
        // list has none.
        const QStringList dep = IdListItems(ApplyDepIds);
        return OpenDataSet(exec(),
                           QStringLiteral("select ID,Name,OwnerOrgIDValues from s_user where OwnerOrgID = :Org "
                                          "order by Serial"),
                           {{QStringLiteral(":Org"), dep.value(0)}});
    }
    return OpenDataSet(exec(),
                       QStringLiteral("select ID,Name,OwnerOrgIDValues from s_user where ID in (select UserID "
                                      "from s_mdgroup_user where MdGroupID = :Group) order by Serial"),
                       {{QStringLiteral(":Group"), ID}});
}

void TOpRuleGroup::AddMember(const QString &userId, const TGrantLimit &limit)
{
    // A department group takes its members from s_user.OwnerOrgID, so a row in s_mdgroup_user
    // would not show up in Members.
    if (!m_existing || DepartmentGroup())
        throw TMhRegError(1, 0, QStringLiteral("只能向已保存的权限组添加用户"));
    // Looked up first so that a repeated user gets a clear message and no second row.
    const TClientDataSet there =
        OpenDataSet(exec(),
                    QStringLiteral("select ID from s_mdgroup_user where (MdGroupID = :Group) and (UserID = :User)"),
                    {{QStringLiteral(":Group"), ID}, {QStringLiteral(":User"), userId}});
    if (!there.IsEmpty())
        throw TMhRegError(1, 0, QStringLiteral("选择的用户已经在权限组中"));
    // Joining hands the group's rights to the user.
    if (!Rule.isNull()) {
        // No stored document is passed here, unlike in Save: the user gains the whole group, so
        // each of its rights must lie within the limit, including those it has long held.
        const QString excess = limit.Excess(Rule);
        if (!excess.isEmpty())
            throw TMhRegError(1, 0, excess);
    }
    TSqlInfo sql(QStringLiteral("insert into s_mdgroup_user (ID, MdGroupID, UserID) values (:ID, :Group, :User)"));
    sql.GetParams()->Add(QStringLiteral(":ID"), NewRightsId());
    sql.GetParams()->Add(QStringLiteral(":Group"), ID);
    sql.GetParams()->Add(QStringLiteral(":User"), userId);
    exec().ExecSql(sql);
}

void TOpRuleGroup::RemoveMember(const QString &userId)
{
    TSqlInfo sql(QStringLiteral("delete from s_mdgroup_user where (UserID = :User) and (MdGroupID = :Group)"));
    sql.GetParams()->Add(QStringLiteral(":User"), userId);
    sql.GetParams()->Add(QStringLiteral(":Group"), ID);
    // The error is raised again with its own code and text, put behind a prefix that says which
    // action failed.
    try {
        exec().ExecSql(sql);
    } catch (const TMhRegError &e) {
        throw TMhRegError(e.Code(), 0, QStringLiteral("用户移除失败：") + e.Message());
    }
}
