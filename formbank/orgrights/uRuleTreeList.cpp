/*
 * Loads the current user's module document and mirrors a built rights tree in a tree widget. The
 * returned map links each list item to its node by plain pointers, so it holds only until the list
 * is cleared or the tree is rebuilt.
 */
#include "uRuleTreeList.h"

#include "TMhRegError.h"
#include "corehub.h"
#include "mhGbk.h"

#include <QTreeWidget>
#include <functional>

QDomDocument CurrentUserModules()
{
    QDomDocument modules;
    const QByteArray *stream = ag_CurrUsMdStrm();
    QString error;
    // Without a stream readXml is not called, and the message ends with an empty reason.
    if (!stream || !mhgbk::readXml(*stream, modules, &error))
        throw TMhRegError(1, 2, QStringLiteral("当前用户的模块定义不是有效的XML：%1").arg(error));
    return modules;
}

QHash<QTreeWidgetItem *, TRuleNode *> FillRuleTreeList(QTreeWidget *list, const TRuleTree &tree)
{
    list->clear();
    QHash<QTreeWidgetItem *, TRuleNode *> nodes;
    // A named std::function is used because the lambda has to call itself for the child levels.
    std::function<void(const std::vector<std::unique_ptr<TRuleNode>> &, QTreeWidgetItem *)> add =
        [&](const std::vector<std::unique_ptr<TRuleNode>> &level, QTreeWidgetItem *parent) {
            for (const auto &node : level) {
                auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(list);
                item->setText(0, node->Caption);
                nodes.insert(item, node.get());
                add(node->Children, item);
            }
        };
    add(tree.Roots(), nullptr);
    return nodes;
}
