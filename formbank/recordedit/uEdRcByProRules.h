#pragma once

#include "mhExport.h"

#include <QString>
#include <QVariant>

class TMdSheet;
class TParameList;

// The rules of the record form with property pages that need no widget.

// The built-in administrator, who is never held to read-only records.
MH_EXPORT extern const QString BuiltinAdminUserID;

// What decides whether the user may only look at a record.
struct TReadOnlyFacts {
    bool CustomerSheet = false;  // the customer or potential-customer sheet
    bool Existing = false;       // a stored record
    bool Right30 = false;        // operation 30 of the sheet's module
    bool StoredReadOnly = false; // the record's RcReadOnly is 1
    QString OwnerID;             // the record's OwnerUserID
    QString UserID;              // the current user
};
// A stored customer without right 30, or a record marked read-only, is read-only for everybody but its
// owner and the built-in administrator.
MH_EXPORT bool IsReadOnlyMode(const TReadOnlyFacts &facts);

// Credit - TotalReceivables, both taken to 4 decimals, in fixed point (a null counts 0).
MH_EXPORT QVariant FreeCreditOf(const QVariant &credit, const QVariant &receivables);

// The totals a new record of a sales object (or else of a purchase object) starts with: all 0, Credit 0
// unless the user gave one, and FreeCredit what the credit leaves.
MH_EXPORT void AddNewRecordTotals(TParameList &values, const TMdSheet &sheet);
