/*
 * Shapes the stock line editor for moves between two storage places: it makes a transfer bill and
 * a grid with one column for the out storage and one for the in storage, each bound to its line
 * field by name.
 */
#include "ufrmGoodsTransfer.h"

#include "uEdFormRegistry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

MH_REGISTER_EDFORM(TfrmGoodsTransfer);

TfrmGoodsTransfer::TfrmGoodsTransfer(QWidget *owner) : TfrmEdStockLineBase(owner)
{
    setObjectName(QStringLiteral("frmGoodsTransfer"));
    SetDetailSheet(QStringLiteral("{C0AC29B8-B6C2-46D6-8B0C-3EE8707FA227}"));
    // An alias, not a second editor: both pointers lead to one widget, so the new object name also
    // applies to what dtOccurData points to.
    dtTransferDate = dtOccurData;
    dtTransferDate->setObjectName(QStringLiteral("dtTransferDate"));
    for (QWidget *w : std::initializer_list<QWidget *>{lblObjType, cbbBillObjType, lblBillObj, btnEdtBillObj})
        w->hide();
}

TfrmGoodsTransfer::~TfrmGoodsTransfer() = default;

std::unique_ptr<TBillObject> TfrmGoodsTransfer::CreateBillObject()
{
    return std::make_unique<TGoodsTransferBill>(Sheet);
}

TmhGridView *TfrmGoodsTransfer::CreateDetailGrid(QWidget *parent)
{
    TStockLinesGrid *grid = MakeLinesGrid(
        parent, {{"GvColOutStorage", QStringLiteral("OutStorageID")}, {"GvColInStorage", QStringLiteral("InStorageID")}});
    // Transfer lines keep no remark.
    grid->GvColRemark->SetVisible(false);
    return grid;
}
