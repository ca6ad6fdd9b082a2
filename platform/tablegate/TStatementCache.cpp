#include "TStatementCache.h"

TStatementCache &TStatementCache::Of(TAdoConnection &conn)
{
    if (auto *cache = dynamic_cast<TStatementCache *>(conn.ExecutorState.get()))
        return *cache;
    conn.ExecutorState = std::make_unique<TStatementCache>();
    return static_cast<TStatementCache &>(*conn.ExecutorState);
}

// Only row writes are kept: they bind values and give back no rows. A kept select would keep the
// columns of its first run (Qt binds them when it prepares), and a column added or widened since, on any
// connection, would come back missing or cut short; a statement that changes the schema could outlive
// its table.
bool TStatementCache::kept(const QString &sql)
{
    const QStringView s = QStringView(sql).trimmed();
    for (const char *word : {"insert", "update", "delete"}) {
        const QLatin1String w(word);
        if (s.startsWith(w, Qt::CaseInsensitive) && s.size() > w.size() && s.at(w.size()).isSpace())
            return true;
    }
    return false;
}

QSqlQuery *TStatementCache::Prepared(const QSqlDatabase &db, const QString &sql)
{
    const auto found = m_bySql.constFind(sql);
    if (found != m_bySql.constEnd()) {
        m_entries.splice(m_entries.begin(), m_entries, found.value());
        return m_entries.front().Query.get();
    }
    if (!kept(sql))
        return nullptr;
    auto query = std::make_unique<QSqlQuery>(db);
    query->setForwardOnly(true);
    if (!query->prepare(sql))
        return nullptr;
    m_entries.push_front(TEntry{sql, std::move(query)});
    m_bySql.insert(sql, m_entries.begin());
    if (int(m_entries.size()) > Capacity) {
        m_bySql.remove(m_entries.back().Sql);
        m_entries.pop_back();
    }
    return m_entries.front().Query.get();
}

TStatementRun::TStatementRun(TAdoConnection &conn, const QString &sql)
    : m_kept(TStatementCache::Of(conn).Prepared(conn.Database(), sql)), m_own(conn.Database())
{
    m_own.setForwardOnly(true);
}

TStatementRun::~TStatementRun()
{
    if (m_kept)
        m_kept->finish();
}
