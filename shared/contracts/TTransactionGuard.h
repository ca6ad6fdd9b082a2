#pragma once

#include "mhExport.h"
#include "umhInfo.h"

#include <QSqlDatabase>

class TDbEngine;

// A transaction that could not begin because another writer kept the database past the wait; nothing ran,
// so the caller may try the whole transaction again.
class MH_EXPORT TTransactionBusy : public TMhRegError
{
public:
    using TMhRegError::TMhRegError;
};

// One write transaction on a connection: rolled back when the scope ends without Commit. A failure to
// begin or to commit raises TMhRegError 302 with the database's message (TTransactionBusy at a busy begin).
class MH_EXPORT TTransactionGuard
{
public:
    TTransactionGuard(const QSqlDatabase &db, const TDbEngine &engine);
    ~TTransactionGuard();
    TTransactionGuard(const TTransactionGuard &) = delete;
    TTransactionGuard &operator=(const TTransactionGuard &) = delete;

    void Commit();

private:
    QSqlDatabase m_db;
    bool m_open = false;
};
