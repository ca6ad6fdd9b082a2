/*
 * Adapts the shared sell bill form to quotations and adds the action that turns an approved one
 * into a sales order. The constructor also rebuilds the menus, giving the quick-add actions a menu
 * of their own. The action is shown by the right to sales orders and enabled by approval, and it
 * hands the quotation's values to the new order's form.
 */
#include "ufrmEdQuotatiionBill.h"

#include "TMdSheet.h"
#include "business.h"
#include "mhMsgBox.h"
#include "uEdFormRegistry.h"
#include "uOrderForms.h"
#include "uSalesOrderBill.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

MH_REGISTER_EDFORM(TfrmEdQuotationBill);

TfrmEdQuotationBill::TfrmEdQuotationBill(QWidget *owner) : TfrmEdSellBillBase(owner)
{
    setObjectName(QStringLiteral("frmEdQuotationBill"));
    setWindowTitle(QStringLiteral("报价单"));
    BillKind = bkQuotation;
    SetDetailSheet(TSalesOrderBill::QuotationLineSheetID);
    actCreatSellBill = new QAction(QStringLiteral("生成销售单"), this);
    actCreatSellBill->setObjectName(QStringLiteral("actCreatSellBill"));
    connect(actCreatSellBill, &QAction::triggered, this, [this] { actCreatSellBillExecute(); });
    // Before the spacer that keeps "关闭" at the end.
    dxbrTools->insertAction(dxbrTools->actions().at(dxbrTools->actions().size() - 2), actCreatSellBill);
    // The toolbar has a button for the action only after it was inserted, so the naming has to
    // follow the insertion.
    dxbrTools->widgetForAction(actCreatSellBill)->setObjectName(QStringLiteral("brbtnCreateSellBill"));
    // Drops the entries the base put there, leaving the conversion as the only one.
    brsubOp->clear();
    brsubOp->addAction(actCreatSellBill);
    brsubNew = dxbrmngr1->addMenu(QStringLiteral("快速新增(&N)"));
    brsubNew->setObjectName(QStringLiteral("brsubNew"));
    brsubNew->addAction(actCustomerNew);
    brsubNew->addAction(actGoodsNew);
}

void TfrmEdQuotationBill::SetPrintActions()
{
    TfrmEdSellBillBase::SetPrintActions();
    // The right asked for is that of the sales order sheet, the sheet of the bill to be created.
    actCreatSellBill->setVisible(bs_VerifyOpCtr(SheetModuleNo(TSalesOrderBill::SheetID, 0), 1));
}

void TfrmEdQuotationBill::SetAuditActions(quint8 state)
{
    TfrmEdSellBillBase::SetAuditActions(state);
    actCreatSellBill->setEnabled(state == asPassed);
}

void TfrmEdQuotationBill::actCreatSellBillExecute()
{
    RunShowingErrors(this, [this] {
        TParameList values;
        if (!TOrderBill::OrderValuesOfOffer(SellBill(), Sheet->GetDtName(), values))
            return;
        // The form is named by text, so the spelling must match the class name the sales order
        // form is registered under.
        OpenOrderOfOffer(*this, QStringLiteral("TfrmEdSalseBill"), TSalesOrderBill::SheetID, values);
    });
}
