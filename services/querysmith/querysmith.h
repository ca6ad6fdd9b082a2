#pragma once

#include "ISqlFun.h"
#include "mhExport.h"

#include <QString>
#include <memory>

class TFilterBase;
class TFilterItemBase;
class TNudInfoBase;
class TParameList;
class TRcGroupFilter;
class TSqlInfo;

// The SQL compiler: query and write descriptions in, statements in the dialect of the session's database
// (the registered session's dialect and page size) out. Nothing is executed and nothing kept between calls.
// Without a dialect every export raises "没有对应的Sql编译器" (Sc_fun "没有对应的SqlFun编译器"); an
// operator that does not fit its kind, a name that is not a plain identifier or an in-list value that is
// not a list of quoted literals raises TMhRegError 904. The compilers write into the description they are
// given (the main alias, the join aliases, empty captions).

MH_EXTERN_C std::unique_ptr<TSqlInfo> sc_SelectCp(TFilterBase &filter);
MH_EXTERN_C std::unique_ptr<TSqlInfo> sc_RcGroupCp(TRcGroupFilter &filter);
MH_EXTERN_C std::unique_ptr<TSqlInfo> sc_AggregateCp(TFilterBase &filter);
MH_EXTERN_C std::unique_ptr<TSqlInfo> sc_InsertCp(TNudInfoBase &description);
// A TUpsertInfoBase: the insert, and for a row already holding its key values the update expressions.
MH_EXTERN_C std::unique_ptr<TSqlInfo> sc_UpsertCp(TNudInfoBase &description);
MH_EXTERN_C std::unique_ptr<TSqlInfo> sc_UpdateCp(TNudInfoBase &description);
MH_EXTERN_C std::unique_ptr<TSqlInfo> sc_DeleteCp(TNudInfoBase &description);
// Text := the condition of Item alone (its SubFilters left out), qualified by Alias. When the item made
// parameters they replace the content of Params; otherwise Params stays as it was.
MH_EXTERN_C void sc_CreatFilterStr(QString &text, const QString &alias, TFilterItemBase &item,
                                   TParameList &params);
MH_EXTERN_C void Sc_fun(std::shared_ptr<ISqlFun> &fun);
