/*
 * Lets the user tick the operations granted on one rule node. ChooseOperations fills the caption
 * and the two ID lists before it runs the dialog, because the first show reads them to build the
 * list. OK turns the ticks into ChosenIds and ChosenNames, which are then copied to the node; on
 * cancel the node stays unchanged.
 */
#include "ufrmSelOpCtr.h"

#include "ISessionServices.h"
#include "TmhCkTreeList.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "uRuleTree.h"
#include "umhUtils.h"

#include <QVBoxLayout>
#include <bitset>

TfrmSelOpCtr::TfrmSelOpCtr(QWidget *owner) : TDllfrmDlgBase(owner)
{
    setWindowTitle(QStringLiteral("模块操作授权"));
    resize(360, 420);
    auto *layout = new QVBoxLayout(pnlCtrBase);
    lstOpCtr = new TmhCkTreeList(pnlCtrBase);
    lstOpCtr->setColumnCount(2);
    lstOpCtr->setHeaderLabels({QStringLiteral("操作"), QStringLiteral("说明")});
    lstOpCtr->SetAutoChecked(true);
    layout->addWidget(lstOpCtr);
}

void TfrmSelOpCtr::showEvent(QShowEvent *event)
{
    TDllfrmDlgBase::showEvent(event);
    if (!m_loaded)
        RunShowingErrors(this, [this] { LoadOperations(); });
}

void TfrmSelOpCtr::LoadOperations()
{
    // Set before the work, so a failed load is not repeated each time the dialog is shown.
    m_loaded = true;
    std::bitset<256> selected;
    SplitToIntSet(selected, SelectedIds, QStringLiteral(","));
    // Ids above 255 are listed but never preselected.
    QList<int> offered;
    for (const QString &part : AvailableIds.split(',', Qt::SkipEmptyParts))
        offered << part.trimmed().toInt();
    lstOpCtr->clear();
    auto *root = new QTreeWidgetItem(lstOpCtr, {RootCaption});
    TmhCkTreeList::SetImageIndex(root, 1);
    for (const TOperation &op : ReadOperations(*SessionServices()->DbExec())) {
        if (!offered.contains(op.ID))
            continue;
        auto *item = new QTreeWidgetItem(root, {op.Name, op.Remark});
        item->setData(0, Qt::UserRole, op.ID);
        // The range is tested first: bitset::test throws for 256 and above, and a negative ID
        // would turn into a huge size_t.
        const bool on = op.ID >= 0 && op.ID <= 255 && selected.test(size_t(op.ID));
        TmhCkTreeList::SetImageIndex(item, on ? 2 : 1);
    }
    // Derives the root's tick from its children, so it needs at least one.
    if (root->childCount() > 0)
        lstOpCtr->UpdateParents(root->child(0));
    root->setExpanded(true);
}

void TfrmSelOpCtr::btnOkBaseClick()
{
    QStringList ids, names;
    QTreeWidgetItem *root = lstOpCtr->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) {
        QTreeWidgetItem *item = root->child(i);
        // Only fully ticked children count; the root itself is never listed. Ticked IDs 3 and 7
        // give "3,7", with the names in the same order.
        if (TmhCkTreeList::ImageIndex(item) == 2) {
            ids << QString::number(item->data(0, Qt::UserRole).toInt());
            names << item->text(0);
        }
    }
    ChosenIds = ids.join(',');
    ChosenNames = names.join(',');
    accept();
}

bool ChooseOperations(QWidget *owner, TRuleNode &node)
{
    if (node.OpCtr().isEmpty()) {
        ShowMsgBox(owner, QStringLiteral("当前模块没有可供设置的操作！"), mkInfo);
        return false;
    }
    TfrmSelOpCtr dialog(owner);
    dialog.RootCaption = node.Caption;
    dialog.AvailableIds = node.OpCtr();
    dialog.SelectedIds = node.OpIds;
    if (ExecModal(&dialog) != QDialog::Accepted)
        return false;
    node.OpNames = dialog.ChosenNames;
    node.OpIds = dialog.ChosenIds;
    return true;
}
