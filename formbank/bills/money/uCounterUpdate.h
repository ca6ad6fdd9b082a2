#pragma once

#include "mhCurrency.h"
#include "mhExport.h"
#include "umhNudInfo.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <memory>

// An update of stored amounts that gives the same result on every engine. SQLite computes every
// assignment from the row as it was, MariaDB from the values assigned so far: so each value that reads a
// column of the update is written over the old values (the moved column as "old + amount") and assigned
// before the columns it reads. Amounts are written as plain decimals and rounded to the money's 4
// decimals, so REAL columns do not drift; a Null counter counts as 0.
class MH_EXPORT TCounterUpdate
{
public:
    explicit TCounterUpdate(const QString &table);

    // Column := Column + Amount.
    void Move(const QString &column, const TCurrency &amount);
    // The value the column has once this update moved it, as SQL over the old values; the column's own
    // old value when it is not moved.
    QString After(const QString &column) const;
    // Column := Sql, an expression over the old values (use After for a moved column).
    void Derive(const QString &column, const QString &sql);
    // Column := a bound value.
    void Set(const QString &column, const QVariant &value);

    TFilters &Where() { return m_update->Where().Filters(); }
    // The update must change at least this many rows, else nothing of its transaction stays.
    void SetMinRowsAffected(int rows) { m_update->SetMinRowsAffected(rows); }

    // The write description: derived values first, then the moves and the bound values.
    TUpdateInfoBase *Release();

    // "ROUND(COALESCE(Column, 0) + 12.5, 4)" ("- 12.5" for a negative amount).
    static QString Moved(const QString &column, const TCurrency &amount);
    // 1 when the SQL amount is 0 or less at the money's precision, else 0.
    static QString NotPositive(const QString &sql);

private:
    std::unique_ptr<TUpdateInfoBase> m_update;
    QList<QPair<QString, QString>> m_derived;
    QList<QPair<QString, TCurrency>> m_moves;
    QList<QPair<QString, QVariant>> m_values;
};
