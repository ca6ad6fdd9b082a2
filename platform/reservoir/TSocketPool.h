#pragma once

#include "TPoolBase.h"

#include <QMutex>
#include <memory>
#include <vector>

// Pool of socket connections to the application server. A lock hands out an idle connection of the
// calling thread (sockets belong to one thread) or opens a new one; one that dropped is never handed out
// again. Create it with std::make_shared.
class TSocketPool final : public TPoolBase
{
public:
    TSocketPool();
    ~TSocketPool() override;

    quint8 GetPoolKind() const override { return pkAppServer; }
    TCustomConnection *LockConnection() override;
    void UnlockConnection(TCustomConnection *conn) override;

private:
    class TServerConnection;

    [[noreturn]] void fail(const QString &nativeText);
    // Connections to the old address are not handed out again.
    void TemplateChanged() override;

    std::vector<std::unique_ptr<TServerConnection>> m_idle;
};
