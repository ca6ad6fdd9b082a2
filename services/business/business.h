#pragma once

#include "mhExport.h"

#include <QString>
#include <QVariant>
#include <memory>

class IRuleHandle;
class TRcFilter;
class TRcGroupFilter;
class TSqlInfo;

// The current user's rights. The query exports work on a copy of the caller's filter, which stays
// unchanged: the copy's own conditions are bracketed, then the record identifier and (when the filter asks
// for rules) the rights conditions are added, and the ledger runs it. Before the first LoadRules of the
// process nothing is granted and a rule-restricted query raises TMhRegError 1.

MH_EXTERN_C void bs_GetRuleHandler(std::shared_ptr<IRuleHandle> &handler);
// corehub looks the process-wide handler up by name ("business.dll") at every login.
using TBsGetRuleHandlerProc = decltype(&bs_GetRuleHandler);
// Whether the user may do operation OpCtrID (0..255) in module MdID.
MH_EXTERN_C bool bs_VerifyOpCtr(int mdId, int opCtrId);
// The quoted departments and users (','-joined) whose records the user may query in the sheet's module.
MH_EXTERN_C void bs_GetQryDepUserIds(const QString &mdSheetId, QString &deptIds, QString &userIds);
// A page of the records the user may see; ByLastModify orders the newest change first after the
// caller's own order, then always serial descending.
MH_EXTERN_C void bs_GetCDS(QVariant &data, const TRcFilter &filter, bool byLastModify);
MH_EXTERN_C void bs_GetGroupCDS(QVariant &data, const TRcGroupFilter &filter);
MH_EXTERN_C int bs_GetRcCount(const TRcFilter &filter);
MH_EXTERN_C std::unique_ptr<TSqlInfo> bs_GetSqlInfoByRcFilter(const TRcFilter &filter);
