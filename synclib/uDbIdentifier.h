#pragma once

#include "mhExport.h"

#include <QString>
#include <QStringList>

// Table, column and index names reach DDL and DML as quoted identifiers, never as values, so every name
// that comes from a user, a document or another database passes the shared rule first (mhSqlNames.h).

// A FieldNames list ("A,B"; ";" is taken as well) as checked names; an empty list or item raises 904.
MH_EXPORT QStringList SplitFieldNames(const QString &fieldNames);
// Text between single quotes, each single quote inside doubled.
MH_EXPORT QString QuotedStr(const QString &text);
