#pragma once

#include "mhExport.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// "更改密码": the current user's password, changed through the login handler.
class MH_EXPORT TfrmChangePwd : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmChangePwd(QWidget *owner = nullptr);

    QLineEdit *edtOld;
    QLineEdit *edtNew;
    QLineEdit *edtRep;
    QPushButton *btnOkBase;

private:
    void btnOkBaseClick();
};
