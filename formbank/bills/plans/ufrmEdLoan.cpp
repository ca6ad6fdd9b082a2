/*
 * Binds the editors of one page to a TLoanBill value, so that the rules stay in that object and
 * the form moves data in and out of it. AfterInit fills the object with a blank loan and
 * ShowRecord with the stored row; takeValues copies the editors back before a check and before a
 * post. SetAuditActions hands the audit state to the object and turns its answer into enabled
 * actions and editors. The code editor exists only once UpdateCaption has run, so methods that
 * touch it test it for null. Two actions lead on to an expense claim.
 */
#include "ufrmEdLoan.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "TmhCurrencyEdit.h"
#include "TmhDateTimeEdit.h"
#include "formbank.h"
#include "mhLoader.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "uChargeBill.h"
#include "uCustomEdCtrItemPnl.h"
#include "uEdFormParts.h"
#include "uEdFormRegistry.h"
#include "umhGlobalRoutines.h"
#include "umhUtils.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

MH_REGISTER_EDFORM(TfrmEdLoan);

TfrmEdLoan::TfrmEdLoan(QWidget *owner) : TfrmAuditBase(owner)
{
    tabLoan = new QWidget(PgEdit);
    tabLoan->setObjectName(QStringLiteral("tabLoan"));
    auto *form = new QFormLayout(tabLoan);
    cxedtTopic = new QLineEdit(tabLoan);
    cxedtTopic->setObjectName(QStringLiteral("cxedtTopic"));
    cxcrncydtMoney = new TmhCurrencyEdit(tabLoan);
    cxcrncydtMoney->setObjectName(QStringLiteral("cxcrncydtMoney"));
    cxdtProposDate = new TmhDateTimeEdit(tabLoan);
    cxdtProposDate->setObjectName(QStringLiteral("cxdtProposDate"));
    cxdtProposDate->SetKind(dekDate);
    btnProposer = new QLineEdit(tabLoan);
    btnProposer->setObjectName(QStringLiteral("btnProposer"));
    btnProposer->setReadOnly(true);
    // The pick button is an action inside a read-only edit, so the user can change the name only
    // through the picker, which sets the applicant's IDs along with it.
    QAction *pick = btnProposer->addAction(QIcon(), QLineEdit::TrailingPosition);
    pick->setObjectName(QStringLiteral("btnProposerButton"));
    pick->setText(QStringLiteral("…"));
    lblAuditState = new QLabel(tabLoan);
    lblAuditState->setObjectName(QStringLiteral("lblAuditState"));
    cxlblBalanceState = new QLabel(tabLoan);
    cxlblBalanceState->setObjectName(QStringLiteral("cxlblBalanceState"));
    cxmContent = new QPlainTextEdit(tabLoan);
    cxmContent->setObjectName(QStringLiteral("cxmContent"));
    form->addRow(QStringLiteral("借款事由："), cxedtTopic);
    form->addRow(QStringLiteral("借款金额："), cxcrncydtMoney);
    form->addRow(QStringLiteral("借款日期："), cxdtProposDate);
    form->addRow(QStringLiteral("申请人："), btnProposer);
    form->addRow(QStringLiteral("审核状态："), lblAuditState);
    form->addRow(QStringLiteral("核销状态："), cxlblBalanceState);
    form->addRow(QStringLiteral("说明："), cxmContent);
    PgEdit->insertTab(0, tabLoan, QStringLiteral("借款信息"));
    PgEdit->setCurrentWidget(tabLoan);

    actCreateChargeBill = new QAction(QStringLiteral("生成报销单"), this);
    actCreateChargeBill->setObjectName(QStringLiteral("actCreateChargeBill"));
    actShowBalanceBill = new QAction(QStringLiteral("查看核销单据"), this);
    actShowBalanceBill->setObjectName(QStringLiteral("actShowBalanceBill"));
    brsubAuditOp->addAction(actCreateChargeBill);
    brsubAuditOp->addAction(actShowBalanceBill);
    brbtnChargeBilOp = new QToolButton(dxbrTools);
    brbtnChargeBilOp->setObjectName(QStringLiteral("brbtnChargeBilOp"));
    brbtnChargeBilOp->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Counting from the end needs at least two actions on the toolbar: of six, index 4 is taken
    // and the button goes in before it.
    QAction *before = dxbrTools->actions().at(dxbrTools->actions().size() - 2); // the spacer before "关闭"
    brbtnChargeBilOpItem = dxbrTools->insertWidget(before, brbtnChargeBilOp);
    // A toolbar shows and hides an inserted widget through the action insertWidget returned, so
    // visibility is set on that action and not on the button.
    brbtnChargeBilOpItem->setVisible(false);

    // Runs a handler inside RunShowingErrors, because Qt does not support exceptions that leave a
    // slot. The returned lambda copies the member pointer, so it stays valid after the constructor
    // has ended.
    const auto run = [this](void (TfrmEdLoan::*handler)()) {
        return [this, handler] { RunShowingErrors(this, [this, handler] { (this->*handler)(); }); };
    };
    connect(actCreateChargeBill, &QAction::triggered, this, run(&TfrmEdLoan::actCreateChargeBillExecute));
    connect(actShowBalanceBill, &QAction::triggered, this, run(&TfrmEdLoan::actShowBalanceBillExecute));
    connect(pick, &QAction::triggered, this, run(&TfrmEdLoan::btnProposerPropertiesButtonClick));
}

TfrmEdLoan::~TfrmEdLoan() = default;

void TfrmEdLoan::UpdateCaption()
{
    TfrmAuditBase::UpdateCaption();
    // The code panel is added on the first call only; a later call would otherwise put a second
    // one on the page.
    if (!cxedtCode)
        cxedtCode = AddCodePanel(*this, tabLoan);
    const QDomElement money = Sheet->FindFieldNode(QStringLiteral("TotalMoney"));
    if (!money.isNull()) {
        // The properties are read, changed and set back whole, so everything but the number format
        // stays as it was.
        TCurrencyEditProperties properties = cxcrncydtMoney->Properties();
        SetNumberFormat(properties, money);
        cxcrncydtMoney->SetProperties(properties);
    }
}

// A fresh TLoanBill drops whatever an earlier record left behind, such as its settling claim. It
// must be in place before SetAuditActions, which asks the object what is open.
void TfrmEdLoan::AfterInit()
{
    TfrmAuditBase::AfterInit();
    const TUserInfo &user = SessionServices()->CurrUser();
    Loan = TLoanBill();
    Loan.OwnerUserID = user.ID;
    Loan.OwnerUserName = user.Name;
    Loan.OwnerOrgID = user.OrgID;
    Loan.OwnerOrgName = user.OrgName;
    lblAuditState->setText(QStringLiteral("未提交"));
    cxlblBalanceState->setText(TChargeBill::BalanceStateText(lbOpen));
    SetAuditActions(asNotSubmitted);
    cxedtTopic->clear();
    cxmContent->clear();
    cxcrncydtMoney->SetValue(QVariant::fromValue(TCurrency(0)));
    cxdtProposDate->SetValue(QDate::currentDate().startOfDay());
    btnProposer->setText(user.Name);
    brbtnChargeBilOpItem->setVisible(false);
}

// The row is loaded into Loan first, because the editors and SetAuditActions below read from the
// object; the audit text alone comes straight from the row.
void TfrmEdLoan::ShowRecord()
{
    TfrmAuditBase::ShowRecord();
    Loan.LoadLoan(RowData);
    lblAuditState->setText(RowData.AsString(QStringLiteral("AuditState")));
    cxlblBalanceState->setText(TChargeBill::BalanceStateText(Loan.BalanceState));
    cxedtTopic->setText(Loan.Topic);
    SetAuditActions(Loan.AuditState);
    cxmContent->setPlainText(Loan.Content);
    cxcrncydtMoney->SetValue(QVariant::fromValue(Loan.TotalMoney));
    btnProposer->setText(Loan.OwnerUserName);
    // An invalid QVariant stands for no date. takeValues maps it back to a null QDate, so an empty
    // date survives the round trip.
    cxdtProposDate->SetValue(Loan.ProposDate.isValid() ? QVariant(Loan.ProposDate.startOfDay()) : QVariant());
}

// Copies the editors into Loan. The applicant's IDs are not read here, as no editor holds them:
// they stay as AfterInit, LoadLoan or the picker set them.
void TfrmEdLoan::takeValues()
{
    Loan.Code = cxedtCode ? cxedtCode->GetValue().toString() : QString();
    Loan.Topic = cxedtTopic->text().trimmed();
    Loan.Content = cxmContent->toPlainText();
    Loan.TotalMoney = TCurrency::FromVariant(cxcrncydtMoney->Value());
    const QVariant date = cxdtProposDate->Value();
    Loan.ProposDate = date.isValid() ? date.toDateTime().date() : QDate();
    Loan.AuditState = CurrentAuditState;
    Loan.OwnerUserName = btnProposer->text();
}

bool TfrmEdLoan::ValidateRecord()
{
    if (!TfrmAuditBase::ValidateRecord())
        return false;
    // The object checks its own fields, so they must be refreshed from the editors before
    // Validate.
    takeValues();
    QString refusal;
    if (Loan.Validate(refusal))
        return true;
    ShowMsgBox(this, refusal, mkInfo);
    return false;
}

// Reads the editors again, so what is posted is what they hold now. The flag is true for a record
// not yet stored.
void TfrmEdLoan::CollectLoanValues()
{
    takeValues();
    Loan.CollectLoanValues(ChangedValues, !IsExisting);
}

void TfrmEdLoan::BeforeNewPost()
{
    TfrmAuditBase::BeforeNewPost();
    CollectLoanValues();
}

void TfrmEdLoan::BeforeUpdatePost()
{
    TfrmAuditBase::BeforeUpdatePost();
    CollectLoanValues();
}

void TfrmEdLoan::CreateAuditHd()
{
    TfrmAuditBase::CreateAuditHd();
    TLoanBill::AttachAudit(*AuditHd);
}

void TfrmEdLoan::ShowAuditState()
{
    TfrmAuditBase::ShowAuditState();
    QString state;
    AuditStateText(CurrentAuditState, state);
    lblAuditState->setText(state);
}

// The base form decides first, since its result for actUnAudit is an input to Loan.Actions and its
// result for actSave decides whether the editors are open. The object may then change actUnAudit.
void TfrmEdLoan::SetAuditActions(quint8 state)
{
    TfrmAuditBase::SetAuditActions(state);
    Loan.AuditState = state;
    const TLoanActions actions = Loan.Actions(actUnAudit->isEnabled());
    actUnAudit->setEnabled(actions.UnAudit);
    actShowBalanceBill->setEnabled(actions.ShowBalanceBill);
    actCreateChargeBill->setEnabled(actions.CreateChargeBill && state == asPassed);
    brbtnChargeBilOpItem->setVisible(actions.ChargeButton);
    // One toolbar button serves both actions. As its default action, the chosen one also lends the
    // button its text and enabled state.
    brbtnChargeBilOp->setDefaultAction(actions.ChargeButtonShowsBill ? actShowBalanceBill
                                                                     : actCreateChargeBill);
    // The editors follow the save action, so a loan that cannot be saved cannot be typed into
    // either.
    const bool editable = actSave->isEnabled();
    for (QWidget *w : std::initializer_list<QWidget *>{cxedtTopic, cxmContent, btnProposer, cxdtProposDate,
                                                       cxcrncydtMoney})
        w->setEnabled(editable);
    if (cxedtCode)
        cxedtCode->setEnabled(editable);
}

// A cancelled pick leaves the loan untouched. Otherwise the IDs and names are copied together, so
// the applicant and the organisation stay in step.
void TfrmEdLoan::btnProposerPropertiesButtonClick()
{
    if (!PickProposer(*this, btnProposer))
        return;
    Loan.OwnerUserID = OwnerUser;
    Loan.OwnerUserName = btnProposer->text();
    Loan.OwnerOrgID = OwnerOrg;
    Loan.OwnerOrgName = OwnerOrgName;
}

void TfrmEdLoan::actShowBalanceBillExecute()
{
    void *handle = nullptr;
    const auto modify = RequireDllProcAs<TPfrmSmModifyFrmProc>("formbank.dll", "Pfrm_SmModifyFrm", handle);
    // The guard lives to the end of the method, so the handle is held while the procedure runs.
    const TDllHandleGuard guard(handle);
    modify(this, TChargeBill::SheetID, Loan.BalanceChargeBillID, nullptr);
}

// Makes a claim for this one loan: the claims' editor is started with preset values, saved unseen,
// and the loan is then linked to the new claim. Needs a stored loan, as the link is made from
// RecordID.
void TfrmEdLoan::actCreateChargeBillExecute()
{
    TParameList values(QStringLiteral("s_charge"));
    const QString loans = TLoanBill::DetailBillIdsOf(RecordID);
    values.Add(QStringLiteral("DetailBillIds"), loans);
    // The claim is titled by the loan, so a claim sheet that wants a topic can be saved.
    values.Add(QStringLiteral("Topic"), Loan.Topic);
    // The claims' editor, out of sight, adds the loan's line; its own checks speak if the claim cannot be
    // saved, and then nothing is linked.
    const QString editor = QStringLiteral("TfrmEdCharge");
    // The unique_ptr owns the form although it also has a Qt parent; a QObject deleted early
    // leaves its parent's list, so it is not deleted twice.
    const std::unique_ptr<TfrmCustomEdBase> claim(CreateEdForm(editor, this));
    if (!claim)
        throw TMhRegError(1, 2, QStringLiteral("记录编辑窗体[%1]不可用：没有这个窗体类").arg(editor));
    claim->InitEdit(TChargeBill::SheetID, QString(), &values);
    TChargeBill links(&RequireMdSheet(TChargeBill::SheetID), &RequireMdSheet(TChargeBill::LineSheetID),
                      Sheet);
    // The save is passed in as a callback that answers with the new claim's ID, or with an empty
    // string if the claim was not saved. If linking fails, this form stays open.
    const bool linked = links.LinkLoansOfNewBill(*SessionServices()->DbExec(), loans, [&claim] {
        return claim->Save() ? claim->RecordID : QString();
    });
    if (!linked)
        return;
    // The loan is settled by the claim now: the opener rereads it.
    Saved = 1;
    hide();
    actCloseExecute();
}
