#pragma once

#include "uFrmAuditBase.h"
#include "uMoneyPlan.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class TCustomEdCtrItemPnl;
class TmhCurrencyEdit;
class TmhDateTimeEdit;

// The form of a money plan: its target, period, participants and plan object, with the completion as
// money and as a bar (beyond 100 when the target is passed) and the plan state. Checks, values and the
// approval's counting are the plan object's; the form binds them.
class MH_EXPORT TfrmEdMoneyPlan : public TfrmAuditBase
{
    Q_OBJECT
public:
    explicit TfrmEdMoneyPlan(QWidget *owner = nullptr);
    ~TfrmEdMoneyPlan() override;

    void UpdateCaption() override;
    void AfterInit() override;
    void InitNewRecord() override;
    void ShowRecord() override;
    bool ValidateRecord() override;
    void BeforeNewPost() override;
    void BeforeUpdatePost() override;
    void CreateAuditHd() override;
    void ShowAuditState() override;

    // --- hooks added here ---
    virtual void ShowPlanProgress();
    virtual void CollectMasterValues();

    // --- handlers ---
    void btnEdtPlanObjPropertiesButtonClick();
    void btnEdtInUsersPropertiesButtonClick();
    void btnEdtProposerPropertiesButtonClick();
    void cbbPlanObjTypePropertiesEditValueChanged();
    void cbbPlanTypePropertiesEditValueChanged();
    void crdtPlanMoneyPropertiesEditValueChanged();

    // --- designed controls ---
    QWidget *tabPlan = nullptr;
    TCustomEdCtrItemPnl *edtCode = nullptr;
    QLineEdit *edtTopic = nullptr;
    QComboBox *cbbPlanObjType = nullptr;
    QLineEdit *btnEdtPlanObj = nullptr;
    QComboBox *cbbPlanType = nullptr;
    QLineEdit *btnEdtInObjs = nullptr;
    QLineEdit *btnEdtProposer = nullptr;
    TmhCurrencyEdit *crdtPlanMoney = nullptr;
    TmhCurrencyEdit *crdtBalanceMoney = nullptr;
    TmhCurrencyEdit *crdtNotBalanceMoney = nullptr;
    QProgressBar *cxprgrsbrPercent = nullptr;
    QLabel *lblAuditState = nullptr;
    QLabel *lblPlanState = nullptr;
    TmhDateTimeEdit *dtBeginData = nullptr;
    TmhDateTimeEdit *dtEndDate = nullptr;
    TmhDateTimeEdit *dtFactCompleteDate = nullptr;
    QPlainTextEdit *cxm1 = nullptr;

    TMoneyPlan &Plan() { return *m_plan; }

protected:
    // The plan kind of the concrete form: a gathering or sell plan counts its bills when approved.
    TfrmEdMoneyPlan(QWidget *owner, quint8 planKind);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A multiple choice from the sheet's records (users and departments through their own pickers).
    bool PickRecords(const QString &sheetID, bool multiple, QString &ids, QString &names);
    void showParticipants();
    void showObject();
    // The editable values taken into the plan.
    void takeValues();

    const quint8 m_planKind;
    std::unique_ptr<TMoneyPlan> m_plan;
    bool m_handlersOn = false;
};
