#pragma once

#include "mhExport.h"

#include <QSqlDatabase>

class TDbEngine;

// One write transaction on a connection: rolled back when the scope ends without Commit. A failure to
// begin or to commit raises TMhRegError 302 with the database's message.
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
