#pragma once

#include "IDBExec.h"
#include "IReservoir.h"
#include "mhExport.h"

#include <memory>

// The executor over a database pool (login types 1 and 3); raises TMhRegError 1 without a pool.
MH_EXTERN_C void dh_GetLocalDBExec(std::shared_ptr<IDBExec> &exec, const std::shared_ptr<IReservoir> &pool);
// The executor of a network session over the application-server pool (login type 2); the session key
// given here, and later through SetUserKey, goes with every call.
MH_EXTERN_C void dh_GetRemoteDBExec(std::shared_ptr<IDBExec> &exec, const std::shared_ptr<IReservoir> &pool,
                                    const QString &userKey);
