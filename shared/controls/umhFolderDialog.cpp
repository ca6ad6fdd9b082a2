/*
 * Wraps the directory dialog, with a replaceable hook standing in for it, and passes the choice on
 * only if it lies under the given root. On a cancel or a rejected choice the caller's folder stays
 * untouched.
 */
#include "umhFolderDialog.h"

#include <QDir>
#include <QFileInfo>

static TFolderDialogHook &folderDialogHook()
{
    // Created on first use, so a hook may be set even during static initialisation.
    static TFolderDialogHook hook;
    return hook;
}

void SetFolderDialogHook(TFolderDialogHook hook)
{
    folderDialogHook() = std::move(hook);
}

static bool isInside(const QString &path, const QString &root)
{
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString r = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    // The trailing slash keeps siblings out: with root /data/a, /data/a/b passes but /data/ab does
    // not. A root of / already ends in one, and a doubled slash would match nothing.
    return p == r || p.startsWith(r.endsWith(QLatin1Char('/')) ? r : r + QLatin1Char('/'));
}

bool BrowseForFolder(QWidget *owner, QString &folder, const QString &title, int options, const QString &root)
{
    QFileDialog::Options dialogOptions;
    if (!(options & 0x10))
        dialogOptions |= QFileDialog::ShowDirsOnly;
    const QString start = folder.isEmpty() ? root : folder;
    const QString chosen = folderDialogHook()
                               ? folderDialogHook()(owner, title, start, dialogOptions)
                               : QFileDialog::getExistingDirectory(owner, title, start, dialogOptions);
    if (chosen.isEmpty())
        return false;
    // The original dialog showed only the tree under Root.
    if (!root.isEmpty() && !isInside(chosen, root))
        return false;
    folder = chosen;
    return true;
}
