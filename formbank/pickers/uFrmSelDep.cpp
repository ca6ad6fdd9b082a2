/*
 * Shows the department tree and returns one or several picks. LoadDeps fills a TDepChoice from the
 * session's departments and the current user's query rights, and FillRightTree draws it as items
 * whose list index equals the node index. That shared index is how OK carries ticks or the current
 * item back to the choice, which then checks them and forms the answer. The tree must therefore
 * not be sorted into m_items or refilled without replacing the list.
 */
#include "uFrmSelDep.h"

#include "ISessionServices.h"
#include "TmhCkTreeList.h"
#include "corehub.h"
#include "mhMsgBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

QList<QTreeWidgetItem *> FillRightTree(TmhCkTreeList *tree, const TRightTree &choice, bool multi)
{
    // A locked department shows the folder greyed, in both modes.
    const QIcon folder = tree->style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon locked(folder.pixmap(16, QIcon::Disabled));
    // Image 0 is the locked folder in both modes. Multiple mode keeps the tree's own images 1 and
    // 2; single mode has only the plain folder at 1.
    tree->SetImages(multi ? QList<QIcon>{locked, tree->Images().value(1), tree->Images().value(2)}
                          : QList<QIcon>{locked, folder});
    tree->setUpdatesEnabled(false);
    tree->clear();
    QList<QTreeWidgetItem *> items;
    for (const TRightTree::TNode &n : choice.Nodes()) {
        const QStringList columns{n.Name, n.ID, n.ParentNo, QString::number(n.TreeLevel)};
        // Parent is an index into the items made so far, so a parent node has to precede its
        // children.
        auto *item = n.Parent >= 0 ? new QTreeWidgetItem(items.at(n.Parent), columns)
                                   : new QTreeWidgetItem(tree, columns);
        // Single mode has no image 2, so a preselected node with state 2 is drawn with 1 like any
        // other selectable one.
        TmhCkTreeList::SetImageIndex(item, multi ? n.State : (n.State > 0 ? 1 : 0));
        if (n.State == 0)
            item->setForeground(0, tree->palette().color(QPalette::Disabled, QPalette::Text));
        items << item;
    }
    tree->setUpdatesEnabled(true);
    return items;
}

TfrmSelDep::TfrmSelDep(QWidget *owner, const QString &extraFieldName, bool multi)
    : TDllfrmDlgBase(owner), ExtraFieldName(extraFieldName), m_multi(multi)
{
    setWindowTitle(QStringLiteral("请选择部门"));
    resize(356, 400);
    auto *layout = new QVBoxLayout(pnlCtrBase);
    lstDep = new TmhCkTreeList(pnlCtrBase);
    lstDep->setColumnCount(4);
    // The images are drawn in the first column, so the caption comes first and the hidden data after it.
    lstDep->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("ID"), QStringLiteral("ParentNo"),
                             QStringLiteral("TreeLevel")});
    for (int c : {1, 2, 3})
        lstDep->setColumnHidden(c, true);
    lstDep->SetAutoChecked(false);
    lstDep->SetShowCheck(multi);
    layout->addWidget(lstDep, 1);
    lblNote = new QLabel(QStringLiteral("选项框中锁定的部门为当前用户权限所不能选择的部门"), pnlCtrBase);
    lblNote->setWordWrap(true);
    layout->addWidget(lblNote);
    chkBxRecOrg = new QCheckBox(QStringLiteral("递归下级部门"), pnlCtrBase);
    chkBxRecOrg->setVisible(multi);
    layout->addWidget(chkBxRecOrg);
    connect(lstDep, &TmhCkTreeList::OnCheckedChange, this, &TfrmSelDep::checkedChange);
    // In single mode a double click acts as OK, with the same checks and messages.
    if (!multi)
        connect(lstDep, &QTreeWidget::itemDoubleClicked, this,
                [this] { RunShowingErrors(this, [this] { btnOkBaseClick(); }); });
}

void TfrmSelDep::showEvent(QShowEvent *event)
{
    TDllfrmDlgBase::showEvent(event);
    if (!m_loaded)
        RunShowingErrors(this, [this] { LoadDeps(); });
}

void TfrmSelDep::LoadDeps()
{
    // Set first, so a failed load is not repeated on the next show.
    m_loaded = true;
    QString allowed;
    ag_CurrUsQueryDepIds(allowed);
    // Ids still holds the caller's preselection here; OK later replaces it with the answer.
    m_choice.Load(SessionServices()->AppCache()->GetOrgs(false), allowed, Ids);
    m_items = FillRightTree(lstDep, m_choice.Tree(), m_multi);
    const int chosen = m_choice.Tree().FirstChosen();
    // Falls back to the first department when nothing is preselected; an empty tree gives null and
    // ends here.
    QTreeWidgetItem *focus = chosen >= 0 ? m_items.at(chosen) : lstDep->topLevelItem(0);
    if (!focus)
        return;
    lstDep->setCurrentItem(focus);
    focus->setExpanded(true);
    // Opens every ancestor, otherwise a preselected department deep in the tree would stay hidden
    // in a closed branch.
    for (QTreeWidgetItem *up = focus->parent(); up; up = up->parent())
        up->setExpanded(true);
}

void TfrmSelDep::checkedChange(QTreeWidgetItem *node)
{
    // CheckChildren changes further nodes, and m_checking keeps the notices of those changes from
    // starting passes of their own.
    if (m_checking || !chkBxRecOrg->isChecked())
        return;
    m_checking = true;
    lstDep->CheckChildren(node);
    m_checking = false;
}

void TfrmSelDep::btnOkBaseClick()
{
    if (m_multi) {
        for (int i = 0; i < m_items.size(); ++i)
            if (m_choice.Tree().Nodes().at(i).State > 0)
                m_choice.Tree().SetState(i, TmhCkTreeList::ImageIndex(m_items.at(i)) == 2 ? 2 : 1);
        m_choice.ChooseChecked(ExtraFieldName);
    } else {
        // Without a current item indexOf gives -1, which ChooseOne answers with its message to
        // choose a department.
        m_choice.ChooseOne(int(m_items.indexOf(lstDep->currentItem())), ExtraFieldName);
        ChosenParentNo = m_choice.ChosenParentNo;
        ChosenTreeLevel = m_choice.ChosenTreeLevel;
    }
    // Reached only when the choice was accepted; a refusal raises above and leaves the dialog open
    // with its fields unchanged.
    Ids = m_choice.Ids;
    Names = m_choice.Names;
    ExtraValue = m_choice.ExtraValue;
    accept();
}
