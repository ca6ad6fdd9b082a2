/*
 * Registers the instalment plan editor whose plans are of kind ikGathering.
 */
#include "ufrmEdImGathering.h"

#include "uEdFormRegistry.h"

MH_REGISTER_EDFORM(TfrmEdImGathering);

TfrmEdImGathering::TfrmEdImGathering(QWidget *owner) : TfrmEdInstallmentBalanceBase(owner, ikGathering)
{
    setObjectName(QStringLiteral("frmEdImGathering"));
}
