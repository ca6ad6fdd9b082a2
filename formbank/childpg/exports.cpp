// Exported entry point of the child-page setting.
#include "formbank.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "ufrmSetChildPg.h"

#include <memory>

// Runs the child-page dialog modally and returns true only when it was accepted; after a cancel or
// an exception shown to the user, saved keeps its initial false.
MH_EXTERN_C bool Pfrm_SwSetCustomChildPgFrm(QWidget *host, const TMdSheet &sheet, const QDomDocument &setting)
{
    QWidget *owner = HostWidget(host);
    bool saved = false;
    RunShowingErrors(owner, [&] {
        const std::unique_ptr<TfrmSetChildPg> dialog(TfrmSetChildPg::CreateForUser(owner, setting, sheet));
        saved = ExecModal(dialog.get()) == QDialog::Accepted;
    });
    return saved;
}
