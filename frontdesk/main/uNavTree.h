#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

// The navigation pseudo-sheet: the key of the user's module choice in s_user_md_config.
inline const QString NavModuleChoiceSheet = QStringLiteral("{2379C462-091F-46D7-9CC0-7263A2D259EE}");

// One node of the navigation tree, in the order the tree shows them (parents before their children).
struct TNavNode {
    QDomElement Element;
    int Parent = -1; // index of the parent node, -1 at the top level
    QString Text;    // the element's name
    int IconIndex = 0;
    int MdID = -1;
};

// What the navigation of the main window is made of: the tree, the jump entries for navigation pages and
// the quick-new entries, each an index into Nodes (its absolute index in the tree).
struct TNavTree {
    QList<TNavNode> Nodes;
    QList<int> JumpEntries;
    QList<int> QuickNewEntries;
    // MdID -> the first node of that module.
    QMap<int, int> ModuleNodes;

    int NodeOfModule(int mdId) const { return ModuleNodes.value(mdId, -1); }
    int NodeOfElement(const QDomElement &element) const;
};

// Whether the current user may run an operation of a module (bs_VerifyOpCtr).
using TOpCtrCheck = std::function<bool(int mdId, int opCtr)>;

// The tree of the module elements from First and its siblings: an element with ShowInNav other than 1 is
// left out with everything below it; with a choice (its document element, null for none) only chosen
// elements ("MdID_" + MdID children of the choice) get nodes, and the children of an element that is not
// chosen are not shown either. Navigation pages (TfrmNavPage) get jump entries, elements with QuickNew 1
// get quick-new entries when the user has right 1 of the module.
TNavTree BuildNavTree(const QDomElement &first, const QDomElement &choice, const TOpCtrCheck &allowed);

// One group of the side navigation bar: an element with children, and its childless children as items.
struct TNavBarItem {
    QDomElement Element;
    QString Caption;
    int IconIndex = 0;
};
struct TNavBarGroup {
    QDomElement Element;
    QString Caption;
    int IconIndex = 0;
    QList<TNavBarItem> Items;
};

// The side navigation bar from First and its siblings, shown elements only (no module choice): every
// element with children becomes a group, in document order, and every childless element an item of the
// group of its nearest parent; childless elements at the top level belong to no group and are left out.
QList<TNavBarGroup> BuildNavBar(const QDomElement &first);

// MdID of a module element, -1 when missing or not a number.
int ModuleIdOf(const QDomElement &element);

// The current user's stored module choice: its document element, null when there is not exactly one row.
// Damaged stored text raises.
QDomElement ReadModuleChoice(QDomDocument &doc);
