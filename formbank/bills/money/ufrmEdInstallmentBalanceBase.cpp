/*
 * Edits the instalment plan of one order on its own tab page: typed values go to a TInstalmentPlan
 * and the grid is redrawn from that object. UpdateCaption creates the plan, so it has to run
 * before the other overrides that reach it through Plan(). SelectOrder fills a new plan and
 * ShowRecord a stored one, both ending with a blank item, fresh sums and a redraw. ValidateRecord
 * asks the plan whether it may be saved, BeforeNewPost and BeforeUpdatePost queue the item rows
 * beside the master values, and AfterSave reads the items back.
 */
#include "ufrmEdInstallmentBalanceBase.h"

#include "IDBExec.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "TmhCurrencyEdit.h"
#include "TmhDateTimeEdit.h"
#include "mhFormat.h"
#include "mhMsgBox.h"
#include "uAuditHd.h"
#include "uBillGridCells.h"
#include "uEdFormParts.h"
#include "uEdFormRegistry.h"
#include "umhFilter.h"
#include "umhGlobalRoutines.h"
#include "umhUtils.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

MH_REGISTER_EDFORM(TfrmEdInstallmentBalanceBase);

namespace
{

const QString SumFormat = QStringLiteral("￥,0.0000;-￥,0.0000");

QLabel *label(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Gives an empty string for an empty row or a field the row does not carry, so AfterInit can ask
// for ImObjBillID without knowing what the form was opened with. The whole || expression is the
// condition of the ?:.
QString rowText(const TClientDataSet &row, const char *field)
{
    const QString name = QString::fromLatin1(field);
    return row.IsEmpty() || row.FieldIndex(name) < 0 ? QString() : row.AsString(name);
}

// An invalid date becomes an empty cell; withTime adds hours, minutes and seconds to the day.
QString dateText(const QDateTime &value, bool withTime)
{
    if (!value.isValid())
        return QString();
    return value.toString(withTime ? QStringLiteral("yyyy-MM-dd hh:mm:ss") : QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// Delegates because m_kind is const: a form created with an owner alone must get its kind here and
// cannot change it later.
TfrmEdInstallmentBalanceBase::TfrmEdInstallmentBalanceBase(QWidget *owner)
    : TfrmEdInstallmentBalanceBase(owner, ikGathering)
{
}

// Builds the controls once. No plan exists yet, so the page caption comes straight from
// InstalmentKindOf, while the other texts that depend on the kind and the number formats wait for
// UpdateCaption.
TfrmEdInstallmentBalanceBase::TfrmEdInstallmentBalanceBase(QWidget *owner, quint8 kind)
    : TfrmEdRcByPro(owner), m_kind(kind)
{
    setObjectName(QStringLiteral("frmEdInstallmentBalanceBase"));
    cxtbshtIm = new QWidget(PgEdit);
    cxtbshtIm->setObjectName(QStringLiteral("cxtbshtIm"));
    PgEdit->insertTab(0, cxtbshtIm, InstalmentKindOf(kind).PageCaption);
    PgEdit->setCurrentIndex(0);
    QWidget *p = cxtbshtIm;
    auto *page = new QVBoxLayout(p);

    lblBillCode = label(p, "lblBillCode");
    btnSelBill = new QLineEdit(p);
    btnSelBill->setObjectName(QStringLiteral("btnSelBill"));
    btnSelBill->setReadOnly(true);
    // The box is read-only, so this trailing action is the way to pick an order. It is fetched
    // back below as the first of the box's actions and has to stay the first.
    btnSelBill->addAction(QIcon(), QLineEdit::TrailingPosition)->setText(QStringLiteral("…"));
    lblCusName = label(p, "lblCusName");
    lblVCusName = label(p, "lblVCusName");
    edtCode = new QLineEdit(p);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtTopic = new QLineEdit(p);
    edtTopic->setObjectName(QStringLiteral("edtTopic"));
    chkClose = new QCheckBox(QStringLiteral("关闭单据"), p);
    chkClose->setObjectName(QStringLiteral("chkClose"));
    lblOccurMoney = label(p, "lblOccurMoney");
    cxcrncydtOccurMoney = MoneyEdit(p, "cxcrncydtOccurMoney", true);
    lblBanalceMoney = label(p, "lblBanalceMoney");
    cxcrncydtBanalceMoney = MoneyEdit(p, "cxcrncydtBanalceMoney", true);
    lblNotBanalceMoney = label(p, "lblNotBanalceMoney");
    cxcrncydtNotBanalceMoney = MoneyEdit(p, "cxcrncydtNotBanalceMoney", true);
    auto *top = new QGridLayout();
    page->addLayout(top);
    // Each entry is a label and its editor, laid out two pairs to a row: pair c fills grid columns
    // 2c and 2c+1, so the second pair uses columns 2 and 3. The check box carries its own text,
    // hence the null label.
    const std::pair<QWidget *, QWidget *> rows[][2] = {
        {{lblBillCode, btnSelBill}, {lblCusName, lblVCusName}},
        {{FieldLabel(p, "lblCode", "Code"), edtCode}, {FieldLabel(p, "lblTopic", "Topic"), edtTopic}},
        {{lblOccurMoney, cxcrncydtOccurMoney}, {lblBanalceMoney, cxcrncydtBanalceMoney}},
        {{lblNotBanalceMoney, cxcrncydtNotBanalceMoney}, {nullptr, chkClose}}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c) {
            if (rows[r][c].first)
                top->addWidget(rows[r][c].first, r, 2 * c);
            top->addWidget(rows[r][c].second, r, 2 * c + 1);
        }
    top->setColumnStretch(1, 1);
    top->setColumnStretch(3, 1);

    cxgrdtblvwIm = new QTableWidget(0, ImColumnCount, p);
    cxgrdtblvwIm->setObjectName(QStringLiteral("cxgrdtblvwIm"));
    // A grid row number is used directly as the index into the plan's items. Sorting the grid
    // would send an edit or a deletion to the wrong instalment.
    cxgrdtblvwIm->setSortingEnabled(false);
    cxgrdtblvwIm->setSelectionMode(QAbstractItemView::SingleSelection);
    cxgrdtblvwIm->setContextMenuPolicy(Qt::CustomContextMenu);
    // This column stays hidden for good; showOrder switches only the three columns about settled
    // money.
    cxgrdtblvwIm->setColumnHidden(grdColClose, true);
    // The grid's own triggers are kept so UpdateCaption can give them back after a read-only plan
    // has switched editing off.
    m_editTriggers = cxgrdtblvwIm->editTriggers();
    page->addWidget(cxgrdtblvwIm, 1);

    lblImCount = label(p, "lblImCount");
    lblvImCount = label(p, "lblvImCount");
    lblImMoney = label(p, "lblImMoney");
    lblvImMoney = label(p, "lblvImMoney");
    lblNotMoney = label(p, "lblNotMoney");
    cxcrncydtNotImMoney = MoneyEdit(p, "cxcrncydtNotImMoney", true);
    lblNotBalnaceMoney = label(p, "lblNotBalnaceMoney");
    cxcrncydtNotImBalnaceMoney = MoneyEdit(p, "cxcrncydtNotImBalnaceMoney", true);
    auto *foot = new QGridLayout();
    page->addLayout(foot);
    const std::pair<QWidget *, QWidget *> sums[][2] = {
        {{lblImCount, lblvImCount}, {lblImMoney, lblvImMoney}},
        {{lblNotMoney, cxcrncydtNotImMoney}, {lblNotBalnaceMoney, cxcrncydtNotImBalnaceMoney}}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            foot->addWidget(sums[r][c].first, r, 2 * c);
            foot->addWidget(sums[r][c].second, r, 2 * c + 1);
        }
    foot->setColumnStretch(1, 1);
    foot->setColumnStretch(3, 1);

    actDelImItem = new QAction(QStringLiteral("删除分期"), this);
    actDelImItem->setObjectName(QStringLiteral("actDelImItem"));
    pmIm = new QMenu(this);
    pmIm->setObjectName(QStringLiteral("pmIm"));
    pmIm->addAction(actDelImItem);
    // For a scroll area the position arrives in viewport coordinates, so the viewport and not the
    // grid maps it to the screen.
    connect(cxgrdtblvwIm, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmIm->popup(cxgrdtblvwIm->viewport()->mapToGlobal(at)); });
    connect(actDelImItem, &QAction::triggered, this,
            [this] { RunShowingErrors(this, [this] { actDelImItemExecute(); }); });
    connect(btnSelBill->actions().constFirst(), &QAction::triggered, this,
            [this] { RunShowingErrors(this, [this] { btnSelBillPropertiesButtonClick(); }); });
    // The delegates can be installed before a plan exists, because they read m_plan and
    // m_itemSheet only when a cell editor is opened or committed.
    setCellEditors();
}

TfrmEdInstallmentBalanceBase::~TfrmEdInstallmentBalanceBase() = default;

// Throws instead of dereferencing a null pointer when called before UpdateCaption. The method is
// const, yet the plan it returns can be changed.
TInstalmentPlan &TfrmEdInstallmentBalanceBase::Plan() const
{
    if (!m_plan)
        throw TMhRegError(904, 0, QStringLiteral("分期单据尚未初始化"));
    return *m_plan;
}

int TfrmEdInstallmentBalanceBase::currentItem() const
{
    return cxgrdtblvwIm->currentRow();
}

// The pointer leads into the plan's own list, so use it at once and do not keep it across a call
// that may change the items. A row outside the list gives nullptr as well.
const TInstalmentItem *TfrmEdInstallmentBalanceBase::editedItem() const
{
    const int row = currentItem();
    const QList<TInstalmentItem> &items = Plan().Items();
    return row >= 0 && row < items.size() ? &items.at(row) : nullptr;
}

void TfrmEdInstallmentBalanceBase::takeRefusal(bool taken, const QString &refusal)
{
    if (!taken)
        ShowMsgBox(this, refusal, mkInfo);
}

// Every edit is the plan's: the name, the amount and the settled amount through their checks, the due
// date; what the grid shows comes back from the plan after each one.
void TfrmEdInstallmentBalanceBase::setCellEditors()
{
    QTableWidget *grid = cxgrdtblvwIm;
    // These columns show values the user does not type. A view does not own its column delegates,
    // so the grid is passed as their parent to delete them.
    for (int column :
         {int(grdColClose), int(grdColImNo), int(grdColNotBanalceMoney), int(grdColLastBalanceDate)})
        grid->setItemDelegateForColumn(column, new TNoEditDelegate(grid));
    // The editor shows the current row's item; its value goes to that item.
    const auto cell = [this, grid](auto create, auto commit) {
        // The inner functions copy create and commit, because the delegate lives on after
        // setCellEditors returns and references to these locals would dangle.
        return new TBillCellDelegate(
            grid, [] {}, [this] { showItems(); },
            [this, create](QWidget *parent) -> QWidget * {
                const TInstalmentItem *item = editedItem();
                return item ? create(*item, parent) : nullptr;
            },
            [this, commit](QWidget *editor) {
                // The row is looked up again at commit time, so a value is dropped when no
                // instalment is current any more.
                if (editedItem())
                    commit(currentItem(), editor);
            });
    };
    grid->setItemDelegateForColumn(
        grdColImName,
        cell([](const TInstalmentItem &item, QWidget *parent) { return new QLineEdit(item.ImName, parent); },
             [this](int row, QWidget *editor) {
                 Plan().SetItemName(row, static_cast<QLineEdit *>(editor)->text());
             }));
    // Serves both money columns: settled decides which amount the editor starts with and which
    // setter of the plan receives the result, so the two cannot get mixed up.
    const auto money = [this, cell](const char *field, bool settled) {
        return cell(
            [this, field, settled](const TInstalmentItem &item, QWidget *parent) {
                auto *edit = new TmhCurrencyEdit(parent);
                TCurrencyEditProperties props = edit->Properties();
                SetNumberFormat(props, m_itemSheet->FindFieldNode(QString::fromLatin1(field)));
                edit->SetProperties(props);
                edit->SetValue(QVariant::fromValue(settled ? item.Settled : item.Money));
                return edit;
            },
            [this, settled](int row, QWidget *editor) {
                const QVariant value = static_cast<TmhCurrencyEdit *>(editor)->Value();
                QString refusal;
                // takeRefusal takes the text by reference, so it sees what the setter wrote into
                // refusal whichever argument is evaluated first. Passing it by value could copy
                // the text while it is still empty.
                takeRefusal(settled ? Plan().SetItemSettled(row, value, refusal)
                                    : Plan().SetItemMoney(row, value, refusal),
                            refusal);
            });
    };
    grid->setItemDelegateForColumn(grdColMoney, money("OccurMoney", false));
    grid->setItemDelegateForColumn(grdColBanalceMoney, money("BanalceMoney", true));
    grid->setItemDelegateForColumn(
        grdColEndDate,
        cell(
            [this](const TInstalmentItem &item, QWidget *parent) {
                auto *edit = new TmhDateTimeEdit(parent);
                // Keep this choice in step with withTime in showItems: gathering plans carry a
                // time of day, payment plans a day only.
                edit->SetKind(m_kind == ikGathering ? dekDateTime : dekDate);
                edit->SetValue(item.EndDate.isValid() ? QVariant(item.EndDate) : QVariant());
                return edit;
            },
            [this](int row, QWidget *editor) {
                Plan().SetItemEndDate(row, static_cast<TmhDateTimeEdit *>(editor)->Value().toDateTime());
            }));
}

// Starts an empty plan and fits the controls to its kind and to the edit mode. The blank item, the
// sums and the redraw come last, when the captions and formats are in place.
void TfrmEdInstallmentBalanceBase::UpdateCaption()
{
    // A live form may show another plan (an order that has one): everything starts again.
    m_plan = std::make_unique<TInstalmentPlan>(m_kind);
    // Has to be set before showItems runs below, which dereferences it for the column formats.
    m_itemSheet = &RequireMdSheet(m_plan->Kind().ItemSheetID);
    TfrmEdRcByPro::UpdateCaption();
    CodeEditor = edtCode;
    const TInstalmentKindInfo &kind = m_plan->Kind();
    PgEdit->setTabText(PgEdit->indexOf(cxtbshtIm), kind.PageCaption);
    lblBillCode->setText(kind.BillCode);
    lblCusName->setText(kind.CusName);
    lblOccurMoney->setText(kind.OccurMoney);
    lblBanalceMoney->setText(kind.BanalceMoney);
    lblNotBanalceMoney->setText(kind.NotBanalceMoney);
    lblImCount->setText(kind.ImCount);
    lblImMoney->setText(kind.ImMoney);
    lblNotMoney->setText(kind.NotMoney);
    lblNotBalnaceMoney->setText(kind.NotBalnaceMoney);
    // The labels follow the order of TImColumn; a column added there needs its label at the same
    // place here.
    cxgrdtblvwIm->setHorizontalHeaderLabels(
        {QStringLiteral("关闭"), QStringLiteral("分期序号"), QStringLiteral("名称"), QStringLiteral("金额"),
         kind.BanalceMoney, kind.ColNotBanalceMoney, kind.ColLastBalanceDate, kind.ColEndDate});
    const TMdSheet &orders = RequireMdSheet(kind.OrderSheetID);
    // These names are looked up in the order sheet, which has BalanceMoney, while the item columns
    // ask the item sheet for BanalceMoney. The two spellings belong to different sheets and are
    // not interchangeable.
    const std::pair<TmhCurrencyEdit *, const char *> boxes[] = {
        {cxcrncydtOccurMoney, "OccurMoney"},
        {cxcrncydtBanalceMoney, "BalanceMoney"},
        {cxcrncydtNotBanalceMoney, "NotBalanceMoney"},
        {cxcrncydtNotImMoney, "BalanceMoney"},
        {cxcrncydtNotImBalnaceMoney, "NotBalanceMoney"}};
    for (const auto &[box, field] : boxes) {
        TCurrencyEditProperties props = box->Properties();
        SetNumberFormat(props, orders.FindFieldNode(QString::fromLatin1(field)));
        box->SetProperties(props);
    }
    // A plan the user may only look at takes no entries.
    const bool editable = !ReadOnlyMode;
    // The order can be chosen only while the plan is new; a stored plan stays with its order.
    btnSelBill->setEnabled(editable && !IsExisting);
    for (QWidget *w : std::initializer_list<QWidget *>{edtCode, edtTopic, chkClose})
        w->setEnabled(editable);
    actDelImItem->setEnabled(editable);
    cxgrdtblvwIm->setEditTriggers(editable ? m_editTriggers : QAbstractItemView::NoEditTriggers);
    btnSelBill->clear();
    lblVCusName->clear();
    m_plan->AppendBlankItem();
    m_plan->RecalcItems();
    showOrder();
    showItems();
}

void TfrmEdInstallmentBalanceBase::AfterInit()
{
    TfrmEdRcByPro::AfterInit();
    edtTopic->clear();
    chkClose->setChecked(false);
    const QString orderID = rowText(RowData, "ImObjBillID");
    // A new plan may be opened straight from an order. A stored plan gets its order in ShowRecord;
    // going through SelectOrder, it could be asked whether to edit the plan it already is.
    if (!orderID.isEmpty() && !IsExisting)
        SelectOrder(orderID);
}

void TfrmEdInstallmentBalanceBase::ShowRecord()
{
    TfrmEdRcByPro::ShowRecord();
    TInstalmentPlan &plan = Plan();
    const std::shared_ptr<IDBExec> exec = SessionServices()->DbExec();
    // Order first, then items, then the blank row, with RecalcItems at the end so the sums are
    // taken when both the order and its items are present.
    plan.LoadOrder(*exec, RowData.AsString(QStringLiteral("ImObjBillID")));
    plan.LoadItems(*exec, RecordID);
    plan.AppendBlankItem();
    plan.RecalcItems();
    chkClose->setChecked(RowFlag(RowData, "Closed"));
    edtTopic->setText(RowData.AsString(QStringLiteral("Topic")));
    showOrder();
    showItems();
}

void TfrmEdInstallmentBalanceBase::SelectOrder(const QString &orderID)
{
    TInstalmentPlan &plan = Plan();
    const std::shared_ptr<IDBExec> exec = SessionServices()->DbExec();
    QString planID, orderCode;
    if (plan.FindPlanOfOrder(*exec, orderID, planID, orderCode)) {
        const QString question = QStringLiteral("选择的分期对旬［") + orderCode +
                                 QStringLiteral("］已有对应分期明细") + QLatin1Char('\r') +
                                 QStringLiteral("是否编辑原有分期明细");
        // Declining leaves the form as it was, with the order not taken over.
        if (ShowMsgBox(this, question, mkInfo, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
            return;
        // Reopens this same form on the plan found. UpdateCaption puts a new object into m_plan,
        // which leaves the local reference plan dangling, so nothing may use it after this call.
        InitEdit(MdSheetID, planID, InitValues);
        return;
    }
    plan.LoadOrder(*exec, orderID);
    plan.AppendBlankItem();
    plan.RecalcItems();
    showOrder();
    showItems();
}

void TfrmEdInstallmentBalanceBase::btnSelBillPropertiesButtonClick()
{
    const TInstalmentKindInfo &kind = Plan().Kind();
    // Only orders whose audit state is the text for asPassed are offered, since a plan is made for
    // an approved order.
    TFilters filters(kind.PickerTable);
    QString passed;
    AuditStateText(asPassed, passed);
    filters.AddStrItem(QStringLiteral("AuditState"), FilterOp::StrEqual, passed, FilterRel::And);
    QString ids, names;
    if (!SelectRelatedRecords(kind.OrderSheetID, RequireMdSheet(kind.OrderSheetID).GetQuickQryName(), ids,
                              &filters, false, names))
        return;
    // A plan belongs to one order, so only the first ID counts. value(0) yields an empty string
    // for an empty list, and then nothing is selected.
    const QString id = IdListItems(ids).value(0);
    if (!id.isEmpty())
        SelectOrder(id);
}

void TfrmEdInstallmentBalanceBase::actDelImItemExecute()
{
    QString refusal;
    const int row = currentItem();
    if (row < 0)
        return;
    // A deletion that fails without a text stays silent; only a refusal with a reason is shown.
    // The grid is redrawn in either case.
    if (!Plan().DeleteItem(*SessionServices()->DbExec(), row, refusal) && !refusal.isEmpty())
        ShowMsgBox(this, refusal, mkInfo);
    showItems();
}

bool TfrmEdInstallmentBalanceBase::ValidateRecord()
{
    // The plan's own checks run only after the base class has passed the record.
    if (!TfrmEdRcByPro::ValidateRecord())
        return false;
    QString refusal;
    if (Plan().Validate(refusal))
        return true;
    ShowMsgBox(this, refusal, mkInfo);
    return false;
}

// Copies the controls and the owner fields into the plan, which then writes them to ChangedValues.
// The code is trimmed, the topic is kept as typed.
void TfrmEdInstallmentBalanceBase::CollectMasterValues()
{
    TInstalmentPlan &plan = Plan();
    plan.Code = edtCode->text().trimmed();
    plan.Topic = edtTopic->text();
    plan.Closed = chkClose->isChecked();
    plan.OwnerUserID = OwnerUser;
    plan.OwnerUserName = btnEdtOwnerUser->text();
    plan.OwnerOrgID = OwnerOrg;
    plan.OwnerOrgName = OwnerOrgName;
    plan.CollectMasterValues(ChangedValues);
}

void TfrmEdInstallmentBalanceBase::BeforeNewPost()
{
    TfrmEdRcByPro::BeforeNewPost();
    // The items name the plan: its ID and code are settled before they are queued.
    if (RecordID.isEmpty())
        RecordID = TEdRecordPost::NewRecordID();
    // Comes before CollectMasterValues, which reads edtCode, the box set as CodeEditor. In the
    // other order the plan would be collected with the code from before this call.
    takeCodeNumber();
    CollectMasterValues();
    Plan().QueueItemRows(ExtraPosts, RecordID);
}

// The record already has its ID and code, so unlike a new post this one only collects the values
// and queues the items.
void TfrmEdInstallmentBalanceBase::BeforeUpdatePost()
{
    TfrmEdRcByPro::BeforeUpdatePost();
    CollectMasterValues();
    Plan().QueueItemRows(ExtraPosts, RecordID);
}

void TfrmEdInstallmentBalanceBase::AfterSave()
{
    TfrmEdRcByPro::AfterSave();
    // The stored items with their IDs, so the next save updates them.
    TInstalmentPlan &plan = Plan();
    plan.LoadItems(*SessionServices()->DbExec(), RecordID);
    plan.AppendBlankItem();
    plan.RecalcItems();
    // Once saved, the plan is bound to its order, just as UpdateCaption locks the button for an
    // existing plan.
    btnSelBill->setEnabled(false);
    showItems();
}

void TfrmEdInstallmentBalanceBase::showOrder()
{
    const TInstalmentPlan &plan = Plan();
    btnSelBill->setText(plan.OrderCode());
    lblVCusName->setText(plan.OwnerCusName());
    cxcrncydtOccurMoney->SetValue(QVariant::fromValue(plan.OrderMoney()));
    cxcrncydtBanalceMoney->SetValue(QVariant::fromValue(plan.OrderBalance()));
    cxcrncydtNotBanalceMoney->SetValue(QVariant::fromValue(plan.OrderNotBalance()));
    // The settled money needs dividing only on an order with money settled on it.
    const bool settled = plan.ShowsSettled();
    // Without settled money on the order these columns and the matching box below would have
    // nothing to divide, so they disappear together.
    for (int column : {int(grdColBanalceMoney), int(grdColNotBanalceMoney), int(grdColLastBalanceDate)})
        cxgrdtblvwIm->setColumnHidden(column, !settled);
    lblNotBalnaceMoney->setVisible(settled);
    cxcrncydtNotImBalnaceMoney->setVisible(settled);
}

// Redraws the rows and the footer from the plan, so a refused or adjusted entry is replaced by the
// value the plan holds.
void TfrmEdInstallmentBalanceBase::showItems()
{
    const TInstalmentPlan &plan = Plan();
    QTableWidget *grid = cxgrdtblvwIm;
    const QList<TInstalmentItem> &items = plan.Items();
    grid->setRowCount(int(items.size()));
    const auto format = [this](const char *field) {
        TCurrencyEditProperties props;
        SetNumberFormat(props, m_itemSheet->FindFieldNode(QString::fromLatin1(field)));
        return props.DisplayFormat;
    };
    const QString money = format("OccurMoney"), settled = format("BanalceMoney"),
                  open = format("NotBanalceMoney");
    const bool withTime = m_kind == ikGathering;
    for (int row = 0; row < items.size(); ++row) {
        const TInstalmentItem &item = items.at(row);
        // The texts stand in the order of TImColumn, starting with an empty one for the hidden
        // close column.
        const QString cells[ImColumnCount] = {QString(),
                                              QString::number(item.ImNo),
                                              item.ImName,
                                              FormatFloat(money, item.Money),
                                              FormatFloat(settled, item.Settled),
                                              FormatFloat(open, item.Open),
                                              dateText(item.LastBalanceDate, true),
                                              dateText(item.EndDate, withTime)};
        for (int column = 0; column < ImColumnCount; ++column) {
            QTableWidgetItem *cell = grid->item(row, column);
            // Rows added by setRowCount have no cell objects yet; existing cells are reused and
            // only get new text.
            if (!cell)
                grid->setItem(row, column, cell = new QTableWidgetItem());
            cell->setText(cells[column]);
        }
    }
    // The count is the plan's, because the number of grid rows would include the blank last one.
    lblvImCount->setText(QString::number(plan.ItemCount()));
    lblvImMoney->setText(FormatFloat(SumFormat, plan.ItemSum()));
    cxcrncydtNotImMoney->SetValue(QVariant::fromValue(plan.NotImMoney()));
    cxcrncydtNotImBalnaceMoney->SetValue(QVariant::fromValue(plan.NotImBalance()));
}
