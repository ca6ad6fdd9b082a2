/*
 * Turns the grid's selection into record IDs by using each selected row number as a row index into
 * the dataset, so both must be in the same order.
 */
#include "uListSelection.h"

#include "TmhGridView.h"
#include "mhDataSet.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>

QStringList SelectedRecordIds(const TmhGridView *view, const TClientDataSet &dataSet)
{
    const int id = dataSet.FieldIndex(QStringLiteral("ID"));
    const QItemSelectionModel *selection = view ? view->Table()->selectionModel() : nullptr;
    if (!selection || id < 0 || !dataSet.Active())
        return {};
    QList<int> rows;
    for (const QModelIndex &index : selection->selectedRows())
        rows << index.row();
    // selectedRows() promises no order.
    std::sort(rows.begin(), rows.end());
    QStringList ids;
    for (int row : rows)
        if (row < dataSet.RecordCount())
            ids << dataSet.RowValue(row, id).toString();
    return ids;
}
