#pragma once

#include "mhExport.h"

#include "mhDataSet.h"

#include <QString>
#include <QStringList>
#include <QVector>

// A tree table (ID, ParentID, ParentNo, TreeLevel and a name column, in the cache's order) as the pickers
// show it: which node is under which, which the current user may choose and which are chosen. A node the
// user's own ids name is selectable, and so is every node below a selectable one; the nodes above stay
// locked.
class MH_EXPORT TRightTree
{
public:
    // 0 not selectable, 1 selectable, 2 chosen.
    struct TNode {
        QString ID, ParentID, Name, ParentNo;
        int TreeLevel = 0;
        int Parent = -1; // index of the parent node, -1 at the top
        int State = 0;
    };

    // AllowedIds the user's ids ('a','b'); Chosen the preselection (quoted or bare ids), kept only where
    // selectable.
    void Load(const TClientDataSet &rows, const QString &nameField, const QString &allowedIds,
              const QString &chosen);

    const QVector<TNode> &Nodes() const { return m_nodes; }
    void SetState(int node, int state) { m_nodes[node].State = state; }
    // The node of that id (any letter case), -1 when there is none.
    int IndexOf(const QString &id) const;
    // The first chosen node, -1 when none is.
    int FirstChosen() const;

    // Every chosen node in tree order: ids 'a','b' and names [A],[B] (JoinListValues); empty when none is.
    void MultiResult(QString &ids, QString &names) const;

private:
    QVector<TNode> m_nodes;
};
