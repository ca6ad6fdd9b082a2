/*
 * Building blocks shared by record editor forms: ready-made widgets, two picking dialogs and
 * tolerant readers for row flags and initial values. The widget helpers create under the given
 * parent, and the pickers return an empty or false result when the user gives up.
 */
#include "uEdFormParts.h"

#include "TMdSheet.h"
#include "TmhCurrencyEdit.h"
#include "mhDataSet.h"
#include "mhModal.h"
#include "uCustomEdCtrItemPnl.h"
#include "ufrmEdRcByPro.h"
#include "ufrmSelDepUser.h"
#include "umhInfo.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TCustomEdCtrItemPnl *AddCodePanel(TfrmCustomEdBase &form, QWidget *page)
{
    // A deep copy, because QDomElement handles share their node: setting the position on the
    // original would change the sheet's own definition.
    QDomElement field =
        form.Sheet->MstTbNode.firstChildElement(QStringLiteral("Code")).cloneNode(true).toElement();
    field.setAttribute(QStringLiteral("Left"), 0);
    field.setAttribute(QStringLiteral("Top"), 0);
    field.setAttribute(QStringLiteral("Width"), 300);
    field.setAttribute(QStringLiteral("Height"), 23);
    field.setAttribute(QStringLiteral("CtrLblWidth"), 80);
    auto *panel = new TCustomEdCtrItemPnl(page, form.IsExisting, field, form.MdSheetID);
    panel->setMinimumHeight(25);
    // The page must already have a QFormLayout, as the cast is unchecked. Row 0 pushes existing
    // rows down.
    static_cast<QFormLayout *>(page->layout())->insertRow(0, panel);
    // Registered with the form as well, so code that goes through PanelList or CodeEditor finds
    // this box.
    form.PanelList.append({QStringLiteral("Code"), panel});
    form.CodeEditor = panel->GetEditor();
    if (form.IsExisting)
        panel->ShowValue(form.RowData.FieldValue(QStringLiteral("Code")));
    return panel;
}

bool PickProposer(TfrmEdRcByPro &form, QLineEdit *proposer)
{
    TfrmSelDepUser dialog(&form, QStringLiteral("Name"), false, false);
    // Cancel and the empty value both end here, before the form is touched. Otherwise user,
    // department and both name boxes change together.
    if (ExecModal(&dialog) != QDialog::Accepted || dialog.Ids.isEmpty())
        return false;
    form.OwnerUser = dialog.Ids;
    form.OwnerOrg = dialog.OrgIds;
    form.OwnerOrgName = dialog.OrgNames;
    proposer->setText(dialog.Names);
    form.btnEdtOwnerUser->setText(dialog.Names);
    return true;
}

QLabel *FieldLabel(QWidget *parent, const char *objectName, const char *fieldName)
{
    auto *label = new QLabel(QString::fromLatin1(fieldName), parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setProperty("mhTag", 1);
    return label;
}

QHBoxLayout *PickerRow(QWidget *parent, QLineEdit *&box, QToolButton *&button)
{
    // The row has no parent yet, so the caller must add it to a layout. The box and button belong
    // to the given parent, and whatever the two references held before is overwritten.
    auto *row = new QHBoxLayout;
    box = new QLineEdit(parent);
    box->setReadOnly(true);
    button = new QToolButton(parent);
    button->setText(QStringLiteral("..."));
    row->addWidget(box, 1);
    row->addWidget(button);
    return row;
}

bool RowFlag(const TClientDataSet &row, const char *field)
{
    const QString name = QString::fromLatin1(field);
    // The checks run from left to right, so the value is read only when there is a row and it has
    // the field. Just 1 counts as set; 0 or 2 gives false.
    return !row.IsEmpty() && row.FieldIndex(name) >= 0 && row.FieldValue(name).toInt() == 1;
}

QString InitValueText(const TParameList *values, const char *name)
{
    // A null list, a missing parameter and an empty value all give an empty text, so callers
    // cannot tell them apart.
    const TParame *item = values ? values->FindParam(QString::fromLatin1(name)) : nullptr;
    return item ? item->Value().toString() : QString();
}

TmhCurrencyEdit *MoneyEdit(QWidget *parent, const char *objectName, bool readOnly)
{
    auto *box = new TmhCurrencyEdit(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setReadOnly(readOnly);
    return box;
}

QString PickPictureFile(QWidget *owner, const QString &filter)
{
    QFileDialog dlgOpen1(owner);
    dlgOpen1.setObjectName(QStringLiteral("dlgOpen1"));
    dlgOpen1.setFileMode(QFileDialog::ExistingFile);
    dlgOpen1.setOption(QFileDialog::DontUseNativeDialog);
    dlgOpen1.setNameFilter(filter);
    // The list is tested before first() is called, which must not be used on an empty list.
    if (ExecModal(&dlgOpen1) != QDialog::Accepted || dlgOpen1.selectedFiles().isEmpty())
        return QString();
    return dlgOpen1.selectedFiles().first();
}
