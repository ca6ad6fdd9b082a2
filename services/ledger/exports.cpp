// Exported entry points of libledger.
#include "ledger.h"

#include "uNudHandler.h"
#include "uQueryHandler.h"
#include "umhInfo.h"

// The handler is a temporary that ends with the call, so an ID made for an insert survives in info
// alone.
MH_EXTERN_C int Nud_Post(TNudInfoBase &info)
{
    return TNudHandler().Post(info);
}

// Compiling changes the list's items: an insert gets the ID as its first value and its Name set.
MH_EXTERN_C int Nud_TransactionExec(TNUDInfoList &list)
{
    return TNudHandler().TransactionExec(list);
}

MH_EXTERN_C void Rc_GetCDSData(QVariant &data, TRcFilter &filter)
{
    TQueryHd().GetCDSData(data, filter);
}

MH_EXTERN_C void Rc_GetRcGroupCDSData(QVariant &data, TRcGroupFilter &filter)
{
    TQueryHd().GetRcGroupCDSData(data, filter);
}

MH_EXTERN_C void Rc_GetRcAggData(QVariant &data, TRcFilter &filter)
{
    TQueryHd().GetRcAggData(data, filter);
}

MH_EXTERN_C std::unique_ptr<TSqlInfo> Rc_GetSqlInfoByRcFilter(TRcFilter &filter)
{
    return TQueryHd().GetSqlInfoByRcFilter(filter);
}
