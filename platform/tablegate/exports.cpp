// Exported entry points of libtablegate.
#include "tablegate.h"

#include "TLocalDBExec.h"
#include "TRemoteDBExec.h"
#include "umhInfo.h"

// The pool is checked before exec is assigned, so a raise leaves the caller's exec as it was.
MH_EXTERN_C void dh_GetLocalDBExec(std::shared_ptr<IDBExec> &exec, const std::shared_ptr<IReservoir> &pool)
{
    if (!pool)
        throw TMhRegError(1, 2, QStringLiteral("没有连接池"));
    exec = std::make_shared<TLocalDBExec>(pool);
}

// Keeps the same order as above; the executor starts with its own copy of userKey.
MH_EXTERN_C void dh_GetRemoteDBExec(std::shared_ptr<IDBExec> &exec, const std::shared_ptr<IReservoir> &pool,
                                    const QString &userKey)
{
    if (!pool)
        throw TMhRegError(1, 2, QStringLiteral("没有连接池"));
    exec = std::make_shared<TRemoteDBExec>(pool, userKey);
}
