#pragma once

// The two engines every database test runs on: the stand-alone SQLite file in the application home and
// the harness's MariaDB.

#include "IReservoir.h"
#include "mhAppHome.h"
#include "mhLoader.h"
#include "mhTestServers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>
#include <string>

enum class TBackend { Sqlite, Maria };

inline std::string backendName(const ::testing::TestParamInfo<TBackend> &info)
{
    return info.param == TBackend::Sqlite ? "sqlite" : "mariadb";
}

// The stand-alone database file, present and empty.
inline TConnectionTemplate sqliteTemplate()
{
    const QString path = mhhome::homePath("data/SingleDB.db");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::ReadWrite))
        f.resize(0);
    TConnectionTemplate t;
    t.Provider = "QSQLITE";
    t.DataSource = path;
    return t;
}

// A database of this test process on the harness's MariaDB.
inline TConnectionTemplate mariaTemplate(const mhtest::ServerInfo &info)
{
    TConnectionTemplate t;
    t.Provider = "QMYSQL";
    t.DataSource = info.host;
    t.Port = info.port;
    t.UserID = info.user;
    t.Password = info.password;
    t.DefaultDatabase =
        mhtest::freshMariaDatabase("mhtest_pool_" + QString::number(QCoreApplication::applicationPid()));
    return t;
}

// Runs one statement on a connection of the pool, values bound in their order; the query, to read from.
inline QSqlQuery execOnPool(IReservoir &pool, const QString &sql, const QVariantList &values = {})
{
    TConnectionLock lock(pool);
    QSqlQuery q(static_cast<TAdoConnection *>(lock.Connection())->Database());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return q;
}

// A pool made as corehub makes it: the factory looked up by name, template, dialect, active.
inline std::shared_ptr<IReservoir> newPool(const TConnectionTemplate &t, quint8 dbType)
{
    mhhome::setProgramDir(mhtest::binDir());
    void *handle = nullptr; // the library stays loaded, as corehub keeps it
    const auto create = LoadDllProcAs<TCreatePoolProc>("reservoir.dll", "CreateAdoPool", handle);
    if (!create)
        return nullptr;
    std::shared_ptr<IReservoir> pool;
    create(pool);
    pool->SetConnectionTemplate(t);
    pool->SetDBType(dbType);
    pool->SetActive(true);
    return pool;
}

inline quint8 dbTypeOf(TBackend b)
{
    return b == TBackend::Sqlite ? dbtLocal : dbtMySql;
}

// Fills `tmpl` for the fixture's backend; skips (or fails under CI) when MariaDB is not running.
#define MHTEST_BACKEND_TEMPLATE(backend, tmpl)                                                               \
    do {                                                                                                     \
        if ((backend) == TBackend::Maria) {                                                                  \
            mhtest::ServerInfo info_;                                                                        \
            MHTEST_REQUIRE_SERVER("mariadb", info_);                                                         \
            (tmpl) = mariaTemplate(info_);                                                                   \
            ASSERT_FALSE((tmpl).DefaultDatabase.isEmpty());                                                  \
        } else {                                                                                             \
            (tmpl) = sqliteTemplate();                                                                       \
        }                                                                                                    \
    } while (0)
