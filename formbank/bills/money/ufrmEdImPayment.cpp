/*
 * Registers the instalment plan editor whose plans are of kind ikPayment.
 */
#include "ufrmEdImPayment.h"

#include "uEdFormRegistry.h"

MH_REGISTER_EDFORM(TfrmEdImPayment);

TfrmEdImPayment::TfrmEdImPayment(QWidget *owner) : TfrmEdInstallmentBalanceBase(owner, ikPayment)
{
    setObjectName(QStringLiteral("frmEdImPayment"));
}
