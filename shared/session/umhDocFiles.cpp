/*
 * Copies stored files into the local TempDoc folder and opens them for viewing. ViewDocument is
 * ViewStoredFile with the documents folder; the latter checks the name, fetches the file, tests
 * its type and only then hands the path to the viewer hook or the desktop. Fetching goes through
 * the handler that GetFileHandler supplies for the login type. Failures are reported as false, and
 * exceptions derived from std::exception raised while fetching are turned into false as well.
 */
#include "umhDocFiles.h"

#include "IFileHandle.h"
#include "mhAppHome.h"
#include "umhDocRoutines.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

namespace
{

// A folder name in the file store, not a local path. It must equal DocFolder in
// umhDocRoutines.cpp, where StoreDocument puts the files that are fetched here.
const QString DocFolder = QStringLiteral("CusDoc\\");

TDocViewer &viewerHook()
{
    // Made on the first call and returned by reference, so the setter and ViewStoredFile share one
    // object.
    static TDocViewer hook;
    return hook;
}

// Types the desktop would start rather than show.
bool runsWhenOpened(const QString &path)
{
    static const char *const programs[] = {"application/x-desktop",
                                           "application/x-executable",
                                           "application/x-sharedlib",
                                           "application/x-shellscript",
                                           "application/x-pie-executable",
                                           "application/x-ms-dos-executable",
                                           "application/x-msdownload",
                                           "application/vnd.microsoft.portable-executable",
                                           "application/x-perl",
                                           "application/x-python",
                                           "application/x-ruby",
                                           "application/x-java-archive",
                                           "application/x-java-jnlp-file",
                                           "application/x-ms-shortcut",
                                           "application/vnd.flatpak.ref",
                                           "application/x-appimage",
                                           "application/x-shar",
                                           "application/x-csh",
                                           "application/x-executable-script"};
    const QMimeDatabase db;
    // Both the name and the content are tested, as either can miss: a shell script named notes.txt
    // is plain text by its extension but a script by its content. The content test needs the file
    // on disk, so call this after the fetch.
    for (const QMimeType &type : {db.mimeTypeForFile(path, QMimeDatabase::MatchExtension),
                                  db.mimeTypeForFile(path, QMimeDatabase::MatchContent)}) {
        for (const char *program : programs) {
            // Also true for types derived from a listed one.
            if (type.inherits(QString::fromLatin1(program)))
                return true;
        }
    }
    return false;
}

} // namespace

bool IsPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        // Backslashes are refused even where the file system allows them in names. Format
        // characters such as the right-to-left override can make a name look different from what
        // it is.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control ||
            c.category() == QChar::Other_Format || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return false;
    }
    return true;
}

bool TempDocFilePath(const QString &name, QString &path)
{
    // Cleared first, so a false result leaves no old path behind.
    path.clear();
    if (!IsPlainFileName(name))
        return false;
    const QString folder = mhhome::homePath(QStringLiteral("TempDoc"));
    if (!QDir().mkpath(folder))
        return false;
    path = QDir(folder).filePath(name);
    return true;
}

namespace
{

bool fetchStored(const QString &folder, const QString &name, const QString &localPath, bool showProgress)
{
    try {
        std::shared_ptr<IFileHandle> store;
        GetFileHandler(showProgress, store);
        // Login types without a file store give no handler.
        if (!store)
            return false;
        if (!store->GetFile(name, localPath, folder))
            return false;
        // A stored document is data: the copy is never executable, whatever was there before.
        return QFile::setPermissions(localPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

bool FetchDocument(const QString &docId, const QString &localPath, bool showProgress)
{
    return fetchStored(DocFolder, docId, localPath, showProgress);
}

bool ViewDocument(const QString &docId, const QString &fileName)
{
    return ViewStoredFile(DocFolder, docId, fileName);
}

bool ViewStoredFile(const QString &folder, const QString &storedName, const QString &fileName)
{
    QString path;
    // The order matters: a name that is not plain stops before anything is fetched, and the type
    // is tested on the fetched copy.
    if (!TempDocFilePath(fileName, path) || !fetchStored(folder, storedName, path, true) ||
        runsWhenOpened(path))
        return false;
    // An empty hook tests as false and leaves the file to the desktop.
    if (const TDocViewer &hook = viewerHook())
        return hook(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void SetDocViewerHook(TDocViewer viewer)
{
    viewerHook() = std::move(viewer);
}
