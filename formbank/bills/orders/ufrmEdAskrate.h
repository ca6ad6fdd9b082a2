#pragma once

#include "ufrmEdSellBillBase.h"

// The inquiry: goods asked of a supplier at a price; once approved, "生成采购单" turns it into a purchase
// carrying its lines, and the inquiry's form closes.
class MH_EXPORT TfrmEdAskrate : public TfrmEdSellBillBase
{
    Q_OBJECT
public:
    explicit TfrmEdAskrate(QWidget *owner = nullptr);

    void SetPrintActions() override;
    void SetAuditActions(quint8 state) override;

    QAction *actCreatePurchase = nullptr;

    void actCreatePurchaseExecute();
};
