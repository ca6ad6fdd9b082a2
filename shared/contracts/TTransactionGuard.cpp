/*
 * Begins a write transaction in the constructor and rolls it back in the destructor unless Commit
 * succeeded; m_open carries that decision between them.
 */
#include "TTransactionGuard.h"

#include "TDbEngine.h"
#include "umhInfo.h"

#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>

Q_LOGGING_CATEGORY(lcTransaction, "mh.shared.db", QtWarningMsg)

TTransactionGuard::TTransactionGuard(const QSqlDatabase &db, const TDbEngine &engine) : m_db(db)
{
    QSqlQuery q(m_db);
    if (!q.exec(engine.BeginSql())) {
        TDbEngine::ForgetLostConnection(m_db, q.lastError());
        if (engine.Busy(q.lastError()))
            throw TTransactionBusy(302, 2, q.lastError().text());
        throw TMhRegError(302, 2, q.lastError().text());
    }
    // Set only once the begin has succeeded. When the constructor raises, the destructor does not
    // run, so no ROLLBACK is sent.
    m_open = true;
}

TTransactionGuard::~TTransactionGuard()
{
    // A connection closed after it was lost has no transaction left to roll back.
    if (!m_open || !m_db.isOpen())
        return;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("ROLLBACK")))
        qCWarning(lcTransaction).noquote() << "rollback failed:" << q.lastError().text();
}

void TTransactionGuard::Commit()
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("COMMIT"))) {
        TDbEngine::ForgetLostConnection(m_db, q.lastError());
        throw TMhRegError(302, 2, q.lastError().text());
    }
    // Reached only after a successful COMMIT; when it fails on a connection that is still open,
    // m_open stays true and the destructor rolls back.
    m_open = false;
}
