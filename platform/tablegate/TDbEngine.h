#pragma once

#include "mhDataSet.h"

#include <QSqlDatabase>
#include <QString>

class QSqlError;
class QSqlQuery;

// What the executor does differently per database engine, chosen from the connection's driver.
class TDbEngine
{
public:
    virtual ~TDbEngine() = default;

    // Raises TMhRegError 1 for a driver the executor does not support.
    static const TDbEngine &Of(const QSqlDatabase &db);

    // Opens a write transaction.
    virtual QString BeginSql() const = 0;
    // Every row of an executed select, columns named and typed.
    virtual TClientDataSet ReadAll(QSqlQuery &q) const;
    // True when the error means the server dropped the connection; the pool then opens a new one at the
    // next lock instead of failing on the dead one.
    virtual bool ConnectionLost(const QSqlError &) const { return false; }

    // Closes the connection after an error that lost it.
    static void ForgetLostConnection(const QSqlDatabase &db, const QSqlError &error);
};
