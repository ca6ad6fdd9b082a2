#pragma once

#include "mhExport.h"

#include "uDllfrmDlgBase.h"
#include "uOwnerChange.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TMdSheet;

// "数据所属人员变更": moves a stored record to another owner, picked with the user picker, with the reason;
// OK only once the change is stored. A record that is not stored raises at creation.
class MH_EXPORT TfrmUsChange : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    TfrmUsChange(QWidget *owner, const QString &displayValue, const QString &recordId,
                 const QString &mdSheetId);

    QLabel *lblOldUserName = nullptr;
    QLineEdit *btnEdtUsChange = nullptr;
    QPlainTextEdit *cxmRemark = nullptr;

    const QString MdSheetID, RecordID, DisplayValue;
    // Raises when the sheet is not in the cache.
    const TMdSheet &Sheet;
    const TOwnerChange &Change() const { return m_change; }

protected:
    void btnOkBaseClick() override;

private:
    void btnEdtUsChangeClick();

    TOwnerChange m_change;
};
