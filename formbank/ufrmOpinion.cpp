#include "ufrmOpinion.h"

#include "mhMsgBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmOpinion::TfrmOpinion(QWidget *owner)
    : QDialog(owner), cxm1(new QPlainTextEdit(this)), btnOkBase(new QPushButton(QStringLiteral("确定"), this))
{
    setObjectName(QStringLiteral("frmOpinion"));
    setWindowTitle(QStringLiteral("会签意见"));
    cxm1->setObjectName(QStringLiteral("cxm1"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    connect(btnOkBase, &QPushButton::clicked, this, &TfrmOpinion::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOkBase);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("会签意见："), this));
    layout->addWidget(cxm1);
    layout->addLayout(buttons);
}

void TfrmOpinion::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    cxm1->clear();
    cxm1->setFocus();
}

void TfrmOpinion::accept()
{
    if (cxm1->toPlainText().trimmed().isEmpty()) {
        ShowMsgBox(this, QStringLiteral("请输入会签意见"), mkInfo);
        return;
    }
    QDialog::accept();
}
