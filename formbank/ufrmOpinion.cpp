/*
 * Asks for a written opinion and accepts only text that is more than white space. The field is
 * emptied as the dialog is shown, so a reused dialog never starts with the previous opinion.
 */
#include "ufrmOpinion.h"

#include "mhMsgBox.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfrmOpinion::TfrmOpinion(QWidget *owner) : TDllfrmDlgBase(owner), cxm1(new QPlainTextEdit(pnlCtrBase))
{
    setObjectName(QStringLiteral("frmOpinion"));
    setWindowTitle(QStringLiteral("会签意见"));
    cxm1->setObjectName(QStringLiteral("cxm1"));
    auto *layout = new QVBoxLayout(pnlCtrBase);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("会签意见："), pnlCtrBase));
    layout->addWidget(cxm1);
}

void TfrmOpinion::showEvent(QShowEvent *event)
{
    // The field is cleared on showing, not on closing, so the caller can still read the text after
    // OK.
    TDllfrmDlgBase::showEvent(event);
    cxm1->clear();
    cxm1->setFocus();
}

void TfrmOpinion::btnOkBaseClick()
{
    if (cxm1->toPlainText().trimmed().isEmpty()) {
        ShowMsgBox(this, QStringLiteral("请输入会签意见"), mkInfo);
        return;
    }
    accept();
}
