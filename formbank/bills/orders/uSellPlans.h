#pragma once

#include "mhCurrency.h"
#include "mhExport.h"

#include <QDate>
#include <QString>
#include <QStringList>

class IDBExec;
class TClientDataSet;
class TNUDInfoList;

// The sell plans an approved sales order counts towards, and what it adds to them.
namespace sellplans
{

// The order as a plan sees it: its object, its owner and its date.
struct TPlanScope {
    QString ObjectSheetID;
    QString ObjectID;
    QString OwnerUserID;
    QString OwnerOrgID;
    QDate Date;
};

// Whether the plan row (MstRcMdSheetID, MstRCID, PlanInUserIDs, PlanInOrgIDs, BeginDate, EndDate) counts
// the order: of the order's object sheet or of any, naming the order's object among its records or no
// record, the order's owner among its users or the owner's department among its departments, the order's
// day within its days. The plan's ID lists are parsed; a list that is not one raises TMhRegError 904.
MH_EXPORT bool Matches(const TClientDataSet &plan, const TPlanScope &scope);
// The IDs of the approved sell plans that count the order.
MH_EXPORT QStringList Matching(IDBExec &exec, const TPlanScope &scope);
// Adds Amount (negative takes it off) to the settled money of each of those plans, with its open money and
// completion, for the caller's transaction; each plan must still be approved then.
MH_EXPORT void QueueCompletion(TNUDInfoList &posts, IDBExec &exec, const TPlanScope &scope,
                               const TCurrency &amount);

} // namespace sellplans
