/*
 * Builds the log rows that go with a record's write, either as a bound statement or as a write
 * description. The THistoryRow constructor captures sheet, record, user and time; a remark or
 * last-modify stamp must be set before InsertSql or NewInfo is called, since both read the fields
 * at that moment. Both take their columns from FillValues, so the two forms carry the same values.
 * UserChangeInsert stands apart: it fills a second table and gets its row ID from the caller.
 */
#include "umhHistoryRows.h"

#include "TMdSheet.h"
#include "TUserInfo.h"
#include "umhInfo.h"
#include "umhNudInfo.h"

#include <QDateTime>
#include <QStringList>
#include <QUuid>

// The ID is fixed here, so InsertSql and NewInfo describe the same row; running both would insert
// one ID twice.
THistoryRow::THistoryRow(const QString &type, const TMdSheet &sheet, const QString &recordId,
                         const QString &displayValue, const TUserInfo &user, const QString &now)
    : ID(QUuid::createUuid().toString(QUuid::WithBraces).toUpper()), Type(type), MdSheetID(sheet.ID),
      MdSheetCaption(sheet.GetCaption()), RecordID(recordId), DisplayValue(displayValue), UserID(user.ID),
      UserName(user.Name), OrgID(user.OrgID), OrgName(user.OrgName), Now(now)
{
}

// The flag, not the text, decides whether the column is written, so an empty remark set here still
// counts.
void THistoryRow::SetRemark(const QString &remark)
{
    Remark = remark;
    HasRemark = true;
}

// ID is left to the callers, which place it differently. Add raises on a name already in the list,
// so the list must not hold these columns yet.
void THistoryRow::FillValues(TParameList &v) const
{
    v.Add(QStringLiteral("Type"), Type);
    v.Add(QStringLiteral("MstRcMDSheetID"), MdSheetID);
    v.Add(QStringLiteral("MstRcMdSheetIDValues"), MdSheetCaption);
    v.Add(QStringLiteral("MstRCID"), RecordID);
    v.Add(QStringLiteral("MstRCIDValue"), DisplayValue);
    v.Add(QStringLiteral("OwnerOrgID"), OrgID);
    v.Add(QStringLiteral("OwnerOrgIDValues"), OrgName);
    v.Add(QStringLiteral("OwnerUserId"), UserID);
    v.Add(QStringLiteral("OwnerUserIdValues"), UserName);
    v.Add(QStringLiteral("RcReadOnly"), 0);
    v.Add(QStringLiteral("Protected"), 0);
    v.Add(QStringLiteral("RcRule"), 2);
    v.Add(QStringLiteral("CreateDate"), Now);
    if (StampLastModify)
        v.Add(QStringLiteral("RcLastModifyDate"), Now);
    if (HasRemark)
        v.Add(QStringLiteral("Remark"), Remark);
}

std::unique_ptr<TSqlInfo> THistoryRow::InsertSql() const
{
    TParameList values;
    FillValues(values);
    QStringList columns{QStringLiteral("ID")};
    QStringList marks{QStringLiteral(":ID")};
    auto sql = std::make_unique<TSqlInfo>();
    TParameList &params = *sql->GetParams();
    params.Add(QStringLiteral(":ID"), ID);
    // One pass keeps columns and marks in step: Type yields column Type, mark :Type and parameter
    // ":Type". Names become SQL text, while values are only bound.
    for (int i = 0; i < values.Count(); ++i) {
        const TParame *item = values.GetItem(i);
        columns << item->Name();
        marks << QLatin1Char(':') + item->Name();
        params.Add(QLatin1Char(':') + item->Name(), item->Value());
    }
    sql->SetSql(QStringLiteral("Insert Into s_log (%1) values (%2)")
                    .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    return sql;
}

std::unique_ptr<TNewInfoBase> THistoryRow::NewInfo() const
{
    auto log = std::make_unique<TNewInfoBase>(QStringLiteral("s_log"));
    // The description's name carries the row ID; left empty, the ledger would make another one and
    // an s_UserChange row using this ID would no longer match.
    log->SetName(ID);
    FillValues(log->InsertValues());
    return log;
}

std::unique_ptr<TSqlInfo> UserChangeInsert(const QString &id, const QString &mdSheetId,
                                           const QString &recordId, const QString &oldUserId,
                                           const QString &oldUserName, const QString &newUserId,
                                           const QString &newUserName, const QString &remark,
                                           const QString &now, const TUserInfo &user)
{
    auto change = std::make_unique<TSqlInfo>(QStringLiteral(
        "Insert Into s_UserChange (ID,MdSheetId,RcID,OldUserID,CurrUserID,OldUserIDValues,CurrUserIDValues,"
        "Remark,ChangeDate,CreateUserID,CreateUserIDValues) VALUES "
        "(:ID,:MdSheetId,:RcID,:OldUserID,:CurrUserID,"
        ":OldUserIDValues,:CurrUserIDValues,:Remark,:ChangeDate,:CreateUserID,:CreateUserIDValues)"));
    // Each name needs its colon and must match a placeholder above. The Curr columns take the new
    // owner; the Create columns take the user making the change.
    TParameList &c = *change->GetParams();
    c.Add(QStringLiteral(":ID"), id);
    c.Add(QStringLiteral(":MdSheetId"), mdSheetId);
    c.Add(QStringLiteral(":RcID"), recordId);
    c.Add(QStringLiteral(":OldUserID"), oldUserId);
    c.Add(QStringLiteral(":CurrUserID"), newUserId);
    c.Add(QStringLiteral(":OldUserIDValues"), oldUserName);
    c.Add(QStringLiteral(":CurrUserIDValues"), newUserName);
    c.Add(QStringLiteral(":Remark"), remark);
    c.Add(QStringLiteral(":ChangeDate"), now);
    c.Add(QStringLiteral(":CreateUserID"), user.ID);
    c.Add(QStringLiteral(":CreateUserIDValues"), user.Name);
    return change;
}

QString HistoryTimeText(const QDateTime &time)
{
    // Without an am/pm mark hh runs from 00 to 23, so 3:05 pm gives 15:05:00; an invalid time
    // gives an empty string.
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
