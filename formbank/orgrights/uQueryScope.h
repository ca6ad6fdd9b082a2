#pragma once

#include "mhExport.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TClientDataSet;

// Whose records the members of a right group may query in one module: whole departments (which cover the
// departments below them) or single users, chosen only from what the choosing user may query himself.
class MH_EXPORT TQueryScope
{
public:
    // Check states of a department: 0 not selectable, 1 unticked, 2 ticked (the whole department), 3 grey.
    enum TState : int { qsNone = 0, qsUnticked = 1, qsTicked = 2, qsGrey = 3 };

    struct TUser {
        QString ID;
        QString Name;
        QString OwnerOrgID;
    };
    struct TDept {
        QString ID;
        QString Caption;
        int State = qsNone;
        // The users chosen in this department: an id list and their names.
        QString UserIds;
        QString UserNames;
        // Whether any user of it may be queried by the choosing user.
        bool HasQueryUsers = false;
        TDept *Parent = nullptr;
        std::vector<TDept *> Children;
    };

    // Orgs: ID, ParentID, Caption in tree order; QueryUsers: ID, Name, OwnerOrgID of the users the choosing
    // user may query; OwnDeptIds: his query departments; DeptIds and UserIds: the scope to show (id lists).
    void Build(TClientDataSet orgs, TClientDataSet queryUsers, const QString &ownDeptIds, const QString &deptIds,
               const QString &userIds);

    // Every department in the order built; the top ones have no parent.
    const std::vector<std::unique_ptr<TDept>> &Depts() const { return m_depts; }
    TDept *Find(const QString &id) const;

    // What the user cell shows: the chosen names, else the department's status.
    static QString CellText(const TDept &dept);
    // Users can be chosen unless the department and all its users are out of reach.
    static bool UserCellEditable(const TDept &dept);
    // The users of the department that may be chosen, in the order given.
    std::vector<TUser> UsersOf(const TDept &dept) const;

    // After a check change: a ticked department stands for all its people, so its single users go.
    static void StateChanged(TDept &dept);
    // The users chosen in the pop-up (ids of UsersOf). Users and the whole department exclude each other: a
    // selectable department is unticked when users are chosen; true when its state changed that way.
    bool ChooseUsers(TDept &dept, const QStringList &ids);

    // The scope: ticked departments (not their sub-departments) and the users chosen elsewhere.
    void Collect(QString &deptIds, QString &deptNames, QString &userIds, QString &userNames) const;

private:
    std::vector<std::unique_ptr<TDept>> m_depts;
    std::vector<TUser> m_users;
};
