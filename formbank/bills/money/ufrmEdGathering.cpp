/*
 * Sets up the money balance editor for bkGathering and hands it that kind's detail sheet.
 */
#include "ufrmEdGathering.h"

#include "uEdFormRegistry.h"

MH_REGISTER_EDFORM(TfrmEdGathering);

TfrmEdGathering::TfrmEdGathering(QWidget *owner) : TfrmEdMoneyBalanceBase(owner)
{
    setObjectName(QStringLiteral("frmEdGathering"));
    BillKind = bkGathering;
    SetDetailSheet(MoneyBalanceKindOf(bkGathering).DetailSheetID);
}
