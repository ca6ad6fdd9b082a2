#pragma once

#include "ufrmEdMoneyBalanceBase.h"

// The bill of money paid to a supplier-like object, settled against its approved purchases.
class MH_EXPORT TfrmEdPayment : public TfrmEdMoneyBalanceBase
{
    Q_OBJECT
public:
    explicit TfrmEdPayment(QWidget *owner = nullptr);
};
