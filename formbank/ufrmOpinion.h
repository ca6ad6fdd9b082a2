#pragma once

#include "mhExport.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// A countersign opinion; a blank one is refused.
class MH_EXPORT TfrmOpinion : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOpinion(QWidget *owner = nullptr);

    QPlainTextEdit *cxm1;
    QPushButton *btnOkBase;

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
};
