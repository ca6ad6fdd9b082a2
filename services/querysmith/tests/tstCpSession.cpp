/*
 * Globals hold the database type and row count that ag_DBType and ag_PgRowCount return; nested
 * scopes restore them properly when they end in reverse order.
 */
#include "tstCpSession.h"

#include "mhExport.h"

namespace
{
int dbType = 0;
int rows = -1;
} // namespace

MH_EXTERN_C int ag_DBType()
{
    return dbType;
}

MH_EXTERN_C int ag_PgRowCount()
{
    return rows;
}

namespace tstsession
{

void Set(int type, int pgRowCount)
{
    dbType = type;
    rows = pgRowCount;
}

TScope::TScope(int type, int pgRowCount) : m_dbType(dbType), m_rows(rows)
{
    Set(type, pgRowCount);
}

TScope::~TScope()
{
    Set(m_dbType, m_rows);
}

} // namespace tstsession
