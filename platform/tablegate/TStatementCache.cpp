#include "TStatementCache.h"

#include "TDbEngine.h"

#include <QSqlDriver>
#include <sqlite3.h>
#include <utility>

TStatementCache &TStatementCache::Of(TAdoConnection &conn)
{
    if (auto *cache = dynamic_cast<TStatementCache *>(conn.ExecutorState.get()))
        return *cache;
    conn.ExecutorState = std::make_unique<TStatementCache>();
    return static_cast<TStatementCache &>(*conn.ExecutorState);
}

namespace
{

bool isSqlite(const QSqlDatabase &db)
{
    return db.driver() && db.driver()->dbmsType() == QSqlDriver::SQLite;
}

} // namespace

// Row writes are kept on both engines: they bind values and give back no rows. Selects are kept on
// SQLite alone, whose columns Qt reads anew on every run (see followSchema). MariaDB's would keep the
// columns of their first run (Qt binds them when it prepares), and a column added or widened since, on
// any connection, would come back missing or cut short. A statement that changes the schema could
// outlive its table.
TStatementCache::EKind TStatementCache::kindOf(const QString &sql)
{
    const QStringView s = QStringView(sql).trimmed();
    for (const auto &[word, kind] : {std::pair{"insert", EKind::Write}, std::pair{"update", EKind::Write},
                                     std::pair{"delete", EKind::Write}, std::pair{"select", EKind::Select}}) {
        const QLatin1String w(word);
        if (s.startsWith(w, Qt::CaseInsensitive) && s.size() > w.size() && s.at(w.size()).isSpace())
            return kind;
    }
    return EKind::Other;
}

// SQLite compiles a statement again during its first step when the schema changed since it was prepared
// (on any connection), and until a statement notices, the connection prepares new ones on the schema it
// knew. Qt sizes a select's first row before that step: the first row of a select whose columns changed
// would lose its last values and be written past its end. A probe of the schema table takes that step
// first, which loads the schema anew; when the probe had to be compiled again, the statements kept for
// the older schema are dropped and prepared anew.
void TStatementCache::followSchema(const QSqlDatabase &db)
{
    if (!m_schemaProbe) {
        auto probe = std::make_unique<QSqlQuery>(db);
        probe->setForwardOnly(true);
        if (!probe->prepare(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1")))
            return;
        m_schemaProbe = std::move(probe);
    }
    // A failure here is the select's own to report.
    m_schemaProbe->exec();
    m_schemaProbe->finish();
    sqlite3_stmt *stmt = TDbEngine::SqliteStatement(*m_schemaProbe);
    if (stmt && sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 1) > 0) {
        m_bySql.clear();
        m_entries.clear();
    }
}

QSqlQuery *TStatementCache::Prepared(const QSqlDatabase &db, const QString &sql)
{
    const EKind kind = kindOf(sql);
    const bool sqlite = isSqlite(db);
    if (kind == EKind::Select && sqlite)
        followSchema(db);
    const auto found = m_bySql.constFind(sql);
    if (found != m_bySql.constEnd()) {
        m_entries.splice(m_entries.begin(), m_entries, found.value());
        return m_entries.front().Query.get();
    }
    if (kind == EKind::Other || (kind == EKind::Select && !sqlite))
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
