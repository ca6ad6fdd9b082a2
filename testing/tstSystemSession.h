#pragma once

// A logged-in session of corehub on a new system database, as a client starts it: the stand-alone SQLite
// file of a fresh application home (login type 1), or a fresh database on the harness's MariaDB (login
// type 3), logged in as the administrator.

#include "corehub.h"
#include "mdhSystemDb.h"
#include "mhAppHome.h"
#include "mhDataSet.h"
#include "mhLoader.h"
#include "mhMsgBox.h"
#include "mhTestServers.h"
#include "tstPoolBackends.h"
#include "tstSheets.h"
#include "umhInfo.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>
#include <string>

namespace tstsystem
{

// Starts the session with that application window; empty text on success, otherwise what went wrong.
inline QString startSession(TBackend backend, const mhtest::ServerInfo &maria, QObject *window = nullptr)
{
    mhhome::setProgramDir(mhtest::binDir());
    SetMsgBoxHook([](QWidget *, const QString &, const QString &, int, QMessageBox::StandardButtons) {
        return int(QMessageBox::Ok);
    });
    try {
        if (backend == TBackend::Sqlite) {
            QFile::remove(mhhome::homePath("data/SingleDB.db"));
            ag_InitGlobal(window, 1, 0);
        } else {
            const QString name = mhtest::freshMariaDatabase(
                QStringLiteral("hub_") + QUuid::createUuid().toString(QUuid::Id128).left(12));
            mhtest::writeServerIni(maria, name);
            std::shared_ptr<IReservoir> pool;
            ag_CreateReservoir(pool, 3);
            void *handle = nullptr;
            const TDllHandleGuard guard(handle);
            const auto ensure =
                LoadDllProcAs<TEnsureSystemDBProc>("schemakit.dll", "mdh_EnsureSystemDB", handle);
            if (!ensure)
                return QStringLiteral("no mdh_EnsureSystemDB");
            ensure(pool, QString());
            pool.reset();
            ag_InitGlobal(window, 3, 0);
        }
        if (!ag_Login(QStringLiteral("Admin"), QString()))
            return QStringLiteral("login refused");
    } catch (const TMhRegError &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    }
    return QString();
}

// The same for a test body: call with ASSERT_NO_FATAL_FAILURE. Skips when MariaDB is asked for and not
// running.
inline void requireSession(TBackend backend, QObject *window)
{
    mhtest::ServerInfo maria;
    if (backend == TBackend::Maria)
        MHTEST_REQUIRE_SERVER("mariadb", maria);
    ASSERT_EQ(startSession(backend, maria, window), QString());
}

inline std::shared_ptr<IDBExec> exec()
{
    std::shared_ptr<IDBExec> e;
    ag_DbExec(e);
    return e;
}

// Runs one statement with positional values bound to :P0, :P1, ...
inline int execSql(const QString &sql, const QVariantList &values = {})
{
    TSqlInfo s(sql);
    for (int i = 0; i < values.size(); ++i)
        s.GetParams()->Add(QStringLiteral(":P%1").arg(i), values.at(i));
    return exec()->ExecSql(s);
}

inline TClientDataSet query(const QString &sql, const QVariantList &values = {})
{
    TSqlInfo s(sql);
    for (int i = 0; i < values.size(); ++i)
        s.GetParams()->Add(QStringLiteral(":P%1").arg(i), values.at(i));
    QVariant data;
    exec()->OpenQuery(s, data);
    TClientDataSet ds;
    ds.SetData(data);
    ds.First();
    return ds;
}

// The fields of a read row as text, numbers as their shortest text whatever scale the engine reads them with.
inline QStringList rowTexts(const TClientDataSet &ds, int row, const QStringList &fields)
{
    QStringList out;
    for (const QString &field : fields) {
        const QString text = TClientDataSet::ValueText(ds.RowValue(row, ds.FieldIndex(field)));
        bool number = false;
        const double d = text.toDouble(&number);
        out << (number ? QString::number(d) : text);
    }
    return out;
}

// Logs in as a new user "clerk" (password empty) of a department of its own with no right group, so
// every right check fails for him, with the given customer-field settings. True once logged in.
inline bool loginAsClerk(const QString &customerField = QString())
{
    const QString org = QUuid::createUuid().toString().toUpper();
    const QString &top = tstsheets::TopOrg;
    if (execSql(
            QStringLiteral("insert into s_org (ID, Code, Caption, Actived, ParentID, ParentNo, TreeLevel, "
                           "OrgDefRuleGroupID) values (:P0, 'BM902', :P1, 1, :P2, :P3, 1, '')"),
            {org, QStringLiteral("门店"), top, top + "," + org + ","}) != 1)
        return false;
    if (execSql(QStringLiteral(
                    "insert into s_user (ID, Code, Name, LoginName, Pwd, Actived, SuperUser, "
                    "OwnerOrgID, CustomerField) values (:P0, '0902', :P1, 'clerk', '', 1, 0, :P2, :P3)"),
                {QUuid::createUuid().toString().toUpper(), QStringLiteral("店员"), org, customerField}) != 1)
        return false;
    return ag_Login(QStringLiteral("clerk"), QString());
}

// The fixture of the tests on both engines.
class TSessionTest : public ::testing::TestWithParam<TBackend>
{
protected:
    void SetUp() override
    {
        mhtest::ServerInfo maria;
        if (GetParam() == TBackend::Maria)
            MHTEST_REQUIRE_SERVER("mariadb", maria);
        ASSERT_EQ(startSession(GetParam(), maria), QString());
    }
    void TearDown() override { SetMsgBoxHook(nullptr); }
};

} // namespace tstsystem
