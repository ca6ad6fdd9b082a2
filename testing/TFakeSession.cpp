/*
 * Backs the fake session that tests register in place of a real one. Executor, cache and ini raise
 * TMhRegError while unset, but a missing pool factory just yields null. The scope classes save a
 * setting, replace it and put it back on destruction, so nested scopes must end in reverse order.
 */
#include "TFakeSession.h"

#include "TMhRegError.h"

std::shared_ptr<IDBExec> TFakeSession::DbExec()
{
    if (!Executor)
        throw TMhRegError(1, 2, QStringLiteral("系统未初始化"));
    return Executor;
}

std::shared_ptr<IReservoir> TFakeSession::CreateReservoir(quint8 loginType)
{
    return PoolFactory ? PoolFactory(loginType) : nullptr;
}

std::shared_ptr<IAppCache> TFakeSession::AppCache()
{
    if (!Cache)
        throw TMhRegError(1, 2, QStringLiteral("系统未初始化"));
    return Cache;
}

TIniFile &TFakeSession::AppIni()
{
    if (!Ini)
        throw TMhRegError(1, 2, QStringLiteral("系统未初始化"));
    return *Ini;
}

namespace mhtest
{

TFakeSession &fakeSession()
{
    static const std::shared_ptr<TFakeSession> fake = std::make_shared<TFakeSession>();
    // Registers only when another session, or none, is current.
    if (SessionServicesOrNull() != fake)
        SetSessionServices(fake);
    return *fake;
}

TDialectScope::TDialectScope(int dbType, int pageRows)
    : m_dbType(fakeSession().Dialect), m_pageRows(fakeSession().PageRows)
{
    fakeSession().Dialect = dbType;
    fakeSession().PageRows = pageRows;
}

TDialectScope::~TDialectScope()
{
    fakeSession().Dialect = m_dbType;
    fakeSession().PageRows = m_pageRows;
}

// The old executor is moved out here and moved back by the destructor.
TExecScope::TExecScope(std::shared_ptr<IDBExec> exec) : m_previous(std::move(fakeSession().Executor))
{
    fakeSession().Executor = std::move(exec);
}

TExecScope::~TExecScope()
{
    fakeSession().Executor = std::move(m_previous);
}

} // namespace mhtest
