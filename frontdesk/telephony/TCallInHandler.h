#pragma once

#include "CallInListenerClasses.h"

#include <QObject>
#include <QString>

class QTimer;

// The main window's side of an incoming call: takes the number from the listener's thread to its own, and
// 600 ms after the last of a burst of calls looks the caller up, writes the call log row and shows the
// "来电提醒" notice, owned by the window, whose click opens the caller's records.
class TCallInHandler : public QObject, public ICallInListener
{
    Q_OBJECT
public:
    static constexpr int CallDelayMs = 600;

    // window: the main window, owner of the notices and of this object.
    explicit TCallInHandler(QObject *window);
    ~TCallInHandler() override;

    // Any thread; the number is taken over on this object's thread.
    void IncomingCall(const QString &number) override;

    // The last incoming number, and the kind of the last caller found (kept when a later call matched
    // nothing).
    const QString &CallNumber() const { return m_callNumber; }
    const QString &CallerType() const { return m_callerType; }

    // Looks CallNumber up, writes its call log row and returns the caller's name (empty when none).
    QString LookUpCaller();

    QTimer *TimerCall;

signals:
    // A call came in (the window enables its "来电" button).
    void CallArrived();

private:
    void TimerCallTimer();

    QObject *m_window;
    QString m_callNumber;
    QString m_callerType;
};
