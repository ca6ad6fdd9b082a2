/*
 * Looks up the user row that a login is checked against. The password is not judged here: LoadUser
 * hands back its stored form, and the caller compares it and decides whether the record becomes
 * the session's user.
 */
#include "TLoginBase.h"

#include "TCorehub.h"
#include "TUserInfo.h"
#include "corehubLog.h"
#include "mhDataSet.h"
#include "mhOpenDataSet.h"
#include "umhInfo.h"
#include "umhScramble.h"

bool TLoginBase::LoadUser(const QString &loginName, QString &storedPwd, TUserInfo &into)
{
    // The inner join also drops a user whose OwnerOrgID matches no s_Org row, so that login looks
    // the same as an unknown name.
    TSqlInfo sql(QStringLiteral(
        "select s_User.*,s_Org.ID AS OrgID, s_Org.Caption AS OrgName  from s_user Inner Join s_Org on  "
        "s_User.OwnerOrgID = s_Org.ID  where (s_User.LoginName = :Lname)  and (s_User.Actived = 1) "));
    sql.GetParams()->Add(QStringLiteral(":Lname"), loginName);
    const TClientDataSet ds = OpenDataSet(*m_corehub.SessionExec(), sql);
    if (ds.IsEmpty())
        return false;

    TUserInfo user;
    user.ID = ds.AsString("ID");
    user.OrgName = ds.AsString("OrgName");
    user.OrgID = ds.AsString("OrgID");
    user.LoginName = ds.AsString("LoginName");
    user.Name = ds.AsString("Name");
    user.LoginType = m_corehub.LoginType();
    // Flags count as set only at exactly 1; a 2 reads as false.
    user.SuperUser = ds.AsInteger("SuperUser") == 1;
    user.IsMsgItem = ds.AsInteger("IsMsgItem") == 1;
    user.IsSMSItem = ds.AsInteger("IsSMSItem") == 1;
    user.SMSServer = ds.AsString("SMSServer");
    // Settings that cannot be read fail the login rather than show a customer's fields without them.
    try {
        LoadXmlFromScrambled(ds.AsString("CustomerField"), user.CustomerField);
    } catch (const TMhRegError &e) {
        throw TMhRegError(
            1, 2,
            QStringLiteral("用户[%1]的客户字段设置已损坏，无法读取：%2").arg(user.LoginName, e.Message()));
    }
    user.LastProductWebVersion = ds.AsString("LastProductWebVersion");
    // Both outputs are written after the last step that raises on damaged settings, so that
    // failure leaves them untouched.
    storedPwd = ds.AsString("Pwd");
    into = user;
    return true;
}
