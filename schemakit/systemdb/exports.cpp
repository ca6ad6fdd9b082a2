// Exported entry point of the system database builder (part of libschemakit).
#include "mdhSystemDb.h"

#include "TSystemDbBuilder.h"

MH_EXTERN_C void mdh_EnsureSystemDB(const std::shared_ptr<IReservoir> &pool, const QString &adminPassword)
{
    TSystemDbBuilder(pool).Ensure(adminPassword);
}
