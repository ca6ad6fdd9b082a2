#pragma once

#include "mhDataSet.h"
#include "mhExport.h"

#include <QSqlDatabase>
#include <QString>

class QSqlError;
class QSqlQuery;
struct sqlite3_stmt;

// What statements on a connection do differently per database engine, chosen from the connection's driver.
class MH_EXPORT TDbEngine
{
public:
    virtual ~TDbEngine() = default;

    // Raises TMhRegError 1 for a driver the executor does not support.
    static const TDbEngine &Of(const QSqlDatabase &db);

    // Opens a write transaction.
    virtual QString BeginSql() const = 0;
    // Appended to a select inside a transaction: the rows read stay locked until it ends (SQLite needs
    // nothing, BEGIN IMMEDIATE already holds the write lock).
    virtual QString LockRowsSql() const = 0;
    // "insert ... ignore": a row whose key exists is skipped instead of failing the statement.
    virtual QString InsertIgnoreSql() const = 0;
    // Whether rows of one table inserted one after another are better sent as one insert of many rows.
    virtual bool ManyRowInserts() const { return false; }
    // Every row of an executed select, columns named and typed.
    virtual TClientDataSet ReadAll(QSqlQuery &q) const;
    // True when the error means the server dropped the connection; the pool then opens a new one at the
    // next lock instead of failing on the dead one.
    virtual bool ConnectionLost(const QSqlError &) const { return false; }
    // True when another writer held the database past the wait: nothing of the statement took effect.
    virtual bool Busy(const QSqlError &) const { return false; }

    // The SQLite statement behind a query; null for another driver or a query never prepared.
    static sqlite3_stmt *SqliteStatement(const QSqlQuery &q);

    // Closes the connection after an error that lost it.
    static void ForgetLostConnection(const QSqlDatabase &db, const QSqlError &error);

    // SQLite keeps a text of any length, so the schema gives each sized text column a check of this name
    // that refuses what MariaDB refuses: a text longer than the column.
    static QString LengthCheckName(const QString &column);
    // What the user is told of a failed statement: one text on both engines for a text too long for its
    // column, naming the column; the database's own message for anything else.
    static QString FailureText(const QSqlDatabase &db, const QSqlError &error);

protected:
    // The column a text was too long for; empty for any other error.
    virtual QString TooLongColumn(const QSqlError &error) const = 0;
};
