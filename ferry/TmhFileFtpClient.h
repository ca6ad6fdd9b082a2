#pragma once

#include "IFileHandle.h"
#include "TFtpConnection.h"
#include "mhExport.h"

// File handle on the application server's FTP store, without progress display. It logs in when it is
// created (a failed log-in is not reported; the operations fail then) and ends the session when the last
// holder drops it. Everything runs on the calling thread.
class MH_EXPORT TmhFileFtpClient : public IFileHandle
{
public:
    TmhFileFtpClient(const QString &host, int port, const QString &userName, const QString &password);
    ~TmhFileFtpClient() override;

    bool PutFile(const QString &localFile, QString &name, const QString &folder, int &size) override;
    bool PutStream(const QByteArray &stream, QString &name, const QString &folder) override;
    // False also when the transfer, the inflation or the write fails; LocalFile is then left as it was.
    bool GetFile(const QString &name, const QString &localFile, const QString &folder) override;
    std::optional<QByteArray> GetStream(const QString &name, const QString &folder) override;
    // Raises the server's error, also for a missing file.
    bool Delete(const QString &name, const QString &folder) override;
    bool Exists(const QString &name, const QString &folder) override;

private:
    void Store(const QByteArray &content, QString &name, const QString &folder);
    QByteArray Fetch(const QString &path);

    TFtpConnection m_ftp;
};
