#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class TClientDataSet;

// A tree of rows (ID, ParentID) whose nodes carry an access mark: a node is marked when its id is in the
// current user's id list for that tree or its parent is marked. Unmarked nodes are shown; actions refuse
// them.
struct TMarkedRow {
    int Row = 0;
    // Index of the parent among the rows before it, -1 for a top node (no parent found).
    int Parent = -1;
    bool Marked = false;
};

// The rows in dataset order (parents first, as TreeLevel, Serial orders them); MarkIds is an id list
// ('a','b') whose ids count whole.
std::vector<TMarkedRow> MarkedRows(const TClientDataSet &dataSet, const QString &markIds);

// One node per row under its parent: Columns gives a row's texts, the mark is the node's image index (1
// marked, 0 not). The nodes come back in row order.
QList<QTreeWidgetItem *> FillMarkedTree(QTreeWidget *tree, const TClientDataSet &dataSet, const QString &markIds,
                                        const std::function<QStringList(int row)> &columns);
bool IsMarked(const QTreeWidgetItem *node);
