/*
 * Lays the rights stored for a group over a tree of modules, changes them in bulk and writes them
 * back as XML. Build pairs each module element with the stored element of the same module, and the
 * nodes then carry state and cells that callers may edit through ForEach. FillAllOperations and
 * Maximum translate a module's operation list into names with the operations that ReadOperations
 * loaded. RuleXml reads the states as they are at that moment, so changes to parents and children
 * must be settled before it is called.
 */
#include "uRuleTree.h"

#include "IDBExec.h"
#include "mhGbk.h"
#include "mhOpenDataSet.h"
#include "umhUtils.h"

#include <bitset>

TOperations ReadOperations(IDBExec &exec)
{
    TClientDataSet ds = OpenDataSet(exec, QStringLiteral("select ID,CtrName,Remark from s_module_ctr order by Serial"));
    TOperations ops;
    for (ds.First(); !ds.Eof(); ds.Next())
        ops.push_back({int(ds.AsInteger("ID")), ds.AsString("CtrName"), ds.AsString("Remark")});
    return ops;
}

QString OperationNames(const TOperations &ops, const QString &ids)
{
    std::bitset<256> wanted;
    SplitToIntSet(wanted, ids, QStringLiteral(","));
    QStringList names;
    for (const TOperation &op : ops) {
        // The range test comes first because bitset::test throws for a position outside 0 to 255;
        // an id of -1 would turn into a huge size_t. Going through ops rather than ids gives table
        // order and names a repeated id once.
        if (op.ID >= 0 && op.ID <= 255 && wanted.test(size_t(op.ID)))
            names << op.Name;
    }
    return names.join(',');
}

QString ScopeDisplayText(const QString &deptNames, const QString &userNames)
{
    if (deptNames.isEmpty())
        return userNames;
    return userNames.isEmpty() ? deptNames : deptNames + QLatin1Char(',') + userNames;
}

// A missing or non-numeric MdID gives -1, which itemName turns into "MdID_-1".
int TRuleNode::MdID() const
{
    bool ok = false;
    const int id = Module.attribute(QStringLiteral("MdID")).trimmed().toInt(&ok);
    return ok ? id : -1;
}

namespace
{

QString itemName(int mdId)
{
    return QStringLiteral("MdID_") + QString::number(mdId);
}

// Walks the module elements and the stored rule side by side. A stored element is looked for only
// directly below the stored element of the parent module, so the nesting of both documents has to
// agree; below a module that is not stored, ruleParent is null and the whole subtree starts
// unticked.
void addNodes(const QDomElement &first, const QDomElement &ruleParent, TRuleNode *parent,
              std::vector<std::unique_ptr<TRuleNode>> &into)
{
    for (QDomElement e = first; !e.isNull(); e = e.nextSiblingElement()) {
        auto node = std::make_unique<TRuleNode>();
        node->Module = e;
        node->Caption = e.tagName();
        node->Parent = parent;
        QDomElement item;
        if (!ruleParent.isNull())
            item = ruleParent.firstChildElement(itemName(node->MdID()));
        if (!item.isNull()) {
            node->OpIds = item.attribute(QStringLiteral("OPCtrIDs"));
            node->OpNames = item.attribute(QStringLiteral("OPCtrNames"));
            node->DeptIds = item.attribute(QStringLiteral("QryDeptIDs"));
            node->UserIds = item.attribute(QStringLiteral("QryUserIDs"));
            node->ScopeText = item.attribute(QStringLiteral("DepUsNames"));
            node->State = rsTicked;
        }
        // The children are built before the state is settled, because a parent's state is derived
        // from theirs.
        addNodes(e.firstChildElement(), item, node.get(), node->Children);
        // A stored parent shows the states of its children.
        if (!node->Children.empty()) {
            int any = 0;
            // The states combine as bits: 1 with 1 stays 1 (unticked), 2 with 2 stays 2 (ticked),
            // 1 with 2 gives 3 (grey), and a grey child makes the parent grey. This replaces the
            // tick a stored parent got above, while its cells keep their stored values.
            for (const auto &child : node->Children)
                any |= child->State;
            node->State = any;
        }
        into.push_back(std::move(node));
    }
}

void visitAll(const std::vector<std::unique_ptr<TRuleNode>> &nodes, const std::function<void(TRuleNode &)> &visit)
{
    for (const auto &node : nodes) {
        visit(*node);
        visitAll(node->Children, visit);
    }
}

void setIf(QDomElement &e, const QString &name, const QString &value)
{
    if (!value.isEmpty())
        e.setAttribute(name, value);
}

// The element is passed by value, but a QDomElement is a handle to a shared node, so appending to
// it changes the caller's document.
void writeNodes(const std::vector<std::unique_ptr<TRuleNode>> &nodes, QDomElement parent, TRuleXmlForm form)
{
    QDomDocument doc = parent.ownerDocument();
    for (const auto &node : nodes) {
        // An unticked node is left out together with everything below it, whatever the states
        // there.
        if (node->State != rsTicked && node->State != rsGrey)
            continue;
        QDomElement e = doc.createElement(itemName(node->MdID()));
        e.setAttribute(QStringLiteral("MdID"), node->MdID());
        if (form == TRuleXmlForm::Group) {
            setIf(e, QStringLiteral("MDSheetID"), node->MDSheetID());
            setIf(e, QStringLiteral("OPCtrIDs"), node->OpIds);
            setIf(e, QStringLiteral("OPCtrNames"), node->OpNames);
            setIf(e, QStringLiteral("QryDeptIDs"), node->DeptIds);
            setIf(e, QStringLiteral("QryUserIDs"), node->UserIds);
            setIf(e, QStringLiteral("DepUsNames"), node->ScopeText);
        } else {
            // Unlike the group form, this form writes its attributes even when they are empty.
            e.setAttribute(QStringLiteral("MDSheetID"), node->MDSheetID());
            if (node->State == rsTicked) {
                e.setAttribute(QStringLiteral("OPCtrIDs"), node->OpIds);
                e.setAttribute(QStringLiteral("OPCtrNames"), node->OpNames);
                if (node->CanQuery()) {
                    // The managers of the department get the department itself at login.
                    e.setAttribute(QStringLiteral("QryDeptIDs"), QString());
                    e.setAttribute(QStringLiteral("QryUserIDs"), QString());
                    e.setAttribute(QStringLiteral("DepUsNames"), QString());
                }
            }
        }
        parent.appendChild(e);
        writeNodes(node->Children, e, form);
    }
}

} // namespace

void TRuleTree::Build(const QDomDocument &modules, const QDomElement &ruleRoot)
{
    m_modules = modules;
    // This destroys the old nodes, so pointers to them held elsewhere, such as a list's map, must
    // be renewed after a Build.
    m_roots.clear();
    addNodes(m_modules.documentElement().firstChildElement(), ruleRoot, nullptr, m_roots);
}

void TRuleTree::ForEach(const std::function<void(TRuleNode &)> &visit) const
{
    visitAll(m_roots, visit);
}

void TRuleTree::FillAllOperations(TRuleNode &node, const TOperations &ops)
{
    if (node.State == rsTicked && !node.OpCtr().isEmpty()) {
        const QString names = OperationNames(ops, node.OpCtr());
        // When no listed operation has a row, the cells keep what they held. Otherwise OpIds takes
        // the module's full list, including ids for which no name was found.
        if (!names.isEmpty()) {
            node.OpNames = names;
            node.OpIds = node.OpCtr();
        }
        return;
    }
    node.OpNames.clear();
    node.OpIds.clear();
}

void TRuleTree::Maximum(const TOperations &ops, const QString &deptIds, const QString &userIds,
                        const QString &scopeText)
{
    ForEach([&](TRuleNode &node) {
        node.State = rsTicked;
        // Modules without operations, and below those without a query right, keep the cells they
        // had; Clear empties them all.
        if (!node.OpCtr().isEmpty())
            FillAllOperations(node, ops);
        if (node.CanQuery()) {
            node.ScopeText = scopeText;
            node.DeptIds = deptIds;
            node.UserIds = userIds;
        }
    });
}

void TRuleTree::Clear()
{
    ForEach([](TRuleNode &node) {
        node.State = rsUnticked;
        node.OpNames.clear();
        node.OpIds.clear();
        node.ScopeText.clear();
        node.DeptIds.clear();
        node.UserIds.clear();
    });
}

QDomDocument TRuleTree::RuleXml(TRuleXmlForm form) const
{
    QDomDocument doc = mhgbk::newXml(QStringLiteral("MdRule"));
    writeNodes(m_roots, doc.documentElement(), form);
    return doc;
}
