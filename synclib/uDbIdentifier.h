#pragma once

#include "mhExport.h"

#include <QString>
#include <QStringList>

// Table, column and index names reach DDL and DML as quoted identifiers, never as values, so every name
// that comes from a user, a document or another database is checked first: letters (of any script),
// digits and underscores, not starting with a digit, at most 64 characters (the MySQL limit).
MH_EXPORT bool IsDbIdentifier(const QString &name);
// Raises TMhRegError 1 naming the name when it is not an identifier.
MH_EXPORT void CheckDbIdentifier(const QString &name);
// A FieldNames list ("A,B"; ";" is taken as well) as checked names; an empty list or item raises.
MH_EXPORT QStringList SplitFieldNames(const QString &fieldNames);
// Text between single quotes, each single quote inside doubled.
MH_EXPORT QString QuotedStr(const QString &text);
