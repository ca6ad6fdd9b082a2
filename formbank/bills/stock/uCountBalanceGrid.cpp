/*
 * Shows the bill's lines in a grid and turns ticks and entered counts into calls on the bill,
 * which works out the dependent values. The model reads the bill's own line set, so grid and bill
 * share one record position, and SyncCurrentLine moves it to the current row before a tick changes
 * a line. Only the tick and the current count get delegates that change the bill. The grid keeps a
 * reference to the bill, which has to outlive it.
 */
#include "uCountBalanceGrid.h"

#include "TMdSheet.h"
#include "TmhCurrencyEdit.h"
#include "mhDataSetModel.h"
#include "mhMsgBox.h"
#include "uBillGridCells.h"
#include "uCountBalanceBill.h"
#include "uGridHd.h"

#include <QEvent>
#include <QKeyEvent>
#include <QTableView>

namespace
{

// The tick of a line: a click on the cell, or Space on it, ticks or unticks it through the bill while the
// grid is editable.
class TSelectDelegate : public QStyledItemDelegate
{
public:
    TSelectDelegate(TmhGridView *grid, std::function<void()> toggle)
        : QStyledItemDelegate(grid), m_grid(grid), m_toggle(std::move(toggle))
    {
    }
    // Press and double click are swallowed, so the tick changes on the release and the view starts
    // nothing of its own. Other events return false and go on to the view. In a read-only grid a
    // click or Space is consumed but changes nothing.
    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &, const QModelIndex &) override
    {
        const QEvent::Type type = event->type();
        const bool click = type == QEvent::MouseButtonRelease;
        const bool key = type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
        if (!click && !key)
            return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
        if (!m_grid->ReadOnly())
            RunShowingErrors(m_grid, m_toggle);
        return true;
    }
    // Without an editor the cell can be changed only through editorEvent.
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return nullptr;
    }

private:
    TmhGridView *m_grid;
    std::function<void()> m_toggle;
};

} // namespace

TCountBalanceGrid::TCountBalanceGrid(TCountBalanceBill &bill, QWidget *parent)
    : TmhGridView(parent), m_bill(bill), m_model(new TDataSetModel(&bill.Lines(), this))
{
    // Captions that name a field of the detail sheet are replaced by its caption (tag 1).
    const auto column = [this](const char *name, const char *field, const QString &caption, int width,
                               bool fromSheet) {
        TmhGridColumn *c = CreateColumn(QString::fromLatin1(name));
        c->SetFieldName(QString::fromLatin1(field));
        c->SetCaption(caption);
        c->SetWidth(width);
        if (fromSheet)
            c->SetTag(1);
        return c;
    };
    const bool out = bill.BillKind() == bkOutStorage;
    const auto text = [](const char *utf8) { return QString::fromUtf8(utf8); };
    GvColSel = column("GvColSel", "SelRow", text("选择"), 40, false);
    GvColSel->SetKind(TGridColKind::CheckBox);
    // The column shows the order's code in both kinds. Out-storage takes the caption from the
    // sheet's field, in-storage has a fixed one.
    GvColBillCode = column("GvColBillCode", "MstBillIdValues",
                           out ? QStringLiteral("BalanceObjOrderIDValues") : text("采购单编码"), 110, out);
    GvColGoodsName = column("GvColGoodsName", "GoodsIdValues", QStringLiteral("GoodsIDValues"), 140, true);
    GvColSpecs = column("GvColSpecs", "GoodsSpecs", QStringLiteral("GoodsSpecs"), 90, true);
    GvColStorage = column("GvColStorage", "StorageIDValues", QStringLiteral("StorageIDValues"), 90, true);
    GvColUnitage = column("GvColUnitage", "AggUnit", QStringLiteral("UnitageIDValues"), 60, true);
    GvColCurrBalanceRate = column("GvColCurrBalanceRate", "CurrBalanceRate", text("单价"), 70, false);
    GvColGoodsCount = column("GvColGoodsCount", "AggCount", out ? text("应出库数量") : text("应入库数量"), 80, false);
    GvColBalanceCount =
        column("GvColBalanceCount", "AggBalanceCount", out ? text("已出库数量") : text("已入库数量"), 80, false);
    GvColNotBalanceCount = column("GvColNotBalanceCount", "AggNotBalanceCount", bill.OpenCountCaption(), 80, false);
    GvColCurrBalanceCount =
        column("GvColCurrBalanceCount", "AggCurrBalanceCount", bill.CurrCountCaption(), 90, false);
    GvColCurrBalanceMoney = column("GvColCurrBalanceMoney", "CurrBalanceMoney",
                                   out ? text("本次出库金额") : text("本次入库金额"), 90, false);
    // These are the default formats; ApplyFieldFormats replaces them where the sheets describe the
    // field.
    for (TmhGridColumn *c : {GvColGoodsCount, GvColBalanceCount, GvColNotBalanceCount, GvColCurrBalanceCount,
                             GvColCurrBalanceRate, GvColCurrBalanceMoney})
        c->SetCurrencyProperties(TCurrencyEditProperties());
    // Both columns are made even for a bill without rates, so their pointers can be used without a
    // test. They are hidden then, because the line set has no such fields.
    GvColCurrBalanceRate->SetVisible(bill.HasRate());
    GvColCurrBalanceMoney->SetVisible(bill.HasRate());
    SetDataModel(m_model);
    SetShowRowNumbers(true);

    // The loop covers all columns first and the two editable ones are overridden after it; the
    // other way round they would lose their own delegates. A Qt view doesn't own its delegates, so
    // the grid is given as their parent.
    QTableView *table = Table();
    for (int i = 0; i < ColumnCount(); ++i)
        table->setItemDelegateForColumn(i, new TNoEditDelegate(this));
    const auto sync = [this] { SyncCurrentLine(); };
    // The line is synchronised before SelRow is read, or the tick of another line would be tested
    // and changed. A value other than 1 counts as unticked.
    table->setItemDelegateForColumn(GvColSel->Index(), new TSelectDelegate(this, [this] {
                                        SyncCurrentLine();
                                        m_bill.SetSelected(m_bill.Lines().AsInteger(QStringLiteral("SelRow")) != 1);
                                    }));
    // The editor starts with the count in the line's unit and hands its value to SetCurrCount,
    // which also updates the base count, tick and money. The cast there holds because the function
    // before it makes a TmhCurrencyEdit.
    table->setItemDelegateForColumn(
        GvColCurrBalanceCount->Index(),
        new TBillCellDelegate(
            this, sync, [] {},
            [this](QWidget *parent) {
                auto *edit = new TmhCurrencyEdit(parent);
                edit->SetProperties(GvColCurrBalanceCount->CurrencyProperties());
                edit->SetValue(m_bill.Lines().FieldValue(QStringLiteral("AggCurrBalanceCount")));
                return edit;
            },
            [this](QWidget *editor) { m_bill.SetCurrCount(static_cast<TmhCurrencyEdit *>(editor)->Value()); }));
    // Setting a model gives a Qt view a new selection model, so this connection has to come after
    // SetDataModel.
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { SyncCurrentLine(); });
}

TCountBalanceGrid::~TCountBalanceGrid() = default;

void TCountBalanceGrid::SyncCurrentLine() const
{
    const QModelIndex current = Table()->currentIndex();
    // Model rows start at 0 and record numbers at 1, so row 0 is record 1. Without a current cell
    // the position stays as it is.
    if (current.isValid())
        m_bill.Lines().SetRecNo(current.row() + 1);
}

void TCountBalanceGrid::ApplyFieldFormats()
{
    // Ordered, settled and open counts come from the order lines and take the source sheet's
    // formats; the bill's own count, rate and money take the detail sheet's. A field the sheet
    // doesn't have keeps the default format.
    const TMdSheet *source = m_bill.SourceSheet();
    const TMdSheet *detail = m_bill.DetailSheet();
    const std::pair<TmhGridColumn *, QDomElement> formats[] = {
        {GvColGoodsCount, source->FindFieldNode(QStringLiteral("GoodsCount"))},
        {GvColBalanceCount, source->FindFieldNode(QStringLiteral("BalanceCount"))},
        {GvColNotBalanceCount, source->FindFieldNode(QStringLiteral("NotBalanceCount"))},
        {GvColCurrBalanceCount, detail->FindFieldNode(QStringLiteral("CurrBalanceCount"))},
        {GvColCurrBalanceRate, detail->FindFieldNode(QStringLiteral("CurrBalanceRate"))},
        {GvColCurrBalanceMoney, detail->FindFieldNode(QStringLiteral("CurrBalanceMoney"))}};
    for (const auto &[c, field] : formats)
        if (!field.isNull())
            TGridHd::SetColumnProperties(c, field);
}
