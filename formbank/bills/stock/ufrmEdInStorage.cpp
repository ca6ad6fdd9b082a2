/*
 * Sets up the settlement editor for in-storage bills through BillKind and the detail sheet, both
 * read when the bill object is created.
 */
#include "ufrmEdInStorage.h"

#include "uEdFormRegistry.h"

MH_REGISTER_EDFORM(TfrmEdInStorage);

TfrmEdInStorage::TfrmEdInStorage(QWidget *owner) : TfrmEdCountBalanceBase(owner)
{
    setObjectName(QStringLiteral("frmEdInStorage"));
    BillKind = bkInStorage;
    SetDetailSheet(QStringLiteral("{D750303D-DB79-4DED-AA54-E7BF072FDE32}"));
}
