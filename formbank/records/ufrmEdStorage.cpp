/*
 * Edits a warehouse's own fields together with its place in the warehouse tree. The plain fields
 * go directly between the inputs and the row values, while the place lives in m_storage:
 * UpdateCaption creates it, the parent picker changes it, and collectValues turns it into column
 * values and extra posts. AfterInit, ShowRecord and the save hooks use m_storage without a test,
 * so UpdateCaption has to run before them.
 */
#include "ufrmEdStorage.h"

#include "mhModal.h"
#include "mhMsgBox.h"
#include "uCustomEdCtrItemPnl.h"
#include "uEdFormRegistry.h"
#include "uEdFormParts.h"
#include "ufrmSelStroage.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

MH_REGISTER_EDFORM(TfrmEdStorage);


TfrmEdStorage::TfrmEdStorage(QWidget *owner) : TfrmCustomEdBase(owner)
{
    setObjectName(QStringLiteral("frmEdStorage"));
    resize(460, 380);
    pgTabInfo = new QWidget(PgEdit);
    pgTabInfo->setObjectName(QStringLiteral("pgTabInfo"));
    auto *form = new QFormLayout(pgTabInfo);
    edtName = new QLineEdit(pgTabInfo);
    edtName->setObjectName(QStringLiteral("edtName"));
    form->addRow(FieldLabel(pgTabInfo, "lblName", "Name"), edtName);
    form->addRow(FieldLabel(pgTabInfo, "lblParentID", "ParentID"), PickerRow(pgTabInfo, btnEdtParent, btnParent));
    edtPrincipal = new QLineEdit(pgTabInfo);
    form->addRow(FieldLabel(pgTabInfo, "lblPrincipal", "Principal"), edtPrincipal);
    edtAddress = new QLineEdit(pgTabInfo);
    form->addRow(FieldLabel(pgTabInfo, "lblAddress", "Address"), edtAddress);
    edtPhone1 = new QLineEdit(pgTabInfo);
    form->addRow(FieldLabel(pgTabInfo, "lblPhone1", "Phone1"), edtPhone1);
    cxmRemark = new QPlainTextEdit(pgTabInfo);
    form->addRow(FieldLabel(pgTabInfo, "lblRemark", "Remark"), cxmRemark);
    PgEdit->addTab(pgTabInfo, QStringLiteral("仓库信息"));
    connect(btnParent, &QToolButton::clicked, this,
            [this] { RunShowingErrors(this, [this] { btnEdtParentPropertiesButtonClick(); }); });
}

void TfrmEdStorage::UpdateCaption()
{
    TfrmCustomEdBase::UpdateCaption();
    // Made on the first call and kept by later ones; without the test each call would add another
    // code panel. collectValues reads this panel unconditionally.
    if (!edtCode) {
        edtCode = AddCodePanel(*this, pgTabInfo);
    }
    // An empty id stands for a new warehouse, which starts under the parent given in InitValues,
    // if there is one. Each call replaces the object, so a parent picked but not yet saved is
    // dropped.
    m_storage = std::make_unique<TStorageRecord>(IsExisting ? RecordID : QString(),
                                                 InitValueText(InitValues, "ParentID"));
    // The built-in warehouse keeps its name.
    edtName->setEnabled(!m_storage->IsMain());
}

void TfrmEdStorage::AfterInit()
{
    TfrmCustomEdBase::AfterInit();
    for (QLineEdit *e : {edtName, edtPrincipal, edtAddress, edtPhone1})
        e->clear();
    cxmRemark->clear();
    // The parent's name handed over by the opener wins; only when it is blank is m_storage asked
    // for it.
    const QString parentName = InitValueText(InitValues, "ParentIDValues");
    btnEdtParent->setText(parentName.isEmpty() ? m_storage->ParentName() : parentName);
    // A top warehouse cannot be put under another.
    btnParent->setEnabled(!m_storage->ParentID.isEmpty());
}

void TfrmEdStorage::ShowRecord()
{
    TfrmCustomEdBase::ShowRecord();
    edtName->setText(RowData.AsString(QStringLiteral("Name")));
    edtPrincipal->setText(RowData.AsString(QStringLiteral("Principal")));
    edtAddress->setText(RowData.AsString(QStringLiteral("Address")));
    edtPhone1->setText(RowData.AsString(QStringLiteral("Phone1")));
    cxmRemark->setPlainText(RowData.AsString(QStringLiteral("Remark")));
    // Read from m_storage rather than from the row, so the name shown and the parent that will be
    // saved come from the same object.
    btnEdtParent->setText(m_storage->ParentName());
}

void TfrmEdStorage::btnEdtParentPropertiesButtonClick()
{
    TfrmSelStroage dialog(this, false);
    dialog.SelectedIds = m_storage->ParentID;
    // Cancelling, or accepting with nothing selected, keeps the present parent; this dialog cannot
    // be used to clear it.
    if (ExecModal(&dialog) != QDialog::Accepted || dialog.SelectedIds.isEmpty())
        return;
    // SetParent refuses a place that would close a loop: if A contains B, then A cannot go under
    // B, nor under itself. The text box is changed only after it agrees, so a refused choice is
    // never displayed.
    if (!m_storage->SetParent(dialog.SelectedIds)) {
        ShowMsgBox(this, QStringLiteral("上级仓库不能为自身及下属子仓库"), mkInfo);
        return;
    }
    btnEdtParent->setText(dialog.SelectedNames);
}

bool TfrmEdStorage::ValidateRecord()
{
    if (!TfrmCustomEdBase::ValidateRecord())
        return false;
    if (!edtName->text().trimmed().isEmpty())
        return true;
    ShowMsgBox(this, QStringLiteral("请输入名称"), mkInfo);
    edtName->setFocus();
    return false;
}

void TfrmEdStorage::collectValues()
{
    // This comes before RecordID is read: m_storage of a new warehouse was created with an empty
    // id, and the form takes over the id it holds once the save is prepared. ExtraPosts receives
    // the further rows that belong to the same save.
    m_storage->PrepareSave(ChangedValues, ExtraPosts);
    RecordID = m_storage->ID;
    const auto set = [this](const char *name, const QString &value) {
        TEdRecordPost::SetValue(ChangedValues, QString::fromLatin1(name), value);
    };
    set("Code", edtCode->GetValue().toString());
    set("Name", edtName->text().trimmed());
    set("Address", edtAddress->text());
    set("Principal", edtPrincipal->text());
    set("Phone1", edtPhone1->text());
    set("Remark", cxmRemark->toPlainText());
}

void TfrmEdStorage::BeforeNewPost()
{
    TfrmCustomEdBase::BeforeNewPost();
    collectValues();
}

void TfrmEdStorage::BeforeUpdatePost()
{
    TfrmCustomEdBase::BeforeUpdatePost();
    collectValues();
}

// collectValues has already put the id into RecordID, so this works after the first save of a new
// warehouse as well as after an update.
void TfrmEdStorage::AfterSave()
{
    TfrmCustomEdBase::AfterSave();
    // The saved place becomes the stored one.
    m_storage = std::make_unique<TStorageRecord>(RecordID);
}
