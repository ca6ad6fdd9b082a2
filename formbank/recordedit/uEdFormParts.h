#pragma once

#include "mhExport.h"

class QLineEdit;
class QWidget;
class TCustomEdCtrItemPnl;
class TfrmCustomEdBase;
class TfrmEdRcByPro;

// The code box of a form with designed pages: the sheet's Code field as the framework's own field panel,
// first in the page's form layout, so the sheet's code rule fills it and draws its number when a new
// record is stored.
MH_EXPORT TCustomEdCtrItemPnl *AddCodePanel(TfrmCustomEdBase &form, QWidget *page);

// The proposer of a record chosen with the user picker: he becomes the record's owner (OwnerUser,
// OwnerOrg, OwnerOrgName) and his name shows in Proposer and the owner box. False when none was chosen.
MH_EXPORT bool PickProposer(TfrmEdRcByPro &form, QLineEdit *proposer);
