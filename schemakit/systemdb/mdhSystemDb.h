#pragma once

#include "IReservoir.h"
#include "mhExport.h"

#include <QString>
#include <memory>

// Brings the database behind the pool (the stand-alone SQLite file or a MariaDB database of the server
// side) up to the system definition: every system table and built-in module sheet table, every column of
// them, and on a new database the built-in rows (administrator, top department, main warehouse, default
// right group, module sheets, system module XML, options). Safe to call at every start: a database that is
// up to date is not changed. AdminPassword is the administrator's first password, hashed when his row is
// written and otherwise unused. Raises TMhRegError when the database refuses a change.
MH_EXTERN_C void mdh_EnsureSystemDB(const std::shared_ptr<IReservoir> &pool, const QString &adminPassword);

// The export as looked up by name in "schemakit.dll".
using TEnsureSystemDBProc = decltype(&mdh_EnsureSystemDB);
