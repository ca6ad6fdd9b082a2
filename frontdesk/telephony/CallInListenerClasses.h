#pragma once

#include <QString>

// Who the call-in listener passes an incoming number to. IncomingCall runs on the listener's thread, which
// need not be the window thread: an implementation hands the number over before it touches any window.
class ICallInListener
{
public:
    virtual ~ICallInListener() = default;
    virtual void IncomingCall(const QString &number) = 0;
};
