/*
 * Carries window messages as Qt events, queued or delivered directly.
 */
#include "mhMessage.h"

#include <QCoreApplication>

TMhMessage::TMhMessage(int msg, qintptr wParam, qintptr lParam)
    : QEvent(QEvent::Type(msg)), m_wParam(wParam), m_lParam(lParam)
{
}

TMhMessage::~TMhMessage() = default;

bool TMhMessage::IsMhMessage(const QEvent *e)
{
    // Other event classes may use the user range too, so the type is checked as well.
    return e && e->type() >= QEvent::User && e->type() <= QEvent::MaxUser &&
           dynamic_cast<const TMhMessage *>(e) != nullptr;
}

bool mhPostMessage(QObject *receiver, int msg, qintptr wParam, qintptr lParam)
{
    if (!receiver)
        return false;
    // The event queue takes ownership and deletes the event; sendEvent does not, so that one lives
    // on the stack.
    QCoreApplication::postEvent(receiver, new TMhMessage(msg, wParam, lParam));
    return true;
}

qintptr mhSendMessage(QObject *receiver, int msg, qintptr wParam, qintptr lParam)
{
    if (!receiver)
        return 0;
    TMhMessage m(msg, wParam, lParam);
    QCoreApplication::sendEvent(receiver, &m);
    return m.Result();
}
