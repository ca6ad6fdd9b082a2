// Exported entry points of libbusiness.
#include "business.h"

#include "ledger.h"
#include "mhDataSet.h"
#include "mhExport.h"
#include "mhRecordEditProcs.h"
#include "uLedger.h"
#include "uRuleHandler.h"
#include "umhFilter.h"

#include <type_traits>

namespace
{

// Takes over a new filter of the right kind and hands it back ready to run. Assign has to come
// before AddRuleFilters, which brackets the conditions it finds and then adds the rights. The
// filter type is a template parameter so that a group filter stays one.
template <class F> std::unique_ptr<F> ruledCopy(std::unique_ptr<F> copy, const TRcFilter &filter)
{
    copy->Assign(filter);
    // Held in a local so the handler outlives the ledger's use of it, even if the instance is
    // replaced meanwhile.
    const std::shared_ptr<TRuleHandler> rules = TRuleHandler::Instance();
    TLedger(*rules).AddRuleFilters(*copy);
    return copy;
}

std::unique_ptr<TRcFilter> ruledCopy(const TRcFilter &filter)
{
    return ruledCopy(std::make_unique<TRcFilter>(filter.DBTableName()), filter);
}

} // namespace

MH_EXTERN_C void bs_GetRuleHandler(std::shared_ptr<IRuleHandle> &handler)
{
    handler = TRuleHandler::Instance();
}

MH_EXTERN_C bool bs_VerifyOpCtr(int mdId, int opCtrId)
{
    return TRuleHandler::Instance()->VerifyOpCtr(mdId, opCtrId);
}
// Callers use the export through this pointer type, so a changed signature has to fail the build.
static_assert(std::is_same_v<decltype(&bs_VerifyOpCtr), TBsVerifyOpCtrProc>);

MH_EXTERN_C void bs_GetQryDepUserIds(const QString &mdSheetId, QString &deptIds, QString &userIds)
{
    QStringList depts, users;
    TRuleHandler::Instance()->QryDepUserIds(mdSheetId, depts, users);
    deptIds = TRuleHandler::QuotedIds(depts);
    userIds = TRuleHandler::QuotedIds(users);
}

MH_EXTERN_C void bs_GetCDS(QVariant &data, const TRcFilter &filter, bool byLastModify)
{
    const std::unique_ptr<TRcFilter> copy = ruledCopy(filter);
    if (byLastModify)
        copy->OrderBys().Add("RcLastModifyDate", otDesc);
    // Comes last to break ties, so rows equal in the other orders keep a fixed sequence from page
    // to page.
    copy->OrderBys().Add("serial", otDesc);
    Rc_GetCDSData(data, *copy);
}

MH_EXTERN_C void bs_GetGroupCDS(QVariant &data, const TRcGroupFilter &filter)
{
    // The group fields go in through the constructor because ruledCopy sees the source only as a
    // TRcFilter.
    auto copy = ruledCopy(std::make_unique<TRcGroupFilter>(filter.MdSheetID(), filter.RcIdentifier(),
                                                           filter.DBTableName(), filter.GroupFields(),
                                                           filter.PageIndex(), filter.Rule()),
                          filter);
    Rc_GetRcGroupCDSData(data, *copy);
}

MH_EXTERN_C int bs_GetRcCount(const TRcFilter &filter)
{
    auto copy = std::make_unique<TRcFilter>(filter.DBTableName());
    copy->Assign(filter);
    // The count must be the only column, as it is read from row 0, column 0; an empty result
    // counts as 0.
    copy->SelectFields().Clear();
    // The rows themselves: SQLite reads every row for a count of a column, an index alone for this.
    copy->SelectFields().Add(QString(), QStringLiteral("aCount"), 1);
    TLedger(*TRuleHandler::Instance()).AddRuleFilters(*copy);
    QVariant data;
    Rc_GetRcAggData(data, *copy);
    TClientDataSet ds;
    ds.SetData(data);
    return ds.RecordCount() > 0 && ds.FieldCount() > 0 ? ds.RowValue(0, 0).toInt() : 0;
}

MH_EXTERN_C std::unique_ptr<TSqlInfo> bs_GetSqlInfoByRcFilter(const TRcFilter &filter)
{
    return Rc_GetSqlInfoByRcFilter(*ruledCopy(filter));
}
