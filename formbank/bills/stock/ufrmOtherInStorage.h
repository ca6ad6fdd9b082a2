#pragma once

#include "ufrmOtherInOutStorageBase.h"

// The other in-storage bill: passing it adds every line's count to both stock counters of its storage
// place and goods, un-auditing takes it off.
class MH_EXPORT TfrmOtherInStorage : public TfrmEdOtherInOutStorageBase
{
    Q_OBJECT
public:
    explicit TfrmOtherInStorage(QWidget *owner = nullptr);
};
