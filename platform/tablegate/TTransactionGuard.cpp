/*
 * Ties a write transaction to a scope: the constructor starts it with the engine's own statement,
 * Commit ends it, and leaving the scope without a commit rolls it back.
 */
#include "TTransactionGuard.h"

#include "TDbEngine.h"
#include "umhInfo.h"

#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>

Q_DECLARE_LOGGING_CATEGORY(lcTablegate)

TTransactionGuard::TTransactionGuard(const QSqlDatabase &db, const TDbEngine &engine) : m_db(db)
{
    QSqlQuery q(m_db);
    if (!q.exec(engine.BeginSql()))
        throw TMhRegError(302, 2, q.lastError().text());
    m_open = true;
}

TTransactionGuard::~TTransactionGuard()
{
    if (!m_open)
        return;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("ROLLBACK")))
        qCWarning(lcTablegate).noquote() << "rollback failed:" << q.lastError().text();
}

void TTransactionGuard::Commit()
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("COMMIT")))
        throw TMhRegError(302, 2, q.lastError().text());
    // Cleared after COMMIT succeeds, so a refused commit is still rolled back.
    m_open = false;
}
