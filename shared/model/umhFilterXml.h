#pragma once

#include "mhExport.h"

#include <QString>

// Saved searches are shared between users and their names and on-expressions reach the SQL text as they
// stand, so the FilterInfo reader (TFilterBase::LoadFromXml, umhFilter.h) accepts only names and output
// names by the shared rule (mhSqlNames.h) and on-expressions this allows.

// An on-expression of a join, appended after the joined column: one comparison (=, <>, !=, <, <=, >, >=) with
// a number or a single-quoted literal (inner quotes doubled, no backslash), or "is null" / "is not null".
MH_EXPORT bool IsSafeJoinOnExpree(const QString &expree);
