#pragma once

#include "IDBExec.h"

#include <QLoggingCategory>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcLedger)

namespace ledgersession
{

// corehub's executor of the session; raises TMhRegError 1 when there is none yet.
std::shared_ptr<IDBExec> Exec();

} // namespace ledgersession
