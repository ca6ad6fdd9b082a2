/*
 * Declares a dialog whose stacked widget shows one of its pages at a time. The input widgets and
 * buttons are public raw pointers, while loading and the click handlers stay private.
 */
#pragma once

#include "mhExport.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

// "参数设置": the client ini's connection settings, the network page or the stand-alone page by login type.
class MH_EXPORT TfrmAppOption : public QDialog
{
    Q_OBJECT
public:
    TfrmAppOption(QWidget *owner, quint8 kind);
    ~TfrmAppOption() override;

    QStackedWidget *cxPageCtrMain;
    QWidget *cxtbshtRm;
    QWidget *cxtbshtLc;
    QLineEdit *EdtSvcIp;
    QSpinBox *SpdAppPort;
    QSpinBox *spdFtpPort;
    QSpinBox *spdUDPPort;
    QSpinBox *SpdRmPageCount;
    QCheckBox *chkZip;
    QLineEdit *btnFileDir;
    QSpinBox *SpdLcPageCount;
    QLabel *lblTcp;
    QLabel *lblFtp;
    QPushButton *btnTest;
    QPushButton *btnDefault;
    QPushButton *btnApply;
    QPushButton *BtnCancel;

private:
    void loadFields();
    // The four click handlers are plain methods, not slots, so connect them by member pointer or
    // lambda.
    void btnApplyClick();
    void btnDefaultClick();
    void btnTestClick();
    void btnFileDirPropertiesButtonClick();

    quint8 m_kind;
};
