#pragma once

#include "mhExport.h"

#include <QString>
#include <QStringList>

class TRcFilter;

// The fields of a sheet whose values the current user may not see (TGridHd::HiddenPurchaseFields), kept
// out of every read of a list of that sheet: the values never leave the database, and the order of the
// rows cannot show them either. Main thread only.
class MH_EXPORT TMaskedFields
{
public:
    explicit TMaskedFields(const QString &mdSheetId);

    const QStringList &Hidden() const { return m_hidden; }
    bool Hides(const QString &fieldName) const;

    // With hidden fields, Filter (a list of this sheet) names every column of its table and selects NULL
    // under the name of each hidden one, and order keys on hidden fields are dropped; else it is left alone.
    // The table's columns are read once, by a read that finds no row.
    void Apply(TRcFilter &filter);

private:
    QStringList m_hidden;
    QStringList m_columns;
};
