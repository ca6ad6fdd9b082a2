#pragma once

#include "uFrmAuditBase.h"
#include "uLoanBill.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class TCustomEdCtrItemPnl;
class TmhCurrencyEdit;
class TmhDateTimeEdit;

// The form of a loan bill: money advanced to an applicant. An approved open loan makes its own expense
// claim in one step ("生成报销单"); one a claim settles opens that claim ("查看核销单据"). Checks, values and
// which actions are open are the loan object's; the form binds them.
class MH_EXPORT TfrmEdLoan : public TfrmAuditBase
{
    Q_OBJECT
public:
    explicit TfrmEdLoan(QWidget *owner = nullptr);
    ~TfrmEdLoan() override;

    void UpdateCaption() override;
    void AfterInit() override;
    void ShowRecord() override;
    bool ValidateRecord() override;
    void BeforeNewPost() override;
    void BeforeUpdatePost() override;
    void CreateAuditHd() override;
    void ShowAuditState() override;
    void SetAuditActions(quint8 state) override;

    void CollectLoanValues();
    void actCreateChargeBillExecute();
    void actShowBalanceBillExecute();
    void btnProposerPropertiesButtonClick();

    // --- designed controls ---
    QWidget *tabLoan = nullptr;
    TCustomEdCtrItemPnl *cxedtCode = nullptr;
    QLineEdit *cxedtTopic = nullptr;
    QPlainTextEdit *cxmContent = nullptr;
    TmhCurrencyEdit *cxcrncydtMoney = nullptr;
    TmhDateTimeEdit *cxdtProposDate = nullptr;
    QLineEdit *btnProposer = nullptr;
    QLabel *lblAuditState = nullptr;
    QLabel *cxlblBalanceState = nullptr;
    QAction *actCreateChargeBill = nullptr;
    QAction *actShowBalanceBill = nullptr;
    QToolButton *brbtnChargeBilOp = nullptr;
    // The button's place on the toolbar: shown for an approved loan.
    QAction *brbtnChargeBilOpItem = nullptr;

    TLoanBill Loan;

private:
    void takeValues();
};
