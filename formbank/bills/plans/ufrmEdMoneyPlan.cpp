/*
 * Edits a money plan: its target, period, person in charge, the object it is about and the
 * participants. A TMoneyPlan, created in UpdateCaption, holds the values and the rules, so that
 * method must run before a record is filled in. Object and participants have no editor of their
 * own content: the pickers write them into the plan, and showObject and showParticipants display
 * them. The other editors are copied over by takeValues before a check or a post. While the form
 * fills its boxes, m_handlersOn is off, because the box handlers clear the object and the
 * participants.
 */
#include "ufrmEdMoneyPlan.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhCurrencyEdit.h"
#include "TmhDateTimeEdit.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "uCustomEdCtrItemPnl.h"
#include "uEdFormParts.h"
#include "uEdFormRegistry.h"
#include "uFrmSelDep.h"
#include "uIdLists.h"
#include "ufrmSelDepUser.h"
#include "ufrmSelRltRc.h"
#include "umhFilter.h"
#include "umhUtils.h"

#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>

MH_REGISTER_EDFORM(TfrmEdMoneyPlan);

namespace
{

// A read-only edit whose content comes from a picker. Its button must stay the first action of the
// edit, as the constructor connects it through actions().constFirst(). For "btnEdtPlanObj" the
// button is named "btnEdtPlanObjButton".
QLineEdit *buttonEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    QAction *button = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    button->setObjectName(QString::fromLatin1(name) + QStringLiteral("Button"));
    button->setText(QStringLiteral("…"));
    return edit;
}

TmhCurrencyEdit *moneyEdit(QWidget *parent, const char *name, bool readOnly)
{
    auto *edit = new TmhCurrencyEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(readOnly);
    return edit;
}

TmhDateTimeEdit *dateEdit(QWidget *parent, const char *name)
{
    auto *edit = new TmhDateTimeEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetKind(dekDate);
    return edit;
}

// The inverse of dateValue: an empty editor gives a null date, and the time part is dropped.
QDate dateOf(const TmhDateTimeEdit *edit)
{
    const QVariant v = edit->Value();
    return v.isValid() ? v.toDateTime().date() : QDate();
}

// A null date becomes an invalid QVariant, which stands for an empty editor.
QVariant dateValue(const QDate &date)
{
    return date.isValid() ? QVariant(date.startOfDay()) : QVariant();
}

} // namespace

// The form made without a kind edits plans of kind 0; the kind is handed to TMoneyPlan later, in
// UpdateCaption.
TfrmEdMoneyPlan::TfrmEdMoneyPlan(QWidget *owner) : TfrmEdMoneyPlan(owner, 0)
{
}

TfrmEdMoneyPlan::TfrmEdMoneyPlan(QWidget *owner, quint8 planKind) : TfrmAuditBase(owner), m_planKind(planKind)
{
    tabPlan = new QWidget(PgEdit);
    tabPlan->setObjectName(QStringLiteral("tabPlan"));
    auto *form = new QFormLayout(tabPlan);
    edtTopic = new QLineEdit(tabPlan);
    edtTopic->setObjectName(QStringLiteral("edtTopic"));
    cbbPlanObjType = new QComboBox(tabPlan);
    cbbPlanObjType->setObjectName(QStringLiteral("cbbPlanObjType"));
    btnEdtPlanObj = buttonEdit(tabPlan, "btnEdtPlanObj");
    cbbPlanType = new QComboBox(tabPlan);
    cbbPlanType->setObjectName(QStringLiteral("cbbPlanType"));
    btnEdtInObjs = buttonEdit(tabPlan, "btnEdtInObjs");
    btnEdtProposer = buttonEdit(tabPlan, "btnEdtProposer");
    // Only the target can be typed. The completed and open amounts are read-only, since they come
    // from the plan.
    crdtPlanMoney = moneyEdit(tabPlan, "crdtPlanMoney", false);
    crdtBalanceMoney = moneyEdit(tabPlan, "crdtBalanceMoney", true);
    crdtNotBalanceMoney = moneyEdit(tabPlan, "crdtNotBalanceMoney", true);
    cxprgrsbrPercent = new QProgressBar(tabPlan);
    cxprgrsbrPercent->setObjectName(QStringLiteral("cxprgrsbrPercent"));
    // The bar counts hundredths of a percent, so it shows 45.50% as it is.
    cxprgrsbrPercent->setRange(0, 10000);
    lblAuditState = new QLabel(tabPlan);
    lblAuditState->setObjectName(QStringLiteral("lblAuditState"));
    lblPlanState = new QLabel(tabPlan);
    lblPlanState->setObjectName(QStringLiteral("lblPlanState"));
    dtBeginData = dateEdit(tabPlan, "dtBeginData");
    dtEndDate = dateEdit(tabPlan, "dtEndDate");
    dtFactCompleteDate = dateEdit(tabPlan, "dtFactCompleteDate");
    // This editor gets no row in the layout below, so it is kept hidden; it only carries the
    // stored value.
    dtFactCompleteDate->hide();
    cxm1 = new QPlainTextEdit(tabPlan);
    cxm1->setObjectName(QStringLiteral("cxm1"));
    form->addRow(QStringLiteral("计划主题："), edtTopic);
    form->addRow(QStringLiteral("计划对象类别："), cbbPlanObjType);
    form->addRow(QStringLiteral("计划对象："), btnEdtPlanObj);
    form->addRow(QStringLiteral("计划类型："), cbbPlanType);
    form->addRow(QStringLiteral("参与对象："), btnEdtInObjs);
    form->addRow(QStringLiteral("计划负责人："), btnEdtProposer);
    form->addRow(QStringLiteral("计划金额："), crdtPlanMoney);
    form->addRow(QStringLiteral("完成金额："), crdtBalanceMoney);
    form->addRow(QStringLiteral("未完成金额："), crdtNotBalanceMoney);
    form->addRow(QStringLiteral("完成比例："), cxprgrsbrPercent);
    form->addRow(QStringLiteral("开始日期："), dtBeginData);
    form->addRow(QStringLiteral("截止日期："), dtEndDate);
    form->addRow(QStringLiteral("审核状态："), lblAuditState);
    form->addRow(QStringLiteral("计划状态："), lblPlanState);
    form->addRow(QStringLiteral("备注："), cxm1);
    PgEdit->insertTab(0, tabPlan, QStringLiteral("计划信息"));
    PgEdit->setCurrentWidget(tabPlan);

    // The filter lets the form see the Delete key on this edit, which as a read-only one would do
    // nothing with it.
    btnEdtPlanObj->installEventFilter(this);
    const auto run = [this](void (TfrmEdMoneyPlan::*handler)()) {
        return [this, handler] { RunShowingErrors(this, [this, handler] { (this->*handler)(); }); };
    };
    connect(btnEdtPlanObj->actions().constFirst(), &QAction::triggered, this,
            run(&TfrmEdMoneyPlan::btnEdtPlanObjPropertiesButtonClick));
    connect(btnEdtInObjs->actions().constFirst(), &QAction::triggered, this,
            run(&TfrmEdMoneyPlan::btnEdtInUsersPropertiesButtonClick));
    connect(btnEdtProposer->actions().constFirst(), &QAction::triggered, this,
            run(&TfrmEdMoneyPlan::btnEdtProposerPropertiesButtonClick));
    // This handler does not depend on m_handlersOn and uses m_plan, so the amount must not change
    // before UpdateCaption has created the plan. Running while a record is filled does no harm, as
    // it writes back the amount just shown.
    connect(crdtPlanMoney, &TmhCurrencyEdit::ValueChanged, this,
            run(&TfrmEdMoneyPlan::crdtPlanMoneyPropertiesEditValueChanged));
    // The two boxes answer the user only once the record is shown (their filling changes them too).
    connect(cbbPlanObjType, &QComboBox::currentIndexChanged, this, [this, run] {
        if (m_handlersOn)
            run (&TfrmEdMoneyPlan::cbbPlanObjTypePropertiesEditValueChanged)();
    });
    connect(cbbPlanType, &QComboBox::currentIndexChanged, this, [this, run] {
        if (m_handlersOn)
            run (&TfrmEdMoneyPlan::cbbPlanTypePropertiesEditValueChanged)();
    });
}

TfrmEdMoneyPlan::~TfrmEdMoneyPlan() = default;

// Creates the plan for the sheet and refills the boxes. A new call replaces the plan, so the
// record must be filled in again afterwards.
void TfrmEdMoneyPlan::UpdateCaption()
{
    m_plan = std::make_unique<TMoneyPlan>(m_planKind, Sheet);
    TfrmAuditBase::UpdateCaption();
    if (!edtCode)
        edtCode = AddCodePanel(*this, tabPlan);
    // Clearing and filling a box moves its current index, which would start the handlers. They
    // stay off until InitNewRecord or ShowRecord has finished.
    m_handlersOn = false;
    cbbPlanObjType->clear();
    // Row 0 means no particular kind of object and carries an empty sheet ID; the methods below
    // test for it with an index of 0 or less.
    cbbPlanObjType->addItem(QStringLiteral("全部"), QString());
    for (const auto &[id, caption] : m_plan->PlanObjectKinds(*SessionServices()->AppCache()))
        cbbPlanObjType->addItem(caption, id);
    cbbPlanType->clear();
    // The row number is used as the plan type, both in ShowRecord and in the box's handler, so the
    // order of these two texts must match the values of ptUsers and ptDepartments.
    cbbPlanType->addItems({TMoneyPlan::PlanTypeText(ptUsers), TMoneyPlan::PlanTypeText(ptDepartments)});
    for (TmhCurrencyEdit *edit : {crdtPlanMoney, crdtBalanceMoney, crdtNotBalanceMoney}) {
        TCurrencyEditProperties properties = edit->Properties();
        SetNumberFormat(properties, Sheet->FindFieldNode(QStringLiteral("PlanMoney")));
        edit->SetProperties(properties);
    }
}

void TfrmEdMoneyPlan::AfterInit()
{
    TfrmAuditBase::AfterInit();
    m_handlersOn = false;
}

void TfrmEdMoneyPlan::InitNewRecord()
{
    TfrmAuditBase::InitNewRecord();
    const TUserInfo &user = SessionServices()->CurrUser();
    edtTopic->clear();
    lblAuditState->setText(QStringLiteral("未提交"));
    lblPlanState->setText(TMoneyPlan::PlanStateText(psNotStarted));
    SetAuditActions(asNotSubmitted);
    cbbPlanObjType->setCurrentIndex(0);
    cbbPlanType->setCurrentIndex(0);
    btnEdtProposer->setText(user.Name);
    // The applicant's IDs have no editor, so they are set on the plan directly; takeValues later
    // refreshes the name alone.
    m_plan->OwnerUserID = user.ID;
    m_plan->OwnerUserName = user.Name;
    m_plan->OwnerOrgID = user.OrgID;
    m_plan->OwnerOrgName = user.OrgName;
    crdtPlanMoney->SetValue(QVariant::fromValue(TCurrency(0)));
    // Must come before ShowPlanProgress, which reads the completed amount from the plan.
    m_plan->BalanceMoney = TCurrency(0);
    ShowPlanProgress();
    for (TmhDateTimeEdit *edit : {dtBeginData, dtEndDate, dtFactCompleteDate})
        edit->SetValue(QVariant());
    cxm1->clear();
    m_handlersOn = true;
    // Called by hand, because choosing row 0 with the handlers off reached neither of them. They
    // give the plan its kind and type and clear the object and participants an earlier record may
    // have left.
    cbbPlanObjTypePropertiesEditValueChanged();
    cbbPlanTypePropertiesEditValueChanged();
}

// Loads the row into the plan and shows it. The box handlers must stay off until the end: choosing
// the stored kind or type would otherwise clear the object or the participants just loaded.
void TfrmEdMoneyPlan::ShowRecord()
{
    TfrmAuditBase::ShowRecord();
    m_handlersOn = false;
    m_plan->LoadPlan(RowData);
    edtTopic->setText(m_plan->Topic);
    lblAuditState->setText(RowData.AsString(QStringLiteral("AuditState")));
    lblPlanState->setText(RowData.AsString(QStringLiteral("PlanState")));
    // Comes after the plan state's text is set, because ShowAuditState reads that text back and
    // may correct it.
    ShowAuditState();
    crdtPlanMoney->SetValue(QVariant::fromValue(m_plan->PlanMoney));
    dtFactCompleteDate->SetValue(RowData.FieldValue(QStringLiteral("FactCompleteDate")));
    ShowPlanProgress();
    cxm1->setPlainText(m_plan->Remark);
    // findData answers -1 for a sheet that is not among the offered kinds; the box then falls back
    // to row 0.
    const int kind = cbbPlanObjType->findData(m_plan->ObjectSheetID());
    cbbPlanObjType->setCurrentIndex(kind < 0 ? 0 : kind);
    // showObject decides by the box's current row, so the row is chosen first.
    showObject();
    btnEdtProposer->setText(m_plan->OwnerUserName);
    cbbPlanType->setCurrentIndex(m_plan->PlanType());
    showParticipants();
    dtBeginData->SetValue(dateValue(m_plan->BeginDate));
    dtEndDate->SetValue(dateValue(m_plan->EndDate));
    m_handlersOn = true;
}

void TfrmEdMoneyPlan::ShowPlanProgress()
{
    crdtBalanceMoney->SetValue(QVariant::fromValue(m_plan->BalanceMoney));
    crdtNotBalanceMoney->SetValue(QVariant::fromValue(m_plan->NotBalanceMoney()));
    const double percent = m_plan->CompletePercent();
    // Two decimals are kept as whole steps: 45.5% gives 4550 of 10000. A negative percentage
    // leaves the bar at 0, while the text still shows the number.
    const int position = int(std::lround(std::max(percent, 0.0) * 100));
    // Beyond the target the bar grows its scale, so the whole bar is the completion.
    cxprgrsbrPercent->setMaximum(std::max(10000, position));
    cxprgrsbrPercent->setValue(position);
    cxprgrsbrPercent->setFormat(QString::number(percent, 'f', 2) + QLatin1Char('%'));
}

// Shows one of three cases: no kind chosen, with the edit disabled; a kind without a chosen
// record, shown as all records of that kind; or the chosen records themselves.
void TfrmEdMoneyPlan::showObject()
{
    if (cbbPlanObjType->currentIndex() <= 0) {
        btnEdtPlanObj->setText(QStringLiteral("全部"));
        btnEdtPlanObj->setEnabled(false);
        return;
    }
    btnEdtPlanObj->setEnabled(true);
    btnEdtPlanObj->setText(m_plan->ObjectID().isEmpty()
                               ? QStringLiteral("全部") + cbbPlanObjType->currentText()
                               : m_plan->ObjectText());
}

void TfrmEdMoneyPlan::showParticipants()
{
    btnEdtInObjs->setText(m_plan->ParticipantNames());
    btnEdtInObjs->setPlaceholderText(m_plan->PlanType() == ptUsers ? QStringLiteral("请选择参与人员")
                                                                   : QStringLiteral("请选择参与部门"));
}

// A new kind makes the chosen records meaningless, as their IDs belong to another sheet, so the
// object is cleared together with the change.
void TfrmEdMoneyPlan::cbbPlanObjTypePropertiesEditValueChanged()
{
    const int item = cbbPlanObjType->currentIndex();
    if (item > 0)
        m_plan->SetObjectKind(cbbPlanObjType->currentData().toString(), cbbPlanObjType->currentText());
    else
        m_plan->SetObjectKind(QString(), QString());
    m_plan->SetObject(QString(), QString());
    showObject();
}

void TfrmEdMoneyPlan::cbbPlanTypePropertiesEditValueChanged()
{
    // A box without a current row has index -1, which would turn into 255 as a quint8; it is
    // raised to 0 instead.
    m_plan->SetPlanType(quint8(std::max(0, cbbPlanType->currentIndex())));
    // The IDs name either users or departments, so they cannot outlive a change of type.
    m_plan->SetParticipants(QString(), QString());
    showParticipants();
}

void TfrmEdMoneyPlan::crdtPlanMoneyPropertiesEditValueChanged()
{
    // The plan takes the new target first, since NotBalanceMoney is then asked for the amount to
    // show.
    m_plan->PlanMoney = TCurrency::FromVariant(crdtPlanMoney->Value());
    crdtNotBalanceMoney->SetValue(QVariant::fromValue(m_plan->NotBalanceMoney()));
}

// Chooses the dialog by the sheet's table: users and departments have pickers of their own, every
// other sheet gets the general one. ids and names are written only when the dialog is accepted; on
// false the caller's values are unchanged.
bool TfrmEdMoneyPlan::PickRecords(const QString &sheetID, bool multiple, QString &ids, QString &names)
{
    TMdSheet *sheet = SessionServices()->AppCache()->GetMdSheet(sheetID, false);
    // A sheet that is not found gives an empty table name, so it takes the general way with no
    // quick query. Lower case makes the comparison independent of how the table name is written.
    const QString table = sheet ? sheet->GetDtName().toLower() : QString();
    if (table == QStringLiteral("s_user")) {
        TfrmSelDepUser dialog(this, QStringLiteral("Name"), false, multiple);
        if (ExecModal(&dialog) != QDialog::Accepted)
            return false;
        ids = dialog.Ids;
        names = dialog.ExtraValue.toString();
        return true;
    }
    if (table == QStringLiteral("s_org")) {
        TfrmSelDep dialog(this, QStringLiteral("Name"), multiple);
        if (ExecModal(&dialog) != QDialog::Accepted)
            return false;
        ids = dialog.Ids;
        names = dialog.ExtraValue.toString();
        return true;
    }
    TFilters filters(sheet ? sheet->GetDtName() : QString());
    // Goods are narrowed to the rows whose Actived field is true; other tables are offered without
    // this condition.
    if (table == QStringLiteral("s_goods"))
        filters.AddBoolItem(QStringLiteral("Actived"), FilterOp::BoolTrue, FilterRel::And);
    TfrmSelRltRc dialog(this, sheetID, sheet ? sheet->GetQuickQryName() : QString(), multiple, &filters);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return false;
    ids = dialog.SelectedIDs;
    names = dialog.SelectedValues;
    return true;
}

void TfrmEdMoneyPlan::btnEdtPlanObjPropertiesButtonClick()
{
    if (cbbPlanObjType->currentIndex() <= 0) {
        ShowMsgBox(this, QStringLiteral("请先选择计划对象"), mkInfo);
        return;
    }
    const QString sheetID = cbbPlanObjType->currentData().toString();
    QString ids, names;
    // The plan object decides by sheet whether several records may be picked. A cancelled dialog
    // leaves the present choice as it is.
    if (!PickRecords(sheetID, TMoneyPlan::PicksSeveralRecords(sheetID), ids, names))
        return;
    m_plan->SetObject(ids, names);
    showObject();
}

bool TfrmEdMoneyPlan::eventFilter(QObject *watched, QEvent *event)
{
    // Delete on the plan object goes back to all records of the chosen sheet.
    if (watched == btnEdtPlanObj && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete && cbbPlanObjType->currentIndex() > 0) {
        m_plan->SetObject(QString(), QString());
        showObject();
        // The key is used up here; everything else goes on to the base form's filter.
        return true;
    }
    return TfrmAuditBase::eventFilter(watched, event);
}

// Opens the picker that fits the plan type with the present participants already chosen. Users are
// added one ID at a time, whereas the department dialog takes the stored list as a whole.
// Cancelling returns before the plan is touched.
void TfrmEdMoneyPlan::btnEdtInUsersPropertiesButtonClick()
{
    const QStringList chosen = idlists::ParseStoredIds(m_plan->ParticipantIDs(), QStringLiteral("参与对象"));
    QString ids, names;
    if (m_plan->PlanType() == ptUsers) {
        TfrmSelDepUser dialog(this, QStringLiteral("Name"), false, true);
        for (const QString &id : chosen)
            dialog.AppendIdList(id);
        if (ExecModal(&dialog) != QDialog::Accepted)
            return;
        ids = dialog.Ids;
        names = dialog.ExtraValue.toString();
    } else {
        TfrmSelDep dialog(this, QStringLiteral("Name"), true);
        dialog.Ids = m_plan->ParticipantIDs();
        if (ExecModal(&dialog) != QDialog::Accepted)
            return;
        ids = dialog.Ids;
        names = dialog.ExtraValue.toString();
    }
    m_plan->SetParticipants(ids, names);
    showParticipants();
}

void TfrmEdMoneyPlan::btnEdtProposerPropertiesButtonClick()
{
    if (!PickProposer(*this, btnEdtProposer))
        return;
    // IDs and names are copied together after an accepted pick, so that the person in charge and
    // the organisation belong to each other.
    m_plan->OwnerUserID = OwnerUser;
    m_plan->OwnerUserName = btnEdtProposer->text();
    m_plan->OwnerOrgID = OwnerOrg;
    m_plan->OwnerOrgName = OwnerOrgName;
}

// Copies the typed values into the plan. Object, plan type and participants are left out because
// their handlers have already written them there.
void TfrmEdMoneyPlan::takeValues()
{
    m_plan->Code = edtCode ? edtCode->GetValue().toString() : QString();
    m_plan->Topic = edtTopic->text().trimmed();
    m_plan->AuditState = CurrentAuditState;
    m_plan->PlanMoney = TCurrency::FromVariant(crdtPlanMoney->Value());
    m_plan->BeginDate = dateOf(dtBeginData);
    m_plan->EndDate = dateOf(dtEndDate);
    m_plan->Remark = cxm1->toPlainText();
    m_plan->OwnerUserName = btnEdtProposer->text();
}

bool TfrmEdMoneyPlan::ValidateRecord()
{
    if (!TfrmAuditBase::ValidateRecord())
        return false;
    takeValues();
    QString refusal;
    if (m_plan->Validate([](const QString &) { return false; }, refusal))
        return true;
    ShowMsgBox(this, refusal, mkInfo);
    return false;
}

void TfrmEdMoneyPlan::CollectMasterValues()
{
    // Focus moves to the pages first, so an editor that takes over its text on losing focus has
    // done so before the values are read.
    PgEdit->setFocus();
    takeValues();
    m_plan->CollectPlanValues(ChangedValues, !IsExisting);
}

void TfrmEdMoneyPlan::BeforeNewPost()
{
    TfrmAuditBase::BeforeNewPost();
    CollectMasterValues();
}

void TfrmEdMoneyPlan::BeforeUpdatePost()
{
    TfrmAuditBase::BeforeUpdatePost();
    CollectMasterValues();
}

// The base form creates AuditHd, so it runs first; the plan must exist too, as it attaches itself
// to the handler.
void TfrmEdMoneyPlan::CreateAuditHd()
{
    TfrmAuditBase::CreateAuditHd();
    m_plan->AttachAudit(*AuditHd);
    // The amounts and the state were written with the step; the form shows them as stored.
    AuditHd->OnAfterAudit = [this] {
        RowData = RecordPost().ReadRow(RecordID);
        // Without a row the plan and its display stay as they were before the step.
        if (RowData.IsEmpty())
            return;
        m_plan->LoadPlan(RowData);
        lblPlanState->setText(RowData.AsString(QStringLiteral("PlanState")));
        ShowPlanProgress();
    };
}

// Brings the plan's state into line with the audit. A plan not approved counts as not started,
// whatever was shown. An approved one still shown as not started becomes running, and any other
// state is kept, so a further call does not set it back.
void TfrmEdMoneyPlan::ShowAuditState()
{
    TfrmAuditBase::ShowAuditState();
    QString state;
    AuditStateText(CurrentAuditState, state);
    lblAuditState->setText(state);
    if (CurrentAuditState != asPassed)
        lblPlanState->setText(TMoneyPlan::PlanStateText(psNotStarted));
    else if (lblPlanState->text() == TMoneyPlan::PlanStateText(psNotStarted))
        lblPlanState->setText(TMoneyPlan::PlanStateText(psRunning));
}
