/*
 * Adapts the shared sell bill form to inquiries and adds the action that turns an approved inquiry
 * into a purchase. The user's rights decide whether the action is shown and the audit state
 * whether it is enabled. When triggered, it gathers the inquiry's values and opens the purchase
 * form with them.
 */
#include "ufrmEdAskrate.h"

#include "TMdSheet.h"
#include "business.h"
#include "mhMsgBox.h"
#include "uEdFormRegistry.h"
#include "uOrderForms.h"
#include "uPurchaseBill.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

MH_REGISTER_EDFORM(TfrmEdAskrate);

TfrmEdAskrate::TfrmEdAskrate(QWidget *owner) : TfrmEdSellBillBase(owner)
{
    setObjectName(QStringLiteral("frmEdAskrate"));
    setWindowTitle(QStringLiteral("询价单"));
    BillKind = bkInquiry;
    SetDetailSheet(TPurchaseBill::InquiryLineSheetID);
    actCreatePurchase = new QAction(QStringLiteral("生成采购单"), this);
    actCreatePurchase->setObjectName(QStringLiteral("actCreatePurchase"));
    connect(actCreatePurchase, &QAction::triggered, this, [this] { actCreatePurchaseExecute(); });
    // On an empty menu value(0) gives a null action, and insertAction then appends.
    brsubOp->insertAction(brsubOp->actions().value(0), actCreatePurchase);
    // Before the spacer that keeps "关闭" at the end.
    dxbrTools->insertAction(dxbrTools->actions().at(dxbrTools->actions().size() - 2), actCreatePurchase);
}

void TfrmEdAskrate::SetPrintActions()
{
    TfrmEdSellBillBase::SetPrintActions();
    // An inquiry asks suppliers, not customers.
    actCustomerNew->setVisible(false);
    // Depends on the right to the purchase sheet, not to the inquiry, since a purchase is what the
    // action creates.
    actCreatePurchase->setVisible(bs_VerifyOpCtr(SheetModuleNo(TPurchaseBill::SheetID, 0), 1));
}

void TfrmEdAskrate::SetAuditActions(quint8 state)
{
    TfrmEdSellBillBase::SetAuditActions(state);
    actCreatePurchase->setEnabled(state == asPassed);
}

void TfrmEdAskrate::actCreatePurchaseExecute()
{
    RunShowingErrors(this, [this] {
        TParameList values;
        // Without usable values no purchase form is opened.
        if (!TOrderBill::OrderValuesOfOffer(SellBill(), Sheet->GetDtName(), values))
            return;
        OpenOrderOfOffer(*this, QStringLiteral("TfrmEdPurchase"), TPurchaseBill::SheetID, values);
    });
}
