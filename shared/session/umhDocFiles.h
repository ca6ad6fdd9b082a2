#pragma once

#include "mhExport.h"

#include <QString>
#include <functional>

// Local copies of stored documents. A stored file name comes from the database, so it is trusted only as a
// plain file name: it never becomes a path outside the folder TempDoc, and a copy is opened only with the
// desktop's default viewer, never run.

// Whether Name is a plain file name: not empty, not "." or "..", no path separator, no control character.
MH_EXPORT bool IsPlainFileName(const QString &name);
// TempDoc in the application home + Name, the folder made when missing; false for a name that is not plain.
MH_EXPORT bool TempDocFilePath(const QString &name, QString &path);

// Fetches the stored document DocID ("CusDoc\" + its ID) into LocalPath through the file store of the
// session's login type, readable by the user only and never executable; false when the store, the file or
// the local path fails.
MH_EXPORT bool FetchDocument(const QString &docId, const QString &localPath, bool showProgress);

// Fetches the document into TempDoc under its stored FileName and opens it with the default viewer; false on
// any failure, also for a name that is not plain and for a file the desktop would run (a program, a script,
// a launcher).
MH_EXPORT bool ViewDocument(const QString &docId, const QString &fileName);
// The same for any stored file: Folder ("SysDoc\\" ...) + StoredName, opened as TempDoc + FileName.
MH_EXPORT bool ViewStoredFile(const QString &folder, const QString &storedName, const QString &fileName);

// What opens a local copy; the default hands it to the desktop (QDesktopServices). Tests set their own;
// nullptr restores the default.
using TDocViewer = std::function<bool(const QString &localPath)>;
MH_EXPORT void SetDocViewerHook(TDocViewer viewer);
