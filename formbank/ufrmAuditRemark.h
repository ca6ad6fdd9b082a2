#pragma once

#include "mhExport.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The remark of one audit step, "(无)" unless the user types one.
class MH_EXPORT TfrmAuditRemark : public QDialog
{
    Q_OBJECT
public:
    TfrmAuditRemark(QWidget *owner, quint8 action);

    QString GetRemark() const;

    QLabel *lblAuditType;
    QPlainTextEdit *cxm1;
    QPushButton *btnOkBase;
    QPushButton *btnCancelBase;

protected:
    void showEvent(QShowEvent *event) override;
};
