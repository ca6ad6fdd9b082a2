#pragma once

#include "IReservoir.h"

#include <QMutex>
#include <memory>
#include <vector>

// Pool of socket connections to the application server. A lock hands out an idle connection of the
// calling thread (sockets belong to one thread) or opens a new one; one that dropped is never handed out
// again. Create it with std::make_shared.
class TSocketPool final : public IReservoir {
public:
    TSocketPool();
    ~TSocketPool() override;

    quint8 GetPoolKind() const override { return pkAppServer; }
    int GetDBType() const override;
    void SetDBType(quint8 value) override;
    void SetActive(bool value) override;
    void SetOnError(TPoolErrorHandler handler) override;
    TCustomConnection *LockConnection() override;
    void UnlockConnection(TCustomConnection *conn) override;
    void SetConnectionTemplate(const TConnectionTemplate &conn) override;

private:
    class TServerConnection;

    [[noreturn]] void fail(const QString &nativeText);

    mutable QMutex m_mutex;
    TConnectionTemplate m_template;
    TPoolErrorHandler m_onError;
    int m_dbType = dbtNone;
    bool m_active = false;
    std::vector<std::unique_ptr<TServerConnection>> m_idle;
};
