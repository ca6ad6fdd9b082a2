#pragma once

#include "mhDataSet.h"
#include "mhExport.h"

#include <QString>
#include <QStringList>

// What the stored-document chooser lists, free of widgets: the documents of one area in one folder, of one
// file type. Areas: 0 the user's own folders, 1 others' restricted documents within his query scope, 2
// documents shared with departments within his query scope, 3 the public folders.
class MH_EXPORT TDocChooser
{
public:
    // The texts of the file-type box, by index.
    static const QStringList FileTypes;
    // The extensions of a file type (with their dots); empty for "所有文件(*.*)" and unknown indexes.
    static QStringList ExtFilterList(int fileType);
    // The s_doc rows; DirId empty for the top of the area (areas 1 and 2 have no folders).
    static TClientDataSet ListDocuments(int area, const QString &dirId, int fileType);
};
