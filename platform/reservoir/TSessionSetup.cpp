#include "TSessionSetup.h"

#include "TSqliteFunctions.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <sqlite3.h>

namespace
{

Q_LOGGING_CATEGORY(lcSetup, "mh.reservoir.setup", QtWarningMsg)

// The stand-alone database file. It is opened read-write without creating it, so a missing file fails
// instead of leaving an empty database behind; writers wait for each other instead of failing at once.
class TSqliteSetup final : public TSessionSetup
{
public:
    void Configure(QSqlDatabase &db, const TConnectionTemplate &conn) const override
    {
        const QString path = QFileInfo(conn.DataSource).absoluteFilePath();
        db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=rw"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    }

    bool Prepare(QSqlDatabase &db, QString &error) const override
    {
        const QVariant handle = db.driver()->handle();
        sqlite3 *access = nullptr;
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            access = *static_cast<sqlite3 *const *>(handle.constData());
        if (!access) {
            error = QStringLiteral("SQLite连接句柄不可用");
            return false;
        }
        if (!sqlitefn::RegisterMySqlFunctions(access, error))
            return false;
        // Readers and the writer do not block each other: several programs share the file. Only a new
        // file or the system's own database is switched (the mode is stored in the file): another
        // program's database is left as it is, to be refused. A file that cannot change its journal
        // (read-only) keeps its own and is named at start.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT COUNT(*), SUM(lower(name) = 's_sysconfig') FROM sqlite_master "
                                   "WHERE type = 'table'")) ||
            !q.next()) {
            error = q.lastError().text();
            return false;
        }
        const bool ours = q.value(0).toInt() == 0 || q.value(1).toInt() > 0;
        q.finish();
        if (ours && !q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
            qCWarning(lcSetup).noquote() << "journal mode unchanged:" << q.lastError().text();
        return true;
    }

    // A file does not drop its connections.
    bool IsAlive(QSqlDatabase &) const override { return true; }

    // SQLite keeps the planner's statistics only when asked: a table this connection read that has
    // none yet, or has grown far past them, is analyzed as the connection ends.
    void Finish(QSqlDatabase &db) const override
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA optimize")))
            qCWarning(lcSetup).noquote() << "statistics not refreshed:" << q.lastError().text();
    }
};

// MariaDB/MySQL: rows matched (not only changed) count as affected, backslashes in literals are plain
// characters as in the other dialect, and grouped selects may name columns outside the GROUP BY as the
// system's texts do. A value that does not fit its column is refused rather than cut short.
class TMariaSetup final : public TSessionSetup
{
public:
    void Configure(QSqlDatabase &db, const TConnectionTemplate &conn) const override
    {
        db.setHostName(conn.DataSource);
        if (conn.Port > 0)
            db.setPort(conn.Port);
        db.setUserName(conn.UserID);
        db.setPassword(conn.Password);
        db.setDatabaseName(conn.DefaultDatabase);
        db.setConnectOptions(QStringLiteral("CLIENT_FOUND_ROWS=1"));
    }

    bool Prepare(QSqlDatabase &db, QString &error) const override
    {
        QSqlQuery q(db);
        for (const char *sql :
             {"SET NAMES utf8mb4",
              "SET SESSION sql_mode = 'STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION,NO_BACKSLASH_ESCAPES'"}) {
            if (!q.exec(QString::fromLatin1(sql))) {
                error = q.lastError().text();
                return false;
            }
        }
        return true;
    }

    bool IsAlive(QSqlDatabase &db) const override
    {
        QSqlQuery q(db);
        return q.exec(QStringLiteral("SELECT 1"));
    }

    // The server keeps its own statistics.
    void Finish(QSqlDatabase &) const override {}
};

} // namespace

const TSessionSetup *TSessionSetup::ForProvider(const QString &provider)
{
    static const TSqliteSetup sqlite;
    static const TMariaSetup maria;
    if (provider == QLatin1String("QSQLITE"))
        return &sqlite;
    if (provider == QLatin1String("QMYSQL"))
        return &maria;
    return nullptr;
}
