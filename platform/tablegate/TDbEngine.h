#pragma once

#include "mhDataSet.h"

#include <QSqlDatabase>
#include <QString>

class QSqlQuery;

// What the executor does differently per database engine, chosen from the connection's driver.
class TDbEngine {
public:
    virtual ~TDbEngine() = default;

    // Raises TMhRegError 1 for a driver the executor does not support.
    static const TDbEngine &Of(const QSqlDatabase &db);

    // Opens a write transaction.
    virtual QString BeginSql() const = 0;
    // Every row of an executed select, columns named and typed.
    virtual TClientDataSet ReadAll(QSqlQuery &q) const;
};
