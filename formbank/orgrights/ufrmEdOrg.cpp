/*
 * Edits one department, held in m_org, inside the record editing flow of TfrmCustomEdBase.
 * AfterInit creates m_org and must run before InitNewRecord, ShowRecord or a save, which use it
 * unchecked; the tree of default rights is filled only when the form is first shown. The pickers
 * write their ids into m_org at once, while name, code and description stay in their widgets until
 * takeValues collects them. On saving, prepareSave turns m_org and the tree into ChangedValues and
 * ExtraPosts, and AfterSave reads the department afresh.
 */
#include "ufrmEdOrg.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "TmhCkTreeList.h"
#include "formbank.h"
#include "mhLoader.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "uCustomEdCtrItemPnl.h"
#include "uEdFormParts.h"
#include "uEdFormRegistry.h"
#include "uGrantLimit.h"
#include "uRuleTreeList.h"
#include "ufrmSelOpCtr.h"
#include "ufrmSelStroage.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

MH_REGISTER_EDFORM(TfrmEdOrg);

TfrmEdOrg::TfrmEdOrg(QWidget *owner) : TfrmCustomEdBase(owner)
{
    setObjectName(QStringLiteral("frmEdOrg"));
    resize(560, 460);
    tabInfo = new QWidget(PgEdit);
    tabInfo->setObjectName(QStringLiteral("tabInfo"));
    auto *form = new QFormLayout(tabInfo);
    edtCaption = new QLineEdit(tabInfo);
    form->addRow(QStringLiteral("部门名称："), edtCaption);
    form->addRow(QStringLiteral("上级部门："), PickerRow(tabInfo, btnEdtParentOrg, btnParentOrg));
    form->addRow(QStringLiteral("部门负责人："), PickerRow(tabInfo, btnEdtDepMgr, btnDepMgr));
    form->addRow(QString(),
                 new QLabel(QStringLiteral("所选部门负责人默认可查看部门内所有员工的资料。"), tabInfo));
    form->addRow(QStringLiteral("可用仓库："), PickerRow(tabInfo, btnEdtStorage, btnStorage));
    form->addRow(QString(), new QLabel(QStringLiteral("部门人员可对以上仓库中的商品进行销售 。"), tabInfo));
    cxm1 = new QPlainTextEdit(tabInfo);
    form->addRow(QStringLiteral("描述："), cxm1);
    chkbxActived = new QCheckBox(QStringLiteral("启用部门"), tabInfo);
    chkbxActived->hide();
    PgEdit->addTab(tabInfo, QStringLiteral("部门信息"));

    tabConfig = new QWidget(PgEdit);
    tabConfig->setObjectName(QStringLiteral("tabConfig"));
    auto *config = new QVBoxLayout(tabConfig);
    config->addWidget(new QLabel(QStringLiteral("部门默认操作权限："), tabConfig));
    cklstOpRule = new TmhCkTreeList(tabConfig);
    cklstOpRule->setColumnCount(3);
    cklstOpRule->setHeaderLabels(
        {QStringLiteral("功能模块"), QStringLiteral("操作授权"), QStringLiteral("OPCtrIDs")});
    cklstOpRule->setColumnHidden(colOpIds, true);
    cklstOpRule->header()->resizeSection(colCaption, 200);
    cklstOpRule->SetAutoChecked(true);
    config->addWidget(cklstOpRule, 1);
    config->addWidget(
        new QLabel(QStringLiteral("注：部门内所有人员均默认拥有以上勾选的模块操作权限。"), tabConfig));
    PgEdit->addTab(tabConfig, QStringLiteral("部门配置"));

    // PickerRow sets the edit and button pointers passed to it, so the filter and the connections
    // below have to come after the rows are made.
    btnEdtDepMgr->installEventFilter(this);
    const auto run = [this](void (TfrmEdOrg::*handler)()) {
        return [this, handler] { RunShowingErrors(this, [this, handler] { (this->*handler)(); }); };
    };
    connect(btnParentOrg, &QToolButton::clicked, this, run(&TfrmEdOrg::btnParentOrgPropertiesButtonClick));
    connect(btnDepMgr, &QToolButton::clicked, this, run(&TfrmEdOrg::btnDepMgrPropertiesButtonClick));
    connect(btnStorage, &QToolButton::clicked, this, run(&TfrmEdOrg::btnEdtStoragePropertiesButtonClick));
    connect(cklstOpRule, &QTreeWidget::itemDoubleClicked, this, [this, run](QTreeWidgetItem *, int column) {
        if (column == colOpNames)
            run (&TfrmEdOrg::LstColOpNamesPropertiesButtonClick)();
    });
}

// May run more than once; the code panel is added the first time only, and until then edtCode is
// null.
void TfrmEdOrg::UpdateCaption()
{
    TfrmCustomEdBase::UpdateCaption();
    if (edtCode)
        return;
    edtCode = AddCodePanel(*this, tabInfo);
}

void TfrmEdOrg::AfterInit()
{
    TfrmCustomEdBase::AfterInit();
    // A new department gets a blank id here even if RecordID holds something.
    m_org = std::make_unique<TOrgRecord>(IsExisting ? RecordID : QString());
    m_ops = ReadOperations(*SessionServices()->DbExec());
    // A parent handed over by the opener replaces the one in the record; InitNewRecord does not
    // clear it, so it survives as the preset of a new department.
    const QString parent = InitValueText(InitValues, "ParentID");
    if (!parent.isEmpty()) {
        m_org->ParentID = parent;
        btnEdtParentOrg->setText(InitValueText(InitValues, "ParentIDValues"));
    }
}

void TfrmEdOrg::InitNewRecord()
{
    TfrmCustomEdBase::InitNewRecord();
    cxm1->clear();
    btnEdtDepMgr->clear();
    m_org->DepMgrIDs.clear();
    m_org->DepMgrIDsValues.clear();
    edtCaption->clear();
    chkbxActived->setChecked(true);
    // The top department has no parent to choose. ValidateRecord later reads this enabled state to
    // tell CheckInput whether a parent applies.
    btnParentOrg->setEnabled(!m_org->IsTop());
    // A new department starts with the warehouses it was given (its parent's).
    m_org->StorageIDs = InitValueText(InitValues, "StorageIDs");
    m_org->StorageIDValues = InitValueText(InitValues, "StorageIDValues");
    btnEdtStorage->setText(m_org->StorageIDValues);
}

// Fills the widgets from m_org only, so m_org has to hold the record before this runs.
void TfrmEdOrg::ShowRecord()
{
    TfrmCustomEdBase::ShowRecord();
    edtCaption->setText(m_org->Caption);
    cxm1->setPlainText(m_org->Comment);
    chkbxActived->setChecked(true);
    btnEdtParentOrg->setText(m_org->ParentCaption());
    btnParentOrg->setEnabled(!m_org->IsTop());
    btnEdtDepMgr->setText(m_org->DepMgrIDsValues);
    btnEdtStorage->setText(m_org->StorageIDValues);
}

void TfrmEdOrg::showEvent(QShowEvent *event)
{
    TfrmCustomEdBase::showEvent(event);
    // Shown before AfterInit, the form has no m_org yet and the tree waits for a later show event.
    if (!m_treeBuilt && m_org)
        RunShowingErrors(this, [this] { BuildRuleTree(); });
}

void TfrmEdOrg::BuildRuleTree()
{
    // Set before the work, so a build that throws is not repeated at each further show.
    m_treeBuilt = true;
    m_tree.Build(CurrentUserModules(),
                 m_org->GroupRule.isNull() ? QDomElement() : m_org->GroupRule.documentElement());
    m_nodes = FillRuleTreeList(cklstOpRule, m_tree);
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it)
        showNode(it.key());
    if (cklstOpRule->topLevelItemCount() > 0)
        cklstOpRule->topLevelItem(0)->setExpanded(true);
    // Connected after the rows are filled: OnRuleChange sets m_rulesModified, so a call during
    // filling would make an untouched department rewrite its rights.
    connect(cklstOpRule, &TmhCkTreeList::OnCheckedChange, this,
            [this](QTreeWidgetItem *item) { RunShowingErrors(this, [this, item] { OnRuleChange(item); }); });
}

// The item must be in m_nodes, because the node is used unchecked; the callers pass keys of the
// hash or have tested the node.
void TfrmEdOrg::showNode(QTreeWidgetItem *item)
{
    const TRuleNode *node = m_nodes.value(item);
    TmhCkTreeList::SetImageIndex(item, node->State);
    item->setText(colOpNames, node->OpNames);
    item->setText(colOpIds, node->OpIds);
}

// Marks the rights as changed, takes the check state into the node and shows the node again, since
// FillAllOperations may have altered its operations.
void TfrmEdOrg::OnRuleChange(QTreeWidgetItem *item)
{
    m_rulesModified = true;
    TRuleNode *node = m_nodes.value(item);
    if (!node)
        return;
    node->State = TmhCkTreeList::ImageIndex(item);
    TRuleTree::FillAllOperations(*node, m_ops);
    showNode(item);
}

void TfrmEdOrg::LstColOpNamesPropertiesButtonClick()
{
    QTreeWidgetItem *item = cklstOpRule->currentItem();
    TRuleNode *node = m_nodes.value(item);
    if (!node || !ChooseOperations(this, *node))
        return;
    // Choosing operations does not pass through OnRuleChange, so the change has to be recorded
    // here or prepareSave would leave the rights out.
    m_rulesModified = true;
    showNode(item);
}

void TfrmEdOrg::btnParentOrgPropertiesButtonClick()
{
    QString id = m_org->ParentID, name;
    void *handle = nullptr;
    const TDllHandleGuard guard(handle);
    const auto pick = RequireDllProcAs<TPfrmSmSelDepProc>("formbank.dll", "Pfrm_SmSelDep", handle);
    if (!pick(this, id, name, 0, QString()))
        return;
    // The choice is still in local variables, so a refusal leaves the old parent in place. With B
    // below A, editing A refuses both A and B.
    if (m_org->ParentRefused(id)) {
        ShowMsgBox(this, QStringLiteral("上级部门不能为自身及下属子部门"), mkInfo);
        return;
    }
    m_org->ParentID = id;
    btnEdtParentOrg->setText(name);
}

void TfrmEdOrg::btnDepMgrPropertiesButtonClick()
{
    QString ids = m_org->DepMgrIDs, names;
    void *handle = nullptr;
    const TDllHandleGuard guard(handle);
    const auto pick = RequireDllProcAs<TPfrmSmSelDepUserProc>("formbank.dll", "Pfrm_SmSelDepUser", handle);
    if (!pick(this, ids, names, 1, 1, QStringLiteral("Name")))
        return;
    // Ids, names and the displayed text are replaced together; the Delete key in eventFilter
    // clears the same three.
    m_org->DepMgrIDs = ids;
    m_org->DepMgrIDsValues = names;
    btnEdtDepMgr->setText(names);
}

void TfrmEdOrg::btnEdtStoragePropertiesButtonClick()
{
    TfrmSelStroage dialog(this, true);
    dialog.SelectedIds = m_org->StorageIDs;
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;
    QString ids = dialog.SelectedIds, names = dialog.SelectedNames;
    // For the top department KeepMainStorage may adjust the choice. It works on ids and names as a
    // pair, before either reaches m_org, so the record and the text shown get the adjusted lists.
    if (m_org->IsTop())
        TOrgRecord::KeepMainStorage(ids, names);
    m_org->StorageIDs = ids;
    m_org->StorageIDValues = names;
    btnEdtStorage->setText(names);
}

bool TfrmEdOrg::eventFilter(QObject *watched, QEvent *event)
{
    // The Delete key empties the managers.
    if (watched == btnEdtDepMgr && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete && m_org) {
        // m_org was tested because the filter is installed in the constructor, before AfterInit
        // creates the record. Returning true keeps the key from the line edit.
        btnEdtDepMgr->clear();
        m_org->DepMgrIDs.clear();
        m_org->DepMgrIDsValues.clear();
        return true;
    }
    return TfrmCustomEdBase::eventFilter(watched, event);
}

void TfrmEdOrg::takeValues()
{
    m_org->Caption = edtCaption->text();
    m_org->Comment = cxm1->toPlainText();
    // Without a code panel the code already in the record is kept.
    m_org->Code = edtCode ? edtCode->GetValue().toString() : m_org->Code;
}

bool TfrmEdOrg::ValidateRecord()
{
    takeValues();
    const QString problem = m_org->CheckInput(btnParentOrg->isEnabled());
    if (problem.isEmpty())
        return true;
    ShowMsgBox(this, problem, mkInfo);
    // The user may be on the rights tab, so the page with the checked fields is brought forward
    // before the focus is set.
    PgEdit->setCurrentWidget(tabInfo);
    if (m_org->Caption.trimmed().isEmpty())
        edtCaption->setFocus();
    return false;
}

void TfrmEdOrg::prepareSave()
{
    // Collected again, so the save does not depend on ValidateRecord having run just before.
    takeValues();
    // m_rulesModified can only become true once the tree is built, so m_treeBuilt matters for a
    // new department saved without having been shown: it passes null instead of rights from an
    // unbuilt tree.
    const QDomDocument rule = m_tree.RuleXml(TRuleXmlForm::Department);
    // The rights are written only when the tree was touched (always for a new department's group).
    const bool withRule = m_treeBuilt && (m_rulesModified || m_org->IsNew());
    // The rule is a local document passed by address, so the pointer is good only during this
    // call.
    m_org->PrepareSave(ChangedValues, ExtraPosts, withRule ? &rule : nullptr, TGrantLimit::OfCurrentUser());
}

void TfrmEdOrg::BeforeNewPost()
{
    TfrmCustomEdBase::BeforeNewPost();
    prepareSave();
    // Read after prepareSave, so an id assigned there is picked up; AfterSave loads the record by
    // it.
    RecordID = m_org->ID;
}

void TfrmEdOrg::BeforeUpdatePost()
{
    TfrmCustomEdBase::BeforeUpdatePost();
    prepareSave();
}

void TfrmEdOrg::AfterSave()
{
    TfrmCustomEdBase::AfterSave();
    // A fresh object replaces the one just saved, so a department that was new counts as existing
    // in the next save. The tree is not rebuilt and keeps what the user set; clearing the flag
    // stops the next save from writing the same rights again.
    m_org = std::make_unique<TOrgRecord>(RecordID);
    m_rulesModified = false;
}
