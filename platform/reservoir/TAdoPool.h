#pragma once

#include "TPoolBase.h"

#include <QMutex>
#include <memory>
#include <unordered_map>

// Pool of database connections, one per thread: a thread's first lock opens its connection (named after
// the pool and the thread), later locks on that thread hand out the same one. A thread's connection is
// closed when the thread ends, all others when the pool is released. Create it with std::make_shared.
class TAdoPool final : public TPoolBase, public std::enable_shared_from_this<TAdoPool>
{
public:
    TAdoPool();
    ~TAdoPool() override;

    quint8 GetPoolKind() const override { return pkDatabase; }
    TCustomConnection *LockConnection() override;
    void UnlockConnection(TCustomConnection *conn) override;

    // Closes the connection of the thread with that key (from the thread's own exit).
    void ThreadEnded(quintptr threadKey);

private:
    class TThreadConnection;

    [[noreturn]] void fail(const QString &nativeText);
    void open(TThreadConnection &c, const TConnectionTemplate &conn);
    // OwnThread: the caller is the connection's thread, which alone may still run SQL on it.
    static void drop(std::unique_ptr<TThreadConnection> c, bool ownThread);

    const int m_id;
    std::unordered_map<quintptr, std::unique_ptr<TThreadConnection>> m_connections;
};
