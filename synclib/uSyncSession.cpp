/*
 * Fetches connection pools from the registered session services and turns a null result into
 * TMhRegError, so callers can use the returned pool without testing it.
 */
#include "uSyncSession.h"

#include "ISessionServices.h"
#include "umhInfo.h"

std::shared_ptr<IReservoir> SessionPool()
{
    std::shared_ptr<IReservoir> pool = SessionServices()->Pool();
    if (!pool)
        throw TMhRegError(1, 2, QStringLiteral("会话没有连接池"));
    return pool;
}

std::shared_ptr<IReservoir> CreateSessionReservoir(quint8 loginType)
{
    std::shared_ptr<IReservoir> pool = SessionServices()->CreateReservoir(loginType);
    if (!pool)
        throw TMhRegError(1, 2, QStringLiteral("无法创建登录类型%1的连接池").arg(loginType));
    return pool;
}
