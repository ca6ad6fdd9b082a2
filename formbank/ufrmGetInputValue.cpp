/*
 * Asks for a single line of text under a caller's prompt. OK refuses a blank entry with a hint at
 * the field and keeps the dialog open, so an accepted dialog has at least one visible character.
 */
#include "ufrmGetInputValue.h"

#include "THintControl.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmGetInputValue::TfrmGetInputValue(QWidget *owner)
    : TDllfrmDlgBase(owner), lblRemark(new QLabel(pnlCtrBase)), cxtxtdtValue(new QLineEdit(pnlCtrBase)),
      m_hint(new THintControl(this))
{
    setObjectName(QStringLiteral("frmGetInputValue"));
    setWindowTitle(QStringLiteral("输入"));
    resize(387, 103);
    lblRemark->setObjectName(QStringLiteral("lblRemark"));
    cxtxtdtValue->setObjectName(QStringLiteral("cxtxtdtValue"));
    auto *layout = new QVBoxLayout(pnlCtrBase);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lblRemark);
    layout->addWidget(cxtxtdtValue);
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
    // The text comes back as typed, since trimming is used only for the blank check: " a " is
    // accepted and returned with its spaces.
    return cxtxtdtValue->text();
}

void TfrmGetInputValue::btnOkBaseClick()
{
    if (cxtxtdtValue->text().trimmed().isEmpty()) {
        m_hint->ShowHint(QStringLiteral("请输入值"), cxtxtdtValue);
        // Puts the cursor back in the field so the user can type at once.
        cxtxtdtValue->setFocus();
        return;
    }
    accept();
}
