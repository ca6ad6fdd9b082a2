#pragma once

#include "mhExport.h"

#include <QString>

// Table, column, index and alias names reach SQL text, some of them unquoted, so every name that comes
// from a sheet, a stored document, a caller or another database passes one rule first: a letter (of any
// script) or "_", then letters, ASCII digits and "_", at most 64 characters (the MariaDB limit). A leading
// digit is refused: unquoted, SQLite would read the name as a number.
MH_EXPORT bool IsSqlName(QStringView name);
// Returns Name; raises TMhRegError 904 naming it when it is not a name.
MH_EXPORT const QString &RequireSqlName(const QString &name);

// An output name of a select field: a name, one in brackets (the form the stand-alone dialect writes back),
// or a single-quoted literal with inner quotes doubled and no backslash ('客户名称', 'O''Brien').
MH_EXPORT bool IsSqlCaption(const QString &caption);
// Returns Caption; raises TMhRegError 904 naming it when it is not an output name.
MH_EXPORT const QString &RequireSqlCaption(const QString &caption);
