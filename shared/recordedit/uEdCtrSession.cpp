/*
 * Gives the field editors plain functions for the current user, the main window, the library
 * dialogs and the cached options. Each library call resolves its export by name at the time of the
 * call, under a guard for the library handle.
 */
#include "uEdCtrSession.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TUserInfo.h"
#include "mhLoader.h"
#include "mhRecordEditProcs.h"

// The user belongs to the session, whose pointer is released on return: use the result at once and
// do not store it.
const TUserInfo *EdCtrCurrentUser()
{
    const std::shared_ptr<ISessionServices> session = SessionServicesOrNull();
    return session ? &session->CurrUser() : nullptr;
}

QObject *EdCtrAppWindow()
{
    const std::shared_ptr<ISessionServices> session = SessionServicesOrNull();
    return session ? session->MainWindow() : nullptr;
}

bool EdCtrVerifyOpCtr(int mdId, int opCtrId)
{
    void *handle = nullptr;
    // Declared before the load fills handle and destroyed after the call has returned, so the
    // guard covers the whole use of the library.
    const TDllHandleGuard guard(handle);
    return RequireDllProcAs<TBsVerifyOpCtrProc>("business.dll", "bs_VerifyOpCtr", handle)(mdId, opCtrId);
}

bool EdCtrEditDropDownItems(const QString &mdSheetId, const QString &fieldName)
{
    QObject *window = EdCtrAppWindow();
    void *handle = nullptr;
    const TDllHandleGuard guard(handle);
    return RequireDllProcAs<TPfrmSmDrogOptionProc>("formbank.dll", "Pfrm_SmDrogOption",
                                                   handle)(window, mdSheetId, fieldName);
}

bool EdCtrPickArea(QString &area, QString &province, QString &city)
{
    QObject *window = EdCtrAppWindow();
    void *handle = nullptr;
    const TDllHandleGuard guard(handle);
    return RequireDllProcAs<TPfrmSmSelAreaInfoProc>("formbank.dll", "Pfrm_SmSelAreaInfo",
                                                    handle)(window, area, province, city);
}

QString EdCtrCachedDropDownItems(const QString &mdSheetId, const QString &fieldName, bool &found)
{
    // Tells a missing sheet or field (false) from a field whose options are empty (true); the
    // returned text is empty in both cases. This call needs a running session.
    found = false;
    const TMdSheet *sheet = SessionServices()->AppCache()->GetMdSheet(mdSheetId, false);
    if (!sheet)
        return QString();
    const QDomElement field = sheet->MstTbNode.firstChildElement(fieldName);
    found = !field.isNull();
    return field.attribute(QStringLiteral("DropDownItems"));
}
