#pragma once

#include "IReservoir.h"
#include "mhExport.h"

#include <memory>

// What synclib and schemakit take from the session of the process, read through the registered session
// services at every call (TMhRegError "系统未初始化" when there is none).

// The session's pool; TMhRegError 1 when the session has none.
MH_EXPORT std::shared_ptr<IReservoir> SessionPool();
// A new pool of that login type set up as the session's own; TMhRegError 1 when none can be made.
MH_EXPORT std::shared_ptr<IReservoir> CreateSessionReservoir(quint8 loginType);
