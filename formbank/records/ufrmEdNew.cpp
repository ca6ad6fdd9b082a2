/*
 * Shows one notice on a single page and turns the inputs back into column values for the base
 * editor's save. A stored row travels from RowData into the inputs in ShowRecord and returns
 * through collectValues into ChangedValues, which both post hooks call after adding their own
 * stamps. Whether the user may change a read-only notice is judged twice by the same test: on the
 * loaded row, to hide the save actions, and on a freshly read row just before an existing notice
 * is saved.
 */
#include "ufrmEdNew.h"

#include "ISessionServices.h"
#include "mhMsgBox.h"
#include "uEdFormRegistry.h"
#include "uEdFormParts.h"
#include "uStorageRecord.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>

MH_REGISTER_EDFORM(TfrmEdNew);

namespace
{

// An empty row counts as changeable, so NoticeIsReadOnly is asked only when there are an owner and
// a flag to compare with the current user.
bool readOnlyRow(const TClientDataSet &row)
{
    return !row.IsEmpty() && NoticeIsReadOnly(RowFlag(row, "RcReadOnly"),
                                              row.AsString(QStringLiteral("OwnerUserID")),
                                              SessionServices()->CurrUser().ID);
}

// Local time of this machine, to the second, as text.
QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

TfrmEdNew::TfrmEdNew(QWidget *owner) : TfrmCustomEdBase(owner)
{
    setObjectName(QStringLiteral("frmEdNew"));
    resize(516, 385);
    pgTabInfo = new QWidget(PgEdit);
    pgTabInfo->setObjectName(QStringLiteral("pgTabInfo"));
    auto *form = new QFormLayout(pgTabInfo);
    edtTopic = new QLineEdit(pgTabInfo);
    edtTopic->setObjectName(QStringLiteral("edtTopic"));
    form->addRow(FieldLabel(pgTabInfo, "lblTopic", "Topic"), edtTopic);
    cxmRrmark = new QPlainTextEdit(pgTabInfo);
    cxmRrmark->setObjectName(QStringLiteral("cxmRrmark"));
    cxmRrmark->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    form->addRow(FieldLabel(pgTabInfo, "lblRemark", "Remark"), cxmRrmark);
    auto *kinds = new QHBoxLayout;
    rbPublic = new QRadioButton(QStringLiteral("公司新闻"), pgTabInfo);
    rbDep = new QRadioButton(QStringLiteral("部门新闻"), pgTabInfo);
    auto *group = new QButtonGroup(this);
    group->addButton(rbPublic);
    group->addButton(rbDep);
    kinds->addWidget(rbPublic);
    kinds->addWidget(rbDep);
    kinds->addStretch(1);
    form->addRow(QStringLiteral("类别："), kinds);
    chkbxReadOnly = new QCheckBox(QStringLiteral("RcReadOnly"), pgTabInfo);
    chkbxReadOnly->setProperty("mhTag", 1);
    form->addRow(QString(), chkbxReadOnly);
    PgEdit->addTab(pgTabInfo, QStringLiteral("新闻公告"));
    // One kind is checked from the start; collectValues relies on that, because it takes "not
    // public" to mean the department.
    rbDep->setChecked(true);
}

void TfrmEdNew::UpdateCaption()
{
    TfrmCustomEdBase::UpdateCaption();
    // Worked out afresh on each call, so the mode follows the row now in RowData; a new notice
    // always gets 0.
    ReadOnlyMode = IsExisting && readOnlyRow(RowData) ? 1 : 0;
    for (QAction *a : {actSaveAndNew, actSaveAndClose, actSave})
        a->setVisible(!ReadOnlyMode);
    if (ReadOnlyMode)
        setWindowTitle(windowTitle() + QStringLiteral("[只读数据]"));
}

void TfrmEdNew::AfterInit()
{
    TfrmCustomEdBase::AfterInit();
    edtTopic->clear();
    cxmRrmark->clear();
    rbDep->setChecked(true);
    chkbxReadOnly->setChecked(false);
}

void TfrmEdNew::ShowRecord()
{
    TfrmCustomEdBase::ShowRecord();
    edtTopic->setText(RowData.AsString(QStringLiteral("Topic")));
    cxmRrmark->setPlainText(RowData.AsString(QStringLiteral("Remark")));
    chkbxReadOnly->setChecked(RowFlag(RowData, "RcReadOnly"));
    // 8 is a company notice and 4 a department one. Any other number, or a null that toInt turns
    // into 0, leaves the buttons as they were, and the next save then writes 8 or 4 according to
    // the button that is checked.
    const int rule = RowData.FieldValue(QStringLiteral("RcRule")).toInt();
    if (rule == 8)
        rbPublic->setChecked(true);
    else if (rule == 4)
        rbDep->setChecked(true);
}

bool TfrmEdNew::ValidateRecord()
{
    if (!TfrmCustomEdBase::ValidateRecord())
        return false;
    // Only the first problem is reported: with both inputs blank the user is asked for the topic,
    // and for the content on the next try. Spaces alone count as blank.
    QString problem;
    if (edtTopic->text().trimmed().isEmpty())
        problem = QStringLiteral("请输入主题");
    else if (cxmRrmark->toPlainText().trimmed().isEmpty())
        problem = QStringLiteral("请输入内容");
    if (problem.isEmpty())
        return true;
    ShowMsgBox(this, problem, mkInfo);
    return false;
}

void TfrmEdNew::CanSave(bool &allowed)
{
    // The base decides first. This override only ever turns its consent into a refusal, and after
    // a refusal the row is not read again.
    TfrmCustomEdBase::CanSave(allowed);
    // Checked against the row as stored now: the owner may have marked it read-only meanwhile.
    if (allowed && IsExisting && readOnlyRow(RecordPost().ReadRow(RecordID))) {
        ShowMsgBox(this, QStringLiteral("只读数据不允许修改"), mkInfo);
        allowed = false;
    }
}

// Shared by both post hooks, so a new and a changed notice store the same columns. The topic loses
// its outer spaces (" Sale " is stored as "Sale"), while the content is stored exactly as typed,
// although the validation trims it for its own test.
void TfrmEdNew::collectValues()
{
    const auto set = [this](const char *name, const QVariant &value) {
        TEdRecordPost::SetValue(ChangedValues, QString::fromLatin1(name), value);
    };
    set("Topic", edtTopic->text().trimmed());
    set("Remark", cxmRrmark->toPlainText());
    set("RcRule", rbPublic->isChecked() ? 8 : 4);
    set("RcReadOnly", chkbxReadOnly->isChecked() ? 1 : 0);
}

void TfrmEdNew::BeforeNewPost()
{
    TfrmCustomEdBase::BeforeNewPost();
    const TUserInfo &user = SessionServices()->CurrUser();
    const auto set = [this](const char *name, const QVariant &value) {
        TEdRecordPost::SetValue(ChangedValues, QString::fromLatin1(name), value);
    };
    // Taken once so that CreateDate and RcLastModifyDate of a new notice are equal; two calls
    // could fall on either side of a second.
    const QString now = nowText();
    set("OwnerUserID", user.ID);
    set("OwnerUserIDValues", user.Name);
    set("OwnerOrgID", user.OrgID);
    set("OwnerOrgIDValues", user.OrgName);
    set("CreateDate", now);
    set("RcLastModifyDate", now);
    set("RcCreateUserId", user.ID);
    set("RcCreateUserIdValues", user.Name);
    collectValues();
}

// Stamps only the last modifier and the time. The owner and creator columns stay out of the
// update, so a change by someone else does not move the ownership that readOnlyRow tests.
void TfrmEdNew::BeforeUpdatePost()
{
    TfrmCustomEdBase::BeforeUpdatePost();
    const TUserInfo &user = SessionServices()->CurrUser();
    TEdRecordPost::SetValue(ChangedValues, QStringLiteral("RcLastModifyUserID"), user.ID);
    TEdRecordPost::SetValue(ChangedValues, QStringLiteral("RcLastModifyUserIDValues"), user.Name);
    TEdRecordPost::SetValue(ChangedValues, QStringLiteral("RcLastModifyDate"), nowText());
    collectValues();
}
