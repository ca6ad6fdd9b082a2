#pragma once

#include "mhExport.h"
#include "ufrmCustomEdBase.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The properties of one stored document on the record form: its name, access level and read-only flag,
// where it sits and how large it is, and a newer file to replace its content.
class MH_EXPORT TfrmDocPro : public TfrmCustomEdBase
{
    Q_OBJECT
public:
    explicit TfrmDocPro(QWidget *owner = nullptr);

    QLabel *img1;
    QLineEdit *cxedtName;
    QPushButton *btnUpdate;
    QLabel *lblCode;
    QLabel *lblOwner;
    QLabel *lblDep;
    QLabel *lblTime;
    QLabel *lblLocation;
    QLabel *lblSize;
    QCheckBox *chkbxReadOnly;
    QRadioButton *rbPrivate;
    QRadioButton *rbLimit;
    QRadioButton *rbDep;
    QRadioButton *rbCorp;

    // The chosen replacement file; empty for none.
    QString ReplacementFile;
    int AccessValue = 2;

    void UpdateCaption() override;
    void BeforeUpdatePost() override;
    // A read-only document may be changed by its owner only.
    void CanSave(bool &allowed) override;

    void btnUpdateClick();
    void rbClick(int value);

    // "我的文档\", "部门共享文档\" or "公共文档\" with the folder's path in its tree.
    static QString LocationText(int rcRule, const QString &dirId);
    // Whether a document keeps its folder when its access level changes: within the personal area (1, 2)
    // or within the public one (8).
    static bool KeepsFolder(int storedRule, int newRule);

private:
    TClientDataSet m_doc;
};
