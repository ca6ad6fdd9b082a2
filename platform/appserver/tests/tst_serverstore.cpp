// The server's own file store and the scheduler's provider, with nothing of the test harness but MariaDB.
#include "tstServerProcess.h"

#include "IFileHandle.h"
#include "IReservoir.h"
#include "TIniFile.h"
#include "corehub.h"
#include "mhAppHome.h"
#include "mhDataSet.h"
#include "mhWire.h"
#include "tstSheets.h"
#include "umhDocRoutines.h"
#include "umhInfo.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>
#include <mhTestServers.h>

using namespace tstsheets;

namespace
{

const QString AdminPwd = QStringLiteral("Adm-1");
// Used as the method name of the scheduler calls; the text has to match the server's exactly.
const QString Provider = QStringLiteral("Fc84IEQ7Q31IX62577018K65K859201R5Y");

// A control connection spoken by hand: each command's reply code.
class TFtpControl
{
public:
    // Reads the server's greeting at once. Left unread, it would be returned as the reply to the
    // first Send, and each later code would be one command late.
    explicit TFtpControl(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        m_socket.waitForConnected(5000);
        readReply();
    }

    // Sends one command and waits for its reply, so commands and codes stay paired. It reads a
    // single line per command.
    int Send(const QString &line)
    {
        m_socket.write(line.toUtf8() + "\r\n");
        m_socket.waitForBytesWritten(5000);
        return readReply();
    }

private:
    // Returns -1 when no full line arrives, be it through a closed connection or 10 seconds of
    // silence, so a hung server fails the comparison instead of blocking the test.
    int readReply()
    {
        while (!m_socket.canReadLine()) {
            if (!m_socket.waitForReadyRead(10000))
                return -1;
        }
        // A line starting with "331 " gives 331; a line that does not start with a number gives 0.
        return m_socket.readLine().left(3).toInt();
    }

    QTcpSocket m_socket;
};

class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override { mhhome::setProgramDir(mhtest::binDir()); }

    // Not part of SetUp because tests choose settings, or turn on the verbose log, before the
    // server starts. Each setting is a section, a name and a value.
    void StartServer(const QList<TServerSetting> &settings = {})
    {
        mhtest::ServerInfo maria;
        MHTEST_REQUIRE_SERVER("mariadb", maria);
        ASSERT_EQ(server.Start(ServerTestDatabase("aps"), AdminPwd, settings), QString())
            << server.Log().toStdString();
    }

    TServerProcess server;
};

} // namespace

TEST_F(StoreTest, DocumentsAreStoredFetchedAndDeletedThroughTheServersOwnStore)
{
    StartServer();
    // An assertion or skip inside StartServer returns from that helper only, so the test has to
    // stop itself.
    if (HasFatalFailure() || IsSkipped())
        return;
    {
        // The client finds documents through the Ftp section, here the server's own store. The
        // block closes the file before ag_InitGlobal.
        TIniFile ini(mhhome::homePath("mhClient.ini"));
        ini.WriteString("Version", "CopyRight", "MuheSoft");
        ini.WriteString("Connect", "RemoteHost", "127.0.0.1");
        ini.WriteInteger("Connect", "RemotePort", server.Port());
        ini.WriteString("Ftp", "FtpHost", "127.0.0.1");
        ini.WriteInteger("Ftp", "FtpPort", server.FtpPort());
    }
    ag_InitGlobal(nullptr, 2, 0);
    ASSERT_TRUE(ag_Login(QStringLiteral("Admin"), AdminPwd));

    // 307200 random bytes with values 0 to 255, among them zeros and line ends, so a transfer that
    // treated the content as text would not give back the same bytes.
    QByteArray content(300 * 1024, Qt::Uninitialized);
    for (char &c : content)
        c = char(QRandomGenerator::global()->bounded(256));
    std::shared_ptr<IFileHandle> store;
    GetFileHandler(false, store);
    ASSERT_TRUE(store);
    // Passed in empty and filled by PutStream with the name under which the document was stored;
    // the calls below depend on it.
    QString name;
    ASSERT_TRUE(store->PutStream(content, name, QStringLiteral("CusDoc\\")));
    // Looks at the disk directly: the folder given with a backslash ends up as FtpDoc/CusDoc under
    // the server's home.
    EXPECT_TRUE(QFile::exists(QDir(server.Home()).filePath(QStringLiteral("FtpDoc/CusDoc/") + name)));
    EXPECT_TRUE(store->Exists(name, QStringLiteral("CusDoc\\")));
    const std::optional<QByteArray> back = store->GetStream(name, QStringLiteral("CusDoc\\"));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == content);
    // Stored again under the same name: replaced, not appended.
    const QByteArray small("其他内容");
    // Much shorter than the first content, so leftover bytes of the old file would show up in the
    // comparison.
    ASSERT_TRUE(store->PutStream(small, name, QStringLiteral("CusDoc\\")));
    EXPECT_EQ(store->GetStream(name, QStringLiteral("CusDoc\\")).value_or(QByteArray()), small);

    EXPECT_TRUE(store->Delete(name, QStringLiteral("CusDoc\\")));
    EXPECT_FALSE(store->Exists(name, QStringLiteral("CusDoc\\")));
    // A missing document gives no value, which differs from a stored document that is empty.
    EXPECT_FALSE(store->GetStream(name, QStringLiteral("CusDoc\\")).has_value());
    // Only CusDoc was used above, so the other three folders must have been made by the server
    // itself.
    for (const char *folder : {"CusDoc", "SysDoc", "MailAtt", "Report"})
        EXPECT_TRUE(QDir(QDir(server.Home()).filePath(QStringLiteral("FtpDoc/") + folder)).exists()) << folder;
    ag_Logout(ag_CurrUser()->UserKey);
}

TEST_F(StoreTest, ForgedKeysAndPathsOutOfTheStoreAreRefused)
{
    // Turned on before the start, so that the last check, that the key is nowhere in the log,
    // covers the verbose output as well.
    server.SetVerboseLog(true);
    StartServer();
    if (HasFatalFailure() || IsSkipped())
        return;
    const std::shared_ptr<IReservoir> pool = ServerPool(server.Port());
    const QString key = LoginKey(*pool, QStringLiteral("Admin"), AdminPwd);

    TFtpControl forged(server.FtpPort());
    // USER is answered with 331 even for a forged key; the verdict comes with PASS, so the reply
    // to USER does not tell whether a key is live.
    EXPECT_EQ(forged.Send(QStringLiteral("USER ") + QString(64, QLatin1Char('a'))), 331);
    EXPECT_EQ(forged.Send(QStringLiteral("PASS ")), 530);

    TFtpControl ftp(server.FtpPort());
    // Even a harmless query is refused before the login, on a connection that later logs in
    // properly.
    EXPECT_EQ(ftp.Send(QStringLiteral("SIZE CusDoc/x")), 530);
    EXPECT_EQ(ftp.Send(QStringLiteral("USER ") + key), 331);
    EXPECT_EQ(ftp.Send(QStringLiteral("PASS ")), 230);
    // Several of these lead to a file that exists: from FtpDoc, CusDoc/../../mhSvc.ini goes up to
    // the server's home and its mhSvc.ini. A 550 there therefore means refused, not missing.
    for (const char *path : {"../mhSvc.ini", "/etc/passwd", "CusDoc/../../mhSvc.ini", "CusDoc/..", "mhSvc.ini",
                             "CusDoc\\..\\..\\mhSvc.ini"}) {
        EXPECT_EQ(ftp.Send(QStringLiteral("SIZE %1").arg(QLatin1String(path))), 550) << path;
        EXPECT_NE(ftp.Send(QStringLiteral("DELE %1").arg(QLatin1String(path))), 250) << path;
    }
    EXPECT_TRUE(QFile::exists(QDir(server.Home()).filePath(QStringLiteral("mhSvc.ini"))));
    // Data connections go to the client only, and never in passive mode.
    EXPECT_EQ(ftp.Send(QStringLiteral("PORT 10,0,0,1,4,1")), 501);
    EXPECT_EQ(ftp.Send(QStringLiteral("PASV")), 502);
    EXPECT_EQ(ftp.Send(QStringLiteral("QUIT")), 221);
    EXPECT_FALSE(server.Log().contains(key));
}

TEST_F(StoreTest, AnExpiredKeyNoLongerOpensTheStore)
{
    StartServer({{"LoginMg", "SessionTimeout", "1"}});
    if (HasFatalFailure() || IsSkipped())
        return;
    const std::shared_ptr<IReservoir> pool = ServerPool(server.Port());
    const QString key = LoginKey(*pool, QStringLiteral("Admin"), AdminPwd);
    TFtpControl early(server.FtpPort());
    EXPECT_EQ(early.Send(QStringLiteral("USER ") + key), 331);
    EXPECT_EQ(early.Send(QStringLiteral("PASS ")), 230);
    // The wait of 2.2 seconds outlasts the SessionTimeout of 1 set above.
    QThread::msleep(2200);
    // This connection had logged in successfully, so the key is checked again on later commands
    // and not just at PASS.
    EXPECT_EQ(early.Send(QStringLiteral("SIZE CusDoc/x")), 530);
    TFtpControl late(server.FtpPort());
    EXPECT_EQ(late.Send(QStringLiteral("USER ") + key), 331);
    EXPECT_EQ(late.Send(QStringLiteral("PASS ")), 530);
}

TEST_F(StoreTest, TheSchedulerProviderReadsAndAppliesTheUsersOwnEvents)
{
    StartServer();
    if (HasFatalFailure() || IsSkipped())
        return;
    const std::shared_ptr<IReservoir> pool = ServerPool(server.Port());
    const QString key = LoginKey(*pool, QStringLiteral("Admin"), AdminPwd);
    // The session key stands directly before the SQL, without a separator; the key argument of the
    // call itself stays empty.
    const QString command = key + QStringLiteral("select * from s_schedulerevents where ResourceID = :R order by ID");
    const QCborArray params{QCborArray{"R", AdminId}};
    // Sends changes and select in one call and returns the rows as they are afterwards. With an
    // empty list it is a plain read.
    auto apply = [&](const QCborArray &changes) {
        TClientDataSet ds;
        ds.SetData(QVariant::fromValue(mhwire::CallServer(*pool, Provider, QString(), {command, params, changes})));
        return ds;
    };
    // One change is a map: k holds the kind, i, u or d for insert, update and delete, and v the
    // column values, with ID naming the event.
    auto change = [](const char *kind, const QCborMap &values) {
        QCborMap m;
        m.insert(QStringLiteral("k"), QString::fromLatin1(kind));
        m.insert(QStringLiteral("v"), values);
        return QCborValue(m);
    };
    const QString e1 = QStringLiteral("{E1000000-0000-4000-8000-000000000001}");
    const QString e2 = QStringLiteral("{E1000000-0000-4000-8000-000000000002}");
    // Neither event names a ResourceID, yet the select filters on it and finds both, so the
    // provider enters the user as owner.
    TClientDataSet ds = apply({change("i", {{"ID", e1}, {"Caption", "拜访客户"}, {"Start", "2026-03-02 09:00:00"},
                                            {"Finish", "2026-03-02 10:00:00"}, {"Type", 0}}),
                               change("i", {{"ID", e2}, {"Caption", "开会"}, {"Start", "2026-03-03 14:00:00"},
                                            {"Finish", "2026-03-03 15:00:00"}})});
    ASSERT_EQ(ds.RecordCount(), 2);
    ds.First();
    EXPECT_EQ(ds.AsString("Caption"), "拜访客户");
    EXPECT_EQ(ds.AsString("ResourceID"), AdminId);

    // Update and delete travel in one batch, which leaves one of the two events.
    ds = apply({change("u", {{"ID", e1}, {"Caption", "拜访客户（改）"}}), change("d", {{"ID", e2}})});
    ASSERT_EQ(ds.RecordCount(), 1);
    ds.First();
    EXPECT_EQ(ds.AsString("Caption"), "拜访客户（改）");
    EXPECT_EQ(apply({}).RecordCount(), 1);

    // Someone else's event, a column the events do not have, another owner: refused, nothing applied.
    const QString other = QStringLiteral("{E1000000-0000-4000-8000-000000000003}");
    // Inserted with ExecSql because the provider itself refuses to create an event for another
    // owner, as the last case below shows.
    TSqlInfo theirs(QStringLiteral("insert into s_schedulerevents (ID, Caption, ResourceID) values (:ID, 'x', 'u2')"));
    theirs.GetParams()->Add(QStringLiteral(":ID"), other);
    mhwire::CallServer(*pool, QStringLiteral("ExecSql"), key, {mhwire::SqlInfoToCbor(theirs)});
    // In turn: changing a foreign event, deleting it, writing an unknown column to one's own
    // event, and inserting an event for u2.
    for (const QCborArray &bad :
         {QCborArray{change("u", {{"ID", other}, {"Caption", "mine"}})}, QCborArray{change("d", {{"ID", other}})},
          QCborArray{change("u", {{"ID", e1}, {"Pwd", "x"}})},
          QCborArray{change("i", {{"ID", e2}, {"ResourceID", "u2"}})}})
        EXPECT_EQ(ErrorCodeOf([&] { apply(bad); }), 904);
    EXPECT_EQ(apply({}).RecordCount(), 1);
}
