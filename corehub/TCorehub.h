#pragma once

#include "IDBExec.h"
#include "IReservoir.h"
#include "IRuleHandle.h"
#include "TIniFile.h"
#include "TMailBatchHd.h"
#include "TUserInfo.h"
#include "mhExport.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QPointer>
#include <map>
#include <functional>
#include <memory>

class ILoginHandle;
class QTimer;

// The process's one global object behind the ag_ exports: the ini file, the connection pool and executor,
// the current user and the user's module rights. It is made on first use and never freed. A session the
// keep-alive ends leaves it "ended": what needed the session raises 11003 from then on, and the records
// callers may still hold (user, ini, module streams) stay valid, emptied.
class MH_EXPORT TCorehub
{
public:
    enum TState { csLoaded, csInitialised, csLoggedIn, csEnded };

    static TCorehub &Instance();

    TCorehub(const TCorehub &) = delete;
    TCorehub &operator=(const TCorehub &) = delete;

    // Start-up. InitGlobal may run again (the login dialog calls it on every attempt): it starts over.
    void InitGlobal(QObject *mainHwnd, quint8 loginType, quint8 execFlag);
    void SetStartAsker(std::function<bool(const QString &)> asker) { m_startAsker = std::move(asker); }
    void CreateIniFile(quint8 loginType);
    void InitAppDefIni();
    void CheckAppIni();
    void SetLookAndFeel(quint8 kind);
    // A new, active pool for the login type, made as the session's is, without the address fallback.
    void CreateReservoir(quint8 loginType, const QString &hostSuffix, std::shared_ptr<IReservoir> &pool);

    // Login and session.
    bool Login(const QString &loginName, const QString &pwd);
    int Logout(const QString &key);
    int ChangePwe(const QString &oldPwd, const QString &newPwd);
    int SvcIdalLogin(const QString &loginName, const QString &pwd, TUserInfo &user);
    int SvcIdalChangePwe(const QString &oldPwd, const QString &newPwd, const QString &userId);
    void StartKeepAlive(bool enabled);
    // The keep-alive tick: a failed check ends the session.
    void KeepAliveTimer();
    // Releases pool, rules and executor and posts 1126 (Reason, 0) to the application window.
    void EndSession(int reason);

    TState State() const;
    // Executor and pool of the session: nullptr before start-up; raise 11003 once the session ended.
    std::shared_ptr<IDBExec> Exec() const;
    std::shared_ptr<IReservoir> Pool() const;
    // The executor, raising when there is none.
    std::shared_ptr<IDBExec> SessionExec() const;
    int DBType() const;

    quint8 LoginType() const { return m_loginType; }
    const QString &AppPath() const { return m_appPath; }
    const QString &Caption() const { return m_caption; }
    quint8 LookAndFeel() const { return m_lookAndFeel; }
    int PageRowCount() const { return m_pageRowCount; }
    QObject *MainHwnd() const { return m_mainHwnd; }
    TIniFile *Ini() const { return m_ini; }
    TUserInfo &User() { return m_user; }
    const QByteArray &SystemModuleStream() const { return m_systemModules; }
    const QByteArray &UserModuleStream() const { return m_userModules; }
    // The first element of the user's module XML with that MDSheetID (no letter case); null when none.
    QDomElement ModuleXmlNd(const QString &mdSheetId) const;
    const QString &QueryDeptIds() const { return m_queryDeptIds; }
    const QString &MgrDeptIds() const { return m_mgrDeptIds; }
    const QString &QueryStorageIds() const { return m_queryStorageIds; }
    const QString &QueryUserIds() const { return m_queryUserIds; }
    const QTimer *KeepAlive() const { return m_keepAlive; }
    TMailBatchHd &MailBatches() { return m_mailBatches; }

private:
    TCorehub() = default;

    void requireLive() const;
    void requireInitialised() const;
    TIniFile &requireIni() const;
    void setState(TState state);
    void releaseSession();
    void makeLocalStoreFolders();
    void clearUserRules();
    void openAppIni(quint8 loginType);
    std::shared_ptr<IReservoir> connectPool();
    std::unique_ptr<ILoginHandle> newLoginHandler(TUserInfo &user);
    void loadUserRules();
    void indexModules(const QByteArray &stream);
    bool refreshSession();

    QString m_appPath;
    QString m_caption;
    quint8 m_lookAndFeel = 0;
    int m_pageRowCount = -1;
    // One ini object per file, so a pointer from ag_AppIni stays valid while the process runs.
    std::map<QString, std::unique_ptr<TIniFile>> m_inis;
    TIniFile *m_ini = nullptr;
    TUserInfo m_user;
    quint8 m_loginType = 0;
    QByteArray m_systemModules;
    QByteArray m_userModules;
    QDomDocument m_userModuleDoc;
    QList<QPair<QString, QDomElement>> m_moduleIndex;
    QString m_queryDeptIds;
    QString m_mgrDeptIds;
    QString m_queryStorageIds;
    QString m_queryUserIds;
    QTimer *m_keepAlive = nullptr;
    QPointer<QObject> m_mainHwnd;
    std::function<bool(const QString &)> m_startAsker;
    TMailBatchHd m_mailBatches;

    // Pool, executor, rules and state are also read from worker threads (ag_DbExec).
    mutable QMutex m_mutex;
    TState m_state = csLoaded;
    std::shared_ptr<IReservoir> m_pool;
    std::shared_ptr<IDBExec> m_exec;
    std::shared_ptr<IRuleHandle> m_ruleHandler;

    // Libraries whose objects the session holds stay loaded.
    void *m_reservoirDll = nullptr;
    void *m_businessDll = nullptr;
    void *m_synclibDll = nullptr;
};
