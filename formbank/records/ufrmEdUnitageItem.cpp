/*
 * Edits one unit of a list owned by the caller: the constructor fills the inputs from the list,
 * and OK checks them against it and writes them into it. The list is held by reference and must
 * outlive the dialog; cancelling leaves it untouched.
 */
#include "ufrmEdUnitageItem.h"

#include "TmhSpinEdit.h"
#include "mhMsgBox.h"
#include "uGoodsUnits.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QLineEdit>

TfrmEdUnitageItem::TfrmEdUnitageItem(QWidget *owner, TGoodsUnits &units, int editIndex)
    : TDllfrmDlgBase(owner), m_units(units), m_editIndex(editIndex)
{
    setObjectName(QStringLiteral("frmEdUnitageItem"));
    setWindowTitle(QStringLiteral("计量单位"));
    auto *form = new QFormLayout(pnlCtrBase);
    edtName = new QLineEdit(pnlCtrBase);
    form->addRow(QStringLiteral("名称："), edtName);
    cbbBaseUnit = new QComboBox(pnlCtrBase);
    form->addRow(QStringLiteral("基础单位："), cbbBaseUnit);
    cxspndtNum = new TmhSpinEdit(pnlCtrBase);
    cxspndtNum->SetMinValue(0);
    cxspndtNum->SetMaxValue(999999999);
    form->addRow(QStringLiteral("换算数量："), cxspndtNum);
    resize(349, 151);
    // A unit cannot be its own base, so the edited one is skipped and box rows no longer match
    // list indexes. Each row therefore carries its index as data: with three units and editIndex
    // 1, row 1 carries 2.
    for (int i = 0; i < units.Count(); ++i)
        if (i != editIndex)
            cbbBaseUnit->addItem(units.At(i).Name, i);
    // Adding the first item selects it; this undoes that, so the user has to choose a base
    // deliberately.
    cbbBaseUnit->setCurrentIndex(-1);
    if (editIndex >= 0) {
        const TGoodsUnit &u = units.At(editIndex);
        edtName->setText(u.Name);
        cbbBaseUnit->setCurrentIndex(cbbBaseUnit->findData(units.IndexOf(u.BaseUnitId)));
        cxspndtNum->SetValue(u.ConverNum);
    }
}

void TfrmEdUnitageItem::btnOkBaseClick()
{
    const int base = cbbBaseUnit->currentIndex() < 0 ? -1 : cbbBaseUnit->currentData().toInt();
    const qint64 number = cxspndtNum->Value().toLongLong();
    // An empty answer means the values are acceptable. Any other text is shown and the dialog
    // stays open with the input kept, before anything is written to the list.
    const QString refusal = m_units.Check(edtName->text(), base, number, m_editIndex);
    if (!refusal.isEmpty()) {
        ShowMsgBox(this, refusal, mkInfo);
        return;
    }
    UnitIndex = m_editIndex < 0 ? m_units.Append(edtName->text(), base, number)
                                : m_units.Update(m_editIndex, edtName->text(), base, number);
    accept();
}
