/*
 * Turns the shared in/out editor into the in-storage one; the BillKind set here selects the 入库
 * labels and the kind of bill created.
 */
#include "ufrmOtherInStorage.h"

#include "uEdFormRegistry.h"

MH_REGISTER_EDFORM(TfrmOtherInStorage);

TfrmOtherInStorage::TfrmOtherInStorage(QWidget *owner) : TfrmEdOtherInOutStorageBase(owner)
{
    setObjectName(QStringLiteral("frmOtherInStorage"));
    setWindowTitle(QStringLiteral("其它入库"));
    BillKind = bkOtherInStorage;
    SetDetailSheet(QStringLiteral("{8EF246B9-E232-450E-B0B2-E10ED5EF6E45}"));
}
