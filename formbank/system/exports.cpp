// The system dialogs' exports.
#include "formbank.h"
#include "mhModal.h"
#include "uDllfrmDlgBase.h"
#include "uSysOption.h"
#include "ufrmSysCondition.h"

MH_EXTERN_C bool Pfrm_SmSysOption(QObject *host)
{
    // True only when the dialog was accepted.
    TfrmSysOption dialog(HostWidget(host));
    return ExecModal(&dialog) == QDialog::Accepted;
}

MH_EXTERN_C bool Pfrm_SmSysCondition(QObject *host)
{
    // The dialog's result is dropped: the return value is false however it closes.
    TfrmSysCondition dialog(HostWidget(host));
    ExecModal(&dialog);
    return false;
}
