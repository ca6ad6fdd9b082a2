#pragma once

#include "mhExport.h"
#include "uDllfrmDlgBase.h"

class QComboBox;
class QLineEdit;
class TGoodsUnits;
class TmhSpinEdit;

// "计量单位": adds a unit to the goods form's units, or changes one (not the base unit), as a number of
// another unit.
class MH_EXPORT TfrmEdUnitageItem : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    // EditIndex -1 adds a unit.
    TfrmEdUnitageItem(QWidget *owner, TGoodsUnits &units, int editIndex = -1);

    QLineEdit *edtName = nullptr;
    QComboBox *cbbBaseUnit = nullptr;
    TmhSpinEdit *cxspndtNum = nullptr;
    // The unit's index after OK.
    int UnitIndex = -1;

protected:
    void btnOkBaseClick() override;

private:
    TGoodsUnits &m_units;
    const int m_editIndex;
};
