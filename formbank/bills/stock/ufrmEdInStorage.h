#pragma once

#include "ufrmEdCountBalanceBase.h"

// The purchase in-storage bill: settles the open lines of its supplier's approved purchases and puts the
// real stock in when passed.
class MH_EXPORT TfrmEdInStorage : public TfrmEdCountBalanceBase
{
    Q_OBJECT
public:
    explicit TfrmEdInStorage(QWidget *owner = nullptr);
};
