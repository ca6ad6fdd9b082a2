#pragma once

#include "mhExport.h"

#include <QVariant>
#include <memory>

class TNudInfoBase;
class TNUDInfoList;
class TRcFilter;
class TRcGroupFilter;
class TSqlInfo;

// The one road from a description to the database: each call compiles with querysmith in the session's
// dialect and runs the statement on the session's executor, taken afresh at every call. Nothing is
// kept between calls; the descriptions stay the caller's. Errors of the compiler and of the executor reach
// the caller unchanged; without an executor (no session) the calls raise TMhRegError 1.

// Runs one insert (NudType 0), update (1), delete (2), insert or update (3) or own statement (4): the rows matched, -1 when the kind is unknown
// (nothing runs then); a statement the database refuses raises TMhRegError 302 with its message. An insert writes the record ID as its first column: the
// description's Name, or a new GUID text with braces that is stored into Name. Values already holding a
// column ID raise TMhRegError 305 "[ID]" before anything runs.
MH_EXTERN_C int Nud_Post(TNudInfoBase &info);
// Runs the descriptions in list order in one transaction: the executor's result, 1 when committed; a
// failing statement rolls back the whole list (the executor raises TMhRegError 302). A list holding an
// unknown kind runs nothing and gives 0.
MH_EXTERN_C int Nud_TransactionExec(TNUDInfoList &list);

// Data receives a data packet (TClientDataSet::SetData): the page of records, the counts per group value
// (aCount first, then the group fields) and the one row of aggregates.
MH_EXTERN_C void Rc_GetCDSData(QVariant &data, TRcFilter &filter);
MH_EXTERN_C void Rc_GetRcGroupCDSData(QVariant &data, TRcGroupFilter &filter);
MH_EXTERN_C void Rc_GetRcAggData(QVariant &data, TRcFilter &filter);
// The paged select, not run; the statement belongs to the caller.
MH_EXTERN_C std::unique_ptr<TSqlInfo> Rc_GetSqlInfoByRcFilter(TRcFilter &filter);
