/*
 * Lays out a dialog with a stretching content frame above a right-aligned button row, and converts
 * a host object to a widget. OK is routed through RunShowingErrors to a virtual handler whose base
 * version just accepts.
 */
#include "uDllfrmDlgBase.h"

#include "mhMsgBox.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TDllfrmDlgBase::TDllfrmDlgBase(QWidget *owner) : QDialog(owner)
{
    auto *layout = new QVBoxLayout(this);
    pnlCtrBase = new QFrame(this);
    pnlBtnBase = new QFrame(this);
    layout->addWidget(pnlCtrBase, 1);
    layout->addWidget(pnlBtnBase);
    auto *buttons = new QHBoxLayout(pnlBtnBase);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    btnOkBase = new QPushButton(QStringLiteral("确定"), pnlBtnBase);
    btnCancelBase = new QPushButton(QStringLiteral("取消"), pnlBtnBase);
    btnOkBase->setDefault(true);
    buttons->addWidget(btnOkBase);
    buttons->addWidget(btnCancelBase);
    // The lambda calls the virtual method, so an override runs; if it throws before accept(), the
    // dialog stays open.
    connect(btnOkBase, &QPushButton::clicked, this,
            [this] { RunShowingErrors(this, [this] { btnOkBaseClick(); }); });
    connect(btnCancelBase, &QPushButton::clicked, this, &QDialog::reject);
}

void TDllfrmDlgBase::btnOkBaseClick()
{
    accept();
}

QWidget *HostWidget(QObject *host)
{
    // An object that is not a widget also gives nullptr.
    return qobject_cast<QWidget *>(host);
}
