#pragma once

#include "mhExport.h"

#include "uRightTree.h"

#include <QStringList>
#include <QVariant>

// The user picker without widgets: the department tree in the current user's query scope, the users a
// department shows (its own and those of every department below it), the users chosen so far (kept by
// id, whichever department is shown) and the picker's answers. A refused answer raises TMhRegError
// (information kind) with the message for the user.
class MH_EXPORT TDepUserChoice
{
public:
    // Orgs: s_org rows by TreeLevel, Serial; Users: the users the current user may query (ID, Code, Name,
    // OwnerOrgID, OwnerOrgIDValues and any further columns); AllowedDepIds the user's query departments.
    void Load(const TClientDataSet &orgs, const TClientDataSet &users, const QString &allowedDepIds);

    const TRightTree &Tree() const { return m_tree; }
    // The users of the department node and of the departments whose path (ParentNo) begins with its path,
    // in the users' order.
    TClientDataSet UsersOf(int depNode) const;

    // The chosen users' ids in the order they were chosen.
    const QStringList &Chosen() const { return m_chosen; }
    bool IsChosen(const QString &userId) const;
    void SetChosen(const QString &userId, bool chosen);
    void AppendIdList(const QString &userId) { SetChosen(userId, true); }

    // Set by the answers.
    QString Ids, Names, OrgIds, OrgNames;
    QVariant ExtraValue;

    // One user (by id): bare id, name, department id and name, and the ExtraFieldName column ("Name" when
    // empty). Raises "请选择人员" without a user.
    void ChooseOne(const QString &userId, const QString &extraFieldName);
    // The chosen users in the users' order: 'a','b', names and the ExtraFieldName column's non-null values
    // ','-joined (JoinListValues). A chosen id that is not among the users stays in Ids, after the others.
    // Raises "请选择人员" when none is chosen.
    void ChooseChosen(const QString &extraFieldName);
    // "选择空值": every answer empty.
    void ChooseNone();

private:
    TClientDataSet m_orgs;
    TClientDataSet m_users;
    TRightTree m_tree;
    QStringList m_chosen;
};
