/*
 * Shows the lines of a sales bill and passes edits of count, price, discount, unit and storage
 * place to the bill, which recomputes the line. The constructor creates the columns, then a list
 * of editors by field name, and binds the two. After a layout change BindEditors finds the columns
 * again and repeats the binding. SyncCurrentLine makes the bill's current line follow the grid's
 * current row before an operation, and LinesChanged tells the form afterwards.
 */
#include "uBillLinesGrid.h"

#include "ISessionServices.h"
#include "TmhCurrencyEdit.h"
#include "mhDataSetModel.h"
#include "mhMsgBox.h"
#include "uBillGridCells.h"
#include "uSellBill.h"

#include <QTableView>

// The model and the gates refer to the bill's own Lines dataset, so the bill has to outlive the
// grid.
TBillLinesGrid::TBillLinesGrid(TSellBill &bill, const TMdSheet &lineSheet, QWidget *parent)
    : TmhGridView(parent), m_bill(bill), m_lineSheet(lineSheet),
      m_model(new TDataSetModel(&bill.Lines(), this))
{
    // Captions are the detail sheet's field names until the sheet's captions replace them (Tag 1).
    const auto column = [this](const char *name, const char *field, const char *caption, int width) {
        TmhGridColumn *c = CreateColumn(QString::fromLatin1(name));
        c->SetFieldName(QString::fromLatin1(field));
        c->SetCaption(QString::fromLatin1(caption));
        c->SetWidth(width);
        c->SetTag(1);
        return c;
    };
    column("GvColGoodsName", "GoodsIDValues", "GoodsIDValues", 160);
    column("GvColSpecs", "GoodsSpecs", "GoodsSpecs", 100);
    column("GvColStorage", "StorageIDValues", "StorageIDValues", 100);
    column("GvColGoodsUnit", "UnitageIDValues", "UnitageIDValues", 70);
    TmhGridColumn *count = column("GvColCount", "AggGoodsCount", "GoodsCount", 80);
    TmhGridColumn *rate = column("GvColRate", "AggRate", "Rate", 80);
    TmhGridColumn *discount = column("GvColDiscount", "Discount", "Discount", 70);
    TmhGridColumn *money = column("GvColMoney", "Money", "Money", 100);
    column("GvColRemark", "Remark", "Remark", 150);
    for (TmhGridColumn *c : {count, rate, discount})
        c->SetCurrencyProperties(TCurrencyEditProperties());
    money->SetCurrencyProperties({QStringLiteral("￥,0.00;-￥,0.00"), QStringLiteral(",0.00;-,0.00"), 2});
    SetDataModel(m_model);
    SetShowRowNumbers(true);

    // Makes the delegate of one amount field. Set hands the value to the bill; Editable is asked
    // each time a cell opens, after the sync, so it judges the line being edited.
    const auto amount = [this](const char *field, const std::function<void(const TCurrency &)> &set,
                               const std::function<bool()> &editable) {
        const QString name = QString::fromLatin1(field);
        return new TBillCellDelegate(
            this, [this] { SyncCurrentLine(); }, [this] { emit LinesChanged(); },
            [this, name, editable](QWidget *parent) -> QWidget * {
                if (!editable())
                    return nullptr;
                // The column is looked up by field when the editor opens, not captured, because a
                // layout may have removed it since; the formats are then left at the editor's
                // defaults.
                auto *edit = new TmhCurrencyEdit(parent);
                if (const TmhGridColumn *c = FindColumnByFieldName(name))
                    edit->SetProperties(c->CurrencyProperties());
                edit->SetValue(m_bill.Lines().FieldValue(name));
                return edit;
            },
            [set](QWidget *editor) {
                // A value that is not valid goes to the bill as 0 instead of being dropped.
                const QVariant v = static_cast<TmhCurrencyEdit *>(editor)->Value();
                set(v.isValid() ? v.value<TCurrency>() : TCurrency(0));
            });
    };
    const auto always = [] { return true; };
    m_editors.append({QStringLiteral("AggGoodsCount"),
                      amount(
                          "AggGoodsCount", [this](const TCurrency &v) { m_bill.SetCount(v); }, always)});
    // Goods whose price is forced keep it.
    m_editors.append(
        {QStringLiteral("AggRate"),
         amount(
             "AggRate", [this](const TCurrency &v) { m_bill.SetShownRate(v); },
             [this] { return m_bill.Lines().AsInteger(QStringLiteral("CanModifyRate")) != 0; })});
    m_editors.append({QStringLiteral("Discount"),
                      amount(
                          "Discount", [this](const TCurrency &v) { m_bill.SetDiscount(v); }, always)});

    const auto sync = [this] { SyncCurrentLine(); };
    const auto changed = [this] { emit LinesChanged(); };
    // The units are read through the session's database connection when the list opens, for the
    // goods of the line that is current then.
    m_editors.append(
        {QStringLiteral("UnitageIDValues"),
         UnitCellDelegate(
             this, sync, changed, [this] { return m_bill.UnitsOfLine(*SessionServices()->DbExec()); },
             [this] { return m_bill.Lines().AsString(QStringLiteral("UnitageIDValues")); },
             [this](const TClientDataSet &unit, QString &refusal) {
                 return m_bill.SetUnit(unit, refusal);
             })});
    m_editors.append(
        {QStringLiteral("StorageIDValues"),
         StorageCellDelegate(
             this, sync, changed, [this] { return m_bill.StorageTree(*SessionServices()->DbExec()); },
             [this] { return m_bill.Lines().AsString(QStringLiteral("StorageIDValues")); },
             [this](const QString &id, const QString &name, QString &refusal) {
                 return m_bill.SetStorage(id, name, refusal);
             })});

    // Until a line has goods only its goods can be chosen (every editor so far is one of the bill's cells).
    for (const auto &[field, editor] : std::as_const(m_editors))
        static_cast<TBillCellDelegate *>(editor)->SetGate(GoodsChosenGate(m_bill.Lines()));

    // These have to be added after the gate loop, which casts each entry to TBillCellDelegate;
    // these delegates are not of that class.
    for (const char *field : {"GoodsIDValues", "Money"})
        m_editors.append({QString::fromLatin1(field), new TNoEditDelegate(this)});
    // The other cells the bill takes typing in (specs, remark, the detail layout's own fields) are typed
    // straight into the line, and only once it has goods: the empty line is never stored, and choosing
    // goods writes over its specs and goods fields. The system's columns, related fields and what the bill
    // writes itself show their values.
    m_typedCells = new TGatedCellDelegate(Table()->itemDelegate(), sync, GoodsChosenGate(m_bill.Lines()), this);
    m_fixedCells = new TNoEditDelegate(this);
    // Needs the complete editor list and both shared delegates. On this first run m_boundColumns
    // is 0, so no old delegates have to be cleared.
    BindEditors();

    QTableView *table = Table();
    connect(table, &QTableView::activated, this, [this](const QModelIndex &index) {
        // When a layout removed the goods column, columnOf gives -1, which no activated cell
        // matches, so the picker cannot open.
        if (index.column() == columnOf(GvColGoodsName) && OnChooseGoods && !ReadOnly()) {
            // The picker works on the bill's current line, so that has to be the activated row
            // first.
            SyncCurrentLine();
            RunShowingErrors(this, OnChooseGoods);
            emit LinesChanged();
        }
    });
    // A view gets a new selection model whenever a model is set, so this connection has to come
    // after SetDataModel. It keeps the bill on the selected row for code that uses the current
    // line without an edit.
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { SyncCurrentLine(); });
}

// The column pointers are looked up before the binding, so none is left pointing to a column a
// layout deleted.
void TBillLinesGrid::BindEditors()
{
    GvColGoodsName = FindColumnByFieldName(QStringLiteral("GoodsIDValues"));
    GvColSpecs = FindColumnByFieldName(QStringLiteral("GoodsSpecs"));
    GvColStorage = FindColumnByFieldName(QStringLiteral("StorageIDValues"));
    GvColGoodsUnit = FindColumnByFieldName(QStringLiteral("UnitageIDValues"));
    GvColCount = FindColumnByFieldName(QStringLiteral("AggGoodsCount"));
    GvColRate = FindColumnByFieldName(QStringLiteral("AggRate"));
    GvColDiscount = FindColumnByFieldName(QStringLiteral("Discount"));
    GvColMoney = FindColumnByFieldName(QStringLiteral("Money"));
    GvColRemark = FindColumnByFieldName(QStringLiteral("Remark"));
    // BindLineCells takes m_boundColumns by reference and updates it, so the next call knows how
    // many delegates to replace or clear. The entries of m_editors win over what TypesLineField
    // says.
    BindLineCells(
        *this, m_boundColumns, m_typedCells, m_fixedCells,
        [this](const QString &field) { return m_bill.TypesLineField(m_lineSheet, field); }, m_editors);
}

// A field that already has an entry keeps it, so a second call for the same field adds nothing.
void TBillLinesGrid::SetFieldReadOnly(const QString &fieldName)
{
    for (const auto &[field, editor] : std::as_const(m_editors))
        if (field == fieldName)
            return;
    m_editors.append({fieldName, m_fixedCells});
    // The new entry has no effect on the table until the columns are bound again.
    BindEditors();
}

int TBillLinesGrid::columnOf(const TmhGridColumn *column) const
{
    // The index is read from the column each time, so it stays right after columns are moved.
    return column ? column->Index() : -1;
}

TBillLinesGrid::~TBillLinesGrid() = default;

void TBillLinesGrid::SyncCurrentLine() const
{
    // Rows count from 0 and records from 1: row 4 is record 5. Without a current cell the bill
    // stays on its line.
    const QModelIndex current = Table()->currentIndex();
    if (current.isValid())
        m_bill.Lines().SetRecNo(current.row() + 1);
}

void TBillLinesGrid::SetEditable(bool on)
{
    SetReadOnly(!on);
}
