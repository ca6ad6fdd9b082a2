#pragma once

#include "TmhGridView.h"
#include "mhExport.h"

#include <QList>
#include <QPair>
#include <functional>

class IDBExec;
class TMdSheet;
class TSellBill;
class TDataSetModel;
class QAbstractItemDelegate;

// The goods lines of a bill in a grid: goods, their specs (Specs), storage place (a drop-down tree of the
// places with their stock, those the user may not use refused), unit (a list of the goods' units), count,
// price, discount, money and remark. Every edit goes through the bill, so its rules recompute the line and
// the totals; the grid shows what the bill holds. Other cells are typed straight in only where the bill
// takes typing (TypesLineField of the line sheet, LineSheet); the rest show their values.
class MH_EXPORT TBillLinesGrid : public TmhGridView
{
    Q_OBJECT
public:
    // LineSheet, the detail sheet, is owned by the application cache.
    TBillLinesGrid(TSellBill &bill, const TMdSheet &lineSheet, QWidget *parent = nullptr);
    ~TBillLinesGrid() override;

    // The designed columns, found again by their fields after a layout changed them (nullptr for one a
    // layout removed).
    TmhGridColumn *GvColGoodsName = nullptr;
    TmhGridColumn *GvColSpecs = nullptr;
    TmhGridColumn *GvColStorage = nullptr;
    TmhGridColumn *GvColGoodsUnit = nullptr;
    TmhGridColumn *GvColCount = nullptr;
    TmhGridColumn *GvColRate = nullptr;
    TmhGridColumn *GvColDiscount = nullptr;
    TmhGridColumn *GvColMoney = nullptr;
    TmhGridColumn *GvColRemark = nullptr;

    TSellBill &Bill() const { return m_bill; }
    // Runs when the user asks for goods on a line (the goods cell activated); the form opens its picker.
    std::function<void()> OnChooseGoods;
    // Lines can be edited only while the bill can be saved.
    void SetEditable(bool on);
    // Moves the bill's current line to the grid's current row.
    void SyncCurrentLine() const;
    // After the columns were removed or moved (a detail layout applied), the editors follow their fields.
    void BindEditors();
    // The field's cells are not typed into (a field the detail sheet marks read-only).
    void SetFieldReadOnly(const QString &fieldName);

signals:
    // A line's money or the lines changed: the form shows the totals again.
    void LinesChanged();

private:
    int columnOf(const TmhGridColumn *column) const;

    TSellBill &m_bill;
    const TMdSheet &m_lineSheet;
    TDataSetModel *m_model;
    // The editor of each field the bill edits itself (or that is not typed into).
    QList<QPair<QString, QAbstractItemDelegate *>> m_editors;
    // The editor of every other cell the bill takes typing in, and the cells it does not.
    QAbstractItemDelegate *m_typedCells = nullptr;
    QAbstractItemDelegate *m_fixedCells = nullptr;
    int m_boundColumns = 0;
};
