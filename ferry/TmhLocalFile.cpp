/*
 * Keeps stored files in a local folder, in the same encoded form that the FTP handle uploads.
 * LocalPath builds the full path anew for each operation, and Store encodes, settles the name and
 * writes. A missing file is an ordinary answer for the get methods, while a damaged or unreadable
 * one raises.
 */
#include "TmhLocalFile.h"
#include "mhStoredFile.h"
#include "umhInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TmhLocalFile::TmhLocalFile(std::function<QString()> docDir) : m_docDir(std::move(docDir))
{
}

bool TmhLocalFile::PutFile(const QString &localFile, QString &name, const QString &folder, int &size)
{
    const QByteArray content = mhstored::readLocalFile(localFile);
    Store(content, name, folder);
    size = int(content.size());
    return true;
}

bool TmhLocalFile::PutStream(const QByteArray &stream, QString &name, const QString &folder)
{
    Store(stream, name, folder);
    return true;
}

bool TmhLocalFile::GetFile(const QString &name, const QString &localFile, const QString &folder)
{
    const QString path = LocalPath(name, folder);
    if (!QFileInfo(path).isFile())
        return false;
    // Decoding completes before the write starts, so a damaged stored file does not overwrite the
    // local one.
    mhstored::writeLocalFile(localFile, mhstored::decode(mhstored::readLocalFile(path)));
    return true;
}

std::optional<QByteArray> TmhLocalFile::GetStream(const QString &name, const QString &folder)
{
    const QString path = LocalPath(name, folder);
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return mhstored::decode(mhstored::readLocalFile(path));
}

bool TmhLocalFile::Delete(const QString &name, const QString &folder)
{
    QFile file(LocalPath(name, folder));
    if (file.exists() && !file.remove())
        throw TMhRegError(1, 2,
                          QStringLiteral("无法删除文件[%1]：%2").arg(file.fileName(), file.errorString()));
    return true;
}

bool TmhLocalFile::Exists(const QString &name, const QString &folder)
{
    return QFileInfo(LocalPath(name, folder)).isFile();
}

// Joins document folder, folder and name: "D:\Docs\" with "a\b" and "{N}" gives "D:/Docs/a/b/{N}",
// where cleanPath removes the doubled slash. A folder or name that storedPath refuses raises here,
// so even Exists can raise.
QString TmhLocalFile::LocalPath(const QString &name, const QString &folder) const
{
    QString dir = m_docDir ? m_docDir() : QString();
    dir.replace('\\', '/');
    if (dir.isEmpty())
        dir = QDir::currentPath();
    return QDir::cleanPath(dir + "/" + mhstored::storedPath(folder, name));
}

void TmhLocalFile::Store(const QByteArray &content, QString &name, const QString &folder)
{
    const QByteArray stored = mhstored::encode(content);
    // Only an empty name is replaced; a given name overwrites the file already stored under it.
    if (name.isEmpty())
        name = mhstored::newName();
    mhstored::writeLocalFile(LocalPath(name, folder), stored);
}
