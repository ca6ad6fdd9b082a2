// Exported entry points of libcorehub.
#include "corehub.h"

#include "TAppCache.h"
#include "TCorehub.h"
#include "uFrmMsgUnt.h"


namespace
{

// Every export goes through this one accessor, so they all work on the same instance and its
// shared state.
TCorehub &hub()
{
    return TCorehub::Instance();
}

} // namespace

MH_EXTERN_C void ag_InitGlobal(QObject *mainHwnd, quint8 loginType, quint8 flag)
{
    hub().InitGlobal(mainHwnd, loginType, flag);
}

MH_EXTERN_C void ag_SetStartAsker(const TStartAsker &asker)
{
    hub().SetStartAsker(asker);
}

MH_EXTERN_C void ag_CreateIniFile(quint8 loginType)
{
    hub().CreateIniFile(loginType);
}

MH_EXTERN_C void ag_InitAppDefIni()
{
    hub().InitAppDefIni();
}

MH_EXTERN_C void ag_CheckAppIni()
{
    hub().CheckAppIni();
}

MH_EXTERN_C TIniFile *ag_AppIni()
{
    return hub().Ini();
}

// Texts are handed out by assigning to the caller's string, which replaces whatever it held; the
// other text getters below do the same.
MH_EXTERN_C void ag_AppPath(QString &path)
{
    path = hub().AppPath();
}

MH_EXTERN_C void ag_AppCaption(QString &caption)
{
    caption = hub().Caption();
}

MH_EXTERN_C int ag_LookAndFeel()
{
    return hub().LookAndFeel();
}

MH_EXTERN_C void ag_SetLookAndFeel(quint8 kind)
{
    hub().SetLookAndFeel(kind);
}

MH_EXTERN_C int ag_PgRowCount()
{
    return hub().PageRowCount();
}

MH_EXTERN_C QObject *ag_Main_hwnd()
{
    return hub().MainHwnd();
}

// The caller receives a share in the executor, and whatever its pointer held before is released.
MH_EXTERN_C void ag_DbExec(std::shared_ptr<IDBExec> &exec)
{
    exec = hub().Exec();
}

MH_EXTERN_C void ag_GetPool(std::shared_ptr<IReservoir> &pool)
{
    pool = hub().Pool();
}

// Unlike ag_GetPool, which hands out the hub's own pool, this fills the caller's pointer for the
// login type it names. The middle argument is left empty here.
MH_EXTERN_C void ag_CreateReservoir(std::shared_ptr<IReservoir> &pool, quint8 loginType)
{
    hub().CreateReservoir(loginType, QString(), pool);
}

MH_EXTERN_C int ag_DBType()
{
    return hub().DBType();
}

MH_EXTERN_C int ag_LoginType()
{
    return hub().LoginType();
}

// Each call makes a separate access object, so two callers never hold the same pointer even though
// they see the same cached data.
MH_EXTERN_C void ag_AppCache(std::shared_ptr<IAppCache> &cache)
{
    cache = std::make_shared<TAppCacheDeputy>();
}

MH_EXTERN_C void ag_ShowMsgunt(const QDomDocument &msg, QObject *owner)
{
    ShowMsgUnt(msg, owner);
}

// The lookup ignores letter case, so an ID in lower case finds the sender registered under its
// upper-case form.
MH_EXTERN_C void ag_GetSendMailUtil(std::shared_ptr<TmhMailBatchSend> &sender, const QString &mailTaskId)
{
    sender = hub().MailBatches().GetSender(mailTaskId);
}

// This is the live list, not a copy: a sender that finishes removes its entry from it, so do not
// keep positions or references across that.
MH_EXTERN_C TMailSenderList *ag_GetSendMailList()
{
    return &hub().MailBatches().List();
}

MH_EXTERN_C bool ag_Login(const QString &loginName, const QString &pwd)
{
    return hub().Login(loginName, pwd);
}

MH_EXTERN_C int ag_Logout(const QString &key)
{
    return hub().Logout(key);
}

MH_EXTERN_C int ag_ChangePwe(const QString &oldPwd, const QString &newPwd)
{
    return hub().ChangePwe(oldPwd, newPwd);
}

MH_EXTERN_C int ag_SvcIdalLogin(const QString &loginName, const QString &pwd, TUserInfo &user)
{
    return hub().SvcIdalLogin(loginName, pwd, user);
}

MH_EXTERN_C int ag_SvcIdalChangePwe(const QString &oldPwd, const QString &newPwd, const QString &userId)
{
    return hub().SvcIdalChangePwe(oldPwd, newPwd, userId);
}

// Points at the hub's own record, so a caller that needs the values of one particular login must
// copy them.
MH_EXTERN_C TUserInfo *ag_CurrUser()
{
    return &hub().User();
}

MH_EXTERN_C const QByteArray *ag_CurrUsMdStrm()
{
    return &hub().UserModuleStream();
}

MH_EXTERN_C const QByteArray *ag_SysMdStrm()
{
    return &hub().SystemModuleStream();
}

// The caller's node is overwritten, so nothing it pointed to before survives the call.
MH_EXTERN_C void ag_GetModuleXmlNd(QDomElement &node, const QString &mdSheetId)
{
    node = hub().ModuleXmlNd(mdSheetId);
}

MH_EXTERN_C void ag_CurrUsQueryDepIds(QString &ids)
{
    ids = hub().QueryDeptIds();
}

MH_EXTERN_C void ag_CurrUsMgrDepIds(QString &ids)
{
    ids = hub().MgrDeptIds();
}

MH_EXTERN_C void ag_CurrUsQueryStorageIds(QString &ids)
{
    ids = hub().QueryStorageIds();
}

MH_EXTERN_C void ag_CurrUsQueryUserIds(QString &ids)
{
    ids = hub().QueryUserIds();
}
