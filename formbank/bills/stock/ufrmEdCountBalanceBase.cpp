/*
 * Ties the editing form to a settlement bill. BillKind decides which bill class is made, and the
 * grid is built over that same bill, so form and grid work on one set of lines. Choosing an object
 * leads to LoadBalanceItems, which has the bill fetch the lines to settle. The context menu and
 * the audit handler then go through the bill as well. A derived constructor has to set BillKind
 * before CreateBillObject runs.
 */
#include "ufrmEdCountBalanceBase.h"

#include "IDBExec.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "mhMsgBox.h"
#include "uCountBalanceGrid.h"
#include "umhGlobalRoutines.h"
#include "umhSheetCaptions.h"

#include <QAction>
#include <QMenu>

namespace
{

const QString OutStorageLines = QStringLiteral("{0707C145-C494-4848-846A-DF0CED7B70EB}");
const QString SalesOrderLines = QStringLiteral("{BADE40B5-4855-4460-A7FA-6B12331CE59B}");
const QString PurchaseLines = QStringLiteral("{CC54FD4F-888F-478C-A993-634D24D6AB1F}");

} // namespace

TfrmEdCountBalanceBase::TfrmEdCountBalanceBase(QWidget *owner) : TfrmEdBillBase(owner)
{
    setObjectName(QStringLiteral("frmEdCountBalanceBase"));
    // A default only: the constructor of a derived form runs later and can replace it, as the
    // in-storage form does.
    SetDetailSheet(OutStorageLines);
    // The settlement lines are the order lines as they stand: no columns of their own to design.
    actSetDetailGrid->setVisible(false);
    connect(pmBillBase, &QMenu::aboutToShow, this, [this] { pmBillBasePopup(); });
}

TfrmEdCountBalanceBase::~TfrmEdCountBalanceBase() = default;

std::unique_ptr<TBillObject> TfrmEdCountBalanceBase::CreateBillObject()
{
    // Any other kind ends here with an error, which is what lets CountBill cast without a check:
    // both classes made below are TCountBalanceBill.
    if (BillKind != bkOutStorage && BillKind != bkInStorage)
        throw TMhRegError(904, 0, QStringLiteral("出入库单据类型[%1]无效").arg(BillKind));
    std::unique_ptr<TCountBalanceBill> bill;
    if (BillKind == bkOutStorage)
        bill = std::make_unique<TOutStorageBill>(Sheet, DetailSheet, &RequireMdSheet(SalesOrderLines));
    else
        bill = std::make_unique<TInStorageBill>(Sheet, DetailSheet, &RequireMdSheet(PurchaseLines));
    // Copied here and again in LoadBalanceItems, so a SettledBillId set on the form after this
    // point still counts at the next load.
    bill->SettledBillId = SettledBillId;
    return bill;
}

TCountBalanceBill &TfrmEdCountBalanceBase::CountBill() const
{
    // CreateBillObject gives a settlement bill.
    return static_cast<TCountBalanceBill &>(Bill());
}

TCountBalanceGrid *TfrmEdCountBalanceBase::CountGrid() const
{
    return static_cast<TCountBalanceGrid *>(gridTvDetail);
}

TmhGridView *TfrmEdCountBalanceBase::CreateDetailGrid(QWidget *parent)
{
    return new TCountBalanceGrid(CountBill(), parent);
}

TClientDataSet &TfrmEdCountBalanceBase::DetailRows()
{
    return CountBill().Lines();
}

void TfrmEdCountBalanceBase::LoadDetailGridColumns()
{
    ApplyMdSheetToGridCaptions(gridTvDetail, DetailSheet);
    CountGrid()->ApplyFieldFormats();
}

void TfrmEdCountBalanceBase::LoadBalanceItems(const QString &objectID)
{
    TfrmEdBillBase::LoadBalanceItems(objectID);
    TCountBalanceBill &bill = CountBill();
    bill.SettledBillId = SettledBillId;
    // An unstored bill has an empty RecordID and passes "-1" in its place, so the bill object is
    // never given an empty record id.
    bill.LoadBalanceItems(*SessionServices()->DbExec(), objectID,
                          RecordID.isEmpty() ? QStringLiteral("-1") : RecordID);
}

void TfrmEdCountBalanceBase::btnEdtBillObjPropertiesEditValueChanged()
{
    // Another object's lines replace the old ones; without an object there are none.
    if (Bill().ObjectID().isEmpty() && DetailRows().FieldCount() > 0)
        DetailRows().EmptyDataSet();
    TfrmEdBillBase::btnEdtBillObjPropertiesEditValueChanged();
}

void TfrmEdCountBalanceBase::CreateAuditHd()
{
    TfrmEdBillBase::CreateAuditHd();
    // Comes after the base call because AuditHd is dereferenced here. The refusal text arrives
    // through the callback and is shown over this form.
    CountBill().AttachStockAudit(*AuditHd, *SessionServices()->DbExec(),
                                 [this](const QString &refusal) { ShowMsgBox(this, refusal, mkInfo); });
}

void TfrmEdCountBalanceBase::pmBillBasePopup()
{
    // The GoodsId test below reads the bill's current line, so the bill has to be moved to the
    // grid's row first; otherwise delete would be enabled for the wrong line.
    CountGrid()->SyncCurrentLine();
    const TClientDataSet &lines = CountBill().Lines();
    actDeleteDetail->setEnabled(Editable() && !lines.IsEmpty() &&
                                !lines.AsString(QStringLiteral("GoodsId")).isEmpty());
}
