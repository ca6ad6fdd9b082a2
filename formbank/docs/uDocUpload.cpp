/*
 * Collects the settings of one upload and stores files with them. The constructor draws the code,
 * the caller then sets the public fields or calls ChooseFolder, and Upload copies them into one
 * row description used for all its files.
 */
#include "uDocUpload.h"

#include "TMdSheet.h"
#include "uCodeRuleHd.h"
#include "umhDocRoutines.h"

#include <QFileInfo>

TDocUpload::TDocUpload(const TMdSheet &docSheet) : m_docSheet(docSheet)
{
    TCodeRuleHd::GetCode(docSheet.CodeRuleNode, false, Code);
    const QString canModify = docSheet.CodeRuleNode.attribute(QStringLiteral("CanModify"));
    // A missing CanModify allows editing; "0" and text that is not a number both forbid it.
    CodeEditable = canModify.isEmpty() || canModify.toInt() != 0;
}

void TDocUpload::ChooseFolder(const QString &path, const QString &dirId, int dirType)
{
    DirCaption = path;
    DirId = dirId;
    // Other folder types leave RcRule as it was.
    if (dirType == 0)
        RcRule = 2;
    else if (dirType == 3)
        RcRule = 8;
}

QStringList TDocUpload::Upload(const QStringList &files)
{
    TDocRowInfo row;
    row.Code = Code;
    row.RcRule = RcRule;
    row.DirId = DirId;
    row.SizeInKB = true;
    row.RltMdSheetId = RltMdSheetId;
    row.RltRcId = RltRcId;
    QStringList ids;
    for (const QString &file : files) {
        QString id;
        int size = 0;
        // A skipped file adds no id and leaves FileSizeText at the last stored one, so the result
        // can be shorter than files.
        if (!StoreDocument(file, id, size, row))
            continue;
        FileSizeText = DocSizeText(size);
        ids.append(id);
    }
    return ids;
}
