#pragma once

#include "mhExport.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TMdSheet;
class TRcFilter;

// What the list export writes, without widgets: the fields it offers, the query of the rows asked for
// and the file.

// Rows of the export: the selected ones, the page the list shows, or every record of its query.
enum class EExportRows { Selected, CurrentPage, All };

// The fields offered: visible ones (FtVisible 1) that the sheet's grid column document, when there is one,
// also names; main-table fields first, then related ones, each in document order.
MH_EXPORT QList<QDomElement> ExportFields(const TMdSheet &sheet, const QDomDocument &gridColumns);

// Sets the select list of Filter to the fields, in order, each named by its caption (a quoted text): a
// related field (NodeType 3) by its value field, a main-table field (NodeType 4) by its column; other
// kinds are left out. A goods purchase field the user may not see is selected as NULL.
MH_EXPORT void SetExportRcFilter(TRcFilter &filter, const QList<QDomElement> &fields);

// The query of the export: a copy of the list's filter (conditions, joins, order, rule, page), for all
// rows without paging, for the selected rows those IDs only ("-1" when none is selected).
MH_EXPORT std::unique_ptr<TRcFilter> ExportRcFilter(const TMdSheet &sheet, const TRcFilter &listFilter,
                                                    EExportRows rows, const QStringList &selectedIds,
                                                    const QList<QDomElement> &fields);

// Reads the rows of Filter through business, newest change first, and writes them with the captions as
// header; false when the query found no record (no file is written then).
MH_EXPORT bool ExportRecords(const QString &fileName, const TRcFilter &filter);
