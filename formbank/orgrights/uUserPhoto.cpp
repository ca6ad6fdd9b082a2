/*
 * Checks a picture file and moves it to, from or out of one folder of the file store; a caller
 * asks Refusal before Store, which does not check the picture itself.
 */
#include "uUserPhoto.h"

#include "umhDocFiles.h"
#include "umhDocRoutines.h"
#include "umhUtils.h"

#include <QFileInfo>
#include <QImageReader>

namespace userphoto
{

const QString Folder = QStringLiteral("SysDoc\\");

QString Refusal(const QString &localPath)
{
    const qint64 bytes = GetFileSizeByName(localPath);
    if (bytes < 0 || !QImageReader(localPath).canRead())
        return QStringLiteral("更换图片错误");
    // The division drops the remainder, so 15361023 bytes still count as 15000 KB and pass, while
    // 15361024 bytes count as 15001 and are refused.
    if (bytes / 1024 > 15000)
        return QStringLiteral("上传图片不能大于15M");
    return QString();
}

bool Store(const QString &localPath, const QString &storedName)
{
    std::shared_ptr<IFileHandle> files;
    GetFileHandler(false, files);
    if (!files)
        return false;
    QString name = storedName;
    int size = 0;
    return files->PutFile(localPath, name, Folder, size);
}

void Remove(const QString &storedName)
{
    std::shared_ptr<IFileHandle> files;
    GetFileHandler(false, files);
    if (files && !storedName.isEmpty())
        files->Delete(storedName, Folder);
}

QString Fetch(const QString &storedName, const QString &fileName)
{
    QString path;
    // Only the last part of the name is used, so "a/b.jpg" is fetched as "b.jpg".
    if (storedName.isEmpty() || !TempDocFilePath(QFileInfo(fileName).fileName(), path))
        return QString();
    std::shared_ptr<IFileHandle> files;
    GetFileHandler(false, files);
    return files && files->GetFile(storedName, path, Folder) ? path : QString();
}

} // namespace userphoto
