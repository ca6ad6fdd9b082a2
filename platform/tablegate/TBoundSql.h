#pragma once

#include <QString>
#include <QVariantList>

class QSqlQuery;
class TParame;
class TSqlInfo;

// A statement made ready for Qt SQL: every :Name placeholder outside quoted literals and comments becomes
// a positional "?" bound to the parameter of that name (compared trimmed and without letter case), so a
// name used twice is bound twice. Expression-flagged parameters are never bound: the SQL compiler has
// already written their text into the statement. Raises on a parameter problem (see IDBExec).
class TBoundSql
{
public:
    explicit TBoundSql(const TSqlInfo &sql);

    const QString &Sql() const { return m_sql; }
    const QVariantList &Values() const { return m_values; }
    // Binds and executes on q, prepared first unless Prepared says q holds the statement already; false
    // with q.lastError() set when the database refuses.
    bool Exec(QSqlQuery &q, bool prepared = false) const;

    // Whether the statement inserts one row of placeholders ("insert into T (a, b) values (?, ?)"), which
    // can go to the server together with the statements of the same text after it.
    bool SingleRowInsert() const;
    // The Count statements from First (all of the same single-row insert text) as one insert of many rows.
    static TBoundSql ManyRows(const TBoundSql *first, size_t count);

private:
    TBoundSql() = default;
    static QVariant bindValue(const TParame &p);

    QString m_sql;
    QVariantList m_values;
};
