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

// What a new document's s_doc row holds besides what its file gives: code, access level (RcRule), folder,
// the size as "n KB" text instead of bytes, and the record of another sheet it is linked to (none when
// either id is empty).
struct TDocRowInfo {
    QString Code;
    int RcRule = 0;
    QString DirId;
    bool SizeInKB = false;
    QString RltMdSheetId;
    QString RltRcId;
};
// As AddDocument, with the row's values from Row; the s_doc row and its link are written in one
// transaction, and the file is there exactly when they are.
MH_EXPORT bool StoreDocument(const QString &filePath, QString &docId, int &fileSize, const TDocRowInfo &row);
// The size text of a document row: kilobytes rounded up, then " KB".
MH_EXPORT QString DocSizeText(qint64 bytes);

// Removes the document's rows (its record links and its s_doc row) in one transaction, then its stored file.
// False, with the document left as it was, when the store cannot be reached or the rows cannot be removed;
// false as well when the file cannot be removed after the rows: the document is gone, its file stays unused.
MH_EXPORT bool DeleteDocument(const QString &docId);
