#pragma once

#include "mhExport.h"

#include <QDomDocument>
#include <QString>
#include <QVariant>

// Whether the current user's server session is still valid; always true on a database pool.
MH_EXTERN_C bool cf_RefashSvc();
// The table-structure document of a table of the session's database; a null document when there is none.
MH_EXTERN_C void cf_CreateDBTBxml(QDomDocument &xml, const QString &tableName);
// Replaces all rows of a table of the session's database with the rows of the data packet.
MH_EXTERN_C bool cf_SynRcToSvc(const QString &tableName, QVariant data);

// corehub's keep-alive looks the check up by name.
using TCfRefashSvcProc = decltype(&cf_RefashSvc);
