#pragma once

#include "mhExport.h"

#include <QTreeWidget>
#include <functional>
#include <memory>

class TRcGroupItem;
class TRcGroups;

// The tree of a classification: a node per group of records with its count, the first group field's groups
// at the top; a node's subgroups are counted the first time it is opened. The nodes point into the groups
// the tree keeps.
class MH_EXPORT TRcSortTree : public QTreeWidget
{
    Q_OBJECT
public:
    using TNodeText = std::function<QString(const TRcGroupItem &)>;
    // Fills the counts of one level of groups.
    using TCounter = std::function<void(TRcGroups &)>;

    TRcSortTree(QWidget *owner, TNodeText nodeText);
    ~TRcSortTree() override;

    // Counts Groups with Counter, which later counts the subgroups too, and shows them; groups over no
    // field leave the tree empty.
    void ShowGroups(std::unique_ptr<TRcGroups> groups, TCounter counter);
    // Counts and shows the node's subgroups once, and opens it.
    void Open(QTreeWidgetItem *node);

    static TRcGroupItem *GroupOf(const QTreeWidgetItem *node);
    // 0 for a group of the first field, 1 for its subgroups, and so on.
    static int LevelOf(const QTreeWidgetItem *node);

private:
    void addNodes(QTreeWidgetItem *parent, TRcGroups &groups);

    TNodeText m_nodeText;
    TCounter m_counter;
    std::unique_ptr<TRcGroups> m_groups;
};
