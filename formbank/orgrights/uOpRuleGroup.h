#pragma once

#include "mhDataSet.h"
#include "mhExport.h"

#include <QDomDocument>
#include <QString>

class TGrantLimit;

// A new id of the rights tables: a GUID in braces, upper case.
MH_EXPORT QString NewRightsId();

// Raises TMhRegError 904 unless every id of the rights XML's scope lists is a quoted braced GUID: the rule
// handler pastes them into SQL at every member's login.
MH_EXPORT void CheckRuleIds(const QDomDocument &rule);

// One operation-right group (s_md_rule_group) and its members (s_mdgroup_user): what the group editor
// reads, checks and writes.
class MH_EXPORT TOpRuleGroup
{
public:
    // A blank id is a new group; another id is read (TMhRegError when it does not exist).
    explicit TOpRuleGroup(const QString &groupId);

    QString ID;
    QString Name;
    QString ApplyDepIds;
    QString ApplyDepNames;
    QString Remark;
    bool Actived = true;
    bool CanModify = false;
    QString CreateUserID;
    int GroupType = 1;
    // The stored right-group XML, null when the group has none.
    QDomDocument Rule;

    bool Existing() const { return m_existing; }
    bool DepartmentGroup() const { return m_existing && GroupType == 0; }

    // Whether a user may change the group's rights: a new group yes; an ordinary group when others may
    // change it or the user made it; a department group only for a manager of that department.
    static bool MayEditRights(bool existing, bool departmentGroup, bool canModify, const QString &creatorId,
                              const QString &userId, const QString &applyDepIds, const QString &mgrDepIds);
    // The same for the current user.
    bool MayEditRights() const;

    // The messages that stop a save, each followed by a carriage return; empty when it may be saved.
    QString Validate() const;
    // Stores the group with that right-group XML in one statement: a new group becomes an ordinary group
    // made by the current user; an existing one keeps its creator and type, and must still be there.
    // Refuses rights beyond Limit that the stored group did not hold already.
    void Save(const QDomDocument &rule, const TGrantLimit &limit);

    // The members: the department's users for a department group, else the users of s_mdgroup_user (ID,
    // Name, OwnerOrgIDValues).
    TClientDataSet Members() const;
    // Makes the user a member at once; the group's rights must lie within Limit.
    void AddMember(const QString &userId, const TGrantLimit &limit);
    void RemoveMember(const QString &userId);

private:
    bool m_existing = false;
};
