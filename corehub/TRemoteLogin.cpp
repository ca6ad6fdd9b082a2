/*
 * Runs login, logout and password change as calls to the application server, through one helper
 * that settles which errors reach the caller. A login works in two stages: the server hands out a
 * session key, then the user record is read under it. The current user is replaced only when both
 * stages succeed.
 */
#include "TRemoteLogin.h"

#include "TCorehub.h"
#include "TUserInfo.h"
#include "mhWire.h"
#include "umhInfo.h"

#include <exception>

namespace
{

[[noreturn]] void raiseCallFailed()
{
    throw TMhRegError(200, 2, QStringLiteral("远程服务调用错误！"));
}

} // namespace

QCborValue TRemoteLogin::call(const QString &method, const QCborArray &args, QCborArray *outs)
{
    const std::shared_ptr<IReservoir> pool = m_corehub.Pool();
    if (!pool)
        throw TMhRegError(1, 2, QStringLiteral("系统未初始化"));
    try {
        // The key sent along is that of the current user, so during a login it is still the
        // previous session's key, or empty.
        return mhwire::CallServer(*pool, method, m_user.UserKey, args, outs);
    } catch (const TMhRegError &e) {
        // The server's own refusals keep their code; transport failures are failed calls.
        if (e.Kind() == 2 && e.Code() != 201 && e.Code() != 202 && e.Code() != 904)
            throw;
        raiseCallFailed();
    } catch (const std::exception &) {
        // A failure of any other exception type also becomes code 200, so callers meet one kind of
        // error.
        raiseCallFailed();
    }
}

bool TRemoteLogin::Login(const QString &loginName, const QString &pwd)
{
    QCborArray outs;
    const bool accepted =
        call(QStringLiteral("Login"), {loginName, pwd, mhwire::ClientToken()}, &outs).toBool();
    const QString key = outs.isEmpty() ? QString() : outs.at(0).toString();
    if (!accepted || key.isEmpty())
        return false;
    // A failed second login must not cut off the session that is still running.
    const QString previousKey = m_user.UserKey;
    try {
        // The new key goes in before LoadUser runs; m_user keeps the old one until the last step.
        m_corehub.SessionExec()->SetUserKey(key);
        TUserInfo found;
        QString stored;
        if (!LoadUser(loginName, stored, found))
            throw TMhRegError(11101, 2, QStringLiteral("用户不存在！"));
        found.UserKey = key;
        found.Password = pwd;
        found.LoginTime = QDateTime::currentDateTime();
        m_user = found;
        return true;
    } catch (...) {
        // The server session must not outlive a login that failed here.
        try {
            // The new key is passed explicitly because m_user does not hold it yet. A failing
            // logout is swallowed so that the old key is still put back below.
            Logout(key);
        } catch (...) {
        }
        m_corehub.SessionExec()->SetUserKey(previousKey);
        raiseCallFailed();
    }
}

int TRemoteLogin::Logout(const QString &key)
{
    return int(mhwire::IntegerOf(call(QStringLiteral("Logout"), {key}), 0));
}

int TRemoteLogin::ChangePwd(const QString &oldPwd, const QString &newPwd, const QString &)
{
    return int(mhwire::IntegerOf(call(QStringLiteral("ChangePwd"), {oldPwd, newPwd, m_user.UserKey}), 0));
}
