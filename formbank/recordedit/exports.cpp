// The record editors' entry points of libformbank and the host's look-and-feel window.
#include "ISessionServices.h"
#include "TMhRegError.h"
#include "formbank.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "uDllfrmDlgBase.h"
#include "uDllfrmStely.h"
#include "uEdFormRegistry.h"
#include "ufrmCustomEdBase.h"

#include <memory>

namespace
{

// The editor class the sheet's edit layout names; the generic editor when it names none.
QString editorClassOf(const QString &mdSheetId)
{
    QDomDocument layout;
    SessionServices()->AppCache()->GetEdFrmXml(mdSheetId, false, layout);
    const QString name =
        layout.isNull() ? QString() : layout.documentElement().attribute(QStringLiteral("EdClassName"));
    return name.trimmed().isEmpty() ? QStringLiteral("TfrmCustomEdBase") : name.trimmed();
}

} // namespace

MH_EXTERN_C bool Pfrm_SmModifyFrm(QObject *host, const QString &mdSheetId, const QString &recordId,
                                  const TParameList *initValues)
{
    QWidget *owner = HostWidget(host);
    bool saved = false;
    RunShowingErrors(owner, [&] {
        const QString className = editorClassOf(mdSheetId);
        const std::unique_ptr<TfrmCustomEdBase> form(CreateEdForm(className, owner));
        if (!form)
            throw TMhRegError(1, 2, QStringLiteral("记录编辑窗体[%1]不可用：没有这个窗体类").arg(className));
        form->InitEdit(mdSheetId, recordId, initValues);
        saved = ExecModal(form.get()) == QDialog::Accepted;
    });
    return saved;
}

MH_EXTERN_C QObject *Pfrm_SwDllFrmLookStely(QObject *)
{
    // The host keeps the window (and with it the library) for as long as its main window lives.
    return new TDllfrmStely();
}
