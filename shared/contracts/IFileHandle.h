#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

// A handle on the file store (the application server's FTP store or the local document folder), held by
// std::shared_ptr; the handle lives until its last holder drops it. Files are addressed by a folder key as
// the callers spell it ("CusDoc\", "SysDoc\", "MailAtt\", "Report\") followed by a name. Only the name's
// last path component is used, so a name can never address a file outside its folder.
class IFileHandle
{
public:
    virtual ~IFileHandle() = default;

    // Stores LocalFile under Folder + Name. An empty Name is replaced by a new braced GUID text, which the
    // caller gets back. Size receives the file's uncompressed length.
    virtual bool PutFile(const QString &localFile, QString &name, const QString &folder, int &size) = 0;
    virtual bool PutStream(const QByteArray &stream, QString &name, const QString &folder) = 0;
    // False when the stored file is missing; LocalFile is then left as it was.
    virtual bool GetFile(const QString &name, const QString &localFile, const QString &folder) = 0;
    // The stored content; no value when the stored file is missing (or, on the FTP store, unreadable).
    virtual std::optional<QByteArray> GetStream(const QString &name, const QString &folder) = 0;
    virtual bool Delete(const QString &name, const QString &folder) = 0;
    virtual bool Exists(const QString &name, const QString &folder) = 0;
};

// The exports of "ferry.dll", for binding by name with LoadDllProcAs.
using TFtpGetFtpClientProc = void (*)(std::shared_ptr<IFileHandle> &handle, const QString &host, int port,
                                      const QString &userName, const QString &password, bool showProgress);
using TFtpGetLocalFileHandelProc = void (*)(std::shared_ptr<IFileHandle> &handle);
