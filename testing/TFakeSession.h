#pragma once

// A session for tests that do not start corehub: what the libraries below corehub read from the session,
// set by the test itself.

#include "ISessionServices.h"

#include <QHash>
#include <QList>
#include <functional>
#include <memory>

class TFakeSession : public ISessionServices
{
public:
    std::shared_ptr<IDBExec> Executor;
    std::shared_ptr<IReservoir> SessionPool;
    // Makes the pools of CreateReservoir; none when unset.
    std::function<std::shared_ptr<IReservoir>(quint8 loginType)> PoolFactory;
    std::shared_ptr<IAppCache> Cache;
    int Dialect = dbtNone;
    int Login = 0;
    int PageRows = -1;
    TUserInfo User;
    QByteArray Modules;
    // The user's module elements by MDSheetID in lower case.
    QHash<QString, QDomElement> UserModules;
    std::unique_ptr<TIniFile> Ini;
    QObject *Window = nullptr;
    // The notices shown, oldest first.
    QList<QDomDocument> Notices;

    std::shared_ptr<IDBExec> DbExec() override;
    std::shared_ptr<IReservoir> Pool() override { return SessionPool; }
    std::shared_ptr<IReservoir> CreateReservoir(quint8 loginType) override;
    std::shared_ptr<IAppCache> AppCache() override;
    int DBType() override { return Dialect; }
    int LoginType() override { return Login; }
    int PageRowCount() override { return PageRows; }
    TUserInfo &CurrUser() override { return User; }
    const QByteArray &SystemModules() override { return Modules; }
    QDomElement ModuleXmlNd(const QString &mdSheetId) override
    {
        return UserModules.value(mdSheetId.toLower());
    }
    TIniFile &AppIni() override;
    QObject *MainWindow() override { return Window; }
    void ShowNotice(const QDomDocument &msg, QObject *) override { Notices.append(msg); }
};

namespace mhtest
{

// The test program's one fake session, registered (again) by every call and reset by none: a test that
// clears the registration gets it back with its earlier state.
TFakeSession &fakeSession();

// The fake session's dialect and page size for one scope; the earlier ones come back after it.
class TDialectScope
{
public:
    TDialectScope(int dbType, int pageRows);
    ~TDialectScope();
    TDialectScope(const TDialectScope &) = delete;
    TDialectScope &operator=(const TDialectScope &) = delete;

private:
    int m_dbType;
    int m_pageRows;
};

// The fake session's executor for one scope; the earlier one comes back after it.
class TExecScope
{
public:
    explicit TExecScope(std::shared_ptr<IDBExec> exec);
    ~TExecScope();
    TExecScope(const TExecScope &) = delete;
    TExecScope &operator=(const TExecScope &) = delete;

private:
    std::shared_ptr<IDBExec> m_previous;
};

} // namespace mhtest
