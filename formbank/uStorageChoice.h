#pragma once

#include "mhExport.h"

#include "mhDataSet.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The warehouse tree of the storage picker without widgets: which warehouse is under which, which the
// current user may choose, and the picker's answer.
class MH_EXPORT TStorageChoice
{
public:
    // 0 not selectable, 1 selectable, 2 chosen.
    struct TNode {
        QString ID, ParentID, Name, ParentNo;
        int TreeLevel = 0;
        int Parent = -1; // index of the parent node, -1 at the top
        int State = 0;
    };

    // Rows of s_Storage in the cache's order (ID, ParentID, Name, ParentNo, TreeLevel); QueryIds the user's
    // query warehouses ('a','b'); Selected the preselection (quoted or bare ids). A warehouse below a
    // selectable one is selectable.
    void Load(const TClientDataSet &storages, const QString &queryIds, const QString &selected);

    const QVector<TNode> &Nodes() const { return m_nodes; }
    void SetState(int node, int state) { m_nodes[node].State = state; }

    // Every chosen node in tree order: ids 'a','b' and names [A],[B]; empty when none is chosen.
    void MultiResult(QString &ids, QString &names) const;

private:
    QVector<TNode> m_nodes;
};
