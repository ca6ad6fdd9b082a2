#pragma once

#include "mhExport.h"

#include <QString>

class QHBoxLayout;
class QLineEdit;
class QToolButton;
class QWidget;

// Pieces the designed record forms share.

// A label showing the field's name until the form's sheet gives it the field's caption (a required field's
// label turns red).
class QLabel;
MH_EXPORT QLabel *FieldLabel(QWidget *parent, const char *field);

// A read-only box with its ellipsis button, as one row.
MH_EXPORT QHBoxLayout *PickerRow(QWidget *parent, QLineEdit *&box, QToolButton *&button);

// Whether the row's column holds 1 (a flag of any column type); false without the column or the row.
class TClientDataSet;
MH_EXPORT bool RowFlag(const TClientDataSet &row, const char *field);

// The value of an initial value of the opener, empty when it gave none.
class TParameList;
MH_EXPORT QString InitValueText(const TParameList *values, const char *name);
