// Exported entry points of libformbank.
#include "ISessionServices.h"
#include "mhExport.h"
#include "ufrmGetInputValue.h"
#include "ufrmPrintRcInfo.h"

class TMdSheet;

MH_EXTERN_C bool Pfrm_SmPrintRcInfo(QWidget *owner, TMdSheet &sheet, const QString &recordID)
{
    TfrmPrintRcInfo dialog(owner, recordID, sheet, SessionServices()->DbExec());
    return dialog.exec() == QDialog::Accepted;
}

MH_EXTERN_C bool Pfrm_GetInputValue(QWidget *owner, const QString &prompt, QString &value)
{
    TfrmGetInputValue dialog(owner);
    dialog.SetPrompt(prompt);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.Value();
    return true;
}
