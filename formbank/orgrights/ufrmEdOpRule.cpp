/*
 * Edits one right group on two tabs: its properties with its members, and a checkable tree of
 * modules with their operation and data scope rights. The constructor builds the widgets, loads
 * the group and fills the tree; the first showEvent then enables what the user may change. A tree
 * edit goes into the TRuleNode found through m_nodes and is copied from there to the row by
 * showNode, so OK saves the nodes, through m_tree.RuleXml, and not the cell texts. The other
 * properties are read from their widgets on OK, but the department ids are written into m_group by
 * the buttons.
 */
#include "ufrmEdOpRule.h"

#include "ISessionServices.h"
#include "TMhRegError.h"
#include "TmhCkTreeList.h"
#include "corehub.h"
#include "formbank.h"
#include "mhLoader.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "mhOpenDataSet.h"
#include "uGrantLimit.h"
#include "uRuleTreeList.h"
#include "ufrmSelOpCtr.h"
#include "ufrmSetlDepUsRule.h"
#include "umhInfo.h"
#include "umhUtils.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

// The names of the rows whose id is in Ids (an id list), in the order of the query.
QStringList namesOf(const QString &sql, const QString &field, const QString &ids)
{
    const QStringList items = IdListItems(ids);
    // An empty list must stop here, since "in ()" with nothing between the brackets is a syntax
    // error in standard SQL.
    if (items.isEmpty())
        return {};
    TSqlInfo info;
    QStringList names;
    // Each id is bound as a parameter of its own: two ids give the names :I0 and :I1, and the %1
    // in the statement becomes ":I0,:I1".
    for (int i = 0; i < items.size(); ++i) {
        names << QStringLiteral(":I%1").arg(i);
        info.GetParams()->Add(names.last(), items.at(i));
    }
    info.SetSql(sql.arg(names.join(',')));
    TClientDataSet ds = OpenDataSet(*SessionServices()->DbExec(), info);
    QStringList out;
    // Names follow the rows found, not the ids, so an id without a row leaves no gap and the
    // result can be shorter than the id list.
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.AsString(field);
    return out;
}

} // namespace

TfrmEdOpRule::TfrmEdOpRule(QWidget *owner, const QString &groupId) : TDllfrmDlgBase(owner), m_group(groupId)
{
    setWindowTitle(QStringLiteral("权限组设置"));
    resize(760, 560);
    auto *layout = new QVBoxLayout(pnlCtrBase);
    pgcMain = new QTabWidget(pnlCtrBase);
    layout->addWidget(pgcMain);

    auto *page1 = new QWidget(pgcMain);
    auto *page1Layout = new QVBoxLayout(page1);
    grpInfo = new QGroupBox(QStringLiteral("权限组信息"), page1);
    auto *form = new QFormLayout(grpInfo);
    cxtxtName = new QLineEdit(grpInfo);
    form->addRow(QStringLiteral("名称："), cxtxtName);
    auto *depRow = new QHBoxLayout;
    btnDep = new QLineEdit(grpInfo);
    btnDep->setReadOnly(true);
    btnDep->setToolTip(QStringLiteral("适用部门指此权限组可用于那些部门进行权限设置"));
    btnDepButton = new QToolButton(grpInfo);
    btnDepButton->setText(QStringLiteral("..."));
    depRow->addWidget(btnDep);
    depRow->addWidget(btnDepButton);
    form->addRow(QStringLiteral("适用部门："), depRow);
    cxchckbxActived = new QCheckBox(QStringLiteral("启用"), grpInfo);
    cxchckbxActived->setChecked(true);
    cxchckbxCanModify = new QCheckBox(QStringLiteral("允许他人修改"), grpInfo);
    form->addRow(cxchckbxActived, cxchckbxCanModify);
    cxmRemark = new QPlainTextEdit(grpInfo);
    form->addRow(QStringLiteral("描述："), cxmRemark);
    page1Layout->addWidget(grpInfo);
    lstUser = new QTreeWidget(page1);
    lstUser->setHeaderLabels({QStringLiteral("用户名称"), QStringLiteral("所属部门")});
    lstUser->setRootIsDecorated(false);
    lstUser->setContextMenuPolicy(Qt::ActionsContextMenu);
    actAddUser = new QAction(QStringLiteral("添加用户到组"), lstUser);
    actRemoveUser = new QAction(QStringLiteral("从组中移除用户"), lstUser);
    lstUser->addAction(actAddUser);
    lstUser->addAction(actRemoveUser);
    page1Layout->addWidget(lstUser, 1);
    pgcMain->addTab(page1, QStringLiteral("权限组属性"));

    auto *page2 = new QWidget(pgcMain);
    auto *page2Layout = new QVBoxLayout(page2);
    lstMdOp = new TmhCkTreeList(page2);
    lstMdOp->setColumnCount(7);
    lstMdOp->setHeaderLabels({QStringLiteral("功能模块"), QStringLiteral("操作授权"),
                              QStringLiteral("数据查询范围授权"), QStringLiteral("OPCtrIDs"),
                              QStringLiteral("QryDeptIDs"), QStringLiteral("QryUserIDs"),
                              QStringLiteral("MDSheetID")});
    // The ids behind the visible texts sit in hidden columns; showNode fills them from the node,
    // and no handler here reads them back.
    for (int c : {colOpIds, colDeptIds, colUserIds, colSheetId})
        lstMdOp->setColumnHidden(c, true);
    lstMdOp->header()->resizeSection(colCaption, 220);
    lstMdOp->header()->resizeSection(colOpNames, 260);
    lstMdOp->SetAutoChecked(true);
    lstMdOp->setContextMenuPolicy(Qt::ActionsContextMenu);
    actSetOpCtr = new QAction(QStringLiteral("操作授权设置"), lstMdOp);
    actSetQueryCtr = new QAction(QStringLiteral("查询授权设置"), lstMdOp);
    lstMdOp->addAction(actSetOpCtr);
    lstMdOp->addAction(actSetQueryCtr);
    page2Layout->addWidget(lstMdOp, 1);
    auto *buttons = new QHBoxLayout;
    btnMaxRule = new QPushButton(QStringLiteral("最大权限"), page2);
    btnClearRule = new QPushButton(QStringLiteral("清空权限"), page2);
    buttons->addWidget(btnMaxRule);
    buttons->addWidget(btnClearRule);
    buttons->addStretch(1);
    page2Layout->addLayout(buttons);
    pgcMain->addTab(page2, QStringLiteral("权限设置"));
    pgcMain->setCurrentIndex(0);

    // Wraps a handler so that it runs inside RunShowingErrors. The handler pointer is captured by
    // value because the resulting slot outlives this constructor.
    auto run = [this](void (TfrmEdOpRule::*handler)()) {
        return [this, handler] { RunShowingErrors(this, [this, handler] { (this->*handler)(); }); };
    };
    connect(btnDepButton, &QToolButton::clicked, this, run(&TfrmEdOpRule::btnDepPropertiesButtonClick));
    connect(btnMaxRule, &QPushButton::clicked, this, run(&TfrmEdOpRule::btnMaxRuleClick));
    connect(btnClearRule, &QPushButton::clicked, this, run(&TfrmEdOpRule::btnClearRuleClick));
    connect(actSetOpCtr, &QAction::triggered, this, run(&TfrmEdOpRule::actSetOpCtrExecute));
    connect(actSetQueryCtr, &QAction::triggered, this, run(&TfrmEdOpRule::actSetQueryCtrExecute));
    connect(actAddUser, &QAction::triggered, this, run(&TfrmEdOpRule::actAddUserExecute));
    connect(actRemoveUser, &QAction::triggered, this, run(&TfrmEdOpRule::actRemoveUserExecute));
    // The ellipsis buttons of the operation and scope cells.
    connect(lstMdOp, &QTreeWidget::itemDoubleClicked, this, [this, run](QTreeWidgetItem *, int column) {
        if (column == colOpNames)
            run(&TfrmEdOpRule::actSetOpCtrExecute)();
        else if (column == colScope)
            run(&TfrmEdOpRule::actSetQueryCtrExecute)();
    });

    m_ops = ReadOperations(*SessionServices()->DbExec());
    LoadGroup();
    BuildModuleTree();
    // Connected only after BuildModuleTree, so that setting the stored check images cannot run the
    // handler, which treats every call as a change of the rights.
    connect(lstMdOp, &TmhCkTreeList::OnCheckedChange, this,
            [this](QTreeWidgetItem *item) { RunShowingErrors(this, [this, item] { lstMdOpCheckedChange(item); }); });
    if (lstMdOp->topLevelItemCount() > 0)
        lstMdOp->topLevelItem(0)->setExpanded(true);
    LoadMembers();
}

// Copies the group, already read when m_group was constructed, into the widgets. A new group
// returns at once and keeps the constructor's defaults: active ticked, the other fields empty.
void TfrmEdOpRule::LoadGroup()
{
    if (!m_group.Existing())
        return;
    cxtxtName->setText(m_group.Name);
    btnDep->setText(m_group.ApplyDepNames);
    cxchckbxActived->setChecked(m_group.Actived);
    cxchckbxCanModify->setChecked(m_group.CanModify);
    cxmRemark->setPlainText(m_group.Remark);
    if (m_group.DepartmentGroup())
        LockDepartmentGroup();
}

// A department group keeps only its operation rights editable here: members, applicable
// departments and data scopes are locked, and the two bulk buttons, which would change departments
// and scopes as well, are hidden.
void TfrmEdOpRule::LockDepartmentGroup()
{
    btnMaxRule->hide();
    btnClearRule->hide();
    lstUser->setEnabled(false);
    lstUser->setContextMenuPolicy(Qt::NoContextMenu);
    btnDep->setEnabled(false);
    // Disabled on its own, so it stays disabled when showEvent enables grpInfo around it; Qt does
    // not re-enable a child that was disabled explicitly.
    btnDepButton->setEnabled(false);
    lstMdOp->setColumnHidden(colScope, true);
    actSetQueryCtr->setEnabled(false);
}

// A group without stored rights passes an empty element. m_nodes holds plain pointers to the
// tree's nodes, so m_tree must be built before the list is filled, and a rebuild would need the
// hash filled again.
void TfrmEdOpRule::BuildModuleTree()
{
    m_tree.Build(CurrentUserModules(), m_group.Rule.isNull() ? QDomElement() : m_group.Rule.documentElement());
    m_nodes = FillRuleTreeList(lstMdOp, m_tree);
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it)
        showNode(it.key());
}

// Copies one way, from node to row. An item that is not in m_nodes is left as it is.
void TfrmEdOpRule::showNode(QTreeWidgetItem *item)
{
    const TRuleNode *node = m_nodes.value(item);
    if (!node)
        return;
    TmhCkTreeList::SetImageIndex(item, node->State);
    item->setText(colOpNames, node->OpNames);
    item->setText(colScope, node->ScopeText);
    item->setText(colOpIds, node->OpIds);
    item->setText(colDeptIds, node->DeptIds);
    item->setText(colUserIds, node->UserIds);
    item->setText(colSheetId, node->MDSheetID());
}

// For changes made to m_tree as a whole by Maximum or Clear, which alter the nodes without going
// through their rows.
void TfrmEdOpRule::showAllNodes()
{
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it)
        showNode(it.key());
    lstMdOp->viewport()->update();
}

void TfrmEdOpRule::LoadMembers()
{
    lstUser->clear();
    TClientDataSet members = m_group.Members();
    // Without an open data set the list just stays empty.
    if (!members.Active())
        return;
    for (members.First(); !members.Eof(); members.Next()) {
        auto *item = new QTreeWidgetItem(lstUser, {members.AsString("Name"), members.AsString("OwnerOrgIDValues")});
        // The user id travels with the row, because actRemoveUserExecute has only the selected
        // item to go by.
        item->setData(0, Qt::UserRole, members.AsString("ID"));
    }
}

void TfrmEdOpRule::showEvent(QShowEvent *event)
{
    TDllfrmDlgBase::showEvent(event);
    // Qt sends a show event again whenever the dialog is hidden and shown; a second pass would
    // append the read-only suffix to the title twice.
    if (m_shown)
        return;
    m_shown = true;
    cxtxtName->setFocus();
    // Members can be changed only in a group that is already stored and is not a department group.
    // This does not depend on m_mayEdit: in a read-only group the member list stays usable, as it
    // lies outside grpInfo.
    const bool ordinaryExisting = m_group.Existing() && !m_group.DepartmentGroup();
    lstUser->setEnabled(ordinaryExisting);
    actAddUser->setEnabled(ordinaryExisting);
    actRemoveUser->setEnabled(ordinaryExisting);
    cxtxtName->setEnabled(!m_group.DepartmentGroup());
    m_mayEdit = m_group.MayEditRights();
    grpInfo->setEnabled(m_mayEdit);
    lstMdOp->SetShowCheck(m_mayEdit);
    actSetOpCtr->setEnabled(m_mayEdit);
    actSetQueryCtr->setEnabled(m_mayEdit && !m_group.DepartmentGroup());
    btnMaxRule->setEnabled(m_mayEdit);
    btnClearRule->setEnabled(m_mayEdit);
    btnOkBase->setEnabled(m_mayEdit);
    if (!m_mayEdit)
        setWindowTitle(windowTitle() + QStringLiteral(" [权限组设置只读，仅可编辑组成员]"));
}

// Takes the new check state from the row into the node, then writes the node back to the row,
// since FillAllOperations may have changed its operations.
void TfrmEdOpRule::lstMdOpCheckedChange(QTreeWidgetItem *item)
{
    TRuleNode *node = m_nodes.value(item);
    if (!node)
        return;
    node->State = TmhCkTreeList::ImageIndex(item);
    // The test asks whether the tree has any current item, not whether it is the changed one.
    // Without a current item only the state is taken over and the operations stay as they were.
    if (lstMdOp->currentItem())
        TRuleTree::FillAllOperations(*node, m_ops);
    showNode(item);
}

// The item must have a node, as it is used unchecked; both callers have tested that. Setting the
// cells of a module therefore also grants it, even if it was unticked before.
void TfrmEdOpRule::tickFocused(QTreeWidgetItem *item)
{
    TRuleNode *node = m_nodes.value(item);
    node->State = rsTicked;
    showNode(item);
    // Its ancestors follow, so a module set this way under an unticked parent is saved too.
    lstMdOp->UpdateParents(item);
}

void TfrmEdOpRule::actSetOpCtrExecute()
{
    QTreeWidgetItem *item = lstMdOp->currentItem();
    // With no current item the lookup is made with null and gives null, so the next test covers
    // that case too.
    TRuleNode *node = m_nodes.value(item);
    // m_mayEdit is tested although the action gets disabled, because a double click on the cell
    // calls this method directly. ChooseOperations works on the node itself, and a false result
    // skips the ticking.
    if (!node || !m_mayEdit || !ChooseOperations(this, *node))
        return;
    tickFocused(item);
}

void TfrmEdOpRule::actSetQueryCtrExecute()
{
    QTreeWidgetItem *item = lstMdOp->currentItem();
    TRuleNode *node = m_nodes.value(item);
    // The same double click bypasses the disabled action here, so both conditions are repeated.
    if (!node || !m_mayEdit || m_group.DepartmentGroup())
        return;
    if (!node->HasQueryData()) {
        ShowMsgBox(this, QStringLiteral("当前模块没有可供查询的数据！"), mkInfo);
        return;
    }
    // The dialog works on copies of the ids; the node changes only after it was accepted, with
    // text and ids replaced together so that they keep matching.
    TfrmSetlDepUsRule dialog(this);
    dialog.DeptIds = node->DeptIds;
    dialog.UserIds = node->UserIds;
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;
    node->ScopeText = ScopeDisplayText(dialog.DeptNames, dialog.UserNames);
    node->DeptIds = dialog.DeptIds;
    node->UserIds = dialog.UserIds;
    tickFocused(item);
}

void TfrmEdOpRule::btnDepPropertiesButtonClick()
{
    // The picker gets local copies, so a cancelled choice leaves the group untouched. Afterwards
    // only the ids go into m_group; the names wait in btnDep until OK reads them.
    QString ids = m_group.ApplyDepIds, names;
    void *handle = nullptr;
    const TDllHandleGuard guard(handle);
    const auto pick = RequireDllProcAs<TPfrmSmSelDepProc>("formbank.dll", "Pfrm_SmSelDep", handle);
    if (!pick(this, ids, names, 1, QString()))
        return;
    m_group.ApplyDepIds = ids;
    btnDep->setText(names);
}

// Replaces the applicable departments and the rights of the whole tree with the departments and
// users the current user may query and the operations in m_ops. Nothing is stored before OK.
void TfrmEdOpRule::btnMaxRuleClick()
{
    QString deptIds, userIds;
    ag_CurrUsQueryDepIds(deptIds);
    ag_CurrUsQueryUserIds(userIds);
    QStringList deptNames;
    // Department names are bracketed and user names are not: captions Sales and Stock give
    // "[Sales],[Stock]". A department without a row is missing from this text, but its id stays in
    // ApplyDepIds.
    for (const QString &caption :
         namesOf(QStringLiteral("select Caption from s_org where ID in (%1) order by TreeLevel,Serial"),
                 QStringLiteral("Caption"), deptIds))
        deptNames << QLatin1Char('[') + caption + QLatin1Char(']');
    const QStringList userNames =
        namesOf(QStringLiteral("select Name from s_user where ID in (%1) order by Serial"), QStringLiteral("Name"), userIds);
    m_group.ApplyDepIds = deptIds;
    btnDep->setText(deptNames.join(','));
    m_tree.Maximum(m_ops, deptIds, userIds, ScopeDisplayText(deptNames.join(','), userNames.join(',')));
    showAllNodes();
}

// Empties the departments along with the rights, as btnMaxRuleClick sets both; the stored group is
// unchanged until OK.
void TfrmEdOpRule::btnClearRuleClick()
{
    m_group.ApplyDepIds.clear();
    btnDep->clear();
    m_tree.Clear();
    showAllNodes();
}

void TfrmEdOpRule::btnOkBaseClick()
{
    // Validate and Save look at m_group, so the widgets are copied into it first. The copied
    // values stay there when validation or the save fails, and the next OK overwrites them.
    m_group.Name = cxtxtName->text();
    m_group.ApplyDepNames = btnDep->text();
    m_group.Remark = cxmRemark->toPlainText();
    m_group.Actived = cxchckbxActived->isChecked();
    m_group.CanModify = cxchckbxCanModify->isChecked();
    const QString problems = m_group.Validate();
    if (!problems.isEmpty()) {
        ShowMsgBox(this, problems, mkInfo);
        return;
    }
    try {
        // The limit is determined anew at the moment of saving, not taken from when the dialog was
        // opened.
        m_group.Save(m_tree.RuleXml(TRuleXmlForm::Group), TGrantLimit::OfCurrentUser());
    } catch (const TMhRegError &e) {
        // A refusal says why; a failed write is the save that failed.
        if (e.Code() == 302)
            ShowMsgBox(this, QStringLiteral("权限组保存失败！") + QLatin1Char('\n') + e.Message(), mkWarning);
        else
            ShowMsgBox(this, e.Message(), e.Kind());
        // The dialog stays open with the input intact, so the user can correct it and press OK
        // again.
        return;
    }
    ShowMsgBox(this, QStringLiteral("权限组已成功保存！"), mkInfo);
    accept();
}

void TfrmEdOpRule::actAddUserExecute()
{
    QString ids, names;
    void *handle = nullptr;
    const TDllHandleGuard guard(handle);
    const auto pick = RequireDllProcAs<TPfrmSmSelDepUserProc>("formbank.dll", "Pfrm_SmSelDepUser", handle);
    if (!pick(this, ids, names, 0, 1, QStringLiteral("Name")))
        return;
    // Only the first chosen user is added; value(0) gives an empty string for an empty list, which
    // ends the method below.
    const QString userId = IdListItems(ids).value(0);
    if (userId.isEmpty())
        return;
    m_group.AddMember(userId, TGrantLimit::OfCurrentUser());
    // The list is read again from the group instead of being patched, so it shows the memberships
    // as stored.
    LoadMembers();
}

void TfrmEdOpRule::actRemoveUserExecute()
{
    QTreeWidgetItem *item = lstUser->currentItem();
    if (!item)
        return;
    m_group.RemoveMember(item->data(0, Qt::UserRole).toString());
    LoadMembers();
}
