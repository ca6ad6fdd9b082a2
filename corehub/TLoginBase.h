#pragma once

#include "ILoginHandle.h"

class TCorehub;
class TUserInfo;

// What the login handlers share: the session they work in and the record a login fills.
class TLoginBase : public ILoginHandle
{
public:
    TLoginBase(TCorehub &corehub, TUserInfo &user) : m_corehub(corehub), m_user(user) {}

protected:
    // Reads the active user of that login name with its department into Into (login type from the
    // session) and its stored password form; false, with Into unchanged, when there is none.
    bool LoadUser(const QString &loginName, QString &storedPwd, TUserInfo &into);

    TCorehub &m_corehub;
    TUserInfo &m_user;
};
