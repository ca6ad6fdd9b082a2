/*
 * Turns an edit in a grid cell into an operation on a bill. A delegate moves the bill to the
 * grid's current row, asks a gate, builds its editor through one callback and hands the finished
 * editor to another. The unit and storage factories supply these callbacks: the unit list commits
 * on the delegate's normal path, the storage tree when its popup closes. BindLineCells assigns
 * delegates to columns and has to run again after the columns change, since the table keeps column
 * delegates by position.
 */
#include "uBillGridCells.h"

#include "TmhCkTreeList.h"
#include "TmhGridView.h"
#include "TmhPopupTreeEdit.h"
#include "mhFormat.h"
#include "mhMsgBox.h"

#include <QComboBox>
#include <QHash>
#include <QTableView>
#include <memory>

TBillCellDelegate::TBillCellDelegate(QWidget *grid, std::function<void()> sync, std::function<void()> changed,
                                     TCreate create, TCommit commit)
    : QStyledItemDelegate(grid), m_grid(grid), m_sync(std::move(sync)), m_changed(std::move(changed)),
      m_create(std::move(create)), m_commit(std::move(commit))
{
}

QWidget *TBillCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                         const QModelIndex &) const
{
    // The sync comes first because the gate and the create callback read the bill's current line;
    // without it they would judge and show the line that was current before.
    m_sync();
    // An unset gate lets the edit through. A null editor tells the view not to start editing.
    if (m_gate && !m_gate())
        return nullptr;
    return m_create(parent);
}

// The model is ignored: the commit callback changes the bill, and the grid then shows the result.
void TBillCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &) const
{
    // Synced again, since the bill's current line may have been moved while the editor was open.
    m_sync();
    RunShowingErrors(m_grid, [&] { m_commit(editor); });
    // Runs after a refusal too, because a commit callback that is refused shows the reason and
    // simply returns.
    m_changed();
}

std::function<bool()> GoodsChosenGate(const TClientDataSet &lines)
{
    // Lines is captured by reference, so the dataset has to outlive each delegate holding this
    // gate. IsEmpty is tested first so that no field is read without a row.
    return [&lines] { return !lines.IsEmpty() && !lines.AsString(QStringLiteral("GoodsID")).isEmpty(); };
}

// Cells is only borrowed: it is neither reparented nor deleted here, so it has to outlive this
// delegate.
TGatedCellDelegate::TGatedCellDelegate(QAbstractItemDelegate *cells, std::function<void()> sync,
                                       std::function<bool()> gate, QObject *parent)
    : QStyledItemDelegate(parent), m_cells(cells), m_sync(std::move(sync)), m_gate(std::move(gate))
{
}

QWidget *TGatedCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    m_sync();
    return m_gate() ? m_cells->createEditor(parent, option, index) : nullptr;
}

// The delegate that made the editor also fills it and reads it back, as it alone knows which
// widget it created.
void TGatedCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    m_cells->setEditorData(editor, index);
}

void TGatedCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                      const QModelIndex &index) const
{
    m_cells->setModelData(editor, model, index);
}

void BindLineCells(TmhGridView &grid, int &boundColumns, QAbstractItemDelegate *typed,
                   QAbstractItemDelegate *fixed, const std::function<bool(const QString &field)> &typedField,
                   const QList<QPair<QString, QAbstractItemDelegate *>> &editors)
{
    QTableView *table = grid.Table();
    // Runs to the larger of the two counts so that positions beyond the last column lose their old
    // delegate: with 12 columns bound before and 9 now, 9 to 11 are set to null.
    for (int i = 0; i < std::max(grid.ColumnCount(), boundColumns); ++i)
        table->setItemDelegateForColumn(
            i, i < grid.ColumnCount() ? (typedField(grid.Column(i)->FieldName()) ? typed : fixed) : nullptr);
    boundColumns = grid.ColumnCount();
    // This pass has to follow the general one, as it replaces the typed or fixed delegate. A field
    // whose column was removed is skipped, and the later of two entries for one field wins.
    for (const auto &[field, editor] : editors)
        if (const TmhGridColumn *c = grid.FindColumnByFieldName(field))
            table->setItemDelegateForColumn(c->Index(), editor);
}

// The create and commit callbacks share one dataset: creating the editor refills it, and the
// commit finds the picked row in it by position.
TBillCellDelegate *UnitCellDelegate(QWidget *grid, std::function<void()> sync, std::function<void()> changed,
                                    std::function<TClientDataSet()> units, std::function<QString()> current,
                                    std::function<bool(const TClientDataSet &unit, QString &refusal)> setUnit)
{
    // The list holds the goods' unit rows as they were when it opened.
    auto rows = std::make_shared<TClientDataSet>();
    return new TBillCellDelegate(
        grid, std::move(sync), std::move(changed),
        [rows, units, current](QWidget *parent) {
            auto *combo = new QComboBox(parent);
            *rows = units();
            // Items are added in row order without skipping a row, which lets the commit turn a
            // list index into a record number.
            for (rows->First(); !rows->Eof(); rows->Next())
                combo->addItem(rows->AsString(QStringLiteral("Name")));
            combo->setCurrentText(current());
            return combo;
        },
        [grid, rows, setUnit](QWidget *editor) {
            const int picked = static_cast<QComboBox *>(editor)->currentIndex();
            // The index is -1 when nothing is picked, for example when the goods has no units; the
            // line then keeps its unit.
            if (picked < 0)
                return;
            // Record numbers count from 1 and list indexes from 0, so the third item, index 2, is
            // record 3.
            rows->SetRecNo(picked + 1);
            QString refusal;
            if (!setUnit(*rows, refusal))
                ShowMsgBox(grid, refusal, mkInfo);
        });
}

TBillCellDelegate *
StorageCellDelegate(QWidget *grid, std::function<void()> sync, std::function<void()> changed,
                    std::function<TClientDataSet()> places, std::function<QString()> current,
                    std::function<bool(const QString &id, const QString &name, QString &refusal)> setStorage)
{
    // Sync and changed are copied, not moved, because the CloseUp handler needs them as well. The
    // delegate's own commit is empty: the place has already gone to the bill when the popup
    // closed.
    return new TBillCellDelegate(
        grid, sync, changed,
        [grid, sync, changed, places, current, setStorage](QWidget *parent) {
            auto *edit = new TmhPopupTreeEdit(parent);
            edit->SetText(current());
            QObject::connect(edit, &TmhPopupTreeEdit::InitPopup, edit, [grid, edit, places] {
                RunShowingErrors(grid, [&] { FillStorageTree(*edit->Tree(), places()); });
            });
            // The editor shows the new place only once the bill accepted it; after a refusal it
            // keeps its text. Changed runs in both cases.
            QObject::connect(
                edit, &TmhPopupTreeEdit::CloseUp, edit,
                [grid, edit, sync, changed, setStorage](QTreeWidgetItem *node) {
                    QString refusal;
                    sync();
                    if (!setStorage(node->data(0, Qt::UserRole).toString(), node->text(0), refusal))
                        ShowMsgBox(grid, refusal, mkInfo);
                    else
                        edit->SetText(node->text(0));
                    changed();
                });
            return edit;
        },
        [](QWidget *) {});
}

void FillStorageTree(TmhCkTreeList &tree, TClientDataSet places)
{
    tree.clear();
    tree.setColumnCount(4);
    tree.setHeaderLabels({QStringLiteral("货位名称"), QStringLiteral("计量单位"), QStringLiteral("帐存数量"),
                          QStringLiteral("实存数量")});
    QHash<QString, QTreeWidgetItem *> byID;
    for (places.First(); !places.Eof(); places.Next()) {
        // A parent is found only when its row came earlier, so the rows have to list parents
        // before children. A place whose parent is not yet in byID becomes a top-level node.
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
    // Without places there is no first node, and the tree stays empty with no current item.
    if (QTreeWidgetItem *first = tree.topLevelItem(0)) {
        tree.setCurrentItem(first);
        tree.expandAll();
    }
}
