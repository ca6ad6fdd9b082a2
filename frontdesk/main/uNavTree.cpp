/*
 * Turns the module XML into what the main window shows: a flat list of tree nodes linked by parent
 * index, and the groups of the side bar. Both are built by a depth-first recursion over siblings
 * that appends to one shared result. ReadModuleChoice supplies the stored choice that BuildNavTree
 * can filter by. The nodes hold handles into the caller's XML, not copies of it.
 */
#include "uNavTree.h"

#include "ISessionServices.h"
#include "TUserInfo.h"
#include "mhOpenDataSet.h"
#include "umhScramble.h"

namespace
{

const QString NavPageClass = QStringLiteral("TfrmNavPage");

// An element without a valid number is looked up as MdID_-1, which BuildChoiceXml does not write,
// so it drops out as soon as a choice exists.
bool chosen(const QDomElement &element, const QDomElement &choice)
{
    return choice.isNull() ||
           !choice.firstChildElement(QStringLiteral("MdID_") + QString::number(ModuleIdOf(element))).isNull();
}

void walk(TNavTree &tree, int parent, const QDomElement &first, const QDomElement &choice,
          const TOpCtrCheck &allowed)
{
    for (QDomElement e = first; !e.isNull(); e = e.nextSiblingElement()) {
        // Hidden elements and, as the module dialog writes its choice, unchosen ones take their subtree
        // with them: their children never hang under another node.
        if (e.attribute(QStringLiteral("ShowInNav")) != QLatin1String("1") || !chosen(e, choice))
            continue;
        TNavNode node;
        node.Element = e;
        node.Parent = parent;
        node.Text = e.tagName();
        node.IconIndex = e.attribute(QStringLiteral("IconIndex")).toInt();
        node.MdID = ModuleIdOf(e);
        // Taken before the append, the size is the index the new node is about to get.
        const int index = int(tree.Nodes.size());
        tree.Nodes.append(node);
        if (!tree.ModuleNodes.contains(node.MdID))
            tree.ModuleNodes.insert(node.MdID, index);
        if (e.attribute(QStringLiteral("MDHandlerName")).compare(NavPageClass, Qt::CaseInsensitive) == 0)
            tree.JumpEntries.append(index);
        // With an empty check function no quick-new entry is made at all.
        if (e.attribute(QStringLiteral("QuickNew")) == QLatin1String("1") && allowed && allowed(node.MdID, 1))
            tree.QuickNewEntries.append(index);
        walk(tree, index, e.firstChildElement(), choice, allowed);
    }
}

// The group is passed as an index, not a reference, because appending a nested group can move the
// list's elements.
void walkBar(QList<TNavBarGroup> &groups, int group, const QDomElement &first)
{
    for (QDomElement e = first; !e.isNull(); e = e.nextSiblingElement()) {
        if (e.attribute(QStringLiteral("ShowInNav")) != QLatin1String("1"))
            continue;
        const QString caption = e.attribute(QStringLiteral("Caption"));
        const int icon = e.attribute(QStringLiteral("IconIndex")).toInt();
        // A nested parent becomes a group of its own and no item of the outer one. For A with
        // children B, C (holding D) and E, the groups are A with B and E, then C with D.
        if (!e.firstChildElement().isNull()) {
            groups.append({e, caption, icon, {}});
            walkBar(groups, int(groups.size()) - 1, e.firstChildElement());
        } else if (group >= 0) {
            groups[group].Items.append({e, caption, icon});
        }
    }
}

} // namespace

QList<TNavBarGroup> BuildNavBar(const QDomElement &first)
{
    QList<TNavBarGroup> groups;
    walkBar(groups, -1, first);
    return groups;
}

// QDom compares node identity, so an equal-looking element from another parse of the same XML is
// not found.
int TNavTree::NodeOfElement(const QDomElement &element) const
{
    for (int i = 0; i < Nodes.size(); ++i)
        if (Nodes.at(i).Element == element)
            return i;
    return -1;
}

int ModuleIdOf(const QDomElement &element)
{
    bool ok = false;
    const int id = element.attribute(QStringLiteral("MdID")).toInt(&ok);
    return ok ? id : -1;
}

TNavTree BuildNavTree(const QDomElement &first, const QDomElement &choice, const TOpCtrCheck &allowed)
{
    TNavTree tree;
    walk(tree, -1, first, choice, allowed);
    return tree;
}

QDomElement ReadModuleChoice(QDomDocument &doc)
{
    const std::shared_ptr<ISessionServices> session = SessionServices();
    const TClientDataSet rows =
        OpenDataSet(*session->DbExec(),
                    QStringLiteral("select Phrase from s_user_md_config where MdSheetID = :MdSheetID and "
                                   "UserID = :UserID"),
                    {{QStringLiteral(":MdSheetID"), NavModuleChoiceSheet},
                     {QStringLiteral(":UserID"), session->CurrUser().ID}});
    // Cleared first, so a missing row leaves no earlier content behind. The returned element lives
    // in doc, which the caller must keep while using it.
    doc.clear();
    if (rows.RecordCount() != 1 || !LoadXmlFromScrambled(rows.AsString(QStringLiteral("Phrase")), doc))
        return QDomElement();
    return doc.documentElement();
}
