#pragma once

#include "ufrmRcPage.h"

// The records of a sheet that are approved and not yet settled in full: every reload of the list ("显示全部"
// too) keeps NotBalanceCount <> 0 and AuditState "审核通过"; a search starts from the sheet alone.
class TFrmNotBalanceCountPage : public TfrmRcPage
{
    Q_OBJECT
public:
    using TfrmRcPage::TfrmRcPage;

    void InitData() override;
};
