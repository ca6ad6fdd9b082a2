// Exported entry points of the documents: upload and the stored-document chooser.
#include "formbank.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "ufrmPutDoc.h"
#include "ufrmSelDoc.h"

// True only when the dialog was accepted; stored keeps its initial false otherwise. The upload
// fields are set before the dialog runs.
MH_EXTERN_C bool Pfrm_SmPutDoc(QWidget *host, const TMdSheet &docSheet, const QString &rltMdSheetId,
                               const QString &rltRcId, const QString &dirId, const QString &dirCaption,
                               int rcRule)
{
    QWidget *owner = HostWidget(host);
    bool stored = false;
    RunShowingErrors(owner, [&] {
        TfrmPutDoc dialog(owner, docSheet);
        dialog.Upload.RltMdSheetId = rltMdSheetId;
        dialog.Upload.RltRcId = rltRcId;
        dialog.Upload.DirId = dirId;
        // An empty caption leaves the one the dialog already holds.
        if (!dirCaption.isEmpty())
            dialog.Upload.DirCaption = dirCaption;
        dialog.Upload.RcRule = rcRule;
        stored = ExecModal(&dialog) == QDialog::Accepted;
    });
    return stored;
}

MH_EXTERN_C bool Pfrm_SmSelDoc(QString &docId, QWidget *host)
{
    // Cleared first, so a cancelled choice hands back an empty id and not the caller's old value.
    // It is filled only after acceptance, together with the true result.
    docId.clear();
    QWidget *owner = HostWidget(host);
    bool chosen = false;
    RunShowingErrors(owner, [&] {
        TfrmSelDoc dialog(owner);
        if (ExecModal(&dialog) != QDialog::Accepted)
            return;
        docId = dialog.SelectedId;
        chosen = true;
    });
    return chosen;
}
