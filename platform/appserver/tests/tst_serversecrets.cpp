// Mail passwords on a network database: its application server seals and opens them, so every client of
// the database opens what any client sealed, whatever its application home.
#include "tstServerProcess.h"

#include "IDBExec.h"
#include "IReservoir.h"
#include "ISessionServices.h"
#include "TIniFile.h"
#include "corehub.h"
#include "mhAppHome.h"
#include "mhDataSet.h"
#include "mhOpenDataSet.h"
#include "mhWire.h"
#include "umhInfo.h"
#include "umhMailSecret.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mhTestServers.h>

namespace
{

const QString AdminPwd = QStringLiteral("Adm-1");

// One server and two client homes. The test process plays both workstations in turn: the client's
// session is global, so only one of them is logged in at a time.
class SecretTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mhhome::setProgramDir(mhtest::binDir());
        // The environment belongs to the whole test process, so the value is kept here and put
        // back in TearDown.
        previousHome = qgetenv("MH_HOME");
        mhtest::ServerInfo maria;
        MHTEST_REQUIRE_SERVER("mariadb", maria);
        // Set before Start, and the fuller log makes the later check that no password appears in
        // it a stricter one.
        server.SetVerboseLog(true);
        ASSERT_EQ(server.Start(ServerTestDatabase("sec"), AdminPwd), QString()) << server.Log().toStdString();
    }
    void TearDown() override
    {
        // Runs while the server member still exists, so the logout can reach it. The checks cover
        // a SetUp that stopped early and a test without a session.
        if (ag_CurrUser() && !ag_CurrUser()->UserKey.isEmpty())
            ag_Logout(ag_CurrUser()->UserKey);
        qputenv("MH_HOME", previousHome);
    }

    // A network session of a workstation whose application home is Home.
    void loginFrom(const QTemporaryDir &home)
    {
        // The previous workstation's session ends before the home and the global state change
        // under it.
        if (ag_CurrUser() && !ag_CurrUser()->UserKey.isEmpty())
            ag_Logout(ag_CurrUser()->UserKey);
        // Must precede the homePath call below, so that mhClient.ini lands in this workstation's
        // home.
        qputenv("MH_HOME", QFile::encodeName(home.path()));
        {
            // The inner block destroys the ini object before ag_InitGlobal starts the client from
            // these settings.
            TIniFile ini(mhhome::homePath("mhClient.ini"));
            ini.WriteString("Version", "CopyRight", "MuheSoft");
            ini.WriteString("Connect", "RemoteHost", "127.0.0.1");
            ini.WriteInteger("Connect", "RemotePort", server.Port());
        }
        ag_InitGlobal(nullptr, 2, 0);
        // A failed assertion leaves only this helper, which is why the tests wrap each call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(ag_Login(QStringLiteral("Admin"), AdminPwd));
    }

    // Returns the column as it is stored, still sealed, so tests can see whether opening a
    // password rewrote it.
    QString storedPwd(const QString &svcId)
    {
        return OpenDataSet(*SessionServices()->DbExec(),
                           QStringLiteral("select Pwd from s_mailsvc where ID = :ID"),
                           {{QStringLiteral(":ID"), svcId}})
            .AsString(QStringLiteral("Pwd"));
    }

    TServerProcess server;
    QTemporaryDir first;
    QTemporaryDir second;
    QByteArray previousHome;
};

} // namespace

TEST_F(SecretTest, WhatOneWorkstationSealedEveryWorkstationOpens)
{
    ASSERT_NO_FATAL_FAILURE(loginFrom(first));
    const QString sealed = SealMailSecret(QStringLiteral("秘密1"));
    // Sealing the same text twice gives different results, so sealed texts cannot be compared to
    // learn whether the passwords match; they have to be opened.
    EXPECT_NE(sealed, SealMailSecret(QStringLiteral("秘密1")));
    EXPECT_EQ(OpenMailSecret(sealed), "秘密1");

    // The second home shares nothing with the first but the server, so opening the text here shows
    // that no workstation's own key took part.
    ASSERT_NO_FATAL_FAILURE(loginFrom(second));
    EXPECT_EQ(OpenMailSecret(sealed), "秘密1");
    // No password stored is not an error: a null text opens to an empty one, unlike the damaged
    // texts below.
    EXPECT_EQ(OpenMailSecret(QString()), "");

    // The key stays with the server, readable by its owner only; the password is never logged there.
    for (const QTemporaryDir *home : {&first, &second})
        EXPECT_FALSE(QFile::exists(QDir(home->path()).filePath("mailsvc.key")));
    const QFileInfo key(QDir(server.Home()).filePath("mailsvc.key"));
    ASSERT_TRUE(key.exists());
    // The mask leaves just the four group and other bits, and none of them may be set.
    EXPECT_EQ(key.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFileDevice::Permissions());
    EXPECT_FALSE(server.Log().contains(QStringLiteral("秘密1")));

    // Damaged or foreign texts are refused, not opened into something else.
    QByteArray box = QByteArray::fromBase64(sealed.toLatin1());
    // Flips the lowest bit of the last byte. Length and Base64 form stay valid, so only a check of
    // the content can notice it.
    box[box.size() - 1] = char(box.at(box.size() - 1) ^ 1);
    // A box with one changed bit, valid Base64 of merely three bytes, and text that is not Base64
    // at all: each ends in the same code 603.
    for (const QString &bad :
         {QString::fromLatin1(box.toBase64()), QStringLiteral("AAAA"), QStringLiteral("秘密1")})
        EXPECT_EQ(ErrorCodeOf([&] { OpenMailSecret(bad); }), 603) << bad.toStdString();
}

TEST_F(SecretTest, OnlyALiveSessionHasTheServerSealOrOpen)
{
    ASSERT_NO_FATAL_FAILURE(loginFrom(first));
    const QString sealed = SealMailSecret(QStringLiteral("秘密2"));
    const std::shared_ptr<IReservoir> pool = ServerPool(server.Port());
    // One call without a key and one with a made-up key. The sealed text itself is good, so the
    // refusal can only be due to the session.
    for (const QString &key : {QString(), QString(64, QLatin1Char('0'))}) {
        EXPECT_EQ(
            ErrorCodeOf([&] { mhwire::CallServer(*pool, QStringLiteral("OpenSecret"), key, {sealed}); }),
            204);
        EXPECT_EQ(ErrorCodeOf([&] { mhwire::CallServer(*pool, QStringLiteral("SealSecret"), key, {"x"}); }),
                  204);
    }
    // Same pool and same text with a live key: this succeeds, so neither the connection nor the
    // text caused the refusals above.
    EXPECT_EQ(
        mhwire::CallServer(*pool, QStringLiteral("OpenSecret"), ag_CurrUser()->UserKey, {sealed}).toString(),
        "秘密2");
}

// Before the server kept the key a network client sealed with the key of its own home: such a password still
// opens on that workstation, which stores it again in the form every workstation opens.
TEST_F(SecretTest, AWorkstationSealedPasswordIsStoredAgainForEveryWorkstation)
{
    ASSERT_NO_FATAL_FAILURE(loginFrom(first));
    // Uses the key of the current home, so the first workstation must be logged in at this point.
    const QString old = SealHomeMailSecret(QStringLiteral("旧密码"));
    TSqlInfo insert(QStringLiteral("insert into s_mailsvc (ID, SvcHost, SvcPort, UserName, Pwd) "
                                   "values (:ID, '127.0.0.1', 25, 'sender@example.com', :Pwd)"));
    insert.GetParams()->Add(QStringLiteral(":ID"), QStringLiteral("SVC-1"));
    insert.GetParams()->Add(QStringLiteral(":Pwd"), old);
    ASSERT_EQ(SessionServices()->DbExec()->ExecSql(insert), 1);

    ASSERT_NO_FATAL_FAILURE(loginFrom(second));
    // The second home lacks that key. The failed attempt must also leave the row untouched, or the
    // first workstation could no longer recover the password.
    EXPECT_EQ(ErrorCodeOf([&] { OpenMailSvcPwd(QStringLiteral("SVC-1"), old); }), 603);
    EXPECT_EQ(storedPwd(QStringLiteral("SVC-1")), old);

    ASSERT_NO_FATAL_FAILURE(loginFrom(first));
    // Opening has a side effect here: the row of SVC-1 is sealed anew, as the changed column
    // shows.
    EXPECT_EQ(OpenMailSvcPwd(QStringLiteral("SVC-1"), old), "旧密码");
    const QString stored = storedPwd(QStringLiteral("SVC-1"));
    EXPECT_NE(stored, old);

    ASSERT_NO_FATAL_FAILURE(loginFrom(second));
    EXPECT_EQ(OpenMailSvcPwd(QStringLiteral("SVC-1"), stored), "旧密码");
    // Sealing again would give a different text, so equality shows that a password already in the
    // shared form is not rewritten.
    EXPECT_EQ(storedPwd(QStringLiteral("SVC-1")), stored);
}
