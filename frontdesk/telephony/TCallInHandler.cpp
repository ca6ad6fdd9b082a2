/*
 * Carries an incoming number through two steps: a queued call onto this object's thread, then a
 * single-shot timer that each new call restarts. When the timer fires, the number held at that
 * moment is looked up, logged and shown in a notice.
 */
#include "TCallInHandler.h"

#include "HttpDM.h"
#include "corehub.h"
#include "mhMsgBox.h"
#include "uCallLog.h"
#include "umhUtils.h"

#include <QTimer>
#include <QWidget>

namespace
{
constexpr quint8 NoticeCommand = 16;
} // namespace

TCallInHandler::TCallInHandler(QObject *window)
    : QObject(window), TimerCall(new QTimer(this)), m_window(window)
{
    TimerCall->setObjectName(QStringLiteral("TimerCall"));
    TimerCall->setSingleShot(true);
    TimerCall->setInterval(CallDelayMs);
    connect(TimerCall, &QTimer::timeout, this, [this] { TimerCallTimer(); });
}

TCallInHandler::~TCallInHandler()
{
    THttpDataModule *http = THttpDataModule::Instance();
    // Another listener may have registered since, so only this object's own registration is
    // withdrawn; left in place, it would point to a destroyed handler.
    if (http && http->Listener() == this)
        http->SetListener(nullptr);
}

void TCallInHandler::IncomingCall(const QString &number)
{
    QMetaObject::invokeMethod(
        this,
        [this, number] {
            m_callNumber = number;
            emit CallArrived();
            // Calls at 0 and 400 ms give one run at about 1000 ms, for the second number; the
            // first gets no log row.
            TimerCall->start();
        },
        Qt::QueuedConnection);
}

QString TCallInHandler::LookUpCaller()
{
    const TCaller caller = FindCaller(m_callNumber);
    if (!caller.Type.isEmpty())
        m_callerType = caller.Type;
    // The row is written even when nobody matched, then with an empty type and name.
    InsertCallLog(CallInType, m_callNumber, caller.Type, caller.Name);
    return caller.Name;
}

void TCallInHandler::TimerCallTimer()
{
    TimerCall->stop();
    RunShowingErrors(qobject_cast<QWidget *>(m_window), [this] {
        QString name = LookUpCaller();
        if (!name.isEmpty())
            name = QStringLiteral("名称: ") + name;
        QDomDocument notice = NewUdpMsgXml(NoticeCommand);
        notice.documentElement().setAttribute(QStringLiteral("MessagesStr"),
                                              QStringLiteral("来电提醒:\r您有一个来电:") + m_callNumber +
                                                  QStringLiteral("\r") + name);
        ag_ShowMsgunt(notice, m_window);
    });
}
