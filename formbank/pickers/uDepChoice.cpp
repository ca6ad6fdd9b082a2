/*
 * Answers a department choice from a rights-filtered tree and the rows it was loaded from. Load
 * must come first, and the tree's nodes must stay in row order, since node index i is read back as
 * record i + 1. Both answers raise before changing any result when the choice is refused.
 */
#include "uDepChoice.h"

#include "TMhRegError.h"
#include "umhUtils.h"

namespace
{

const QString NoDepartment = QStringLiteral("请选择部门");

} // namespace

void TDepChoice::Load(const TClientDataSet &orgs, const QString &allowedDepIds, const QString &chosen)
{
    m_orgs = orgs;
    m_tree.Load(m_orgs, QStringLiteral("Caption"), allowedDepIds, chosen);
}

void TDepChoice::ChooseOne(int node, const QString &extraFieldName)
{
    if (node < 0 || node >= m_tree.Nodes().size())
        throw TMhRegError(1, 0, NoDepartment);
    // State 0 marks a locked node; 2 marks a chosen one.
    const TRightTree::TNode &n = m_tree.Nodes().at(node);
    if (n.State == 0)
        throw TMhRegError(1, 0, QStringLiteral("您没有足够权限选择此部门"));
    Ids = n.ID;
    Names = n.Name;
    ChosenParentNo = n.ParentNo;
    ChosenTreeLevel = n.TreeLevel;
    if (extraFieldName.isEmpty()) {
        ExtraValue = Names;
        return;
    }
    // Record numbers start at 1, node indexes at 0: node 4 is record 5.
    m_orgs.SetRecNo(node + 1);
    ExtraValue = m_orgs.FieldValue(extraFieldName);
}

void TDepChoice::ChooseChecked(const QString &extraFieldName)
{
    QString ids, names;
    m_tree.MultiResult(ids, names);
    if (ids.isEmpty())
        throw TMhRegError(1, 0, NoDepartment);
    Ids = ids;
    Names = names;
    if (extraFieldName.isEmpty()) {
        ExtraValue = Names;
        return;
    }
    QStringList values;
    for (int i = 0; i < m_tree.Nodes().size(); ++i) {
        // With states 2, 1, 2 only records 1 and 3 are read.
        if (m_tree.Nodes().at(i).State != 2)
            continue;
        m_orgs.SetRecNo(i + 1);
        const QVariant v = m_orgs.FieldValue(extraFieldName);
        if (v.isValid() && !v.isNull())
            values << TClientDataSet::ValueText(v);
    }
    ExtraValue = JoinListValues(values);
}
