/*
 * Hands calls on to the TCorehub given at construction and stores nothing but that reference, so
 * the hub must outlive this object.
 */
#include "THubServices.h"

#include "TAppCache.h"
#include "TCorehub.h"
#include "TMhRegError.h"
#include "uFrmMsgUnt.h"

std::shared_ptr<IDBExec> THubServices::DbExec()
{
    return m_hub.SessionExec();
}

std::shared_ptr<IReservoir> THubServices::Pool()
{
    // Unlike DbExec, this can return null: before start-up there is no pool and nothing is raised.
    return m_hub.Pool();
}

std::shared_ptr<IReservoir> THubServices::CreateReservoir(quint8 loginType)
{
    std::shared_ptr<IReservoir> pool;
    m_hub.CreateReservoir(loginType, QString(), pool);
    return pool;
}

std::shared_ptr<IAppCache> THubServices::AppCache()
{
    return std::make_shared<TAppCacheDeputy>();
}

int THubServices::DBType()
{
    return m_hub.DBType();
}

int THubServices::LoginType()
{
    return m_hub.LoginType();
}

int THubServices::PageRowCount()
{
    return m_hub.PageRowCount();
}

TUserInfo &THubServices::CurrUser()
{
    return m_hub.User();
}

const QByteArray &THubServices::SystemModules()
{
    return m_hub.SystemModuleStream();
}

QDomElement THubServices::ModuleXmlNd(const QString &mdSheetId)
{
    return m_hub.ModuleXmlNd(mdSheetId);
}

TIniFile &THubServices::AppIni()
{
    TIniFile *ini = m_hub.Ini();
    // The hub's pointer is null until an ini is opened; raising here keeps the returned reference
    // from being bound to null.
    if (!ini)
        throw TMhRegError(1, 2, QStringLiteral("系统未初始化"));
    return *ini;
}

QObject *THubServices::MainWindow()
{
    // Null once the window is destroyed, since the hub holds it in a QPointer.
    return m_hub.MainHwnd();
}

void THubServices::ShowNotice(const QDomDocument &msg, QObject *owner)
{
    ShowMsgUnt(msg, owner);
}
