// Exported entry points of libformbank.
#include "ISessionServices.h"
#include "TMhRegError.h"
#include "business.h"
#include "formbank.h"
#include "mhExport.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "mhRecordEditProcs.h"
#include "ufrmAppOption.h"
#include "ufrmAuditRemark.h"
#include "ufrmChangPwd.h"
#include "ufrmDrogOption.h"
#include "ufrmEdOpRule.h"
#include "ufrmGetInputValue.h"
#include "ufrmNewMstFtByDb.h"
#include "ufrmPrintRcInfo.h"
#include "ufrmSelAreaInfo.h"
#include "ufrmSelStroage.h"
#include "ufrmSetGridCol.h"

#include <type_traits>

class TMdSheet;

MH_EXTERN_C bool Pfrm_SmPrintRcInfo(QWidget *owner, TMdSheet &sheet, const QString &recordID)
{
    TfrmPrintRcInfo dialog(owner, recordID, sheet, SessionServices()->DbExec());
    return dialog.exec() == QDialog::Accepted;
}

// Writes value only after OK; on cancel the caller's text stays as it was. C linkage keeps the
// plain function name, which callers need to find the export by name.
MH_EXTERN_C bool Pfrm_GetInputValue(QWidget *owner, const QString &prompt, QString &value)
{
    TfrmGetInputValue dialog(owner);
    dialog.SetPrompt(prompt);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.Value();
    return true;
}

MH_EXTERN_C bool Pfrm_SmDrogOption(QObject *host, const QString &mdSheetId, const QString &fieldName)
{
    QWidget *owner = HostWidget(host);
    // Becomes true only in the last statement of the lambda, so a refused right or an error while
    // the dialog runs leaves it false.
    bool stored = false;
    RunShowingErrors(owner, [&] {
        // The editors show the option button only with this right; whoever reaches the export without it
        // is refused here, where the options would be stored.
        if (!bs_VerifyOpCtr(205, 253))
            throw TMhRegError(1, 0, QStringLiteral("用户没有足够权限使用本功能"));
        TfrmDrogOption dialog(owner, fieldName, mdSheetId);
        stored = ExecModal(&dialog) == QDialog::Accepted;
    });
    return stored;
}

MH_EXTERN_C bool Pfrm_SmSelStorage(QObject *host, QString &ids, QString &names, quint8 multiSelect)
{
    QWidget *owner = HostWidget(host);
    bool chosen = false;
    RunShowingErrors(owner, [&] {
        TfrmSelStroage dialog(owner, multiSelect != 0);
        // This return leaves only the lambda; chosen is still false and neither ids nor names has
        // been touched.
        if (ExecModal(&dialog) != QDialog::Accepted)
            return;
        ids = dialog.SelectedIds;
        names = dialog.SelectedNames;
        chosen = true;
    });
    return chosen;
}

MH_EXTERN_C bool Pfrm_SmSelAreaInfo(QObject *host, QString &area, QString &province, QString &city)
{
    QWidget *owner = HostWidget(host);
    bool chosen = false;
    RunShowingErrors(owner, [&] {
        TfrmSelAreaInfo dialog(owner, SessionServices()->DbExec());
        if (ExecModal(&dialog) != QDialog::Accepted)
            return;
        // The three texts are copied together after OK, so the caller never sees a mix of old and
        // new names.
        area = dialog.AreaText;
        province = dialog.ProvinceText;
        city = dialog.CityText;
        chosen = true;
    });
    return chosen;
}

MH_EXTERN_C bool Pfrm_SmAppOption(QObject *host, quint8 kind)
{
    TfrmAppOption dialog(HostWidget(host), kind);
    return ExecModal(&dialog) == QDialog::Accepted;
}

MH_EXTERN_C void Pfrm_SmAuditRemark(QString &remark, QWidget *host, quint8 action)
{
    TfrmAuditRemark dialog(host, action);
    // There is no result to report a cancel; the caller can notice one only by remark being
    // unchanged.
    if (ExecModal(&dialog) == QDialog::Accepted)
        remark = dialog.GetRemark();
}

MH_EXTERN_C void Pfrm_ChangePwe(QWidget *host)
{
    TfrmChangePwd dialog(host);
    ExecModal(&dialog);
}

MH_EXTERN_C bool Pfrm_SmNewMstFieldByDB(QWidget *host, TMdSheet &sheet)
{
    // The dialog gets the caller's own sheet object by reference, not a copy made here.
    TfrmNewMstFtByDb dialog(host, sheet);
    return ExecModal(&dialog) == QDialog::Accepted;
}

// Callers load these functions by name and cast the address to the listed types, which no compiler
// can check at the call. If a signature here drifts from its type, the build stops at these lines
// instead of a call passing wrong arguments at run time.
static_assert(std::is_same_v<decltype(&Pfrm_SmDrogOption), TPfrmSmDrogOptionProc>);
static_assert(std::is_same_v<decltype(&Pfrm_SmSelAreaInfo), TPfrmSmSelAreaInfoProc>);
static_assert(std::is_same_v<decltype(&Pfrm_SmSelStorage), TPfrmSmSelStorageProc>);

MH_EXTERN_C bool Pfrm_SmEdOpRule(QObject *host, const QString &groupId)
{
    QWidget *owner = HostWidget(host);
    bool saved = false;
    RunShowingErrors(owner, [&] {
        TfrmEdOpRule dialog(owner, groupId);
        saved = ExecModal(&dialog) == QDialog::Accepted;
    });
    return saved;
}

MH_EXTERN_C bool Pfrm_SwSetCustomGridColFrm(QObject *host, TmhGridView *view, TMdSheet &sheet,
                                            const QDomDocument &sheetLayout, const QDomDocument &userLayout)
{
    QWidget *owner = HostWidget(host);
    bool changed = false;
    RunShowingErrors(owner, [&] {
        // CreateForUser takes the user's layout before the sheet's, the reverse of this function's
        // own parameters. Both are QDomDocument, so swapping them would still compile. The
        // unique_ptr destroys the dialog when the lambda ends, also when an exception leaves it,
        // rather than keeping it until its owner goes.
        const std::unique_ptr<TfrmSetGridCol> dialog =
            TfrmSetGridCol::CreateForUser(owner, userLayout, sheetLayout, sheet, view);
        changed = ExecModal(dialog.get()) == QDialog::Accepted;
    });
    return changed;
}
static_assert(std::is_same_v<decltype(&Pfrm_SwSetCustomGridColFrm), TPfrmSwSetCustomGridColFrmProc>);
