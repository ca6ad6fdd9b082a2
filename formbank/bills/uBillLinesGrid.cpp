#include "uBillLinesGrid.h"

#include "ISessionServices.h"
#include "TmhCurrencyEdit.h"
#include "mhDataSetModel.h"
#include "mhMsgBox.h"
#include "uBillGridCells.h"
#include "uSellBill.h"

#include <QTableView>


TBillLinesGrid::TBillLinesGrid(TSellBill &bill, QWidget *parent)
    : TmhGridView(parent), m_bill(bill), m_model(new TDataSetModel(&bill.Lines(), this))
{
    const auto column = [this](const char *name, const char *field, int width) {
        TmhGridColumn *c = CreateColumn(QString::fromLatin1(name));
        c->SetFieldName(QString::fromLatin1(field));
        c->SetWidth(width);
        c->SetTag(1); // the caption comes from the detail sheet
        return c;
    };
    GvColGoodsName = column("GvColGoodsName", "GoodsIDValues", 160);
    GvColSpecs = column("GvColSpecs", "GoodsSpecs", 100);
    GvColStorage = column("GvColStorage", "StorageIDValues", 100);
    GvColGoodsUnit = column("GvColGoodsUnit", "UnitageIDValues", 70);
    GvColCount = column("GvColCount", "AggGoodsCount", 80);
    GvColRate = column("GvColRate", "AggRate", 80);
    GvColDiscount = column("GvColDiscount", "Discount", 70);
    GvColMoney = column("GvColMoney", "Money", 100);
    GvColRemark = column("GvColRemark", "Remark", 150);
    for (TmhGridColumn *c : {GvColCount, GvColRate, GvColDiscount})
        c->SetCurrencyProperties(TCurrencyEditProperties());
    GvColMoney->SetCurrencyProperties(
        {QStringLiteral("￥,0.00;-￥,0.00"), QStringLiteral(",0.00;-,0.00"), 2});
    SetDataModel(m_model);
    SetShowRowNumbers(true);

    QTableView *table = Table();
    const auto sync = [this] { SyncCurrentLine(); };
    const auto changed = [this] { emit LinesChanged(); };
    const auto amount = [this, sync, changed](const std::function<void(const TCurrency &)> &set, TmhGridColumn *c) {
        return new TBillCellDelegate(
            this, sync, changed,
            [this, c](QWidget *parent) {
                auto *edit = new TmhCurrencyEdit(parent);
                edit->SetProperties(c->CurrencyProperties());
                edit->SetValue(m_bill.Lines().FieldValue(c->FieldName()));
                return edit;
            },
            [set](QWidget *editor) {
                const QVariant v = static_cast<TmhCurrencyEdit *>(editor)->Value();
                set(v.isValid() ? v.value<TCurrency>() : TCurrency(0));
            });
    };
    table->setItemDelegateForColumn(GvColCount->Index(),
                                    amount([this](const TCurrency &v) { m_bill.SetCount(v); }, GvColCount));
    table->setItemDelegateForColumn(
        GvColRate->Index(), amount([this](const TCurrency &v) { m_bill.SetShownRate(v); }, GvColRate));
    table->setItemDelegateForColumn(
        GvColDiscount->Index(), amount([this](const TCurrency &v) { m_bill.SetDiscount(v); }, GvColDiscount));

    table->setItemDelegateForColumn(
        GvColGoodsUnit->Index(),
        UnitCellDelegate(
            this, sync, changed, [this] { return m_bill.UnitsOfLine(*SessionServices()->DbExec()); },
            [this] { return m_bill.Lines().AsString(QStringLiteral("UnitageIDValues")); },
            [this](const TClientDataSet &unit, QString &refusal) { return m_bill.SetUnit(unit, refusal); }));
    table->setItemDelegateForColumn(
        GvColStorage->Index(),
        StorageCellDelegate(
            this, sync, changed, [this] { return m_bill.StorageTree(*SessionServices()->DbExec()); },
            [this] { return m_bill.Lines().AsString(QStringLiteral("StorageIDValues")); },
            [this](const QString &id, const QString &name, QString &refusal) {
                return m_bill.SetStorage(id, name, refusal);
            }));

    for (TmhGridColumn *c : {GvColGoodsName, GvColMoney})
        table->setItemDelegateForColumn(c->Index(), new TNoEditDelegate(this));

    connect(table, &QTableView::activated, this, [this](const QModelIndex &index) {
        if (index.column() == GvColGoodsName->Index() && OnChooseGoods && !ReadOnly()) {
            SyncCurrentLine();
            RunShowingErrors(this, OnChooseGoods);
            emit LinesChanged();
        }
    });
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { SyncCurrentLine(); });
}

TBillLinesGrid::~TBillLinesGrid() = default;

void TBillLinesGrid::SyncCurrentLine() const
{
    const QModelIndex current = Table()->currentIndex();
    if (current.isValid())
        m_bill.Lines().SetRecNo(current.row() + 1);
}

void TBillLinesGrid::SetEditable(bool on)
{
    SetReadOnly(!on);
}
