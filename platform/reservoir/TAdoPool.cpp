#include "TAdoPool.h"

#include "TSessionSetup.h"
#include "umhInfo.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSqlError>
#include <QThread>
#include <atomic>
#include <vector>

Q_LOGGING_CATEGORY(lcReservoir, "mh.reservoir", QtWarningMsg)

class TAdoPool::TThreadConnection final : public TAdoConnection
{
public:
    QSqlDatabase Database() const override { return Db; }

    QString Name;
    QSqlDatabase Db;
    // Only the owning thread touches these: how deep its locks nest, and the time since the last one ended.
    int Depth = 0;
    QElapsedTimer SinceUse;
};

namespace
{

quintptr currentThreadKey()
{
    return quintptr(QThread::currentThreadId());
}

// Each thread remembers the pools it took a connection from, and closes its connections when it ends:
// a Qt SQL connection must not outlive the thread that uses it.
struct TThreadPools {
    std::vector<std::weak_ptr<TAdoPool>> Pools;

    ~TThreadPools()
    {
        const quintptr key = currentThreadKey();
        for (const std::weak_ptr<TAdoPool> &p : Pools) {
            if (const std::shared_ptr<TAdoPool> pool = p.lock())
                pool->ThreadEnded(key);
        }
    }
};

thread_local TThreadPools t_pools;

std::atomic<int> g_nextPoolId{1};

} // namespace

TAdoPool::TAdoPool() : m_id(g_nextPoolId++)
{
}

TAdoPool::~TAdoPool()
{
    const quintptr key = currentThreadKey();
    for (auto &entry : m_connections)
        drop(std::move(entry.second), entry.first == key);
}

void TAdoPool::fail(const QString &nativeText)
{
    qCWarning(lcReservoir).noquote() << "pool" << m_id << "cannot connect:" << nativeText;
    Fail(1, nativeText);
}

TCustomConnection *TAdoPool::LockConnection()
{
    const quintptr key = currentThreadKey();
    TConnectionTemplate conn;
    TThreadConnection *c = nullptr;
    QString problem;
    {
        QMutexLocker lock(&m_mutex);
        conn = m_template;
        if (!m_active) {
            problem = QStringLiteral("连接池未启用");
        } else if (!TSessionSetup::ForProvider(conn.Provider)) {
            problem = QStringLiteral("不支持的数据库驱动[%1]").arg(conn.Provider);
        } else {
            std::unique_ptr<TThreadConnection> &slot = m_connections[key];
            if (!slot) {
                slot = std::make_unique<TThreadConnection>();
                slot->Name = QStringLiteral("reservoir-%1-%2").arg(m_id).arg(key, 0, 16);
                slot->Db = QSqlDatabase::addDatabase(conn.Provider, slot->Name);
                std::erase_if(t_pools.Pools, [](const std::weak_ptr<TAdoPool> &p) { return p.expired(); });
                t_pools.Pools.push_back(weak_from_this());
            }
            c = slot.get();
        }
    }
    if (!problem.isEmpty())
        fail(problem);
    // Only this thread uses its connection, so it is checked and opened outside the lock. A nested lock
    // never reopens: the outer one may be inside a transaction.
    if (c->Depth == 0 && c->Db.isOpen() && c->SinceUse.isValid() &&
        c->SinceUse.elapsed() >= conn.IdleCheckMs &&
        !TSessionSetup::ForProvider(conn.Provider)->IsAlive(c->Db)) {
        qCWarning(lcReservoir) << "pool" << m_id << "reopens a connection the server dropped";
        c->ExecutorState.reset();
        c->Db.close();
    }
    if (!c->Db.isOpen())
        open(*c, conn);
    ++c->Depth;
    return c;
}

void TAdoPool::open(TThreadConnection &c, const TConnectionTemplate &conn)
{
    c.ExecutorState.reset();
    const TSessionSetup *setup = TSessionSetup::ForProvider(c.Db.driverName());
    setup->Configure(c.Db, conn);
    if (!c.Db.open())
        fail(c.Db.lastError().text());
    QString error;
    if (!setup->Prepare(c.Db, error)) {
        c.Db.close();
        fail(error);
    }
    qCDebug(lcReservoir) << "opened" << c.Name;
}

void TAdoPool::UnlockConnection(TCustomConnection *conn)
{
    // The connection stays with its thread for the next lock; only a hand-back on the wrong thread is
    // worth a word, since that thread must not use it.
    if (!conn)
        return;
    QMutexLocker lock(&m_mutex);
    const auto it = m_connections.find(currentThreadKey());
    if (it == m_connections.end() || it->second.get() != conn) {
        qCWarning(lcReservoir) << "pool" << m_id << "got a connection back on a thread it does not belong to";
        return;
    }
    TThreadConnection &c = *it->second;
    if (c.Depth > 0 && --c.Depth == 0)
        c.SinceUse.restart();
}

void TAdoPool::ThreadEnded(quintptr threadKey)
{
    std::unique_ptr<TThreadConnection> c;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_connections.find(threadKey);
        if (it == m_connections.end())
            return;
        c = std::move(it->second);
        m_connections.erase(it);
    }
    drop(std::move(c), threadKey == currentThreadKey());
}

void TAdoPool::drop(std::unique_ptr<TThreadConnection> c, bool ownThread)
{
    const QString name = c->Name;
    if (ownThread && c->Db.isOpen())
        TSessionSetup::ForProvider(c->Db.driverName())->Finish(c->Db);
    c->ExecutorState.reset();
    c->Db.close();
    c.reset();
    QSqlDatabase::removeDatabase(name);
}
