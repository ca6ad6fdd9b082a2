#pragma once

#include "ufrmEdStockLineBase.h"

// The goods transfer bill ("调拨"): each line moves its count of goods from an out storage to an in
// storage; passing it moves the book and the real stock of both places, un-auditing moves them back. A
// transfer belongs to no object, so the object editors are not shown. A unit chosen on a line recomputes
// the count it stores.
class MH_EXPORT TfrmGoodsTransfer : public TfrmEdStockLineBase
{
    Q_OBJECT
public:
    explicit TfrmGoodsTransfer(QWidget *owner = nullptr);
    ~TfrmGoodsTransfer() override;

    std::unique_ptr<TBillObject> CreateBillObject() override;
    TmhGridView *CreateDetailGrid(QWidget *parent) override;

    // The bill's date (the base's date editor).
    QDateEdit *dtTransferDate = nullptr;
};
