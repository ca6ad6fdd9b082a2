#pragma once

#include "ufrmEdInstallmentBalanceBase.h"

// The instalment plan of a purchase, paid in instalments.
class MH_EXPORT TfrmEdImPayment : public TfrmEdInstallmentBalanceBase
{
    Q_OBJECT
public:
    explicit TfrmEdImPayment(QWidget *owner = nullptr);
};
