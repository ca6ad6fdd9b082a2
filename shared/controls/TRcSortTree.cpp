/*
 * Fills the tree one level at a time: ShowGroups takes over the groups, counts the top level and
 * adds its nodes, and Open does the same for a node's subgroups. Each node stores the raw address
 * of its group, so the nodes have to be cleared before the groups are replaced or freed.
 * ShowGroups must run before Open, which relies on the counter kept there.
 */
#include "TRcSortTree.h"

#include "umhFilter.h"

namespace
{

constexpr int GroupRole = Qt::UserRole + 1;
constexpr int CountedRole = Qt::UserRole + 2;

} // namespace

TRcSortTree::TRcSortTree(QWidget *owner, TNodeText nodeText) : QTreeWidget(owner), m_nodeText(std::move(nodeText))
{
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

TRcSortTree::~TRcSortTree()
{
    // The nodes go before the groups they point into.
    clear();
}

void TRcSortTree::ShowGroups(std::unique_ptr<TRcGroups> groups, TCounter counter)
{
    clear();
    m_groups = std::move(groups);
    m_counter = std::move(counter);
    if (m_groups->GroupFields().isEmpty())
        return;
    m_counter(*m_groups);
    addNodes(nullptr, *m_groups);
}

void TRcSortTree::Open(QTreeWidgetItem *node)
{
    TRcGroupItem *group = GroupOf(node);
    if (!group)
        return;
    // CountedRole is needed beside the child count: a group whose subgroups came out empty still
    // has no children and would be counted again at each opening. With one group field or none
    // there is no further level to fetch.
    if (node->childCount() == 0 && !node->data(0, CountedRole).toBool() && group->GroupFields().size() > 1) {
        node->setData(0, CountedRole, true);
        m_counter(group->Children());
        addNodes(node, group->Children());
    }
    node->setExpanded(true);
}

TRcGroupItem *TRcSortTree::GroupOf(const QTreeWidgetItem *node)
{
    return node ? reinterpret_cast<TRcGroupItem *>(node->data(0, GroupRole).value<quintptr>()) : nullptr;
}

int TRcSortTree::LevelOf(const QTreeWidgetItem *node)
{
    int level = 0;
    for (const QTreeWidgetItem *p = node->parent(); p; p = p->parent())
        ++level;
    return level;
}

void TRcSortTree::addNodes(QTreeWidgetItem *parent, TRcGroups &groups)
{
    for (int i = 0; i < groups.Count(); ++i) {
        TRcGroupItem *group = groups.GetItem(i);
        auto *node = parent ? new QTreeWidgetItem(parent, {m_nodeText(*group)})
                            : new QTreeWidgetItem(this, {m_nodeText(*group)});
        node->setData(0, GroupRole, QVariant::fromValue(reinterpret_cast<quintptr>(group)));
    }
}
