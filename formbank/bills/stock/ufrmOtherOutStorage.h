#pragma once

#include "ufrmOtherInOutStorageBase.h"

// The other out-storage bill ("其它出库"): passing it takes every line's count off both stock counters of
// its storage place and goods, un-auditing puts it back.
class MH_EXPORT TfrmOtherOutStorage : public TfrmEdOtherInOutStorageBase
{
    Q_OBJECT
public:
    explicit TfrmOtherOutStorage(QWidget *owner = nullptr);
};
