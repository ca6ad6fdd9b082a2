/*
 * Each call looks the session up anew and, while none is registered, answers dbtNone or -1 instead
 * of failing.
 */
#include "uSession.h"

#include "IReservoir.h"
#include "ISessionServices.h"

namespace qssession
{

int DBType()
{
    const std::shared_ptr<ISessionServices> session = SessionServicesOrNull();
    return session ? session->DBType() : dbtNone;
}

int PgRowCount()
{
    const std::shared_ptr<ISessionServices> session = SessionServicesOrNull();
    return session ? session->PageRowCount() : -1;
}

} // namespace qssession
