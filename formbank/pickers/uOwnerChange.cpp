#include "uOwnerChange.h"

#include "IDBExec.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "TUserInfo.h"
#include "mhOpenDataSet.h"
#include "mhSqlNames.h"
#include "umhInfo.h"

#include <QUuid>

TOwnerChange::TOwnerChange(std::shared_ptr<IDBExec> exec, const TMdSheet &sheet, const QString &recordId,
                           const QString &displayValue)
    : m_exec(std::move(exec)), m_sheet(sheet), m_recordId(recordId), m_displayValue(displayValue)
{
}

void TOwnerChange::Load()
{
    const QString table = RequireSqlName(m_sheet.GetDtName());
    TClientDataSet row;
    if (!m_recordId.trimmed().isEmpty())
        row = OpenDataSet(
            *m_exec,
            QStringLiteral("select OwnerUserID, OwnerUserIDValues from %1 where ID = :ID").arg(table),
            {{QStringLiteral(":ID"), m_recordId}});
    if (row.IsEmpty())
        throw TMhRegError(1, 0, QStringLiteral("记录尚未保存，不能变更所属人员"));
    OldOwnerID = row.AsString(QStringLiteral("OwnerUserID"));
    OldOwnerName = row.AsString(QStringLiteral("OwnerUserIDValues"));
    m_loaded = true;
}

void TOwnerChange::SetNewOwner(const QString &userId, const QString &name, const QString &orgId,
                               const QString &orgName)
{
    if (userId.compare(OldOwnerID, Qt::CaseInsensitive) == 0)
        throw TMhRegError(1, 0, QStringLiteral("选择人员与原人员相同，请重新选择或放弃变更"));
    NewOwnerID = userId;
    NewOwnerName = name;
    NewOwnerOrgID = orgId;
    NewOwnerOrgName = orgName;
}

QString TOwnerChange::Apply(const QString &remark, const TUserInfo &user)
{
    if (!m_loaded)
        Load();
    if (NewOwnerID.trimmed().isEmpty())
        throw TMhRegError(1, 0, QStringLiteral("请选择变更后人员"));
    const QString table = RequireSqlName(m_sheet.GetDtName());
    const QString id = QUuid::createUuid().toString().toUpper();
    // One clock for both history rows: the server's.
    const QString now = m_exec->GetServerTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));

    TSqlInfoList list;
    auto *change = new TSqlInfo(QStringLiteral(
        "Insert Into s_UserChange (ID,MdSheetId,RcID,OldUserID,CurrUserID,OldUserIDValues,CurrUserIDValues,"
        "Remark,ChangeDate,CreateUserID,CreateUserIDValues) VALUES "
        "(:ID,:MdSheetId,:RcID,:OldUserID,:CurrUserID,"
        ":OldUserIDValues,:CurrUserIDValues,:Remark,:ChangeDate,:CreateUserID,:CreateUserIDValues)"));
    list.Add(change);
    TParameList &c = *change->GetParams();
    c.Add(QStringLiteral(":ID"), id);
    c.Add(QStringLiteral(":MdSheetId"), m_sheet.ID);
    c.Add(QStringLiteral(":RcID"), m_recordId);
    c.Add(QStringLiteral(":OldUserID"), OldOwnerID);
    c.Add(QStringLiteral(":CurrUserID"), NewOwnerID);
    c.Add(QStringLiteral(":OldUserIDValues"), OldOwnerName);
    c.Add(QStringLiteral(":CurrUserIDValues"), NewOwnerName);
    c.Add(QStringLiteral(":Remark"), remark);
    c.Add(QStringLiteral(":ChangeDate"), now);
    c.Add(QStringLiteral(":CreateUserID"), user.ID);
    c.Add(QStringLiteral(":CreateUserIDValues"), user.Name);

    // The record moves only from the owner it was read with.
    const QString from = OldOwnerID.isEmpty() ? QStringLiteral("(OwnerUserID is null or OwnerUserID = '')")
                                              : QStringLiteral("OwnerUserID = :OldOwnerUserID");
    auto *owner =
        new TSqlInfo(QStringLiteral("Update %1 set OwnerUserID = :OwnerUserID,"
                                    "OwnerUserIDValues = :OwnerUserIDValues,OwnerOrgId = :OwnerOrgId,"
                                    "OwnerOrgIdValues = :OwnerOrgIdValues where ID = :RcID and %2")
                         .arg(table, from));
    owner->SetMinRowsAffected(1);
    list.Add(owner);
    TParameList &o = *owner->GetParams();
    o.Add(QStringLiteral(":OwnerUserID"), NewOwnerID);
    o.Add(QStringLiteral(":OwnerUserIDValues"), NewOwnerName);
    o.Add(QStringLiteral(":OwnerOrgId"), NewOwnerOrgID);
    o.Add(QStringLiteral(":OwnerOrgIdValues"), NewOwnerOrgName);
    o.Add(QStringLiteral(":RcID"), m_recordId);
    if (!OldOwnerID.isEmpty())
        o.Add(QStringLiteral(":OldOwnerUserID"), OldOwnerID);

    auto *log = new TSqlInfo(QStringLiteral(
        "Insert Into s_log (ID,Type,MstRcMDSheetID,MstRcMdSheetIDValues,MstRCID,MstRCIDValue,OwnerOrgID,"
        "OwnerOrgIDValues,OwnerUserId,OwnerUserIdValues,RcReadOnly,Protected,RcRule,CreateDate,Remark) "
        "values "
        "(:ID,:Type,:MstRcMDSheetID,:MstRcMdSheetIDValues,:MstRCID,:MstRCIDValue,:OwnerOrgID,:"
        "OwnerOrgIDValues,"
        ":OwnerUserId,:OwnerUserIdValues,:RcReadOnly,:Protected,:RcRule,:CreateDate,:Remark)"));
    list.Add(log);
    TParameList &l = *log->GetParams();
    l.Add(QStringLiteral(":ID"), id);
    l.Add(QStringLiteral(":Type"), QStringLiteral("所属人变更"));
    l.Add(QStringLiteral(":MstRcMDSheetID"), m_sheet.ID);
    l.Add(QStringLiteral(":MstRcMdSheetIDValues"), m_sheet.GetCaption());
    l.Add(QStringLiteral(":MstRCID"), m_recordId);
    l.Add(QStringLiteral(":MstRCIDValue"), m_displayValue);
    l.Add(QStringLiteral(":OwnerOrgID"), user.OrgID);
    l.Add(QStringLiteral(":OwnerOrgIDValues"), user.OrgName);
    l.Add(QStringLiteral(":OwnerUserId"), user.ID);
    l.Add(QStringLiteral(":OwnerUserIdValues"), user.Name);
    l.Add(QStringLiteral(":RcReadOnly"), 0);
    l.Add(QStringLiteral(":Protected"), 0);
    l.Add(QStringLiteral(":RcRule"), 2);
    l.Add(QStringLiteral(":CreateDate"), now);
    l.Add(QStringLiteral(":Remark"),
          QStringLiteral("原所属人员:%1;变更后人员:%2").arg(OldOwnerName, NewOwnerName));

    m_exec->ExecTransaction(list);
    OldOwnerID = NewOwnerID;
    OldOwnerName = NewOwnerName;
    return id;
}
