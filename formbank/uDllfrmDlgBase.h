#pragma once

#include "mhExport.h"

#include <QDialog>

class QFrame;
class QPushButton;

// The library's OK/Cancel dialog: the content goes into pnlCtrBase, the buttons sit in pnlBtnBase. OK runs
// btnOkBaseClick, which a dialog overrides to check and save before it closes; Cancel closes at once.
class MH_EXPORT TDllfrmDlgBase : public QDialog
{
    Q_OBJECT
public:
    explicit TDllfrmDlgBase(QWidget *owner);

    QFrame *pnlCtrBase = nullptr;
    QFrame *pnlBtnBase = nullptr;
    QPushButton *btnOkBase = nullptr;
    QPushButton *btnCancelBase = nullptr;

protected:
    virtual void btnOkBaseClick();
};

// The widget of a host window handle: the owner of the dialogs an export opens (nullptr for none).
MH_EXPORT QWidget *HostWidget(QObject *host);
