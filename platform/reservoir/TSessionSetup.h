#pragma once

#include "IReservoir.h"

#include <QSqlDatabase>
#include <QString>

// What differs between the engines when a pool opens a connection: the driver settings taken from the
// template, and what a fresh session needs before the system's SQL can run on it.
class TSessionSetup
{
public:
    virtual ~TSessionSetup() = default;

    // nullptr for a provider the pools do not support.
    static const TSessionSetup *ForProvider(const QString &provider);

    virtual void Configure(QSqlDatabase &db, const TConnectionTemplate &conn) const = 0;
    // Runs on the open connection; false with the native text when the session cannot be prepared.
    virtual bool Prepare(QSqlDatabase &db, QString &error) const = 0;
    // False when the server no longer answers on the open connection.
    virtual bool IsAlive(QSqlDatabase &db) const = 0;
    // Runs on the open connection before the pool closes it; a failure is only logged.
    virtual void Finish(QSqlDatabase &db) const = 0;
};
