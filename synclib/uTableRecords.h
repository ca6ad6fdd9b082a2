#pragma once

#include "mhExport.h"

#include <QString>

class IDBExec;
class TClientDataSet;
class TDbDialect;

// Replaces every row of a table with the rows of Data in one transaction: either the table holds exactly
// the new rows afterwards or, when anything is refused (a missing table, a column the table lacks, a row
// the database rejects), it keeps its old ones and TMhRegError raises. Columns that number their rows
// themselves in the table, and null values, are left to the table, so it renumbers and applies defaults.
MH_EXPORT void ReplaceTableRecords(IDBExec &exec, const TDbDialect &dialect, const QString &tableName,
                                   const TClientDataSet &data);
