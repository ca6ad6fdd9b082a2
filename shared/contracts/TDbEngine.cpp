#include "TDbEngine.h"

#include "mhSqliteTypes.h"
#include "umhInfo.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <sqlite3.h>
#include <vector>

TClientDataSet TDbEngine::ReadAll(QSqlQuery &q) const
{
    return TClientDataSet::FromQuery(q);
}

sqlite3_stmt *TDbEngine::SqliteStatement(const QSqlQuery &q)
{
    const QVariant handle = q.result() ? q.result()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(handle.constData());
}

void TDbEngine::ForgetLostConnection(const QSqlDatabase &db, const QSqlError &error)
{
    if (db.isOpen() && Of(db).ConnectionLost(error))
        QSqlDatabase(db).close();
}

QString TDbEngine::LengthCheckName(const QString &column)
{
    return QStringLiteral("mhlen_") + column;
}

QString TDbEngine::FailureText(const QSqlDatabase &db, const QSqlError &error)
{
    const QString column = db.driver() ? Of(db).TooLongColumn(error) : QString();
    if (column.isEmpty())
        return error.text();
    return QStringLiteral("字段[%1]的内容超过了它的长度").arg(column);
}

namespace
{

class TMariaEngine final : public TDbEngine
{
public:
    QString BeginSql() const override { return QStringLiteral("START TRANSACTION"); }
    QString LockRowsSql() const override { return QStringLiteral(" for update"); }
    QString InsertIgnoreSql() const override { return QStringLiteral("insert ignore"); }
    // Each statement is a round trip to the server.
    bool ManyRowInserts() const override { return true; }

    // Server gone away, lost during a query, killed, or closed for inactivity.
    bool ConnectionLost(const QSqlError &error) const override
    {
        static const QStringList codes{QStringLiteral("2006"), QStringLiteral("2013"), QStringLiteral("1927"),
                                       QStringLiteral("4031")};
        return codes.contains(error.nativeErrorCode());
    }

    QString TooLongColumn(const QSqlError &error) const override
    {
        static const QRegularExpression column(QStringLiteral("column '([^']+)'"));
        return error.nativeErrorCode() == QLatin1String("1406")
                   ? column.match(error.databaseText()).captured(1)
                   : QString();
    }
};

// SQLite reports a column's declared type to Qt only for a few spellings (DATETIME, INT(11) and BIGINT
// come out as text), so the columns are typed from their declarations as the stand-alone database's one
// typing reads them, in the same pass that reads the values. A column keeps the record's typing when one
// of its values does not fit its declaration.
class TSqliteEngine final : public TDbEngine
{
    // A database declares few distinct types, and every read types all its columns: each declaration is
    // read once per thread.
    static TFieldType declaredType(const char *declaration)
    {
        thread_local std::vector<std::pair<QByteArray, TFieldType>> known;
        const char *text = declaration ? declaration : "";
        for (const auto &k : known) {
            if (k.first == text)
                return k.second;
        }
        const TFieldType type = SqliteColumnFieldType(QString::fromUtf8(text));
        if (known.size() < 64)
            known.emplace_back(QByteArray(text), type);
        return type;
    }

public:
    // IMMEDIATE takes the write lock at once, so two writers wait (busy timeout) instead of deadlocking.
    QString BeginSql() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    QString LockRowsSql() const override { return QString(); }
    QString InsertIgnoreSql() const override { return QStringLiteral("insert or ignore"); }

    QString TooLongColumn(const QSqlError &error) const override
    {
        static const QRegularExpression check(QStringLiteral("CHECK constraint failed: ") +
                                              QRegularExpression::escape(LengthCheckName(QString())) +
                                              QStringLiteral("(\\S+)"));
        return check.match(error.databaseText()).captured(1);
    }

    bool Busy(const QSqlError &error) const override
    {
        bool ok = false;
        const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
        return ok && (code == SQLITE_BUSY || code == SQLITE_LOCKED);
    }

    TClientDataSet ReadAll(QSqlQuery &q) const override
    {
        QList<TFieldType> types;
        sqlite3_stmt *stmt = SqliteStatement(q);
        for (int i = 0; stmt && i < sqlite3_column_count(stmt); ++i)
            types.append(declaredType(sqlite3_column_decltype(stmt, i)));
        return TClientDataSet::FromQuery(q, types);
    }
};

} // namespace

const TDbEngine &TDbEngine::Of(const QSqlDatabase &db)
{
    static const TSqliteEngine sqlite;
    static const TMariaEngine maria;
    switch (db.driver() ? db.driver()->dbmsType() : QSqlDriver::UnknownDbms) {
    case QSqlDriver::SQLite:
        return sqlite;
    case QSqlDriver::MySqlServer:
        return maria;
    default:
        throw TMhRegError(1, 2, QStringLiteral("不支持的数据库驱动[%1]").arg(db.driverName()));
    }
}
