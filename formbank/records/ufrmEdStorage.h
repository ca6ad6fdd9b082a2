#pragma once

#include "mhExport.h"
#include "uStorageRecord.h"
#include "ufrmCustomEdBase.h"

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The warehouse editor: code, name, parent warehouse, principal, address, phone and remark; a move under
// another warehouse takes the warehouses below along in the same save.
class MH_EXPORT TfrmEdStorage : public TfrmCustomEdBase
{
    Q_OBJECT
public:
    explicit TfrmEdStorage(QWidget *owner = nullptr);

    QWidget *pgTabInfo = nullptr;
    TCustomEdCtrItemPnl *edtCode = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *btnEdtParent = nullptr;
    QToolButton *btnParent = nullptr;
    QLineEdit *edtPrincipal = nullptr;
    QLineEdit *edtAddress = nullptr;
    QLineEdit *edtPhone1 = nullptr;
    QPlainTextEdit *cxmRemark = nullptr;

    const TStorageRecord &Storage() const { return *m_storage; }

    void UpdateCaption() override;
    void AfterInit() override;
    void ShowRecord() override;
    bool ValidateRecord() override;
    void BeforeNewPost() override;
    void BeforeUpdatePost() override;
    void AfterSave() override;

    void btnEdtParentPropertiesButtonClick();

private:
    void collectValues();

    std::unique_ptr<TStorageRecord> m_storage;
};
