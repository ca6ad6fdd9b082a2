// A client process in a network session through the application server, and the same record work in a
// stand-alone session: both must behave alike.
#include "tstServerProcess.h"

#include "IReservoir.h"
#include "ISessionServices.h"
#include "TIniFile.h"
#include "corehub.h"
#include "mhAppHome.h"
#include "mhDataSet.h"
#include "mhMsgBox.h"
#include "mhWire.h"
#include "schemakit.h"
#include "synclib.h"
#include "tablegate.h"
#include "uCodeRuleHd.h"
#include "umhInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QDomDocument>
#include <QSet>
#include <QThread>
#include <QUuid>
#include <atomic>
#include <gtest/gtest.h>
#include <mhTestServers.h>
#include <thread>

namespace
{

// Passed to the server at its start and written to the client's settings too, so the same login
// works in each session kind.
const QString AdminPwd = QStringLiteral("Adm-1");

// NetworkCompressed differs from Network just in the client's Intercept setting.
enum class TSessionKind { Standalone, Network, NetworkCompressed };

// The result becomes the end of a test's name, where GoogleTest accepts letters, digits and
// underscores but no blanks or dashes.
std::string kindName(TSessionKind k)
{
    switch (k) {
    case TSessionKind::Standalone:
        return "Standalone";
    case TSessionKind::Network:
        return "Network";
    default:
        return "NetworkCompressed";
    }
}

// Builds a name such as aps_recordtest_writesandlistsrecords_network: the slash before a
// parameter's name is replaced by an underscore, and the cut at 60 stays under MariaDB's limit of
// 64 characters.
QString testDatabaseName()
{
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name = QStringLiteral("aps_%1_%2").arg(info->test_suite_name(), info->name()).toLower();
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
    return name.left(60);
}

// Sets up the test process itself as a client; the server has its own settings file in a home of
// its own. The administrator's password is there for the stand-alone session, which has no server
// to get it from.
void writeClientIni(quint16 port, bool intercept)
{
    TIniFile ini(mhhome::homePath("mhClient.ini"));
    ini.WriteString("Version", "CopyRight", "MuheSoft");
    ini.WriteString("Connect", "RemoteHost", "127.0.0.1");
    ini.WriteInteger("Connect", "RemotePort", port);
    ini.WriteBool("Connect", "Intercept", intercept);
    ini.WriteString("DataBase", "AdminPassword", AdminPwd);
}

// Gives the executor of whichever session was started last, so one test body runs unchanged
// against the local database and through the server.
std::shared_ptr<IDBExec> sessionExec()
{
    std::shared_ptr<IDBExec> exec;
    ag_DbExec(exec);
    return exec;
}

TClientDataSet query(const QString &sqlText, const QString &id = QString())
{
    TSqlInfo sql(sqlText);
    // Tests for null and not for empty: leaving the argument out binds nothing, while an empty ID
    // is still bound and compared.
    if (!id.isNull())
        sql.GetParams()->Add(QStringLiteral(":ID"), id);
    QVariant data;
    sessionExec()->OpenQuery(sql, data);
    TClientDataSet ds;
    ds.SetData(data);
    return ds;
}

// The caller has to take over the statement: tests either add it to a TSqlInfoList or wrap it in a
// unique_ptr. An empty QVariant is stored as a database null.
TSqlInfo *insertRow(const QString &id, const QVariant &name, const QVariant &qty)
{
    auto *sql = new TSqlInfo(QStringLiteral("insert into t_wire (ID, Name, Qty) values (:ID, :Name, :Qty)"));
    sql->GetParams()->Add(QStringLiteral(":ID"), id);
    sql->GetParams()->Add(QStringLiteral(":Name"), name);
    sql->GetParams()->Add(QStringLiteral(":Qty"), qty);
    return sql;
}

// Common ground for the session tests: it silences message boxes, and StartNetwork brings up a
// server and logs a client in. The server is a member, so its process ends with each test.
class SessionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mhhome::setProgramDir(mhtest::binDir());
        // A real box would wait for a click, and no one is there to give it.
        SetMsgBoxHook(
            [](QWidget *, const QString &, const QString &, int, QMessageBox::StandardButtons) { return 0; });
    }
    // Also drops a hook that a test installed itself, which may hold a reference to one of that
    // test's local variables.
    void TearDown() override { SetMsgBoxHook(nullptr); }

    // A logged-in network session as the administrator.
    void StartNetwork(bool intercept = false)
    {
        // A failed assertion or a skip leaves just this helper, not the calling test. Callers
        // therefore have to test HasFatalFailure and IsSkipped before they go on.
        mhtest::ServerInfo maria;
        MHTEST_REQUIRE_SERVER("mariadb", maria);
        ASSERT_EQ(server.Start(testDatabaseName(), AdminPwd), QString());
        writeClientIni(server.Port(), intercept);
        // Must follow the server's start and the settings, because starting a network session
        // already contacts the server. The second argument is the session kind: 1 stand-alone, 2
        // network client, 3 the application server itself.
        ag_InitGlobal(nullptr, 2, 0);
        ASSERT_TRUE(ag_Login(QStringLiteral("Admin"), AdminPwd));
    }

    TServerProcess server;
};

// Runs each record test in all three session kinds on a newly made table t_wire, which is how a
// difference between local and remote work shows up.
class RecordTest : public SessionFixture, public ::testing::WithParamInterface<TSessionKind>
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        if (GetParam() == TSessionKind::Standalone) {
            // A database left by an earlier test would bring its own data and password, so the
            // stand-alone session starts without one.
            QFile::remove(mhhome::homePath("data/SingleDB.db"));
            // Port 1 is just a filler, as a stand-alone session works on its local file.
            writeClientIni(1, false);
            ag_InitGlobal(nullptr, 1, 0);
            ASSERT_TRUE(ag_Login(QStringLiteral("Admin"), AdminPwd));
        } else {
            StartNetwork(GetParam() == TSessionKind::NetworkCompressed);
            // Without a session the statements below would fail too and hide the real reason.
            if (HasFatalFailure() || IsSkipped())
                return;
        }
        // The server's test database is new, but the drop makes the setup independent of what the
        // session's database already holds.
        sessionExec()->ExecSql(TSqlInfo(QStringLiteral("drop table if exists t_wire")));
        sessionExec()->ExecSql(TSqlInfo(QStringLiteral(
            "create table t_wire (ID varchar(40) not null primary key, Name varchar(50), Qty int)")));
    }
};

} // namespace

TEST_P(RecordTest, WritesAndListsRecords)
{
    // Held by a unique_ptr because this statement goes to ExecSql directly and no list takes it
    // over.
    const std::unique_ptr<TSqlInfo> insert(insertRow(QStringLiteral("A1"), QStringLiteral("北京客户"), 7));
    EXPECT_EQ(sessionExec()->ExecSql(*insert), 1);
    const std::unique_ptr<TSqlInfo> nulls(insertRow(QStringLiteral("A2"), QVariant(), QVariant()));
    EXPECT_EQ(sessionExec()->ExecSql(*nulls), 1);

    TSqlInfo update(QStringLiteral("update t_wire set Qty = Qty + 1 where ID = :ID"));
    update.GetParams()->Add(QStringLiteral(":ID"), QStringLiteral("none"));
    // A statement that matches no row succeeds with 0, which callers must be able to tell from an
    // error.
    EXPECT_EQ(sessionExec()->ExecSql(update), 0);

    TClientDataSet ds = query(QStringLiteral("select ID, Name, Qty from t_wire order by ID"));
    ASSERT_EQ(ds.RecordCount(), 2);
    ds.First();
    EXPECT_EQ(ds.AsString("Name"), "北京客户");
    EXPECT_EQ(ds.AsInteger("Qty"), 7);
    ds.Next();
    // Nulls have to survive the trip as nulls and not turn into an empty text or 0.
    EXPECT_TRUE(ds.FieldValue("Name").isNull());
    EXPECT_TRUE(ds.FieldValue("Qty").isNull());

    EXPECT_TRUE(sessionExec()->GetServerTime().isValid());
}

TEST_P(RecordTest, TransactionIsAllOrNothing)
{
    TSqlInfoList ok;
    ok.Add(insertRow(QStringLiteral("B1"), QStringLiteral("甲"), 1));
    ok.Add(insertRow(QStringLiteral("B2"), QStringLiteral("乙"), 2));
    // The 1 means success and is no row count: two rows are inserted here.
    EXPECT_EQ(sessionExec()->ExecTransaction(ok), 1);

    TSqlInfoList failing;
    // B3 is valid by itself and comes first, so it has been inserted by the time the second B1
    // breaks the primary key. That the table still holds two rows afterwards shows that B3 was
    // rolled back.
    failing.Add(insertRow(QStringLiteral("B3"), QStringLiteral("丙"), 3));
    failing.Add(insertRow(QStringLiteral("B1"), QStringLiteral("重复"), 4));
    EXPECT_EQ(ErrorCodeOf([&] { sessionExec()->ExecTransaction(failing); }), 302);

    EXPECT_EQ(query(QStringLiteral("select ID from t_wire")).RecordCount(), 2);
    EXPECT_EQ(
        query(QStringLiteral("select ID from t_wire where ID = :ID"), QStringLiteral("B3")).RecordCount(), 0);
}

TEST_P(RecordTest, RefusedWriteRaisesTheDatabasesReason)
{
    const std::unique_ptr<TSqlInfo> insert(insertRow(QStringLiteral("D1"), QStringLiteral("甲"), 1));
    ASSERT_EQ(sessionExec()->ExecSql(*insert), 1);
    try {
        // The same statement again, so D1 meets the primary key. Reaching the next line would mean
        // that the error got lost on the way.
        sessionExec()->ExecSql(*insert);
        ADD_FAILURE() << "a refused insert was reported as done";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 302);
        // The wording belongs to the database: one names the duplicate value, the other the
        // column. Either shows that its own reason came through.
        EXPECT_TRUE(e.Message().contains("D1") || e.Message().contains("t_wire.ID")) << e.Message().toStdString();
    }
}

// A rule whose counter row is missing: the first draw makes the row, so numbers go on from there,
// also when several threads of the client draw at once.
TEST_P(RecordTest, DrawsOnAFreshRuleCountFromOne)
{
    // Builds a rule with a single six-digit serial part. The rule gets a new ID with each call and
    // the part gets the given one, so documents built with the same GUID draw from the same
    // counter.
    const auto partOf = [](QDomDocument &doc, const QString &guid) {
        QDomElement rule = doc.createElement("CodeRule");
        rule.setAttribute("GuidStr", QUuid::createUuid().toString().toUpper());
        doc.appendChild(rule);
        QDomElement part = doc.createElement("Part");
        part.setAttribute("CodeRlType", "流水号");
        part.setAttribute("NumLength", "6");
        part.setAttribute("GuidStr", guid);
        rule.appendChild(part);
        return part;
    };
    const QString fresh = QUuid::createUuid().toString().toUpper();
    QDomDocument doc;
    const QDomElement part = partOf(doc, fresh);
    QString first, second;
    TCodeRuleHd::GetSerialNumber(part, false, first);
    TCodeRuleHd::GetSerialNumber(part, false, second);
    EXPECT_EQ(first, "000001");
    EXPECT_EQ(second, "000002");

    constexpr int Threads = 4;
    constexpr int Draws = 10;
    const QString shared = QUuid::createUuid().toString().toUpper();
    // Sized before the threads start, and each thread writes to its own element alone, so no lock
    // is needed.
    std::vector<QStringList> got(Threads);
    std::vector<std::string> errors(Threads);
    {
        std::vector<std::thread> drawers;
        for (int t = 0; t < Threads; ++t)
            drawers.emplace_back([&, t] {
                // Each thread builds its own document, because Qt's DOM classes must not be shared
                // between threads without locking.
                QDomDocument own;
                const QDomElement p = partOf(own, shared);
                try {
                    for (int i = 0; i < Draws; ++i) {
                        QString text;
                        TCodeRuleHd::GetSerialNumber(p, false, text);
                        got[t].append(text);
                    }
                } catch (const std::exception &e) {
                    // An exception leaving a std::thread would end the whole program, so its text
                    // is kept and compared after the join.
                    errors[t] = e.what();
                }
            });
        // The results may be read once all threads have ended.
        for (std::thread &t : drawers)
            t.join();
    }
    // The set drops duplicates, so 4 threads with 10 draws each must leave 40 entries; a number
    // handed out twice would leave fewer.
    QSet<QString> all;
    for (int t = 0; t < Threads; ++t) {
        EXPECT_EQ(errors[t], "");
        all.unite(QSet<QString>(got[t].begin(), got[t].end()));
    }
    EXPECT_EQ(all.size(), Threads * Draws);
    EXPECT_TRUE(all.contains("000001"));
    // 40 padded to six digits is "000040", the highest number expected when counting starts at 1.
    EXPECT_TRUE(all.contains(QString::number(Threads * Draws).rightJustified(6, '0')));
}

// With the empty prefix a test is called RecordTest.WritesAndListsRecords/Network, for example.
INSTANTIATE_TEST_SUITE_P(, RecordTest,
                         ::testing::Values(TSessionKind::Standalone, TSessionKind::Network,
                                           TSessionKind::NetworkCompressed),
                         [](const auto &info) { return kindName(info.param); });

TEST_F(SessionFixture, NetworkLoginPasswordKeepAliveAndLogout)
{
    StartNetwork();
    if (HasFatalFailure() || IsSkipped())
        return;
    const QString key = ag_CurrUser()->UserKey;
    // The server cuts the first 64 characters from a provider's command text as the key, so this
    // length is part of the protocol.
    EXPECT_EQ(key.size(), 64);
    EXPECT_EQ(ag_CurrUser()->LoginType, 2);
    EXPECT_EQ(ag_CurrUser()->LoginName.compare("Admin", Qt::CaseInsensitive), 0);
    EXPECT_FALSE(ag_SysMdStrm()->isEmpty());
    EXPECT_EQ(SessionServices()->CurrUser().UserKey, key);
    EXPECT_TRUE(cf_RefashSvc());

    // A wrong old password is answered with 0 and raises nothing. The right one that follows shows
    // that the failed try changed nothing.
    EXPECT_EQ(ag_ChangePwe(QStringLiteral("wrong"), QStringLiteral("Neu-2")), 0);
    EXPECT_EQ(ag_ChangePwe(AdminPwd, QStringLiteral("Neu-2")), 1);

    EXPECT_EQ(ag_Logout(key), 1);
    EXPECT_FALSE(cf_RefashSvc());
    // Talks to the server directly with the old key, so the refusal is seen to come from the
    // server and not from the client's own state after logout.
    const std::shared_ptr<IReservoir> pool = ServerPool(server.Port());
    const QCborArray select{mhwire::SqlInfoToCbor(TSqlInfo(QStringLiteral("select ID from s_user")))};
    EXPECT_EQ(ErrorCodeOf([&] { mhwire::CallServer(*pool, QStringLiteral("OpenQuery"), key, select); }), 204);

    ag_InitGlobal(nullptr, 2, 0);
    // Refused by the server: raised for the program to show, never a box of corehub's own (which
    // would block a client without a screen).
    bool boxShown = false;
    // Replaces the fixture's silent hook to record whether a box was asked for. It refers to the
    // local boxShown and is removed in TearDown.
    SetMsgBoxHook([&boxShown](QWidget *, const QString &, const QString &, int, QMessageBox::StandardButtons) {
        boxShown = true;
        return 0;
    });
    try {
        ag_Login(QStringLiteral("Admin"), AdminPwd);
        ADD_FAILURE() << "the old password logged in";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 11105);
        EXPECT_EQ(e.Message(), "错误的用户名或密码");
    }
    EXPECT_FALSE(boxShown);
    EXPECT_TRUE(ag_Login(QStringLiteral("Admin"), QStringLiteral("Neu-2")));
    // A new login must bring a new key and not revive the one that was logged out.
    EXPECT_NE(ag_CurrUser()->UserKey, key);
}

TEST_F(SessionFixture, ForgedKeysAndTokensAreRefused)
{
    mhtest::ServerInfo maria;
    MHTEST_REQUIRE_SERVER("mariadb", maria);
    ASSERT_EQ(server.Start(testDatabaseName(), AdminPwd), QString());
    const std::shared_ptr<IReservoir> pool = ServerPool(server.Port());
    const QCborArray select{mhwire::SqlInfoToCbor(TSqlInfo(QStringLiteral("select Pwd from s_user")))};
    // An empty key, one of the right length that no session has, and a user's name.
    for (const QString &key : {QString(), QString(64, QLatin1Char('0')), QStringLiteral("Admin")}) {
        EXPECT_EQ(ErrorCodeOf([&] { mhwire::CallServer(*pool, QStringLiteral("OpenQuery"), key, select); }),
                  204);
        // The provider takes its key from the command text. "Admin" and the select make 27
        // characters, fewer than 64, so the whole text is taken as the key and refused.
        EXPECT_EQ(ErrorCodeOf([&] {
                      mhwire::CallServer(*pool, QStringLiteral("rdDSPPublic"), QString(),
                                         {key + QStringLiteral("select Pwd from s_user"), QCborArray()});
                  }),
                  204);
        // The refresh reports a dead key as false, whereas the two calls above raise 204.
        EXPECT_FALSE(mhwire::CallServer(*pool, QStringLiteral("RefashUsCtr"), key, {key}).toBool());
    }
    // The right password without the client token gets no session.
    QCborArray outs;
    EXPECT_EQ(
        ErrorCodeOf([&] {
            mhwire::CallServer(*pool, QStringLiteral("Login"), QString(), {"Admin", AdminPwd, "x"}, &outs);
        }),
        11105);
    // Now the token is right and the password wrong. The code is the same, so the answer does not
    // tell which of the two was at fault.
    EXPECT_EQ(ErrorCodeOf([&] {
                  mhwire::CallServer(*pool, QStringLiteral("Login"), QString(),
                                     {"Admin", "wrong", mhwire::ClientToken()}, &outs);
              }),
              11105);
    EXPECT_TRUE(mhwire::CallServer(*pool, QStringLiteral("Login"), QString(),
                                   {"Admin", AdminPwd, mhwire::ClientToken()}, &outs)
                    .toBool());
    // The session key is the one out value of a login.
    ASSERT_EQ(outs.size(), 1);
    const QString key = outs.at(0).toString();
    // The request's own key is left empty, because this method finds it at the head of the command
    // text. The parameter is sent as N and matches :N in the select.
    const QCborValue packet =
        mhwire::CallServer(*pool, QStringLiteral("rdDSPPublic"), QString(),
                           {key + QStringLiteral("select LoginName from s_user where LoginName = :N"),
                            QCborArray{QCborArray{"N", "Admin"}}});
    TClientDataSet ds;
    ds.SetData(QVariant::fromValue(packet));
    EXPECT_EQ(ds.RecordCount(), 1);

    // A record sync without its packet replaces nothing.
    for (const QCborArray &args : {QCborArray{"s_user", QCborValue(), key},
                                   QCborArray{"s_user", QCborValue(QCborValue::Undefined), key}})
        EXPECT_EQ(ErrorCodeOf([&] { mhwire::CallServer(*pool, QStringLiteral("SynRcToSvc"), key, args); }),
                  904);
    // Reads the user table back to show that the two refused syncs did not empty it.
    const QCborValue users =
        mhwire::CallServer(*pool, QStringLiteral("OpenQuery"), key,
                           {mhwire::SqlInfoToCbor(TSqlInfo(QStringLiteral("select ID from s_user")))});
    TClientDataSet left;
    left.SetData(QVariant::fromValue(users));
    EXPECT_GT(left.RecordCount(), 0);
}

TEST_F(SessionFixture, ASlowQueryDoesNotHoldUpOtherClients)
{
    mhtest::ServerInfo maria;
    MHTEST_REQUIRE_SERVER("mariadb", maria);
    ASSERT_EQ(server.Start(testDatabaseName(), AdminPwd), QString());
    const std::shared_ptr<IReservoir> pool = ServerPool(server.Port());
    QCborArray outs;
    ASSERT_TRUE(mhwire::CallServer(*pool, QStringLiteral("Login"), QString(),
                                   {"Admin", AdminPwd, mhwire::ClientToken()}, &outs)
                    .toBool());
    const QString key = outs.at(0).toString();

    // Written by one thread and read by the other, hence atomic.
    std::atomic<bool> slowDone{false};
    std::thread slow([&] {
        // A connection of its own, as every client has.
        const std::shared_ptr<IReservoir> other = ServerPool(server.Port());
        const QCborArray sleep{mhwire::SqlInfoToCbor(TSqlInfo(QStringLiteral("select sleep(3) as S")))};
        try {
            // Errors are swallowed, as one leaving the thread would end the program. A query that
            // failed early is still noticed: slowDone would be set too soon and the check after
            // the refresh would fail.
            mhwire::CallServer(*other, QStringLiteral("OpenQuery"), key, sleep);
        } catch (...) {
        }
        slowDone = true;
    });
    // The query sleeps for 3 seconds, so after these 300 ms about 2.7 seconds remain in which the
    // refresh has to be answered.
    QThread::msleep(300); // the slow query is on its way
    EXPECT_TRUE(mhwire::CallServer(*pool, QStringLiteral("RefashUsCtr"), key, {key}).toBool());
    EXPECT_FALSE(slowDone) << "the keep-alive waited for another client's query";
    // Joined before the test returns, because the thread refers to local variables of the test and
    // destroying a running std::thread ends the program.
    slow.join();
    EXPECT_TRUE(slowDone);
}

TEST_F(SessionFixture, DroppedServerFailsTheCallWithoutHanging)
{
    StartNetwork();
    if (HasFatalFailure() || IsSkipped())
        return;
    // Kills the process without a logout, so the client finds out with its next call.
    server.Kill();
    // A lost connection has a code of its own, 200, which a program can tell from 204 for an
    // expired session.
    EXPECT_EQ(ErrorCodeOf([] { ag_ChangePwe(AdminPwd, QStringLiteral("x")); }), 200);
    EXPECT_ANY_THROW(query(QStringLiteral("select ID from s_user")));
    // The keep-alive sees the session gone.
    EXPECT_FALSE(cf_RefashSvc());
}

TEST_F(SessionFixture, AlternativeAddressesAreOnlyThoseSet)
{
    mhtest::ServerInfo maria;
    MHTEST_REQUIRE_SERVER("mariadb", maria);
    ASSERT_EQ(server.Start(testDatabaseName(), AdminPwd), QString());
    writeClientIni(server.Port(), false);
    // The server listens on 127.0.0.1 only; the configured address and no alternative lead elsewhere.
    TIniFile(mhhome::homePath("mhClient.ini")).WriteString("Connect", "RemoteHost", "127.0.0.2");
    EXPECT_ANY_THROW(ag_InitGlobal(nullptr, 2, 0));
    const TIniFile ini(mhhome::homePath("mhClient.ini"));
    // A failed start must leave the configured address as it was.
    EXPECT_EQ(ini.ReadString("Connect", "RemoteHost", QString()), "127.0.0.2");

    // A set alternative that answers becomes the address of the next start and of the file store.
    TIniFile(mhhome::homePath("mhClient.ini")).WriteString("Connect", "RemoteHost1", "127.0.0.1");
    // The first address still fails, and this time the client goes on to RemoteHost1.
    ag_InitGlobal(nullptr, 2, 0);
    const TIniFile after(mhhome::homePath("mhClient.ini"));
    EXPECT_EQ(after.ReadString("Connect", "RemoteHost", QString()), "127.0.0.1");
    EXPECT_EQ(after.ReadString("Ftp", "FtpHost", QString()), "127.0.0.1");
}

TEST(SocketPool, SilentServerTimesOutAndClosedPortFails)
{
    // Listens but accepts nothing: the system completes the connection, yet no reply ever comes.
    // That leads to the timeout after 300 ms, code 202.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const std::shared_ptr<IReservoir> pool = ServerPool(silent.serverPort(), 300);
    EXPECT_EQ(pool->GetPoolKind(), pkAppServer);
    EXPECT_EQ(ErrorCodeOf([&] { mhwire::CallServer(*pool, QStringLiteral("RefashUsCtr"), "k", {"k"}); }),
              202);

    // Read before close, since a closed QTcpServer reports port 0. With no listener left,
    // connecting itself fails, which is code 201 and not the timeout's 202.
    const quint16 port = silent.serverPort();
    silent.close();
    EXPECT_EQ(ErrorCodeOf([&] { mhwire::CallServer(*ServerPool(port, 300), QStringLiteral("X"), "k", {}); }),
              201);
}

TEST_F(SessionFixture, StructureAndRecordsSyncBetweenServerAndLocalDatabase)
{
    StartNetwork();
    if (HasFatalFailure() || IsSkipped())
        return;
    sessionExec()->ExecSql(
        TSqlInfo(QStringLiteral("create table t_sync (ID varchar(40) not null primary key, "
                                "Name varchar(50))")));
    TSqlInfoList rows;
    for (const char *id : {"S1", "S2"}) {
        auto *sql = new TSqlInfo(QStringLiteral("insert into t_sync (ID, Name) values (:ID, :Name)"));
        // The statement is handed to the list below, so it is created with new and not deleted
        // here.
        sql->GetParams()->Add(QStringLiteral(":ID"), QString::fromLatin1(id));
        sql->GetParams()->Add(QStringLiteral(":Name"), QStringLiteral("服务器-") + QString::fromLatin1(id));
        rows.Add(sql);
    }
    ASSERT_EQ(sessionExec()->ExecTransaction(rows), 1);

    QDomDocument xml;
    cf_CreateDBTBxml(xml, QStringLiteral("t_sync"));
    EXPECT_FALSE(xml.isNull());
    // The same document is passed again on purpose: the unknown table must clear the structure
    // left by the call before it.
    cf_CreateDBTBxml(xml, QStringLiteral("no_such_table"));
    EXPECT_TRUE(xml.isNull());

    // The local database the runs fill is the stand-alone file, which must exist.
    const QString localFile = mhhome::homePath("data/SingleDB.db");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(localFile).absolutePath()));
    QFile file(localFile);
    // Opening for writing creates the file. An empty one is enough, since the structure sync makes
    // the tables.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // Structure goes before records, because the rows need their tables in the local database.
    ASSERT_TRUE(mdh_SynSvcDBStructToLocal(nullptr));
    ASSERT_TRUE(mdh_SynSvcRcToLocal(nullptr));

    std::shared_ptr<IReservoir> localPool;
    // Kind 1 is the stand-alone database. It is opened beside the running network session, so both
    // sides can be compared in one process.
    ag_CreateReservoir(localPool, 1);
    std::shared_ptr<IDBExec> local;
    dh_GetLocalDBExec(local, localPool);
    QVariant data;
    local->OpenQuery(TSqlInfo(QStringLiteral("select ID, Name from t_sync order by ID")), data);
    TClientDataSet ds;
    ds.SetData(data);
    ASSERT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.AsString("Name"), "服务器-S1");
    // The built-in tables are copied as well as the one created here, so the administrator's row
    // is expected locally too.
    local->OpenQuery(TSqlInfo(QStringLiteral("select LoginName from s_user")), data);
    ds.SetData(data);
    EXPECT_GE(ds.RecordCount(), 1);

    // Changed in the local database alone. The new text can reach the server by the sync back and
    // by no other way.
    TSqlInfo change(QStringLiteral("update t_sync set Name = :Name where ID = :ID"));
    change.GetParams()->Add(QStringLiteral(":Name"), QStringLiteral("本地改"));
    change.GetParams()->Add(QStringLiteral(":ID"), QStringLiteral("S2"));
    ASSERT_EQ(local->ExecSql(change), 1);
    ASSERT_TRUE(mdh_SynLocalRcSvc(nullptr));

    // query uses the network session, so this row is read from the server.
    ds = query(QStringLiteral("select ID, Name from t_sync where ID = :ID"), QStringLiteral("S2"));
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.AsString("Name"), "本地改");
    // The administrator still logs in after his row went round.
    ag_InitGlobal(nullptr, 2, 0);
    // Shows that the stored password came through both directions in a form the login still
    // accepts.
    EXPECT_TRUE(ag_Login(QStringLiteral("Admin"), AdminPwd));
}
