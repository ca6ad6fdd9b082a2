/*
 * Adds lines with goods and prices, totals, a discount and a linkman to the bill page. The bill
 * object holds the lines and does the arithmetic; the form passes it the input and shows the
 * results, and SumDetail is the step that brings the total boxes up to date after the lines
 * change. The grid works directly on the bill's lines, so handlers match the bill's current line
 * to the grid's before they read or change it. Bill and grid exist only after the base's first
 * UpdateCaption, and the casts to their concrete types rely on the two creation hooks here.
 */
#include "ufrmEdSellBillBase.h"

#include "IDBExec.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "TmhCurrencyEdit.h"
#include "business.h"
#include "corehub.h"
#include "formbank.h"
#include "mhFormat.h"
#include "mhMsgBox.h"
#include "uBillLinesGrid.h"
#include "uEdFormRegistry.h"
#include "uGridHd.h"
#include "umhGlobalRoutines.h"
#include "umhSheetCaptions.h"
#include "umhUtils.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

MH_REGISTER_EDFORM(TfrmEdSellBillBase);

namespace
{

// The starting format of the three money boxes. UpdateCaption adjusts a copy of it for each box
// whose field is described in the sheet.
const TCurrencyEditProperties MoneyFormat{QStringLiteral("￥,0.00;-￥,0.00"), QStringLiteral(",0.00;-,0.00"),
                                          2};

// Starts at zero so that the box has a valid value before a bill is loaded.
TmhCurrencyEdit *moneyEdit(QWidget *parent, const char *name, bool readOnly)
{
    auto *edit = new TmhCurrencyEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetProperties(MoneyFormat);
    edit->SetValue(QVariant::fromValue(TCurrency(0)));
    edit->setReadOnly(readOnly);
    return edit;
}

} // namespace

TfrmEdSellBillBase::TfrmEdSellBillBase(QWidget *owner) : TfrmEdBillBase(owner)
{
    setObjectName(QStringLiteral("frmEdSellBillBase"));
    setWindowTitle(QStringLiteral("单据基类"));
    QWidget *p = pgTabBillInfoBase;
    lblTotal = FieldLabel(p, "lblTotal", "TotalDetailMoney");
    // Total and receivables are read-only because the bill computes them; only the discount
    // between them is typed.
    crdtTotal = moneyEdit(p, "crdtTotal", true);
    lblBillDiscount = FieldLabel(p, "lblBillDiscount", "BillDiscount");
    crdtBillDiscount = moneyEdit(p, "crdtBillDiscount", false);
    lblReceivables = FieldLabel(p, "lblReceivables", "OccurMoney");
    crdtReceivables = moneyEdit(p, "crdtReceivables", true);
    lblLinkman = FieldLabel(p, "lblLinkman", "Linkman");
    cbbLinkman = new QComboBox(p);
    cbbLinkman->setObjectName(QStringLiteral("cbbLinkman"));
    // Editable, so that a linkman who is not in the object's list can be typed in.
    cbbLinkman->setEditable(true);
    lblLinkmanPhone = FieldLabel(p, "lblLinkmanPhone", "LinkmanPhone");
    edtLinkmanPhone = new QLineEdit(p);
    edtLinkmanPhone->setObjectName(QStringLiteral("edtLinkmanPhone"));
    // Labels and editors alternate: total in columns 0 and 1, discount in 2 and 3, receivables in
    // 4 and 5.
    int column = 0;
    for (const auto &[label, editor] : std::initializer_list<std::pair<QLabel *, QWidget *>>{
             {lblTotal, crdtTotal}, {lblBillDiscount, crdtBillDiscount}, {lblReceivables, crdtReceivables}}) {
        lytBillFoot->addWidget(label, 0, column++);
        lytBillFoot->addWidget(editor, 0, column++);
    }
    lytBillFoot->addWidget(lblLinkman, 1, 0);
    lytBillFoot->addWidget(cbbLinkman, 1, 1);
    lytBillFoot->addWidget(lblLinkmanPhone, 1, 2);
    // Spans columns 3 to 5, so the phone box ends level with the receivables box above.
    lytBillFoot->addWidget(edtLinkmanPhone, 1, 3, 1, 3);

    // The price list of a line's goods, shown under the grid until closed or a price is taken.
    pnlPrice = new QFrame(p);
    pnlPrice->setObjectName(QStringLiteral("pnlPrice"));
    pnlPrice->setFrameShape(QFrame::StyledPanel);
    // The white palette shows only if the panel fills its own background; a child widget otherwise
    // lets its parent show through.
    pnlPrice->setAutoFillBackground(true);
    QPalette white = pnlPrice->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnlPrice->setPalette(white);
    auto *price = new QVBoxLayout(pnlPrice);
    auto *head = new QHBoxLayout();
    lblGoodsPrice = new QLabel(QStringLiteral("价格列表"), pnlPrice);
    imgClose = new QToolButton(pnlPrice);
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setText(QStringLiteral("×"));
    imgClose->setAutoRaise(true);
    head->addWidget(lblGoodsPrice, 1);
    head->addWidget(imgClose);
    price->addLayout(head);
    cxtlstPrice = new QTreeWidget(pnlPrice);
    cxtlstPrice->setObjectName(QStringLiteral("cxtlstPrice"));
    cxtlstPrice->setRootIsDecorated(false);
    cxtlstPrice->setHeaderLabels({QStringLiteral("价格类型"), QStringLiteral("单价")});
    price->addWidget(cxtlstPrice);
    pnlPrice->hide();
    // The grid is not there yet; UpdateCaption later inserts it at position 0, above this panel.
    lytDetail->addWidget(pnlPrice);

    // Makes a named action that calls a member function of the form. Captions are read as UTF-8
    // because they are Chinese, while the object names are plain Latin text.
    const auto action = [this](const char *name, const char *caption, void (TfrmEdSellBillBase::*run)()) {
        auto *a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
        return a;
    };
    actCustomerNew = action("actCustomerNew", "新建客户", &TfrmEdSellBillBase::actCustomerNewExecute);
    actGoodsNew = action("actGoodsNew", "新建商品", &TfrmEdSellBillBase::actGoodsNewExecute);
    actProviderNew = action("actProviderNew", "新建供应商", &TfrmEdSellBillBase::actProviderNewExecute);
    actPrice = action("actPrice", "单价查询", &TfrmEdSellBillBase::actPriceExecute);
    brsubOp = dxbrmngr1->addMenu(QStringLiteral("动作(&O)"));
    brsubOp->setObjectName(QStringLiteral("brsubOp"));
    for (QAction *a : {actCustomerNew, actGoodsNew, actProviderNew, actPrice})
        brsubOp->addAction(a);
    // Inserted before the delete action, so the price query heads the context menu.
    pmBillBase->insertAction(actDeleteDetail, actPrice);

    connect(imgClose, &QToolButton::clicked, pnlPrice, &QWidget::hide);
    connect(cxtlstPrice, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *node) { cxtlstPriceDblClick(node); });
    connect(cbbLinkman, &QComboBox::currentIndexChanged, this, [this] { cbbLinkmanPropertiesChange(); });
    connect(crdtBillDiscount, &TmhCurrencyEdit::ValueChanged, this,
            [this] { crdtBillDiscountPropertiesEditValueChanged(); });
    connect(pmBillBase, &QMenu::aboutToShow, this, [this] { pmBillBasePopup(); });
}

TfrmEdSellBillBase::~TfrmEdSellBillBase() = default;

// --- the bill object and its grid ---

QString TfrmEdSellBillBase::DetailTableName() const
{
    // The first UpdateCaption asks for this name when it makes the bill, so a concrete bill
    // without a detail sheet fails there with a clear message. Sheet may be null as well, which
    // leaves the caption in the message empty.
    if (!DetailSheet)
        throw TMhRegError(
            904, 0, QStringLiteral("单据[%1]没有明细表单").arg(Sheet ? Sheet->GetCaption() : QString()));
    return DetailSheet->GetDtName();
}

// The place for a concrete bill to supply its own kind of TSellBill. The return type guarantees
// what the cast in SellBill relies on.
std::unique_ptr<TSellBill> TfrmEdSellBillBase::CreateSellBill()
{
    return std::make_unique<TSellBill>(BillKind, Sheet, DetailTableName(), DetailLayout(false));
}

std::unique_ptr<TBillObject> TfrmEdSellBillBase::CreateBillObject()
{
    return CreateSellBill();
}

TSellBill &TfrmEdSellBillBase::SellBill() const
{
    // CreateBillObject is final and gives a TSellBill.
    return static_cast<TSellBill &>(Bill());
}

// Runs after CreateBillObject, as the grid is built on the bill. DetailSheet can be dereferenced
// because making the bill would already have raised without it.
TmhGridView *TfrmEdSellBillBase::CreateDetailGrid(QWidget *parent)
{
    // The bill was made for the detail sheet (DetailTableName).
    auto *grid = new TBillLinesGrid(SellBill(), *DetailSheet, parent);
    grid->OnChooseGoods = [this] { GvColGoodsNamePropertiesButtonClick(); };
    // Any change of lines the grid reports leads to new totals.
    connect(grid, &TBillLinesGrid::LinesChanged, this, [this] { SumDetail(); });
    return grid;
}

// Valid only while CreateDetailGrid makes a TBillLinesGrid; an override that returns another grid
// type would break this cast. Null before the first UpdateCaption.
TBillLinesGrid *TfrmEdSellBillBase::LinesGrid() const
{
    return static_cast<TBillLinesGrid *>(gridTvDetail);
}

// Puts the bill's lines in place of CDSDetail, so the base's emptying and deleting of rows act on
// the bill itself.
TClientDataSet &TfrmEdSellBillBase::DetailRows()
{
    return SellBill().Lines();
}

// Runs on the first UpdateCaption and again after the user changes the layout.
void TfrmEdSellBillBase::LoadDetailGridColumns()
{
    TfrmEdBillBase::LoadDetailGridColumns();
    // The layout first: the bill stores its columns, so the grid's cells follow it.
    SellBill().SetDetailLayout(DetailLayout(false));
    // Last, because the base has just rebuilt the columns and the editors must be bound to the
    // present ones.
    LinesGrid()->BindEditors();
}

// --- framework hooks ---

void TfrmEdSellBillBase::UpdateCaption()
{
    // The base comes first: it makes the bill and the grid that everything below uses.
    TfrmEdBillBase::UpdateCaption();
    const std::shared_ptr<ISessionServices> session = SessionServices();
    QString storages;
    ag_CurrUsQueryStorageIds(storages);
    SellBill().SetQueryStorageIds(*session->DbExec(), IdListItems(storages));

    TBillLinesGrid *grid = LinesGrid();
    const std::pair<TmhGridColumn *, const char *> formats[] = {
        {grid->GvColCount, "GoodsCount"}, {grid->GvColRate, "Rate"}, {grid->GvColMoney, "Money"}};
    // A column the layout leaves out may be null and is skipped.
    for (const auto &[c, field] : formats)
        if (c && DetailSheet)
            TGridHd::SetColumnProperties(c, DetailSheet->FindFieldNode(QString::fromLatin1(field)));
    const std::pair<TmhCurrencyEdit *, const char *> editors[] = {
        {crdtTotal, "TotalDetailMoney"}, {crdtBillDiscount, "BillDiscount"}, {crdtReceivables, "OccurMoney"}};
    for (const auto &[edit, field] : editors) {
        const QDomElement node = Sheet->FindFieldNode(QString::fromLatin1(field));
        // A field the sheet does not describe keeps the format given by moneyEdit.
        if (node.isNull())
            continue;
        // A fresh copy for each box, so the settings of one field do not carry over to the next.
        TCurrencyEditProperties properties = MoneyFormat;
        SetNumberFormat(properties, node);
        edit->SetProperties(properties);
    }
    // An undescribed field gives an empty attribute, so the column is locked only by an explicit
    // "1".
    if (DetailSheet &&
        DetailSheet->FindFieldNode(QStringLiteral("GoodsSpecs")).attribute(QStringLiteral("ReadOnly")) ==
            QStringLiteral("1"))
        grid->SetFieldReadOnly(QStringLiteral("GoodsSpecs"));
}

// The linkmen are loaded here because the base announces a preset object through BillObjChange,
// which does not reach this class's btnEdtBillObjPropertiesEditValueChanged.
void TfrmEdSellBillBase::AfterInit()
{
    TfrmEdBillBase::AfterInit();
    if (!btnEdtBillObj->text().trimmed().isEmpty())
        LoadLinkmen();
    TSellBill &bill = SellBill();
    // The discount is reset in the bill and in the box, since the bill computes with its own copy.
    bill.SetBillDiscount(TCurrency(0));
    crdtBillDiscount->SetValue(QVariant::fromValue(TCurrency(0)));
    bill.LoadLines(*SessionServices()->DbExec(), QStringLiteral("-1"));
    SumDetail();
}

// The order matters: LoadLinkmen presets the first linkman and that person's phone, and the stored
// values then replace both. Loaded the other way round, the saved linkman would be lost.
void TfrmEdSellBillBase::ShowRecord()
{
    TfrmEdBillBase::ShowRecord();
    LoadLinkmen();
    TSellBill &bill = SellBill();
    // On an editable box this sets only the text and not the index, so the phone is not looked up
    // again and has to be set separately.
    cbbLinkman->setCurrentText(RowData.AsString(QStringLiteral("Linkman")));
    edtLinkmanPhone->setText(RowData.AsString(QStringLiteral("LinkmanPhone")));
    bill.SetBillDiscount(RowData.AsCurrency(QStringLiteral("BillDiscount")));
    // Read back from the bill, so the box shows the value the bill actually holds.
    crdtBillDiscount->SetValue(QVariant::fromValue(bill.BillDiscount()));
    bill.LoadLines(*SessionServices()->DbExec(), RecordID);
    SumDetail();
}

void TfrmEdSellBillBase::ReadMasterEditors()
{
    TfrmEdBillBase::ReadMasterEditors();
    TSellBill &bill = SellBill();
    // The text, not the selected item, so a typed name is saved too.
    bill.Linkman = cbbLinkman->currentText();
    bill.LinkmanPhone = edtLinkmanPhone->text();
    // An emptied box has no valid value and counts as a discount of zero.
    const QVariant discount = crdtBillDiscount->Value();
    bill.SetBillDiscount(discount.isValid() ? discount.value<TCurrency>() : TCurrency(0));
}

// Hides the actions the user has no right to. For new records quickNew tests the right again
// before it opens anything.
void TfrmEdSellBillBase::SetPrintActions()
{
    TfrmEdBillBase::SetPrintActions();
    actPrice->setVisible(bs_VerifyOpCtr(MdID, 28));
    actCustomerNew->setVisible(TSellBill::MayQuickNew(qnCustomer));
    actGoodsNew->setVisible(TSellBill::MayQuickNew(qnGoods));
    actProviderNew->setVisible(TSellBill::MayQuickNew(qnProvider));
}

// The base has already set the save action, so Editable is current here. The bill is not touched,
// and the two computed boxes need no switching as they are always read-only.
void TfrmEdSellBillBase::SetAuditActions(quint8 state)
{
    TfrmEdBillBase::SetAuditActions(state);
    const bool editable = Editable();
    for (QWidget *w : std::initializer_list<QWidget *>{cbbLinkman, edtLinkmanPhone, crdtBillDiscount})
        w->setEnabled(editable);
}

// The blank line is appended before the totals are taken, so the sum is made over the final set of
// lines.
void TfrmEdSellBillBase::DetailDeleted()
{
    TfrmEdBillBase::DetailDeleted();
    AppendBlankDetail();
    SumDetail();
}

// The bill has to add up its lines before the two results are read; until then they would still
// reflect the earlier lines.
void TfrmEdSellBillBase::SumDetail()
{
    TSellBill &bill = SellBill();
    bill.SumLines();
    crdtTotal->SetValue(QVariant::fromValue(bill.Total()));
    crdtReceivables->SetValue(QVariant::fromValue(bill.Receivables()));
}

void TfrmEdSellBillBase::AppendBlankDetail()
{
    SellBill().AppendBlankLine();
}

// Also runs when another kind of object has cleared the box; LoadLinkmen then works with an empty
// object ID.
void TfrmEdSellBillBase::btnEdtBillObjPropertiesEditValueChanged()
{
    TfrmEdBillBase::btnEdtBillObjPropertiesEditValueChanged();
    LoadLinkmen();
}

// --- linkmen, totals, prices ---

void TfrmEdSellBillBase::LoadLinkmen()
{
    // An empty box counts as no object, whatever ID the bill holds.
    const QString objectID = btnEdtBillObj->text().trimmed().isEmpty() ? QString() : Bill().ObjectID();
    TClientDataSet linkmen;
    try {
        linkmen = TSellBill::Linkmen(*SessionServices()->DbExec(), objectID);
    } catch (const std::exception &) {
        // The list stays empty; the user may still type a linkman.
    }
    {
        // Without the blocker, clearing and filling would each move the index and rewrite the
        // phone. The handler is called once at the end instead.
        const QSignalBlocker blocker(cbbLinkman);
        cbbLinkman->clear();
        for (linkmen.First(); !linkmen.Eof(); linkmen.Next())
            cbbLinkman->addItem(linkmen.AsString(QStringLiteral("Name")),
                                linkmen.AsString(QStringLiteral("Phone")));
        // The first linkman is preset: with two in the list the index is 0, with none it is -1 and
        // the text is emptied.
        cbbLinkman->setCurrentIndex(cbbLinkman->count() > 0 ? 0 : -1);
        if (cbbLinkman->count() == 0)
            cbbLinkman->clearEditText();
    }
    cbbLinkmanPropertiesChange();
}

// The phone travels as the item's data. Without a selected item the phone box is cleared.
void TfrmEdSellBillBase::cbbLinkmanPropertiesChange()
{
    edtLinkmanPhone->setText(cbbLinkman->currentIndex() < 0 ? QString()
                                                            : cbbLinkman->currentData().toString());
}

// The lines have not changed, so they are not summed again; only the receivables depend on the
// discount and are refreshed.
void TfrmEdSellBillBase::crdtBillDiscountPropertiesEditValueChanged()
{
    const QVariant discount = crdtBillDiscount->Value();
    SellBill().SetBillDiscount(discount.isValid() ? discount.value<TCurrency>() : TCurrency(0));
    crdtReceivables->SetValue(QVariant::fromValue(SellBill().Receivables()));
}

// Cancelling or choosing nothing returns before the bill is touched. Of several chosen goods only
// the first ID is used, and the totals follow at once.
void TfrmEdSellBillBase::GvColGoodsNamePropertiesButtonClick()
{
    QString ids, names;
    if (!SelectRelatedRecords(TGridHd::GoodsSheetID, QStringLiteral("Name"), ids, nullptr, false, names))
        return;
    const QString goodsID = IdListItems(ids).value(0);
    if (goodsID.isEmpty())
        return;
    SellBill().SetGoodsByID(*SessionServices()->DbExec(), goodsID, names);
    SumDetail();
}

void TfrmEdSellBillBase::pmBillBasePopup()
{
    // Done first, because the goods test below reads the bill's current line.
    LinesGrid()->SyncCurrentLine();
    // The empty check comes before the field is read. A line without goods, such as the appended
    // blank one, can be neither deleted nor priced from the menu.
    const bool goods =
        !SellBill().Lines().IsEmpty() && !SellBill().Lines().AsString(QStringLiteral("GoodsID")).isEmpty();
    actDeleteDetail->setEnabled(goods && Editable());
    actPrice->setEnabled(goods);
}

// Also reachable from the menu bar, where pmBillBasePopup has not run, so the current line is
// matched again here.
void TfrmEdSellBillBase::actPriceExecute()
{
    RunShowingErrors(this, [this] {
        LinesGrid()->SyncCurrentLine();
        const TClientDataSet &line = SellBill().Lines();
        TClientDataSet prices;
        QString refusal;
        // On a refusal the bill supplies the text, and a price list that is already open stays as
        // it was.
        if (!SellBill().PriceHistory(*SessionServices()->DbExec(), line.AsString(QStringLiteral("GoodsID")),
                                     prices, refusal)) {
            ShowMsgBox(this, refusal, mkInfo);
            return;
        }
        lblGoodsPrice->setText(line.AsString(QStringLiteral("GoodsIDValues")));
        cxtlstPrice->clear();
        for (prices.First(); !prices.Eof(); prices.Next()) {
            auto *node = new QTreeWidgetItem(cxtlstPrice);
            const TCurrency value = prices.AsCurrency(QStringLiteral("Price"));
            node->setText(0, prices.AsString(QStringLiteral("Type")).trimmed());
            node->setText(1, FormatFloat(QStringLiteral(",0.00;-,0.00"), value));
            // The shown text has two decimals, so the full value is kept beside it: a price of
            // 3.456 reads 3.46 but is applied as 3.456.
            node->setData(1, Qt::UserRole, QVariant::fromValue(value));
        }
        pnlPrice->show();
    });
}

// The list may be opened on a bill that cannot be edited, but a price can be taken only while it
// can.
void TfrmEdSellBillBase::cxtlstPriceDblClick(QTreeWidgetItem *node)
{
    if (!node || !Editable())
        return;
    // Hiding the panel keeps its items, so the node can still be read below.
    pnlPrice->hide();
    RunShowingErrors(this, [&] {
        LinesGrid()->SyncCurrentLine();
        SellBill().SetShownRate(node->data(1, Qt::UserRole).value<TCurrency>());
        SumDetail();
    });
}

// --- records created on the spot ---

void TfrmEdSellBillBase::quickNew(TQuickNewKind kind)
{
    RunShowingErrors(this, [&] {
        // Tested here as well as in SetPrintActions, so the right holds however the call is
        // reached.
        if (!TSellBill::MayQuickNew(kind)) {
            ShowMsgBox(this, QStringLiteral("您无此操作权限!"), mkInfo);
            return;
        }
        TParameList values;
        TSellBill::QuickNewValues(kind, values);
        // The empty record ID goes along with the preset values, as there is no existing record to
        // open. The values are passed by pointer and stay alive until the call returns.
        Pfrm_SmModifyFrm(this, TSellBill::QuickNewTarget(kind).SheetID, QString(), &values);
    });
}

void TfrmEdSellBillBase::actCustomerNewExecute()
{
    quickNew(qnCustomer);
}

void TfrmEdSellBillBase::actGoodsNewExecute()
{
    quickNew(qnGoods);
}

void TfrmEdSellBillBase::actProviderNewExecute()
{
    quickNew(qnProvider);
}
