// Exported entry points of libschemakit.
#include "schemakit.h"

#include "ISessionServices.h"
#include "TDbMySqlHd.h"
#include "TDbSqliteHd.h"
#include "TSchemakit.h"
#include "uSyncSession.h"

std::shared_ptr<TDbHdBase> NewDbHd(quint8 kind, std::shared_ptr<IReservoir> pool)
{
    // The system database is built on a pool of its own before any session starts.
    const std::shared_ptr<ISessionServices> session = SessionServicesOrNull();
    // Without a session the handler gets an empty user key.
    const QString userKey = session ? session->CurrUser().UserKey : QString();
    switch (kind) {
    case 1:
        return std::make_shared<TDbSqliteHd>(std::move(pool), userKey);
    case 2:
        return std::make_shared<TDbMySqlHd>(std::move(pool), userKey);
    default:
        return nullptr;
    }
}

std::shared_ptr<TDbHdBase> NewDbHd(quint8 kind)
{
    // Checked before the pool is made, so an unknown kind creates no session pool only to drop it
    // again.
    if (kind != 1 && kind != 2)
        return nullptr;
    return NewDbHd(kind, CreateSessionReservoir(kind));
}

MH_EXTERN_C void mdh_GetDbHd(std::shared_ptr<IDbHd> &hd, quint8 kind)
{
    // An unknown kind leaves hd null, replacing whatever it held, so callers have to test it.
    hd = NewDbHd(kind);
}

MH_EXTERN_C bool mdh_CreateDBTableByMs(TMdSheet &sheet)
{
    return TSchemakit().CreateTableBySheet(sheet);
}

MH_EXTERN_C void mdh_CreateMdSheetByDT(QString &sheetID, const QString &tableName)
{
    TSchemakit().CreateSheetByTable(tableName, sheetID);
}

MH_EXTERN_C bool mdh_SynSvcDBStructToLocal(const std::shared_ptr<ISyncProgress> &progress)
{
    // The run borrows the raw pointer while the caller's shared pointer keeps it alive; it may be
    // null. True means the run reached its end, and an exception passes through to the caller. The
    // two record runs below behave alike.
    TSchemakit().SyncServerStructToLocal(progress.get());
    return true;
}

MH_EXTERN_C bool mdh_SynSvcRcToLocal(const std::shared_ptr<ISyncProgress> &progress)
{
    TSchemakit().SyncServerRecordsToLocal(progress.get());
    return true;
}

MH_EXTERN_C bool mdh_SynLocalRcSvc(const std::shared_ptr<ISyncProgress> &progress)
{
    TSchemakit().SyncLocalRecordsToServer(progress.get());
    return true;
}
