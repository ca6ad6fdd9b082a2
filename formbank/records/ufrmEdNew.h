#pragma once

#include "mhExport.h"
#include "ufrmCustomEdBase.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

// "新闻公告": a company or department notice with its topic and content. Once marked read-only only its owner
// may change it.
class MH_EXPORT TfrmEdNew : public TfrmCustomEdBase
{
    Q_OBJECT
public:
    explicit TfrmEdNew(QWidget *owner = nullptr);

    QWidget *pgTabInfo = nullptr;
    QLineEdit *edtTopic = nullptr;
    QPlainTextEdit *cxmRrmark = nullptr;
    QRadioButton *rbPublic = nullptr;
    QRadioButton *rbDep = nullptr;
    QCheckBox *chkbxReadOnly = nullptr;
    quint8 ReadOnlyMode = 0;

    void UpdateCaption() override;
    void AfterInit() override;
    void ShowRecord() override;
    bool ValidateRecord() override;
    void BeforeNewPost() override;
    void BeforeUpdatePost() override;
    void CanSave(bool &allowed) override;

private:
    void collectValues();
};
