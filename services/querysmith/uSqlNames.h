#pragma once

#include <QString>

// Table and column names reach the SQL text unquoted, so every name a description carries must be a name
// by the shared rule (mhSqlNames.h) or the dialect's bracketed form of one, optionally as table.column.
// Anything else raises TMhRegError 904 before it can become part of a statement.
namespace qsnames
{

bool IsPlainName(const QString &name, bool allowDotted);
// Returns Name; raises for a name that is not plain.
const QString &RequireName(const QString &name, bool allowDotted = true);

} // namespace qsnames
