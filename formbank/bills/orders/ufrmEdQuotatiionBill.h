#pragma once

#include "ufrmEdSellBillBase.h"

// The quotation: goods offered to a customer at a price; once approved, "生成销售单" turns it into a sales
// order carrying its lines, and the quotation's form closes.
class MH_EXPORT TfrmEdQuotationBill : public TfrmEdSellBillBase
{
    Q_OBJECT
public:
    explicit TfrmEdQuotationBill(QWidget *owner = nullptr);

    void SetPrintActions() override;
    void SetAuditActions(quint8 state) override;

    QAction *actCreatSellBill = nullptr;
    QMenu *brsubNew = nullptr;

    void actCreatSellBillExecute();
};
