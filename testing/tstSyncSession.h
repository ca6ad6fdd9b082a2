#pragma once

// A session for the schema and synchronisation tests: the session's pool and executor on one engine, and
// further pools made from the same settings, as corehub's session offers them to synclib and schemakit.

#include "TFakeSession.h"
#include "mhDataSet.h"
#include "tablegate.h"
#include "tstPoolBackends.h"
#include "umhInfo.h"

#include <QMap>

inline quint8 loginTypeOf(TBackend b)
{
    return b == TBackend::Sqlite ? 1 : 2;
}

// Installs a session of login type `sessionType` whose pool is the database of that type; pools for the
// other login types come from `templates` as well.
inline void installSession(quint8 sessionType, const QMap<quint8, TConnectionTemplate> &templates)
{
    TFakeSession &s = mhtest::fakeSession();
    s.Login = sessionType;
    s.User.UserKey = QStringLiteral("test-key");
    auto dbTypeFor = [](quint8 loginType) -> quint8 { return loginType == 1 ? dbtLocal : dbtMySql; };
    s.SessionPool = newPool(templates.value(sessionType), dbTypeFor(sessionType));
    dh_GetLocalDBExec(s.Executor, s.SessionPool);
    s.PoolFactory = [templates, dbTypeFor](quint8 loginType) -> std::shared_ptr<IReservoir> {
        if (!templates.contains(loginType))
            return nullptr;
        return newPool(templates.value(loginType), dbTypeFor(loginType));
    };
}

// Ends the session installSession set up.
inline void endSession()
{
    mhtest::fakeSession() = TFakeSession();
}

inline std::unique_ptr<TSqlInfo> sql(const QString &text)
{
    return std::make_unique<TSqlInfo>(text);
}

inline TClientDataSet openRows(IDBExec &exec, const QString &text)
{
    QVariant data;
    exec.OpenQuery(*sql(text), data);
    TClientDataSet ds;
    ds.SetData(data);
    return ds;
}
