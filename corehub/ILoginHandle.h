#pragma once

#include <QString>

// A login handler of one login type, made for one call of an ag_ export.
class ILoginHandle
{
public:
    virtual ~ILoginHandle() = default;

    virtual bool Login(const QString &loginName, const QString &pwd) = 0;
    virtual int Logout(const QString &key) = 0;
    // 1 when the password was changed, 0 otherwise.
    virtual int ChangePwd(const QString &oldPwd, const QString &newPwd, const QString &userId) = 0;
};
