#pragma once

#include "mhDataSet.h"

#include <QList>
#include <QPair>
#include <QStyledItemDelegate>
#include <functional>

class TmhCkTreeList;
class TmhGridView;

// Cells of the bill grids: each edit is one of the bill's operations on its current line.

// A cell whose editor the bill makes and whose committed value goes to the bill. Sync moves the bill's
// current line to the grid's current row; Changed runs after a commit.
class TBillCellDelegate : public QStyledItemDelegate
{
public:
    using TCreate = std::function<QWidget *(QWidget *parent)>;
    using TCommit = std::function<void(QWidget *editor)>;

    TBillCellDelegate(QWidget *grid, std::function<void()> sync, std::function<void()> changed,
                      TCreate create, TCommit commit);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override;
    void setEditorData(QWidget *, const QModelIndex &) const override {}
    // The cell opens no editor while Gate says no (asked after Sync).
    void SetGate(std::function<bool()> gate) { m_gate = std::move(gate); }
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &) const override;

private:
    QWidget *m_grid;
    std::function<void()> m_sync;
    std::function<void()> m_changed;
    TCreate m_create;
    TCommit m_commit;
    std::function<bool()> m_gate;
};

// The gate of the cells a line takes only once its goods are chosen: the current line of Lines has a GoodsID.
std::function<bool()> GoodsChosenGate(const TClientDataSet &lines);

// A cell typed straight into its field as the grid's own cells are (Cells, the grid's delegate, edits it),
// which opens no editor while Gate says no (asked after Sync).
class TGatedCellDelegate : public QStyledItemDelegate
{
public:
    TGatedCellDelegate(QAbstractItemDelegate *cells, std::function<void()> sync, std::function<bool()> gate,
                       QObject *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QAbstractItemDelegate *m_cells;
    std::function<void()> m_sync;
    std::function<bool()> m_gate;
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

// Binds the cells of a lines grid after its columns were built, removed or moved: Typed to a column whose
// field TypedField accepts, Fixed (a cell without an editor: it shows its value) to the others, then each
// of Editors to its field's column. BoundColumns counts the columns bound before, whose delegates go.
void BindLineCells(TmhGridView &grid, int &boundColumns, QAbstractItemDelegate *typed,
                   QAbstractItemDelegate *fixed, const std::function<bool(const QString &field)> &typedField,
                   const QList<QPair<QString, QAbstractItemDelegate *>> &editors);

// The unit cell of a line: a list of the goods' units (Units, read when it opens) showing Current; the chosen
// unit row goes to SetUnit, whose refusal is shown.
TBillCellDelegate *
UnitCellDelegate(QWidget *grid, std::function<void()> sync, std::function<void()> changed,
                 std::function<TClientDataSet()> units, std::function<QString()> current,
                 std::function<bool(const TClientDataSet &unit, QString &refusal)> setUnit);
// A storage cell of a line: a drop-down tree of the places (Places, read when it drops down) showing Current;
// the chosen place goes to SetStorage, whose refusal is shown.
TBillCellDelegate *
StorageCellDelegate(QWidget *grid, std::function<void()> sync, std::function<void()> changed,
                    std::function<TClientDataSet()> places, std::function<QString()> current,
                    std::function<bool(const QString &id, const QString &name, QString &refusal)> setStorage);

// The storage tree of a line (StorageTreeOf's rows) in a drop-down tree: the place ID as the first column's
// user data; places the user may not use greyed.
void FillStorageTree(TmhCkTreeList &tree, TClientDataSet places);
