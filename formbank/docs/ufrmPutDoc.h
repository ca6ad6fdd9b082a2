#pragma once

#include "mhExport.h"
#include "uDllfrmDlgBase.h"
#include "uDocUpload.h"

#include <QStringList>

class QLineEdit;
class QToolButton;
class TMdSheet;

// "上传文档": uploads one or more files as documents into a folder, numbered by the document sheet's code
// rule; closes with OK once at least one was stored. TDocUpload does the storing.
class MH_EXPORT TfrmPutDoc : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    TfrmPutDoc(QWidget *owner, const TMdSheet &documentSheet);

    TDocUpload Upload;
    QLineEdit *cxedtCode;
    QLineEdit *btnDocPath;
    QLineEdit *btnDocDir;
    QToolButton *btnChooseFiles;
    QToolButton *btnChooseDir;
    // The files chosen, full paths.
    QStringList Files;

    void FormShow();
    void btnDocPathPropertiesButtonClick();
    void btnDocDirPropertiesButtonClick();

protected:
    void showEvent(QShowEvent *event) override;
    void btnOkBaseClick() override;
};
