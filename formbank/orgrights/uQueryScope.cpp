/*
 * Builds a tree of departments with check states, lets whole departments or single users be chosen
 * in it, and turns the choice back into quoted id lists with their names. Build has to run first
 * and fills m_depts, which owns the departments; Parent and Children are plain pointers into it
 * and die with the next Build. A caller that changes a State passes the department to
 * StateChanged, while ChooseUsers handles the opposite case. Collect finally walks the tree and
 * reads what these left behind.
 */
#include "uQueryScope.h"

#include "mhDataSet.h"
#include "umhUtils.h"

#include <QHash>
#include <functional>

namespace
{

bool containsId(const QStringList &ids, const QString &id)
{
    return ids.contains(id, Qt::CaseInsensitive);
}

QString quoted(const QStringList &ids)
{
    QStringList out;
    for (const QString &id : ids)
        out << QLatin1Char('\'') + id + QLatin1Char('\'');
    return out.join(',');
}

} // namespace

// Rows of orgs must list a parent before its children, because the parent is looked up among the
// rows already read; a department whose parent has not been met becomes a top one.
void TQueryScope::Build(TClientDataSet orgs, TClientDataSet queryUsers, const QString &ownDeptIds,
                        const QString &deptIds, const QString &userIds)
{
    m_depts.clear();
    m_users.clear();
    for (queryUsers.First(); !queryUsers.Eof(); queryUsers.Next())
        m_users.push_back({queryUsers.AsString("ID"), queryUsers.AsString("Name"), queryUsers.AsString("OwnerOrgID")});
    const QStringList own = IdListItems(ownDeptIds);
    const QStringList given = IdListItems(deptIds);
    const QStringList chosen = IdListItems(userIds);
    QHash<QString, TDept *> byId;
    for (orgs.First(); !orgs.Eof(); orgs.Next()) {
        auto dept = std::make_unique<TDept>();
        dept->ID = orgs.AsString("ID");
        dept->Caption = orgs.AsString("Caption");
        // Keys are lower-cased on both sides so that ids match without regard to case; an unknown
        // or blank parent gives null.
        dept->Parent = byId.value(orgs.AsString("ParentID").toLower());
        if (dept->Parent)
            dept->Parent->Children.push_back(dept.get());
        dept->State = containsId(own, dept->ID) ? qsUnticked : qsNone;
        // Below a selectable department a department is selectable, below a ticked one ticked.
        if (dept->Parent && dept->Parent->State > qsNone)
            dept->State = dept->Parent->State;
        // A given department counts only where the choosing user may select it. With own list A
        // and given list B, where B is not below A, B stays qsNone and Collect will not return it.
        if (dept->State > qsNone && dept->State != qsTicked && containsId(given, dept->ID))
            dept->State = qsTicked;
        QStringList ids, names;
        for (const TUser &u : m_users) {
            if (u.OwnerOrgID.compare(dept->ID, Qt::CaseInsensitive) != 0)
                continue;
            dept->HasQueryUsers = true;
            if (containsId(chosen, u.ID)) {
                ids << u.ID;
                names << u.Name;
            }
        }
        dept->UserIds = quoted(ids);
        dept->UserNames = names.join(',');
        byId.insert(dept->ID.toLower(), dept.get());
        m_depts.push_back(std::move(dept));
    }
}

TQueryScope::TDept *TQueryScope::Find(const QString &id) const
{
    for (const auto &d : m_depts) {
        if (d->ID.compare(id, Qt::CaseInsensitive) == 0)
            return d.get();
    }
    return nullptr;
}

QString TQueryScope::CellText(const TDept &dept)
{
    if (dept.State == qsTicked)
        return QStringLiteral("已设置为部门级查询权限");
    if (!dept.UserIds.isEmpty())
        return dept.UserNames;
    if (dept.State == qsNone)
        return dept.HasQueryUsers ? QStringLiteral("仅能选择此部门部分人员")
                                  : QStringLiteral("没有足够权限选择此部门及相关人员");
    return QStringLiteral("可选择部门或人员");
}

bool TQueryScope::UserCellEditable(const TDept &dept)
{
    return dept.State != qsNone || dept.HasQueryUsers;
}

std::vector<TQueryScope::TUser> TQueryScope::UsersOf(const TDept &dept) const
{
    std::vector<TUser> users;
    for (const TUser &u : m_users) {
        if (u.OwnerOrgID.compare(dept.ID, Qt::CaseInsensitive) == 0)
            users.push_back(u);
    }
    return users;
}

void TQueryScope::StateChanged(TDept &dept)
{
    if (dept.State == qsTicked) {
        dept.UserIds.clear();
        dept.UserNames.clear();
    }
}

bool TQueryScope::ChooseUsers(TDept &dept, const QStringList &ids)
{
    QStringList kept, names;
    // Going through UsersOf drops ids that belong to another department or are outside the
    // permitted users, and keeps the build order.
    for (const TUser &u : UsersOf(dept)) {
        if (containsId(ids, u.ID)) {
            kept << u.ID;
            names << u.Name;
        }
    }
    dept.UserIds = quoted(kept);
    dept.UserNames = names.join(',');
    // Only a ticked or grey department falls back to unticked. One out of reach stays qsNone even
    // though some of its users are chosen.
    if (kept.isEmpty() || dept.State == qsNone || dept.State == qsUnticked)
        return false;
    dept.State = qsUnticked;
    return true;
}

void TQueryScope::Collect(QString &deptIds, QString &deptNames, QString &userIds, QString &userNames) const
{
    QStringList dIds, dNames, uIds, uNames;
    std::function<void(const std::vector<TDept *> &)> walk = [&](const std::vector<TDept *> &level) {
        for (const TDept *d : level) {
            if (d->State == qsTicked) {
                dIds << QLatin1Char('\'') + d->ID + QLatin1Char('\'');
                dNames << QLatin1Char('[') + d->Caption + QLatin1Char(']');
                // A ticked department covers those below it, so its subtree is not walked and no
                // user or department there is listed.
                continue;
            }
            if (!d->UserIds.isEmpty()) {
                // UserIds is already a quoted, comma-joined list, so joining the lists gives one
                // flat list: 'u1','u2' and 'u3' become 'u1','u2','u3'.
                uIds << d->UserIds;
                uNames << d->UserNames;
            }
            walk(d->Children);
        }
    };
    std::vector<TDept *> tops;
    for (const auto &d : m_depts) {
        if (!d->Parent)
            tops.push_back(d.get());
    }
    walk(tops);
    deptIds = dIds.join(',');
    deptNames = dNames.join(',');
    userIds = uIds.join(',');
    userNames = uNames.join(',');
}
