/*
 * Shows a stock bill's lines in a table and routes each edit back through the bill, so that the
 * bill's own rules decide what is stored. The model reads the bill's dataset directly, and the
 * cell editors load from and commit to that dataset's current line. The table's current row and
 * the dataset's current line must therefore agree, which SyncCurrentLine sees to. The bill is held
 * by reference and has to outlive the grid.
 */
#include "uStockLinesGrid.h"

#include "ISessionServices.h"
#include "TmhCurrencyEdit.h"
#include "mhDataSetModel.h"
#include "mhMsgBox.h"
#include "uBillGridCells.h"
#include "uStockLineBill.h"

#include <QLineEdit>
#include <QTableView>

TStockLinesGrid::TStockLinesGrid(TStockLineBill &bill, const QList<TStorageColumn> &storages, QWidget *parent)
    : TmhGridView(parent), m_bill(bill), m_model(new TDataSetModel(&bill.Lines(), this))
{
    // Each caption starts as the detail sheet's field it comes from (the count's is the stored count).
    const auto column = [this](const QString &name, const QString &field, int width,
                               const QString &captionField = QString()) {
        TmhGridColumn *c = CreateColumn(name);
        c->SetFieldName(field);
        c->SetCaption(captionField.isEmpty() ? field : captionField);
        c->SetWidth(width);
        c->SetTag(1);
        return c;
    };
    GvColGoodsName = column(QStringLiteral("GvColGoodsName"), QStringLiteral("GoodsIDValues"), 160);
    GvColSpecs = column(QStringLiteral("GvColSpecs"), QStringLiteral("GoodsSpecs"), 100);
    GvColUnitage = column(QStringLiteral("GvColUnitage"), QStringLiteral("UnitageIDValues"), 70);
    // Storage columns show the name from the "Values" field, not the ID. StorageColumns keeps the
    // order of storages, and the delegate loop below pairs the two lists by index.
    for (const TStorageColumn &s : storages)
        StorageColumns << column(QString::fromLatin1(s.Name), s.Field + QStringLiteral("Values"), 100);
    GvColCount = column(QStringLiteral("GvColCount"), QStringLiteral("AggGoodsCount"), 80, bill.CountField());
    GvColRemark = column(QStringLiteral("GvColRemark"), QStringLiteral("Remark"), 150);
    GvColCount->SetCurrencyProperties(TCurrencyEditProperties());
    SetDataModel(m_model);
    SetShowRowNumbers(true);

    QTableView *table = Table();
    const auto sync = [this] { SyncCurrentLine(); };
    const auto changed = [] {};
    // Create and commit belong together: commit casts the editor to the type that create returned,
    // without a check, so the two must be changed as a pair.
    const auto cell = [&](TBillCellDelegate::TCreate create, TBillCellDelegate::TCommit commit) {
        return new TBillCellDelegate(this, sync, changed, std::move(create), std::move(commit));
    };
    table->setItemDelegateForColumn(
        GvColCount->Index(),
        cell(
            [this](QWidget *parent) {
                // The properties are read when the editor is made, so a number format set on the
                // column after construction still applies.
                auto *edit = new TmhCurrencyEdit(parent);
                edit->SetProperties(GvColCount->CurrencyProperties());
                edit->SetValue(m_bill.Lines().FieldValue(QStringLiteral("AggGoodsCount")));
                return edit;
            },
            [this](QWidget *editor) { m_bill.SetCount(static_cast<TmhCurrencyEdit *>(editor)->Value()); }));
    table->setItemDelegateForColumn(
        GvColRemark->Index(),
        cell(
            [this](QWidget *parent) {
                auto *edit = new QLineEdit(parent);
                edit->setText(m_bill.Lines().AsString(QStringLiteral("Remark")));
                return edit;
            },
            [this](QWidget *editor) { m_bill.SetRemark(static_cast<QLineEdit *>(editor)->text()); }));

    table->setItemDelegateForColumn(
        GvColUnitage->Index(),
        UnitCellDelegate(
            this, sync, changed, [this] { return m_bill.UnitsOfLine(*SessionServices()->DbExec()); },
            [this] { return m_bill.Lines().AsString(QStringLiteral("UnitageIDValues")); },
            [this](const TClientDataSet &unit, QString &refusal) { return m_bill.SetUnit(unit, refusal); }));
    for (int i = 0; i < storages.size(); ++i) {
        // Copied for each pass and captured by value, because the delegates use it long after this
        // loop has ended.
        const QString field = storages.at(i).Field;
        table->setItemDelegateForColumn(
            StorageColumns.at(i)->Index(),
            StorageCellDelegate(
                this, sync, changed, [this] { return m_bill.StorageTree(*SessionServices()->DbExec()); },
                [this, field] { return m_bill.Lines().AsString(field + QStringLiteral("Values")); },
                [this, field](const QString &id, const QString &name, QString &refusal) {
                    return m_bill.SetStorage(field, id, name, refusal);
                }));
    }
    // Goods are not typed in; they are chosen through OnChooseGoods when the name cell is
    // activated, and the specs come with them.
    for (TmhGridColumn *c : {GvColGoodsName, GvColSpecs})
        table->setItemDelegateForColumn(c->Index(), new TNoEditDelegate(this));
    // Until a line has goods only its goods can be chosen.
    QList<TmhGridColumn *> gated = StorageColumns;
    gated << GvColUnitage << GvColCount << GvColRemark;
    // The cast is unchecked, so a column may join this list only if it was given a
    // TBillCellDelegate above.
    for (TmhGridColumn *c : gated)
        static_cast<TBillCellDelegate *>(table->itemDelegateForColumn(c->Index()))
            ->SetGate(GoodsChosenGate(m_bill.Lines()));

    // The line is synchronised first so that the chosen goods go to the activated row. Nothing
    // happens when the grid is read-only or no handler is set.
    connect(table, &QTableView::activated, this, [this](const QModelIndex &index) {
        if (index.column() == GvColGoodsName->Index() && OnChooseGoods && !ReadOnly()) {
            SyncCurrentLine();
            RunShowingErrors(this, OnChooseGoods);
        }
    });
    // Must come after SetDataModel: a QTableView gets a new selection model when its model is set,
    // and a connection to the earlier one would no longer hear row changes.
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { SyncCurrentLine(); });
}

TStockLinesGrid::~TStockLinesGrid() = default;

// View rows count from 0 and records from 1, so row 2 selects record 3. Without a current cell the
// bill's line stays where it is.
void TStockLinesGrid::SyncCurrentLine() const
{
    const QModelIndex current = Table()->currentIndex();
    if (current.isValid())
        m_bill.Lines().SetRecNo(current.row() + 1);
}
