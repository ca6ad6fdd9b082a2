#pragma once

#include "mhExport.h"
#include <QDomDocument>
#include <QDomElement>
#include <QString>

// The document folder trees: root "DirRoot", one element per folder named by its caption with the
// attributes DirID and DirType, sub-folders as child elements. Folder type 0 is "我的文档", 3 "公共文档".
class MH_EXPORT TDocFolders
{
public:
    // The current user's folders (s_user_config.DocDir); a null document for none. With CreateRow a user
    // without a row gets one holding only his UserID.
    static QDomDocument Personal(bool createRow);
    // The public folders (s_sysconfig "PublicDocDir"); with CreateRow the row is made when missing.
    static QDomDocument Public(bool createRow);
    // The captions of the folders from below Parent down to the one whose DirID is DirId, joined by "\";
    // empty when it is not in the tree.
    static QString FindFolderPath(const QDomElement &parent, const QString &dirId);
};
