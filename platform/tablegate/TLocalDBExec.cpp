#include "TLocalDBExec.h"

#include "TBoundSql.h"
#include "TDbEngine.h"
#include "TStatementCache.h"
#include "TTransactionGuard.h"
#include "umhInfo.h"

#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <vector>

Q_LOGGING_CATEGORY(lcTablegate, "mh.tablegate", QtWarningMsg)

namespace
{

constexpr int BusyAttempts = 3;

// The database's message goes to the log and to the caller; the statement only to the debug log, since
// a caller may have written values into it.
QString failure(const QSqlDatabase &db, const QSqlQuery &q, const QString &sql)
{
    const QString text = TDbEngine::FailureText(db, q.lastError());
    TDbEngine::ForgetLostConnection(db, q.lastError());
    qCWarning(lcTablegate).noquote() << "statement failed:" << text;
    qCDebug(lcTablegate).noquote() << "failed statement:" << sql;
    return text;
}

// Placeholders in one insert of many rows, well below the servers' limit of 65535.
constexpr size_t MaxValuesPerInsert = 20000;

} // namespace

TLocalDBExec::TLocalDBExec(std::shared_ptr<IReservoir> pool) : m_pool(std::move(pool))
{
}

TAdoConnection &TLocalDBExec::connection(const TConnectionLock &lock)
{
    auto *conn = dynamic_cast<TAdoConnection *>(lock.Connection());
    if (!conn)
        throw TMhRegError(1, 2, QStringLiteral("连接池没有提供数据库连接"));
    return *conn;
}

QSqlDatabase TLocalDBExec::database(const TConnectionLock &lock)
{
    return connection(lock).Database();
}

void TLocalDBExec::OpenQuery(const TSqlInfo &sql, QVariant &data)
{
    const TBoundSql bound(sql);
    const TConnectionLock lock(*m_pool);
    TAdoConnection &conn = connection(lock);
    const QSqlDatabase db = conn.Database();
    TStatementRun run(conn, bound.Sql());
    QSqlQuery &q = run.Query();
    if (!bound.Exec(q, run.Prepared()))
        throw TMhRegError(1, 2, failure(db, q, sql.GetSql()));
    const TClientDataSet rows = TDbEngine::Of(db).ReadAll(q);
    // A row that fails to come (a busy or damaged file, an error the statement meets on a later row) ends
    // the rows early: the read fails instead of handing over the rows before it as all of them.
    if (q.lastError().isValid())
        throw TMhRegError(1, 2, failure(db, q, sql.GetSql()));
    data = rows.Data();
}

int TLocalDBExec::ExecSql(const TSqlInfo &sql)
{
    const TBoundSql bound(sql);
    const TConnectionLock lock(*m_pool);
    TAdoConnection &conn = connection(lock);
    const QSqlDatabase db = conn.Database();
    TStatementRun run(conn, bound.Sql());
    QSqlQuery &q = run.Query();
    if (!bound.Exec(q, run.Prepared()))
        throw TMhRegError(302, 2, failure(db, q, sql.GetSql()));
    return q.numRowsAffected();
}

int TLocalDBExec::ExecTransaction(const TSqlInfoList &list)
{
    // Every statement is bound first, so a parameter problem stops the list before anything runs.
    std::vector<TBoundSql> bound;
    bound.reserve(size_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        if (!list.GetItem(i))
            throw TMhRegError(302, 2, QStringLiteral("事务的第%1条语句为空").arg(i + 1));
        bound.emplace_back(*list.GetItem(i));
    }
    const TConnectionLock lock(*m_pool);
    TAdoConnection &conn = connection(lock);
    const QSqlDatabase db = conn.Database();
    const TDbEngine &engine = TDbEngine::Of(db);
    // Several programs on one stand-alone file: a writer that waited out the busy timeout at the start
    // tries the whole list again a few times, which is safe because nothing of it has run.
    for (int attempt = 1;; ++attempt) {
        try {
            TTransactionGuard transaction(db, engine);
            for (size_t i = 0; i < bound.size();) {
                // Rows of one table inserted one after another go to the server as one statement where
                // that is cheaper; the rows and the outcome are the same.
                size_t rows = 1;
                if (engine.ManyRowInserts() && bound[i].SingleRowInsert()) {
                    const size_t limit = std::max<size_t>(
                        1, MaxValuesPerInsert / std::max<size_t>(1, bound[i].Values().size()));
                    while (i + rows < bound.size() && rows < limit && bound[i + rows].Sql() == bound[i].Sql())
                        ++rows;
                }
                const TBoundSql many = rows > 1 ? TBoundSql::ManyRows(&bound[i], rows) : TBoundSql(bound[i]);
                TStatementRun run(conn, many.Sql());
                QSqlQuery &q = run.Query();
                if (!many.Exec(q, run.Prepared()))
                    throw TMhRegError(302, 2, failure(db, q, list.GetItem(int(i))->GetSql()));
                int needed = 0;
                for (size_t k = i; k < i + rows; ++k)
                    needed += list.GetItem(int(k))->MinRowsAffected();
                if (q.numRowsAffected() < needed)
                    // Another user or an older form changed the record first.
                    throw TMhRegError(302, 2, QStringLiteral("记录已被其他用户修改，请刷新后重试"));
                i += rows;
            }
            transaction.Commit();
            return 1;
        } catch (const TTransactionBusy &e) {
            if (attempt >= BusyAttempts)
                throw;
            qCWarning(lcTablegate).noquote() << "database busy, transaction tried again:" << e.Message();
        }
    }
}

// The flag of ag_InitGlobal has no meaning for a database executor.
void TLocalDBExec::SetExecFlag(quint8)
{
}

// Only the application server checks session keys; a database executor has none to send.
void TLocalDBExec::SetUserKey(const QString &)
{
}

QDateTime TLocalDBExec::GetServerTime()
{
    const TConnectionLock lock(*m_pool);
    const QSqlDatabase db = database(lock);
    QSqlQuery q(db);
    // now() is the server's clock on MariaDB and the registered local clock on SQLite.
    if (!q.exec(QStringLiteral("select now()")) || !q.next())
        throw TMhRegError(1, 2, failure(db, q, q.lastQuery()));
    const QVariant v = q.value(0);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    return QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
