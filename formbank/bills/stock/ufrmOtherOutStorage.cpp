/*
 * Counterpart for goods going out: BillKind makes the shared editor show the 出库 labels and create
 * its bill with the out-storage kind.
 */
#include "ufrmOtherOutStorage.h"

#include "uEdFormRegistry.h"

MH_REGISTER_EDFORM(TfrmOtherOutStorage);

TfrmOtherOutStorage::TfrmOtherOutStorage(QWidget *owner) : TfrmEdOtherInOutStorageBase(owner)
{
    setObjectName(QStringLiteral("frmOtherOutStorage"));
    setWindowTitle(QStringLiteral("其它出库"));
    BillKind = bkOtherOutStorage;
    SetDetailSheet(QStringLiteral("{3CEA9AF9-E0BA-487E-99DD-9EC0C46A5D2C}"));
}
