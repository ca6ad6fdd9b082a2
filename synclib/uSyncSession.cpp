#include "uSyncSession.h"

#include "umhInfo.h"

#include <QMutex>

namespace
{

QMutex &sessionMutex()
{
    static QMutex m;
    return m;
}

TSyncSession &sessionRecord()
{
    static TSyncSession s;
    return s;
}

} // namespace

void SetSyncSession(const TSyncSession &session)
{
    const QMutexLocker lock(&sessionMutex());
    sessionRecord() = session;
}

TSyncSession SyncSession()
{
    const QMutexLocker lock(&sessionMutex());
    return sessionRecord();
}

std::shared_ptr<IReservoir> SessionPool()
{
    std::shared_ptr<IReservoir> pool = SyncSession().Pool;
    if (!pool)
        throw TMhRegError(1, 2, QStringLiteral("会话没有连接池"));
    return pool;
}

std::shared_ptr<IDBExec> SessionExec()
{
    std::shared_ptr<IDBExec> exec = SyncSession().Exec;
    if (!exec)
        throw TMhRegError(1, 2, QStringLiteral("会话没有数据库执行器"));
    return exec;
}

std::shared_ptr<IReservoir> CreateSessionReservoir(quint8 loginType)
{
    const TSyncSession s = SyncSession();
    std::shared_ptr<IReservoir> pool = s.CreateReservoir ? s.CreateReservoir(loginType) : nullptr;
    if (!pool)
        throw TMhRegError(1, 2, QStringLiteral("无法创建登录类型%1的连接池").arg(loginType));
    return pool;
}
