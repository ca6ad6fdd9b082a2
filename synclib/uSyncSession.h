#pragma once

#include "IDBExec.h"
#include "IReservoir.h"
#include "mhExport.h"

#include <QString>
#include <functional>
#include <memory>

// What synclib and schemakit take from the session (corehub's global object): the login type, the current
// user's session key, the session's pool and executor, the factory of further pools set up like the
// session's own, and the name of the server's database. corehub fills it once the session is up.
struct TSyncSession {
    quint8 LoginType = 0; // 1 stand-alone, 2 network, 3 server side
    QString UserKey;      // empty for local logins
    std::shared_ptr<IReservoir> Pool;
    std::shared_ptr<IDBExec> Exec;
    // A new, active pool for that login type; the caller releases it.
    std::function<std::shared_ptr<IReservoir>(quint8 loginType)> CreateReservoir;
    QString ServerDatabase = QStringLiteral("mhm5");
};

// The runs call these from worker threads, so the record is copied in and out under a lock.
MH_EXPORT void SetSyncSession(const TSyncSession &session);
MH_EXPORT TSyncSession SyncSession();

// The session's pool and executor; TMhRegError 1 when the session has none.
MH_EXPORT std::shared_ptr<IReservoir> SessionPool();
MH_EXPORT std::shared_ptr<IDBExec> SessionExec();
// A new pool of that login type through the session's factory; TMhRegError 1 when there is none.
MH_EXPORT std::shared_ptr<IReservoir> CreateSessionReservoir(quint8 loginType);
