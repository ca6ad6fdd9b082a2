/*
 * Shows the warehouse tree and returns one warehouse or several, depending on the mode given to
 * the constructor. The tree is filled at the first show from m_choice, which is loaded with the
 * storage list, the IDs the user may query and the preselected SelectedIds, so SelectedIds has to
 * be set before that. m_items and the nodes of m_choice share one index, and the OK handler relies
 * on it to get from a tree row to its data.
 */
#include "ufrmSelStroage.h"

#include "ISessionServices.h"
#include "TmhCkTreeList.h"
#include "corehub.h"
#include "mhMsgBox.h"
#include "uFrmSelDep.h"

#include <QHeaderView>
#include <QVBoxLayout>

TfrmSelStroage::TfrmSelStroage(QWidget *owner, bool multiSelect)
    : TDllfrmDlgBase(owner), m_multiSelect(multiSelect)
{
    setWindowTitle(QStringLiteral("选择仓库"));
    resize(320, 420);
    auto *layout = new QVBoxLayout(pnlCtrBase);
    lstStorage = new TmhCkTreeList(pnlCtrBase);
    lstStorage->setColumnCount(4);
    // The check images are drawn in the first column, so the name comes first and the hidden data after it.
    lstStorage->setHeaderLabels({QStringLiteral("仓库名称"), QStringLiteral("ID"), QStringLiteral("ParentNo"),
                                 QStringLiteral("TreeLevel")});
    for (int c : {1, 2, 3})
        lstStorage->setColumnHidden(c, true);
    lstStorage->SetAutoChecked(false);
    lstStorage->SetShowCheck(multiSelect);
    layout->addWidget(lstStorage);
    // A double click takes the same path as OK, including its checks.
    connect(lstStorage, &QTreeWidget::itemDoubleClicked, this,
            [this] { RunShowingErrors(this, [this] { btnOkBaseClick(); }); });
}

void TfrmSelStroage::showEvent(QShowEvent *event)
{
    TDllfrmDlgBase::showEvent(event);
    if (!m_loaded)
        RunShowingErrors(this, [this] { LoadStorages(); });
}

void TfrmSelStroage::LoadStorages()
{
    m_loaded = true;
    QString queryIds;
    ag_CurrUsQueryStorageIds(queryIds);
    m_choice.Load(SessionServices()->AppCache()->GetStorages(false), queryIds, SelectedIds);
    m_items = FillRightTree(lstStorage, m_choice, m_multiSelect);
    if (lstStorage->topLevelItemCount() > 0)
        lstStorage->topLevelItem(0)->setExpanded(true);
}

int TfrmSelStroage::nodeOf(QTreeWidgetItem *item) const
{
    return m_items.indexOf(item);
}

void TfrmSelStroage::btnOkBaseClick()
{
    SelectedIds.clear();
    SelectedNames.clear();
    if (m_multiSelect) {
        // Copies the ticks back before the result is built: image 2 becomes state 2, another image
        // state 1. Nodes with state 0 are skipped and keep it.
        for (int i = 0; i < m_items.size(); ++i)
            if (m_choice.Nodes().at(i).State > 0)
                m_choice.SetState(i, TmhCkTreeList::ImageIndex(m_items.at(i)) == 2 ? 2 : 1);
        m_choice.MultiResult(SelectedIds, SelectedNames);
        accept();
        return;
    }
    // With no current row, indexOf finds nothing and returns -1, which ends in the prompt below.
    const int node = nodeOf(lstStorage->currentItem());
    if (node < 0) {
        ShowMsgBox(this, QStringLiteral("请选择仓库"), mkInfo);
        return;
    }
    const TStorageChoice::TNode &n = m_choice.Nodes().at(node);
    if (n.State == 0) {
        ShowMsgBox(this, QStringLiteral("您没有权限选择该仓库，请重新选择"), mkInfo);
        return;
    }
    SelectedIds = n.ID;
    SelectedNames = n.Name;
    ParentNo = n.ParentNo;
    TreeLevel = n.TreeLevel;
    accept();
}
