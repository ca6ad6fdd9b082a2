#pragma once

#include "mhExport.h"

#include <QString>
#include <QStringList>
#include <optional>

class TFilters;
class TRcFilter;
class TRcGroupFilter;

// The fields of a sheet whose values the current user may not see (TGridHd::HiddenPurchaseFields), kept
// out of every read of a list of that sheet: the values never leave the database, and neither the order
// of the rows nor which rows a condition finds can show them. Main thread only.
class MH_EXPORT TMaskedFields
{
public:
    explicit TMaskedFields(const QString &mdSheetId);

    const QStringList &Hidden() const { return m_hidden; }
    bool Hides(const QString &fieldName) const;

    // With hidden fields, a condition on one of them anywhere in Filter (a list of this sheet), in nested
    // groups and in joins onto its table too, raises TMhRegError naming the field and leaves Filter as it
    // was: the user asked for rows by a value he may not know. Otherwise Filter names every column of its
    // table and selects NULL under the name of each hidden one, and order keys on hidden fields are
    // dropped, as a header click on a masked column orders nothing. The table's columns are read once, by a
    // read that finds no row. Order keys on the customer fields the grid masks
    // (TGridHd::MaskedCustomerFields) are dropped as well; those are still read and found by. Nothing else of
    // Filter changes.
    void Apply(TRcFilter &filter);
    // The fields records may not be grouped by: grouped counts show the values of their group fields as
    // the groups' names. The hidden fields, and the customer fields the grid masks.
    QStringList Ungroupable() const;
    // A group field of Ungroupable, or a condition on a hidden field, raises the same TMhRegError.
    void RequireGroupable(const TRcGroupFilter &filter) const;

private:
    [[noreturn]] void refuse(const QString &fieldName) const;
    void dropOrders(TRcFilter &filter);
    // The first hidden field a condition of Filter is on; empty for none.
    QString conditionOnHidden(const TRcFilter &filter) const;
    QString conditionOnHidden(const TFilters &filters) const;

    QString m_mdSheetId;
    QStringList m_hidden;
    std::optional<QStringList> m_unordered; // masked in the grid only
    QStringList m_columns;
};
