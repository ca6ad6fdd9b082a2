#pragma once

#include "mhExport.h"

#include <QString>

class QWidget;
class TParameList;
class TfrmCustomEdBase;

// What the order forms and the offer forms they come from share: the module numbers of the sheets whose
// rights they ask, and the bills they open by class name.

// The number of the module that shows a sheet (its module node's MdID); Missing when the user's modules
// have no node for it.
MH_EXPORT int SheetModuleNo(const QString &sheetID, int missing);

// A new record of SheetID in the editor of ClassName owned by Owner, given Values and, for a bill,
// SettledBillId; shown modally. True when it was saved. A class that is not there raises TMhRegError.
MH_EXPORT bool OpenFollowUpBill(QWidget *owner, const QString &className, const QString &sheetID,
                                const TParameList &values, const QString &settledBillId);

// The order made from an approved offer: its editor of ClassName, owned by the offer's form, shown modally
// on a new record of SheetID with Values while the offer's form is hidden; then the offer's form closes.
// A class that is not there raises TMhRegError and the offer's form stays.
MH_EXPORT void OpenOrderOfOffer(TfrmCustomEdBase &offer, const QString &className, const QString &sheetID,
                                const TParameList &values);
