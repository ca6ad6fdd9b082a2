#pragma once

#include "mhExport.h"

#include <QString>
#include <memory>

class IAppCache;
class IDBExec;

// The shared library is linked by corehub, so it cannot link corehub back. Shared routines that act on the
// session (the executor, the current user, the ini) reach corehub's exports by name; corehub stays loaded.
// Returns nullptr when corehub or the export is missing.
MH_EXPORT void *CorehubProcAddress(const char *procName);

template <typename Fn> Fn CorehubProc(const char *procName)
{
    return reinterpret_cast<Fn>(CorehubProcAddress(procName));
}

// The same, raising TMhRegError (code 1) that names the export when it is missing.
MH_EXPORT void *RequireCorehubProcAddress(const char *procName);

template <typename Fn> Fn RequireCorehubProc(const char *procName)
{
    return reinterpret_cast<Fn>(RequireCorehubProcAddress(procName));
}

// The session's executor and application cache; raise TMhRegError "系统未初始化" when there is no session.
MH_EXPORT std::shared_ptr<IDBExec> SessionDbExec();
MH_EXPORT std::shared_ptr<IAppCache> SessionAppCache();
