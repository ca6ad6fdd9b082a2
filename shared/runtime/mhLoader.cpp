/*
 * Maps library names to files in the program folder and looks up exports there with dlopen and
 * dlsym, either returning null or raising an error on failure.
 */
#include "mhLoader.h"
#include "TMhRegError.h"
#include "mhAppHome.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <dlfcn.h>

Q_LOGGING_CATEGORY(lcLoader, "mh.loader", QtWarningMsg)

QString DllFilePath(const QString &dllName)
{
    // Any directory in the name is dropped, so it cannot lead outside the program folder.
    QString base = QFileInfo(dllName).fileName();
    if (base.endsWith(".dll", Qt::CaseInsensitive))
        base.chop(4);
    if (!base.startsWith("lib"))
        base.prepend("lib");
    if (!base.endsWith(".so"))
        base.append(".so");
    return mhhome::programDir() + "/" + base;
}

void *LoadDllProc(const QString &dllName, const QString &procName, void *&handle)
{
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call.
    handle = dlopen(DllFilePath(dllName).toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        qCDebug(lcLoader) << "cannot load" << dllName << dlerror();
        return nullptr;
    }
    void *proc = dlsym(handle, procName.toLatin1().constData());
    // The handle stays open when just the export is missing.
    if (!proc)
        qCDebug(lcLoader) << "no export" << procName << "in" << dllName;
    return proc;
}

void *RequireDllProc(const QString &dllName, const QString &procName, void *&handle)
{
    void *proc = LoadDllProc(dllName, procName, handle);
    if (!proc) {
        const QString file = DllFilePath(dllName);
        FreeDllHandle(handle);
        // Cleared before the throw so that a guard on the same variable does not close it twice.
        handle = nullptr;
        throw TMhRegError(1, 2, QStringLiteral("程序库[%1]不可用：缺少[%2]").arg(file, procName));
    }
    return proc;
}

void FreeDllHandle(void *handle)
{
    if (handle)
        dlclose(handle);
}
