#pragma once

#include "mhExport.h"

#include "uDllfrmDlgBase.h"

class QLabel;
class QLineEdit;
class THintControl;

// A one-line input dialog: the caller sets the prompt and an initial value and reads Value after OK.
class MH_EXPORT TfrmGetInputValue : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    explicit TfrmGetInputValue(QWidget *owner = nullptr);
    ~TfrmGetInputValue() override;

    void SetPrompt(const QString &prompt);
    void SetValue(const QString &value);
    QString Value() const;

    QLabel *lblRemark;
    QLineEdit *cxtxtdtValue;

protected:
    void btnOkBaseClick() override;

private:
    THintControl *m_hint;
};
