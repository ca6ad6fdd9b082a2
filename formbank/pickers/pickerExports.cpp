// Exported entry points of the record, department and user pickers and the owner change.
#include "formbank.h"
#include "mhDataSet.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "uFrmSelDep.h"
#include "ufrmSelDepUser.h"
#include "ufrmSelRltRc.h"
#include "ufrmUsChange.h"

#include <type_traits>

namespace
{

// A tree picker's value goes out only when it has one.
void takeValue(const QVariant &value, QString &values)
{
    // The callers clear their output first, so a null value leaves an empty string rather than the
    // text of an earlier call.
    if (value.isValid() && !value.isNull())
        values = TClientDataSet::ValueText(value);
}

} // namespace

// Neither output is touched before the dialog is accepted, so after a cancel the caller still has
// its old ids and values. Any nonzero multiSelect means several records.
MH_EXTERN_C bool Pfrm_SmSelRltRc(QObject *host, const QString &mdSheetId, const QString &returnFieldName,
                                 QString &ids, QString &values, quint8 multiSelect, const TFilters *filters)
{
    QWidget *owner = HostWidget(host);
    bool chosen = false;
    RunShowingErrors(owner, [&] {
        TfrmSelRltRc dialog(owner, mdSheetId, returnFieldName, multiSelect != 0, filters);
        if (ExecModal(&dialog) != QDialog::Accepted)
            return;
        ids = dialog.SelectedIDs;
        values = dialog.SelectedValues;
        // Set as the last step: a cancel or an error raised earlier in the lambda leaves the
        // result false.
        chosen = true;
    });
    return chosen;
}

// Here ids works both ways: it preselects departments on entry and takes the answer on OK. After a
// cancel ids is unchanged, but values is already empty.
MH_EXTERN_C bool Pfrm_SmSelDep(QObject *host, QString &ids, QString &values, quint8 multiSelect,
                               const QString &valueFieldName)
{
    QWidget *owner = HostWidget(host);
    values.clear();
    bool chosen = false;
    RunShowingErrors(owner, [&] {
        TfrmSelDep dialog(owner, valueFieldName, multiSelect != 0);
        dialog.Ids = ids;
        if (ExecModal(&dialog) != QDialog::Accepted)
            return;
        ids = dialog.Ids;
        takeValue(dialog.ExtraValue, values);
        chosen = true;
    });
    return chosen;
}

// Unlike the department picker, ids is output only; its content on entry is not handed to the
// dialog. An empty valueFieldName falls back to the Name column, so values then carries the user's
// name.
MH_EXTERN_C bool Pfrm_SmSelDepUser(QObject *host, QString &ids, QString &values, quint8 multiSelect,
                                   quint8 option, const QString &valueFieldName)
{
    QWidget *owner = HostWidget(host);
    values.clear();
    bool chosen = false;
    RunShowingErrors(owner, [&] {
        TfrmSelDepUser dialog(owner, valueFieldName.isEmpty() ? QStringLiteral("Name") : valueFieldName,
                              option != 0, multiSelect != 0);
        if (ExecModal(&dialog) != QDialog::Accepted)
            return;
        ids = dialog.Ids;
        takeValue(dialog.ExtraValue, values);
        chosen = true;
    });
    return chosen;
}

MH_EXTERN_C bool pfrm_SmUsChange(QObject *host, const QString &mdSheetId, const QString &recordId)
{
    QWidget *owner = HostWidget(host);
    bool changed = false;
    RunShowingErrors(owner, [&] {
        TfrmUsChange dialog(owner, QString(), recordId, mdSheetId);
        // There is nothing to copy back, so acceptance of the dialog is the whole answer.
        changed = ExecModal(&dialog) == QDialog::Accepted;
    });
    return changed;
}

// Ties each function to the pointer type its callers use. Changing a parameter on one side alone
// then stops the build instead of breaking the call at run time.
static_assert(std::is_same_v<decltype(&Pfrm_SmSelRltRc), TPfrmSmSelRltRcProc>);
static_assert(std::is_same_v<decltype(&Pfrm_SmSelDep), TPfrmSmSelDepProc>);
static_assert(std::is_same_v<decltype(&Pfrm_SmSelDepUser), TPfrmSmSelDepUserProc>);
