/*
 * Specialises the money settlement editor for payments and registers it under its class name.
 */
#include "ufrmEdPayment.h"

#include "uEdFormRegistry.h"

MH_REGISTER_EDFORM(TfrmEdPayment);

TfrmEdPayment::TfrmEdPayment(QWidget *owner) : TfrmEdMoneyBalanceBase(owner)
{
    setObjectName(QStringLiteral("frmEdPayment"));
    BillKind = bkPayment;
    SetDetailSheet(MoneyBalanceKindOf(bkPayment).DetailSheetID);
}
