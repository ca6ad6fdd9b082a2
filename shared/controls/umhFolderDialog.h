#pragma once

#include "mhExport.h"

#include <QFileDialog>
#include <QString>
#include <functional>

class QWidget;

// Folder picker. Options bit 0x10 also lists files. The dialog starts at Folder (else Root); with a Root,
// a choice outside it counts as none. True, with Folder set, when a folder was chosen.
MH_EXPORT bool BrowseForFolder(QWidget *owner, QString &folder, const QString &title, int options,
                               const QString &root = QString());

// Tests answer the folder picker through the hook: it returns the chosen path, empty for a cancel.
using TFolderDialogHook = std::function<QString(QWidget *owner, const QString &title, const QString &startDir,
                                                QFileDialog::Options options)>;
MH_EXPORT void SetFolderDialogHook(TFolderDialogHook hook);
