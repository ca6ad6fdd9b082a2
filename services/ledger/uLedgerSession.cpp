/*
 * Asks the session services for the executor without caching it, and defines the ledger's log
 * category.
 */
#include "uLedgerSession.h"

#include "ISessionServices.h"

Q_LOGGING_CATEGORY(lcLedger, "mh.ledger", QtWarningMsg)

namespace ledgersession
{

std::shared_ptr<IDBExec> Exec()
{
    return SessionServices()->DbExec();
}

} // namespace ledgersession
