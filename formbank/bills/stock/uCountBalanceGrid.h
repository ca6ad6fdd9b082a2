#pragma once

#include "TmhGridView.h"
#include "mhExport.h"

class TCountBalanceBill;
class TDataSetModel;

// The lines of a quantity settlement bill in a grid: per open order line its order, goods, storage, unit,
// ordered, settled and open counts, and the count this bill moves, which is typed in or taken whole by
// ticking "选择". Every edit goes through the bill, so the base count and the money follow at once; nothing
// else is typed into. Price and money show only when the bill's lines carry them.
class MH_EXPORT TCountBalanceGrid : public TmhGridView
{
    Q_OBJECT
public:
    explicit TCountBalanceGrid(TCountBalanceBill &bill, QWidget *parent = nullptr);
    ~TCountBalanceGrid() override;

    TmhGridColumn *GvColSel;
    TmhGridColumn *GvColBillCode;
    TmhGridColumn *GvColGoodsName;
    TmhGridColumn *GvColSpecs;
    TmhGridColumn *GvColStorage;
    TmhGridColumn *GvColUnitage;
    TmhGridColumn *GvColCurrBalanceRate;
    TmhGridColumn *GvColGoodsCount;
    TmhGridColumn *GvColBalanceCount;
    TmhGridColumn *GvColNotBalanceCount;
    TmhGridColumn *GvColCurrBalanceCount;
    TmhGridColumn *GvColCurrBalanceMoney;

    // Moves the bill's current line to the grid's current row.
    void SyncCurrentLine() const;
    // The number formats of the sheets' fields, the captions of the bill's direction.
    void ApplyFieldFormats();

private:
    TCountBalanceBill &m_bill;
    TDataSetModel *m_model;
};
