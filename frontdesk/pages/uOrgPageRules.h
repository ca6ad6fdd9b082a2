#pragma once

#include <QString>
#include <QStringList>

class TClientDataSet;

// What the departments-and-users page and the right-groups page do to the database, without widgets.
namespace orgpage
{

// The ids of the department with that path and of every department below it.
QStringList SubtreeDeptIds(const TClientDataSet &orgs, const QString &parentNo);
// Lets the user dataset show only the users of those departments.
void ShowUsersOf(TClientDataSet &users, const QStringList &deptIds);

// A department is deleted only while it has no sub-department and no user, whatever a list shows; the
// refusal message, empty when it was deleted.
QString DeleteOrg(const QString &orgId);
// A user is deleted unless he is the built-in administrator, the current user himself or owns customers;
// the refusal message, empty when he was deleted.
QString DeleteUser(const QString &userId, const QString &name);
// Moves a user into a department.
void MoveUser(const QString &userId, const QString &orgId, const QString &orgCaption);

// The groups that apply to at least one department within the query departments (an id list), department
// groups first; the groups whose applicable departments name that department.
TClientDataSet RuleGroupsInScope(const QString &queryDeptIds);
TClientDataSet RuleGroupsOfDept(const QString &deptId);
// Deletes an ordinary group and its memberships in one transaction; the built-in ones stay.
void DeleteRuleGroup(const QString &groupId);

} // namespace orgpage
