/*
 * Shows which audit action is being taken and collects a remark for it. The constructor turns the
 * action code into the title and label, each showing selects the whole text, and the caller reads
 * it back as typed.
 */
#include "ufrmAuditRemark.h"

#include "umhUtils.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfrmAuditRemark::TfrmAuditRemark(QWidget *owner, quint8 action)
    : TDllfrmDlgBase(owner), lblAuditType(new QLabel(pnlCtrBase)),
      cxm1(new QPlainTextEdit(QStringLiteral("(无)"), pnlCtrBase))
{
    setObjectName(QStringLiteral("frmAuditRemark"));
    QString text;
    // The top bit is masked off before the lookup, so 130 (128 + 2) gives the same text as 2.
    AuditActionText(action & 127, text);
    setWindowTitle(text);
    lblAuditType->setText(QStringLiteral("审核操作：") + text);
    cxm1->setObjectName(QStringLiteral("cxm1"));
    auto *layout = new QVBoxLayout(pnlCtrBase);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lblAuditType);
    layout->addWidget(new QLabel(QStringLiteral("审核意见"), pnlCtrBase));
    layout->addWidget(cxm1);
}

QString TfrmAuditRemark::GetRemark() const
{
    return cxm1->toPlainText();
}

void TfrmAuditRemark::showEvent(QShowEvent *event)
{
    TDllfrmDlgBase::showEvent(event);
    // Typing replaces "(无)".
    cxm1->selectAll();
    cxm1->setFocus();
}
