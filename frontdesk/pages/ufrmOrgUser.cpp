/*
 * Shows departments as a tree beside the users of the selected department and lets both be
 * created, edited, deleted and refreshed with one shared set of actions. m_treeLast remembers
 * which view had the focus last and so decides whether an action means a department or a user.
 * m_orgs and m_users are local data sets taken from the application cache; the grid's model points
 * at m_users and is detached before that set is replaced. Marked tree nodes are the departments
 * the user may work in. Users can also be dragged from the grid onto a marked department.
 */
#include "ufrmOrgUser.h"

#include "ISessionServices.h"
#include "corehub.h"
#include "formbank.h"
#include "mhDataSetModel.h"
#include "mhLoader.h"
#include "mhMsgBox.h"
#include "uMarkedTree.h"
#include "uOrgPageRules.h"
#include "uPageRegistry.h"
#include "umhInfo.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

namespace
{

TPageRegistration<TfrmOrgUser> registration(QStringLiteral("TfrmOrgUser"));

// UpdateActions keeps the delete action disabled while the user with this ID is focused.
const QString AdminId = QStringLiteral("{A752BE23-913F-4806-A496-F8CA3D5D8AEE}");
// The data format that tells the tree a drag comes from the user grid; drags without it are
// ignored.
const QString UserMime = QStringLiteral("application/x-mh-user-id");

// The record editor of formbank for that sheet: true when it saved.
bool modifyRecord(QWidget *page, const QString &sheetId, const QString &recordId,
                  const QList<QPair<QString, QVariant>> &defaults)
{
    TParameList params;
    for (const auto &[name, value] : defaults)
        params.Add(name, value);
    void *handle = nullptr;
    // Declared ahead of the load so that it is destroyed only after modify has returned or thrown;
    // the DLL must stay loaded while its code runs.
    const TDllHandleGuard guard(handle);
    const auto modify = RequireDllProcAs<TPfrmSmModifyFrmProc>("formbank.dll", "Pfrm_SmModifyFrm", handle);
    return modify(page, sheetId, recordId, &params);
}

} // namespace

const QString TfrmOrgUser::OrgSheetId = QStringLiteral("{E2C050C3-F3BB-41C7-9A37-481E9B275D4C}");
const QString TfrmOrgUser::UserSheetId = QStringLiteral("{1ECADF42-296F-4C70-BE40-E1DFD858B496}");

TfrmOrgUser::TfrmOrgUser(QWidget *owner) : TfrmRegMainPage(owner)
{
    auto *splitter = new QSplitter(Qt::Horizontal, PgFrmBorderBase);
    lstOrg = new QTreeWidget(splitter);
    lstOrg->setColumnCount(9);
    lstOrg->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("ParentID"), QStringLiteral("ParentNo"),
                             QStringLiteral("部门名称"), QStringLiteral("启用"), QStringLiteral("描述"),
                             QStringLiteral("StorageIDs"), QStringLiteral("StorageIDValues"),
                             QStringLiteral("TreeLevel")});
    // The hidden columns serve as storage for the handlers, which read IDs, numbers and warehouse
    // values back from the node's texts.
    for (int c : {colID, colParentID, colParentNo, colActived, colStorageIDs, colStorageIDValues, colTreeLevel})
        lstOrg->setColumnHidden(c, true);
    lstOrg->setAcceptDrops(true);
    lstOrg->viewport()->setAcceptDrops(true);
    lstOrg->setContextMenuPolicy(Qt::ActionsContextMenu);
    lstOrg->addActions({actNew, actEdit, actDelete, actRefashRc});
    gridTvUser = new QTableView(splitter);
    gridTvUser->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridTvUser->setSelectionMode(QAbstractItemView::SingleSelection);
    gridTvUser->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridTvUser->setContextMenuPolicy(Qt::ActionsContextMenu);
    gridTvUser->addActions({actNew, actEdit, actDelete, actRefashRc});
    m_model = new TDataSetModel(nullptr, this);
    gridTvUser->setModel(m_model);
    splitter->setStretchFactor(1, 1);
    PgFrmBorderBase->setTabBarAutoHide(true);
    PgFrmBorderBase->addTab(splitter, QStringLiteral("部门人员"));
    // Focus events arrive at the views themselves, mouse and drag events at their viewports, so
    // eventFilter has to watch all four objects.
    for (QObject *o : {static_cast<QObject *>(lstOrg), static_cast<QObject *>(lstOrg->viewport()),
                       static_cast<QObject *>(gridTvUser), static_cast<QObject *>(gridTvUser->viewport())})
        o->installEventFilter(this);

    // Turns a member function into a slot without arguments that reports errors, so signals such
    // as itemClicked simply drop their parameters. Everything is captured by value because the
    // slots outlive the constructor.
    const auto run = [this](void (TfrmOrgUser::*handler)()) {
        return [this, handler] { RunShowingErrors(this, [this, handler] { (this->*handler)(); }); };
    };
    // The view is chosen when the action is triggered, not when it is connected, so the same
    // action follows the focus.
    connect(actNew, &QAction::triggered, this, [this, run] {
        run(m_treeLast ? &TfrmOrgUser::actNewOrgExecute : &TfrmOrgUser::actNewUserExecute)();
    });
    connect(actEdit, &QAction::triggered, this, [this, run] {
        run(m_treeLast ? &TfrmOrgUser::actEditOrgExecute : &TfrmOrgUser::actEditUserExecute)();
    });
    connect(actDelete, &QAction::triggered, this, [this, run] {
        run(m_treeLast ? &TfrmOrgUser::actDelOrgExecute : &TfrmOrgUser::actDelUserExecute)();
    });
    connect(actRefashRc, &QAction::triggered, this, run(&TfrmOrgUser::actRefashRcExecute));
    connect(lstOrg, &QTreeWidget::itemClicked, this, run(&TfrmOrgUser::lstOrgClick));
    connect(lstOrg, &QTreeWidget::currentItemChanged, this, run(&TfrmOrgUser::UpdateActions));
    // A double click does not pass through the action, so its visibility and enabled state have to
    // be tested here to respect rights and selection.
    connect(lstOrg, &QTreeWidget::itemDoubleClicked, this, [this, run] {
        if (actEdit->isVisible() && actEdit->isEnabled())
            run(&TfrmOrgUser::actEditOrgExecute)();
    });
    connect(gridTvUser, &QTableView::doubleClicked, this, [this, run] {
        if (actEdit->isVisible() && actEdit->isEnabled())
            run(&TfrmOrgUser::actEditUserExecute)();
    });
}

void TfrmOrgUser::ApplyRights()
{
    TfrmRegMainPage::ApplyRights();
    // Comes after the base call so that refreshing stays available whatever the rights have
    // decided.
    actRefashRc->setVisible(true);
}

void TfrmOrgUser::InitPage(const QDomElement &moduleNode, QObject *mainHandle)
{
    TfrmRegMainPage::InitPage(moduleNode, mainHandle);
    // The department IDs must be loaded before the tree is built, because FillMarkedTree is given
    // them to mark the nodes.
    ag_CurrUsQueryDepIds(m_queryDeptIds);
    BuildOrgTree(false, QString());
    m_treeLast = true;
    // Building the tree sets the current item in code, which does not emit itemClicked, so the
    // grid has to be filled explicitly.
    lstOrgClick();
    UpdateActions();
}

void TfrmOrgUser::RefreshPage()
{
    actRefashRcExecute();
}

// Reloads departments and users and rebuilds the tree. The node whose ID equals focusId, ignoring
// case, becomes current; with an empty or unknown ID it is the first top-level node, and with an
// empty tree none. The grid's model is left without a data set until lstOrgClick attaches m_users
// again.
void TfrmOrgUser::BuildOrgTree(bool refresh, const QString &focusId)
{
    const std::shared_ptr<IAppCache> cache = SessionServices()->AppCache();
    m_orgs = cache->GetOrgs(refresh);
    // The model holds the address of m_users, so it is detached before the assignment changes the
    // rows underneath it.
    m_model->SetDataSet(nullptr);
    m_users = cache->GetQueryUsers(refresh);
    lstOrg->setUpdatesEnabled(false);
    lstOrg->clear();
    // The lambda returns the cells in column order, so its nine names must keep the order of the
    // header labels and of the col constants.
    const QList<QTreeWidgetItem *> nodes = FillMarkedTree(lstOrg, m_orgs, m_queryDeptIds, [this](int r) {
        QStringList cells;
        for (const char *f : {"ID", "ParentID", "ParentNo", "Caption", "Actived", "Comment", "StorageIDs",
                              "StorageIDValues", "TreeLevel"})
            cells << m_orgs.RowValue(r, m_orgs.FieldIndex(QString::fromLatin1(f))).toString();
        return cells;
    });
    QTreeWidgetItem *focus = nullptr;
    for (QTreeWidgetItem *n : nodes) {
        if (!focusId.isEmpty() && n->text(colID).compare(focusId, Qt::CaseInsensitive) == 0)
            focus = n;
    }
    if (QTreeWidgetItem *first = lstOrg->topLevelItem(0)) {
        first->setExpanded(true);
        // Opens all levels below the first top-level node. A std::function is used because the
        // lambda has to call itself.
        std::function<void(QTreeWidgetItem *)> expand = [&](QTreeWidgetItem *n) {
            for (int i = 0; i < n->childCount(); ++i) {
                n->child(i)->setExpanded(true);
                expand(n->child(i));
            }
        };
        expand(first);
        if (!focus)
            focus = first;
    }
    lstOrg->setUpdatesEnabled(true);
    lstOrg->setCurrentItem(focus);
}

void TfrmOrgUser::lstOrgClick()
{
    QTreeWidgetItem *node = lstOrg->currentItem();
    // An unmarked department shows nothing new: the grid keeps what it showed.
    if (!node || !IsMarked(node))
        return;
    // The department list is worked out from m_orgs by the node's ParentNo and covers the subtree,
    // so the grid can hold users of departments below the selected one.
    orgpage::ShowUsersOf(m_users, orgpage::SubtreeDeptIds(m_orgs, node->text(colParentNo)));
    m_model->SetDataSet(&m_users);
    const QList<QPair<const char *, const char *>> shown = {{"Code", "编码"},
                                                             {"Name", "姓名"},
                                                             {"OwnerOrgIDValues", "所属部门"},
                                                             {"Actived", "允许登录"},
                                                             {"LoginName", "登录名称"}};
    // Hides every column first and then reveals the listed ones, so a field added to the data set
    // stays hidden until it is named in shown. A listed field that the set lacks is skipped.
    for (int c = 0; c < m_users.FieldCount(); ++c)
        gridTvUser->setColumnHidden(c, true);
    for (const auto &[field, caption] : shown) {
        const int c = m_users.FieldIndex(QString::fromLatin1(field));
        if (c < 0)
            continue;
        m_model->SetColumnCaption(QString::fromLatin1(field), QString::fromUtf8(caption));
        gridTvUser->setColumnHidden(c, false);
    }
    // Makes the first row current, since focusedUser reads the current index and would otherwise
    // return an empty string.
    if (m_model->rowCount() > 0)
        gridTvUser->selectRow(0);
    UpdateActions();
}

void TfrmOrgUser::UpdateActions()
{
    actNew->setEnabled(true);
    if (m_treeLast) {
        QTreeWidgetItem *node = lstOrg->currentItem();
        actEdit->setEnabled(node != nullptr);
        // Relies on short-circuiting: without a current node actEdit has just been disabled, so
        // node->parent() is not reached. Top-level departments can't be deleted.
        actDelete->setEnabled(actEdit->isEnabled() && node->parent() != nullptr);
    } else {
        actEdit->setEnabled(m_model->rowCount() > 0);
        actDelete->setEnabled(actEdit->isEnabled() &&
                              focusedUser("ID").compare(AdminId, Qt::CaseInsensitive) != 0);
    }
    actRefashRc->setEnabled(true);
    PostActionState();
}

// Takes the current grid row as the row number in m_users, which holds only while the model shows
// that very set. With no current row, or while the model is detached, the result is empty, and
// callers treat an empty ID as no user.
QString TfrmOrgUser::focusedUser(const char *field) const
{
    const QModelIndex current = gridTvUser->currentIndex();
    if (!current.isValid() || m_model->DataSet() != &m_users)
        return QString();
    const int f = m_users.FieldIndex(QString::fromLatin1(field));
    return m_users.RowValue(current.row(), f).toString();
}

// Replaces m_users from the server-refreshed cache, with all users or only those of GetQueryUsers,
// then shows the current department again. The tree is not rebuilt, so its selection stays.
void TfrmOrgUser::reloadUsers(bool all)
{
    m_model->SetDataSet(nullptr);
    const std::shared_ptr<IAppCache> cache = SessionServices()->AppCache();
    m_users = all ? cache->GetUsers(true) : cache->GetQueryUsers(true);
    lstOrgClick();
}

void TfrmOrgUser::actNewOrgExecute()
{
    QTreeWidgetItem *node = lstOrg->currentItem();
    if (!node) {
        ShowMsgBox(this, QStringLiteral("请选择新建部门的上级部门"), mkInfo);
        return;
    }
    if (!IsMarked(node)) {
        ShowMsgBox(this, QStringLiteral("没有在此部门下新建部门的权限"), mkInfo);
        // An unmarked node is visible in the tree but not open to changes; the edit and delete
        // handlers test the same mark.
        return;
    }
    // A new department starts with its parent's warehouses.
    if (modifyRecord(this, OrgSheetId, QString(),
                     {{QStringLiteral("ParentID"), node->text(colID)},
                      {QStringLiteral("ParentIDValues"), node->text(colCaption)},
                      {QStringLiteral("StorageIDs"), node->text(colStorageIDs)},
                      {QStringLiteral("StorageIDValues"), node->text(colStorageIDValues)}}))
        BuildOrgTree(true, QString());
}

void TfrmOrgUser::actEditOrgExecute()
{
    QTreeWidgetItem *node = lstOrg->currentItem();
    if (!node)
        return;
    if (!IsMarked(node)) {
        ShowMsgBox(this, QStringLiteral("没有足够的权限编辑此部门！"), mkInfo);
        return;
    }
    QTreeWidgetItem *parent = node->parent();
    const QString id = node->text(colID);
    // A top-level department has no parent node, so its parent ID and name are passed as empty
    // strings. After saving, the rebuild gets the same ID and returns the focus to this
    // department.
    if (modifyRecord(this, OrgSheetId, id,
                     {{QStringLiteral("ParentID"), parent ? parent->text(colID) : QString()},
                      {QStringLiteral("ParentIDValues"), parent ? parent->text(colCaption) : QString()},
                      {QStringLiteral("ParentNo"), node->text(colParentNo)},
                      {QStringLiteral("TreeLevel"), node->text(colTreeLevel).toInt()}}))
        BuildOrgTree(true, id);
}

void TfrmOrgUser::actDelOrgExecute()
{
    QTreeWidgetItem *node = lstOrg->currentItem();
    if (!node)
        return;
    if (!IsMarked(node)) {
        ShowMsgBox(this, QStringLiteral("没有足够的权限删除此部门！"), mkInfo);
        return;
    }
    if (ShowMsgBox(this, QStringLiteral("您确定要删除[") + node->text(colCaption) + QLatin1Char(']'), mkInfo,
                   QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // DeleteOrg answers with the reason for a refusal; an empty string means the deletion went
    // through and the tree can be rebuilt.
    const QString refusal = orgpage::DeleteOrg(node->text(colID));
    if (!refusal.isEmpty()) {
        ShowMsgBox(this, refusal, mkInfo);
        return;
    }
    BuildOrgTree(true, QString());
}

void TfrmOrgUser::actNewUserExecute()
{
    QTreeWidgetItem *node = lstOrg->currentItem();
    if (!node) {
        ShowMsgBox(this, QStringLiteral("请选择人员的所属部门"), mkInfo);
        return;
    }
    if (!IsMarked(node)) {
        ShowMsgBox(this, QStringLiteral("没有在此部门下新建人员的权限"), mkInfo);
        return;
    }
    // The tree supplies the department for a new user, so a marked node must be current even
    // though the action belongs to the grid.
    if (modifyRecord(this, UserSheetId, QString(),
                     {{QStringLiteral("MstRCID"), node->text(colID)},
                      {QStringLiteral("MstRCIDValue"), node->text(colCaption)}}))
        reloadUsers(false);
}

void TfrmOrgUser::actEditUserExecute()
{
    const QString id = focusedUser("ID");
    if (id.isEmpty())
        return;
    // The department comes from the user's own row and not from the tree, because the grid also
    // lists users of subordinate departments. With a parent selected in the tree, its ID would be
    // the wrong one for such a user.
    if (modifyRecord(this, UserSheetId, id,
                     {{QStringLiteral("MstRCID"), focusedUser("OwnerOrgID")},
                      {QStringLiteral("MstRCIDValue"), focusedUser("OwnerOrgIDValues")}}))
        reloadUsers(false);
}

void TfrmOrgUser::actDelUserExecute()
{
    const QString id = focusedUser("ID"), name = focusedUser("Name");
    if (id.isEmpty())
        return;
    if (ShowMsgBox(this, QStringLiteral("您确定要删除[") + name + QLatin1Char(']'), mkInfo,
                   QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    const QString refusal = orgpage::DeleteUser(id, name);
    if (!refusal.isEmpty()) {
        ShowMsgBox(this, refusal, mkInfo);
        return;
    }
    reloadUsers(true);
}

// From the tree, everything is reloaded, the focus returns to the first department and the grid is
// attached again. From the grid, only the users are reloaded and the selected department stays.
void TfrmOrgUser::actRefashRcExecute()
{
    if (m_treeLast) {
        BuildOrgTree(true, QString());
        lstOrgClick();
    } else {
        reloadUsers(true);
    }
}

// Moves the grid's focused user to the target department and then selects that department, so the
// user appears in the grid again. A missing or unmarked target, or no focused user, changes
// nothing. The tree is not rebuilt, so target stays valid throughout.
void TfrmOrgUser::DropUserOn(QTreeWidgetItem *target)
{
    const QString id = focusedUser("ID");
    if (!target || !IsMarked(target) || id.isEmpty())
        return;
    const QString orgId = target->text(colID);
    orgpage::MoveUser(id, orgId, target->text(colCaption));
    m_model->SetDataSet(nullptr);
    m_users = SessionServices()->AppCache()->GetUsers(true);
    // Must precede lstOrgClick, which reads the current item; setting it in code does not emit
    // itemClicked.
    lstOrg->setCurrentItem(target);
    target->setExpanded(true);
    lstOrgClick();
}

bool TfrmOrgUser::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched == lstOrg || watched == gridTvUser) {
            m_treeLast = watched == lstOrg;
            // Breaks instead of returning true afterwards, so the view still handles its focus
            // event. The wrapper keeps exceptions from passing through Qt's event delivery.
            RunShowingErrors(this, [this] { UpdateActions(); });
        }
        break;
    case QEvent::MouseMove:
        if (watched == gridTvUser->viewport() && (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton) &&
            !focusedUser("ID").isEmpty()) {
            auto *drag = new QDrag(gridTvUser);
            auto *mime = new QMimeData;
            // The tree checks only that this format is present; the user who is moved is the one
            // DropUserOn finds focused in the grid.
            mime->setData(UserMime, focusedUser("ID").toUtf8());
            drag->setMimeData(mime);
            drag->exec(Qt::MoveAction);
            return true;
        }
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (watched == lstOrg->viewport()) {
            // Valid for both cases, because QDragEnterEvent derives from QDragMoveEvent. Returning
            // true keeps the tree's own drag handling from overruling the answer given here.
            auto *drag = static_cast<QDragMoveEvent *>(event);
            const bool ok = drag->mimeData()->hasFormat(UserMime) && IsMarked(lstOrg->itemAt(drag->position().toPoint()));
            if (ok)
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        break;
    case QEvent::Drop:
        if (watched == lstOrg->viewport()) {
            auto *drop = static_cast<QDropEvent *>(event);
            QTreeWidgetItem *target = lstOrg->itemAt(drop->position().toPoint());
            RunShowingErrors(this, [this, target] { DropUserOn(target); });
            drop->acceptProposedAction();
            return true;
        }
        break;
    default:
        break;
    }
    return TfrmRegMainPage::eventFilter(watched, event);
}
