/*
 * Runs one stored callback on a worker thread, or hands it to the main thread and waits for it.
 * The setters and run share the callback and the mode under m_lock; the outcome is left in m_done
 * and m_fatal.
 */
#include "THPublicOp.h"

#include "TMhRegError.h"

#include <QCoreApplication>
#include <stdexcept>

THPublicOp::THPublicOp(bool createSuspended, QObject *parent) : QThread(parent)
{
    if (!createSuspended)
        start();
}

THPublicOp::~THPublicOp() = default;

void THPublicOp::SetOnExecute(TNotifyEvent event)
{
    QMutexLocker guard(&m_lock);
    m_onExecute = std::move(event);
}

void THPublicOp::SetSynchronized(quint8 synchronized)
{
    QMutexLocker guard(&m_lock);
    m_synchronized = synchronized;
}

quint8 THPublicOp::Synchronized() const
{
    QMutexLocker guard(&m_lock);
    return m_synchronized;
}

void THPublicOp::run()
{
    TNotifyEvent event;
    quint8 synchronized;
    {
        // Copies are taken so that the lock is not held during the event, which may then call the
        // setters itself. A change made later affects the next run.
        QMutexLocker guard(&m_lock);
        event = m_onExecute;
        synchronized = m_synchronized;
    }
    // A thread started again reports its own run only.
    m_done = 0;
    m_fatal = nullptr;
    try {
        if (event) {
            if (synchronized == 1) {
                // The exception of the main-thread call travels back here, so it ends this body as well.
                QCoreApplication *app = QCoreApplication::instance();
                if (!app)
                    throw TMhRegError(1, 2, QStringLiteral("没有可同步的主线程"));
                // The lambda refers to these locals on the worker's stack; that holds because the
                // blocking call keeps this frame alive until the lambda is finished.
                std::exception_ptr raised;
                bool ran = false;
                const bool queued = QMetaObject::invokeMethod(
                    app,
                    [&event, &raised, &ran] {
                        ran = true;
                        try {
                            event(nullptr);
                        } catch (...) {
                            raised = std::current_exception();
                        }
                    },
                    Qt::BlockingQueuedConnection);
                // A call dropped unrun (the application went away) releases the wait as well.
                if (!queued || !ran)
                    throw TMhRegError(1, 2, QStringLiteral("没有可同步的主线程"));
                if (raised)
                    std::rethrow_exception(raised);
            } else {
                event(nullptr);
            }
            // Without an event, Done stays 0 and FatalException stays null.
            m_done = 1;
        }
    } catch (...) {
        // An exception that left run would end the process, so it is kept for the creator.
        m_fatal = std::current_exception();
    }
}
