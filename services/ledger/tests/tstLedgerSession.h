#pragma once

#include "IDBExec.h"

#include <memory>

// The executor corehub's ag_DbExec hands out: this test program defines ag_DbExec itself, and as the
// program's own symbol it takes precedence over corehub's for the ledger.
namespace tstledger
{

// Sets the executor for one scope and restores the previous one.
class TExecScope
{
public:
    explicit TExecScope(std::shared_ptr<IDBExec> exec);
    ~TExecScope();
    TExecScope(const TExecScope &) = delete;
    TExecScope &operator=(const TExecScope &) = delete;

private:
    std::shared_ptr<IDBExec> m_previous;
};

} // namespace tstledger
