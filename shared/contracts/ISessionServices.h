#pragma once

#include "IAppCache.h"
#include "IDBExec.h"
#include "IReservoir.h"
#include "TIniFile.h"
#include "TUserInfo.h"
#include "mhExport.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <memory>

class QObject;

// What the session of the process offers the libraries below the one that holds it. corehub registers its
// session here when one starts, so the shared routines, the compilers, the record handler, the rules and
// synclib reach it without knowing corehub; tests register a fake.
class MH_EXPORT ISessionServices
{
public:
    virtual ~ISessionServices() = default;

    // The session's executor; raises when the session has none.
    virtual std::shared_ptr<IDBExec> DbExec() = 0;
    // The session's pool; nullptr when there is none.
    virtual std::shared_ptr<IReservoir> Pool() = 0;
    // A new, active pool of that login type, set up as the session's own; the caller releases it.
    virtual std::shared_ptr<IReservoir> CreateReservoir(quint8 loginType) = 0;
    // A new access object over the process's one cache of sheets, layouts, options and lookup lists.
    virtual std::shared_ptr<IAppCache> AppCache() = 0;
    // The dialect of the session's database (TMhDBType); dbtNone when there is no database.
    virtual int DBType() = 0;
    // 1 stand-alone, 2 network client, 3 server side.
    virtual int LoginType() = 0;
    // Rows per page of the record lists; below 1 when lists are not paged.
    virtual int PageRowCount() = 0;
    // The current user, empty until a login; the record outlives the session.
    virtual TUserInfo &CurrUser() = 0;
    // The system module XML the session read (GBK); empty before it is read.
    virtual const QByteArray &SystemModules() = 0;
    // The current user's module element with that MDSheetID (any letter case); null when the user has none.
    virtual QDomElement ModuleXmlNd(const QString &mdSheetId) = 0;
    // The session's ini file.
    virtual TIniFile &AppIni() = 0;
    // The application window: the owner of pickers and of the session's messages; nullptr when none.
    virtual QObject *MainWindow() = 0;
    // The notice popup (root "UdpMsg") at the bottom right of the screen; owner receives its jumps.
    virtual void ShowNotice(const QDomDocument &msg, QObject *owner) = 0;
};

// Registers the session of the process; nullptr clears it. Callers on any thread see the change at once.
MH_EXPORT void SetSessionServices(std::shared_ptr<ISessionServices> services);
// The registered session; raises TMhRegError 1 "系统未初始化" when there is none.
MH_EXPORT std::shared_ptr<ISessionServices> SessionServices();
// The registered session or nullptr, for readers that have an answer without one.
MH_EXPORT std::shared_ptr<ISessionServices> SessionServicesOrNull();
