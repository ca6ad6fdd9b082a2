/*
 * Shows right groups in a grid, either those in the user's department scope or those of one
 * department picked in a tree, and lets the user create, edit or delete them. Radio clicks,
 * refreshes and completed changes go through rbClick, while a click in the tree goes straight to
 * lstDepClick. Both hand the fetched groups to bindGroups, which swaps the data set under the
 * grid's model and then calls UpdateActions. The action states come from the department scope, the
 * loaded groups and the grid's current row.
 */
#include "ufrmRuleGroup.h"

#include "ISessionServices.h"
#include "corehub.h"
#include "formbank.h"
#include "mhDataSetModel.h"
#include "mhLoader.h"
#include "mhMsgBox.h"
#include "uMarkedTree.h"
#include "uOrgPageRules.h"
#include "uPageRegistry.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

// Constructed during static initialisation, so the class name is registered before a page can be
// asked for by it.
TPageRegistration<TfrmRuleGroup> registration(QStringLiteral("TfrmRuleGroup"));

const QString NoScope = QStringLiteral("当前用户不具备任何部门级权限，不能执行权限组设置相关操作");

// Opens the group editor from formbank; an empty groupId stands for a new group. The guard lives
// until after edit has returned, so the handle is not given up while the dialog's code is still
// running.
bool editGroup(QWidget *page, const QString &groupId)
{
    void *handle = nullptr;
    const TDllHandleGuard guard(handle);
    const auto edit = RequireDllProcAs<TPfrmSmEdOpRuleProc>("formbank.dll", "Pfrm_SmEdOpRule", handle);
    return edit(page, groupId);
}

} // namespace

TfrmRuleGroup::TfrmRuleGroup(QWidget *owner) : TfrmRegMainPage(owner)
{
    auto *page = new QWidget(PgFrmBorderBase);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    pnlShowType = new QFrame(page);
    auto *row = new QHBoxLayout(pnlShowType);
    row->addWidget(new QLabel(QStringLiteral("查看方式："), pnlShowType));
    rbAll = new QRadioButton(QStringLiteral("查看所有可用权限组"), pnlShowType);
    rbDep = new QRadioButton(QStringLiteral("按权限组适用部门查看"), pnlShowType);
    row->addWidget(rbAll);
    row->addWidget(rbDep);
    row->addStretch(1);
    layout->addWidget(pnlShowType);
    m_splitter = new QSplitter(Qt::Horizontal, page);
    lstDep = new QTreeWidget(m_splitter);
    lstDep->setColumnCount(2);
    lstDep->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("权限组适用部门名称")});
    lstDep->setColumnHidden(0, true);
    lstDep->header()->setStretchLastSection(true);
    lstDep->hide();
    gridTvGroup = new QTableView(m_splitter);
    gridTvGroup->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridTvGroup->setSelectionMode(QAbstractItemView::SingleSelection);
    gridTvGroup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridTvGroup->setContextMenuPolicy(Qt::ActionsContextMenu);
    gridTvGroup->addActions({actNew, actEdit, actDelete, actRefashRc});
    m_model = new TDataSetModel(nullptr, this);
    gridTvGroup->setModel(m_model);
    m_splitter->setStretchFactor(1, 1);
    layout->addWidget(m_splitter, 1);
    PgFrmBorderBase->setTabBarAutoHide(true);
    PgFrmBorderBase->addTab(page, QStringLiteral("权限组"));

    // Turns a member function into a slot that runs under RunShowingErrors. The returned lambda
    // holds its own copies of this and handler, so it stays valid after the constructor has ended.
    const auto run = [this](void (TfrmRuleGroup::*handler)()) {
        return [this, handler] { RunShowingErrors(this, [this, handler] { (this->*handler)(); }); };
    };
    connect(rbAll, &QRadioButton::clicked, this, run(&TfrmRuleGroup::rbClick));
    connect(rbDep, &QRadioButton::clicked, this, run(&TfrmRuleGroup::rbClick));
    connect(lstDep, &QTreeWidget::itemClicked, this, run(&TfrmRuleGroup::lstDepClick));
    connect(actNew, &QAction::triggered, this, run(&TfrmRuleGroup::actNewExecute));
    connect(actEdit, &QAction::triggered, this, run(&TfrmRuleGroup::actEditExecute));
    connect(actDelete, &QAction::triggered, this, run(&TfrmRuleGroup::actDeleteExecute));
    connect(actRefashRc, &QAction::triggered, this, run(&TfrmRuleGroup::actRefashRcExecute));
    // A double click bypasses the action itself, so its visibility and enabled state are tested
    // here; otherwise it would open the editor for a user whose edit action is hidden.
    connect(gridTvGroup, &QTableView::doubleClicked, this, [this, run] {
        if (actEdit->isVisible() && actEdit->isEnabled())
            run(&TfrmRuleGroup::actEditExecute)();
    });
}

// The refresh action is shown again after the base call, so that nothing the base decides about
// rights can hide it.
void TfrmRuleGroup::ApplyRights()
{
    TfrmRegMainPage::ApplyRights();
    actRefashRc->setVisible(true);
}

// setChecked does not emit clicked, so the first load needs the explicit rbClick. With an empty
// scope rbClick returns before bindGroups, and the closing UpdateActions is then what disables the
// actions.
void TfrmRuleGroup::InitPage(const QDomElement &moduleNode, QObject *mainHandle)
{
    TfrmRegMainPage::InitPage(moduleNode, mainHandle);
    ag_CurrUsQueryDepIds(m_queryDeptIds);
    rbAll->setChecked(true);
    rbClick();
    UpdateActions();
}

void TfrmRuleGroup::RefreshPage()
{
    actRefashRcExecute();
}

// The model points at m_groups itself, so it is detached before the assignment and attached again
// afterwards; it never watches the data set being replaced.
void TfrmRuleGroup::bindGroups(TClientDataSet groups)
{
    m_model->SetDataSet(nullptr);
    m_groups = std::move(groups);
    m_model->SetDataSet(&m_groups);
    const QList<QPair<const char *, const char *>> shown = {
        {"GroupType", "保护数据"}, {"Name", "权限组名称"},     {"ApplyDepNames", "适用部门"},
        {"Actived", "启用"},       {"CanModify", "允许修改"}, {"CreateUserName", "创建人员"},
        {"Remark", "描述"}};
    // Hides every column first, then reveals the listed ones that the data set has. ID is not
    // listed, so it stays hidden, yet focusedGroup can read it because it asks the data set and
    // not the view.
    for (int c = 0; c < m_groups.FieldCount(); ++c)
        gridTvGroup->setColumnHidden(c, true);
    for (const auto &[field, caption] : shown) {
        const int c = m_groups.FieldIndex(QString::fromLatin1(field));
        if (c < 0)
            continue;
        m_model->SetColumnCaption(QString::fromLatin1(field), QString::fromUtf8(caption));
        gridTvGroup->setColumnHidden(c, false);
    }
    // Selecting the row also makes it the current one, which UpdateActions needs in order to read
    // its GroupType.
    if (m_model->rowCount() > 0)
        gridTvGroup->selectRow(0);
    UpdateActions();
}

// Reads the scope anew on each call, so a refresh also picks up changed department rights. With no
// department in scope it only shows the message and loads nothing.
void TfrmRuleGroup::rbClick()
{
    const bool byDept = rbDep->isChecked();
    lstDep->setVisible(byDept);
    ag_CurrUsQueryDepIds(m_queryDeptIds);
    if (m_queryDeptIds.isEmpty()) {
        ShowMsgBox(this, NoScope, mkInfo);
        return;
    }
    if (!byDept) {
        bindGroups(orgpage::RuleGroupsInScope(m_queryDeptIds));
        return;
    }
    // The tree is filled once, at the first switch to the department view; later calls keep it and
    // reload the groups of its current node.
    if (!m_treeBuilt) {
        m_treeBuilt = true;
        m_orgs = SessionServices()->AppCache()->GetOrgs(false);
        FillMarkedTree(lstDep, m_orgs, m_queryDeptIds, [this](int r) {
            return QStringList{m_orgs.RowValue(r, m_orgs.FieldIndex(QStringLiteral("ID"))).toString(),
                               m_orgs.RowValue(r, m_orgs.FieldIndex(QStringLiteral("Caption"))).toString()};
        });
        // setCurrentItem does not emit itemClicked, so this selection loads nothing by itself; the
        // lstDepClick below does.
        if (QTreeWidgetItem *first = lstDep->topLevelItem(0)) {
            lstDep->expandAll();
            lstDep->setCurrentItem(first);
        }
    }
    lstDepClick();
}

// Column 0 is hidden and carries the department ID. An empty tree has no current item, and then
// nothing is loaded.
void TfrmRuleGroup::lstDepClick()
{
    QTreeWidgetItem *node = lstDep->currentItem();
    if (!node)
        return;
    bindGroups(orgpage::RuleGroupsOfDept(node->text(0)));
}

// Model rows are used directly as data set rows, so a sorting proxy put between them would break
// this. Returns an empty string when there is no current row or the model is not attached to
// m_groups.
QString TfrmRuleGroup::focusedGroup(const char *field) const
{
    const QModelIndex current = gridTvGroup->currentIndex();
    if (!current.isValid() || m_model->DataSet() != &m_groups)
        return QString();
    return m_groups.RowValue(current.row(), m_groups.FieldIndex(QString::fromLatin1(field))).toString();
}

void TfrmRuleGroup::UpdateActions()
{
    actNew->setEnabled(!m_queryDeptIds.isEmpty());
    actEdit->setEnabled(m_groups.Active() && m_model->rowCount() > 0);
    actDelete->setEnabled(actEdit->isEnabled() && focusedGroup("GroupType") == QLatin1String("1"));
    actRefashRc->setEnabled(true);
    PostActionState();
}

void TfrmRuleGroup::actNewExecute()
{
    if (editGroup(this, QString()))
        actRefashRcExecute();
}

void TfrmRuleGroup::actEditExecute()
{
    const QString id = focusedGroup("ID");
    if (!id.isEmpty() && editGroup(this, id))
        actRefashRcExecute();
}

// Tests the current row's GroupType itself instead of relying on the action's enabled state. If
// DeleteRuleGroup throws, the reload is skipped.
void TfrmRuleGroup::actDeleteExecute()
{
    const QString id = focusedGroup("ID");
    if (id.isEmpty())
        return;
    // Built-in department groups are never deleted here.
    if (focusedGroup("GroupType") != QLatin1String("1"))
        return;
    if (ShowMsgBox(this, QStringLiteral("您确定要删除选定的权限组吗？"), mkInfo,
                   QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    orgpage::DeleteRuleGroup(id);
    actRefashRcExecute();
}

void TfrmRuleGroup::actRefashRcExecute()
{
    rbClick();
}
