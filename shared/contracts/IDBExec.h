#pragma once

#include "mhExport.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

class TSqlInfo;
class TSqlInfoList;

// The executor every SQL statement runs through, held by std::shared_ptr. Parameters are bound by name
// (the placeholder with its colon, without letter case, at every occurrence); an expression-flagged
// parameter is never bound, its text is already part of the SQL. Parameter problems raise before anything
// runs: 305 "[" + name + "]" for a nameless or ambiguous name, 904 for a value that cannot be bound, 1 for
// a placeholder without its parameter.
class MH_EXPORT IDBExec
{
public:
    virtual ~IDBExec() = default;

    // Runs a select; Data receives the rows as a data packet for TClientDataSet::SetData. A database
    // error raises TMhRegError with the database's message.
    virtual void OpenQuery(const TSqlInfo &sql, QVariant &data) = 0;
    // Insert, update or delete: the rows matched. A statement the database refuses raises TMhRegError 302
    // with the database's message. A pool that cannot connect raises as the pool does, in every operation.
    virtual int ExecSql(const TSqlInfo &sql) = 0;
    // All statements in list order in one transaction: 1 when all ran and were committed. Otherwise
    // nothing of the list remains and TMhRegError 302 raises with the database's message.
    virtual int ExecTransaction(const TSqlInfoList &list) = 0;
    virtual void SetExecFlag(quint8 flag) = 0;
    virtual void SetUserKey(const QString &key) = 0;
    // The current date and time on the database side.
    virtual QDateTime GetServerTime() = 0;
};
