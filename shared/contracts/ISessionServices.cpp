/*
 * Keeps one process-wide shared pointer behind a mutex. Setting it swaps the pointer under the
 * lock and readers copy it under the same lock, so a copy already handed out keeps its session
 * alive after another thread replaces or clears the registration.
 */
#include "ISessionServices.h"

#include "TMhRegError.h"

#include <QMutex>

namespace
{

// A function-local static is built on first use, so registering works even while other units are
// still initialising their statics.
QMutex &registryMutex()
{
    static QMutex m;
    return m;
}

std::shared_ptr<ISessionServices> &registered()
{
    static std::shared_ptr<ISessionServices> s;
    return s;
}

} // namespace

void SetSessionServices(std::shared_ptr<ISessionServices> services)
{
    std::shared_ptr<ISessionServices> previous;
    {
        const QMutexLocker lock(&registryMutex());
        previous.swap(registered());
        registered() = std::move(services);
    }
    // The old session goes outside the lock: its destructor may call back in.
}

std::shared_ptr<ISessionServices> SessionServicesOrNull()
{
    const QMutexLocker lock(&registryMutex());
    return registered();
}

std::shared_ptr<ISessionServices> SessionServices()
{
    std::shared_ptr<ISessionServices> services = SessionServicesOrNull();
    if (!services)
        throw TMhRegError(1, 2, QStringLiteral("系统未初始化"));
    return services;
}
