#include "TLocalLogin.h"

#include "TCorehub.h"
#include "TUserInfo.h"
#include "mhDataSet.h"
#include "mhOpenDataSet.h"
#include "mhPassword.h"
#include "umhInfo.h"

namespace
{

// Checked when there is no hash of the user's own, so an unknown name or an empty password takes as long
// as a wrong password: the time of a refusal tells nobody which names exist.
const QString &standInHash()
{
    static const QString hash = PwdStoredForm(QStringLiteral("no user has this password"));
    return hash;
}

} // namespace

bool TLocalLogin::Login(const QString &loginName, const QString &pwd)
{
    TUserInfo found;
    QString stored;
    const bool known = LoadUser(loginName, stored, found);
    bool matches = false;
    if (known && !stored.isEmpty()) {
        matches = PwdMatches(pwd, stored);
    } else {
        PwdMatches(pwd, standInHash());
        matches = known && PwdMatches(pwd, stored);
    }
    // A refused login leaves the session's record as it was: a typed password that failed is kept nowhere.
    if (!matches)
        return false;
    found.Password = pwd;
    found.LoginTime = QDateTime::currentDateTime();
    m_user = found;
    return true;
}

int TLocalLogin::Logout(const QString &)
{
    return 1;
}

int TLocalLogin::ChangePwd(const QString &oldPwd, const QString &newPwd, const QString &userId)
{
    const std::shared_ptr<IDBExec> exec = m_corehub.SessionExec();
    const TClientDataSet ds = OpenDataSet(*exec, QStringLiteral("select Pwd from s_user where id = :ID"),
                                          {{QStringLiteral(":ID"), userId}});
    if (ds.IsEmpty())
        return 0;
    const QVariant stored = ds.FieldValue("Pwd");
    if (!PwdMatches(oldPwd, stored.toString()))
        return 0;

    TSqlInfo update(QStringLiteral("update s_user set pwd = :NewPwd where (ID = :ID) and ") +
                    (stored.isValid() ? QStringLiteral("(pwd = :OldPwd)") : QStringLiteral("(pwd is null)")));
    update.GetParams()->Add(QStringLiteral(":NewPwd"), PwdStoredForm(newPwd));
    update.GetParams()->Add(QStringLiteral(":ID"), userId);
    if (stored.isValid())
        update.GetParams()->Add(QStringLiteral(":OldPwd"), stored);
    return exec->ExecSql(update) > 0 ? 1 : 0;
}
