/*
 * Describes or replaces a table directly on the session's database. Each call fetches the
 * session's pool, picks the dialect by the pool's database type and runs on an executor made from
 * that same pool.
 */
#include "TLocalCom.h"

#include "TDbDialect.h"
#include "mhDataSet.h"
#include "tablegate.h"
#include "uSyncSession.h"
#include "uTableRecords.h"

namespace
{

std::shared_ptr<IDBExec> poolExec(const std::shared_ptr<IReservoir> &pool)
{
    std::shared_ptr<IDBExec> exec;
    dh_GetLocalDBExec(exec, pool);
    return exec;
}

} // namespace

void TLocalCom::CreateTableXml(const QString &tableName, QDomDocument &xml)
{
    const std::shared_ptr<IReservoir> pool = SessionPool();
    xml = TDbDialect::ForDBType(pool->GetDBType()).WriteTableXml(*poolExec(pool), tableName);
}

bool TLocalCom::SyncRecords(const QString &tableName, const QVariant &data)
{
    TClientDataSet rows;
    rows.SetData(data);
    const std::shared_ptr<IReservoir> pool = SessionPool();
    ReplaceTableRecords(*poolExec(pool), TDbDialect::ForDBType(pool->GetDBType()), tableName, rows);
    // A failure leaves by exception, so returning at all means success.
    return true;
}
