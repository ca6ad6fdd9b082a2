#pragma once

#include "uStockLineBill.h"
#include "uStockLinesGrid.h"
#include "ufrmEdBillBase.h"

// The editor of the bills whose lines move goods between storage places (the goods transfer, the other in-
// and out-storage bills): goods chosen with the goods picker on the goods cell, unit, storage places,
// count and remark typed into the lines grid, one empty line always at the end. The rules are the
// TStockLineBill's, which the concrete bill makes (CreateBillObject) with its lines grid
// (CreateDetailGrid through MakeLinesGrid). Not registered.
class MH_EXPORT TfrmEdStockLineBase : public TfrmEdBillBase
{
    Q_OBJECT
public:
    explicit TfrmEdStockLineBase(QWidget *owner = nullptr);
    ~TfrmEdStockLineBase() override;

    TClientDataSet &DetailRows() override;
    void DetailDeleted() override;
    void UpdateCaption() override;
    void AfterInit() override;
    void ShowRecord() override;

    TStockLineBill &StockBill() const;
    TStockLinesGrid *LinesGrid() const;

    void GvColGoodsNamePropertiesButtonClick();
    void pmBillBasePopup();

protected:
    // The lines grid over the bill's lines with the bill's storage columns.
    TStockLinesGrid *MakeLinesGrid(QWidget *parent, const QList<TStockLinesGrid::TStorageColumn> &storages);
    // The grid's columns are the bill's own: the detail sheet gives their captions only.
    void LoadDetailGridColumns() override;
};
