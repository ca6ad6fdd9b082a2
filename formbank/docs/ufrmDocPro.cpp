/*
 * Shows the properties of one s_doc record and prepares their changed values for saving,
 * optionally with a new file. UpdateCaption loads the row into m_doc, which remains the record of
 * the stored state: CanSave checks its owner and read-only flag, and BeforeUpdatePost compares its
 * access level with the chosen one. Between loading and saving, the radio buttons write
 * AccessValue and the file dialog writes ReplacementFile. The chosen file is not stored until
 * BeforeUpdatePost runs.
 */
#include "ufrmDocPro.h"

#include "IFileHandle.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "mhOpenDataSet.h"
#include "uDocFolders.h"
#include "uEdFormRegistry.h"
#include "umhDocRoutines.h"
#include "umhUtils.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

MH_REGISTER_EDFORM(TfrmDocPro);

TfrmDocPro::TfrmDocPro(QWidget *owner) : TfrmCustomEdBase(owner)
{
    auto *page = new QWidget(PgEdit);
    page->setObjectName(QStringLiteral("TabDocPro"));
    // Index 0 puts this page ahead of the tabs already on PgEdit.
    PgEdit->insertTab(0, page, QStringLiteral("常规"));
    auto *layout = new QVBoxLayout(page);
    auto *head = new QHBoxLayout;
    img1 = new QLabel(page);
    img1->setFixedSize(32, 32);
    cxedtName = new QLineEdit(page);
    btnUpdate = new QPushButton(QStringLiteral("更新文档"), page);
    head->addWidget(img1);
    head->addWidget(cxedtName, 1);
    head->addWidget(btnUpdate);
    layout->addLayout(head);
    auto *form = new QFormLayout;
    lblCode = new QLabel(page);
    lblOwner = new QLabel(page);
    lblDep = new QLabel(page);
    lblTime = new QLabel(page);
    lblLocation = new QLabel(page);
    lblSize = new QLabel(page);
    form->addRow(QStringLiteral("编号："), lblCode);
    form->addRow(QStringLiteral("所属人员："), lblOwner);
    form->addRow(QStringLiteral("所属部门："), lblDep);
    form->addRow(QStringLiteral("上传时间："), lblTime);
    form->addRow(QStringLiteral("位置："), lblLocation);
    form->addRow(QStringLiteral("大小："), lblSize);
    layout->addLayout(form);
    chkbxReadOnly = new QCheckBox(QStringLiteral("只读［仅文档所属人员才能编辑此文档］"), page);
    // The box is hidden but still carries the flag: UpdateCaption loads it and BeforeUpdatePost
    // writes it back, so a stored read-only mark survives a save.
    chkbxReadOnly->setVisible(false);
    layout->addWidget(chkbxReadOnly);
    auto *access = new QGroupBox(QStringLiteral("查询控制："), page);
    auto *accessLayout = new QVBoxLayout(access);
    auto *group = new QButtonGroup(this);
    // The numbers are the RcRule values themselves and serve as button ids, so idClicked hands
    // rbClick the value to store.
    const QList<QPair<int, QString>> levels = {
        {1, QStringLiteral("私有［仅文档所属人员才能查看］")},
        {2, QStringLiteral("受限访问［具有相关查询权限的用户可以查看］")},
        {4, QStringLiteral("部门共享［本部门人员均可查看］")},
        {8, QStringLiteral("公共文档［本系统所有合法用法均可查看］")}};
    // Matched with levels by position, so both lists need the same order: i = 2 creates the button
    // with id 4 and stores it in rbDep.
    QRadioButton **buttons[] = {&rbPrivate, &rbLimit, &rbDep, &rbCorp};
    for (int i = 0; i < 4; ++i) {
        auto *rb = new QRadioButton(levels.at(i).second, access);
        accessLayout->addWidget(rb);
        group->addButton(rb, levels.at(i).first);
        *buttons[i] = rb;
    }
    connect(group, &QButtonGroup::idClicked, this, [this](int value) { rbClick(value); });
    layout->addWidget(access);
    layout->addStretch();
    connect(btnUpdate, &QPushButton::clicked, this,
            [this] { RunShowingErrors(this, [this] { btnUpdateClick(); }); });
    // The properties are saved and the form closed in one step.
    actSave->setVisible(false);
    actSaveAndNew->setVisible(false);
}

void TfrmDocPro::UpdateCaption()
{
    TfrmCustomEdBase::UpdateCaption();
    m_doc = OpenDataSet(*SessionServices()->DbExec(), QStringLiteral("select * from s_doc where ID = :ID"),
                        {{QStringLiteral(":ID"), RecordID}});
    // Without a row the fields stay as they are, and CanSave adds no restriction of its own.
    if (m_doc.IsEmpty())
        return;
    const QString ext = m_doc.AsString(QStringLiteral("FileExt"));
    img1->setPixmap(GetFileIconByExt(QStringLiteral("x") + ext, false).pixmap(32, 32));
    cxedtName->setText(m_doc.AsString(QStringLiteral("FileName")));
    chkbxReadOnly->setChecked(m_doc.AsInteger(QStringLiteral("RcReadOnly")) == 1);
    const int rule = int(m_doc.AsInteger(QStringLiteral("RcRule")));
    // Selects the button for the stored level: a rule of 4 checks rbDep and sets AccessValue to 4.
    // A value other than 1, 2, 4 or 8 checks nothing and leaves AccessValue alone.
    for (QRadioButton *rb : {rbPrivate, rbLimit, rbDep, rbCorp}) {
        const int value = rb == rbPrivate ? 1 : rb == rbLimit ? 2 : rb == rbDep ? 4 : 8;
        if (value == rule) {
            rb->setChecked(true);
            // setChecked does not emit idClicked, so AccessValue has to be set by hand here.
            rbClick(value);
        }
    }
    lblLocation->setText(LocationText(rule, m_doc.AsString(QStringLiteral("DirId"))));
    lblSize->setText(m_doc.AsString(QStringLiteral("FileSize")));
    lblCode->setText(m_doc.AsString(QStringLiteral("Code")));
    lblOwner->setText(m_doc.AsString(QStringLiteral("OwnerUserIDValues")));
    lblDep->setText(m_doc.AsString(QStringLiteral("OwnerOrgIdValues")));
    lblTime->setText(m_doc.AsString(QStringLiteral("CreateDate")));
}

// Levels 1 and 2 are looked up in the current user's own tree, level 8 in the public one. A folder
// not found there leaves just the area's prefix. Both trees are read with createRow false, so
// showing a location never inserts a row.
QString TfrmDocPro::LocationText(int rcRule, const QString &dirId)
{
    switch (rcRule) {
    case 1:
    case 2:
        return QStringLiteral("我的文档\\") +
               TDocFolders::FindFolderPath(TDocFolders::Personal(false).documentElement(), dirId);
    case 4:
        return QStringLiteral("部门共享文档\\");
    case 8:
        return QStringLiteral("公共文档\\") +
               TDocFolders::FindFolderPath(TDocFolders::Public(false).documentElement(), dirId);
    default:
        return QString();
    }
}

// A folder id only means something within its own tree, so it is kept when the level stays on the
// same side: 1 to 2 keeps it, 2 to 8 does not. Level 4 has no folders, so 4 to 4 gives false as
// well.
bool TfrmDocPro::KeepsFolder(int storedRule, int newRule)
{
    const auto personal = [](int rule) { return rule == 1 || rule == 2; };
    return (personal(storedRule) && personal(newRule)) || (storedRule == 8 && newRule == 8);
}

void TfrmDocPro::btnUpdateClick()
{
    QFileDialog dialog(this, btnUpdate->text());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Cancelling keeps a file picked earlier.
    if (ExecModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Only the path is remembered here. The name goes into the edit field, where it can still be
    // changed before saving.
    ReplacementFile = dialog.selectedFiles().constFirst();
    cxedtName->setText(QFileInfo(ReplacementFile).fileName());
}

void TfrmDocPro::rbClick(int value)
{
    AccessValue = value;
}

// The base class decides first, and its refusal stands without a second message. The read-only
// test uses the stored flag in m_doc, not the check box, and lets the owner through.
void TfrmDocPro::CanSave(bool &allowed)
{
    TfrmCustomEdBase::CanSave(allowed);
    if (!allowed || m_doc.IsEmpty() || m_doc.AsInteger(QStringLiteral("RcReadOnly")) != 1)
        return;
    if (m_doc.AsString(QStringLiteral("OwnerUserID")) != SessionServices()->CurrUser().ID) {
        ShowMsgBox(this, QStringLiteral("该文档为只读文档，只有文档所属人员才能编辑"), mkInfo);
        allowed = false;
    }
}

void TfrmDocPro::BeforeUpdatePost()
{
    TfrmCustomEdBase::BeforeUpdatePost();
    if (!ReplacementFile.isEmpty()) {
        std::shared_ptr<IFileHandle> store;
        GetFileHandler(false, store);
        // The file is put under the record's ID rather than its own name, which ties it to the
        // row.
        QString name = RecordID;
        int size = 0;
        bool stored = false;
        // A null store or an exception leaves stored false, so the save itself goes on.
        try {
            stored = store && store->PutFile(ReplacementFile, name, QStringLiteral("CusDoc\\"), size);
        } catch (const std::exception &) {
        }
        // A file that cannot be stored keeps the old type and size; the other properties are saved.
        if (stored) {
            // suffix() returns the part after the last dot without the dot, while FileExt includes
            // it: "a.tar.gz" gives ".gz", and a name without a dot gives an empty value.
            const QString suffix = QFileInfo(ReplacementFile).suffix();
            TEdRecordPost::SetValue(ChangedValues, QStringLiteral("FileExt"),
                                    suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix);
            TEdRecordPost::SetValue(ChangedValues, QStringLiteral("FileSize"), DocSizeText(size));
        }
    }
    TEdRecordPost::SetValue(ChangedValues, QStringLiteral("FileName"), cxedtName->text());
    TEdRecordPost::SetValue(ChangedValues, QStringLiteral("RcReadOnly"), chkbxReadOnly->isChecked() ? 1 : 0);
    TEdRecordPost::SetValue(ChangedValues, QStringLiteral("RcRule"), AccessValue);
    // The level before this edit, still held by m_doc. Going from 2 to 8 therefore empties DirID,
    // and the document lands at the top of the public area.
    const int stored = int(m_doc.AsInteger(QStringLiteral("RcRule")));
    TEdRecordPost::SetValue(ChangedValues, QStringLiteral("DirID"),
                            KeepsFolder(stored, AccessValue) ? m_doc.AsString(QStringLiteral("DirId"))
                                                             : QString());
}
