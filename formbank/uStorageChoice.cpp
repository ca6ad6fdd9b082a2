/*
 * Builds the warehouse tree as a flat node list and turns the chosen nodes into quoted ids and
 * bracketed names. Load works in one pass and gives each node a state: 0 not available, 1
 * available, 2 chosen; MultiResult reports only those in state 2.
 */
#include "uStorageChoice.h"

#include "umhUtils.h"

namespace
{

bool containsId(const QStringList &ids, const QString &id)
{
    return ids.contains(id, Qt::CaseInsensitive);
}

} // namespace

void TStorageChoice::Load(const TClientDataSet &storages, const QString &queryIds, const QString &selected)
{
    m_nodes.clear();
    const QStringList query = IdListItems(queryIds), chosen = IdListItems(selected);
    TClientDataSet rows(storages);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TNode n;
        n.ID = rows.AsString(QStringLiteral("ID"));
        n.ParentID = rows.AsString(QStringLiteral("ParentID"));
        n.Name = rows.AsString(QStringLiteral("Name"));
        n.ParentNo = rows.AsString(QStringLiteral("ParentNo"));
        n.TreeLevel = int(rows.AsInteger(QStringLiteral("TreeLevel")));
        // Only rows already added are searched, so a parent has to come before its children for
        // the link and the inherited right to work.
        for (int i = 0; i < m_nodes.size() && !n.ParentID.isEmpty(); ++i)
            if (m_nodes[i].ID.compare(n.ParentID, Qt::CaseInsensitive) == 0) {
                n.Parent = i;
                break;
            }
        // Any state above 0 passes down: with only A in queryIds, its child B gets 1, and so does
        // B's child C.
        const bool parentOpen = n.Parent >= 0 && m_nodes[n.Parent].State > 0;
        n.State = containsId(query, n.ID) || parentOpen ? 1 : 0;
        // A preselected id that is not available stays at 0 and so never reaches MultiResult.
        if (n.State == 1 && containsId(chosen, n.ID))
            n.State = 2;
        m_nodes << n;
    }
}

void TStorageChoice::MultiResult(QString &ids, QString &names) const
{
    QStringList i, n;
    for (const TNode &node : m_nodes)
        if (node.State == 2) {
            i << QLatin1Char('\'') + node.ID + QLatin1Char('\'');
            n << QLatin1Char('[') + node.Name + QLatin1Char(']');
        }
    ids = i.join(QLatin1Char(','));
    names = n.join(QLatin1Char(','));
}
