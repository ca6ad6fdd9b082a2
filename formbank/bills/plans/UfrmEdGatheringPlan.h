#pragma once

#include "ufrmEdMoneyPlan.h"

// The gathering plan: approving it counts the approved gathering bills of its period and scope.
class MH_EXPORT TfrmEdGatheringPlan : public TfrmEdMoneyPlan
{
    Q_OBJECT
public:
    explicit TfrmEdGatheringPlan(QWidget *owner = nullptr) : TfrmEdMoneyPlan(owner, pkGathering) {}
};
