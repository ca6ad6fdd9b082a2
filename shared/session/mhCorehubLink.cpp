/*
 * Looks up corehub's exports by name through one library handle shared by the whole process, and
 * calls ag_DbExec and ag_AppCache that way to hand out the session's objects.
 */
#include "mhCorehubLink.h"
#include "IAppCache.h"
#include "IDBExec.h"
#include "mhLoader.h"
#include "umhInfo.h"

#include <QMutex>
#include <dlfcn.h>

void *CorehubProcAddress(const char *procName)
{
    static QMutex lock;
    static void *handle = nullptr;
    QMutexLocker guard(&lock);
    // The handle stays null after a failed load, so the next call tries again; the mutex keeps two
    // threads from filling it at once.
    if (!handle) {
        // A process that links corehub already has it; otherwise load it from the program folder.
        handle = dlopen("libcorehub.so", RTLD_NOW | RTLD_NOLOAD);
        if (!handle)
            LoadDllProc("corehub.dll", procName, handle);
        if (!handle)
            return nullptr;
    }
    return dlsym(handle, procName);
}

void *RequireCorehubProcAddress(const char *procName)
{
    void *proc = CorehubProcAddress(procName);
    if (!proc)
        throw TMhRegError(1, 2, QStringLiteral("系统服务[%1]不可用").arg(QString::fromLatin1(procName)));
    return proc;
}

std::shared_ptr<IDBExec> SessionDbExec()
{
    std::shared_ptr<IDBExec> exec;
    RequireCorehubProc<void (*)(std::shared_ptr<IDBExec> &)>("ag_DbExec")(exec);
    // The export can be found and still leave exec empty, so this is a second error with its own
    // message.
    if (!exec)
        throw TMhRegError(1, 2, QStringLiteral("系统未初始化"));
    return exec;
}

std::shared_ptr<IAppCache> SessionAppCache()
{
    std::shared_ptr<IAppCache> cache;
    RequireCorehubProc<void (*)(std::shared_ptr<IAppCache> &)>("ag_AppCache")(cache);
    if (!cache)
        throw TMhRegError(1, 2, QStringLiteral("系统未初始化"));
    return cache;
}
