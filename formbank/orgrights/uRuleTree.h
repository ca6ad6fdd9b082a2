#pragma once

#include "mhExport.h"

#include <QDomDocument>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class IDBExec;

// One operation of s_module_ctr.
struct TOperation {
    int ID = 0;
    QString Name;
    QString Remark;
};
using TOperations = std::vector<TOperation>;

// Every row of s_module_ctr in table order.
MH_EXPORT TOperations ReadOperations(IDBExec &exec);
// The names of the operations of Ids (an operation list) in table order, joined by commas; ids without a
// row are left out.
MH_EXPORT QString OperationNames(const TOperations &ops, const QString &ids);

// Check states of a rights tree node, as the tree list shows them.
enum TRuleState : int { rsUnticked = 1, rsTicked = 2, rsGrey = 3 };

// One module of a rights tree: the module element it stands for, its check state and the cells the editors
// show and store.
struct MH_EXPORT TRuleNode {
    QDomElement Module;
    QString Caption;
    int State = rsUnticked;
    QString OpNames;
    QString OpIds;
    QString ScopeText;
    QString DeptIds;
    QString UserIds;
    TRuleNode *Parent = nullptr;
    std::vector<std::unique_ptr<TRuleNode>> Children;

    int MdID() const;
    QString MDSheetID() const { return Module.attribute(QStringLiteral("MDSheetID")); }
    QString OpCtr() const { return Module.attribute(QStringLiteral("OpCtr")).trimmed(); }
    bool CanQuery() const { return Module.attribute(QStringLiteral("CanQuery")).trimmed() == QLatin1String("1"); }
    bool HasQueryData() const { return CanQuery() && !MDSheetID().isEmpty(); }
};

// The stored forms of a right group's XML: a group of the group editor carries every cell; a department's
// default group carries only the module on grey items and an empty scope on ticked query modules.
enum class TRuleXmlForm { Group, Department };

// The module tree of a user (his module stream) with the rights of one group on it.
class MH_EXPORT TRuleTree
{
public:
    // Nodes for the modules under the document element of Modules; RuleRoot (the MdRule element of a
    // stored group, or null) ticks the modules it holds and fills their cells. A parent shows the states of
    // its children.
    void Build(const QDomDocument &modules, const QDomElement &ruleRoot);

    const std::vector<std::unique_ptr<TRuleNode>> &Roots() const { return m_roots; }
    // Every node, parents before their children, siblings in order.
    void ForEach(const std::function<void(TRuleNode &)> &visit) const;

    // After a check change: a ticked module with operations is granted all of them; any other state
    // empties the operation cells. The scope cells are never touched.
    static void FillAllOperations(TRuleNode &node, const TOperations &ops);

    // Every module ticked with all its operations; query modules get the scope given.
    void Maximum(const TOperations &ops, const QString &deptIds, const QString &userIds, const QString &scopeText);
    // Every module unticked with its cells emptied.
    void Clear();

    // The right-group XML (root MdRule) of the ticked and grey modules, nested as the tree.
    QDomDocument RuleXml(TRuleXmlForm form) const;

private:
    QDomDocument m_modules;
    std::vector<std::unique_ptr<TRuleNode>> m_roots;
};

// The display text of a scope: the department list, a comma, the user list; or whichever is present.
MH_EXPORT QString ScopeDisplayText(const QString &deptNames, const QString &userNames);
