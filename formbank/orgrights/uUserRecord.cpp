#include "uUserRecord.h"

#include "ISessionServices.h"
#include "TMhRegError.h"
#include "mhOpenDataSet.h"
#include "mhPassword.h"
#include "uGrantLimit.h"
#include "uOpRuleGroup.h"
#include "uRuleHandler.h"
#include "umhInfo.h"
#include "umhScramble.h"

#include <QDateTime>

const QString TUserRecord::AdminId = QStringLiteral("{A752BE23-913F-4806-A496-F8CA3D5D8AEE}");

namespace
{

IDBExec &exec()
{
    return *SessionServices()->DbExec();
}

QVariant dateValue(const QDate &d)
{
    return d.isValid() ? QVariant(d.startOfDay().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))) : QVariant();
}

QDate dateOf(const TClientDataSet &ds, const char *field)
{
    const QVariant v = ds.FieldValue(QString::fromLatin1(field));
    if (!v.isValid())
        return QDate();
    if (v.canConvert<QDateTime>() && v.toDateTime().isValid())
        return v.toDateTime().date();
    return QDateTime::fromString(v.toString().left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss")).date();
}

} // namespace

TUserRecord::TUserRecord(const QString &id) : ID(id.trimmed())
{
    m_new = ID.isEmpty();
    if (m_new)
        return;
    TClientDataSet ds = OpenDataSet(exec(), QStringLiteral("select * from s_user where ID = :ID"),
                                    {{QStringLiteral(":ID"), ID}});
    if (ds.IsEmpty())
        throw TMhRegError(1, 1, QStringLiteral("用户不存在或已被删除"));
    Code = ds.AsString("Code");
    Name = ds.AsString("Name");
    Sex = ds.AsString("Sex");
    Headship = ds.AsString("Headship");
    Birthday = dateOf(ds, "Birthday");
    InDate = dateOf(ds, "InDate");
    OutDate = dateOf(ds, "OutDate");
    Mobel = ds.AsString("Mobel");
    TelHome = ds.AsString("TelHome");
    IDCard = ds.AsString("IDCard");
    CardNo = ds.AsString("CardNo");
    RealAddress = ds.AsString("RealAddress");
    OwnerOrgID = m_storedOrgId = ds.AsString("OwnerOrgID");
    OwnerOrgIDValues = ds.AsString("OwnerOrgIDValues");
    LoginName = m_storedLoginName = ds.AsString("LoginName");
    Actived = ds.AsInteger("Actived") == 1;
    IsMsgItem = ds.AsInteger("IsMsgItem") == 1;
    IsSMSItem = ds.AsInteger("IsSMSItem") == 1;
    SMSServer = ds.AsString("SMSServer");
    CustomerField = ds.AsString("CustomerField");
    TClientDataSet groups =
        OpenDataSet(exec(), QStringLiteral("select MdGroupID from s_mdgroup_user where UserID = :ID order by Serial"),
                    {{QStringLiteral(":ID"), ID}});
    for (groups.First(); !groups.Eof(); groups.Next())
        m_storedGroupIds << groups.AsString("MdGroupID");
    GroupIds = m_storedGroupIds;
}

bool TUserRecord::LoginNameIsFree(const QString &loginName, const QString &userId)
{
    const TClientDataSet ds =
        OpenDataSet(exec(), QStringLiteral("select ID from s_user where lower(LoginName) = lower(:Name)"),
                    {{QStringLiteral(":Name"), loginName.trimmed()}});
    for (int r = 0; r < ds.RecordCount(); ++r) {
        if (userId.isEmpty() || ds.RowValue(r, 0).toString().compare(userId, Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

QString TUserRecord::CheckInput(TField *field) const
{
    QString message;
    TField at = ufNone;
    if (Name.trimmed().isEmpty()) {
        message = QStringLiteral("用户姓名不能为空");
        at = ufName;
    } else if (OwnerOrgIDValues.trimmed().isEmpty() || OwnerOrgID.trimmed().isEmpty()) {
        message = QStringLiteral("所属部门不能为空");
        at = ufDept;
    } else if (Actived && LoginName.trimmed().isEmpty()) {
        message = QStringLiteral("登录姓名不能为空");
        at = ufLogin;
    }
    if (!LoginName.trimmed().isEmpty() && !LoginNameIsFree(LoginName, m_new ? QString() : ID)) {
        message = QStringLiteral("登录名已存在，请重新输入登录名称！");
        at = ufLogin;
    }
    if (field)
        *field = at;
    return message;
}

TClientDataSet TUserRecord::RightGroupsFor(const QString &ownerOrgId, const QString &userId)
{
    QStringList managed;
    if (!userId.isEmpty()) {
        TClientDataSet orgs = OpenDataSet(
            exec(), QStringLiteral("select OrgDefRuleGroupID from s_org where DepMgrIDs like :User"),
            {{QStringLiteral(":User"), QLatin1Char('%') + userId + QLatin1Char('%')}});
        for (orgs.First(); !orgs.Eof(); orgs.Next()) {
            if (!orgs.AsString("OrgDefRuleGroupID").trimmed().isEmpty())
                managed << orgs.AsString("OrgDefRuleGroupID").trimmed();
        }
    }
    TSqlInfo sql(QStringLiteral("select ID,Name,Remark,GroupType from s_md_rule_group where (ApplyDepIds like :Org)"));
    sql.GetParams()->Add(QStringLiteral(":Org"), QLatin1Char('%') + ownerOrgId + QLatin1Char('%'));
    for (int i = 0; i < managed.size(); ++i) {
        const QString name = QStringLiteral(":G%1").arg(i);
        sql.AddSql(QStringLiteral(" or (ID = %1)").arg(name));
        sql.GetParams()->Add(name, managed.at(i));
    }
    sql.AddSql(QStringLiteral(" order by GroupType,Serial"));
    return OpenDataSet(exec(), sql);
}

QString TUserRecord::groupRuleExcess(const QString &groupId, const TGrantLimit &limit) const
{
    const TClientDataSet ds =
        OpenDataSet(exec(), QStringLiteral("select RuleXml from s_md_rule_group where ID = :ID"),
                    {{QStringLiteral(":ID"), groupId}});
    if (ds.IsEmpty())
        return QStringLiteral("权限组不存在或已被删除");
    QDomDocument rule;
    if (!LoadXmlFromScrambled(ds.AsString("RuleXml"), rule))
        return QString();
    return limit.Excess(rule);
}

void TUserRecord::Save(const QString &initialPassword, const TGrantLimit &limit)
{
    TField field = ufNone;
    const QString problem = CheckInput(&field);
    if (!problem.isEmpty())
        throw TMhRegError(1, 0, problem);
    if (IsAdmin()) {
        // The built-in administrator stays active, in his department and without groups.
        Actived = true;
        OwnerOrgID = m_storedOrgId;
        GroupsChanged = false;
    }
    if (!limit.Unlimited()) {
        if (m_new || OwnerOrgID.compare(m_storedOrgId, Qt::CaseInsensitive) != 0) {
            const TClientDataSet org =
                OpenDataSet(exec(), QStringLiteral("select OrgDefRuleGroupID from s_org where ID = :ID"),
                            {{QStringLiteral(":ID"), OwnerOrgID}});
            const QString group = org.IsEmpty() ? QString() : org.AsString("OrgDefRuleGroupID").trimmed();
            const QString excess = group.isEmpty() ? QString() : groupRuleExcess(group, limit);
            if (!excess.isEmpty())
                throw TMhRegError(1, 0, excess);
        }
        if (GroupsChanged) {
            for (const QString &g : GroupIds) {
                if (m_storedGroupIds.contains(g, Qt::CaseInsensitive))
                    continue;
                const QString excess = groupRuleExcess(g, limit);
                if (!excess.isEmpty())
                    throw TMhRegError(1, 0, excess);
            }
        }
    }

    const QString id = m_new ? NewRightsId() : ID;
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    auto *row = new TSqlInfo;
    if (m_new) {
        row->SetSql(QStringLiteral(
            "insert into s_user (ID, Code, Name, Sex, Headship, Birthday, InDate, OutDate, Mobel, TelHome, IDCard, "
            "CardNo, RealAddress, OwnerOrgID, OwnerOrgIDValues, LoginName, Actived, IsMsgItem, IsSMSItem, "
            "SMSServer, CustomerField, Pwd, SuperUser, RcRule, CreateDate, RcLastModifyDate) values (:ID, :Code, "
            ":Name, :Sex, :Headship, :Birthday, :InDate, :OutDate, :Mobel, :TelHome, :IDCard, :CardNo, "
            ":RealAddress, :OwnerOrgID, :OwnerOrgIDValues, :LoginName, :Actived, :IsMsgItem, :IsSMSItem, "
            ":SMSServer, :CustomerField, :Pwd, 0, 8, :Now, :Now)"));
        row->GetParams()->Add(QStringLiteral(":Pwd"), PwdStoredForm(initialPassword));
    } else {
        row->SetSql(QStringLiteral(
            "update s_user set Code = :Code, Name = :Name, Sex = :Sex, Headship = :Headship, Birthday = :Birthday, "
            "InDate = :InDate, OutDate = :OutDate, Mobel = :Mobel, TelHome = :TelHome, IDCard = :IDCard, "
            "CardNo = :CardNo, RealAddress = :RealAddress, OwnerOrgID = :OwnerOrgID, OwnerOrgIDValues = "
            ":OwnerOrgIDValues, LoginName = :LoginName, Actived = :Actived, IsMsgItem = :IsMsgItem, IsSMSItem = "
            ":IsSMSItem, SMSServer = :SMSServer, CustomerField = :CustomerField, RcLastModifyDate = :Now "
            "where ID = :ID"));
        row->SetMinRowsAffected(1);
    }
    TParameList &p = *row->GetParams();
    p.Add(QStringLiteral(":ID"), id);
    p.Add(QStringLiteral(":Code"), Code);
    p.Add(QStringLiteral(":Name"), Name.trimmed());
    p.Add(QStringLiteral(":Sex"), Sex);
    p.Add(QStringLiteral(":Headship"), Headship);
    p.Add(QStringLiteral(":Birthday"), dateValue(Birthday));
    p.Add(QStringLiteral(":InDate"), dateValue(InDate));
    p.Add(QStringLiteral(":OutDate"), dateValue(OutDate));
    p.Add(QStringLiteral(":Mobel"), Mobel);
    p.Add(QStringLiteral(":TelHome"), TelHome);
    p.Add(QStringLiteral(":IDCard"), IDCard);
    p.Add(QStringLiteral(":CardNo"), CardNo);
    p.Add(QStringLiteral(":RealAddress"), RealAddress);
    p.Add(QStringLiteral(":OwnerOrgID"), OwnerOrgID);
    p.Add(QStringLiteral(":OwnerOrgIDValues"), OwnerOrgIDValues);
    p.Add(QStringLiteral(":LoginName"), LoginName.trimmed());
    p.Add(QStringLiteral(":Actived"), Actived ? 1 : 0);
    p.Add(QStringLiteral(":IsMsgItem"), IsMsgItem ? 1 : 0);
    p.Add(QStringLiteral(":IsSMSItem"), IsSMSItem ? 1 : 0);
    p.Add(QStringLiteral(":SMSServer"), SMSServer);
    p.Add(QStringLiteral(":CustomerField"), CustomerField);
    p.Add(QStringLiteral(":Now"), now);

    TSqlInfoList list;
    list.Add(row);
    if (GroupsChanged) {
        auto *clear = new TSqlInfo(QStringLiteral("delete from s_mdgroup_user where UserID = :User"));
        clear->GetParams()->Add(QStringLiteral(":User"), id);
        list.Add(clear);
        for (const QString &g : GroupIds) {
            // Only ordinary groups have members; a department group applies through the department.
            auto *join = new TSqlInfo(QStringLiteral(
                "insert into s_mdgroup_user (ID, MdGroupID, UserID) select :ID, ID, :User from s_md_rule_group "
                "where (ID = :Group) and (GroupType = 1)"));
            join->GetParams()->Add(QStringLiteral(":ID"), NewRightsId());
            join->GetParams()->Add(QStringLiteral(":User"), id);
            join->GetParams()->Add(QStringLiteral(":Group"), g);
            join->SetMinRowsAffected(1);
            list.Add(join);
        }
    }
    exec().ExecTransaction(list);
    *this = TUserRecord(id);
}

void TUserRecord::ClearPassword(const QString &userId)
{
    if (!SessionServices()->CurrUser().SuperUser)
        throw TMhRegError(1, 0, QStringLiteral("只有系统管理员可以清空登录密码"));
    // The empty password in the login's form; the statement must find its user, so a removed user is not
    // reported as cleared.
    auto *sql = new TSqlInfo(QStringLiteral("update s_user set Pwd = :Pwd where ID = :ID"));
    sql->GetParams()->Add(QStringLiteral(":Pwd"), PwdStoredForm(QString()));
    sql->GetParams()->Add(QStringLiteral(":ID"), userId);
    sql->SetMinRowsAffected(1);
    TSqlInfoList list;
    list.Add(sql);
    exec().ExecTransaction(list);
}
