/*
 * Builds and drives two tabs added to the base record form: a property page (master link, owner,
 * read-only flag, group, query rule) and a list of owner changes. AfterInit puts the current user
 * and default settings into the page, ShowRecord loads it from RowData, and both keep the IDs
 * behind the shown names in members. On saving, BeforeNewPost and BeforeUpdatePost copy page and
 * members into ChangedValues through CollectProperties, and AfterSave then writes what lies
 * outside the record itself: the link row and the group. UpdateCaption must have filled the group
 * tree before a group can be shown by name. Changing the owner bypasses the save and is written
 * immediately.
 */
#include "ufrmEdRcByPro.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "URcGroupHd.h"
#include "business.h"
#include "formbank.h"
#include "mhLoader.h"
#include "mhMsgBox.h"
#include "mhOpenDataSet.h"
#include "uEdFormParts.h"
#include "uEdFormRegistry.h"
#include "uEdRcByProRules.h"
#include "umhGlobalRoutines.h"
#include "umhUtils.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

MH_REGISTER_EDFORM(TfrmEdRcByPro);

namespace
{

// Compared with MdSheetID ignoring case in readOnlyNow, where these two sheets are the ones that
// ask for operation right 30.
const QString CustomerSheet = QStringLiteral("{7D7ED0F7-4059-457E-A45C-5172EC78803A}");
const QString PotentialCustomerSheet = QStringLiteral("{FAD55BC9-49FB-4B4C-9201-073474CE496E}");

// The text can't be typed, so it changes through the picker behind the button or through code. The
// constructor fetches the button as the first entry of actions(), so no other action may be added
// before it.
QLineEdit *buttonEdit(QWidget *parent, const QString &tip)
{
    auto *edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    QAction *button = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    button->setText(QStringLiteral("…"));
    button->setToolTip(tip);
    return edit;
}

QLineEdit *shownText(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setEnabled(false);
    return edit;
}

// A 0/1 column, whichever type the engine reads it as.
bool rowFlag(const TClientDataSet &row, const char *field)
{
    // A missing column, an empty row set, a null and any number but 1 all read as false. toInt
    // turns both the number 1 and the text "1" into 1.
    const QString name = QString::fromLatin1(field);
    return row.FieldIndex(name) >= 0 && !row.IsEmpty() && row.FieldValue(name).toInt() == 1;
}

QString rowText(const TClientDataSet &row, const char *field)
{
    // A column the row doesn't have gives an empty string, so callers can ask for any column
    // without testing for it first.
    const QString name = QString::fromLatin1(field);
    return row.FieldIndex(name) >= 0 ? row.AsString(name) : QString();
}

} // namespace

// Builds the controls first and connects the signals last, so adding tabs and items here can't run
// a handler on a half-built form.
TfrmEdRcByPro::TfrmEdRcByPro(QWidget *owner) : TfrmCustomEdBase(owner)
{
    pgTabSysPro = new QWidget(PgEdit);
    pgTabSysPro->setObjectName(QStringLiteral("pgTabSysPro"));
    PgEdit->addTab(pgTabSysPro, QStringLiteral("属性"));
    auto *page = new QVBoxLayout(pgTabSysPro);

    pnlRlt = new QFrame(pgTabSysPro);
    auto *rltLayout = new QVBoxLayout(pnlRlt);
    rltLayout->setContentsMargins(0, 0, 0, 0);
    cxgrpbxRlt = new QGroupBox(QStringLiteral("关联信息"), pnlRlt);
    rltLayout->addWidget(cxgrpbxRlt);
    auto *rlt = new QFormLayout(cxgrpbxRlt);
    cbbRltObjPro = new QComboBox(cxgrpbxRlt);
    cbbRltObjPro->setObjectName(QStringLiteral("cbbRltObjPro"));
    btnRltRcPro = buttonEdit(cxgrpbxRlt, QStringLiteral("选择相关信息"));
    btnRltRcPro->setObjectName(QStringLiteral("btnRltRcPro"));
    rlt->addRow(FieldLabel(cxgrpbxRlt, "lblMstRcMdSheetIDValues", "MstRcMdSheetIDValues"), cbbRltObjPro);
    rlt->addRow(FieldLabel(cxgrpbxRlt, "lblMstRCIDValue", "MstRCIDValue"), btnRltRcPro);
    page->addWidget(pnlRlt);

    pnlPro = new QFrame(pgTabSysPro);
    auto *proLayout = new QVBoxLayout(pnlPro);
    proLayout->setContentsMargins(0, 0, 0, 0);
    cxgrpbxRcPro = new QGroupBox(QStringLiteral("数据属性"), pnlPro);
    proLayout->addWidget(cxgrpbxRcPro);
    auto *pro = new QFormLayout(cxgrpbxRcPro);
    btnEdtOwnerUser = buttonEdit(cxgrpbxRcPro, QStringLiteral("变更所属人"));
    btnEdtOwnerUser->setObjectName(QStringLiteral("btnEdtOwnerUser"));
    cxchckbxReadOnly = new QCheckBox(QStringLiteral("RcReadOnly"), cxgrpbxRcPro);
    cxchckbxReadOnly->setProperty("mhTag", 1);
    cxpdtEdtGroup = buttonEdit(cxgrpbxRcPro, QStringLiteral("选择分组"));
    cxpdtEdtGroup->setObjectName(QStringLiteral("cxpdtEdtGroup"));
    cxedtCreateUser = shownText(cxgrpbxRcPro);
    cxdtEdtCreateDate = shownText(cxgrpbxRcPro);
    cxedtModifyUser = shownText(cxgrpbxRcPro);
    cxdtEdtModifyDate = shownText(cxgrpbxRcPro);
    pro->addRow(FieldLabel(cxgrpbxRcPro, "lblOwnerUserIDValues", "OwnerUserIDValues"), btnEdtOwnerUser);
    pro->addRow(QString(), cxchckbxReadOnly);
    pro->addRow(QStringLiteral("所属分组"), cxpdtEdtGroup);
    pro->addRow(FieldLabel(cxgrpbxRcPro, "lblRcCreateUserIdValues", "RcCreateUserIdValues"), cxedtCreateUser);
    pro->addRow(FieldLabel(cxgrpbxRcPro, "lblCreateDate", "CreateDate"), cxdtEdtCreateDate);
    pro->addRow(FieldLabel(cxgrpbxRcPro, "lblRcLastModifyUserIDValues", "RcLastModifyUserIDValues"), cxedtModifyUser);
    pro->addRow(FieldLabel(cxgrpbxRcPro, "lblRcLastModifyDate", "RcLastModifyDate"), cxdtEdtModifyDate);
    page->addWidget(pnlPro);

    cxgrpbxRcRule = new QGroupBox(QStringLiteral("数据查询权限"), pgTabSysPro);
    auto *rules = new QVBoxLayout(cxgrpbxRcRule);
    rbPrive = new QRadioButton(
        QStringLiteral("私有：　　　仅信息的所属人员才能浏览及进行编辑、删除等相关操作。"), cxgrpbxRcRule);
    rbLimit = new QRadioButton(
        QStringLiteral("受限：　　　信息浏览受查询权限控制，仅具有相应查询权限的人员才能浏览。"),
        cxgrpbxRcRule);
    rbDepPublic = new QRadioButton(QStringLiteral("部门公开：    信息在本部门公开。本部门所有人员均可浏览。"),
                                   cxgrpbxRcRule);
    rbPublic = new QRadioButton(QStringLiteral("公有：            信息完全公开，系统中合法用户均可浏览。"),
                                cxgrpbxRcRule);
    RcRuleGroup = new QButtonGroup(this);
    // The button IDs are the very values stored in RcRule: idClicked passes them to CurrentRcRule,
    // and ShowRecord compares them with the stored number. Renumbering a button would therefore
    // change the meaning of records already saved.
    const std::pair<QRadioButton *, int> buttons[] = {
        {rbPrive, 1}, {rbLimit, 2}, {rbDepPublic, 4}, {rbPublic, 8}};
    for (const auto &[button, rule] : buttons) {
        RcRuleGroup->addButton(button, rule);
        rules->addWidget(button);
    }
    page->addWidget(cxgrpbxRcRule);
    page->addStretch(1);

    pgTabUserChange = new QWidget(PgEdit);
    pgTabUserChange->setObjectName(QStringLiteral("pgTabUserChange"));
    PgEdit->addTab(pgTabUserChange, QStringLiteral("人员变更记录"));
    auto *changes = new QVBoxLayout(pgTabUserChange);
    lstUsChange = new QTreeWidget(pgTabUserChange);
    lstUsChange->setRootIsDecorated(false);
    lstUsChange->setHeaderLabels({QStringLiteral("原所属人"), QStringLiteral("新所属人"),
                                  QStringLiteral("变更日期"), QStringLiteral("变更人"),
                                  QStringLiteral("变更原因")});
    changes->addWidget(lstUsChange);

    // Qt::Popup makes this a window of its own that closes on a click outside it. Closing it that
    // way leaves GroupID as it was, because the choice is taken in tvGroupDblClick.
    m_groupPopup = new QFrame(this, Qt::Popup);
    m_groupPopup->setFrameShape(QFrame::StyledPanel);
    auto *popup = new QVBoxLayout(m_groupPopup);
    popup->setContentsMargins(0, 0, 0, 0);
    tvGroup = new QTreeWidget(m_groupPopup);
    tvGroup->setHeaderHidden(true);
    popup->addWidget(tvGroup);

    connect(btnEdtOwnerUser->actions().constFirst(), &QAction::triggered, this,
            [this] { btnEdtOwnerUserPropertiesButtonClick(); });
    connect(btnRltRcPro->actions().constFirst(), &QAction::triggered, this,
            [this] { btnRltRcPropertiesButtonClick(); });
    connect(cxpdtEdtGroup->actions().constFirst(), &QAction::triggered, this, [this] { showGroupPopup(); });
    // activated is emitted for a choice made by the user and not for changes made by code. Filling
    // the list or selecting the stored sheet therefore doesn't wipe the name of the linked record.
    connect(cbbRltObjPro, &QComboBox::activated, this, [this] { CbbRltMSPropertiesChange(); });
    connect(tvGroup, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { tvGroupDblClick(item); });
    // idClicked also answers to the user alone. The setChecked calls in AfterInit and ShowRecord
    // don't reach rbRcRuleClick, so both methods set CurrentRcRule themselves.
    connect(RcRuleGroup, &QButtonGroup::idClicked, this, [this](int rule) { rbRcRuleClick(rule); });
    // The history is queried when its tab is first opened, not with the form, which spares the
    // query for users who don't look at it. An owner change resets UserChangesLoaded and so causes
    // another load.
    connect(PgEdit, &QTabWidget::currentChanged, this, [this] {
        if (PgEdit->currentWidget() == pgTabUserChange && !UserChangesLoaded)
            RunShowingErrors(this, [this] { pgTabUserChangeShow(); });
    });
    // These controls let the Delete key empty them, which eventFilter handles. The casts give the
    // braced list one element type, without which the loop wouldn't compile.
    for (QWidget *w : {static_cast<QWidget *>(btnRltRcPro), static_cast<QWidget *>(cbbRltObjPro),
                       static_cast<QWidget *>(cxpdtEdtGroup)})
        w->installEventFilter(this);
}

TfrmEdRcByPro::~TfrmEdRcByPro() = default;

bool TfrmEdRcByPro::isInitValue(const char *name) const
{
    // InitValues may be null when the opener passed nothing. A true result therefore also tells
    // the caller that InitValues can be dereferenced.
    return InitValues && InitValues->FindParam(QString::fromLatin1(name));
}

QString TfrmEdRcByPro::serverTime() const
{
    // Dates come from the database server's clock, so records saved on workstations with differing
    // clocks still carry comparable times.
    return SessionServices()->DbExec()->GetServerTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

bool TfrmEdRcByPro::groupsPublic() const
{
    // A setting that isn't there leaves the value invalid and counts as 0, hence not public.
    // Loading, reading and saving groups all pass this same answer, so they work on the same set
    // of groups.
    QVariant value;
    GetSysSetValue(QStringLiteral("GroupSetPublic"), value);
    return VarToIntDef(value, 0) == 1;
}

// Gathers the facts and leaves the decision to IsReadOnlyMode. The row is a parameter because
// UpdateCaption judges the loaded RowData while CanSave judges a row read afresh.
bool TfrmEdRcByPro::readOnlyNow(const TClientDataSet &row) const
{
    TReadOnlyFacts facts;
    facts.CustomerSheet = MdSheetID.compare(CustomerSheet, Qt::CaseInsensitive) == 0 ||
                          MdSheetID.compare(PotentialCustomerSheet, Qt::CaseInsensitive) == 0;
    // An empty row counts as not existing even when IsExisting is set, which also switches off the
    // stored flag and the check of right 30 below.
    facts.Existing = IsExisting && !row.IsEmpty();
    // Right 30 is asked for just when a stored record of one of the two customer sheets is open;
    // otherwise it counts as held. For a new customer the bracket is true && false, its negation
    // is true, and bs_VerifyOpCtr isn't called.
    facts.Right30 = !(facts.CustomerSheet && facts.Existing) || bs_VerifyOpCtr(MdID, 30);
    facts.StoredReadOnly = facts.Existing && rowFlag(row, "RcReadOnly");
    facts.OwnerID = rowText(row, "OwnerUserID");
    facts.UserID = SessionServices()->CurrUser().ID;
    return IsReadOnlyMode(facts);
}

// The order matters: RcRltType has to be read before FillRltSheets tests it, and ReadOnlyMode has
// to be set before the save actions and the title depend on it.
void TfrmEdRcByPro::UpdateCaption()
{
    TfrmCustomEdBase::UpdateCaption();
    // A record not yet stored has no owner changes to list, and sheets that are audit objects
    // don't show the tab at all.
    PgEdit->setTabVisible(PgEdit->indexOf(pgTabUserChange), IsExisting && !Sheet->GetIsAuditObj());
    // Without this init value RcRltType keeps its former value, which is 0 on a new form. Type 2
    // keeps the master link in the record's own columns, and type 3 puts it into a separate link
    // row in AfterSave.
    if (InitValues)
        if (const TParame *type = InitValues->FindParam(QStringLiteral("RcRltType")))
            RcRltType = quint8(VarToIntDef(type->Value(), 0));
    FillRltSheets();
    ReadOnlyMode = readOnlyNow(RowData) ? 1 : 0;
    for (QAction *a : {actSaveAndNew, actSaveAndClose, actSave})
        a->setVisible(!ReadOnlyMode);
    if (ReadOnlyMode)
        setWindowTitle(windowTitle() + QStringLiteral("[只读数据]"));
    // The tree is loaded once per form, however often the caption is updated. Until then
    // GroupNodes is empty and selectGroup finds nothing to show.
    if (!GroupsLoaded)
        loadGroups();
    SetPrintActions();
}

void TfrmEdRcByPro::FillRltSheets()
{
    // UseRltPanel governs more than visibility: CollectProperties writes the master columns just
    // when it is set. Type 2 with three master sheets gives 1, and type 2 with none falls back to
    // 0.
    UseRltPanel = RcRltType == 2 ? 1 : 0;
    if (UseRltPanel) {
        FillRltMasterSheets(MdSheetID, cbbRltObjPro);
        // Without a master sheet to choose the values the opener gave stay as they are.
        if (cbbRltObjPro->count() == 0)
            UseRltPanel = 0;
    }
    pnlRlt->setVisible(UseRltPanel);
}

void TfrmEdRcByPro::loadGroups()
{
    QDomDocument groups;
    SessionServices()->AppCache()->GetRcGroupXml(MdSheetID, false, groups, groupsPublic());
    // Set before the null test, so a sheet without group data isn't asked for again at each
    // caption update.
    GroupsLoaded = 1;
    if (groups.isNull())
        return;
    // Tree and index must be emptied together: clear() deletes the items, and GroupNodes would be
    // left holding pointers to them.
    tvGroup->clear();
    GroupNodes.clear();
    addGroupNodes(groups.documentElement(), nullptr);
}

// Walks the XML depth first, one tree item for each child element whatever its tag. A null item
// means the top level of tvGroup. The ID is kept twice: in the item for tvGroupDblClick, and as
// the key in GroupNodes so that selectGroup needs no search.
void TfrmEdRcByPro::addGroupNodes(const QDomElement &parent, QTreeWidgetItem *into)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        auto *item = into ? new QTreeWidgetItem(into) : new QTreeWidgetItem(tvGroup);
        item->setText(0, e.attribute(QStringLiteral("Caption")));
        item->setData(0, Qt::UserRole, e.attribute(QStringLiteral("ID")));
        GroupNodes.insert(e.attribute(QStringLiteral("ID")), item);
        addGroupNodes(e, item);
    }
}

void TfrmEdRcByPro::selectGroup(const QString &id)
{
    // Affects the display alone. GroupID is set by the caller, so an ID without a node in the tree
    // is still the one that gets saved.
    if (QTreeWidgetItem *item = GroupNodes.value(id)) {
        tvGroup->setCurrentItem(item);
        tvGroup->scrollToItem(item);
        cxpdtEdtGroup->setText(item->text(0));
    }
}

void TfrmEdRcByPro::showGroupPopup()
{
    // As wide as the field but at least 200 pixels: a field of 150 gives 200, one of 320 gives
    // 320. The position is converted to screen coordinates because the popup is a window of its
    // own.
    m_groupPopup->resize(std::max(cxpdtEdtGroup->width(), 200), 240);
    m_groupPopup->move(cxpdtEdtGroup->mapToGlobal(QPoint(0, cxpdtEdtGroup->height())));
    m_groupPopup->show();
    tvGroup->setFocus();
}

// Puts the page into the state of a fresh record, owned by the current user. The creator and the
// dates set here are for display; BeforeNewPost takes the user and the server time again when the
// record is really written.
void TfrmEdRcByPro::AfterInit()
{
    TfrmCustomEdBase::AfterInit();
    RltSheetID = rowText(RowData, "MstRcMdSheetID");
    RltRecordID = rowText(RowData, "MstRCID");
    SelectComboItemByValue(RltSheetID, cbbRltObjPro);
    btnRltRcPro->setText(rowText(RowData, "MstRCIDValue"));

    const TUserInfo &user = SessionServices()->CurrUser();
    btnEdtOwnerUser->setText(user.Name);
    OwnerUser = user.ID;
    OwnerOrg = user.OrgID;
    OwnerOrgName = user.OrgName;
    cxchckbxReadOnly->setChecked(false);
    cxedtCreateUser->setText(user.Name);
    cxedtModifyUser->setText(user.Name);
    // Fetched once for both fields, so that creation and modification show the same second.
    const QString now = serverTime();
    cxdtEdtCreateDate->setText(now);
    cxdtEdtModifyDate->setText(now);

    GroupID.clear();
    cxpdtEdtGroup->clear();
    // The number and the button have to agree: 2 is the ID of rbLimit, and checking the button by
    // code doesn't update CurrentRcRule.
    CurrentRcRule = 2;
    rbLimit->setChecked(true);
    // The opener can preset a group, for example when a record is added from within one. It has to
    // come after the clearing above, which would otherwise wipe it.
    if (isInitValue("#!RcGroupID!#")) {
        GroupID = InitValues->FindParam(QStringLiteral("#!RcGroupID!#"))->Value().toString();
        selectGroup(GroupID);
    }
}

// Refreshes the members along with the controls. The controls show names while CollectProperties
// writes the IDs from the members, so a member left out here would carry the previous value into
// the next save.
void TfrmEdRcByPro::ShowRecord()
{
    TfrmCustomEdBase::ShowRecord();
    btnEdtOwnerUser->setText(rowText(RowData, "OwnerUserIDValues"));
    OwnerUser = rowText(RowData, "OwnerUserID");
    OwnerOrg = rowText(RowData, "OwnerOrgID");
    OwnerOrgName = rowText(RowData, "OwnerOrgIDValues");
    cxedtCreateUser->setText(rowText(RowData, "RcCreateUserIdValues"));
    cxedtModifyUser->setText(rowText(RowData, "RcLastModifyUserIDValues"));
    cxchckbxReadOnly->setChecked(rowFlag(RowData, "RcReadOnly"));
    cxdtEdtCreateDate->setText(rowText(RowData, "CreateDate"));
    cxdtEdtModifyDate->setText(rowText(RowData, "RcLastModifyDate"));
    RltRecordID = rowText(RowData, "MstRCID");
    RltSheetID = rowText(RowData, "MstRcMdSheetID");
    btnRltRcPro->setText(rowText(RowData, "MstRCIDValue"));
    // An absent or empty rule becomes 0, which matches none of the buttons.
    CurrentRcRule = VarToIntDef(rowText(RowData, "RcRule"), 0);
    // A rule outside the four checks none and is written back as it is.
    RcRuleGroup->setExclusive(false);
    // An exclusive group doesn't let its checked button be unchecked, so this loop depends on
    // exclusivity being off. With a stored 4, the buttons 1, 2 and 8 are cleared and 4 is checked;
    // with 3 all four are cleared, while CurrentRcRule stays 3.
    for (QAbstractButton *b : RcRuleGroup->buttons())
        b->setChecked(RcRuleGroup->id(b) == CurrentRcRule);
    RcRuleGroup->setExclusive(true);
    // GroupID is filled by this call, so it has to run before selectGroup. Group membership isn't
    // a column of the record and can't be read from RowData.
    TRcGroupHd::GetRcGroupIds(MdSheetID, RecordID, groupsPublic(), GroupID);
    selectGroup(GroupID);
}

// Holds what new and changed records have in common. Creator and creation date are left to
// BeforeNewPost, so that an update doesn't overwrite them. The modifier is the current user, not
// the name shown on the page.
void TfrmEdRcByPro::CollectProperties()
{
    const TUserInfo &user = SessionServices()->CurrUser();
    const auto set = [this](const char *name, const QVariant &value) {
        TEdRecordPost::SetValue(ChangedValues, QString::fromLatin1(name), value);
    };
    set("OwnerOrgID", OwnerOrg);
    set("OwnerOrgIDValues", OwnerOrgName);
    set("OwnerUserId", OwnerUser);
    set("OwnerUserIdValues", btnEdtOwnerUser->text());
    set("RcReadOnly", cxchckbxReadOnly->isChecked() ? 1 : 0);
    set("RcLastModifyDate", serverTime());
    set("RcLastModifyUserID", user.ID);
    set("RcLastModifyUserIDValues", user.Name);
    set("RcRule", CurrentRcRule);
    // With the panel unused the master columns aren't set here, so an update doesn't blank a link
    // that the user was never shown.
    if (UseRltPanel) {
        set("MstRcMdSheetID",
            cbbRltObjPro->currentIndex() < 0 ? QString() : cbbRltObjPro->currentData().toString());
        set("MstRcMdSheetIDValues", cbbRltObjPro->currentText());
        set("MstRCID", RltRecordID);
        set("MstRCIDValue", btnRltRcPro->text());
    }
}

// Adds to the common properties the values that are set just once in a record's life.
// AddNewRecordTotals comes last and so receives the values collected before it.
void TfrmEdRcByPro::BeforeNewPost()
{
    TfrmCustomEdBase::BeforeNewPost();
    CollectProperties();
    const TUserInfo &user = SessionServices()->CurrUser();
    TEdRecordPost::SetValue(ChangedValues, QStringLiteral("Protected"), 0);
    TEdRecordPost::SetValue(ChangedValues, QStringLiteral("RcCreateUserId"), user.ID);
    TEdRecordPost::SetValue(ChangedValues, QStringLiteral("RcCreateUserIdValues"), user.Name);
    TEdRecordPost::SetValue(ChangedValues, QStringLiteral("CreateDate"), serverTime());
    AddNewRecordTotals(ChangedValues, *Sheet);
}

void TfrmEdRcByPro::BeforeUpdatePost()
{
    TfrmCustomEdBase::BeforeUpdatePost();
    CollectProperties();
    // Free credit depends on the credit limit, so it is recalculated when Credit is among the
    // changed values and left alone otherwise. The receivables come from the row as it was before
    // the edit; a sheet without that column passes an invalid value.
    if (const TParame *credit = ChangedValues.FindParam(QStringLiteral("Credit")))
        TEdRecordPost::SetValue(
            ChangedValues, QStringLiteral("FreeCredit"),
            FreeCreditOf(credit->Value(), OldRow.FieldIndex(QStringLiteral("TotalReceivables")) >= 0
                                              ? OldRow.FieldValue(QStringLiteral("TotalReceivables"))
                                              : QVariant()));
}

void TfrmEdRcByPro::AfterSave()
{
    TfrmCustomEdBase::AfterSave();
    // The link table has no record ID of its own, so its row follows the record's transaction.
    if (RcRltType == 3 && !IsExisting && isInitValue("MstRcMdSheetID") && isInitValue("MstRCID")) {
        // The surrounding test has found both parameters, so the pointers returned by FindParam
        // can be used without a further check.
        const QString masterSheet =
            InitValues->FindParam(QStringLiteral("MstRcMdSheetID"))->Value().toString();
        const QString master = InitValues->FindParam(QStringLiteral("MstRCID"))->Value().toString();
        // The record is already stored at this point, and the message says so, to keep the user
        // from entering it a second time.
        if (!InsertMultiRltRow(MdSheetID, RecordID, masterSheet, master))
            throw TMhRegError(302, 2, QStringLiteral("记录已保存，但与关联记录的链接未能写入"));
    }
    // The IDs are passed as quoted SQL text, so an ID of A1 goes in as 'A1' with its quotes. This
    // runs for new and changed records alike, since CollectProperties doesn't carry the group.
    TRcGroupHd::SaveRcGroups(MdSheetID, QLatin1Char('\'') + RecordID + QLatin1Char('\''), groupsPublic(),
                             GroupID);
}

void TfrmEdRcByPro::MergeDefaultValues()
{
    for (int i = 0; i < DefaultValues.Count(); ++i) {
        const TParame *item = DefaultValues.GetItem(i);
        const QString &name = item->Name();
        const bool master = name.compare(QStringLiteral("MstRcMdSheetID"), Qt::CaseInsensitive) == 0 ||
                            name.compare(QStringLiteral("MstRCID"), Qt::CaseInsensitive) == 0 ||
                            name.compare(QStringLiteral("MstRCIDValue"), Qt::CaseInsensitive) == 0;
        // A value already collected wins over its default. The master columns are held back unless
        // the link lives in the record: with type 3, MstRCID is skipped here because AfterSave
        // writes it to the link table. IsExpression is passed on so that an expression isn't
        // stored as plain text.
        if ((master && RcRltType != 2) || ChangedValues.FindParam(name))
            continue;
        ChangedValues.Add(name, item->Value(), item->IsExpression());
    }
}

// A refusal by the base class stands and ends the check. A new record skips the read-only test.
// For a stored one, a flag set by another user while this form was open counts as well, because
// the row is read again and RowData isn't consulted.
void TfrmEdRcByPro::CanSave(bool &allowed)
{
    TfrmCustomEdBase::CanSave(allowed);
    if (!allowed)
        return;
    // The save actions are hidden in read-only mode; whoever reaches the save anyway is refused here, on
    // the record as it is stored now.
    if (IsExisting && readOnlyNow(RecordPost().ReadRow(RecordID))) {
        ShowMsgBox(this, QStringLiteral("只读数据不允许修改"), mkInfo);
        allowed = false;
    }
}

// --- handlers ---

void TfrmEdRcByPro::rbRcRuleClick(int rule)
{
    CurrentRcRule = rule;
}

void TfrmEdRcByPro::tvGroupDblClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // ID and caption are taken from the same item, so the group saved is the one shown.
    GroupID = item->data(0, Qt::UserRole).toString();
    cxpdtEdtGroup->setText(item->text(0));
    m_groupPopup->hide();
}

void TfrmEdRcByPro::CbbRltMSPropertiesChange()
{
    btnRltRcPro->clear();
}

bool TfrmEdRcByPro::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested first because the cast to QKeyEvent is valid for key events alone.
    // Returning true consumes the key, so the control itself doesn't see it.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        // Text and ID are cleared together; with the text alone gone, AfterSave would still save
        // the old group.
        if (watched == cxpdtEdtGroup) {
            cxpdtEdtGroup->clear();
            GroupID.clear();
            return true;
        }
        if (watched == btnRltRcPro) {
            btnRltRcPro->clear();
            return true;
        }
        if (watched == cbbRltObjPro) {
            cbbRltObjPro->setCurrentIndex(-1);
            return true;
        }
    }
    return TfrmCustomEdBase::eventFilter(watched, event);
}

void TfrmEdRcByPro::btnRltRcPropertiesButtonClick()
{
    RunShowingErrors(this, [this] {
        const QString sheetId =
            cbbRltObjPro->currentIndex() < 0 ? QString() : cbbRltObjPro->currentData().toString();
        // The record picker works on one sheet, so a sheet must be chosen first.
        if (sheetId.isEmpty()) {
            ShowMsgBox(this, QStringLiteral("请先选择相关信息模块"), mkInfo);
            return;
        }
        const TMdSheet *master = SessionServices()->AppCache()->GetMdSheet(sheetId, false);
        if (!master)
            throw TMhRegError(1, 2, QStringLiteral("模块不存在[%1]").arg(sheetId));
        // Lowercased so that the comparison with s_user and s_org doesn't depend on how the table
        // name is spelled.
        const QString table = master->GetDtName().toLower();
        // Users and departments come back with their names; records of other sheets by ID with their caption.
        const QString field = table == QStringLiteral("s_user") || table == QStringLiteral("s_org")
                                  ? master->GetQuickQryName()
                                  : QStringLiteral("ID");
        QString ids, names;
        // Local strings receive the selection, so cancelling leaves the linked record and its name
        // untouched.
        if (!SelectRelatedRecords(sheetId, field, ids, nullptr, false, names))
            return;
        RltRecordID = ids;
        btnRltRcPro->setText(names);
    });
}

// Checks right 19 first, then that the record is stored, and hands the change itself to a dialog
// in formbank.dll. Afterwards it brings the page in line with what was written.
void TfrmEdRcByPro::btnEdtOwnerUserPropertiesButtonClick()
{
    RunShowingErrors(this, [this] {
        if (!bs_VerifyOpCtr(MdID, 19)) {
            ShowMsgBox(this, QStringLiteral("您无此操作权限!"), mkInfo);
            return;
        }
        // The change is written at once, beside the record: a record must be stored to have an owner to
        // change.
        if (!IsExisting || RecordID.isEmpty()) {
            ShowMsgBox(this, QStringLiteral("请先保存数据，再变更所属人"), mkInfo);
            return;
        }
        void *handle = nullptr;
        const auto change = RequireDllProcAs<TPfrmSmUsChangeProc>("formbank.dll", "pfrm_SmUsChange", handle);
        // Declared as soon as the handle is filled, so that cancelling, an exception and the
        // normal end all pass through its destructor. It must outlive the call into the library.
        const TDllHandleGuard guard(handle);
        if (!change(this, MdSheetID, RecordID))
            return;
        // The members have to follow the stored row: CollectProperties writes OwnerUser at each
        // save, and a stale value would put the former owner back.
        const TClientDataSet row = RecordPost().ReadRow(RecordID);
        btnEdtOwnerUser->setText(rowText(row, "OwnerUserIDValues"));
        OwnerUser = rowText(row, "OwnerUserID");
        // The organisation is replaced together with the owner; if the row yields no owner, the
        // organisation values stay.
        if (!OwnerUser.isEmpty()) {
            OwnerOrg = rowText(row, "OwnerOrgID");
            OwnerOrgName = rowText(row, "OwnerOrgIDValues");
        }
        UserChangesLoaded = 0;
        // The tab is already current in this case, so currentChanged won't fire and the list has
        // to be reloaded directly. Otherwise the cleared flag makes the next opening of the tab do
        // it.
        if (PgEdit->currentWidget() == pgTabUserChange)
            pgTabUserChangeShow();
    });
}

void TfrmEdRcByPro::pgTabUserChangeShow()
{
    lstUsChange->clear();
    TClientDataSet rows = OpenDataSet(
        *SessionServices()->DbExec(),
        QStringLiteral("Select * from s_userchange where (MdSheetId = :MdSheetID) and (RcID = :RcID)"),
        {{QStringLiteral(":MdSheetID"), MdSheetID}, {QStringLiteral(":RcID"), RecordID}});
    for (rows.First(); !rows.Eof(); rows.Next()) {
        auto *item = new QTreeWidgetItem(lstUsChange);
        item->setText(0, rows.AsString(QStringLiteral("OldUserIDValues")));
        item->setText(1, rows.AsString(QStringLiteral("CurrUserIDValues")));
        // Keeps the first ten characters, so a text in the form yyyy-MM-dd hh:mm:ss is cut down to
        // the day.
        item->setText(2, rows.AsString(QStringLiteral("ChangeDate")).left(10));
        item->setText(3, rows.AsString(QStringLiteral("CreateUserIDValues")));
        item->setText(4, rows.AsString(QStringLiteral("Remark")));
    }
    // Set last, so a query that throws leaves the flag at 0 and opening the tab again makes
    // another attempt.
    UserChangesLoaded = 1;
}
