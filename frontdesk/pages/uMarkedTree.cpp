/*
 * Turns a flat record set with ID and ParentID columns into a tree in which a mark passes from
 * parent to child. MarkedRows makes one pass over the records, and FillMarkedTree adds one node
 * for each result, so record number, list position and node index agree. The mark is stored under
 * a private data role of column 0, where IsMarked reads it back, and a null node counts as
 * unmarked.
 */
#include "uMarkedTree.h"

#include "mhDataSet.h"
#include "umhUtils.h"

#include <QHash>
#include <QTreeWidget>

namespace
{

constexpr int MarkRole = Qt::UserRole + 0x7c00;

} // namespace

std::vector<TMarkedRow> MarkedRows(const TClientDataSet &dataSet, const QString &markIds)
{
    const QStringList marks = IdListItems(markIds);
    const int idField = dataSet.FieldIndex(QStringLiteral("ID"));
    const int parentField = dataSet.FieldIndex(QStringLiteral("ParentID"));
    std::vector<TMarkedRow> rows;
    QHash<QString, int> byId;
    for (int r = 0; r < dataSet.RecordCount(); ++r) {
        const QString id = dataSet.RowValue(r, idField).toString();
        TMarkedRow row;
        row.Row = r;
        // Only rows already read are in byId, so a child placed before its parent gets -1: it
        // becomes a top node and inherits no mark.
        row.Parent = byId.value(dataSet.RowValue(r, parentField).toString().toLower(), -1);
        row.Marked = marks.contains(id, Qt::CaseInsensitive) || (row.Parent >= 0 && rows.at(size_t(row.Parent)).Marked);
        byId.insert(id.toLower(), int(rows.size()));
        rows.push_back(row);
    }
    return rows;
}

QList<QTreeWidgetItem *> FillMarkedTree(QTreeWidget *tree, const TClientDataSet &dataSet, const QString &markIds,
                                        const std::function<QStringList(int row)> &columns)
{
    QList<QTreeWidgetItem *> nodes;
    for (const TMarkedRow &row : MarkedRows(dataSet, markIds)) {
        auto *node = row.Parent >= 0 ? new QTreeWidgetItem(nodes.at(row.Parent), columns(row.Row))
                                     : new QTreeWidgetItem(tree, columns(row.Row));
        node->setData(0, MarkRole, row.Marked ? 1 : 0);
        if (!row.Marked)
            node->setForeground(0, tree->palette().color(QPalette::Disabled, QPalette::Text));
        nodes << node;
    }
    return nodes;
}

bool IsMarked(const QTreeWidgetItem *node)
{
    return node && node->data(0, MarkRole).toInt() == 1;
}
