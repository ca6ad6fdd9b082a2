/*
 * Stores one setting by trying an update first and inserting a row only when the update reports no
 * affected row.
 */
#include "umhUserMdConfig.h"

#include "IDBExec.h"
#include "ISessionServices.h"
#include "mhSqlNames.h"
#include "umhInfo.h"

#include <QUuid>

bool SaveUserMdConfig(const QString &column, const QString &userId, const QString &mdSheetId,
                      const QString &value)
{
    // A column name cannot be bound, so it is checked before it is joined into both statements;
    // the value and the keys are bound.
    const QString &name = RequireSqlName(column);
    const std::shared_ptr<IDBExec> db = SessionServices()->DbExec();
    TSqlInfo update("update s_user_md_config set " + name +
                    " = :Value where (UserID = :UserID) and (MdSheetID = :MdSheetID)");
    update.GetParams()->Add(QStringLiteral(":Value"), value);
    update.GetParams()->Add(QStringLiteral(":UserID"), userId);
    update.GetParams()->Add(QStringLiteral(":MdSheetID"), mdSheetId);
    if (db->ExecSql(update) > 0)
        return true;
    TSqlInfo insert("insert into s_user_md_config (ID, UserID, MdSheetID, " + name +
                    ") values (:ID, :UserID, :MdSheetID, :Value)");
    // Only a new row needs an ID; the update finds its row by UserID and MdSheetID.
    insert.GetParams()->Add(QStringLiteral(":ID"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
    insert.GetParams()->Add(QStringLiteral(":UserID"), userId);
    insert.GetParams()->Add(QStringLiteral(":MdSheetID"), mdSheetId);
    insert.GetParams()->Add(QStringLiteral(":Value"), value);
    return db->ExecSql(insert) > 0;
}
