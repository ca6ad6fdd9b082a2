#include "ufrmAuditRemark.h"

#include "umhUtils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAuditRemark::TfrmAuditRemark(QWidget *owner, quint8 action)
    : QDialog(owner), lblAuditType(new QLabel(this)), cxm1(new QPlainTextEdit(QStringLiteral("(无)"), this)),
      btnOkBase(new QPushButton(QStringLiteral("确定"), this)),
      btnCancelBase(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("frmAuditRemark"));
    QString text;
    AuditActionText(action & 127, text);
    setWindowTitle(text);
    lblAuditType->setText(QStringLiteral("审核操作：") + text);
    cxm1->setObjectName(QStringLiteral("cxm1"));
    btnOkBase->setDefault(true);
    connect(btnOkBase, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelBase, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOkBase);
    buttons->addWidget(btnCancelBase);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblAuditType);
    layout->addWidget(new QLabel(QStringLiteral("审核意见"), this));
    layout->addWidget(cxm1);
    layout->addLayout(buttons);
}

QString TfrmAuditRemark::GetRemark() const
{
    return cxm1->toPlainText();
}

void TfrmAuditRemark::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Typing replaces "(无)".
    cxm1->selectAll();
    cxm1->setFocus();
}
