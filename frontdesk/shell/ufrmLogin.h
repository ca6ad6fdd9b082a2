/*
 * Declares the login dialog, whose widgets are public while its click handlers stay private.
 * ConnectType, InitFlag and FailCount carry its state from one click to the next.
 */
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class THintControl;

// The login dialog: the remembered login, the connection settings panel with its port test, three tries.
class TfrmLogin : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget *owner = nullptr);
    ~TfrmLogin() override;

    // 2 for the network login, 1 for the stand-alone one; follows the index of cbbLoginType.
    quint8 ConnectType = 2;
    // Handed to ag_InitGlobal on each OK.
    quint8 InitFlag = 0;
    // Failed logins since the dialog was made; the third closes it.
    int FailCount = 0;

    QLineEdit *cxtxtdLoginName;
    QLineEdit *cxtxtdPwd;
    QCheckBox *chkSaveInfo;
    QCheckBox *chkbxHide;
    QComboBox *cbbLoginType;
    QPushButton *btnOperate;
    QGroupBox *cxgrpbxOption;
    QLineEdit *EdtSvcIp;
    QLineEdit *EdtSvcIp1;
    QLineEdit *EdtSvcIp2;
    QSpinBox *SpdAppPort;
    QSpinBox *spdUDPPort;
    QSpinBox *spdFtpPort;
    QSpinBox *SpdRmPageCount;
    QLabel *lblTcp;
    QLabel *lblUdp;
    QLabel *lblFtp;
    QPushButton *btnTest;
    QPushButton *btnLoadDef;
    QPushButton *btnSaveCfg;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    QLabel *lblPws;
    THintControl *Hint;

    // Fills the panel from the settings stored for ConnectType, so ConnectType must be set first.
    void LoadConnectSettings();

private:
    void btnOkClick();
    void btnTestClick();
    void btnSaveCfgClick();
    void btnLoadDefClick();
    void btnOperateClick();
    void cbbLoginTypePropertiesChange();
};
