#pragma once

#include "mhExport.h"

#include <QString>

// Loads a library of the program folder by its file name ("ferry.dll" is libferry.so there) and returns
// the address of one export, nullptr when the library or the export is missing. Handle receives the
// library handle (nullptr when it did not load); the caller frees it with FreeDllHandle unless it keeps
// the library loaded. Freeing a handle never unmaps the library: widgets, interfaces and registries it
// handed out keep running its code after the call that loaded it has returned.
MH_EXPORT void *LoadDllProc(const QString &dllName, const QString &procName, void *&handle);
MH_EXPORT void FreeDllHandle(void *handle);

// The file that LoadDllProc opens for a library name.
MH_EXPORT QString DllFilePath(const QString &dllName);

// Typed form: auto f = LoadDllProcAs<bool (*)(int)>("ferry.dll", "Ftp_X", h);
template <typename Fn> Fn LoadDllProcAs(const QString &dllName, const QString &procName, void *&handle)
{
    return reinterpret_cast<Fn>(LoadDllProc(dllName, procName, handle));
}

// As LoadDllProcAs, but a library or export that is missing raises TMhRegError naming both, so the user
// learns what is not installed and the call changes nothing.
MH_EXPORT void *RequireDllProc(const QString &dllName, const QString &procName, void *&handle);
template <typename Fn> Fn RequireDllProcAs(const QString &dllName, const QString &procName, void *&handle)
{
    return reinterpret_cast<Fn>(RequireDllProc(dllName, procName, handle));
}

// Frees a library handle when the scope ends (the finally block of a by-name call).
class MH_EXPORT TDllHandleGuard
{
public:
    explicit TDllHandleGuard(void *&handle) : m_handle(handle) {}
    ~TDllHandleGuard()
    {
        FreeDllHandle(m_handle);
        m_handle = nullptr;
    }
    TDllHandleGuard(const TDllHandleGuard &) = delete;
    TDllHandleGuard &operator=(const TDllHandleGuard &) = delete;

private:
    void *&m_handle;
};
