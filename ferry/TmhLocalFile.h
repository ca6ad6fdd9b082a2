#pragma once

#include "IFileHandle.h"
#include "mhExport.h"

#include <functional>

// File handle on the local document folder of a stand-alone login. A stored file lives at
// LocalDocDir + folder + name. The handle creates no folders; its errors (unreadable local file, missing
// folder, damaged stored file) raise TMhRegError.
class MH_EXPORT TmhLocalFile : public IFileHandle
{
public:
    // DocDir answers [Doc] LocalDocDir of the client ini and is asked at every operation; an empty
    // answer means the current folder.
    explicit TmhLocalFile(std::function<QString()> docDir);

    bool PutFile(const QString &localFile, QString &name, const QString &folder, int &size) override;
    bool PutStream(const QByteArray &stream, QString &name, const QString &folder) override;
    bool GetFile(const QString &name, const QString &localFile, const QString &folder) override;
    std::optional<QByteArray> GetStream(const QString &name, const QString &folder) override;
    // A missing file is no error.
    bool Delete(const QString &name, const QString &folder) override;
    bool Exists(const QString &name, const QString &folder) override;

private:
    QString LocalPath(const QString &name, const QString &folder) const;
    void Store(const QByteArray &content, QString &name, const QString &folder);

    std::function<QString()> m_docDir;
};
