#pragma once

#include "mhExport.h"
#include "uUserRecord.h"
#include "ufrmCustomEdBase.h"

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class QLineEdit;
class QToolButton;
class TmhCkTreeList;
class TmhDateTimeEdit;

// The user editor: personal data, department, login, SMS account and right groups, saved with the row and
// its memberships in one transaction. A new user's first password is stored in the login's hashed form.
class MH_EXPORT TfrmEdUser : public TfrmCustomEdBase
{
    Q_OBJECT
public:
    explicit TfrmEdUser(QWidget *owner = nullptr);

    // Columns of cklstRule; the check images are drawn in the name column.
    enum { colName = 0, colRemark, colId };

    QWidget *tabInfo = nullptr;
    QWidget *tabConfig = nullptr;
    TCustomEdCtrItemPnl *cxedtCode = nullptr;
    QLineEdit *cxedtName = nullptr;
    QLineEdit *btnOwnerOrg = nullptr;
    QToolButton *btnOwnerOrgButton = nullptr;
    QComboBox *cxmrdtheadship = nullptr;
    QComboBox *cxmrdtSex = nullptr;
    TmhDateTimeEdit *dtBirthday = nullptr;
    TmhDateTimeEdit *dtInDate = nullptr;
    TmhDateTimeEdit *dtOutDate = nullptr;
    QLineEdit *edtIdCard = nullptr;
    QLineEdit *edtCardNo = nullptr;
    QLineEdit *edtMobel = nullptr;
    QLineEdit *edtTelHomePhone = nullptr;
    QLineEdit *edtRealAddress = nullptr;
    QLineEdit *cxedtLoginName = nullptr;
    QLineEdit *edtFirstPwd = nullptr;
    QCheckBox *chkbxActived = nullptr;
    QCheckBox *chkbxMsg = nullptr;
    QCheckBox *chkbxSMSServer = nullptr;
    QComboBox *cmbSMSServer = nullptr;
    TmhCkTreeList *cklstRule = nullptr;
    QAction *actClearPwd = nullptr;
    QLabel *imgUser = nullptr;
    QWidget *tabCustomer = nullptr;
    // Rows of the customer sheet's pages and text fields: caption, "隐藏" and "只读" (check boxes), field name.
    QTreeWidget *lstMdCustomer = nullptr;
    QAction *actUpdateImg = nullptr;
    QAction *actShowImg = nullptr;
    // The local copy of the photo shown, empty when none.
    QString PicturePath;

    const TUserRecord &User() const { return *m_user; }

    void UpdateCaption() override;
    void AfterInit() override;
    void ShowRecord() override;
    bool ValidateRecord() override;
    void BeforeNewPost() override;
    void BeforeUpdatePost() override;
    void CanSave(bool &allowed) override;
    void AfterSave() override;

    void btnOwnerOrgPropertiesButtonClick();
    void actClearPwdExecute();
    // The picture chosen for the photo ("更新图片" or a double click on it): refused pictures are told so.
    void ChoosePicture(const QString &localPath);
    void actUpdateImgExecute();
    void actShowImgExecute();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LoadRightGroups();
    void takeValues();
    void prepareSave();

    void showPicture(const QString &path);
    void LoadCustomerFields();
    // A page row's flag goes to all its fields.
    void customerFlagChanged(QTreeWidgetItem *item, int column);
    QString customerFieldText() const;

    std::unique_ptr<TUserRecord> m_user;
    QString m_replacedPhoto;
};
