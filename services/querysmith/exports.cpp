// Exported entry points of libquerysmith.
#include "querysmith.h"

#include "uCpHandler.h"
#include "uInfo.h"
#include "uQuerysmith.h"
#include "uSqlFun.h"
#include "umhFilter.h"
#include "umhNudInfo.h"

MH_EXTERN_C std::unique_ptr<TSqlInfo> sc_SelectCp(TFilterBase &filter)
{
    return TselectCp().Compile(filter);
}

MH_EXTERN_C std::unique_ptr<TSqlInfo> sc_RcGroupCp(TRcGroupFilter &filter)
{
    return TRcGroupCP().Compile(filter);
}

MH_EXTERN_C std::unique_ptr<TSqlInfo> sc_AggregateCp(TFilterBase &filter)
{
    return TAggregateCp().Compile(filter);
}

MH_EXTERN_C std::unique_ptr<TSqlInfo> sc_InsertCp(TNudInfoBase &description)
{
    return TInsertCp().Compile(description);
}

MH_EXTERN_C std::unique_ptr<TSqlInfo> sc_UpsertCp(TNudInfoBase &description)
{
    return TUpsertCp().Compile(description);
}

MH_EXTERN_C std::unique_ptr<TSqlInfo> sc_UpdateCp(TNudInfoBase &description)
{
    return TUpdateCp().Compile(description);
}

MH_EXTERN_C std::unique_ptr<TSqlInfo> sc_DeleteCp(TNudInfoBase &description)
{
    return TDeleteCp().Compile(description);
}

// Runs a single clause builder with no compiler around it: a work record made from the alias
// collects the parameters, while the condition goes straight into the caller's string.
MH_EXTERN_C void sc_CreatFilterStr(QString &text, const QString &alias, TFilterItemBase &item,
                                   TParameList &params)
{
    const std::shared_ptr<ICpHandler> handler = CreateCpHandler();
    TCpInfo info(alias);
    // For a kind the dialect does not know, text still holds what the caller passed in.
    handler->BuildFilterStr(alias, item, text, info);
    // Without this check an item that made no parameters would wipe the ones the caller already
    // had.
    if (info.Params.Count() > 0)
        params.Assign(info.Params);
}

// Replaces whatever the caller's pointer held, giving up its share in the old object.
MH_EXTERN_C void Sc_fun(std::shared_ptr<ISqlFun> &fun)
{
    fun = CreateSqlFun();
}
