#pragma once

#include "uBillDetailGridCols.h"
#include "ufrmSetGridCol.h"

// "列表字段设置" of a bill's detail grid: the grid's own columns (fixed, no box) and the detail sheet's
// visible fields (ticked when shown), their order and widths. OK stores the layout for the detail sheet;
// the bill form then reads it again and rebuilds its columns.
class MH_EXPORT TfrmSetBillDetailGrid : public TfrmSetGridCol
{
    Q_OBJECT
public:
    // Layout is the detail sheet's stored layout (null for none); Grid the bill's detail grid.
    TfrmSetBillDetailGrid(QWidget *owner, const QDomDocument &layout, TMdSheet &detailSheet,
                          TmhGridView *grid);

    // The rows in their order, with their ticks and widths.
    QList<TBillGridColRow> Rows() const;

protected:
    void btnOkBaseClick() override;
};
