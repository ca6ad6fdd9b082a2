#pragma once

#include "mhExport.h"
#include <QString>
#include <QStringList>

class TMdSheet;

// One upload of files as documents: the code every file of it gets, the folder and access level, and the
// record they are linked to. The code is drawn from the document sheet's rule when the upload is made.
class MH_EXPORT TDocUpload
{
public:
    explicit TDocUpload(const TMdSheet &docSheet);

    const TMdSheet &DocSheet() const { return m_docSheet; }
    QString Code;
    // False when the rule says its codes may not be changed (CanModify 0).
    bool CodeEditable = true;
    QString RltMdSheetId;
    QString RltRcId;
    QString DirId;
    QString DirCaption = QStringLiteral("我的文档");
    int RcRule = 2;
    // The size text of the last document stored.
    QString FileSizeText;

    // A folder picked: personal folders (type 0) are restricted, public ones (3) public.
    void ChooseFolder(const QString &path, const QString &dirId, int dirType);
    // Stores each file as a document with its row and link; a file that cannot be stored is skipped. The
    // new documents' ids, in the files' order.
    QStringList Upload(const QStringList &files);

private:
    const TMdSheet &m_docSheet;
};
