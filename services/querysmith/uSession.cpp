#include "uSession.h"

#include "corehub.h"

namespace qssession
{

int DBType()
{
    return ag_DBType();
}

int PgRowCount()
{
    return ag_PgRowCount();
}

} // namespace qssession
