/*
 * Edits one user account: personal data, login settings, right groups, photo and the hidden or
 * read-only flags of customer fields. The constructor builds the widgets, UpdateCaption adds the
 * code box and the list choices, and AfterInit creates m_user, the record the other steps work on.
 * ShowRecord copies m_user into the widgets; takeValues copies them back for validation and again
 * before posting. Flags in m_user tell whether group ticks or the photo changed, so the ticks are
 * reread and a photo is stored only then. CanSave stores a new photo ahead of the record, and
 * AfterSave removes the replaced one.
 */
#include "ufrmEdUser.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "TmhCkTreeList.h"
#include "TmhDateTimeEdit.h"
#include "formbank.h"
#include "mhLoader.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "mhOpenDataSet.h"
#include "uCustomEdCtrItemPnl.h"
#include "uEdFormParts.h"
#include "uEdFormRegistry.h"
#include "uCustomerFields.h"
#include "uEdCtrRules.h"
#include "uGrantLimit.h"
#include "uOpRuleGroup.h"
#include "uUserPhoto.h"
#include "umhGlobalRoutines.h"
#include "umhScramble.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

MH_REGISTER_EDFORM(TfrmEdUser);

namespace
{

// An invalid value from the editor becomes a null QDate, and any time part is dropped. dateValue
// does the reverse, so a missing date stays missing on its way through ShowRecord and takeValues.
QDate dateOf(const TmhDateTimeEdit *edit)
{
    const QVariant v = edit->Value();
    return v.isValid() ? v.toDateTime().date() : QDate();
}

// A null date is passed on as an invalid QVariant, not as a variant that holds a null QDate, so
// that "no date" has one form on the editor's side.
QVariant dateValue(const QDate &d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

} // namespace

TfrmEdUser::TfrmEdUser(QWidget *owner) : TfrmCustomEdBase(owner)
{
    setObjectName(QStringLiteral("frmEdUser"));
    resize(600, 500);
    tabInfo = new QWidget(PgEdit);
    auto *info = new QFormLayout(tabInfo);
    cxedtName = new QLineEdit(tabInfo);
    info->addRow(QStringLiteral("姓名："), cxedtName);
    // PickerRow sets both pointers; btnOwnerOrgButton is connected further down, so this row has
    // to be built first.
    info->addRow(QStringLiteral("所属部门："), PickerRow(tabInfo, btnOwnerOrg, btnOwnerOrgButton));
    cxmrdtheadship = new QComboBox(tabInfo);
    cxmrdtheadship->setEditable(true);
    info->addRow(QStringLiteral("职务："), cxmrdtheadship);
    cxmrdtSex = new QComboBox(tabInfo);
    cxmrdtSex->setEditable(true);
    info->addRow(QStringLiteral("性别："), cxmrdtSex);
    // The list holds the addresses of the members, so the loop sets the pointers themselves; they
    // must be filled before the rows below add them to the layout.
    for (TmhDateTimeEdit **edit : {&dtBirthday, &dtInDate, &dtOutDate}) {
        *edit = new TmhDateTimeEdit(tabInfo);
        (*edit)->SetKind(dekDate);
    }
    info->addRow(QStringLiteral("生日："), dtBirthday);
    info->addRow(QStringLiteral("入职日期："), dtInDate);
    info->addRow(QStringLiteral("离职日期："), dtOutDate);
    const QList<QPair<QLineEdit **, const char *>> boxes = {{&edtIdCard, "身份证号："},
                                                            {&edtCardNo, "工号："},
                                                            {&edtMobel, "手机："},
                                                            {&edtTelHomePhone, "家庭电话："},
                                                            {&edtRealAddress, "住址："}};
    for (const auto &[box, caption] : boxes) {
        *box = new QLineEdit(tabInfo);
        info->addRow(QString::fromUtf8(caption), *box);
    }
    imgUser = new QLabel(QStringLiteral("无照片"), tabInfo);
    imgUser->setToolTip(QStringLiteral("请双击更换图片"));
    imgUser->setFixedSize(120, 140);
    imgUser->setAlignment(Qt::AlignCenter);
    imgUser->setFrameShape(QFrame::Box);
    // A QLabel has no double-click signal, so the click is caught in eventFilter.
    imgUser->installEventFilter(this);
    info->addRow(QStringLiteral("照片："), imgUser);
    PgEdit->addTab(tabInfo, QStringLiteral("用户信息"));

    tabConfig = new QWidget(PgEdit);
    auto *config = new QVBoxLayout(tabConfig);
    auto *login = new QFormLayout;
    cxedtLoginName = new QLineEdit(tabConfig);
    login->addRow(QStringLiteral("登录名："), cxedtLoginName);
    edtFirstPwd = new QLineEdit(tabConfig);
    edtFirstPwd->setEchoMode(QLineEdit::Password);
    login->addRow(QStringLiteral("初始密码："), edtFirstPwd);
    chkbxActived = new QCheckBox(QStringLiteral("启用"), tabConfig);
    chkbxMsg = new QCheckBox(QStringLiteral("即时通讯"), tabConfig);
    login->addRow(chkbxActived, chkbxMsg);
    chkbxSMSServer = new QCheckBox(QStringLiteral("发送短信"), tabConfig);
    cmbSMSServer = new QComboBox(tabConfig);
    // Starts disabled to match the unticked box; the toggled handler below switches it from then
    // on.
    cmbSMSServer->setEnabled(false);
    login->addRow(chkbxSMSServer, cmbSMSServer);
    config->addLayout(login);
    config->addWidget(new QLabel(QStringLiteral("所属权限组："), tabConfig));
    cklstRule = new TmhCkTreeList(tabConfig);
    cklstRule->setColumnCount(3);
    cklstRule->setHeaderLabels({QStringLiteral("权限组名称"), QStringLiteral("描述"), QStringLiteral("ID")});
    // The ID is hidden but still needed: takeValues reads it from this column to rebuild GroupIds.
    cklstRule->setColumnHidden(colId, true);
    cklstRule->setRootIsDecorated(false);
    config->addWidget(cklstRule, 1);
    PgEdit->addTab(tabConfig, QStringLiteral("用户配置"));

    tabCustomer = new QWidget(PgEdit);
    auto *customer = new QVBoxLayout(tabCustomer);
    lstMdCustomer = new QTreeWidget(tabCustomer);
    lstMdCustomer->setColumnCount(4);
    lstMdCustomer->setHeaderLabels(
        {QStringLiteral("字段名"), QStringLiteral("隐藏"), QStringLiteral("只读"), QStringLiteral("DBFieldName")});
    // Column 3 carries the field name that customerFieldText writes back; the user sees only the
    // caption and the two flags.
    lstMdCustomer->setColumnHidden(3, true);
    customer->addWidget(lstMdCustomer);
    PgEdit->addTab(tabCustomer, QStringLiteral("客户字段"));
    connect(lstMdCustomer, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem *item, int column) { customerFlagChanged(item, column); });

    actClearPwd = new QAction(QStringLiteral("清空登录密码"), this);
    actUpdateImg = new QAction(QStringLiteral("更新图片"), this);
    actShowImg = new QAction(QStringLiteral("查看原图"), this);
    actShowImg->setEnabled(false);
    // Each action is inserted directly before actClose, so they appear in the order of this list.
    for (QAction *a : {actClearPwd, actUpdateImg, actShowImg})
        dxbrTools->insertAction(actClose, a);
    // The handlers run inside RunShowingErrors because an exception must not travel out of a slot
    // into Qt's event loop.
    connect(actUpdateImg, &QAction::triggered, this, [this] { RunShowingErrors(this, [this] { actUpdateImgExecute(); }); });
    connect(actShowImg, &QAction::triggered, this, [this] { RunShowingErrors(this, [this] { actShowImgExecute(); }); });

    connect(btnOwnerOrgButton, &QToolButton::clicked, this,
            [this] { RunShowingErrors(this, [this] { btnOwnerOrgPropertiesButtonClick(); }); });
    connect(actClearPwd, &QAction::triggered, this, [this] { RunShowingErrors(this, [this] { actClearPwdExecute(); }); });
    // m_user is null until AfterInit, hence the test. The handler only marks the change; the ticks
    // themselves are collected later by takeValues.
    connect(cklstRule, &TmhCkTreeList::OnCheckedChange, this, [this] {
        if (m_user)
            m_user->GroupsChanged = true;
    });
    // Ticking the box selects the first account, and unticking it clears the selection. With two
    // accounts the index goes to 0 on ticking and to -1 on unticking; with an empty list it is -1
    // both ways.
    connect(chkbxSMSServer, &QCheckBox::toggled, this, [this](bool on) {
        cmbSMSServer->setEnabled(on);
        cmbSMSServer->setCurrentIndex(on && cmbSMSServer->count() > 0 ? 0 : -1);
    });
}

void TfrmEdUser::UpdateCaption()
{
    TfrmCustomEdBase::UpdateCaption();
    // The code box exists after the first call, so a later call refreshes the caption only and
    // adds no second box or duplicate choices.
    if (cxedtCode)
        return;
    // The code box is the framework's, so the sheet's code rule fills it.
    QDomElement field = Sheet->MstTbNode.firstChildElement(QStringLiteral("Code")).cloneNode(true).toElement();
    // The sizes are set on a deep clone. QDom elements share their data, so setting them on the
    // sheet's own node would change the layout for whoever else uses that sheet.
    field.setAttribute(QStringLiteral("Width"), 300);
    field.setAttribute(QStringLiteral("Height"), 23);
    field.setAttribute(QStringLiteral("CtrLblWidth"), 80);
    cxedtCode = new TCustomEdCtrItemPnl(tabInfo, IsExisting, field, MdSheetID);
    cxedtCode->setMinimumHeight(25);
    // The cast relies on the constructor giving tabInfo a QFormLayout. Row 0 puts the code above
    // the name.
    static_cast<QFormLayout *>(tabInfo->layout())->insertRow(0, cxedtCode);
    // The box is made by hand, so it has to be entered in PanelList and CodeEditor here for the
    // base form to know it.
    PanelList.append({QStringLiteral("Code"), cxedtCode});
    CodeEditor = cxedtCode->GetEditor();
    if (IsExisting)
        cxedtCode->ShowValue(RowData.FieldValue(QStringLiteral("Code")));
    FillMRUItemsFromSetting(MdSheetID, QStringLiteral("Headship"), cxmrdtheadship);
    FillMRUItemsFromSetting(MdSheetID, QStringLiteral("Sex"), cxmrdtSex);
    cmbSMSServer->clear();
    TClientDataSet accounts =
        OpenDataSet(*SessionServices()->DbExec(), QStringLiteral("select UserNumber from s_sregister"));
    for (accounts.First(); !accounts.Eof(); accounts.Next())
        cmbSMSServer->addItem(accounts.AsString("UserNumber"));
    // Adding the first item to an empty combo box selects it, so the selection is taken back: no
    // account is chosen until the SMS box is ticked or a record is shown.
    cmbSMSServer->setCurrentIndex(-1);
}

// Creates m_user, with an empty ID for a new record. ShowRecord, takeValues and the picker
// dereference it without a test, so they may run only after this.
void TfrmEdUser::AfterInit()
{
    TfrmCustomEdBase::AfterInit();
    m_user = std::make_unique<TUserRecord>(IsExisting ? RecordID : QString());
    // A department handed in by the caller replaces the record's own, ID and display text
    // together; without one the record keeps what it has.
    const QString org = InitValueText(InitValues, "MstRCID");
    if (!org.isEmpty()) {
        m_user->OwnerOrgID = org;
        m_user->OwnerOrgIDValues = InitValueText(InitValues, "MstRCIDValue");
    }
    btnOwnerOrg->setText(m_user->OwnerOrgIDValues);
    // The two ways to handle a password exclude each other: a first password can be typed only for
    // a new user, and clearing one needs a stored user.
    edtFirstPwd->setEnabled(!IsExisting);
    actClearPwd->setEnabled(IsExisting);
    // Reads m_user->CustomerField, so it must come after the record is created and before
    // customerFieldText collects the rows for a save.
    LoadCustomerFields();
    // For an existing user the group list is filled by ShowRecord.
    if (!IsExisting)
        LoadRightGroups();
}

void TfrmEdUser::ShowRecord()
{
    TfrmCustomEdBase::ShowRecord();
    const TUserRecord &u = *m_user;
    cxedtName->setText(u.Name);
    cxmrdtSex->setEditText(u.Sex);
    cxmrdtheadship->setEditText(u.Headship);
    dtBirthday->SetValue(dateValue(u.Birthday));
    dtInDate->SetValue(dateValue(u.InDate));
    dtOutDate->SetValue(dateValue(u.OutDate));
    edtIdCard->setText(u.IDCard);
    edtCardNo->setText(u.CardNo);
    edtMobel->setText(u.Mobel);
    edtTelHomePhone->setText(u.TelHome);
    edtRealAddress->setText(u.RealAddress);
    cxedtLoginName->setText(u.LoginName);
    chkbxActived->setChecked(u.Actived);
    chkbxMsg->setChecked(u.IsMsgItem);
    chkbxSMSServer->setChecked(u.IsSMSItem);
    // Must follow the SMS check box: ticking that box runs the toggled handler, which selects the
    // first account and would overwrite the stored one.
    cmbSMSServer->setCurrentText(u.SMSServer);
    btnOwnerOrg->setText(u.OwnerOrgIDValues);
    // A photo missing in the store leaves the default picture.
    showPicture(userphoto::Fetch(u.ImgFileGuid, u.ImgFileName));
    // The built-in administrator stays active, in his department and without groups.
    chkbxActived->setEnabled(!u.IsAdmin());
    btnOwnerOrgButton->setEnabled(!u.IsAdmin());
    cklstRule->setEnabled(!u.IsAdmin());
    LoadRightGroups();
}

// Refills the list from the department in m_user and ticks the groups found in GroupIds. The image
// index holds the state: 0 has no box, 1 is unticked, 2 is ticked. A group of type 0 gets 0 even
// if its ID is in GroupIds; another group gets 2 as a member and 1 otherwise.
void TfrmEdUser::LoadRightGroups()
{
    cklstRule->clear();
    TClientDataSet groups = TUserRecord::RightGroupsFor(m_user->OwnerOrgID, m_user->IsNew() ? QString() : m_user->ID);
    for (groups.First(); !groups.Eof(); groups.Next()) {
        auto *item = new QTreeWidgetItem(cklstRule, {groups.AsString("Name"), groups.AsString("Remark"),
                                                     groups.AsString("ID")});
        // Department groups apply through the department: they have no box to tick.
        const bool departmentGroup = groups.AsInteger("GroupType") == 0;
        const bool member = m_user->GroupIds.contains(groups.AsString("ID"), Qt::CaseInsensitive);
        TmhCkTreeList::SetImageIndex(item, departmentGroup ? 0 : member ? 2 : 1);
    }
}

void TfrmEdUser::btnOwnerOrgPropertiesButtonClick()
{
    // The picker works on local copies, so cancelling it or the question below leaves m_user
    // untouched.
    QString id = m_user->OwnerOrgID, name;
    void *handle = nullptr;
    const TDllHandleGuard guard(handle);
    const auto pick = RequireDllProcAs<TPfrmSmSelDepProc>("formbank.dll", "Pfrm_SmSelDep", handle);
    if (!pick(this, id, name, 0, QString()))
        return;
    // IDs are compared without regard to case, so the same department written in other letters
    // does not raise the question.
    if (id.compare(m_user->OwnerOrgID, Qt::CaseInsensitive) != 0 &&
        ShowMsgBox(this,
                   QStringLiteral("所属部门已更改，用户所属权限组设置将设置为默认值\n点击确定继续，点击取消放弃更改"),
                   mkInfo, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    m_user->OwnerOrgID = id;
    m_user->OwnerOrgIDValues = name;
    btnOwnerOrg->setText(name);
    // Cleared before the reload, since LoadRightGroups takes its ticks from GroupIds: the new
    // department's groups all start unticked.
    m_user->GroupIds.clear();
    LoadRightGroups();
    // Makes takeValues read the ticks again on saving, even if the user touches none of them after
    // the change of department.
    m_user->GroupsChanged = true;
}

// Takes effect at once for the stored user and does not wait for the form to be saved. A
// TMhRegError is reported here with its message; other exceptions pass to RunShowingErrors in the
// connected handler.
void TfrmEdUser::actClearPwdExecute()
{
    if (!IsExisting)
        return;
    try {
        TUserRecord::ClearPassword(RecordID);
    } catch (const TMhRegError &e) {
        ShowMsgBox(this, QStringLiteral("登录密码清空失败，请重新尝试！") + QLatin1Char('\n') + e.Message(), mkInfo);
        return;
    }
    ShowMsgBox(this, QStringLiteral("登录密码已清空，请重新登录并设定新的密码！"), mkInfo);
}

// The reverse of ShowRecord. It overwrites the fields from the widgets each time, so it can run
// repeatedly: ValidateRecord calls it, and prepareSave calls it again before the post.
void TfrmEdUser::takeValues()
{
    TUserRecord &u = *m_user;
    // The code box is created in UpdateCaption; without it the record keeps its code.
    u.Code = cxedtCode ? cxedtCode->GetValue().toString() : u.Code;
    u.Name = cxedtName->text();
    u.Sex = cxmrdtSex->currentText();
    u.Headship = cxmrdtheadship->currentText();
    u.Birthday = dateOf(dtBirthday);
    u.InDate = dateOf(dtInDate);
    u.OutDate = dateOf(dtOutDate);
    u.IDCard = edtIdCard->text();
    u.CardNo = edtCardNo->text();
    u.Mobel = edtMobel->text();
    u.TelHome = edtTelHomePhone->text();
    u.RealAddress = edtRealAddress->text();
    u.LoginName = cxedtLoginName->text();
    u.Actived = chkbxActived->isChecked();
    u.IsMsgItem = chkbxMsg->isChecked();
    u.IsSMSItem = chkbxSMSServer->isChecked();
    // With the SMS box off an empty account is saved, whatever the disabled list shows.
    u.SMSServer = chkbxSMSServer->isChecked() ? cmbSMSServer->currentText() : QString();
    u.CustomerField = customerFieldText();
    // Without a change GroupIds stays as loaded. After one it is rebuilt from the ticked rows
    // only, so department groups, which have index 0, are not written as memberships.
    if (u.GroupsChanged) {
        u.GroupIds.clear();
        for (int i = 0; i < cklstRule->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = cklstRule->topLevelItem(i);
            if (TmhCkTreeList::ImageIndex(item) == 2)
                u.GroupIds << item->text(colId);
        }
    }
}

bool TfrmEdUser::ValidateRecord()
{
    // CheckInput looks at m_user and not at the widgets, so the typed values must be copied first.
    takeValues();
    TUserRecord::TField field = TUserRecord::ufNone;
    const QString problem = m_user->CheckInput(&field);
    if (problem.isEmpty())
        return true;
    ShowMsgBox(this, problem, mkInfo);
    // The tab is brought forward before the focus is set, as a widget on a hidden page cannot show
    // it. A department problem, for example, opens tabInfo and focuses btnOwnerOrg; a login
    // problem opens tabConfig and focuses the login name.
    PgEdit->setCurrentWidget(field == TUserRecord::ufLogin ? tabConfig : tabInfo);
    QWidget *box = field == TUserRecord::ufName ? static_cast<QWidget *>(cxedtName)
                   : field == TUserRecord::ufDept ? static_cast<QWidget *>(btnOwnerOrg)
                                                  : static_cast<QWidget *>(cxedtLoginName);
    box->setFocus();
    return false;
}

// Common to new and changed records. The first password goes straight from its box to PrepareSave
// and is not kept in m_user by takeValues.
void TfrmEdUser::prepareSave()
{
    takeValues();
    m_user->PrepareSave(ChangedValues, ExtraPosts, edtFirstPwd->text(), TGrantLimit::OfCurrentUser());
}

void TfrmEdUser::BeforeNewPost()
{
    TfrmCustomEdBase::BeforeNewPost();
    prepareSave();
    // Read after prepareSave and handed to the base form; AfterSave builds the fresh record from
    // this ID.
    RecordID = m_user->ID;
}

void TfrmEdUser::BeforeUpdatePost()
{
    TfrmCustomEdBase::BeforeUpdatePost();
    prepareSave();
}

void TfrmEdUser::LoadCustomerFields()
{
    const std::shared_ptr<IAppCache> cache = SessionServices()->AppCache();
    const TMdSheet *sheet = cache->GetMdSheet(CustomerMdSheetID, false);
    lstMdCustomer->clear();
    // Without the customer sheet the list stays empty, having been cleared just before.
    if (!sheet)
        return;
    QDomDocument layout, stored;
    cache->GetEdFrmXml(CustomerMdSheetID, false, layout);
    LoadXmlFromScrambled(m_user->CustomerField, stored);
    // Setting the flags below would emit itemChanged and run customerFlagChanged for rows that are
    // only being loaded.
    const QSignalBlocker quiet(lstMdCustomer);
    QTreeWidgetItem *page = nullptr;
    for (const TCustomerFieldRow &row : CustomerFieldRows(*sheet, layout, stored)) {
        // A page row becomes a top-level item, and the fields after it hang below it until the
        // next page. The sequence page, A, B, page, C gives two pages with two fields and one.
        auto *item = row.Page || !page ? new QTreeWidgetItem(lstMdCustomer) : new QTreeWidgetItem(page);
        if (row.Page)
            page = item;
        item->setText(0, row.Caption);
        item->setText(3, row.FieldName);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(1, row.Hidden ? Qt::Checked : Qt::Unchecked);
        item->setCheckState(2, row.ReadOnly ? Qt::Checked : Qt::Unchecked);
    }
    lstMdCustomer->expandAll();
}

void TfrmEdUser::customerFlagChanged(QTreeWidgetItem *item, int column)
{
    // Only the two check columns of a top-level row are passed on. A field's own change stops
    // here, so it can differ from its page.
    if ((column != 1 && column != 2) || item->parent())
        return;
    // Each child changed in the loop would emit itemChanged and enter this method again.
    const QSignalBlocker quiet(lstMdCustomer);
    for (int i = 0; i < item->childCount(); ++i)
        item->child(i)->setCheckState(column, item->checkState(column));
}

// Only the rows below the pages are written. A page's own flags matter through the copies
// customerFlagChanged makes in its fields.
QString TfrmEdUser::customerFieldText() const
{
    std::vector<TCustomerFieldRow> rows;
    for (int p = 0; p < lstMdCustomer->topLevelItemCount(); ++p) {
        const QTreeWidgetItem *page = lstMdCustomer->topLevelItem(p);
        for (int i = 0; i < page->childCount(); ++i) {
            const QTreeWidgetItem *f = page->child(i);
            rows.push_back({f->text(0), f->text(3), false, f->checkState(1) == Qt::Checked,
                            f->checkState(2) == Qt::Checked});
        }
    }
    return SaveXmlToScrambled(CustomerFieldXml(rows));
}

// Keeps label, PicturePath and actShowImg in step. A path that cannot be loaded as an image leaves
// PicturePath empty, shows the placeholder text and disables the action.
void TfrmEdUser::showPicture(const QString &path)
{
    const QPixmap picture(path);
    PicturePath = picture.isNull() ? QString() : path;
    actShowImg->setEnabled(!PicturePath.isEmpty());
    if (picture.isNull())
        imgUser->setText(QStringLiteral("无照片"));
    else
        imgUser->setPixmap(picture.scaled(imgUser->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Changes only m_user and the preview; nothing is stored until CanSave. A refused file leaves the
// present photo as it is.
void TfrmEdUser::ChoosePicture(const QString &localPath)
{
    const QString refusal = userphoto::Refusal(localPath);
    if (!refusal.isEmpty()) {
        ShowMsgBox(this, refusal, mkInfo);
        return;
    }
    // A fresh ID lets the new photo be stored beside the old one, which stays available if the
    // save does not go through.
    m_user->ImgFileGuid = NewRightsId();
    m_user->ImgFileName = QFileInfo(localPath).fileName();
    m_user->PictureChanged = true;
    // Also sets PicturePath to the chosen file, which is the file CanSave hands to the store.
    showPicture(localPath);
}

void TfrmEdUser::actUpdateImgExecute()
{
    const QString path = PickPictureFile(
        this,
        QStringLiteral("所有支持的文件(*.jpg *.jpeg *.bmp *.ico);;图像(*.jpg *.jpeg *.bmp);;光标(*.ico)"));
    if (!path.isEmpty())
        ChoosePicture(path);
}

void TfrmEdUser::actShowImgExecute()
{
    // The picture is shown here, never handed to another program.
    const QPixmap picture(PicturePath);
    if (picture.isNull()) {
        ShowMsgBox(this, QStringLiteral("查看指定文件失败，或指定文件不存在"), mkInfo);
        return;
    }
    QDialog viewer(this);
    viewer.setWindowTitle(QStringLiteral("查看原图"));
    auto *area = new QScrollArea(&viewer);
    auto *label = new QLabel(area);
    label->setPixmap(picture);
    area->setWidget(label);
    auto *layout = new QVBoxLayout(&viewer);
    layout->addWidget(area);
    viewer.setWindowState(Qt::WindowMaximized);
    ExecModal(&viewer);
}

bool TfrmEdUser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == imgUser && event->type() == QEvent::MouseButtonDblClick) {
        RunShowingErrors(this, [this] { actUpdateImgExecute(); });
        // True ends the handling of the double click here; other events go on to the base form.
        return true;
    }
    return TfrmCustomEdBase::eventFilter(watched, event);
}

// The base form decides first, and nothing is stored if it refuses. With an unchanged picture the
// photo store is not touched.
void TfrmEdUser::CanSave(bool &allowed)
{
    TfrmCustomEdBase::CanSave(allowed);
    if (!allowed || !m_user->PictureChanged)
        return;
    // The photo is stored first; the record follows only when the store took it.
    if (!userphoto::Store(PicturePath, m_user->ImgFileGuid)) {
        ShowMsgBox(this, QStringLiteral("照片保存失败"), mkInfo);
        allowed = false;
        return;
    }
    // Remembered here because AfterSave replaces m_user, and set only after the new photo is
    // stored, so a failed store never marks the old one for removal.
    m_replacedPhoto = m_user->StoredImgFileGuid();
}

void TfrmEdUser::AfterSave()
{
    TfrmCustomEdBase::AfterSave();
    // The photo it replaced goes once the record names the new one.
    if (!m_replacedPhoto.isEmpty())
        userphoto::Remove(m_replacedPhoto);
    // Cleared so that a later save without a new picture does not remove the same photo again.
    m_replacedPhoto.clear();
    // A fresh record replaces the edited one, so the next save starts from the state belonging to
    // RecordID.
    m_user = std::make_unique<TUserRecord>(RecordID);
    edtFirstPwd->clear();
    // The record now exists, so a first password no longer applies.
    edtFirstPwd->setEnabled(false);
}
