#pragma once

#include "mhExport.h"

#include <QString>
#include <functional>

class IDbHd;

// The global number format of one field type over every module sheet: each main-table field of that
// type gets its column changed to the number of places and, when the column changed, its display
// attributes (DBSize, KilobitSp, and Prefix for currency); every sheet's definition is stored again.
struct TNumberFormat {
    int DataType = 7; // 7 currency, 6 decimal
    int Places = 2;
    bool KilobitSp = true;
    QString Prefix; // currency only
};

struct TNumberFormatHooks {
    // The field being set ("设置[" + caption + "]").
    std::function<void(const QString &text)> Step;
    // A column that could not be changed: true goes on with the next field, false stops after the
    // current sheet is stored.
    std::function<bool(const QString &fieldName)> ContinueAfterFailure;
    // Sheets done of all.
    std::function<void(int done, int total)> Progress;
};

// True when every sheet was handled, false when the user stopped after a failure. A sheet that cannot be
// stored raises.
MH_EXPORT bool ApplyNumberFormat(IDbHd &hd, const TNumberFormat &format, const TNumberFormatHooks &hooks);
