/*
 * Reads a user with his group memberships, checks an edited copy and saves it with its history and
 * memberships in one transaction. The constructor keeps the stored department and groups beside
 * the editable fields, and PrepareSave compares the two to find which rights the save would newly
 * grant. Save runs PrepareSave, hands the result to PostRecordWrites and then reads the user
 * again. PrepareSave can also be called alone by a caller that posts the writes itself; it changes
 * the object, and only Save undoes that on failure.
 */
#include "uUserRecord.h"

#include "ISessionServices.h"
#include "TMhRegError.h"
#include "mhOpenDataSet.h"
#include "mhPassword.h"
#include "uGrantLimit.h"
#include "uOpRuleGroup.h"
#include "uRuleHandler.h"
#include "uEdRecordPost.h"
#include "uRecordWrites.h"
#include "umhInfo.h"
#include "umhNudInfo.h"
#include "umhScramble.h"

#include <QDateTime>

const QString TUserRecord::AdminId = QStringLiteral("{A752BE23-913F-4806-A496-F8CA3D5D8AEE}");
const QString TUserRecord::UserSheetId = QStringLiteral("{1ECADF42-296F-4C70-BE40-E1DFD858B496}");

namespace
{

IDBExec &exec()
{
    return *SessionServices()->DbExec();
}

// An invalid date becomes a null value, so an emptied date field clears its column; a valid one is
// written at the start of the day, such as "2024-03-05 00:00:00".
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
    // Text that did not convert directly is cut to 19 characters, the length of the pattern, so
    // that a trailing fraction of a second cannot spoil the match. Text that still does not fit
    // gives an invalid date.
    return QDateTime::fromString(v.toString().left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss")).date();
}

} // namespace

// A blank id leaves the field defaults and reads nothing; PrepareSave assigns the id later.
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
    // The stored copy lets PrepareSave recognise a move to another department and put the
    // administrator back into his own.
    OwnerOrgID = m_storedOrgId = ds.AsString("OwnerOrgID");
    OwnerOrgIDValues = ds.AsString("OwnerOrgIDValues");
    LoginName = m_storedLoginName = ds.AsString("LoginName");
    Actived = ds.AsInteger("Actived") == 1;
    IsMsgItem = ds.AsInteger("IsMsgItem") == 1;
    IsSMSItem = ds.AsInteger("IsSMSItem") == 1;
    SMSServer = ds.AsString("SMSServer");
    CustomerField = ds.AsString("CustomerField");
    ImgFileGuid = m_storedImgGuid = ds.AsString("ImgFileGuid");
    ImgFileName = ds.AsString("ImgFileName");
    TClientDataSet groups =
        OpenDataSet(exec(), QStringLiteral("select MdGroupID from s_mdgroup_user where UserID = :ID order by Serial"),
                    {{QStringLiteral(":ID"), ID}});
    for (groups.First(); !groups.Eof(); groups.Next())
        m_storedGroupIds << groups.AsString("MdGroupID");
    // Both lists start equal; m_storedGroupIds stays as read, so that newly joined groups can be
    // told from old ones.
    GroupIds = m_storedGroupIds;
}

// Compares names without regard to case or outer blanks. The row of userId itself does not count,
// so a user can be saved with his name unchanged; with a blank userId any match means the name is
// taken.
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

// Returns the message for the first missing input, in the order name, department, login name. A
// login name is required only of an active user, but one that is filled in must be free in either
// case.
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
    // This check stands outside the chain, so a login name already taken replaces an earlier
    // message and its field. A new user passes a blank id, which makes every match count.
    if (!LoginName.trimmed().isEmpty() && !LoginNameIsFree(LoginName, m_new ? QString() : ID)) {
        message = QStringLiteral("登录名已存在，请重新输入登录名称！");
        at = ufLogin;
    }
    if (field)
        *field = at;
    return message;
}

// Collects the groups that apply to the department, together with the default groups of the
// departments this user manages. The id columns hold lists, hence the search for the id anywhere
// in the text.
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
        // Each managed group gets a parameter of its own: two of them extend the condition by "or
        // (ID = :G0) or (ID = :G1)".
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
    // A missing group is reported as a message like an excess of rights, so callers refuse the
    // save in the same way.
    if (ds.IsEmpty())
        return QStringLiteral("权限组不存在或已被删除");
    QDomDocument rule;
    if (!LoadXmlFromScrambled(ds.AsString("RuleXml"), rule))
        return QString();
    return limit.Excess(rule);
}

// The checks run before anything is put into values or posts, so a refusal leaves both as they
// were passed in. The object may already be changed by then, which is why Save keeps a copy.
void TUserRecord::PrepareSave(TParameList &values, TNUDInfoList &posts, const QString &initialPassword,
                              const TGrantLimit &limit)
{
    TField field = ufNone;
    const QString problem = CheckInput(&field);
    if (!problem.isEmpty())
        throw TMhRegError(1, 0, problem);
    // This comes before the group and limit checks: with the department put back and GroupsChanged
    // off, they find nothing new to examine for the administrator.
    if (IsAdmin()) {
        // The built-in administrator stays active, in his department and without groups.
        Actived = true;
        OwnerOrgID = m_storedOrgId;
        GroupsChanged = false;
    }
    if (GroupsChanged) {
        for (const QString &g : GroupIds) {
            // Only ordinary groups have members; a department group applies through the department.
            const TClientDataSet group =
                OpenDataSet(exec(), QStringLiteral("select GroupType from s_md_rule_group where ID = :ID"),
                            {{QStringLiteral(":ID"), g}});
            if (group.IsEmpty() || group.AsInteger("GroupType") != 1)
                throw TMhRegError(1, 0, QStringLiteral("权限组不存在或不能直接加入：%1").arg(g));
        }
    }
    // Only rights that this save adds are measured against the limit: the default group of a new
    // department, and groups not joined before. What the user already holds does not block an
    // editor with fewer rights.
    if (!limit.Unlimited()) {
        if (m_new || OwnerOrgID.compare(m_storedOrgId, Qt::CaseInsensitive) != 0) {
            const TClientDataSet org =
                OpenDataSet(exec(), QStringLiteral("select OrgDefRuleGroupID from s_org where ID = :ID"),
                            {{QStringLiteral(":ID"), OwnerOrgID}});
            // A department without a default group brings no rights, so there is nothing to
            // compare.
            const QString group = org.IsEmpty() ? QString() : org.AsString("OrgDefRuleGroupID").trimmed();
            const QString excess = group.isEmpty() ? QString() : groupRuleExcess(group, limit);
            if (!excess.isEmpty())
                throw TMhRegError(1, 0, excess);
        }
        if (GroupsChanged) {
            for (const QString &g : GroupIds) {
                // With stored groups A and B and chosen groups B and C, only C is checked.
                if (m_storedGroupIds.contains(g, Qt::CaseInsensitive))
                    continue;
                const QString excess = groupRuleExcess(g, limit);
                if (!excess.isEmpty())
                    throw TMhRegError(1, 0, excess);
            }
        }
    }

    const QList<QPair<const char *, QVariant>> row = {
        {"Code", Code},
        {"Name", Name.trimmed()},
        {"Sex", Sex},
        {"Headship", Headship},
        {"Birthday", dateValue(Birthday)},
        {"InDate", dateValue(InDate)},
        {"OutDate", dateValue(OutDate)},
        {"Mobel", Mobel},
        {"TelHome", TelHome},
        {"IDCard", IDCard},
        {"CardNo", CardNo},
        {"RealAddress", RealAddress},
        {"OwnerOrgID", OwnerOrgID},
        {"OwnerOrgIDValues", OwnerOrgIDValues},
        {"LoginName", LoginName.trimmed()},
        {"Actived", Actived ? 1 : 0},
        {"IsMsgItem", IsMsgItem ? 1 : 0},
        {"IsSMSItem", IsSMSItem ? 1 : 0},
        {"SMSServer", SMSServer},
        {"CustomerField", CustomerField}};
    for (const auto &[name, value] : row)
        TEdRecordPost::SetValue(values, QString::fromLatin1(name), value);
    // The picture columns are written only after a change; otherwise an update does not touch
    // them.
    if (PictureChanged) {
        TEdRecordPost::SetValue(values, QStringLiteral("ImgFileGuid"), ImgFileGuid);
        TEdRecordPost::SetValue(values, QStringLiteral("ImgFileName"), ImgFileName);
    }
    if (m_new) {
        // The id has to exist before the membership rows below use it. m_new stays true, because
        // Save still needs it to choose between insert and update.
        ID = TEdRecordPost::NewRecordID();
        TEdRecordPost::SetValue(values, QStringLiteral("Pwd"), PwdStoredForm(initialPassword));
        TEdRecordPost::SetValue(values, QStringLiteral("SuperUser"), 0);
    }
    // Memberships are replaced as a whole, so the delete must come before the inserts. Going from
    // A and B to B and C posts one delete and two inserts; an empty list posts only the delete,
    // which leaves the user without groups.
    if (GroupsChanged) {
        auto *clear = new TDeleteInfoBase(QStringLiteral("s_mdgroup_user"));
        clear->Where().Filters().AddStrItem(QStringLiteral("UserID"), FilterOp::StrEqual, ID, FilterRel::And);
        posts.Add(clear);
        for (const QString &g : GroupIds) {
            auto *join = new TNewInfoBase(QStringLiteral("s_mdgroup_user"));
            join->SetName(TEdRecordPost::NewRecordID());
            join->InsertValues().Add(QStringLiteral("MdGroupID"), g);
            join->InsertValues().Add(QStringLiteral("UserID"), ID);
            posts.Add(join);
        }
    }
}

void TUserRecord::Save(const QString &initialPassword, const TGrantLimit &limit)
{
    // PrepareSave may assign an id and alter fields before a later step fails. Restoring this copy
    // makes a new user new again with a blank id, so the save can be repeated. The final read lies
    // outside the try block, since by then the transaction has succeeded.
    const TUserRecord before = *this;
    try {
        TRecordWrites writes(QStringLiteral("s_user"));
        PrepareSave(writes.Values, writes.Posts, initialPassword, limit);
        // The id is taken only after PrepareSave, which creates it for a new user.
        writes.ID = ID;
        writes.Display = Name.trimmed();
        PostRecordWrites(UserSheetId, m_new, writes);
    } catch (...) {
        *this = before;
        throw;
    }
    // The saved state becomes the stored one.
    *this = TUserRecord(ID);
}

// Works directly on the stored row, apart from any loaded record and without a history row. The
// caller's rank is checked before the statement is built.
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
