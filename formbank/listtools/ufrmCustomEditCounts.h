#pragma once

#include "uDllfrmDlgBase.h"
#include "uEditCounts.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class TClientDataSet;
class TMdSheet;
class TRcFilter;
class TmhCurrencyEdit;
class TmhGridView;

// "批量修改" + caption: one field of the records selected in a record list set to a value or emptied. The
// sheet, the grid, its dataset and the list's filter are the caller's. Several changes may be made before
// the dialog closes; Modified tells whether one was confirmed by leaving.
class MH_EXPORT TfrmCustomEditCounts : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    TfrmCustomEditCounts(QWidget *owner, const TMdSheet &sheet, TmhGridView *view,
                         const TClientDataSet &dataSet, const TRcFilter &filter);
    ~TfrmCustomEditCounts() override;

    QLineEdit *edtMdname;
    QComboBox *cbbField;
    QComboBox *cbbFilterType;
    QLineEdit *edtValue;
    QComboBox *cbbValue;
    QDateEdit *dtValue;
    QLineEdit *btnValue;
    TmhCurrencyEdit *curValue;
    QPlainTextEdit *memoValue;
    QCheckBox *chkIsNull;

    // The value of the chosen operation and field; false when none is given.
    bool ReadValue(QVariant &value) const;

protected:
    void btnOkBaseClick() override;

private:
    void ListFields();
    void cbbFieldPropertiesChange();
    void FillOperations();
    void cbbFilterTypePropertiesChange();
    void btnValuePropertiesButtonClick();
    bool setEmpty() const;

    const TMdSheet &m_sheet;
    TmhGridView *m_view;
    const TClientDataSet &m_dataSet;
    QList<QDomElement> m_fields;
    std::unique_ptr<TEditField> m_field;
    QStringList m_area;
};
