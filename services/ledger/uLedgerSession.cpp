#include "uLedgerSession.h"

#include "corehub.h"
#include "umhInfo.h"

Q_LOGGING_CATEGORY(lcLedger, "mh.ledger", QtWarningMsg)

namespace ledgersession
{

std::shared_ptr<IDBExec> Exec()
{
    std::shared_ptr<IDBExec> exec;
    ag_DbExec(exec);
    if (!exec)
        throw TMhRegError(1, 2, QStringLiteral("系统未初始化"));
    return exec;
}

} // namespace ledgersession
