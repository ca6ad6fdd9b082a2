#pragma once

#include "IDBExec.h"

#include <QLoggingCategory>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcLedger)

namespace ledgersession
{

// The session's executor; raises TMhRegError 1 when there is none yet.
std::shared_ptr<IDBExec> Exec();

} // namespace ledgersession
