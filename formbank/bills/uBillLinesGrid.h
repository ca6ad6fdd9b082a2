#pragma once

#include "TmhGridView.h"
#include "mhExport.h"

#include <functional>

class IDBExec;
class TSellBill;
class TDataSetModel;

// The goods lines of a bill in a grid: goods, their specs (Specs), storage place (a drop-down tree of the places
// with their stock, those the user may not use refused), unit (a list of the goods' units), count, price,
// discount, money and remark. Every edit goes through the bill, so its rules recompute the line and the
// totals; the grid shows what the bill holds.
class MH_EXPORT TBillLinesGrid : public TmhGridView
{
    Q_OBJECT
public:
    TBillLinesGrid(TSellBill &bill, QWidget *parent = nullptr);
    ~TBillLinesGrid() override;

    TmhGridColumn *GvColGoodsName;
    TmhGridColumn *GvColSpecs;
    TmhGridColumn *GvColStorage;
    TmhGridColumn *GvColGoodsUnit;
    TmhGridColumn *GvColCount;
    TmhGridColumn *GvColRate;
    TmhGridColumn *GvColDiscount;
    TmhGridColumn *GvColMoney;
    TmhGridColumn *GvColRemark;

    TSellBill &Bill() const { return m_bill; }
    // Runs when the user asks for goods on a line (the goods cell activated); the form opens its picker.
    std::function<void()> OnChooseGoods;
    // Lines can be edited only while the bill can be saved.
    void SetEditable(bool on);
    // Moves the bill's current line to the grid's current row.
    void SyncCurrentLine() const;

signals:
    // A line's money or the lines changed: the form shows the totals again.
    void LinesChanged();

private:
    TSellBill &m_bill;
    TDataSetModel *m_model;
};
