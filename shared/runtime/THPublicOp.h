#pragma once

#include "mhExport.h"

#include <QMutex>
#include <QThread>
#include <atomic>
#include <exception>
#include <functional>

// The general-purpose worker thread. Its body runs OnExecute (with a null Sender) on the worker, or on the
// main thread through a blocking queued call when Synchronized is 1; Done becomes 1 only when the event
// returned normally. An exception from the event ends the body and is kept as FatalException.
//
// The creator wires what the thread class offers: free on terminate is finished -> deleteLater, the
// termination event a slot on finished with a receiver on the main thread (queued there), and Terminate is
// requestInterruption(). A synchronised event needs the main thread's event loop: the main thread must not
// wait() for such a worker, or both block for ever. Like every QThread it must not be destroyed while it
// runs (Qt ends the process): give it no parent that may go first, and free it on finished.
class MH_EXPORT THPublicOp : public QThread
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject *sender)>;

    // createSuspended false starts the thread at once; set OnExecute first by creating it suspended.
    explicit THPublicOp(bool createSuspended, QObject *parent = nullptr);
    ~THPublicOp() override;

    void SetOnExecute(TNotifyEvent event);
    void SetSynchronized(quint8 synchronized);
    quint8 Synchronized() const;

    quint8 Done() const { return m_done.load(); }
    // The exception that ended the body, null when none; read it after the thread finished.
    std::exception_ptr FatalException() const { return m_fatal; }

protected:
    void run() override;

private:
    mutable QMutex m_lock;
    TNotifyEvent m_onExecute;
    quint8 m_synchronized = 0;
    std::atomic<quint8> m_done{0};
    std::exception_ptr m_fatal;
};
