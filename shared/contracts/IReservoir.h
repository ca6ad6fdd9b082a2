#pragma once

#include "mhExport.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

class QCborArray;
class QCborMap;

// Kinds of pool (IReservoir::GetPoolKind).
enum TPoolKind : quint8 { pkNone = 0, pkDatabase = 1, pkAppServer = 2 };

// SQL dialects (IReservoir::GetDBType, ag_DBType). The stand-alone database keeps number 2.
enum TMhDBType : int { dbtNone = 0, dbtMySql = 1, dbtLocal = 2, dbtMsSql = 3 };

// What a pool copies from its template connection. The fields stand for the parts of an ADO connection
// string: Provider is the Qt SQL driver ("QSQLITE" for the stand-alone file, "QMYSQL" for MariaDB/MySQL),
// DataSource the SQLite file path (it must exist; the pool never creates it) or the server host,
// DefaultDatabase the server's database ("mhm5"). The password is never logged.
struct TConnectionTemplate {
    QString Provider;
    QString DataSource;
    int Port = 0; // 0: the driver's default
    QString UserID;
    QString Password;
    QString DefaultDatabase;
    // Socket pools: DataSource is the application server's host, Port its port; Intercept compresses
    // the traffic; every socket read and write gives up after TimeoutMs.
    bool Intercept = false;
    int TimeoutMs = 30000;
    // Database pools: a connection left unused this long is checked before it is handed out again, and
    // opened anew when the server has dropped it (idle timeout, restart); 0 checks at every first lock.
    int IdleCheckMs = 60000;
};

// A connection taken out of a pool.
class MH_EXPORT TCustomConnection
{
public:
    virtual ~TCustomConnection() = default;
};

// What an executor keeps with a connection between calls (its prepared statements).
class MH_EXPORT TConnectionState
{
public:
    virtual ~TConnectionState() = default;
};

// A connection of a database pool. Qt SQL connections belong to one thread, so a pool hands every thread
// its own; Database() is the open connection of the thread that locked it.
class MH_EXPORT TAdoConnection : public TCustomConnection
{
public:
    virtual QSqlDatabase Database() const = 0;

    // The executor's state on this connection, only touched by the thread that locked it. The pool drops
    // it before it opens the connection anew and before it closes it for good, so nothing prepared on one
    // database session is used on another.
    std::unique_ptr<TConnectionState> ExecutorState;
};

// A connection of an application-server pool: one call of a server method. Call raises TMhRegError 202
// when the connection drops or the server stays silent; the reply is {r, o, e, x} as the server sent it.
class MH_EXPORT TSocketConnection : public TCustomConnection
{
public:
    virtual QCborMap Call(const QString &method, const QString &key, const QCborArray &args) = 0;
};

// Called with the native error text when the pool cannot connect; the session's handler raises its own
// message. When no handler is set, or it returns, the pool raises TMhRegError 1 with the native text.
using TPoolErrorHandler = std::function<void(const QString &nativeText)>;

// Connection pool, held by std::shared_ptr.
class MH_EXPORT IReservoir
{
public:
    virtual ~IReservoir() = default;

    virtual quint8 GetPoolKind() const = 0;
    virtual int GetDBType() const = 0;
    virtual void SetDBType(quint8 value) = 0;
    // A pool hands out connections only while active; set it once the set-up is complete.
    virtual void SetActive(bool value) = 0;
    virtual void SetOnError(TPoolErrorHandler handler) = 0;
    // The calling thread's connection, opened on first use; raises when it cannot be opened. Locks nest:
    // each one is given back with UnlockConnection on the same thread.
    virtual TCustomConnection *LockConnection() = 0;
    virtual void UnlockConnection(TCustomConnection *conn) = 0;
    // Copies the settings; later connections are opened with them.
    virtual void SetConnectionTemplate(const TConnectionTemplate &conn) = 0;
};

// Gives a locked connection back when the scope ends (the finally block around a pool call).
class TConnectionLock
{
public:
    explicit TConnectionLock(IReservoir &pool) : m_pool(pool), m_conn(pool.LockConnection()) {}
    ~TConnectionLock() { m_pool.UnlockConnection(m_conn); }
    TConnectionLock(const TConnectionLock &) = delete;
    TConnectionLock &operator=(const TConnectionLock &) = delete;

    TCustomConnection *Connection() const { return m_conn; }

private:
    IReservoir &m_pool;
    TCustomConnection *m_conn;
};

// The pool factories of reservoir.dll, looked up by name: "CreateAdoPool", "CreateSocketPool".
using TCreatePoolProc = void (*)(std::shared_ptr<IReservoir> &pool);
