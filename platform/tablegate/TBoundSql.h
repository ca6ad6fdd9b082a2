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
    // Prepares, binds and executes on q; false with q.lastError() set when the database refuses.
    bool Exec(QSqlQuery &q) const;

private:
    static QVariant bindValue(const TParame &p);

    QString m_sql;
    QVariantList m_values;
};
