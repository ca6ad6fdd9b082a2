#pragma once

#include "ufrmEdStockLineBase.h"

class QFrame;
class QProgressBar;

// The editor of the other in- and out-storage bills: stock that enters or leaves a storage place without a
// purchase or a sale, booked against a customer, potential customer or supplier. Lines can be imported
// from the first worksheet of an Excel workbook (.xls: goods name, Specs, count in the goods' default
// unit, remark); rows naming no goods are reported. Registered; the in- and out-storage bills set
// BillKind (9 or 10) and their detail sheet in their constructors.
class MH_EXPORT TfrmEdOtherInOutStorageBase : public TfrmEdStockLineBase
{
    Q_OBJECT
public:
    explicit TfrmEdOtherInOutStorageBase(QWidget *owner = nullptr);
    ~TfrmEdOtherInOutStorageBase() override;

    std::unique_ptr<TBillObject> CreateBillObject() override;
    TmhGridView *CreateDetailGrid(QWidget *parent) override;
    void UpdateCaption() override;
    void SetAuditActions(quint8 state) override;

    TOtherStorageBill &OtherBill() const;

    // --- designed controls ---
    QFrame *pnlProcess = nullptr;
    QProgressBar *Pb1 = nullptr;
    QLabel *Label1 = nullptr;
    QMenu *brsubAuditIn = nullptr;
    QAction *actInGoods = nullptr;

    void actInGoodsExecute();
};
