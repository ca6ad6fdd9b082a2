/*
 * Converts between the stored XML of field restrictions and a flat row list that can be shown and
 * edited. CustomerFieldRows takes pages from the layout and fields from the sheet, then lays the
 * saved flags over them. CustomerFieldXml writes back only fields with a flag set, which loses
 * nothing, because a field without a saved element reads as unrestricted.
 */
#include "uCustomerFields.h"

#include "TMdSheet.h"
#include "mhGbk.h"
#include "uEdCtrRules.h"

namespace
{

// Accepts "true" in any case or a non-zero integer. A missing attribute or other text gives
// toInt() 0 and so false.
bool flag(const QDomElement &e, const char *name)
{
    const QString v = e.attribute(QLatin1String(name)).trimmed();
    return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v.toInt() != 0;
}

QString text(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

std::vector<TCustomerFieldRow> CustomerFieldRows(const TMdSheet &sheet, const QDomDocument &layout,
                                                 const QDomDocument &stored)
{
    std::vector<TCustomerFieldRow> rows;
    const QDomElement settings = stored.isNull() ? QDomElement() : stored.documentElement();
    int index = 0;
    // index counts skipped pages too, because a field's PageIndex refers to the position among all
    // pages of the layout. If page 0 is skipped, the fields of the next page are still those with
    // PageIndex 1.
    for (QDomElement page = layout.documentElement().firstChildElement(); !page.isNull();
         page = page.nextSiblingElement(), ++index) {
        if (page.attribute(QStringLiteral("PageType")) == QLatin1String("TcxTabSheet"))
            continue;
        const QString caption = page.attribute(QStringLiteral("PageCaption"));
        rows.push_back({caption, caption, true, false, false});
        for (QDomElement f = sheet.MstTbNode.firstChildElement(); !f.isNull(); f = f.nextSiblingElement()) {
            // A field without PageIndex reads as -1, which no page has, so it gets no row.
            if (f.attribute(QStringLiteral("DBDataType")).toInt() != 1 || f.attribute(QStringLiteral("FtVisible")) != "1" ||
                f.attribute(QStringLiteral("PageIndex"), QStringLiteral("-1")).toInt() != index)
                continue;
            TCustomerFieldRow row{f.attribute(QStringLiteral("Caption")), f.attribute(QStringLiteral("DBFieldName"), f.tagName()),
                                  false, false, false};
            // The lookup goes by element name, which is why CustomerFieldXml names each element
            // after FieldName.
            const QDomElement saved = settings.isNull() ? QDomElement() : settings.firstChildElement(row.FieldName);
            if (!saved.isNull()) {
                // In the stored settings FtVisible holds the hidden flag, the reverse of the
                // sheet's attribute of the same name. Reading and writing must keep the same
                // sense.
                row.Hidden = flag(saved, "FtVisible");
                row.ReadOnly = flag(saved, "ReadOnly");
            }
            rows.push_back(row);
        }
    }
    return rows;
}

QDomDocument CustomerFieldXml(const std::vector<TCustomerFieldRow> &rows)
{
    QDomDocument doc = mhgbk::newXml(QStringLiteral("DtName"));
    QDomElement root = doc.documentElement();
    root.setAttribute(QStringLiteral("MDSheetID"), CustomerMdSheetID);
    for (const TCustomerFieldRow &row : rows) {
        // Page rows only group the list and have no field behind them.
        if (row.Page || (!row.Hidden && !row.ReadOnly))
            continue;
        QDomElement e = doc.createElement(row.FieldName);
        e.setAttribute(QStringLiteral("Caption"), row.Caption);
        e.setAttribute(QStringLiteral("FtVisible"), text(row.Hidden));
        e.setAttribute(QStringLiteral("ReadOnly"), text(row.ReadOnly));
        e.setAttribute(QStringLiteral("DBFieldName"), row.FieldName);
        root.appendChild(e);
    }
    return doc;
}
