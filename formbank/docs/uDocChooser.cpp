/*
 * Turns an area number, a folder id and a file-type index into a query on s_doc and returns the
 * rows. Areas 0 and 3 build SQL with bound parameters in folderDocuments, while areas 1 and 2 go
 * through a TRcFilter and bs_GetCDS. ExtFilterList feeds both routes, and an empty list means no
 * condition on the extension. A text's position in FileTypes is the index ExtFilterList switches
 * on, so the two have to change together.
 */
#include "uDocChooser.h"

#include "ISessionServices.h"
#include "business.h"
#include "mhOpenDataSet.h"
#include "umhFilter.h"

namespace
{

const QString DocSheetId = QStringLiteral("{4F31968C-91D9-481A-9E2F-CD7A32D25F5B}");

// One of the folder's documents in an area that has folders.
TClientDataSet folderDocuments(const QString &condition, const QString &dirId, const QStringList &exts,
                               QList<QPair<QString, QVariant>> params)
{
    // The condition goes into the statement as it stands, so callers pass fixed text and bind its
    // values through params.
    QString sql = QStringLiteral("select * from s_doc where ") + condition;
    // Documents stored without a folder are at the top, whether the column holds '' or nothing.
    if (dirId.isEmpty()) {
        sql += QStringLiteral(" and ((DirId = '') or (DirId is null))");
    } else {
        sql += QStringLiteral(" and (DirId = :DirId)");
        params.append({QStringLiteral(":DirId"), dirId});
    }
    if (!exts.isEmpty()) {
        // Each extension gets its own parameter: .zip and .rar give "FileExt in (:Ext0,:Ext1)"
        // with both values bound.
        QStringList marks;
        for (int i = 0; i < exts.size(); ++i) {
            marks.append(QStringLiteral(":Ext%1").arg(i));
            params.append({marks.last(), exts.at(i)});
        }
        sql += QStringLiteral(" and (FileExt in (") + marks.join(QLatin1Char(',')) + QStringLiteral("))");
    }
    sql += QStringLiteral(" order by CreateDate desc");
    return OpenDataSet(*SessionServices()->DbExec(), sql, params);
}

// The filter's list operator gets one string instead of parameters: .zip and .rar become
// '.zip','.rar'. The items come from ExtFilterList, and none of them contains a quote.
QString quotedList(const QStringList &exts)
{
    QStringList quoted;
    for (const QString &e : exts)
        quoted.append(QLatin1Char('\'') + e + QLatin1Char('\''));
    return quoted.join(QLatin1Char(','));
}

} // namespace

const QStringList TDocChooser::FileTypes = {
    QStringLiteral("所有文件(*.*)"),
    QStringLiteral("Office文件(*.doc,*.xl*,*.ppt,*.mdb,*.htm,*.html,*.mht,*.mhtml,*.pub,*.odp)"),
    QStringLiteral("Word文档(*.doc)"),
    QStringLiteral("Excel工作薄(*.xls)"),
    QStringLiteral("PPT演示文稿(*.ppt)"),
    QStringLiteral("Xml文档(*.xml)"),
    QStringLiteral("文本文档(*.txt)"),
    QStringLiteral("图像文档(*.bmp,*.jpeg,*.png,*.psd,*.wbmp,*.gif,*.xpm)"),
    QStringLiteral("ZIP,RAR压缩文档(*.zip,*.rar)")};

// The dot belongs to each entry because the values are compared with FileExt as a whole. Index 0
// ends in the default branch.
QStringList TDocChooser::ExtFilterList(int fileType)
{
    switch (fileType) {
    case 1:
        // The item promises *.xl*: the workbooks of every Excel version belong to it.
        return {".doc", ".xls", ".xlsx", ".xlsm", ".xlt",   ".xlsb", ".ppt",
                ".mdb", ".htm", ".html", ".mht",  ".mhtml", ".pub",  ".odp"};
    case 2:
        return {".doc"};
    case 3:
        return {".xls"};
    case 4:
        return {".ppt"};
    case 5:
        return {".xml"};
    case 6:
        return {".txt"};
    case 7:
        return {".bmp", ".jpeg", ".png", ".psd", ".wbmp", ".gif", ".xpm"};
    case 8:
        return {".zip", ".rar"};
    default:
        return {};
    }
}

TClientDataSet TDocChooser::ListDocuments(int area, const QString &dirId, int fileType)
{
    const QStringList exts = ExtFilterList(fileType);
    const QString user = SessionServices()->CurrUser().ID;
    // An area outside 0 to 3 returns an empty data set without running a query.
    switch (area) {
    case 0:
        return folderDocuments(QStringLiteral("(OwnerUserID = :UserID) and ((RcRule = 1) or (RcRule = 2))"),
                               dirId, exts, {{QStringLiteral(":UserID"), user}});
    case 1:
    case 2: {
        TRcFilter filter(DocSheetId, QString(), QStringLiteral("s_doc"), -1, true);
        // Area 1 asks for access level 2, area 2 for level 4.
        filter.Filters().AddRcRuleItem(QStringLiteral("RcRule"), FilterOp::RcRuleAll, area == 1 ? 2 : 4,
                                       FilterRel::And);
        // The user's own level 2 documents are already listed in area 0, so area 1 leaves them
        // out. Area 2 has no such condition and includes his own.
        if (area == 1)
            filter.Filters().AddStrItem(QStringLiteral("OwnerUserID"), FilterOp::StrNotEqual, user,
                                        FilterRel::And);
        if (!exts.isEmpty())
            filter.Filters().AddStrItem(QStringLiteral("FileExt"), FilterOp::StrInList, quotedList(exts),
                                        FilterRel::And);
        QVariant data;
        bs_GetCDS(data, filter, false);
        TClientDataSet ds;
        ds.SetData(data);
        ds.First();
        return ds;
    }
    // Public documents are listed whoever owns them, so no user is bound.
    case 3:
        return folderDocuments(QStringLiteral("(RcRule = 8)"), dirId, exts, {});
    default:
        return TClientDataSet();
    }
}
