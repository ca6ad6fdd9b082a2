/*
 * Moves a record to another owner and logs the move. Load reads the present owner, SetNewOwner
 * checks and stores the new one, and Apply runs the change entry, the record's update and the
 * history row as one transaction. The owner read by Load is also the condition of the update, so a
 * record whose owner has changed in the meantime is not overwritten.
 */
#include "uOwnerChange.h"

#include "IDBExec.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "TUserInfo.h"
#include "mhOpenDataSet.h"
#include "mhSqlNames.h"
#include "umhHistoryRows.h"
#include "umhInfo.h"

TOwnerChange::TOwnerChange(std::shared_ptr<IDBExec> exec, const TMdSheet &sheet, const QString &recordId,
                           const QString &displayValue)
    : m_exec(std::move(exec)), m_sheet(sheet), m_recordId(recordId), m_displayValue(displayValue)
{
}

void TOwnerChange::Load()
{
    // A table name cannot be a bound parameter and goes into the SQL text itself, hence the name
    // check; the record id is bound.
    const QString table = RequireSqlName(m_sheet.GetDtName());
    TClientDataSet row;
    if (!m_recordId.trimmed().isEmpty())
        row = OpenDataSet(
            *m_exec,
            QStringLiteral("select OwnerUserID, OwnerUserIDValues from %1 where ID = :ID").arg(table),
            {{QStringLiteral(":ID"), m_recordId}});
    // Catches both a blank record id, for which no query is run, and an id without a row.
    if (row.IsEmpty())
        throw TMhRegError(1, 0, QStringLiteral("记录尚未保存，不能变更所属人员"));
    OldOwnerID = row.AsString(QStringLiteral("OwnerUserID"));
    OldOwnerName = row.AsString(QStringLiteral("OwnerUserIDValues"));
    m_loaded = true;
}

void TOwnerChange::SetNewOwner(const QString &userId, const QString &name, const QString &orgId,
                               const QString &orgName)
{
    // Compares with the owner read by Load, so Load has to run first for this test to mean
    // anything.
    if (userId.compare(OldOwnerID, Qt::CaseInsensitive) == 0)
        throw TMhRegError(1, 0, QStringLiteral("选择人员与原人员相同，请重新选择或放弃变更"));
    NewOwnerID = userId;
    NewOwnerName = name;
    NewOwnerOrgID = orgId;
    NewOwnerOrgName = orgName;
}

QString TOwnerChange::Apply(const QString &remark, const TUserInfo &user)
{
    // Reads the old owner if the caller has not, as both the log and the update condition need it.
    if (!m_loaded)
        Load();
    if (NewOwnerID.trimmed().isEmpty())
        throw TMhRegError(1, 0, QStringLiteral("请选择变更后人员"));
    const QString table = RequireSqlName(m_sheet.GetDtName());
    // One clock for both history rows: the server's.
    const QString now = HistoryTimeText(m_exec->GetServerTime());
    THistoryRow log(QStringLiteral("所属人变更"), m_sheet, m_recordId, m_displayValue, user, now);
    // The two-argument form of arg fills both places in one pass, so a %2 inside the old name is
    // not replaced.
    log.SetRemark(QStringLiteral("原所属人员:%1;变更后人员:%2").arg(OldOwnerName, NewOwnerName));
    // This one id serves the change entry and the history row, and is returned to the caller.
    const QString &id = log.ID;

    TSqlInfoList list;
    list.Add(UserChangeInsert(id, m_sheet.ID, m_recordId, OldOwnerID, OldOwnerName, NewOwnerID, NewOwnerName,
                              remark, now, user)
                 .release());

    // The record moves only from the owner it was read with.
    const QString from = OldOwnerID.isEmpty() ? QStringLiteral("(OwnerUserID is null or OwnerUserID = '')")
                                              : QStringLiteral("OwnerUserID = :OldOwnerUserID");
    auto *owner =
        new TSqlInfo(QStringLiteral("Update %1 set OwnerUserID = :OwnerUserID,"
                                    "OwnerUserIDValues = :OwnerUserIDValues,OwnerOrgId = :OwnerOrgId,"
                                    "OwnerOrgIdValues = :OwnerOrgIdValues where ID = :RcID and %2")
                         .arg(table, from));
    // An update that matches no row, because the record is gone or has another owner, must not
    // pass as success.
    owner->SetMinRowsAffected(1);
    list.Add(owner);
    TParameList &o = *owner->GetParams();
    o.Add(QStringLiteral(":OwnerUserID"), NewOwnerID);
    o.Add(QStringLiteral(":OwnerUserIDValues"), NewOwnerName);
    o.Add(QStringLiteral(":OwnerOrgId"), NewOwnerOrgID);
    o.Add(QStringLiteral(":OwnerOrgIdValues"), NewOwnerOrgName);
    o.Add(QStringLiteral(":RcID"), m_recordId);
    // Bound only when the condition above contains the parameter.
    if (!OldOwnerID.isEmpty())
        o.Add(QStringLiteral(":OldOwnerUserID"), OldOwnerID);
    list.Add(log.InsertSql().release());

    m_exec->ExecTransaction(list);
    // Follows the transaction, so an error there leaves the old owner in place; after success a
    // further change starts from the new one.
    OldOwnerID = NewOwnerID;
    OldOwnerName = NewOwnerName;
    return id;
}
