#pragma once

#include "mhDataSet.h"
#include "mhExport.h"

#include <QString>

// The one place that decides what a column of the stand-alone database is: the declaration written for a
// field type code, the type code read back from a declaration, and the dataset type of the values read
// from a column so declared. SQLite keeps the declaration as written and types nothing itself.

// The declaration of a column of field type code DataType (1 text, 3 integer, 5 Boolean, 6 float,
// 7 and 8 money, 9-11 date-time, 14 auto-increment key, 15 blob, 16 memo); Size is the length of a text
// and the decimals of a number. Empty for a code without one.
MH_EXPORT QString SqliteColumnDeclaration(int dataType, int size);

// The field type code of a declaration (0 when it names none of them) and, through Size, the length of a
// text or the decimals of a number as declared.
MH_EXPORT int SqliteColumnTypeCode(const QString &declaration, int *size = nullptr);

// The dataset type of a column so declared. ftUnknown for texts and for expressions (no declaration):
// their values say what they are.
MH_EXPORT TFieldType SqliteColumnFieldType(const QString &declaration);
