#pragma once

#include "uRuleTree.h"

#include <QDomDocument>
#include <QHash>

class QTreeWidget;
class QTreeWidgetItem;

// The current user's module document, from his module stream; TMhRegError when it is no XML.
QDomDocument CurrentUserModules();
// One list node per rights node, nested alike and captioned in column 0; the nodes' cells are the caller's.
QHash<QTreeWidgetItem *, TRuleNode *> FillRuleTreeList(QTreeWidget *list, const TRuleTree &tree);
