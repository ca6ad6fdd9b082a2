/*
 * Fills a tree with one row per column, taken from the grid's present columns, the stored layout
 * and the detail sheet, and on OK turns the tree back into rows to be stored. The tree is the only
 * working state between the two: the constructor writes each attribute as column text and the tick
 * as an image index, and Rows() reads them back, so both must use the same tree columns.
 */
#include "ufrmSetBillDetailGrid.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhCkTreeList.h"
#include "TmhGridView.h"
#include "mhMsgBox.h"

#include <QLabel>

namespace
{

// One image index carries two flags: Rows() reads HasBox as "not 0" and Checked as "equal to 2",
// so a fixed row is 0 and an unticked one 1.
constexpr int NoBox = 0;
constexpr int Unticked = 1;
constexpr int Ticked = 2;

} // namespace

TfrmSetBillDetailGrid::TfrmSetBillDetailGrid(QWidget *owner, const QDomDocument &layout,
                                             TMdSheet &detailSheet, TmhGridView *grid)
    : TfrmSetGridCol(owner, detailSheet, grid)
{
    // A hidden column still holds its text, so the aggregate set below comes back unchanged
    // through Rows().
    cklstGridCol->setColumnHidden(LstColDataType, true);
    cklstGridCol->setColumnHidden(LstColAggregate, true);
    lblHint->hide();
    QList<TBillGridColumn> columns;
    // A null grid gives an empty column list instead of a crash.
    for (int i = 0; grid && i < grid->ColumnCount(); ++i) {
        const TmhGridColumn *c = grid->Column(i);
        columns.append({c->Caption(), c->Width(), c->FieldName()});
    }
    for (const TBillGridColRow &r : TBillDetailGridCols::Rows(columns, layout, detailSheet)) {
        auto *row = new QTreeWidgetItem(RootRow);
        row->setText(LstColCaption, r.Caption);
        row->setText(LstColWidth, QString::number(r.Width));
        row->setText(LstColAggregate, r.Agg);
        row->setText(LstColFtName, r.FieldName);
        row->setText(LstColNodeType, r.NodeType);
        row->setText(LstColRltFtName, r.RltFtName);
        row->setText(lstColDTName, r.DtName);
        row->setText(lstColRltMapFtName, r.RltMapFtName);
        row->setFlags(row->flags() | Qt::ItemIsEditable);
        TmhCkTreeList::SetImageIndex(row, !r.HasBox ? NoBox : r.Checked ? Ticked : Unticked);
    }
    // The parent's state is refreshed once, after all ticks are set, and needs a child to start
    // from.
    if (RootRow->childCount() > 0)
        cklstGridCol->UpdateParents(RootRow->child(0));
    RootRow->setExpanded(true);
}

QList<TBillGridColRow> TfrmSetBillDetailGrid::Rows() const
{
    QList<TBillGridColRow> rows;
    for (int i = 0; i < RootRow->childCount(); ++i) {
        const QTreeWidgetItem *item = RootRow->child(i);
        TBillGridColRow r;
        r.Caption = item->text(LstColCaption);
        // Text that is not a whole number, such as "12a" or an empty cell, becomes width 0.
        r.Width = item->text(LstColWidth).toInt();
        r.Agg = item->text(LstColAggregate);
        r.FieldName = item->text(LstColFtName);
        r.NodeType = item->text(LstColNodeType);
        r.RltFtName = item->text(LstColRltFtName);
        r.DtName = item->text(lstColDTName);
        r.RltMapFtName = item->text(lstColRltMapFtName);
        r.HasBox = TmhCkTreeList::ImageIndex(item) != NoBox;
        r.Checked = TmhCkTreeList::ImageIndex(item) == Ticked;
        rows.append(r);
    }
    return rows;
}

void TfrmSetBillDetailGrid::btnOkBaseClick()
{
    cklstGridCol->setCurrentItem(nullptr); // an open editor hands its value in first
    QString refusal;
    bool stored = false;
    // Two kinds of failure keep the dialog open: an exception, already shown when this returns
    // false, and a false from Store, whose reason is in refusal.
    if (!RunShowingErrors(this, [&] {
            stored = TBillDetailGridCols::Store(*SessionServices()->DbExec(), Sheet().ID, Rows(), refusal);
        }))
        return;
    if (!stored) {
        ShowMsgBox(this, refusal, mkInfo);
        return;
    }
    accept();
}
