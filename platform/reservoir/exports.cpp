// Exported entry points of libreservoir.
#include "mhExport.h"

#include "TAdoPool.h"
#include "TSocketPool.h"

// A pool of database connections (the stand-alone SQLite file or a MariaDB server), inactive and without
// settings until the caller gives it a template and activates it.
MH_EXTERN_C void CreateAdoPool(std::shared_ptr<IReservoir> &pool)
{
    pool = std::make_shared<TAdoPool>();
}

// A pool of socket connections to the application server, inactive until set up like the other.
MH_EXTERN_C void CreateSocketPool(std::shared_ptr<IReservoir> &pool)
{
    pool = std::make_shared<TSocketPool>();
}
