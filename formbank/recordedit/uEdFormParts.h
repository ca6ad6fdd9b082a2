#pragma once

#include "mhExport.h"

#include <QString>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;
class TClientDataSet;
class TCustomEdCtrItemPnl;
class TParameList;
class TfrmCustomEdBase;
class TfrmEdRcByPro;
class TmhCurrencyEdit;

// The code box of a form with designed pages: the sheet's Code field as the framework's own field panel,
// first in the page's form layout, so the sheet's code rule fills it and draws its number when a new
// record is stored.
MH_EXPORT TCustomEdCtrItemPnl *AddCodePanel(TfrmCustomEdBase &form, QWidget *page);

// The proposer of a record chosen with the user picker: he becomes the record's owner (OwnerUser,
// OwnerOrg, OwnerOrgName) and his name shows in Proposer and the owner box. False when none was chosen.
MH_EXPORT bool PickProposer(TfrmEdRcByPro &form, QLineEdit *proposer);

// A label showing a sheet field's name until the form's sheet gives it the field's caption (a required
// field's label turns red).
MH_EXPORT QLabel *FieldLabel(QWidget *parent, const char *objectName, const char *fieldName);

// A read-only box with its ellipsis button, as one row.
MH_EXPORT QHBoxLayout *PickerRow(QWidget *parent, QLineEdit *&box, QToolButton *&button);

// Whether the row's column holds 1 (a flag of any column type); false without the column or the row.
MH_EXPORT bool RowFlag(const TClientDataSet &row, const char *field);

// The value of an initial value of the opener, empty when it gave none.
MH_EXPORT QString InitValueText(const TParameList *values, const char *name);

// A money box of a designed page, named as the form's designer named it.
MH_EXPORT TmhCurrencyEdit *MoneyEdit(QWidget *parent, const char *objectName, bool readOnly);

// The picture file a user picks in an open dialog (run through the dialog hook) whose types Filter names;
// empty when he cancels.
MH_EXPORT QString PickPictureFile(QWidget *owner, const QString &filter);
