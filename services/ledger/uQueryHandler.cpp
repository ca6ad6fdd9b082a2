/*
 * A query goes from the filter through a compiler export to the session's executor, which fills
 * the caller's variant; GetSqlInfoByRcFilter stops after compiling and hands over the statement. A
 * temporary statement lives until Open returns.
 */
#include "uQueryHandler.h"

#include "querysmith.h"
#include "uLedgerSession.h"
#include "umhFilter.h"
#include "umhInfo.h"

void TQueryHd::Open(const TSqlInfo &statement, QVariant &data)
{
    ledgersession::Exec()->OpenQuery(statement, data);
}

void TQueryHd::GetCDSData(QVariant &data, TRcFilter &filter) const
{
    Open(*sc_SelectCp(filter), data);
}

void TQueryHd::GetRcGroupCDSData(QVariant &data, TRcGroupFilter &filter) const
{
    Open(*sc_RcGroupCp(filter), data);
}

void TQueryHd::GetRcAggData(QVariant &data, TRcFilter &filter) const
{
    Open(*sc_AggregateCp(filter), data);
}

std::unique_ptr<TSqlInfo> TQueryHd::GetSqlInfoByRcFilter(TRcFilter &filter) const
{
    return sc_SelectCp(filter);
}
