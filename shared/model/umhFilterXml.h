#pragma once

#include "mhExport.h"

#include <QString>

// Saved searches are shared between users and their names and on-expressions reach the SQL text as they
// stand, so the FilterInfo reader (TFilterBase::LoadFromXml, umhFilter.h) accepts only what these allow.

// An unquoted column, table or output name: a letter or "_", then letters, ASCII digits and "_". No dots,
// blanks, quotes or brackets.
MH_EXPORT bool IsPlainSqlName(const QString &name);

// An output name of a select field: a plain name, one in brackets (the form a compiled filter writes back
// on the stand-alone database), or a single-quoted literal with inner quotes doubled and no backslash.
MH_EXPORT bool IsSafeSqlCaption(const QString &caption);

// An on-expression of a join, appended after the joined column: one comparison (=, <>, !=, <, <=, >, >=) with
// a number or a single-quoted literal (inner quotes doubled, no backslash), or "is null" / "is not null".
MH_EXPORT bool IsSafeJoinOnExpree(const QString &expree);
