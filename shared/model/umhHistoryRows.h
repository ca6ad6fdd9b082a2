#pragma once

#include "mhExport.h"

#include <QDateTime>
#include <QString>
#include <memory>

class TMdSheet;
class TNewInfoBase;
class TParameList;
class TSqlInfo;
class TUserInfo;

// The history rows every write of a record leaves: its s_log row ("新增", "编辑", "删除", "所属人变更",
// "数据共享", "批量修改") and, for an owner change, the s_UserChange row that shares the log row's ID. One
// builder for the edit forms, the owner change, the record pages and the batch modify, so the rows agree.
class MH_EXPORT THistoryRow
{
public:
    // Now is the time of the write as "yyyy-MM-dd hh:mm:ss"; the ID is a new braced GUID.
    THistoryRow(const QString &type, const TMdSheet &sheet, const QString &recordId,
                const QString &displayValue, const TUserInfo &user, const QString &now);

    QString ID;
    QString Type;
    QString MdSheetID, MdSheetCaption;
    QString RecordID, DisplayValue;
    QString UserID, UserName, OrgID, OrgName;
    QString Now;
    // Written only when set.
    QString Remark;
    bool HasRemark = false;
    // RcLastModifyDate := Now as well.
    bool StampLastModify = false;

    void SetRemark(const QString &remark);

    // The columns of the row but ID (bare names), with their values.
    void FillValues(TParameList &values) const;
    // The insert of the row as a statement, and as a write description for the ledger.
    std::unique_ptr<TSqlInfo> InsertSql() const;
    std::unique_ptr<TNewInfoBase> NewInfo() const;
};

// The owner-change history row (s_UserChange) of a record moved from Old to New by User at Now; ID is the
// one of its s_log row.
MH_EXPORT std::unique_ptr<TSqlInfo> UserChangeInsert(const QString &id, const QString &mdSheetId,
                                                     const QString &recordId, const QString &oldUserId,
                                                     const QString &oldUserName, const QString &newUserId,
                                                     const QString &newUserName, const QString &remark,
                                                     const QString &now, const TUserInfo &user);

// "yyyy-MM-dd hh:mm:ss", the form of a date-time statement parameter.
MH_EXPORT QString HistoryTimeText(const QDateTime &time);
