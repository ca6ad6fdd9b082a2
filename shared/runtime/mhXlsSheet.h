#pragma once

#include "mhExport.h"

#include <QList>
#include <QString>
#include <QVariant>

// The cells of the first worksheet of an Excel 97-2003 workbook (.xls), row by row: numbers as double,
// texts, dates and times as their text, empty cells as invalid values. Raises TMhRegError with freexl's
// reason when the file cannot be read.
MH_EXPORT QList<QVariantList> ReadFirstXlsSheet(const QString &path);
