#pragma once

#include "mhExport.h"

#include <QEvent>
#include <QObject>

// A window message between windows of different deliverables: the message number is the event type
// (all are >= 1000, inside Qt's user range), wParam and lParam travel with it.
class MH_EXPORT TMhMessage : public QEvent
{
public:
    TMhMessage(int msg, qintptr wParam = 0, qintptr lParam = 0);
    ~TMhMessage() override;

    int Msg() const { return int(type()); }
    qintptr WParam() const { return m_wParam; }
    qintptr LParam() const { return m_lParam; }
    // A receiver of a sent message answers through the result.
    qintptr Result() const { return m_result; }
    void SetResult(qintptr r) { m_result = r; }

    static bool IsMhMessage(const QEvent *e);

private:
    qintptr m_wParam;
    qintptr m_lParam;
    qintptr m_result = 0;
};

// Posted: queued for the receiver's thread, delivered by its event loop. Returns false for a null receiver.
MH_EXPORT bool mhPostMessage(QObject *receiver, int msg, qintptr wParam = 0, qintptr lParam = 0);
// Sent: delivered at once on the calling thread; returns the receiver's result (0 when nobody answered).
MH_EXPORT qintptr mhSendMessage(QObject *receiver, int msg, qintptr wParam = 0, qintptr lParam = 0);
