#pragma once

#include "ufrmEdMoneyPlan.h"

// The sell plan: approving it counts the approved sales orders of its period and scope.
class MH_EXPORT TfrmEdSellPlan : public TfrmEdMoneyPlan
{
    Q_OBJECT
public:
    explicit TfrmEdSellPlan(QWidget *owner = nullptr) : TfrmEdMoneyPlan(owner, pkSell) {}
};
