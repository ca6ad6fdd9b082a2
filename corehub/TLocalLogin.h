#pragma once

#include "TLoginBase.h"

// Login against the session's own database (stand-alone and server side).
class TLocalLogin final : public TLoginBase
{
public:
    using TLoginBase::TLoginBase;

    // The record is filled only when the password is right; a refused login leaves it as it was.
    bool Login(const QString &loginName, const QString &pwd) override;
    int Logout(const QString &key) override;
    // The old password is checked against the stored form first, and the update only lands while the
    // row still holds the form that was checked.
    int ChangePwd(const QString &oldPwd, const QString &newPwd, const QString &userId) override;
};
