#pragma once

#include "mhExport.h"

#include "uDllfrmDlgBase.h"

class QLabel;
class QPlainTextEdit;

// The remark of one audit step, "(无)" unless the user types one.
class MH_EXPORT TfrmAuditRemark : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    TfrmAuditRemark(QWidget *owner, quint8 action);

    QString GetRemark() const;

    QLabel *lblAuditType;
    QPlainTextEdit *cxm1;

protected:
    void showEvent(QShowEvent *event) override;
};
