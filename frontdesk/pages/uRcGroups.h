#pragma once

#include "umhFilter.h"

#include <QDomDocument>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// Record groups of a record page, free of widgets: the user's own tree of groups for one sheet (or, with
// the system option GroupSetPublic = 1, one tree every user shares), stored as scrambled XML (root
// RcGroupRoot) in s_user_md_config.RcGroupStream under the user's id or "PublicSet"; the records in
// each group (s_rcgrouprlt) counted under the user's rights; the filter that lists a group. A shared
// tree changes only for users with right 20 of the module. Every value is bound.

// The data of one group.
struct TRcGroupInfo {
    QString Caption;
    QString ID;
    // The last counted total: the group's own records and those of all groups below it.
    int Count = 0;
};

class TRcGroupNode
{
public:
    TRcGroupInfo Info;
    TRcGroupNode *Parent = nullptr;
    std::vector<std::unique_ptr<TRcGroupNode>> Children;

    // Caption + "【" + Count + "】".
    QString Text() const;
    // This group's id, then those of every group below it, depth first.
    QStringList SubtreeIds() const;
};

class TRcGroupTree
{
public:
    // MayEditShared: whether the user has right 20 of the page's module.
    TRcGroupTree(const QString &mdSheetId, const QString &rcIdentifier, const QString &tableName,
                 std::function<bool()> mayEditShared);

    // GroupSetPublic, read when the tree is loaded.
    bool IsPublic() const { return m_public; }
    // New, rename, delete and moving groups: always for an own tree, with right 20 for a shared one.
    bool CanEdit() const;

    // The stored tree (from the settings cache), then a count. Without a stored tree it is empty.
    void Load();
    // Counts the records of every group as the user may see them and sets each node's total.
    void Count();

    // The groups at the top.
    const std::vector<std::unique_ptr<TRcGroupNode>> &Roots() const { return m_root.Children; }
    TRcGroupNode *Find(const QString &id);

    // The tree changes, each stored at once; refused (TMhRegError) for a shared tree without right 20. A
    // change that stores nothing raises TMhRegError and puts the stored tree in place of this one (with
    // new nodes: only ids found before stay valid).
    // A new group "新建分组" under Parent (at the top for nullptr).
    TRcGroupNode *AddGroup(TRcGroupNode *parent);
    void Rename(TRcGroupNode *node, const QString &caption);
    // The group with the groups below it; their records stay in s_rcgrouprlt and count nowhere.
    void Remove(TRcGroupNode *node);
    // Node becomes the last child of NewParent (the top for nullptr); false, with nothing changed, for a
    // move into itself or below itself.
    bool Move(TRcGroupNode *node, TRcGroupNode *newParent);

    // The records (ids) leave their groups of this sheet (only the user's own unless shared) and join
    // Group; then the tree is counted again.
    void AddRecords(const QStringList &recordIds, const TRcGroupNode &group);

    // The records of the group and of every group below it (rule off, no paging).
    std::unique_ptr<TRcFilter> GroupFilter(const TRcGroupNode &group) const;

    // The stored document of the tree.
    QDomDocument ToXml() const;

private:
    void requireEdit() const;
    void save();
    void readXml(const QDomDocument &doc);

    QString m_mdSheetId;
    QString m_rcIdentifier;
    QString m_tableName;
    std::function<bool()> m_mayEditShared;
    bool m_public = false;
    TRcGroupNode m_root;
};
