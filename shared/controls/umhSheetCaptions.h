#pragma once

#include "mhExport.h"

#include <QString>

class QWidget;
class TMdSheet;
class TmhCurrencyEdit;
class TmhGridView;
struct TCurrencyEditProperties;

// Designed forms mark the controls whose text names a sheet field with the dynamic property "mhTag" = 1.
// The name is kept in "mhField" the first time, so a second pass still finds the field after the text has
// become its caption.

// Every marked label, check box and currency edit under Parent (at any depth) that names a field of the
// sheet (a label or check box by its text, a currency edit by its null string): labels and check boxes take
// the field's caption, a label of a required field turns red, a currency edit takes the number format of
// the field's type. A control that cannot be handled is skipped; the others still are.
MH_EXPORT void ApplyMdSheetToControls(QWidget *parent, const TMdSheet *sheet);
// Every column tagged 1 whose caption names a field of the sheet takes the field's caption.
MH_EXPORT void ApplyMdSheetToGridCaptions(TmhGridView *view, const TMdSheet *sheet);

// Display format Prefix [","] "0." and Decimals zeros, for positive and (after ";-") negative values; the
// edit format is the same without the prefix.
MH_EXPORT void SetNumberDisplayFormat(const QString &prefix, int decimals,
                                      TCurrencyEditProperties &properties, bool thousands);
MH_EXPORT void SetCurrencyEditFormat(const QString &prefix, int decimals, TmhCurrencyEdit *edit,
                                     bool thousands);
