#include "ufrmGetInputValue.h"

#include "THintControl.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmGetInputValue::TfrmGetInputValue(QWidget *owner)
    : QDialog(owner), lblRemark(new QLabel(this)), cxtxtdtValue(new QLineEdit(this)),
      m_hint(new THintControl(this))
{
    setObjectName(QStringLiteral("frmGetInputValue"));
    setWindowTitle(QStringLiteral("输入"));
    resize(387, 103);
    lblRemark->setObjectName(QStringLiteral("lblRemark"));
    cxtxtdtValue->setObjectName(QStringLiteral("cxtxtdtValue"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmGetInputValue::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmGetInputValue::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblRemark);
    layout->addWidget(cxtxtdtValue);
    layout->addWidget(buttons);
}

TfrmGetInputValue::~TfrmGetInputValue() = default;

void TfrmGetInputValue::SetPrompt(const QString &prompt)
{
    lblRemark->setText(prompt);
}

void TfrmGetInputValue::SetValue(const QString &value)
{
    cxtxtdtValue->setText(value);
}

QString TfrmGetInputValue::Value() const
{
    return cxtxtdtValue->text();
}

void TfrmGetInputValue::accept()
{
    if (cxtxtdtValue->text().trimmed().isEmpty()) {
        m_hint->ShowHint(QStringLiteral("请输入值"), cxtxtdtValue);
        cxtxtdtValue->setFocus();
        return;
    }
    QDialog::accept();
}
