// Exported entry points of the record-list tools.
#include "formbank.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "ufrmCustomEditCounts.h"
#include "ufrmExportRc.h"

// Runs the export dialog and the batch modify dialog modally for a host object and hands back a
// flag. Each dialog lives inside the callback given to RunShowingErrors while the flag sits
// outside and starts false, so a run that breaks off early still reports false.
MH_EXTERN_C bool Pfrm_SmExportRc(QObject *host, const TMdSheet &sheet, TmhGridView *view,
                                 const TClientDataSet &dataSet, const TRcFilter &filter)
{
    QWidget *owner = HostWidget(host);
    bool exported = false;
    RunShowingErrors(owner, [&] {
        TfrmExportRc dialog(owner, sheet, view, dataSet, filter);
        ExecModal(&dialog);
        exported = dialog.Exported;
    });
    return exported;
}

MH_EXTERN_C bool Pfrm_SmEditCountsRc(QObject *host, const TMdSheet &sheet, TmhGridView *view,
                                     const TClientDataSet &dataSet, const TRcFilter &filter)
{
    QWidget *owner = HostWidget(host);
    bool modified = false;
    RunShowingErrors(owner, [&] {
        TfrmCustomEditCounts dialog(owner, sheet, view, dataSet, filter);
        // Accepted comes from the user's Yes to leaving, asked after a modify went through.
        modified = ExecModal(&dialog) == QDialog::Accepted;
    });
    return modified;
}
