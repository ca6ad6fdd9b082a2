/*
 * Keeps a tree of record groups in memory and in step with its stored XML. Load reads the option
 * that selects the shared or the own tree, fetches the document, rebuilds the nodes and counts
 * them. Each structural change checks the edit right, alters the nodes and calls save, which
 * writes the whole tree again or, on failure, restores the stored one and throws. Nodes are owned
 * by their parent's Children, with m_root as a hidden top, so the pointers handed out last only
 * until the tree is read again or their group is removed.
 */
#include "uRcGroups.h"

#include "ISessionServices.h"
#include "TMhRegError.h"
#include "TUserInfo.h"
#include "URcGroupHd.h"
#include "business.h"
#include "mhOpenDataSet.h"
#include "uShellRoutines.h"
#include "umhGlobalRoutines.h"
#include "umhScramble.h"
#include "umhUserMdConfig.h"

#include <QHash>
#include <QUuid>

namespace
{

const QString PublicKey = QStringLiteral("PublicSet");

// Doubles each quote inside the text before wrapping it: a'b becomes 'a''b'.
QString sqlQuoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

void addChildren(TRcGroupNode &parent, const QDomElement &element, int depth)
{
    // Deeper than any tree a user builds; a damaged document cannot exhaust the stack.
    if (depth > 64)
        return;
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        auto node = std::make_unique<TRcGroupNode>();
        node->Info.ID = e.attribute(QStringLiteral("ID"));
        node->Info.Caption = e.attribute(QStringLiteral("Caption"));
        node->Parent = &parent;
        addChildren(*node, e, depth + 1);
        parent.Children.push_back(std::move(node));
    }
}

void writeChildren(const TRcGroupNode &parent, QDomElement &element)
{
    for (const auto &child : parent.Children) {
        // The tag name is derived from the id, but addChildren takes ID and Caption from the
        // attributes and accepts any tag.
        QDomElement e =
            element.ownerDocument().createElement(QStringLiteral("G_") + CompactGuidText(child->Info.ID));
        e.setAttribute(QStringLiteral("ID"), child->Info.ID);
        e.setAttribute(QStringLiteral("Caption"), child->Info.Caption);
        element.appendChild(e);
        writeChildren(*child, e);
    }
}

// Sums from the leaves upwards: a group with 2 own records and two children totalling 3 and 1 gets
// 6. An id missing from own has no records and counts 0.
int total(TRcGroupNode &node, const QHash<QString, int> &own)
{
    int sum = own.value(node.Info.ID, 0);
    for (const auto &child : node.Children)
        sum += total(*child, own);
    node.Info.Count = sum;
    return sum;
}

TRcGroupNode *findIn(TRcGroupNode &node, const QString &id)
{
    if (node.Info.ID == id)
        return &node;
    for (const auto &child : node.Children)
        if (TRcGroupNode *found = findIn(*child, id))
            return found;
    return nullptr;
}

// Takes a node out of its parent and passes ownership to the caller. The node must have a Parent,
// so m_root cannot be given.
std::unique_ptr<TRcGroupNode> detach(TRcGroupNode *node)
{
    auto &siblings = node->Parent->Children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (it->get() == node) {
            // Moved out before the erase, which would otherwise destroy the node and everything
            // below it.
            std::unique_ptr<TRcGroupNode> owned = std::move(*it);
            siblings.erase(it);
            return owned;
        }
    }
    return nullptr;
}

} // namespace

QString TRcGroupNode::Text() const
{
    return Info.Caption + QStringLiteral("【") + QString::number(Info.Count) + QStringLiteral("】");
}

QStringList TRcGroupNode::SubtreeIds() const
{
    QStringList ids{Info.ID};
    for (const auto &child : Children)
        ids << child->SubtreeIds();
    return ids;
}

TRcGroupTree::TRcGroupTree(const QString &mdSheetId, const QString &rcIdentifier, const QString &tableName,
                           std::function<bool()> mayEditShared)
    : m_mdSheetId(mdSheetId), m_rcIdentifier(rcIdentifier), m_tableName(tableName),
      m_mayEditShared(std::move(mayEditShared))
{
}

bool TRcGroupTree::CanEdit() const
{
    // For a shared tree, a missing callback counts as no right.
    return !m_public || (m_mayEditShared && m_mayEditShared());
}

void TRcGroupTree::requireEdit() const
{
    if (!CanEdit())
        throw TMhRegError(1, 1, QStringLiteral("您没有修改公共分组的权限"));
}

void TRcGroupTree::Load()
{
    QVariant value;
    GetSysSetValue(QStringLiteral("GroupSetPublic"), value);
    // Set before the document is fetched, since the same flag selects which tree is read here and
    // under which key save writes it.
    m_public = value.toString().trimmed() == QLatin1String("1");
    QDomDocument doc;
    SessionServices()->AppCache()->GetRcGroupXml(m_mdSheetId, false, doc, m_public);
    readXml(doc);
    Count();
}

void TRcGroupTree::readXml(const QDomDocument &doc)
{
    // Destroys the old nodes, so every TRcGroupNode pointer obtained earlier is invalid from here
    // on. A document without a root element leaves the tree empty.
    m_root.Children.clear();
    if (!doc.documentElement().isNull())
        addChildren(m_root, doc.documentElement(), 0);
}

void TRcGroupTree::Count()
{
    TRcFilter filter(m_mdSheetId, m_rcIdentifier, m_tableName, -1, true);
    // Only the id is selected, because the query is placed inside an IN, which takes a single
    // column.
    filter.SelectFields().Add(QStringLiteral("id"), QString(), 0);
    std::unique_ptr<TSqlInfo> sql = bs_GetSqlInfoByRcFilter(filter);
    // The record query is a sub-select: unpaged, since MySQL takes no LIMIT inside IN.
    sql->SetSql(QStringLiteral("SELECT RcGroupID, count(rcid)as RcCount FROM s_rcgrouprlt where (rcid in (") +
                sql->GetSql() + QStringLiteral(")) group by RcGroupID"));
    TClientDataSet counts = OpenDataSet(*SessionServices()->DbExec(), *sql);
    // Groups without records are missing from the result; total gives them 0, so an old count does
    // not survive.
    QHash<QString, int> own;
    for (int i = 0; i < counts.RecordCount(); ++i)
        own.insert(counts.RowValue(i, 0).toString(), counts.RowValue(i, 1).toInt());
    // Starts at the top groups, so m_root itself gets no count.
    for (const auto &child : m_root.Children)
        total(*child, own);
}

TRcGroupNode *TRcGroupTree::Find(const QString &id)
{
    for (const auto &child : m_root.Children)
        if (TRcGroupNode *found = findIn(*child, id))
            return found;
    return nullptr;
}

TRcGroupNode *TRcGroupTree::AddGroup(TRcGroupNode *parent)
{
    requireEdit();
    TRcGroupNode &under = parent ? *parent : m_root;
    auto node = std::make_unique<TRcGroupNode>();
    node->Info.ID = QUuid::createUuid().toString().toUpper();
    node->Info.Caption = QStringLiteral("新建分组");
    node->Parent = &under;
    // Taken before the move empties node. The group lives on the heap, so its address holds when
    // Children grows; if save throws, the rebuilt tree no longer contains it.
    TRcGroupNode *added = node.get();
    under.Children.push_back(std::move(node));
    save();
    return added;
}

void TRcGroupTree::Rename(TRcGroupNode *node, const QString &caption)
{
    requireEdit();
    node->Info.Caption = caption;
    save();
}

void TRcGroupTree::Remove(TRcGroupNode *node)
{
    requireEdit();
    // The returned owner is dropped at once, which deletes the node with its subtree; the caller's
    // pointer is dead afterwards.
    detach(node);
    save();
}

bool TRcGroupTree::Move(TRcGroupNode *node, TRcGroupNode *newParent)
{
    requireEdit();
    // Walks from the target up to the top. Meeting node on the way means the target is node or
    // lies below it, and the move would cut that branch off in a cycle. For nullptr the loop does
    // not run.
    for (const TRcGroupNode *p = newParent; p; p = p->Parent)
        if (p == node)
            return false;
    TRcGroupNode &under = newParent ? *newParent : m_root;
    // Detached before it is appended, so moving a group to the parent it already has puts it last
    // among its siblings.
    std::unique_ptr<TRcGroupNode> owned = detach(node);
    owned->Parent = &under;
    under.Children.push_back(std::move(owned));
    save();
    return true;
}

void TRcGroupTree::AddRecords(const QStringList &recordIds, const TRcGroupNode &group)
{
    if (recordIds.isEmpty())
        return;
    QStringList quoted;
    for (const QString &id : recordIds)
        quoted << sqlQuoted(id);
    // Only the assignment of records changes here, not the tree document, so a new count suffices
    // and save is not needed.
    TRcGroupHd::SaveRcGroups(m_mdSheetId, quoted.join(QLatin1Char(',')), m_public, group.Info.ID);
    Count();
}

std::unique_ptr<TRcFilter> TRcGroupTree::GroupFilter(const TRcGroupNode &group) const
{
    // Joins each record to its group assignments and keeps those whose RcGroupID is in the
    // subtree, so opening a group also lists what its subgroups hold.
    auto filter = std::make_unique<TRcFilter>(m_mdSheetId, m_rcIdentifier, m_tableName, -1, false);
    TJoinFilterItem *join =
        filter->JoinFilters().Add(QStringLiteral("s_rcgrouprlt"), QStringLiteral("id"), QStringLiteral("RcID"), 0);
    QStringList quoted;
    for (const QString &id : group.SubtreeIds())
        quoted << sqlQuoted(id);
    // A list of quoted literals: the compiler binds each id.
    join->Filters().AddStrItem(QStringLiteral("RcGroupID"), FilterOp::StrInList, quoted.join(QLatin1Char(',')),
                               FilterRel::And);
    return filter;
}

QDomDocument TRcGroupTree::ToXml() const
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"gbk\"")));
    QDomElement root = doc.createElement(QStringLiteral("RcGroupRoot"));
    root.setAttribute(QStringLiteral("ID"), QString());
    root.setAttribute(QStringLiteral("RcMdSheetID"), m_mdSheetId);
    doc.appendChild(root);
    writeChildren(m_root, root);
    return doc;
}

void TRcGroupTree::save()
{
    const QString key = m_public ? PublicKey : SessionServices()->CurrUser().ID;
    const QString text = SaveXmlToScrambled(ToXml());
    const bool written = SaveUserMdConfig(QStringLiteral("RcGroupStream"), key, m_mdSheetId, text);
    QDomDocument stored;
    // The nodes already carry the change that was not stored. They are rebuilt and counted before
    // the throw, so a caller that catches the error finds a consistent tree, but must look its
    // nodes up again by id.
    if (!written) {
        // Nothing was stored: the tree goes back to the one that is.
        SessionServices()->AppCache()->GetRcGroupXml(m_mdSheetId, false, stored, m_public);
        readXml(stored);
        Count();
        throw TMhRegError(1, 1, QStringLiteral("分组保存失败"));
    }
    // The returned document is not used; the call is made for its effect on the cache, after the
    // write has succeeded.
    SessionServices()->AppCache()->GetRcGroupXml(m_mdSheetId, true, stored, m_public);
}
