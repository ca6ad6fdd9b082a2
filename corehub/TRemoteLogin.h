#pragma once

#include "TLoginBase.h"

#include <QCborArray>
#include <QCborValue>

// Login of a network session (login type 2) through the application server.
class TRemoteLogin final : public TLoginBase
{
public:
    using TLoginBase::TLoginBase;

    bool Login(const QString &loginName, const QString &pwd) override;
    int Logout(const QString &key) override;
    // The server knows the user by the session key; UserID is not sent.
    int ChangePwd(const QString &oldPwd, const QString &newPwd, const QString &userId) override;

private:
    // A server method: its ErrCode raises TMhRegError(ErrCode, 2); any other failure of the call
    // TMhRegError 200.
    QCborValue call(const QString &method, const QCborArray &args, QCborArray *outs = nullptr);
};
