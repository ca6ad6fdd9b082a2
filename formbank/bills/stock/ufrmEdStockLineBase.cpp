/*
 * Joins the grid of stock lines to a TStockLineBill and carries the user's actions into it.
 * Activating the goods cell opens a picker whose choice goes to the bill, a deletion makes the
 * bill append a blank line, and both new and stored records load their lines through LoadLines.
 * The grid takes a reference to the bill, so the bill must exist before a derived class calls
 * MakeLinesGrid.
 */
#include "ufrmEdStockLineBase.h"

#include "IDBExec.h"
#include "ISessionServices.h"
#include "corehub.h"
#include "mhMsgBox.h"
#include "uGridHd.h"
#include "umhGlobalRoutines.h"
#include "umhSheetCaptions.h"
#include "umhUtils.h"

#include <QAction>
#include <QMenu>

TfrmEdStockLineBase::TfrmEdStockLineBase(QWidget *owner) : TfrmEdBillBase(owner)
{
    // The lines grid has fixed columns: there is no layout to design.
    actSetDetailGrid->setVisible(false);
    connect(pmBillBase, &QMenu::aboutToShow, this, [this] { pmBillBasePopup(); });
}

TfrmEdStockLineBase::~TfrmEdStockLineBase() = default;

TStockLineBill &TfrmEdStockLineBase::StockBill() const
{
    // The concrete bills make stock-line bills.
    return static_cast<TStockLineBill &>(Bill());
}

TStockLinesGrid *TfrmEdStockLineBase::LinesGrid() const
{
    return static_cast<TStockLinesGrid *>(gridTvDetail);
}

TStockLinesGrid *TfrmEdStockLineBase::MakeLinesGrid(QWidget *parent,
                                                    const QList<TStockLinesGrid::TStorageColumn> &storages)
{
    auto *grid = new TStockLinesGrid(StockBill(), storages, parent);
    grid->OnChooseGoods = [this] { GvColGoodsNamePropertiesButtonClick(); };
    return grid;
}

TClientDataSet &TfrmEdStockLineBase::DetailRows()
{
    return StockBill().Lines();
}

void TfrmEdStockLineBase::LoadDetailGridColumns()
{
    ApplyMdSheetToGridCaptions(gridTvDetail, DetailSheet);
}

void TfrmEdStockLineBase::UpdateCaption()
{
    TfrmEdBillBase::UpdateCaption();
    // The storage places the current user may query are handed to the bill here, so UpdateCaption
    // has to run for the bill to know them, not just for the title.
    QString storages;
    ag_CurrUsQueryStorageIds(storages);
    StockBill().SetQueryStorageIds(*SessionServices()->DbExec(), IdListItems(storages));
}

void TfrmEdStockLineBase::AfterInit()
{
    TfrmEdBillBase::AfterInit();
    // No stored record is involved yet, so "-1" takes the place of the record id; ShowRecord loads
    // again with the real one.
    StockBill().LoadLines(*SessionServices()->DbExec(), QStringLiteral("-1"));
}

void TfrmEdStockLineBase::ShowRecord()
{
    TfrmEdBillBase::ShowRecord();
    StockBill().LoadLines(*SessionServices()->DbExec(), RecordID);
}

void TfrmEdStockLineBase::DetailDeleted()
{
    TfrmEdBillBase::DetailDeleted();
    // After the base has done its part, so a line to type into remains even when the last goods
    // line was deleted.
    StockBill().AppendBlankLine();
}

void TfrmEdStockLineBase::GvColGoodsNamePropertiesButtonClick()
{
    QString ids, names;
    if (!SelectRelatedRecords(TGridHd::GoodsSheetID, QStringLiteral("Name"), ids, nullptr, false, names))
        return;
    // Only the first id of the picker's list is used. value(0) on an empty list gives an empty
    // string, and the line then stays as it was.
    const QString goodsID = IdListItems(ids).value(0);
    if (!goodsID.isEmpty())
        StockBill().SetGoodsByID(*SessionServices()->DbExec(), goodsID, names);
}

void TfrmEdStockLineBase::pmBillBasePopup()
{
    LinesGrid()->SyncCurrentLine();
    const TClientDataSet &lines = StockBill().Lines();
    // The blank line at the end has no GoodsID, so the menu does not offer to delete it.
    actDeleteDetail->setEnabled(Editable() && !lines.IsEmpty() &&
                                !lines.AsString(QStringLiteral("GoodsID")).isEmpty());
}
