// Exported entry points of the saved-search and classification editors.
#include "formbank.h"
#include "mhModal.h"
#include "uDllfrmDlgBase.h"
#include "mhMsgBox.h"
#include "ufrmAdvSearch.h"
#include "ufrmRcSort.h"

#include <memory>

namespace
{

// Shows the editor made of Args over the host; true when it saved.
template <class TEditor, class... TArgs>
bool runEditor(QObject *host, TSearchCallback callback, const TArgs &...args)
{
    QWidget *owner = HostWidget(host);
    bool saved = false;
    RunShowingErrors(owner, [&] {
        const auto dialog = std::make_unique<TEditor>(owner, args...);
        dialog->Callback = callback;
        saved = ExecModal(dialog.get()) == QDialog::Accepted;
    });
    return saved;
}

} // namespace

MH_EXTERN_C bool Pfrm_SmAdvSearch(QObject *host, const QString &mdSheetId, TSearchCallback callback,
                                  const QString &searchId)
{
    return runEditor<TfrmAdvSearch>(host, callback, mdSheetId, searchId);
}

MH_EXTERN_C bool Pfrm_SmSortSearch(QObject *host, const QString &mdSheetId, TSearchCallback callback,
                                   const QString &sortId, quint8 rule)
{
    return runEditor<TfrmRcSort>(host, callback, mdSheetId, sortId, rule);
}
