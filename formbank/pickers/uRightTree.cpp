/*
 * Turns a flat tree table into a node list in row order, in which a node carries its parent's
 * index and a state. Load builds the list in one pass and settles selectability and preselection;
 * later changes go through SetState and are read back by FirstChosen and MultiResult. Indexes are
 * positions in that list, so they hold until the next Load.
 */
#include "uRightTree.h"

#include "umhUtils.h"

void TRightTree::Load(const TClientDataSet &rows, const QString &nameField, const QString &allowedIds,
                      const QString &chosen)
{
    m_nodes.clear();
    const QStringList allowed = IdListItems(allowedIds), picked = IdListItems(chosen);
    TClientDataSet ds(rows);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TNode n;
        n.ID = ds.AsString(QStringLiteral("ID"));
        n.ParentID = ds.AsString(QStringLiteral("ParentID"));
        n.Name = ds.AsString(nameField);
        n.ParentNo = ds.AsString(QStringLiteral("ParentNo"));
        n.TreeLevel = int(ds.AsInteger(QStringLiteral("TreeLevel")));
        // Rows must come parent first: a parent not read yet gives -1 and passes nothing down.
        // With a > b > c and only b allowed, a gets 0, b 1 and c 1.
        if (!n.ParentID.isEmpty())
            n.Parent = IndexOf(n.ParentID);
        const bool parentOpen = n.Parent >= 0 && m_nodes[n.Parent].State > 0;
        n.State = allowed.contains(n.ID, Qt::CaseInsensitive) || parentOpen ? 1 : 0;
        if (n.State == 1 && picked.contains(n.ID, Qt::CaseInsensitive))
            n.State = 2;
        m_nodes << n;
    }
}

int TRightTree::IndexOf(const QString &id) const
{
    for (int i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].ID.compare(id, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TRightTree::FirstChosen() const
{
    for (int i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].State == 2)
            return i;
    return -1;
}

void TRightTree::MultiResult(QString &ids, QString &names) const
{
    QStringList i, n;
    for (const TNode &node : m_nodes)
        if (node.State == 2) {
            i << QLatin1Char('\'') + node.ID + QLatin1Char('\'');
            n << QLatin1Char('[') + node.Name + QLatin1Char(']');
        }
    ids = i.join(QLatin1Char(','));
    names = JoinListValues(n);
}
