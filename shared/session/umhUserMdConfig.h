#pragma once

#include "mhExport.h"

#include <QString>

// The settings kept per user and sheet in s_user_md_config: one row for each user and sheet, one column for
// each setting. Writes Value into Column of the row of UserID and MdSheetID, adding the row when there is
// none yet, so settings stored in other columns of that row stay. False when nothing was written.
MH_EXPORT bool SaveUserMdConfig(const QString &column, const QString &userId, const QString &mdSheetId,
                                const QString &value);
