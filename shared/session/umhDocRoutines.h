#pragma once

#include "IFileHandle.h"
#include "mhExport.h"

#include <QString>
#include <memory>

// Documents attached to records: files in the store's folder "CusDoc\" described by rows of s_doc.

// The file store of the session's login type: the local document folder (1) or the application server's
// FTP store (2, raising TMhRegError 1 "主机名错误" when [Ftp] FtpHost does not resolve). Other login types
// give no handler. ferry stays loaded once bound.
MH_EXPORT void GetFileHandler(bool showProgress, std::shared_ptr<IFileHandle> &handler);

// Stores the file and writes its s_doc row; both are there or neither. A blank DocId is replaced by a new
// braced GUID text; FileSize receives the stored length. UseCodeRule gives the document the next code of
// the document sheet's rule. False when the store or the database refuses, or a document DocId exists.
MH_EXPORT bool AddDocument(const QString &filePath, QString &docId, int &fileSize, bool useCodeRule);

// Removes the document's rows (its record links and its s_doc row) in one transaction, then its stored file.
// False, with the document left as it was, when the store cannot be reached or the rows cannot be removed;
// false as well when the file cannot be removed after the rows: the document is gone, its file stays unused.
MH_EXPORT bool DeleteDocument(const QString &docId);
