#pragma once

#include "mhExport.h"
#include "uDllfrmDlgBase.h"

class QLineEdit;

// "更改密码": the current user's password, changed through the login handler.
class MH_EXPORT TfrmChangePwd : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    explicit TfrmChangePwd(QWidget *owner = nullptr);

    QLineEdit *edtOld;
    QLineEdit *edtNew;
    QLineEdit *edtRep;

protected:
    void btnOkBaseClick() override;
};
