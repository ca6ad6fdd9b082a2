#pragma once

#include "ufrmEdInstallmentBalanceBase.h"

// The instalment plan of a sales order, received in instalments.
class MH_EXPORT TfrmEdImGathering : public TfrmEdInstallmentBalanceBase
{
    Q_OBJECT
public:
    explicit TfrmEdImGathering(QWidget *owner = nullptr);
};
