#pragma once

#include "ufrmEdMoneyBalanceBase.h"

// The bill of money received from a customer-like object, settled against its approved sales orders.
class MH_EXPORT TfrmEdGathering : public TfrmEdMoneyBalanceBase
{
    Q_OBJECT
public:
    explicit TfrmEdGathering(QWidget *owner = nullptr);
};
