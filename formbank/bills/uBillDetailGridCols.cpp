/*
 * Turns the column settings of a bill grid into rows for editing and back into stored XML. Rows
 * combines the grid's present columns with the stored layout and then adds visible sheet fields
 * not yet among them. Layout writes the rows to keep, and Store saves that document or gives the
 * reason for refusing. Rows and Layout must agree on element and attribute names, since one reads
 * what the other wrote.
 */
#include "uBillDetailGridCols.h"

#include "IDBExec.h"
#include "TMdSheet.h"
#include "mhGbk.h"
#include "umhInfo.h"
#include "umhScramble.h"

namespace
{

bool isShown(const QList<TBillGridColRow> &rows, const QString &fieldName)
{
    for (const TBillGridColRow &r : rows)
        if (r.FieldName == fieldName)
            return true;
    return false;
}

void addSheetFields(QList<TBillGridColRow> &rows, const QDomElement &parent, const QString &keyAttribute,
                    const QString &nodeType)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString key = e.attribute(keyAttribute);
        // rows grows inside this loop and isShown searches it, so a key that occurs twice, even
        // under both sheet nodes, is added once and the first one wins.
        if (key.isEmpty() || e.attribute(QStringLiteral("FtVisible")) != QLatin1String("1") ||
            isShown(rows, key))
            continue;
        TBillGridColRow row;
        row.Caption = e.attribute(QStringLiteral("Caption"));
        row.FieldName = key;
        // The default applies only where the attribute is missing; one that is present but empty
        // stays empty.
        row.NodeType = e.attribute(QStringLiteral("NodeType"), nodeType);
        row.RltFtName = e.tagName();
        row.DtName = e.attribute(QStringLiteral("DtName"));
        row.RltMapFtName = e.attribute(QStringLiteral("DBFieldName"));
        row.HasBox = true;
        rows << row;
    }
}

} // namespace

QList<TBillGridColRow> TBillDetailGridCols::Rows(const QList<TBillGridColumn> &gridColumns,
                                                 const QDomDocument &layout, const TMdSheet &detailSheet)
{
    QList<TBillGridColRow> rows;
    // With a null document the root is null too, and lookups on it give null elements and empty
    // attributes, so every grid column then comes out without a box.
    const QDomElement root = layout.documentElement();
    for (const TBillGridColumn &c : gridColumns) {
        TBillGridColRow row;
        row.Caption = c.Caption;
        row.Width = c.Width;
        row.FieldName = c.FieldName;
        // firstChildElement with an empty name returns the first child whatever it is called, so a
        // column without a field would pick up another column's settings.
        const QDomElement stored =
            c.FieldName.isEmpty() ? QDomElement() : root.firstChildElement(c.FieldName);
        const QString nodeType = stored.attribute(QStringLiteral("NodeType"));
        // A column with no stored node type, or with "-1", gets no box, and Layout therefore keeps
        // it whatever the user ticks.
        if (!nodeType.isEmpty() && nodeType != QLatin1String("-1")) {
            row.HasBox = true;
            row.Checked = true;
            row.NodeType = nodeType;
            row.RltFtName = stored.attribute(QStringLiteral("RltFtName"));
            row.DtName = stored.attribute(QStringLiteral("ColFtDtName"));
            row.RltMapFtName = stored.attribute(QStringLiteral("ColFtName"));
            row.Agg = stored.attribute(QStringLiteral("ColAgg"));
        }
        rows << row;
    }
    addSheetFields(rows, detailSheet.MstTbNode, QStringLiteral("DBFieldName"), QStringLiteral("4"));
    addSheetFields(rows, detailSheet.RltTbsNode, QStringLiteral("RltDtMappingValuesFtName"),
                   QStringLiteral("3"));
    return rows;
}

QDomDocument TBillDetailGridCols::Layout(const QList<TBillGridColRow> &rows)
{
    QDomDocument doc = mhgbk::newXml(QStringLiteral("GdCol"));
    QDomElement root = doc.documentElement();
    // Empty values are left out. Reading a missing attribute gives an empty string again, so
    // nothing is lost on the way back.
    const auto set = [](QDomElement &e, const char *name, const QString &value) {
        if (!value.isEmpty())
            e.setAttribute(QString::fromLatin1(name), value);
    };
    for (const TBillGridColRow &r : rows) {
        // Only an unticked box drops a row: of one row without a box, one ticked and one unticked,
        // two elements are written.
        if (r.HasBox && !r.Checked)
            continue;
        // The field name becomes the element name, by which Rows finds the column again. ColWidth
        // is written too, but Rows takes the width from the grid column.
        QDomElement col = doc.createElement(r.FieldName);
        set(col, "ColWidth", QString::number(r.Width));
        set(col, "ColAgg", r.Agg);
        set(col, "NodeType", r.NodeType);
        set(col, "RltFtName", r.RltFtName);
        set(col, "ColFtDtName", r.DtName);
        set(col, "ColFtName", r.RltMapFtName);
        root.appendChild(col);
    }
    // A null document tells Store that no column is left, so an empty layout never replaces the
    // stored one.
    return root.hasChildNodes() ? doc : QDomDocument();
}

bool TBillDetailGridCols::Store(IDBExec &exec, const QString &detailSheetID,
                                const QList<TBillGridColRow> &rows, QString &refusal)
{
    const QDomDocument doc = Layout(rows);
    if (doc.isNull()) {
        refusal = QStringLiteral("至少要有一个字段显示在列表中");
        return false;
    }
    TSqlInfo sql(QStringLiteral("Update s_mdsheet set DetialGridColXml = :DetialGridColXml where ID = :ID"));
    // The XML is stored scrambled, so whoever reads the column has to reverse that before parsing
    // it.
    sql.GetParams()->Add(QStringLiteral(":DetialGridColXml"), SaveXmlToScrambled(doc));
    sql.GetParams()->Add(QStringLiteral(":ID"), detailSheetID);
    // A result below 1 is treated as nothing saved. refusal is written only on the two failing
    // paths and keeps its old text on success.
    if (exec.ExecSql(sql) < 1) {
        refusal = QStringLiteral("列表字段设置保存失败");
        return false;
    }
    return true;
}
