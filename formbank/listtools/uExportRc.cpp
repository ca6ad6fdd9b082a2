/*
 * Builds the query of a list export and writes its result to a spreadsheet file. ExportRcFilter
 * copies the list's filter, adjusts it to the rows asked for and ends with SetExportRcFilter,
 * which replaces the copied select list by the chosen fields. ExportRecords then runs the finished
 * filter and passes the rows on to the writer. The fields given to these steps can come from
 * ExportFields.
 */
#include "uExportRc.h"

#include "TMdSheet.h"
#include "business.h"
#include "mhDataSet.h"
#include "uGridHd.h"
#include "umhFilter.h"
#include "umhUtils.h"
#include "umhXlsWriter.h"

namespace
{

QString quotedText(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

} // namespace

QList<QDomElement> ExportFields(const TMdSheet &sheet, const QDomDocument &gridColumns)
{
    const QDomElement columns = gridColumns.documentElement();
    QList<QDomElement> fields;
    for (const QDomElement &group : {sheet.MstTbNode, sheet.RltTbsNode}) {
        for (QDomElement e = group.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (VarToIntDef(e.attribute(QStringLiteral("FtVisible")), 0) != 1)
                continue;
            // Matched by tag name. Without a root element the column document is ignored and
            // FtVisible alone decides.
            if (!columns.isNull() && columns.firstChildElement(e.tagName()).isNull())
                continue;
            fields << e;
        }
    }
    return fields;
}

void SetExportRcFilter(TRcFilter &filter, const QList<QDomElement> &fields)
{
    // The filter may be a copy that still carries the list's own columns; without clearing, these
    // would be exported as well.
    filter.SelectFields().Clear();
    const QStringList hidden = TGridHd::HiddenPurchaseFields(filter.MdSheetID());
    for (const QDomElement &field : fields) {
        const int kind = VarToIntDef(field.attribute(QStringLiteral("NodeType")), 0);
        const QString alias = quotedText(field.attribute(QStringLiteral("Caption")));
        QString column;
        if (kind == 3)
            column = field.attribute(QStringLiteral("RltDtMappingValuesFtName"));
        else if (kind == 4)
            column = field.attribute(QStringLiteral("DBFieldName"));
        else
            continue;
        // A field the user may not see keeps its column in the sheet, empty: its value is never read.
        if (hidden.contains(column, Qt::CaseInsensitive))
            filter.SelectFields().Add(QStringLiteral("NULL"), alias, 6);
        else
            filter.SelectFields().Add(column, alias, 0);
    }
}

std::unique_ptr<TRcFilter> ExportRcFilter(const TMdSheet &sheet, const TRcFilter &listFilter,
                                          EExportRows rows, const QStringList &selectedIds,
                                          const QList<QDomElement> &fields)
{
    auto filter =
        std::make_unique<TRcFilter>(sheet.ID, sheet.GetRcIdentifier(), sheet.GetDtName(), -1, false);
    filter->Assign(listFilter);
    switch (rows) {
    case EExportRows::All:
        filter->SetPageIndex(-1);
        break;
    case EExportRows::CurrentPage:
        // The page index copied from the list stays, so the export asks for the page on show.
        break;
    case EExportRows::Selected: {
        QStringList quoted;
        for (const QString &id : selectedIds)
            quoted << quotedText(id);
        // Paging has to go: a later page of the list, applied to two selected records, would come
        // out empty.
        filter->SetPageIndex(-1);
        filter->Filters().AddStrItem(
            QStringLiteral("id"), FilterOp::StrInList,
            quoted.isEmpty() ? QStringLiteral("'-1'") : quoted.join(QLatin1Char(',')), FilterRel::And);
        break;
    }
    }
    SetExportRcFilter(*filter, fields);
    return filter;
}

bool ExportRecords(const QString &fileName, const TRcFilter &filter)
{
    QVariant data;
    bs_GetCDS(data, filter, true);
    TClientDataSet rows;
    rows.SetData(data);
    return ExportDataSetToXls(fileName, true, rows);
}
