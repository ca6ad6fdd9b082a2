#pragma once

#include "mhExport.h"

#include <QDomDocument>
#include <QString>
#include <QVariant>

struct TSyncSession;

// Whether the current user's server session is still valid; always true on a database pool.
MH_EXTERN_C bool cf_RefashSvc();
// The table-structure document of a table of the session's database; a null document when there is none.
MH_EXTERN_C void cf_CreateDBTBxml(QDomDocument &xml, const QString &tableName);
// Replaces all rows of a table of the session's database with the rows of the data packet.
MH_EXTERN_C bool cf_SynRcToSvc(const QString &tableName, QVariant data);
// Takes the session record over (corehub calls it by name once a session is up, and with an empty
// record when it ends).
MH_EXTERN_C void cf_SetSyncSession(const TSyncSession &session);
using TCfSetSyncSessionProc = void (*)(const TSyncSession &session);
