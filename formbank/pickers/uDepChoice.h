#pragma once

#include "mhExport.h"

#include "uRightTree.h"

#include <QVariant>

// The department picker without widgets: the department tree in the current user's query scope and the
// picker's answers. A refused answer raises TMhRegError (information kind) with the message for the user.
class MH_EXPORT TDepChoice
{
public:
    // Orgs: the departments (s_org rows by TreeLevel, Serial); AllowedDepIds the user's query departments
    // ('a','b'); Chosen the caller's ids, chosen where selectable.
    void Load(const TClientDataSet &orgs, const QString &allowedDepIds, const QString &chosen);

    TRightTree &Tree() { return m_tree; }
    const TRightTree &Tree() const { return m_tree; }

    // Set by the answers.
    QString Ids, Names, ChosenParentNo;
    int ChosenTreeLevel = 0;
    QVariant ExtraValue;

    // One department: its bare id, its caption and, with ExtraFieldName, that column of its row (else the
    // caption). Raises "请选择部门" without a node, "您没有足够权限选择此部门" for a locked one.
    void ChooseOne(int node, const QString &extraFieldName);
    // The chosen nodes: 'a','b' and [A],[B]; with ExtraFieldName the column's non-null values of those
    // departments ','-joined, else the names. Raises "请选择部门" when none is chosen.
    void ChooseChecked(const QString &extraFieldName);

private:
    TClientDataSet m_orgs;
    TRightTree m_tree;
};
