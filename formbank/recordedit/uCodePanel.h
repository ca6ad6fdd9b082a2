#pragma once

#include "mhExport.h"

class QWidget;
class TCustomEdCtrItemPnl;
class TfrmCustomEdBase;

// The code box of a form with designed pages: the sheet's Code field as the framework's own field panel,
// first in the page's form layout, so the sheet's code rule fills it and draws its number when a new
// record is stored.
MH_EXPORT TCustomEdCtrItemPnl *AddCodePanel(TfrmCustomEdBase &form, QWidget *page);
