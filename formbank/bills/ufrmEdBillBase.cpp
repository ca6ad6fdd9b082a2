/*
 * Builds the shared bill page and moves data between its controls, the bill object and the record
 * framework. The constructor makes only the controls; the first UpdateCaption makes the bill
 * object and then the grid, and most other hooks need both. Opening a bill fills the bill object
 * first and the editors from it, while saving copies the editors back, lets the bill check itself
 * and queues its writes. The chosen object's ID lives in the bill object and the owner's in
 * inherited fields, so the picker boxes hold display text only. Whether the page can be edited
 * follows the inherited save action.
 */
#include "ufrmEdBillBase.h"

#include "IDBExec.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "TmhGridView.h"
#include "formbank.h"
#include "mhDataSetModel.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "mhOpenDataSet.h"
#include "uGridHd.h"
#include "ufrmSetBillDetailGrid.h"
#include "umhGlobalRoutines.h"
#include "umhSheetCaptions.h"
#include "umhUtils.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace
{

QString stateText(int state)
{
    QString text;
    AuditStateText(state, text);
    return text;
}

// Gives an empty text for a dataset without rows or without the field, so optional opener values
// and lookups that found nothing need no checks at the call.
QString rowValue(const TClientDataSet &row, const char *field)
{
    const QString name = QString::fromLatin1(field);
    return row.IsEmpty() || row.FieldIndex(name) < 0 ? QString() : row.AsString(name);
}

} // namespace

// The button has to stay the first action of the box, because the constructor connects to
// actions().constFirst(). The box is read-only so that its text cannot drift from the ID stored
// elsewhere.
QLineEdit *TfrmEdBillBase::PickerEdit(QWidget *parent, const char *objectName)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setReadOnly(true);
    QAction *button = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    button->setText(QStringLiteral("…"));
    return edit;
}

// The bill object and grid are not made here: virtual calls in a base constructor do not reach the
// concrete bill's overrides, and BillKind and DetailSheet are not set yet.
TfrmEdBillBase::TfrmEdBillBase(QWidget *owner) : TfrmAuditBase(owner)
{
    setObjectName(QStringLiteral("frmEdBillBase"));
    dsDetail = new TDataSetModel(&CDSDetail, this);

    pgTabBillInfoBase = new QWidget(PgEdit);
    pgTabBillInfoBase->setObjectName(QStringLiteral("pgTabBillInfoBase"));
    PgEdit->insertTab(0, pgTabBillInfoBase, QStringLiteral("单据信息"));
    PgEdit->setCurrentIndex(0);
    auto *page = new QVBoxLayout(pgTabBillInfoBase);

    lytBillMaster = new QGridLayout();
    page->addLayout(lytBillMaster);
    QWidget *p = pgTabBillInfoBase;
    lblCode = FieldLabel(p, "lblCode", "Code");
    edtCode = new QLineEdit(p);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    lblTopic = FieldLabel(p, "lblTopic", "Topic");
    edtTopic = new QLineEdit(p);
    edtTopic->setObjectName(QStringLiteral("edtTopic"));
    lblObjType = FieldLabel(p, "lblObjType", "MstRcMdSheetIDValues");
    cbbBillObjType = new QComboBox(p);
    cbbBillObjType->setObjectName(QStringLiteral("cbbBillObjType"));
    lblBillObj = FieldLabel(p, "lblBillObj", "MstRCIDValue");
    btnEdtBillObj = PickerEdit(p, "btnEdtBillObj");
    lblAudit = FieldLabel(p, "lblAudit", "AuditState");
    lblAuditState = new QLabel(stateText(asNotSubmitted), p);
    lblAuditState->setObjectName(QStringLiteral("lblAuditState"));
    lblOccurDate = FieldLabel(p, "lblOccurDate", "OccurDate");
    dtOccurData = new QDateEdit(QDate::currentDate(), p);
    dtOccurData->setObjectName(QStringLiteral("dtOccurData"));
    dtOccurData->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtOccurData->setCalendarPopup(true);
    lblProposer = FieldLabel(p, "lblProposer", "OwnerUserIDValues");
    btnEdtProposer = PickerEdit(p, "btnEdtProposer");
    // Each pair takes two grid columns, the label at 2 * c and the editor at 2 * c + 1, so the
    // second pair of a row uses columns 2 and 3. The null pair leaves the right half of the last
    // row free.
    const std::pair<QLabel *, QWidget *> rows[][2] = {
        {{lblCode, edtCode}, {lblTopic, edtTopic}},
        {{lblObjType, cbbBillObjType}, {lblBillObj, btnEdtBillObj}},
        {{lblAudit, lblAuditState}, {lblOccurDate, dtOccurData}},
        {{lblProposer, btnEdtProposer}, {nullptr, nullptr}}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
            if (rows[r][c].first) {
                lytBillMaster->addWidget(rows[r][c].first, r, 2 * c);
                lytBillMaster->addWidget(rows[r][c].second, r, 2 * c + 1);
            }
    // Only the editor columns stretch; the labels keep their natural width.
    lytBillMaster->setColumnStretch(1, 1);
    lytBillMaster->setColumnStretch(3, 1);

    lytDetail = new QVBoxLayout();
    page->addLayout(lytDetail, 1);
    lytBillFoot = new QGridLayout();
    page->addLayout(lytBillFoot);

    actDeleteDetail = new QAction(QStringLiteral("删除明细"), this);
    actDeleteDetail->setObjectName(QStringLiteral("actDeleteDetail"));
    actSetDetailGrid = new QAction(QStringLiteral("设置明细列表"), this);
    actSetDetailGrid->setObjectName(QStringLiteral("actSetDetailGrid"));
    pmBillBase = new QMenu(this);
    pmBillBase->setObjectName(QStringLiteral("pmBillBase"));
    pmBillBase->addAction(actDeleteDetail);
    pmBillBase->addSeparator();
    pmBillBase->addAction(actSetDetailGrid);
    brsubFile->addSeparator();
    brsubFile->addAction(actSetDetailGrid);

    connect(actDeleteDetail, &QAction::triggered, this, [this] { actDeleteDetailExecute(); });
    connect(actSetDetailGrid, &QAction::triggered, this, [this] { actSetDetailGridExecute(); });
    connect(btnEdtBillObj->actions().constFirst(), &QAction::triggered, this,
            [this] { btnEdtBillObjPropertiesButtonClick(); });
    connect(btnEdtProposer->actions().constFirst(), &QAction::triggered, this,
            [this] { btnEdtProposerPropertiesButtonClick(); });
    // Runs for a change made by the user; the code here that fills or presets the box blocks its
    // signals, so loading a bill does not drop its object.
    connect(cbbBillObjType, &QComboBox::currentIndexChanged, this,
            [this] { RunShowingErrors(this, [this] { cbbBillObjTypePropertiesEditValueChanged(); }); });

    resize(780, 560);
}

// Members are destroyed before QWidget deletes its children, so a grid left to its parent would
// outlive the bill object. If UpdateCaption never ran, the pointer is null and the delete does
// nothing.
TfrmEdBillBase::~TfrmEdBillBase()
{
    // The grid works on the bill object's rows: it goes first.
    delete gridTvDetail;
}

// Has to run before the first UpdateCaption, which loads the grid's columns only that once.
void TfrmEdBillBase::SetDetailSheet(const QString &detailSheetID)
{
    DetailSheet = &RequireMdSheet(detailSheetID);
}

// Raises until the first UpdateCaption has made the bill, so code that may run earlier must not
// call it.
TBillObject &TfrmEdBillBase::Bill() const
{
    if (!m_bill)
        throw TMhRegError(904, 0, QStringLiteral("单据尚未初始化"));
    return *m_bill;
}

// --- hooks of the concrete bills ---

std::unique_ptr<TBillObject> TfrmEdBillBase::CreateBillObject()
{
    return std::make_unique<TBillObject>(BillKind, Sheet);
}

TmhGridView *TfrmEdBillBase::CreateDetailGrid(QWidget *parent)
{
    auto *grid = new TmhGridView(parent);
    grid->SetDataModel(dsDetail);
    grid->SetShowRowNumbers(true);
    return grid;
}

TClientDataSet &TfrmEdBillBase::DetailRows()
{
    return CDSDetail;
}

// The bill's object is not copied here, because the pickers write it into the bill at once. The
// owner's IDs come from the inherited fields, since the box holds only the name.
void TfrmEdBillBase::ReadMasterEditors()
{
    TBillObject &bill = Bill();
    bill.Code = edtCode->text().trimmed();
    bill.Topic = edtTopic->text();
    bill.OccurDate = dtOccurData->date();
    bill.AuditState = CurrentAuditState;
    bill.OwnerUserID = OwnerUser;
    bill.OwnerUserName = btnEdtProposer->text();
    bill.OwnerOrgID = OwnerOrg;
    bill.OwnerOrgName = OwnerOrgName;
}

void TfrmEdBillBase::DetailDeleted()
{
}

void TfrmEdBillBase::LoadBillObjInfo(const QString &)
{
}

void TfrmEdBillBase::LoadBalanceItems(const QString &)
{
}

// ReadMasterEditors is virtual, so a concrete bill's own controls also reach the bill object
// before it writes its values to ChangedValues.
void TfrmEdBillBase::CollectMasterValues()
{
    ReadMasterEditors();
    Bill().CollectMasterValues(ChangedValues);
}

// --- framework hooks ---

void TfrmEdBillBase::UpdateCaption()
{
    // Taken before m_bill is assigned, since the end of the method needs it too. Later calls skip
    // the building of bill, grid and columns but still refill the object kinds.
    const bool first = !m_bill;
    if (first) {
        // Made before the audit handler, which takes the bill's pass and un-audit writes.
        m_bill = CreateBillObject();
        // The grid comes after the bill, because an override may build its grid on the bill object
        // or its rows.
        gridTvDetail = CreateDetailGrid(pgTabBillInfoBase);
        gridTvDetail->setObjectName(QStringLiteral("gridTvDetail"));
        gridTvDetail->Table()->setContextMenuPolicy(Qt::CustomContextMenu);
        // For a scroll area such as the table, Qt reports the position in viewport coordinates, so
        // the viewport does the mapping; the table itself would shift the menu by its headers.
        connect(gridTvDetail->Table(), &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
            pmBillBase->popup(gridTvDetail->Table()->viewport()->mapToGlobal(at));
        });
        // Position 0 puts the grid above whatever a concrete bill's constructor already added to
        // this layout.
        lytDetail->insertWidget(0, gridTvDetail, 1);
    }
    TfrmAuditBase::UpdateCaption();
    // The bill's own object replaces the property page's related record, and its proposer the owner.
    UseRltPanel = 0;
    pnlRlt->setVisible(false);
    btnEdtOwnerUser->setEnabled(false);
    CodeEditor = edtCode;
    if (first)
        LoadDetailGridColumns();
    FillBillObjTypes();
}

// Prepares a bill that is not saved yet: empty rows, not submitted, today's date and the current
// user as proposer, then the values found in RowData. The object is passed to BillObjChange
// directly, not through the virtual btnEdtBillObjPropertiesEditValueChanged, so an override of
// that handler does not run here.
void TfrmEdBillBase::AfterInit()
{
    TfrmAuditBase::AfterInit();
    TBillObject &bill = Bill();
    // A dataset that has no fields yet is left alone.
    if (DetailRows().FieldCount() > 0)
        DetailRows().EmptyDataSet();
    edtTopic->clear();
    lblAuditState->setText(stateText(asNotSubmitted));
    SetAuditActions(asNotSubmitted);
    // Values the opener gave (an order opening its follow-up bill) show at once.
    bill.SetObjectKind(rowValue(RowData, "MstRcMdSheetID"), rowValue(RowData, "MstRcMdSheetIDValues"));
    bill.SetObject(rowValue(RowData, "MstRCID"), rowValue(RowData, "MstRCIDValue"));
    showObjectKind(bill.ObjectSheetID(), bill.ObjectSheetCaption());
    // Without a usable kind from the opener, the first kind in the list is preset. The signals are
    // blocked because the next step hands the kind to the bill anyway.
    if (cbbBillObjType->currentIndex() < 0 && cbbBillObjType->count() > 0) {
        const QSignalBlocker blocker(cbbBillObjType);
        cbbBillObjType->setCurrentIndex(0);
    }
    // Brings the bill in line with the kind now shown. The object text is read back only
    // afterwards, because a change of kind can drop the object.
    bill.SetObjectKind(GetBillObjSheetId(), cbbBillObjType->currentText());
    btnEdtBillObj->setText(bill.ObjectText());
    edtTopic->setText(rowValue(RowData, "Topic"));
    edtCode->clear();
    btnEdtProposer->setText(SessionServices()->CurrUser().Name);
    dtOccurData->setDate(QDate::currentDate());
    if (!bill.ObjectID().isEmpty())
        BillObjChange();
}

// The row goes into the bill object first and the editors are filled from there, so form and bill
// start out equal. As in AfterInit, the object is announced through BillObjChange directly.
void TfrmEdBillBase::ShowRecord()
{
    TfrmAuditBase::ShowRecord();
    TBillObject &bill = Bill();
    bill.LoadMaster(RowData);
    edtTopic->setText(bill.Topic);
    lblAuditState->setText(stateText(bill.AuditState));
    showObjectKind(bill.ObjectSheetID(), bill.ObjectSheetCaption());
    btnEdtBillObj->setText(bill.ObjectText());
    btnEdtProposer->setText(bill.OwnerUserName);
    // A bill without a valid date leaves the date box as it was.
    if (bill.OccurDate.isValid())
        dtOccurData->setDate(bill.OccurDate);
    if (!bill.ObjectID().isEmpty())
        BillObjChange();
}

// The editors are copied before the check, because the bill judges its own fields and not the
// controls. A false result comes either from the base, from a refusal with a text, or from a
// declined question, which leaves the text empty.
bool TfrmEdBillBase::ValidateRecord()
{
    if (!TfrmAuditBase::ValidateRecord())
        return false;
    ReadMasterEditors();
    QString refusal;
    if (Bill().Validate([this](const QString &question) { return AskOkCancel(question); }, refusal))
        return true;
    // A question the user declined stops the save without a message.
    if (!refusal.isEmpty())
        ShowMsgBox(this, refusal, mkInfo);
    return false;
}

void TfrmEdBillBase::BeforeNewPost()
{
    TfrmAuditBase::BeforeNewPost();
    // The lines name the bill and carry its code: both are settled before they are queued.
    if (RecordID.isEmpty())
        RecordID = TEdRecordPost::NewRecordID();
    takeCodeNumber();
    // Follows the ID and the code number, so that the values and the lines queued next carry both.
    // The true passed to QueuePosts marks a new bill; BeforeUpdatePost passes false.
    CollectMasterValues();
    Bill().QueuePosts(ExtraPosts, RecordID, true);
}

void TfrmEdBillBase::BeforeUpdatePost()
{
    TfrmAuditBase::BeforeUpdatePost();
    CollectMasterValues();
    Bill().QueuePosts(ExtraPosts, RecordID, false);
}

// The base has to create AuditHd before it is dereferenced, and the bill must exist by then, which
// is why UpdateCaption makes it before calling its own base.
void TfrmEdBillBase::CreateAuditHd()
{
    TfrmAuditBase::CreateAuditHd();
    Bill().AttachAudit(*AuditHd);
}

void TfrmEdBillBase::ShowAuditState()
{
    TfrmAuditBase::ShowAuditState();
    lblAuditState->setText(stateText(CurrentAuditState));
}

// Reads the save action instead of the audit state, so the answer is current only after the
// inherited SetAuditActions has set that action.
bool TfrmEdBillBase::Editable() const
{
    return actSave->isVisible() && actSave->isEnabled();
}

// The base runs first because Editable reads the save action it sets. Disabling a picker box also
// disables the button inside it.
void TfrmEdBillBase::SetAuditActions(quint8 state)
{
    TfrmAuditBase::SetAuditActions(state);
    const bool editable = Editable();
    // Only a CanModify of "0" locks the code; a missing attribute reads as empty and leaves it
    // editable.
    const QString canModify = Sheet ? Sheet->CodeRuleNode.attribute(QStringLiteral("CanModify")) : QString();
    edtCode->setEnabled(editable && canModify != QStringLiteral("0"));
    for (QWidget *w : std::initializer_list<QWidget *>{dtOccurData, edtTopic, btnEdtProposer, cbbBillObjType,
                                                       btnEdtBillObj})
        w->setEnabled(editable);
    // The grid does not exist before the first UpdateCaption.
    if (gridTvDetail)
        gridTvDetail->SetReadOnly(!editable);
    actDeleteDetail->setEnabled(editable);
}

// --- the object and the proposer ---

QString TfrmEdBillBase::GetBillObjSheetId() const
{
    return cbbBillObjType->currentIndex() < 0 ? QString() : cbbBillObjType->currentData().toString();
}

// Leaves no kind selected, so AfterInit or ShowRecord has to select one after each UpdateCaption.
void TfrmEdBillBase::FillBillObjTypes()
{
    const QSignalBlocker blocker(cbbBillObjType);
    cbbBillObjType->clear();
    for (const auto &[id, caption] : Bill().ObjectKinds(*SessionServices()->AppCache()))
        cbbBillObjType->addItem(caption, id);
    cbbBillObjType->setCurrentIndex(-1);
}

// Looks for the sheet ID first and falls back to the caption when the ID is empty or not in the
// list. If neither matches, the index is -1 and the box shows no kind.
void TfrmEdBillBase::showObjectKind(const QString &sheetID, const QString &caption)
{
    const QSignalBlocker blocker(cbbBillObjType);
    int index = sheetID.isEmpty() ? -1 : cbbBillObjType->findData(sheetID);
    if (index < 0 && !caption.isEmpty())
        index = cbbBillObjType->findText(caption);
    cbbBillObjType->setCurrentIndex(index);
}

// The bill decides whether a new kind drops the chosen record; comparing the ID before and after
// shows whether it did. The box is cleared only then, and the virtual handler lets a concrete bill
// react.
void TfrmEdBillBase::cbbBillObjTypePropertiesEditValueChanged()
{
    TBillObject &bill = Bill();
    const QString before = bill.ObjectID();
    bill.SetObjectKind(GetBillObjSheetId(), cbbBillObjType->currentText());
    // Another kind of object: the chosen record is gone from the bill and from the box.
    if (bill.ObjectID() != before) {
        btnEdtBillObj->clear();
        btnEdtBillObjPropertiesEditValueChanged();
    }
}

void TfrmEdBillBase::btnEdtBillObjPropertiesEditValueChanged()
{
    BillObjChange();
}

// Returns early without an object, so the two hooks never get an empty ID from here. A form that
// must react to a cleared object does so in btnEdtBillObjPropertiesEditValueChanged.
void TfrmEdBillBase::BillObjChange()
{
    const QString objectID = Bill().ObjectID();
    if (objectID.isEmpty())
        return;
    LoadBalanceItems(objectID);
    LoadBillObjInfo(objectID);
}

void TfrmEdBillBase::btnEdtBillObjPropertiesButtonClick()
{
    RunShowingErrors(this, [this] {
        const QString sheetID = GetBillObjSheetId();
        if (sheetID.isEmpty()) {
            ShowMsgBox(this, QStringLiteral("请先选择") + lblObjType->text(), mkInfo);
            return;
        }
        const TMdSheet &sheet = RequireMdSheet(sheetID);
        QString ids, names;
        if (!SelectRelatedRecords(sheetID, sheet.GetQuickQryName(), ids, nullptr, false, names))
            return;
        // Only the first ID counts; an empty selection gives an empty text and leaves the bill
        // unchanged.
        const QString id = IdListItems(ids).value(0);
        if (id.isEmpty())
            return;
        // The kind goes in before the record, because setting another kind afterwards could drop
        // the record again.
        Bill().SetObjectKind(sheetID, cbbBillObjType->currentText());
        Bill().SetObject(id, names);
        btnEdtBillObj->setText(names);
        btnEdtBillObjPropertiesEditValueChanged();
    });
}

void TfrmEdBillBase::btnEdtProposerPropertiesButtonClick()
{
    RunShowingErrors(this, [this] {
        QString ids, names;
        if (!Pfrm_SmSelDepUser(this, ids, names, 0, 1, QString()))
            return;
        const QString id = IdListItems(ids).value(0);
        // The proposer is the bill's owner; "选择空值" leaves none, which the save refuses.
        const TClientDataSet user = OpenDataSet(
            *SessionServices()->DbExec(),
            QStringLiteral("select Name, OwnerOrgID, OwnerOrgIDValues from s_user where ID = :ID"),
            {{QStringLiteral(":ID"), id}});
        // Name and organisation come from the user's row, not from the picker, so the owner values
        // agree with each other. If no row is found, all of them become empty.
        OwnerUser = user.IsEmpty() ? QString() : id;
        OwnerOrg = rowValue(user, "OwnerOrgID");
        OwnerOrgName = rowValue(user, "OwnerOrgIDValues");
        btnEdtProposer->setText(rowValue(user, "Name"));
        btnEdtOwnerUser->setText(btnEdtProposer->text());
    });
}

// --- detail rows ---

QDomDocument TfrmEdBillBase::DetailLayout(bool refresh) const
{
    QDomDocument layout;
    if (DetailSheet)
        SessionServices()->AppCache()->GetDetailGridColXml(DetailSheet->ID, refresh, layout);
    return layout;
}

void TfrmEdBillBase::LoadDetailGridColumns()
{
    if (!DetailSheet)
        return;
    // The sheet's fields are used only when there is neither a stored layout nor a column in the
    // grid. In the other cases the layout is applied, even a null one over existing columns.
    const QDomDocument layout = DetailLayout(false);
    // A bill without designed columns shows the detail sheet's fields until a layout names others.
    if (layout.documentElement().isNull() && gridTvDetail->ColumnCount() == 0)
        TGridHd::BuildColumns(gridTvDetail, DetailSheet);
    else
        TGridHd::ApplyGridColXml(gridTvDetail, DetailSheet, layout);
    // Captions come last, because they are set on the columns just made.
    ApplyMdSheetToGridCaptions(gridTvDetail, DetailSheet);
}

void TfrmEdBillBase::actSetDetailGridExecute()
{
    RunShowingErrors(this, [this] {
        if (!DetailSheet)
            return;
        TfrmSetBillDetailGrid dialog(this, DetailLayout(false), *DetailSheet, gridTvDetail);
        if (ExecModal(&dialog) != QDialog::Accepted)
            return;
        // Called for its refresh alone: it renews the cached layout, which LoadDetailGridColumns
        // then reads without a refresh.
        DetailLayout(true);
        LoadDetailGridColumns();
    });
}

void TfrmEdBillBase::actDeleteDetailExecute()
{
    RunShowingErrors(this, [this] {
        TClientDataSet &rows = DetailRows();
        const QModelIndex current = gridTvDetail->Table()->currentIndex();
        // Checked again here, since the action can be triggered while no row is current.
        if (!Editable() || rows.IsEmpty() || !current.isValid())
            return;
        // Grid rows count from 0 and records from 1, so the grid's row 0 is record 1.
        rows.SetRecNo(current.row() + 1);
        rows.Delete();
        DetailDeleted();
    });
}

// Anything but OK counts as declined.
bool TfrmEdBillBase::AskOkCancel(const QString &question)
{
    return ShowMsgBox(this, question, mkInfo, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}
