#pragma once

#include "IReservoir.h"

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <list>
#include <memory>

// The statements a connection keeps prepared, so a write run again (the lines of a bill, the stock rows)
// is not prepared again: on MariaDB every prepare is a round trip to the server. Row writes are kept, and
// on SQLite selects too (a record page read again); the pool drops the cache whenever it closes or
// reopens the connection.
class TStatementCache final : public TConnectionState
{
public:
    static constexpr int Capacity = 64;

    // The cache of Conn, made on first use.
    static TStatementCache &Of(TAdoConnection &conn);

    // A query prepared with Sql, made and kept when it is of a kind that is kept and the database accepts
    // it; null otherwise. Most recently used first; the least recently used goes beyond Capacity.
    QSqlQuery *Prepared(const QSqlDatabase &db, const QString &sql);

private:
    enum class EKind { Write, Select, Other };
    static EKind kindOf(const QString &sql);
    void followSchema(const QSqlDatabase &db);

    struct TEntry {
        QString Sql;
        std::unique_ptr<QSqlQuery> Query;
    };
    std::list<TEntry> m_entries;
    QHash<QString, std::list<TEntry>::iterator> m_bySql;
    std::unique_ptr<QSqlQuery> m_schemaProbe; // SQLite's
};

// One run of a statement on a connection: the kept prepared query when there is one, else a query of its
// own that the caller prepares. The kept query is reset when the run ends, so it holds no cursor or lock.
class TStatementRun
{
public:
    TStatementRun(TAdoConnection &conn, const QString &sql);
    ~TStatementRun();
    TStatementRun(const TStatementRun &) = delete;
    TStatementRun &operator=(const TStatementRun &) = delete;

    QSqlQuery &Query() { return m_kept ? *m_kept : m_own; }
    bool Prepared() const { return m_kept != nullptr; }

private:
    QSqlQuery *m_kept = nullptr;
    QSqlQuery m_own;
};
