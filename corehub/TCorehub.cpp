#include "TCorehub.h"

#include "TAppCache.h"
#include "THubServices.h"
#include "TLocalLogin.h"
#include "TRemoteLogin.h"
#include "corehubLog.h"
#include "business.h"
#include "mdhSystemDb.h"
#include "mhAppHome.h"
#include "mhDataSet.h"
#include "mhGbk.h"
#include "mhLoader.h"
#include "mhMessage.h"
#include "mhOpenDataSet.h"
#include "synclib.h"
#include "tablegate.h"
#include "uAppIni.h"
#include "uResStrings.h"
#include "umhInfo.h"
#include "umhScramble.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcCorehub, "mh.corehub", QtWarningMsg)

namespace
{

constexpr int WM_FRM_CLOSE = 1126;
constexpr int KeepAliveInterval = 30000;

// The s_sysconfig row holding the system module XML (scrambled, like the other settings documents).
const QString SystemModuleRow = QStringLiteral("SysModule");

[[noreturn]] void raiseError(const QString &text)
{
    throw TMhRegError(1, 2, text);
}

// The handler every pool of this object calls when it cannot connect: a message by the pool's kind.
[[noreturn]] void poolError(const std::shared_ptr<IReservoir> &pool)
{
    switch (pool ? pool->GetPoolKind() : -1) {
    case pkNone:
        raiseError(QStringLiteral("连接池未知错误，请检查设置"));
    case pkDatabase:
        raiseError(QStringLiteral("数据库连接错误，请检查设置"));
    case pkAppServer:
        // A server that cannot be reached is a network failure (201), as a dropped connection is.
        throw TMhRegError(201, 2, QStringLiteral("网络连接错误，请检查设置"));
    default:
        raiseError(QString());
    }
}

void testPool(IReservoir &pool)
{
    const TConnectionLock lock(pool);
}

// Keeps the first handle of a library and gives later ones back, so a library is loaded once.
void keepLoaded(void *&kept, void *handle)
{
    if (!kept)
        kept = handle;
    else
        FreeDllHandle(handle);
}

QString captionOf(quint8 loginType)
{
    switch (loginType) {
    case 1:
        return CorehubResString(resCaptionStandalone) + QStringLiteral("1.26");
    case 2:
        return QStringLiteral("沐禾M5 CRM软件V1.25");
    case 3:
        return CorehubResString(resCaptionServer);
    default:
        return QString();
    }
}

// The stand-alone database is a file in the application home; SQLite makes a missing one itself, but only
// the owner may read it. An empty file (a copy broken off, a full disk) is rebuilt only when the user
// says so: it may be all that is left of his data.
bool createStandaloneDb(const std::function<bool(const QString &)> &ask)
{
    const QString path = mhhome::homePath("data/SingleDB.db");
    const QFileInfo info(path);
    if (info.exists() && info.size() == 0) {
        const QString question =
            QStringLiteral("本地数据库文件[%1]是空的，其中没有任何数据。要在其中建立一个新的数据库吗？").arg(path);
        if (!ask || !ask(question))
            throw TMhRegError(resEmptyDatabase, 1,
                              QStringLiteral("本地数据库文件[%1]是空的，没有建立新的数据库").arg(path));
        return true;
    }
    if (info.exists())
        return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        raiseError(QStringLiteral("无法创建数据库文件夹[%1]").arg(QFileInfo(path).absolutePath()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        raiseError(QStringLiteral("无法创建数据库文件[%1]").arg(path));
    return true;
}

// A database that cannot be written is named at start, not at the first record saved.
void requireWritable(IReservoir &pool)
{
    const TConnectionLock lock(pool);
    const auto *conn = dynamic_cast<const TAdoConnection *>(lock.Connection());
    if (!conn)
        return;
    QSqlQuery q(conn->Database());
    QSqlError why;
    if (q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        // A read-only file still takes the write lock in WAL mode; only a write shows it. Rolled back.
        const bool wrote = q.exec(QStringLiteral("CREATE TABLE mh_write_probe (x INTEGER)"));
        why = q.lastError();
        q.exec(QStringLiteral("ROLLBACK"));
        if (wrote)
            return;
    } else {
        why = q.lastError();
        // Busy is another program writing: the file can be written.
        if ((why.nativeErrorCode().toInt() & 0xff) == 5)
            return;
    }
    throw TMhRegError(
        302, 2,
        QStringLiteral("数据库文件[%1]不能写入：%2").arg(mhhome::homePath("data/SingleDB.db"), why.text()));
}

// Brings the database up to the system definition; a no-op on an up-to-date one.
void ensureSystemDb(const std::shared_ptr<IReservoir> &pool, const QString &adminPassword, bool created)
{
    void *handle = nullptr;
    const TDllHandleGuard guard(handle);
    const auto ensure = LoadDllProcAs<TEnsureSystemDBProc>("schemakit.dll", "mdh_EnsureSystemDB", handle);
    if (!ensure) {
        // A new file without its tables cannot hold a session.
        if (created)
            raiseError(QStringLiteral("数据库结构库不可用[%1]").arg(DllFilePath("schemakit.dll")));
        qCWarning(lcCorehub) << "schemakit offers no mdh_EnsureSystemDB: the database is used as it is";
        return;
    }
    ensure(pool, adminPassword);
}

QByteArray readSystemModules(IDBExec &exec)
{
    const TClientDataSet ds =
        OpenDataSet(exec, QStringLiteral("Select XmlStm from s_sysconfig where Name = :Name"),
                    {{QStringLiteral(":Name"), SystemModuleRow}});
    if (ds.IsEmpty() || ds.AsString("XmlStm").isEmpty())
        throw TMhRegError(1, 2, QStringLiteral("系统模块定义不存在[%1]").arg(SystemModuleRow));
    const QByteArray bytes = UnscrambleXmlText(ds.AsString("XmlStm"), MhScrambleKey);
    QDomDocument doc;
    QString error;
    if (!mhgbk::readXml(bytes, doc, &error))
        throw TMhRegError(1, 2, QStringLiteral("系统模块定义不是有效的XML：%1").arg(error));
    return bytes;
}

void walkModules(QDomElement e, QList<QPair<QString, QDomElement>> &index)
{
    for (; !e.isNull(); e = e.nextSiblingElement()) {
        const QString id = e.attribute(QStringLiteral("MDSheetID"));
        if (!id.isEmpty())
            index.append({id, e});
        walkModules(e.firstChildElement(), index);
    }
}

} // namespace

TCorehub &TCorehub::Instance()
{
    // Never freed: exports may still be called while the process winds down.
    static TCorehub *const instance = new TCorehub;
    return *instance;
}

TCorehub::TState TCorehub::State() const
{
    QMutexLocker lock(&m_mutex);
    return m_state;
}

void TCorehub::setState(TState state)
{
    QMutexLocker lock(&m_mutex);
    m_state = state;
}

void TCorehub::requireLive() const
{
    if (State() == csEnded)
        throw TMhRegError(resSessionEnded, 2, CorehubResString(resSessionEnded));
}

void TCorehub::requireInitialised() const
{
    requireLive();
    if (State() == csLoaded)
        throw TMhRegError(1, 2, QStringLiteral("系统未初始化"));
}

TIniFile &TCorehub::requireIni() const
{
    requireLive();
    if (!m_ini)
        throw TMhRegError(1, 2, QStringLiteral("系统未初始化"));
    return *m_ini;
}

std::shared_ptr<IDBExec> TCorehub::Exec() const
{
    requireLive();
    QMutexLocker lock(&m_mutex);
    return m_exec;
}

std::shared_ptr<IReservoir> TCorehub::Pool() const
{
    requireLive();
    QMutexLocker lock(&m_mutex);
    return m_pool;
}

std::shared_ptr<IDBExec> TCorehub::SessionExec() const
{
    std::shared_ptr<IDBExec> exec = Exec();
    if (!exec)
        throw TMhRegError(1, 2, QStringLiteral("系统未初始化"));
    return exec;
}

int TCorehub::DBType() const
{
    std::shared_ptr<IReservoir> pool;
    {
        QMutexLocker lock(&m_mutex);
        pool = m_pool;
    }
    return pool ? pool->GetDBType() : dbtNone;
}

void TCorehub::openAppIni(quint8 loginType)
{
    const QString name = AppIniFileName(loginType);
    std::unique_ptr<TIniFile> &ini = m_inis[name];
    if (!ini)
        ini = std::make_unique<TIniFile>(name);
    m_ini = ini.get();
}

// The local file store writes into its folders but does not make them; without them a fresh stand-alone
// installation could store no document. A folder that cannot be made shows up as the store's own error.
void TCorehub::makeLocalStoreFolders()
{
    QString dir = m_ini->ReadString("Doc", "LocalDocDir", m_appPath + "LocalDoc/");
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (dir.isEmpty())
        dir = QDir::currentPath();
    for (const char *folder : {"CusDoc", "SysDoc", "MailAtt", "Report"}) {
        if (!QDir().mkpath(dir + QLatin1Char('/') + QLatin1String(folder)))
            qCWarning(lcCorehub).noquote() << "cannot make the store folder" << folder << "in" << dir;
    }
}

void TCorehub::releaseSession()
{
    std::shared_ptr<IReservoir> pool;
    std::shared_ptr<IDBExec> exec;
    std::shared_ptr<IRuleHandle> rules;
    {
        QMutexLocker lock(&m_mutex);
        pool.swap(m_pool);
        exec.swap(m_exec);
        rules.swap(m_ruleHandler);
        m_state = csLoaded;
    }
    // Nothing below may keep working on the session that is given up.
    SetSessionServices(nullptr);
    if (m_keepAlive)
        m_keepAlive->stop();
    clearUserRules();
    m_systemModules.clear();
    m_user = TUserInfo();
}

void TCorehub::clearUserRules()
{
    {
        QMutexLocker lock(&m_mutex);
        m_ruleHandler.reset();
    }
    m_userModules.clear();
    m_moduleIndex.clear();
    m_userModuleDoc = QDomDocument();
    m_queryDeptIds.clear();
    m_mgrDeptIds.clear();
    m_queryStorageIds.clear();
    m_queryUserIds.clear();
}

void TCorehub::InitGlobal(QObject *mainHwnd, quint8 loginType, quint8 execFlag)
{
    requireLive();
    if (loginType < 1 || loginType > 3)
        raiseError(QStringLiteral("不支持的登录类型[%1]").arg(loginType));
    releaseSession();
    // The new session may be another user's or another database's.
    TAppCache::Instance().Clear();
    m_mainHwnd = mainHwnd;
    m_caption = captionOf(loginType);
    m_appPath = mhhome::appHome() + QLatin1Char('/');
    m_loginType = loginType;

    if (loginType != 2 && !QFileInfo(m_appPath).isWritable())
        raiseError(QStringLiteral("应用程序目录[%1]不能写入").arg(m_appPath));
    openAppIni(loginType);
    if (AppIniStampDiffers(*m_ini))
        WriteMissingDefaults(*m_ini, loginType, m_appPath);
    m_lookAndFeel = quint8(m_ini->ReadInteger("Style", "LookAndFeel", 3));
    // Lists page by the setting of the session's kind: the options dialog writes the stand-alone count as
    // LcPageRowCount and the network one as RmPageRowCount. An ini without the stand-alone key (hand-written,
    // or older) pages by the other; a server whose ini an earlier build wrote lacks its key and would read
    // every list whole: it pages by the default its ini is now written with.
    const int remoteRows = m_ini->ReadInteger("DataBase", "RmPageRowCount", loginType == 3 ? 50 : -1);
    m_pageRowCount =
        loginType == 1 ? m_ini->ReadInteger("DataBase", "LcPageRowCount", remoteRows) : remoteRows;

    if (loginType == 1)
        makeLocalStoreFolders();
    const bool created = loginType == 1 && createStandaloneDb(m_startAsker);
    const std::shared_ptr<IReservoir> pool = connectPool();
    if (loginType == 1)
        requireWritable(*pool);
    // The stand-alone file and the server's database both get their system tables on a first start (and
    // what a newer build adds); a network client leaves that to its server.
    if (loginType != 2) {
        ensureSystemDb(pool, m_ini->ReadString("DataBase", "AdminPassword", QString()), created);
        // Once the database holds the administrator's hash, his first password has no use in the clear.
        m_ini->DeleteKey("DataBase", "AdminPassword");
    }
    std::shared_ptr<IDBExec> exec;
    if (loginType == 2)
        dh_GetRemoteDBExec(exec, pool, QString());
    else
        dh_GetLocalDBExec(exec, pool);
    exec->SetExecFlag(execFlag);
    // Read through the executor, so it comes from wherever the session's data lives; the application
    // server answers only once logged in.
    if (loginType != 2)
        m_systemModules = readSystemModules(*exec);

    {
        QMutexLocker lock(&m_mutex);
        m_pool = pool;
        m_exec = exec;
        m_state = csInitialised;
    }
    SetSessionServices(std::make_shared<THubServices>(*this));
}

std::shared_ptr<IReservoir> TCorehub::connectPool()
{
    std::shared_ptr<IReservoir> pool;
    if (m_loginType != 2) {
        // Every address leads to the same database here: nothing to fall back to.
        CreateReservoir(m_loginType, QString(), pool);
        testPool(*pool);
        return pool;
    }
    // A working alternative server address becomes the address of the next start and of the file store.
    try {
        CreateReservoir(m_loginType, QString(), pool);
        testPool(*pool);
        return pool;
    } catch (...) {
    }
    try {
        CreateReservoir(m_loginType, QStringLiteral("1"), pool);
        testPool(*pool);
        m_ini->WriteString("Connect", "RemoteHost", m_ini->ReadString("Connect", "RemoteHost1", QString()));
        m_ini->WriteString("Ftp", "FtpHost", m_ini->ReadString("Connect", "RemoteHost1", QString()));
        return pool;
    } catch (...) {
    }
    CreateReservoir(m_loginType, QStringLiteral("2"), pool);
    const TConnectionLock lock(*pool);
    const QString host = m_ini->ReadString("Connect", "RemoteHost2", QString());
    m_ini->WriteString("Connect", "RemoteHost", host);
    m_ini->WriteString("Ftp", "FtpHost", host);
    return pool;
}

void TCorehub::CreateReservoir(quint8 loginType, const QString &hostSuffix, std::shared_ptr<IReservoir> &pool)
{
    requireLive();
    TConnectionTemplate conn;
    quint8 dbType = dbtNone;
    switch (loginType) {
    case 1:
        conn.Provider = QStringLiteral("QSQLITE");
        conn.DataSource = mhhome::homePath("data/SingleDB.db");
        dbType = dbtLocal;
        break;
    case 3: {
        // The server's database; the built-in account is only the default of the settings.
        const TIniFile ini(AppIniFileName(3));
        conn.Provider = QStringLiteral("QMYSQL");
        conn.DataSource = ini.ReadString("DataBase", "DbHost", "127.0.0.1");
        conn.Port = ini.ReadInteger("DataBase", "DbPort", 3306);
        conn.UserID = ini.ReadString("DataBase", "DbUser", "root");
        conn.Password = ini.ReadString("DataBase", "DbPassword", "57392614");
        conn.DefaultDatabase = ini.ReadString("DataBase", "DbName", "mhm5");
        dbType = dbtMySql;
        break;
    }
    case 2: {
        // The suffix picks RemoteHost, RemoteHost1 or RemoteHost2.
        const TIniFile ini(AppIniFileName(2));
        conn.Provider = QStringLiteral("MhSvc.SvcRDM");
        // No built-in address: an alternative that is not set must fail, not reach this machine.
        conn.DataSource = ini.ReadString("Connect", "RemoteHost" + hostSuffix, QString());
        conn.Port = ini.ReadInteger("Connect", "RemotePort", 1118);
        conn.Intercept = ini.ReadBool("Connect", "Intercept", false);
        dbType = dbtMySql;
        break;
    }
    default:
        raiseError(QStringLiteral("登录类型[%1]没有可用的连接池").arg(loginType));
    }

    void *handle = nullptr;
    const char *factory = loginType == 2 ? "CreateSocketPool" : "CreateAdoPool";
    const auto create = LoadDllProcAs<TCreatePoolProc>("reservoir.dll", factory, handle);
    if (!create) {
        FreeDllHandle(handle);
        raiseError(QStringLiteral("连接池库不可用[%1]").arg(DllFilePath("reservoir.dll")));
    }
    keepLoaded(m_reservoirDll, handle);
    std::shared_ptr<IReservoir> made;
    create(made);
    made->SetDBType(dbType);
    made->SetConnectionTemplate(conn);
    made->SetOnError([weak = std::weak_ptr<IReservoir>(made)](const QString &) { poolError(weak.lock()); });
    made->SetActive(true);
    pool = made;
}

void TCorehub::CreateIniFile(quint8 loginType)
{
    requireLive();
    const QString appPath = mhhome::appHome() + QLatin1Char('/');
    // A running session keeps its own login type; the options dialog also restores defaults.
    if (State() == csLoaded) {
        m_appPath = appPath;
        m_loginType = loginType;
    }
    TIniFile ini(AppIniFileName(loginType));
    WriteDefaultIni(ini, loginType, appPath);
}

void TCorehub::InitAppDefIni()
{
    WriteDefaultIni(requireIni(), m_loginType, m_appPath);
}

void TCorehub::CheckAppIni()
{
    TIniFile &ini = requireIni();
    if (AppIniStampDiffers(ini))
        WriteMissingDefaults(ini, m_loginType, m_appPath);
}

void TCorehub::SetLookAndFeel(quint8 kind)
{
    TIniFile &ini = requireIni();
    m_lookAndFeel = kind;
    ini.WriteInteger("Style", "LookAndFeel", kind & 0x7F);
}

std::unique_ptr<ILoginHandle> TCorehub::newLoginHandler(TUserInfo &user)
{
    switch (m_loginType) {
    case 1:
    case 3:
        return std::make_unique<TLocalLogin>(*this, user);
    case 2:
        return std::make_unique<TRemoteLogin>(*this, user);
    default:
        return nullptr;
    }
}

bool TCorehub::Login(const QString &loginName, const QString &pwd)
{
    try {
        requireInitialised();
        const std::unique_ptr<ILoginHandle> handler = newLoginHandler(m_user);
        if (!handler || !handler->Login(loginName, pwd))
            return false;
        // A second login may be another user's: his layouts, phrases and visible users are read anew.
        TAppCache::Instance().Clear();
        try {
            if (m_loginType == 2)
                m_systemModules = readSystemModules(*SessionExec());
            loadUserRules();
        } catch (...) {
            // Without its rights the login did not happen, on the server neither.
            if (m_loginType == 2 && !m_user.UserKey.isEmpty()) {
                try {
                    handler->Logout(m_user.UserKey);
                } catch (...) {
                }
                SessionExec()->SetUserKey(QString());
            }
            m_user = TUserInfo();
            clearUserRules();
            setState(csInitialised);
            throw;
        }
        setState(csLoggedIn);
        // Only a complete session is kept alive.
        StartKeepAlive(m_loginType == 2);
        return true;
    } catch (const TMhRegError &e) {
        // The program shows it: a box of the library's own would block a client without a screen.
        throw TMhRegError(e.Code(), e.Kind(), LoginErrorText(e.Code(), e.Message()));
    }
}

int TCorehub::Logout(const QString &key)
{
    requireLive();
    const std::unique_ptr<ILoginHandle> handler = newLoginHandler(m_user);
    if (!handler)
        return 0;
    const int result = handler->Logout(key);
    if (m_keepAlive)
        m_keepAlive->stop();
    if (State() == csLoggedIn)
        setState(csInitialised);
    return result;
}

int TCorehub::ChangePwe(const QString &oldPwd, const QString &newPwd)
{
    requireLive();
    if (State() != csLoggedIn)
        return 0;
    const std::unique_ptr<ILoginHandle> handler = newLoginHandler(m_user);
    if (!handler)
        return 0;
    const int result = handler->ChangePwd(oldPwd, newPwd, m_user.ID);
    // The record holds the password the user now has (the designer is started with it).
    if (result != 0)
        m_user.Password = newPwd;
    return result;
}

int TCorehub::SvcIdalLogin(const QString &loginName, const QString &pwd, TUserInfo &user)
{
    requireInitialised();
    return TLocalLogin(*this, user).Login(loginName, pwd) ? 1 : 0;
}

int TCorehub::SvcIdalChangePwe(const QString &oldPwd, const QString &newPwd, const QString &userId)
{
    requireInitialised();
    TUserInfo unused;
    return TLocalLogin(*this, unused).ChangePwd(oldPwd, newPwd, userId);
}

void TCorehub::loadUserRules()
{
    void *handle = nullptr;
    const auto getHandler = LoadDllProcAs<TBsGetRuleHandlerProc>("business.dll", "bs_GetRuleHandler", handle);
    if (!getHandler) {
        FreeDllHandle(handle);
        qCWarning(lcCorehub) << "business offers no bs_GetRuleHandler: the user gets no module rights";
        clearUserRules();
        return;
    }
    keepLoaded(m_businessDll, handle);
    std::shared_ptr<IRuleHandle> handler;
    getHandler(handler);
    if (!handler)
        throw TMhRegError(1, 2, QStringLiteral("业务库没有提供权限处理器"));

    QDomDocument check;
    QString error;
    if (!mhgbk::readXml(m_systemModules, check, &error))
        throw TMhRegError(1, 2, QStringLiteral("系统模块定义不是有效的XML：%1").arg(error));
    handler->LoadRules();
    QByteArray userModules;
    handler->SaveUserModules(userModules);
    indexModules(userModules);
    m_userModules = userModules;
    handler->GetQueryDeptIds(m_queryDeptIds);
    handler->GetQueryStorageIds(m_queryStorageIds);
    handler->GetQueryUserIds(m_queryUserIds);
    handler->GetMgrDeptIds(m_mgrDeptIds);
    QMutexLocker lock(&m_mutex);
    m_ruleHandler = handler;
}

void TCorehub::indexModules(const QByteArray &stream)
{
    QDomDocument doc;
    QString error;
    if (!mhgbk::readXml(stream, doc, &error))
        throw TMhRegError(1, 2, QStringLiteral("用户模块定义不是有效的XML：%1").arg(error));
    QList<QPair<QString, QDomElement>> index;
    walkModules(doc.documentElement().firstChildElement(), index);
    m_userModuleDoc = doc;
    m_moduleIndex = index;
}

QDomElement TCorehub::ModuleXmlNd(const QString &mdSheetId) const
{
    for (const QPair<QString, QDomElement> &entry : m_moduleIndex) {
        if (entry.first.compare(mdSheetId, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return QDomElement();
}

void TCorehub::StartKeepAlive(bool enabled)
{
    if (!m_keepAlive) {
        m_keepAlive = new QTimer;
        QObject::connect(m_keepAlive, &QTimer::timeout, m_keepAlive, [this] { KeepAliveTimer(); });
    }
    m_keepAlive->setInterval(KeepAliveInterval);
    if (enabled)
        m_keepAlive->start();
    else
        m_keepAlive->stop();
}

bool TCorehub::refreshSession()
{
    void *handle = nullptr;
    const auto refresh = LoadDllProcAs<TCfRefashSvcProc>("synclib.dll", "cf_RefashSvc", handle);
    if (!refresh) {
        FreeDllHandle(handle);
        qCWarning(lcCorehub) << "synclib offers no cf_RefashSvc: the session cannot be kept alive";
        return false;
    }
    keepLoaded(m_synclibDll, handle);
    // A timer slot must not throw into the event loop; a check that raises has failed.
    try {
        return refresh();
    } catch (const std::exception &e) {
        qCWarning(lcCorehub) << "session check failed:" << e.what();
    } catch (...) {
        qCWarning(lcCorehub) << "session check failed";
    }
    return false;
}

void TCorehub::KeepAliveTimer()
{
    if (State() == csEnded || refreshSession())
        return;
    if (m_keepAlive)
        m_keepAlive->stop();
    EndSession(resSessionEnded);
}

void TCorehub::EndSession(int reason)
{
    std::shared_ptr<IReservoir> pool;
    std::shared_ptr<IDBExec> exec;
    std::shared_ptr<IRuleHandle> rules;
    {
        QMutexLocker lock(&m_mutex);
        if (m_state == csEnded)
            return;
        m_state = csEnded;
        pool.swap(m_pool);
        rules.swap(m_ruleHandler);
        exec.swap(m_exec);
    }
    if (m_keepAlive)
        m_keepAlive->stop();
    pool.reset();
    rules.reset();
    exec.reset();
    QObject *window = m_mainHwnd ? m_mainHwnd.data() : QCoreApplication::instance();
    mhPostMessage(window, WM_FRM_CLOSE, reason, 0);
    // What belonged to the session goes; the objects callers may hold stay.
    clearUserRules();
    m_systemModules.clear();
    m_user = TUserInfo();
}
