#pragma once

#include "mhExport.h"

#include <QString>

class QObject;
class TUserInfo;

// What the field editors ask of the session and of the libraries above them, in one place. Every call
// into a library loaded by name raises the loader's TMhRegError when the library or its export is missing.

// The logged-in user, nullptr without a session.
MH_EXPORT const TUserInfo *EdCtrCurrentUser();
// The application window that owns the dialogs the editors open (nullptr without a session).
MH_EXPORT QObject *EdCtrAppWindow();
// bs_VerifyOpCtr of business.
MH_EXPORT bool EdCtrVerifyOpCtr(int mdId, int opCtrId);
// The drop-down option editor of formbank for one field of a sheet; true when the options were stored.
MH_EXPORT bool EdCtrEditDropDownItems(const QString &mdSheetId, const QString &fieldName);
// The area picker of formbank; true, with the three names, when the user confirmed.
MH_EXPORT bool EdCtrPickArea(QString &area, QString &province, QString &city);
// The options of a field as the application cache now holds them; empty when the cache has no such field.
MH_EXPORT QString EdCtrCachedDropDownItems(const QString &mdSheetId, const QString &fieldName, bool &found);
