/*
 * Edits an expense claim as two lists, its expense lines and the loans it settles, and shows the
 * totals that follow from them. The claim object owns both data sets and the rules, while the
 * grids, cell editors and amount boxes are views on it. Cell editors first move the data set to
 * the grid's row, then write through the claim, after which the sums are shown again. Loans are
 * linked and removed directly in the database, so the claim must have been saved before one is
 * linked.
 */
#include "ufrmEdCharge.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhCurrencyEdit.h"
#include "TmhGridView.h"
#include "mhDataSetModel.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "uBillGridCells.h"
#include "uEdFormRegistry.h"
#include "uGridHd.h"
#include "uIdLists.h"
#include "ufrmDrogOption.h"
#include "ufrmSelDepUser.h"
#include "ufrmSelRltRc.h"
#include "umhGlobalRoutines.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

MH_REGISTER_EDFORM(TfrmEdCharge);

namespace
{

const QString Type = QStringLiteral("Type");

// These boxes are read-only because their values are computed from the claim. They start at 0
// until the first sum is shown.
TmhCurrencyEdit *shownMoney(QWidget *parent, const char *name)
{
    auto *edit = new TmhCurrencyEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->SetValue(QVariant::fromValue(TCurrency(0)));
    return edit;
}

} // namespace

TfrmEdCharge::TfrmEdCharge(QWidget *owner) : TfrmEdBillBase(owner)
{
    setObjectName(QStringLiteral("frmEdCharge"));
    BillKind = bkExpenseClaim;
    SetDetailSheet(TChargeBill::LineSheetID);

    QWidget *p = pgTabBillInfoBase;
    lblTotal = FieldLabel(p, "lblTotal", "TotalMoney");
    cxcrncydtTotal = shownMoney(p, "cxcrncydtTotal");
    lblLoan = FieldLabel(p, "lblLoan", "BalanceLoanMoney");
    cxcrncydtLoan = shownMoney(p, "cxcrncydtLoan");
    lblBalance = FieldLabel(p, "lblBalance", "BalanceMoney");
    cxcrncydtBalance = shownMoney(p, "cxcrncydtBalance");
    int column = 0;
    // Labels and boxes alternate along row 0 of the foot, so the order of this list is the order
    // on screen.
    for (QWidget *w : std::initializer_list<QWidget *>{lblTotal, cxcrncydtTotal, lblLoan, cxcrncydtLoan,
                                                       lblBalance, cxcrncydtBalance})
        lytBillFoot->addWidget(w, 0, column++);

    pgTabBalanceLoad = new QWidget(PgEdit);
    pgTabBalanceLoad->setObjectName(QStringLiteral("pgTabBalanceLoad"));
    auto *page = new QVBoxLayout(pgTabBalanceLoad);
    gridTvBalance = new TmhGridView(pgTabBalanceLoad);
    gridTvBalance->setObjectName(QStringLiteral("gridTvBalance"));
    gridTvBalance->SetReadOnly(true);
    gridTvBalance->SetMultiSelect(true);
    page->addWidget(gridTvBalance, 1);
    auto *sum = new QHBoxLayout();
    cxcrncydtSumLoan = shownMoney(pgTabBalanceLoad, "cxcrncydtSumLoan");
    sum->addStretch(1);
    sum->addWidget(new QLabel(QStringLiteral("核销借支金额："), pgTabBalanceLoad));
    sum->addWidget(cxcrncydtSumLoan);
    page->addLayout(sum);
    // Index 1 puts the loans directly behind the first tab.
    PgEdit->insertTab(1, pgTabBalanceLoad, QStringLiteral("核销借支单"));

    actAddBalanceLoan = new QAction(QStringLiteral("核销借支单"), this);
    actAddBalanceLoan->setObjectName(QStringLiteral("actAddBalanceLoan"));
    actRemoveLoan = new QAction(QStringLiteral("移除借支单"), this);
    actRemoveLoan->setObjectName(QStringLiteral("actRemoveLoan"));
    brsubAuditOp->addSeparator();
    brsubAuditOp->addAction(actAddBalanceLoan);
    // Counting from the end needs at least two actions on the toolbar, which the base form has to
    // have added by now.
    QAction *before = dxbrTools->actions().at(dxbrTools->actions().size() - 2); // the spacer before "关闭"
    dxbrTools->insertAction(before, actAddBalanceLoan);
    auto *loanMenu = new QMenu(this);
    loanMenu->setObjectName(QStringLiteral("pmBalanceLoan"));
    loanMenu->addAction(actRemoveLoan);
    gridTvBalance->Table()->setContextMenuPolicy(Qt::CustomContextMenu);

    // Wraps a handler so that its exceptions are shown to the user. Qt does not support exceptions
    // that leave a slot, and actAddBalanceLoanExecute relies on this when it rethrows.
    const auto run = [this](void (TfrmEdCharge::*handler)()) {
        return [this, handler] { RunShowingErrors(this, [this, handler] { (this->*handler)(); }); };
    };
    connect(actAddBalanceLoan, &QAction::triggered, this, run(&TfrmEdCharge::actAddBalanceLoanExecute));
    connect(actRemoveLoan, &QAction::triggered, this, run(&TfrmEdCharge::actRemoveLoanExecute));
    connect(pmBillBase, &QMenu::aboutToShow, this, [this] { pmBillBasePopup(false); });
    connect(gridTvBalance->Table(), &QWidget::customContextMenuRequested, this,
            [this, loanMenu](const QPoint &at) {
                // The remove action is brought up to date before the menu opens, as it depends on
                // the rows selected at that moment.
                pmBillBasePopup(true);
                loanMenu->popup(gridTvBalance->Table()->viewport()->mapToGlobal(at));
            });
}

// Qt would otherwise delete the grid in the QWidget destructor, which runs after the members of
// this class and its form base are gone, while the grid's model still points at the claim's loans.
TfrmEdCharge::~TfrmEdCharge()
{
    // The loans' grid shows the claim object's rows: it goes before them.
    delete gridTvBalance;
}

TChargeBill &TfrmEdCharge::Charge() const
{
    // The cast is valid because CreateBillObject makes a TChargeBill. Nothing may call this before
    // the base form has created the bill object.
    return static_cast<TChargeBill &>(Bill());
}

std::unique_ptr<TBillObject> TfrmEdCharge::CreateBillObject()
{
    // The claim is built on the master and detail sheets, so both must be set when the base form
    // calls this.
    return std::make_unique<TChargeBill>(Sheet, DetailSheet, &RequireMdSheet(TChargeBill::LoanSheetID));
}

// Grid rows count from 0 and record numbers from 1, so grid row 0 becomes record 1. Without a
// current cell the data set stays where it is.
void TfrmEdCharge::syncLine() const
{
    const QModelIndex current = m_lines->Table()->currentIndex();
    if (current.isValid())
        Charge().Lines().SetRecNo(current.row() + 1);
}

// Looks at the data set's current record, not at the grid, so callers that mean the selected line
// call syncLine first.
bool TfrmEdCharge::lineHasType() const
{
    const TClientDataSet &lines = Charge().Lines();
    return !lines.IsEmpty() && !lines.AsString(Type).isEmpty();
}

TmhGridView *TfrmEdCharge::CreateDetailGrid(QWidget *parent)
{
    m_lines = new TmhGridView(parent);
    // Both models keep the address of a data set inside the claim. The claim must therefore exist
    // before this runs and must outlive the models. The loans' grid comes from the constructor and
    // gets its model here, because the claim is available by now.
    m_linesModel = new TDataSetModel(&Charge().Lines(), m_lines);
    m_loansModel = new TDataSetModel(&Charge().Loans(), gridTvBalance);
    gridTvBalance->SetDataModel(m_loansModel);
    // Captions are the line sheet's field names until the sheet's captions replace them (Tag 1).
    const auto column = [this](const char *name, const char *field, int width) {
        TmhGridColumn *c = m_lines->CreateColumn(QString::fromLatin1(name));
        c->SetFieldName(QString::fromLatin1(field));
        c->SetCaption(QString::fromLatin1(field));
        c->SetWidth(width);
        c->SetTag(1);
        TGridHd::SetColumnProperties(c, DetailSheet->FindFieldNode(QString::fromLatin1(field)));
        return c;
    };
    column("GvColSummary", "Summary", 200);
    column("GvColType", "Type", 100);
    column("GvColMoney", "Money", 100);
    column("GvColOccurDate", "OccurDate", 100);
    column("GvColOwnerUserIdValues", "OwnerUserIDValues", 100);
    m_lines->SetDataModel(m_linesModel);
    m_lines->SetShowRowNumbers(true);

    // The delegates take these two callbacks: sync points the data set at the line being edited,
    // and changed refreshes the totals after a value is stored.
    const auto sync = [this] { syncLine(); };
    const auto changed = [this] { SumCharges(); };
    // The type: the sheet's expense types or one typed in; its button edits the types.
    m_editors.append(
        {Type, new TBillCellDelegate(
                   m_lines, sync, changed,
                   [this](QWidget *parent) {
                       auto *combo = new QComboBox(parent);
                       combo->setEditable(true);
                       combo->addItems(m_typeItems);
                       combo->setCurrentText(Charge().Lines().AsString(Type));
                       QAction *button = combo->lineEdit()->addAction(QIcon(), QLineEdit::TrailingPosition);
                       button->setText(QStringLiteral("…"));
                       connect(button, &QAction::triggered, this, [this, combo = QPointer<QComboBox>(combo)] {
                           RunShowingErrors(this, [this] { GvColTypePropertiesButtonClick(); });
                           // The dialog took the focus: the cell may have closed its box meanwhile.
                           if (!combo)
                               return;
                           // Clearing the box also clears its edit text, so what the user typed is
                           // kept aside and put back after the new items are in.
                           const QString typed = combo->currentText();
                           combo->clear();
                           combo->addItems(m_typeItems);
                           combo->setCurrentText(typed);
                       });
                       return combo;
                   },
                   [this](QWidget *editor) {
                       // Trimming makes a type of blanks an empty one, which lineHasType treats as
                       // no type.
                       Charge().SetLineType(static_cast<QComboBox *>(editor)->currentText().trimmed());
                   })});
    m_editors.append(
        {QStringLiteral("Money"),
         new TBillCellDelegate(
             m_lines, sync, changed,
             [this](QWidget *parent) {
                 auto *edit = new TmhCurrencyEdit(parent);
                 // A detail layout may leave the Money column out, in which case the editor keeps
                 // its default number format.
                 if (const TmhGridColumn *c = m_lines->FindColumnByFieldName(QStringLiteral("Money")))
                     edit->SetProperties(c->CurrencyProperties());
                 edit->SetValue(Charge().Lines().FieldValue(QStringLiteral("Money")));
                 return edit;
             },
             [this](QWidget *editor) {
                 Charge().SetLineMoney(TCurrency::FromVariant(static_cast<TmhCurrencyEdit *>(editor)->Value()));
             })});
    // The owner is chosen with the user picker.
    m_editors.append({QStringLiteral("OwnerUserIDValues"), new TNoEditDelegate(m_lines)});
    // The other cells the claim stores as typed (summary, date, remark) are typed straight into the line,
    // and only once it has a type: a line without one is not stored. The other columns a detail layout
    // shows (the system's, related fields, fields the claim does not store) show their values.
    m_typedCells = new TGatedCellDelegate(
        m_lines->Table()->itemDelegate(), sync, [this] { return lineHasType(); }, m_lines);
    m_fixedCells = new TNoEditDelegate(m_lines);
    bindEditors();

    // The owner cell has no editor, so activating it opens the picker instead. The pointer is
    // tested because the current layout may not contain that column.
    QTableView *table = m_lines->Table();
    connect(table, &QTableView::activated, this, [this](const QModelIndex &index) {
        if (GvColOwnerUserIdValues && index.column() == GvColOwnerUserIdValues->Index())
            RunShowingErrors(this, [this] { GvColOwnerUserIDValuesPropertiesButtonClick(); });
    });
    // A view gets a new selection model when its model is set, so this connection must come after
    // SetDataModel or it would listen to the old one.
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { syncLine(); });
    return m_lines;
}

// Looks the columns up by field name and binds their delegates again. It has to run after each
// rebuild of the columns, because the earlier pointers and bindings belong to the previous layout.
void TfrmEdCharge::bindEditors()
{
    GvColSummary = m_lines->FindColumnByFieldName(QStringLiteral("Summary"));
    GvColType = m_lines->FindColumnByFieldName(Type);
    GvColMoney = m_lines->FindColumnByFieldName(QStringLiteral("Money"));
    GvColOccurDate = m_lines->FindColumnByFieldName(QStringLiteral("OccurDate"));
    GvColOwnerUserIdValues = m_lines->FindColumnByFieldName(QStringLiteral("OwnerUserIDValues"));
    BindLineCells(
        *m_lines, m_boundColumns, m_typedCells, m_fixedCells,
        [this](const QString &field) { return Charge().TypesLineField(*DetailSheet, field); }, m_editors);
}

TClientDataSet &TfrmEdCharge::DetailRows()
{
    return Charge().Lines();
}

void TfrmEdCharge::LoadDetailGridColumns()
{
    // The base form rebuilds the columns first, and only then can the new ones be looked up and
    // bound.
    TfrmEdBillBase::LoadDetailGridColumns();
    bindEditors();
}

void TfrmEdCharge::DetailDeleted()
{
    TfrmEdBillBase::DetailDeleted();
    TClientDataSet &lines = Charge().Lines();
    // Whether a blank line is needed shows at the last line. If the blank one was deleted, the
    // last line now has a type and a new blank is added; if a line further up was deleted, the
    // blank is still there and nothing is added.
    lines.Last();
    // The lines always end in an empty one.
    if (lines.IsEmpty() || !lines.AsString(Type).isEmpty())
        Charge().AppendBlankCharge();
    SumCharges();
}

void TfrmEdCharge::LoadTypeItems()
{
    m_typeItems = TChargeBill::TypeItems(*DetailSheet);
}

void TfrmEdCharge::UpdateCaption()
{
    TfrmEdBillBase::UpdateCaption();
    // The types are read into a list here, and each type editor fills its box from that list when
    // it opens.
    LoadTypeItems();
    for (const auto &[edit, field] :
         {std::pair{cxcrncydtTotal, "TotalMoney"}, std::pair{cxcrncydtLoan, "BalanceLoanMoney"},
          std::pair{cxcrncydtBalance, "BalanceMoney"}, std::pair{cxcrncydtSumLoan, "BalanceLoanMoney"}}) {
        const QDomElement node = Sheet->FindFieldNode(QString::fromLatin1(field));
        // A field the sheet does not describe leaves its box with the format it has.
        if (node.isNull())
            continue;
        // Starting from the box's present properties keeps the settings that the sheet's number
        // format does not touch.
        TCurrencyEditProperties properties = edit->Properties();
        SetNumberFormat(properties, node);
        edit->SetProperties(properties);
    }
    QDomDocument layout;
    // The loans' columns come from the loan sheet and its own layout, not from the claim's detail
    // sheet.
    SessionServices()->AppCache()->GetGridColXml(TChargeBill::LoanSheetID, false, layout);
    TGridHd::BuildColumnsEx(gridTvBalance, &RequireMdSheet(TChargeBill::LoanSheetID), true, layout);
}

// Sets up a new claim. The lists are loaded with an empty record ID, as there is no stored claim
// yet, and the opener's loans are added after that.
void TfrmEdCharge::AfterInit()
{
    TfrmEdBillBase::AfterInit();
    IDBExec &exec = *SessionServices()->DbExec();
    Charge().LoadLines(exec, QString());
    Charge().LoadLoans(exec, QString());
    // DetailBillIds carries quoted loan IDs, in the form TLoanBill::DetailBillIdsOf builds when a
    // claim is made from a loan.
    Charge().AddLoanLines(exec, InitValueText(InitValues, "DetailBillIds"));
    // A claim belongs to an object only when the opener gave one.
    if (Bill().ObjectID().isEmpty()) {
        // The box is cleared with its signals blocked so that its change handlers do not run. The
        // claim's object kind is therefore emptied explicitly below.
        const QSignalBlocker blocker(cbbBillObjType);
        cbbBillObjType->setCurrentIndex(-1);
        Bill().SetObjectKind(QString(), QString());
    }
    SumCharges();
    SumLoans();
}

void TfrmEdCharge::ShowRecord()
{
    // The base form shows the master record first; the lines and loans of the same RecordID
    // follow, and the sums come last because they need both lists.
    TfrmEdBillBase::ShowRecord();
    IDBExec &exec = *SessionServices()->DbExec();
    Charge().LoadLines(exec, RecordID);
    Charge().LoadLoans(exec, RecordID);
    SumCharges();
    SumLoans();
}

void TfrmEdCharge::SumCharges()
{
    cxcrncydtTotal->SetValue(QVariant::fromValue(Charge().TotalMoney()));
    // The balance depends on the expenses as well as the loans, so each of the two sums refreshes
    // it.
    cxcrncydtPropertiesEditValueChanged();
}

void TfrmEdCharge::SumLoans()
{
    // One amount is shown twice, at the foot of the claim and under the list of loans. Reading it
    // once keeps the two boxes equal.
    const TCurrency loans = Charge().LoanMoney();
    cxcrncydtLoan->SetValue(QVariant::fromValue(loans));
    cxcrncydtSumLoan->SetValue(QVariant::fromValue(loans));
    cxcrncydtPropertiesEditValueChanged();
}

void TfrmEdCharge::cxcrncydtPropertiesEditValueChanged()
{
    // The difference is taken from the claim and not from the boxes, so rounding in their display
    // cannot enter it.
    cxcrncydtBalance->SetValue(QVariant::fromValue(Charge().BalanceMoney()));
}

void TfrmEdCharge::CreateAuditHd()
{
    // The base form creates AuditHd, so the handler can be set only after this call.
    TfrmEdBillBase::CreateAuditHd();
    // After a written step: an overruled claim that still settles loans stays protected, and the loans
    // show their new states.
    AuditHd->OnAfterAudit = [this] {
        IDBExec &exec = *SessionServices()->DbExec();
        // AfterOverrule runs before the loans are read again, so the list shows what it leaves in
        // the database. It is called after every kind of audit step, with no test of the outcome
        // here.
        Charge().AfterOverrule(exec, RecordID);
        Charge().LoadLoans(exec, RecordID);
        SumLoans();
    };
}

void TfrmEdCharge::SetAuditActions(quint8 state)
{
    TfrmEdBillBase::SetAuditActions(state);
    // Loans can be linked or removed while the claim is not submitted or has been overruled. In
    // the other audit states the set of loans is fixed.
    const bool open = state == asNotSubmitted || state == asOverruled;
    actAddBalanceLoan->setEnabled(open);
    actRemoveLoan->setEnabled(open);
}

void TfrmEdCharge::pmBillBasePopup(bool onLoans)
{
    const bool open = CurrentAuditState == asNotSubmitted || CurrentAuditState == asOverruled;
    if (onLoans) {
        // Removing works on selected rows, so the action needs a selection as well as an open
        // claim.
        actRemoveLoan->setEnabled(open && !gridTvBalance->SelectedRows().isEmpty());
        return;
    }
    // The data set is moved to the grid's line first, since lineHasType reads the current record.
    // The blank line at the end has no type and so cannot be deleted.
    syncLine();
    actDeleteDetail->setEnabled(Editable() && lineHasType());
}

void TfrmEdCharge::actAddBalanceLoanExecute()
{
    // A link is stored against the claim's ID, so an unsaved claim is saved first. If the user
    // declines or the save does not succeed, no loan is offered.
    if (!IsExisting || RecordID.isEmpty()) {
        if (!AskOkCancel(QStringLiteral("核销借支前需保存报销单，点确定保存报销单，点取消放弃操作")))
            return;
        if (!runSave())
            return;
        // The form now counts as editing a stored claim, and the audit actions are set again to
        // match.
        IsExisting = 1;
        SetAuditActions(CurrentAuditState);
    }
    TFilters filters(Charge().LoanTable());
    // The claim itself decides which loans may be offered, given its own RecordID. The picker just
    // applies these filters.
    Charge().OfferedLoanFilters(filters, RecordID);
    TfrmSelRltRc picker(this, TChargeBill::LoanSheetID,
                        RequireMdSheet(TChargeBill::LoanSheetID).GetQuickQryName(), true, &filters);
    if (ExecModal(&picker) != QDialog::Accepted)
        return;
    // The picker returns its choice as one text of IDs, which is split into single IDs before
    // linking.
    const QStringList ids = idlists::ParseStoredIds(picker.SelectedIDs, QStringLiteral("借支单"));
    try {
        Charge().LinkLoans(*SessionServices()->DbExec(), RecordID, ids);
    } catch (...) {
        // The loans linked before the failure stay linked and shown.
        SumLoans();
        // The error still has to reach the wrapper around this handler, which shows it. Only the
        // sums are brought up to date here.
        throw;
    }
    SumLoans();
}

void TfrmEdCharge::actRemoveLoanExecute()
{
    QStringList ids;
    // The IDs are copied out before anything is removed, as the removal may change the rows the
    // selection refers to.
    for (const QVariant &id : gridTvBalance->SelectedValues(QStringLiteral("ID")))
        ids << id.toString();
    if (ids.isEmpty())
        return;
    Charge().RemoveLoans(*SessionServices()->DbExec(), RecordID, ids);
    SumLoans();
}

void TfrmEdCharge::GvColOwnerUserIDValuesPropertiesButtonClick()
{
    if (!Editable())
        return;
    // The owner is written to the data set's current record, so that has to be the line the user
    // activated before the type is checked.
    syncLine();
    // The owner of a line without a type would go unstored with it.
    if (!lineHasType())
        return;
    TfrmSelDepUser dialog(this, QString(), false, false);
    if (ExecModal(&dialog) != QDialog::Accepted || dialog.Ids.isEmpty())
        return;
    // The owner's department is stored along with the owner. No sum is refreshed, because the
    // amounts do not depend on who owns a line.
    Charge().SetLineOwner(dialog.Ids, dialog.Names, dialog.OrgIds, dialog.OrgNames);
}

void TfrmEdCharge::GvColTypePropertiesButtonClick()
{
    TfrmDrogOption dialog(this, Type, DetailSheet->ID);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;
    // This refreshes the list of types alone. The open type box is refilled by the button handler
    // that called this, provided the box still exists.
    LoadTypeItems();
}
