#pragma once

#include "mhExport.h"

#include <QDomDocument>
#include <QList>
#include <QString>

class IDBExec;
class TMdSheet;

// A column of a bill's detail grid as the grid shows it.
struct TBillGridColumn {
    QString Caption;
    int Width = 0;
    QString FieldName;
};

// One row of the detail-column dialog. A row without a box is a fixed column of the bill form, which cannot
// be removed; a row with a box is a field of the detail sheet, shown when ticked.
struct TBillGridColRow {
    QString Caption;
    int Width = 120;
    QString Agg;
    QString FieldName;
    QString NodeType = QStringLiteral("-1");
    QString RltFtName;
    QString DtName;
    QString RltMapFtName;
    bool HasBox = false;
    bool Checked = false;
};

// The rules of the detail-column dialog without widgets: the rows from the grid, the stored layout and the
// detail sheet, and the layout (GdCol) stored scrambled in s_mdsheet.DetialGridColXml.
class MH_EXPORT TBillDetailGridCols
{
public:
    // The grid's columns in order (fixed, or ticked as the layout shows them), then every visible field of
    // the detail sheet not among them, unticked.
    static QList<TBillGridColRow> Rows(const QList<TBillGridColumn> &gridColumns, const QDomDocument &layout,
                                       const TMdSheet &detailSheet);
    // The layout of the rows that are shown; a null document when none is.
    static QDomDocument Layout(const QList<TBillGridColRow> &rows);
    // Stores the layout of the rows for the detail sheet; false with the reason in Refusal
    // ("至少要有一个字段显示在列表中", "列表字段设置保存失败").
    static bool Store(IDBExec &exec, const QString &detailSheetID, const QList<TBillGridColRow> &rows,
                      QString &refusal);
};
