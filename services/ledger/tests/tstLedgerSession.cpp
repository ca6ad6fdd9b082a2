/*
 * Keeps one current executor in a file-wide pointer, which ag_DbExec copies out and nested scopes
 * swap and restore in reverse order.
 */
#include "tstLedgerSession.h"

#include "mhExport.h"

namespace
{
std::shared_ptr<IDBExec> current;
} // namespace

MH_EXTERN_C void ag_DbExec(std::shared_ptr<IDBExec> &exec)
{
    exec = current;
}

namespace tstledger
{

TExecScope::TExecScope(std::shared_ptr<IDBExec> exec) : m_previous(std::move(current))
{
    current = std::move(exec);
}

TExecScope::~TExecScope()
{
    current = std::move(m_previous);
}

} // namespace tstledger
