#pragma once

#include "mhExport.h"

#include <QString>
#include <memory>

class IDBExec;
class TMdSheet;
class TUserInfo;

// Moving one stored record of a sheet to another owner, without widgets: the owner history row
// (s_UserChange), the record's owner columns and its "所属人变更" history row in s_log, written in one
// transaction at the server's time. The record must be stored; the change names the owner it starts from,
// so a record another user moved meanwhile is not moved again.
class MH_EXPORT TOwnerChange
{
public:
    TOwnerChange(std::shared_ptr<IDBExec> exec, const TMdSheet &sheet, const QString &recordId,
                 const QString &displayValue);

    // Reads the record's owner. A record that is not stored (no id, or no row) raises TMhRegError.
    void Load();

    QString OldOwnerID, OldOwnerName;
    QString NewOwnerID, NewOwnerName, NewOwnerOrgID, NewOwnerOrgName;

    // The picked user becomes the new owner; the present owner raises "选择人员与原人员相同，请重新选择或放弃
    // 变更" and keeps the earlier choice.
    void SetNewOwner(const QString &userId, const QString &name, const QString &orgId,
                     const QString &orgName);

    // Writes the change by User with the remark. No new owner raises "请选择变更后人员"; a failed or stale
    // write raises TMhRegError 302 and leaves everything as it was. Returns the id the two history rows
    // share.
    QString Apply(const QString &remark, const TUserInfo &user);

private:
    std::shared_ptr<IDBExec> m_exec;
    const TMdSheet &m_sheet;
    QString m_recordId;
    QString m_displayValue;
    bool m_loaded = false;
};
