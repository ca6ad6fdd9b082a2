/*
 * Edits which departments and single users a query right covers, as a check tree over a
 * TQueryScope. BuildTree turns the id lists set by the caller into the scope and draws one item
 * per department. Ticks in the tree and in the user pop-up are written back into the scope's
 * departments, and showDept then redraws the row from them. The scope holds the truth and the
 * items only mirror it, so a change has to reach the scope before the row is shown again. OK
 * collects the four result strings from the scope.
 */
#include "ufrmSetlDepUsRule.h"

#include "ISessionServices.h"
#include "TmhCkTreeList.h"
#include "corehub.h"
#include "mhMsgBox.h"

#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfrmSetlDepUsRule::TfrmSetlDepUsRule(QWidget *owner) : TDllfrmDlgBase(owner)
{
    setWindowTitle(QStringLiteral("查询权限设置"));
    resize(560, 480);
    auto *layout = new QVBoxLayout(pnlCtrBase);
    mmoNote = new QPlainTextEdit(pnlCtrBase);
    mmoNote->setReadOnly(true);
    mmoNote->setMaximumHeight(90);
    const QString indent = QStringLiteral("\u3000\u3000");
    mmoNote->setPlainText(
        indent + QStringLiteral("勾选部门相当于设定了部门级查询权限。可查看属于勾选部门及下属部门的所有人员及以后\n") +
        QStringLiteral("加入此部门人员的对应模块数据。\n") + indent +
        QStringLiteral("勾选人员则只能查看所勾选人员的数据。\n") + indent +
        QStringLiteral("注意：即使勾选了部门内的所有人员但没有勾选部门，仍不具备此部门的部门级查询权限。\n") +
        QStringLiteral("既不能查看到以后加入到此部门人员的数据。"));
    layout->addWidget(mmoNote);
    lstDepUs = new TmhCkTreeList(pnlCtrBase);
    lstDepUs->setColumnCount(4);
    lstDepUs->setHeaderLabels({QStringLiteral("勾选可查询的部门"), QStringLiteral("选择可查询的人员"),
                               QStringLiteral("ID"), QStringLiteral("UserIds")});
    // The id columns stay in the tree as data but are not meant for the user's eyes.
    lstDepUs->setColumnHidden(colId, true);
    lstDepUs->setColumnHidden(colUserIds, true);
    lstDepUs->header()->resizeSection(colCaption, 220);
    lstDepUs->SetAutoChecked(true);
    layout->addWidget(lstDepUs);

    // A Qt::Popup window closes by itself on a click outside it, without calling any method here.
    // The event filter installed below catches that Hide, otherwise the ticked users would be
    // lost.
    pnlUserPopup = new QFrame(this, Qt::Popup);
    pnlUserPopup->setFrameShape(QFrame::Box);
    auto *popupLayout = new QVBoxLayout(pnlUserPopup);
    popupLayout->setContentsMargins(1, 1, 1, 1);
    lstUser = new TmhCkTreeList(pnlUserPopup);
    lstUser->setHeaderLabels({QStringLiteral("请选择人员")});
    lstUser->SetAutoChecked(true);
    popupLayout->addWidget(lstUser);
    pnlUserPopup->resize(240, 260);
    pnlUserPopup->installEventFilter(this);

    connect(lstDepUs, &TmhCkTreeList::OnCheckedChange, this,
            [this](QTreeWidgetItem *item) { lstDepUsCheckedChange(item); });
    // The user cell's button: a click into the cell of a department whose users can be chosen.
    connect(lstDepUs, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item, int column) {
        // The pop-up method takes the department from the tree's current item, not from the
        // clicked item handed in here.
        if (column == colUser)
            RunShowingErrors(this, [this] { cxtrlstclmnUserPropertiesInitPopup(); });
        (void)item;
    });
}

void TfrmSetlDepUsRule::showEvent(QShowEvent *event)
{
    TDllfrmDlgBase::showEvent(event);
    // Built on the first show only, because the caller fills DeptIds and UserIds after
    // construction. Building again on a later show would drop the ticks made so far.
    if (!m_built)
        RunShowingErrors(this, [this] { BuildTree(); });
}

void TfrmSetlDepUsRule::BuildTree()
{
    // Set before the work, so a build that raises is not tried again on the next show.
    m_built = true;
    QString own;
    ag_CurrUsQueryDepIds(own);
    const std::shared_ptr<IAppCache> cache = SessionServices()->AppCache();
    m_scope.Build(cache->GetOrgs(false), cache->GetQueryUsers(false), own, DeptIds, UserIds);
    lstDepUs->clear();
    // The map holds bare pointers to departments owned by m_scope, so it is emptied along with the
    // tree whenever the scope is built anew.
    m_depts.clear();
    QHash<const TQueryScope::TDept *, QTreeWidgetItem *> items;
    for (const auto &d : m_scope.Depts()) {
        // A parent has to come before its children in Depts(). A department with no parent, or one
        // whose parent has no item yet, gets a null here and becomes a top-level item.
        QTreeWidgetItem *parent = items.value(d->Parent);
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(lstDepUs);
        item->setText(colCaption, d->Caption);
        item->setText(colId, d->ID);
        items.insert(d.get(), item);
        m_depts.insert(item, d.get());
        TmhCkTreeList::SetImageIndex(item, d->State);
        showDept(item);
    }
    lstDepUs->expandAll();
    if (lstDepUs->topLevelItemCount() > 0)
        lstDepUs->setCurrentItem(lstDepUs->topLevelItem(0));
}

TQueryScope::TDept *TfrmSetlDepUsRule::deptOf(QTreeWidgetItem *item) const
{
    // Gives null for a null or unknown item, which the callers use as their check for "no
    // department".
    return m_depts.value(item);
}

void TfrmSetlDepUsRule::showDept(QTreeWidgetItem *item)
{
    const TQueryScope::TDept *d = deptOf(item);
    if (!d)
        return;
    item->setText(colUser, TQueryScope::CellText(*d));
    item->setText(colUserIds, d->UserIds);
    // Out of reach altogether: nothing to choose in the cell.
    item->setForeground(colUser, TQueryScope::UserCellEditable(*d) ? palette().color(QPalette::Text)
                                                                    : palette().color(QPalette::Disabled, QPalette::Text));
}

// Carries a tick from the tree into the scope: the new image index becomes the department's State,
// StateChanged brings the department's other data in line with it, and only then is the row
// redrawn.
void TfrmSetlDepUsRule::lstDepUsCheckedChange(QTreeWidgetItem *item)
{
    TQueryScope::TDept *d = deptOf(item);
    if (!d)
        return;
    d->State = TmhCkTreeList::ImageIndex(item);
    TQueryScope::StateChanged(*d);
    showDept(item);
}

void TfrmSetlDepUsRule::cxtrlstclmnUserPropertiesInitPopup()
{
    QTreeWidgetItem *item = lstDepUs->currentItem();
    const TQueryScope::TDept *d = deptOf(item);
    if (!d || !TQueryScope::UserCellEditable(*d))
        return;
    // Remembered for the close-up, as the ticks belong to this row even if the current item
    // changes. A set m_popupItem also tells the event filter that a choice is pending.
    m_popupItem = item;
    lstUser->clear();
    auto *root = new QTreeWidgetItem(lstUser, {d->Caption});
    TmhCkTreeList::SetImageIndex(root, 1);
    for (const TQueryScope::TUser &u : m_scope.UsersOf(*d)) {
        auto *child = new QTreeWidgetItem(root, {u.Name});
        child->setData(0, Qt::UserRole, u.ID);
        // The id is searched with its quotes, so only a whole id matches: in 'u12','u3' the user
        // u1 is not found, though the bare text u1 occurs in u12.
        const bool chosen = d->UserIds.contains(QLatin1Char('\'') + u.ID + QLatin1Char('\''), Qt::CaseInsensitive);
        TmhCkTreeList::SetImageIndex(child, chosen ? 2 : 1);
    }
    // The root was given 1 as a start; its real state follows from its children and is worked out
    // from the first one.
    if (root->childCount() > 0)
        lstUser->UpdateParents(root->child(0));
    root->setExpanded(true);
    const QRect cell = lstDepUs->visualItemRect(item);
    pnlUserPopup->move(lstDepUs->viewport()->mapToGlobal(
        QPoint(lstDepUs->header()->sectionPosition(colUser), cell.bottom())));
    pnlUserPopup->show();
}

void TfrmSetlDepUsRule::cxtrlstclmnUserPropertiesCloseUp()
{
    QTreeWidgetItem *item = m_popupItem;
    // Cleared before anything else. A direct call hides the frame at the end, and the Hide event
    // this causes must not start a second close-up.
    m_popupItem = nullptr;
    TQueryScope::TDept *d = deptOf(item);
    if (d) {
        QStringList ids;
        QTreeWidgetItem *root = lstUser->topLevelItem(0);
        for (int i = 0; root && i < root->childCount(); ++i) {
            // Only index 2 counts as ticked: children with 2, 1, 2 give the ids of the first and
            // third user.
            if (TmhCkTreeList::ImageIndex(root->child(i)) == 2)
                ids << root->child(i)->data(0, Qt::UserRole).toString();
        }
        // A true result means the department's own State has to be redrawn, and its parents'
        // images with it.
        if (m_scope.ChooseUsers(*d, ids)) {
            // Single users and the whole department exclude each other.
            TmhCkTreeList::SetImageIndex(item, d->State);
            lstDepUs->UpdateParents(item);
        }
        showDept(item);
    }
    if (pnlUserPopup->isVisible())
        pnlUserPopup->hide();
}

bool TfrmSetlDepUsRule::eventFilter(QObject *watched, QEvent *event)
{
    // Only looks on: the event still goes to the base class, so hiding proceeds as usual.
    if (watched == pnlUserPopup && event->type() == QEvent::Hide && m_popupItem)
        RunShowingErrors(this, [this] { cxtrlstclmnUserPropertiesCloseUp(); });
    return TDllfrmDlgBase::eventFilter(watched, event);
}

void TfrmSetlDepUsRule::btnOkBaseClick()
{
    // Overwrites the lists the caller passed in; a cancelled dialog never gets here and leaves
    // them as they were.
    m_scope.Collect(DeptIds, DeptNames, UserIds, UserNames);
    accept();
}
