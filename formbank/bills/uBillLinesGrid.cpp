#include "uBillLinesGrid.h"

#include "ISessionServices.h"
#include "TmhCkTreeList.h"
#include "TmhCurrencyEdit.h"
#include "TmhPopupTreeEdit.h"
#include "mhDataSetModel.h"
#include "mhFormat.h"
#include "mhMsgBox.h"
#include "uSellBill.h"

#include <QComboBox>
#include <QStyledItemDelegate>
#include <QTableView>

namespace
{

// A cell whose edit is one of the bill's own operations on the current line.
class TBillCellDelegate : public QStyledItemDelegate
{
public:
    using TCreate = std::function<QWidget *(QWidget *parent)>;
    using TCommit = std::function<void(QWidget *editor)>;

    TBillCellDelegate(TBillLinesGrid *grid, TCreate create, TCommit commit)
        : QStyledItemDelegate(grid), m_grid(grid), m_create(std::move(create)), m_commit(std::move(commit))
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        m_grid->SyncCurrentLine();
        return m_create(parent);
    }
    void setEditorData(QWidget *, const QModelIndex &) const override {}
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &) const override
    {
        m_grid->SyncCurrentLine();
        RunShowingErrors(m_grid, [&] { m_commit(editor); });
        emit m_grid->LinesChanged();
    }

private:
    TBillLinesGrid *m_grid;
    TCreate m_create;
    TCommit m_commit;
};

// A cell the user does not type into: goods are chosen, money is worked out.
class TNoEditDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return nullptr;
    }
};

} // namespace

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
    const auto amount = [this](const std::function<void(const TCurrency &)> &set, TmhGridColumn *c) {
        return new TBillCellDelegate(
            this,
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

    // The unit list holds the goods' unit rows as they were when it opened.
    auto units = std::make_shared<TClientDataSet>();
    table->setItemDelegateForColumn(
        GvColGoodsUnit->Index(),
        new TBillCellDelegate(
            this,
            [this, units](QWidget *parent) {
                auto *combo = new QComboBox(parent);
                *units = m_bill.UnitsOfLine(*SessionServices()->DbExec());
                for (units->First(); !units->Eof(); units->Next())
                    combo->addItem(units->AsString(QStringLiteral("Name")));
                combo->setCurrentText(m_bill.Lines().AsString(QStringLiteral("UnitageIDValues")));
                return combo;
            },
            [this, units](QWidget *editor) {
                const int picked = static_cast<QComboBox *>(editor)->currentIndex();
                if (picked < 0)
                    return;
                units->SetRecNo(picked + 1);
                QString refusal;
                if (!m_bill.SetUnit(*units, refusal))
                    ShowMsgBox(this, refusal, mkInfo);
            }));

    table->setItemDelegateForColumn(
        GvColStorage->Index(),
        new TBillCellDelegate(
            this,
            [this](QWidget *parent) {
                auto *edit = new TmhPopupTreeEdit(parent);
                edit->SetText(m_bill.Lines().AsString(QStringLiteral("StorageIDValues")));
                connect(edit, &TmhPopupTreeEdit::InitPopup, edit,
                        [this, edit] { RunShowingErrors(this, [&] { fillStorages(*edit->Tree()); }); });
                connect(edit, &TmhPopupTreeEdit::CloseUp, edit, [this, edit](QTreeWidgetItem *node) {
                    QString refusal;
                    SyncCurrentLine();
                    if (!m_bill.SetStorage(node->data(0, Qt::UserRole).toString(), node->text(0), refusal))
                        ShowMsgBox(this, refusal, mkInfo);
                    else
                        edit->SetText(node->text(0));
                    emit LinesChanged();
                });
                return edit;
            },
            [](QWidget *) {}));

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

void TBillLinesGrid::fillStorages(TmhCkTreeList &tree) const
{
    tree.clear();
    tree.setColumnCount(4);
    tree.setHeaderLabels({QStringLiteral("货位名称"), QStringLiteral("计量单位"), QStringLiteral("帐存数量"),
                          QStringLiteral("实存数量")});
    TClientDataSet places = m_bill.StorageTree(*SessionServices()->DbExec());
    QHash<QString, QTreeWidgetItem *> byID;
    for (places.First(); !places.Eof(); places.Next()) {
        QTreeWidgetItem *parent = byID.value(places.AsString(QStringLiteral("ParentID")));
        auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
        const QString id = places.AsString(QStringLiteral("ID"));
        node->setData(0, Qt::UserRole, id);
        node->setText(0, places.AsString(QStringLiteral("Name")));
        node->setText(1, places.AsString(QStringLiteral("Unitage")));
        node->setText(
            2, FormatFloat(QStringLiteral(",0.00;-,0.00"), places.AsCurrency(QStringLiteral("BookCount"))));
        node->setText(3, FormatFloat(QStringLiteral(",0.00;-,0.00"),
                                     places.AsCurrency(QStringLiteral("StorageCount"))));
        // Places the user may not use are shown greyed and refused when chosen.
        if (places.AsInteger(QStringLiteral("Allowed")) == 0)
            for (int c = 0; c < 4; ++c)
                node->setForeground(c, tree.palette().brush(QPalette::Disabled, QPalette::Text));
        byID.insert(id, node);
    }
    if (QTreeWidgetItem *first = tree.topLevelItem(0)) {
        tree.setCurrentItem(first);
        tree.expandAll();
    }
}
