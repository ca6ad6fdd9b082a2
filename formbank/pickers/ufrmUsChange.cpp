/*
 * Shows a record's present owner, lets the user pick another one and stores the change. The form
 * keeps no owner data of its own: m_change loads the old owner, takes the picked one and does the
 * writing, while the widgets show its values and supply the remark. Errors are raised as
 * exceptions, which skip the steps after them.
 */
#include "ufrmUsChange.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "ufrmSelDepUser.h"
#include "umhGlobalRoutines.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

TfrmUsChange::TfrmUsChange(QWidget *owner, const QString &displayValue, const QString &recordId,
                           const QString &mdSheetId)
    : TDllfrmDlgBase(owner), MdSheetID(mdSheetId), RecordID(recordId), DisplayValue(displayValue),
      Sheet(RequireMdSheet(mdSheetId)), m_change(SessionServices()->DbExec(), Sheet, recordId, displayValue)
{
    setWindowTitle(QStringLiteral("数据所属人员变更"));
    resize(438, 246);
    // Has to run before the label below is made, which shows the loaded name.
    m_change.Load();
    auto *form = new QFormLayout(pnlCtrBase);
    lblOldUserName = new QLabel(m_change.OldOwnerName, pnlCtrBase);
    form->addRow(QStringLiteral("原所属人员："), lblOldUserName);
    btnEdtUsChange = new QLineEdit(pnlCtrBase);
    btnEdtUsChange->setReadOnly(true);
    QAction *pick = btnEdtUsChange->addAction(QIcon(), QLineEdit::TrailingPosition);
    pick->setObjectName(QStringLiteral("btnEdtUsChangeButton"));
    pick->setText(QStringLiteral("…"));
    pick->setToolTip(QStringLiteral("选择变更后人员"));
    form->addRow(QStringLiteral("变更后人员："), btnEdtUsChange);
    cxmRemark = new QPlainTextEdit(QStringLiteral("(无)"), pnlCtrBase);
    form->addRow(QStringLiteral("变更原因："), cxmRemark);
    connect(pick, &QAction::triggered, this,
            [this] { RunShowingErrors(this, [this] { btnEdtUsChangeClick(); }); });
}

void TfrmUsChange::btnEdtUsChangeClick()
{
    TfrmSelDepUser picker(this, QString(), true, false);
    // Confirming the picker with an empty value counts as no pick, so the earlier choice stays.
    if (ExecModal(&picker) != QDialog::Accepted || picker.Ids.isEmpty())
        return;
    // If the present owner was picked this raises, and the box keeps showing the earlier choice.
    m_change.SetNewOwner(picker.Ids, picker.Names, picker.OrgIds, picker.OrgNames);
    btnEdtUsChange->setText(m_change.NewOwnerName);
}

void TfrmUsChange::btnOkBaseClick()
{
    if (btnEdtUsChange->text().trimmed().isEmpty())
        throw TMhRegError(1, 0, QStringLiteral("请选择变更后人员"));
    // A failed write raises before accept, so the dialog is not closed as if the change were
    // stored.
    m_change.Apply(cxmRemark->toPlainText(), SessionServices()->CurrUser());
    accept();
}
