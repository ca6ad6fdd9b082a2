#pragma once

#include "mhExport.h"

#include <QDomDocument>
#include <QString>
#include <vector>

class TMdSheet;

// A user's restrictions on the text fields of the customer sheet (s_user.CustomerField): per field, hidden
// from him ("隐藏") or read-only ("只读").
struct MH_EXPORT TCustomerFieldRow {
    QString Caption;
    // The field's DBFieldName; a page row holds its page caption.
    QString FieldName;
    bool Page = false;
    bool Hidden = false;
    bool ReadOnly = false;
};

// A row per designed page of the customer sheet's edit layout, each followed by the visible text fields of
// the main table placed on it; the flags come from Stored (the unscrambled settings, null for none).
MH_EXPORT std::vector<TCustomerFieldRow> CustomerFieldRows(const TMdSheet &sheet, const QDomDocument &layout,
                                                           const QDomDocument &stored);
// The settings document: root DtName of the customer sheet, one element per field row with a flag set.
MH_EXPORT QDomDocument CustomerFieldXml(const std::vector<TCustomerFieldRow> &rows);
