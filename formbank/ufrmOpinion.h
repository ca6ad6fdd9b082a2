#pragma once

#include "mhExport.h"
#include "uDllfrmDlgBase.h"

class QPlainTextEdit;

// A countersign opinion; a blank one is refused.
class MH_EXPORT TfrmOpinion : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    explicit TfrmOpinion(QWidget *owner = nullptr);

    QPlainTextEdit *cxm1;

protected:
    void btnOkBaseClick() override;
    void showEvent(QShowEvent *event) override;
};
