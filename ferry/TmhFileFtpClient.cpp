/*
 * Stores and fetches whole files in memory over the one FTP session in m_ftp. Both put methods
 * meet in Store, which encodes the content, settles the name and uploads; both get methods ask for
 * the size first, then download with Fetch and decode. The get methods turn errors into an empty
 * answer, whereas storing, deleting and Exists let them through to the caller.
 */
#include "TmhFileFtpClient.h"
#include "ferryLog.h"
#include "mhStoredFile.h"

#include <QBuffer>

TmhFileFtpClient::TmhFileFtpClient(const QString &host, int port, const QString &userName,
                                   const QString &password)
{
    m_ftp.Connect(host, port, userName, password);
}

TmhFileFtpClient::~TmhFileFtpClient() = default;

bool TmhFileFtpClient::PutFile(const QString &localFile, QString &name, const QString &folder, int &size)
{
    const QByteArray content = mhstored::readLocalFile(localFile);
    Store(content, name, folder);
    // The size of the original content, not of the compressed file on the server.
    size = int(content.size());
    return true;
}

bool TmhFileFtpClient::PutStream(const QByteArray &stream, QString &name, const QString &folder)
{
    Store(stream, name, folder);
    return true;
}

bool TmhFileFtpClient::GetFile(const QString &name, const QString &localFile, const QString &folder)
{
    try {
        const QString path = mhstored::storedPath(folder, name);
        // Asking first lets a missing file end here without a download and its events.
        if (m_ftp.Size(path) == -1)
            return false;
        // Fetching and decoding finish before the local file is touched, so an error in either
        // leaves it alone.
        mhstored::writeLocalFile(localFile, mhstored::decode(Fetch(path)));
        return true;
    } catch (const std::exception &e) {
        qCDebug(lcFerry) << "get file failed:" << e.what();
        return false;
    }
}

std::optional<QByteArray> TmhFileFtpClient::GetStream(const QString &name, const QString &folder)
{
    try {
        const QString path = mhstored::storedPath(folder, name);
        if (m_ftp.Size(path) == -1)
            return std::nullopt;
        return mhstored::decode(Fetch(path));
    } catch (const std::exception &e) {
        qCDebug(lcFerry) << "get stream failed:" << e.what();
        return std::nullopt;
    }
}

bool TmhFileFtpClient::Delete(const QString &name, const QString &folder)
{
    m_ftp.Delete(mhstored::storedPath(folder, name));
    return true;
}

bool TmhFileFtpClient::Exists(const QString &name, const QString &folder)
{
    return m_ftp.Size(mhstored::storedPath(folder, name)) != -1;
}

void TmhFileFtpClient::Store(const QByteArray &content, QString &name, const QString &folder)
{
    QByteArray stored = mhstored::encode(content);
    // The caller gets a new name back through the reference, and it is set before the upload, so
    // it stays set even if Put raises.
    if (name.isEmpty())
        name = mhstored::newName();
    QBuffer source(&stored);
    source.open(QIODevice::ReadOnly);
    m_ftp.Put(source, mhstored::storedPath(folder, name));
}

QByteArray TmhFileFtpClient::Fetch(const QString &path)
{
    QByteArray stored;
    QBuffer target(&stored);
    target.open(QIODevice::WriteOnly);
    m_ftp.Get(path, target);
    return stored;
}
