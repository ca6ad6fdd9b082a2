// The ini files of a fresh home and the start-up that reads them (stand-alone database).
#include "corehub.h"
#include "tstCorehubFixture.h"
#include "umhInfo.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace corehubtest;

namespace
{

// Checks the ini files written into a home that has none, and the start-up that reads them. Key
// lists are rendered to text and compared with the whole file, so the order of sections and keys
// counts as much as the values. The first tests call ag_CreateIniFile alone; those on StartUpTest
// prepare a Sqlite database, run ag_InitGlobal and read the outcome through the ag_ functions or
// the ini file. The session behind those functions is shared by the whole process, so each of them
// starts it anew.
struct TKey {
    const char *Section;
    const char *Key;
    QString Value;
};

// The whole file a list of keys gives, sections in the order they first appear.
QString iniText(const QList<TKey> &keys)
{
    QString text;
    QString section;
    for (const TKey &k : keys) {
        // Only a change of section writes a heading, so the keys of one section must stand
        // together in the list: going back to an earlier section would write its heading twice.
        if (section != k.Section) {
            section = k.Section;
            text += "[" + section + "]\r\n";
        }
        text += QString(k.Key) + "=" + k.Value + "\r\n";
    }
    return text;
}

QString fileText(const QString &path)
{
    QFile f(path);
    // Without QIODevice::Text the "\r\n" endings reach the comparison unchanged. A file that
    // cannot be opened gives "<missing>", which no key list renders to, so it cannot pass for an
    // empty file.
    return f.open(QIODevice::ReadOnly) ? mhgbk::decode(f.readAll()) : QString("<missing>");
}

QString home()
{
    return mhhome::appHome() + "/";
}

// Rows stand in the order the file must have them. LocalDocDir is built from the current home at
// each call, so the expectation holds wherever the test home lies.
QList<TKey> clientDefaults()
{
    return {{"Version", "CopyRight", "MuheSoft"},
            {"Style", "LookAndFeel", "3"},
            {"Connect", "RemoteHost", "127.0.0.1"},
            {"Connect", "RemotePort", "1118"},
            {"Connect", "Intercept", "0"},
            {"Ftp", "FtpHost", "127.0.0.1"},
            {"Ftp", "FtpPort", "21"},
            {"UdpMsg", "Udp_Svc_Port", "3858"},
            {"Doc", "LocalDocDir", home() + "LocalDoc/"},
            {"DataBase", "RmPageRowCount", "50"},
            {"DataBase", "LcPageRowCount", "80"},
            {"LoginMg", "SaveLoginInfo", "1"},
            {"LoginMg", "LoginName", "Admin"},
            {"LoginMg", "LoginType", "1"},
            {"LoginMg", "LoginHide", "0"},
            {"LoginMg", "DefIme", ""},
            {"Reservoir", "ConnectLifeTime", "5"},
            {"Reservoir", "MaxCon", "5"},
            {"Reservoir", "MinCon", "1"},
            {"AppOption", "CloseQuery", "1"},
            {"AppOption", "CloseType", "0"}};
}

// Expected for login type 3 only. RemoteHost and LcPageRowCount are absent here, while the backup
// and log keys are absent from the client list.
QList<TKey> serverDefaults()
{
    return {{"Version", "CopyRight", "MuheSoft"},
            {"Connect", "RemotePort", "1118"},
            {"Connect", "Intercept", "0"},
            {"Ftp", "FtpPort", "21"},
            {"Ftp", "FtpPath", home() + "FtpDoc/"},
            {"UdpMsg", "Udp_Svc_Port", "3858"},
            {"DataBase", "BackupPath", home() + "DataBackup/"},
            {"DataBase", "AutoBackup", "1"},
            {"DataBase", "AutoBackupTime", "23:00:00"},
            {"DataBase", "BackupHoldDay", "30"},
            {"DataBase", "DbBackupAutoClear", "0"},
            {"DataBase", "RmPageRowCount", "50"},
            {"Log", "LogPath", home() + "Log/"},
            {"Log", "LogAutoClear", "0"},
            {"Log", "LogHoldDay", "30"},
            {"LoginMg", "MultilLogin", "1"},
            {"Reservoir", "ConnectLifeTime", "5"},
            {"Reservoir", "MaxCon", "5"},
            {"Reservoir", "MinCon", "1"}};
}

// File is what ag_CreateIniFile must write for LoginType; Other belongs to the opposite side and
// must not appear.
struct TIniKind {
    quint8 LoginType;
    const char *File;
    const char *Other;
};

} // namespace

class DefaultIniTest : public ::testing::TestWithParam<TIniKind>
{
protected:
    void SetUp() override { removeIniFiles(); }
};

TEST_P(DefaultIniTest, AFreshHomeGetsTheDefaultsOfItsLoginType)
{
    const TIniKind &c = GetParam();
    ag_CreateIniFile(c.LoginType);
    EXPECT_EQ(fileText(mhhome::homePath(c.File)),
              iniText(c.LoginType == 3 ? serverDefaults() : clientDefaults()));
    EXPECT_FALSE(QFile::exists(mhhome::homePath(c.Other)));
}

TEST_P(DefaultIniTest, RestoringDefaultsOverwritesChangedKeysAndKeepsOthers)
{
    const TIniKind &c = GetParam();
    TIniFile ini(mhhome::homePath(c.File));
    // RemotePort is a default key and must go from 9999 back to 1118. RemoteHost1 is in neither
    // default list, so its survival shows that the defaults are merged into the file and do not
    // replace it.
    ini.WriteString("Connect", "RemotePort", "9999");
    ini.WriteString("Connect", "RemoteHost1", "10.0.0.2");
    ag_CreateIniFile(c.LoginType);
    EXPECT_EQ(ini.ReadInteger("Connect", "RemotePort", 0), 1118);
    EXPECT_EQ(ini.ReadString("Connect", "RemoteHost1", ""), "10.0.0.2");
}

// std::to_string promotes the quint8 to int, so login type 1 names its case "type1" and does not
// put a control character in the name.
INSTANTIATE_TEST_SUITE_P(LoginTypes, DefaultIniTest,
                         ::testing::Values(TIniKind{1, "mhClient.ini", "mhSvc.ini"},
                                           TIniKind{2, "mhClient.ini", "mhSvc.ini"},
                                           TIniKind{3, "mhSvc.ini", "mhClient.ini"}),
                         [](const auto &info) { return "type" + std::to_string(info.param.LoginType); });

// Start-up of a stand-alone session over the fixture database.
class StartUpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        removeIniFiles();
        // prepareDatabase returns an error text, empty on success. A fatal failure in SetUp keeps
        // the test body from running, so no start-up is tried on a half-made database.
        ASSERT_EQ(prepareDatabase(TBackend::Sqlite, {}), QString());
    }

    TIniFile clientIni{mhhome::homePath("mhClient.ini")};
    TProgramDir programDir{false, false};
    TWindowProbe window;
};

TEST_F(StartUpTest, AFreshHomeStartsWithTheDefaults)
{
    ag_InitGlobal(&window, 1, 0);
    EXPECT_EQ(fileText(clientIni.FileName()), iniText(clientDefaults()));
    ASSERT_NE(ag_AppIni(), nullptr);
    EXPECT_EQ(ag_AppIni()->FileName(), clientIni.FileName());
    // With both row counts in the file, LcPageRowCount (80) wins over RmPageRowCount (50) for
    // login type 1.
    EXPECT_EQ(ag_PgRowCount(), 80);
    EXPECT_EQ(ag_LookAndFeel(), 3);
    EXPECT_EQ(ag_LoginType(), 1);
    EXPECT_EQ(ag_DBType(), 2);
    EXPECT_EQ(ag_Main_hwnd(), &window);
    QString text;
    ag_AppCaption(text);
    EXPECT_EQ(text, "沐禾M5 CRM软件 单机版1.26");
    ag_AppPath(text);
    EXPECT_EQ(text, home());
}

struct TStamp {
    const char *Name;
    const char *Stamp;    // nullptr: no [Version] CopyRight
    const char *PageRows; // nullptr: no [DataBase] RmPageRowCount
    const char *LocalPageRows; // nullptr: no [DataBase] LcPageRowCount
    int Port;                  // [Connect] RemotePort after start-up
    int PgRowCount;
};

// StartUpTest already derives from ::testing::Test, so only WithParamInterface is added;
// TestWithParam would bring in a second Test base.
class StampTest : public StartUpTest, public ::testing::WithParamInterface<TStamp>
{
};

TEST_P(StampTest, OnlyAnotherStampRewritesTheDefaults)
{
    const TStamp &c = GetParam();
    if (c.Stamp)
        clientIni.WriteString("Version", "CopyRight", c.Stamp);
    // The marker for a rewrite: 9999 still there after start-up means the file was left alone,
    // 1118 means the defaults were written over it.
    clientIni.WriteString("Connect", "RemotePort", "9999");
    if (c.PageRows)
        clientIni.WriteString("DataBase", "RmPageRowCount", c.PageRows);
    if (c.LocalPageRows)
        clientIni.WriteString("DataBase", "LcPageRowCount", c.LocalPageRows);
    ag_InitGlobal(&window, 1, 0);
    EXPECT_EQ(clientIni.ReadInteger("Connect", "RemotePort", 0), c.Port);
    EXPECT_EQ(ag_PgRowCount(), c.PgRowCount);
}

// With the stamp "MuheSoft" the file stays as it is: 120 and 35 give 35, 120 alone gives 120,
// neither gives -1. Any other stamp, or none, brings the defaults back, so even 120 and 35 end as
// 80.
INSTANTIATE_TEST_SUITE_P(
    Stamps, StampTest,
    ::testing::Values(TStamp{"same_without_page_rows", "MuheSoft", nullptr, nullptr, 9999, -1},
                      TStamp{"same_with_page_rows", "MuheSoft", "120", nullptr, 9999, 120},
                      TStamp{"same_with_local_page_rows", "MuheSoft", "120", "35", 9999, 35},
                      TStamp{"other", "MuheSoft 1.25", "120", "35", 1118, 80},
                      TStamp{"none", nullptr, nullptr, nullptr, 1118, 80}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(StartUpTest, CheckAppIniRewritesOnlyForAnotherStamp)
{
    ag_InitGlobal(&window, 1, 0);
    clientIni.WriteString("Connect", "RemotePort", "9999");
    // The start-up has just written the stamp "MuheSoft", so this check finds it equal and must
    // leave 9999 in place.
    ag_CheckAppIni();
    EXPECT_EQ(clientIni.ReadInteger("Connect", "RemotePort", 0), 9999);
    clientIni.WriteString("Version", "CopyRight", "Other");
    ag_CheckAppIni();
    EXPECT_EQ(clientIni.ReadInteger("Connect", "RemotePort", 0), 1118);
    clientIni.WriteString("Connect", "RemotePort", "9999");
    // The rewrite above has also restored the stamp, so a check would now do nothing;
    // ag_InitAppDefIni must write the defaults without regard to it.
    ag_InitAppDefIni();
    EXPECT_EQ(clientIni.ReadInteger("Connect", "RemotePort", 0), 1118);
}

TEST_F(StartUpTest, LookAndFeelIsKeptWholeAndStoredMasked)
{
    ag_InitGlobal(&window, 1, 0);
    // The file keeps only the low seven bits: 200 is 128 + 72, so 72 is stored while the running
    // session goes on answering 200. Up to 127 both values agree.
    for (const auto &[kind, stored] : {std::pair{4, 4}, {127, 127}, {200, 72}}) {
        SCOPED_TRACE(kind);
        ag_SetLookAndFeel(quint8(kind));
        EXPECT_EQ(ag_LookAndFeel(), kind);
        EXPECT_EQ(clientIni.ReadInteger("Style", "LookAndFeel", -1), stored);
    }
}

// The file is made owner-only; filling it needs schemakit, which this program folder lacks (the whole first
// start is in tst_standalone).
TEST_F(StartUpTest, AMissingDatabaseIsMadeOwnerOnlyAndNeedsTheSchemaLibrary)
{
    const QString db = mhhome::homePath("data/SingleDB.db");
    ASSERT_TRUE(QFile::remove(db));
    try {
        ag_InitGlobal(&window, 1, 0);
        FAIL() << "start-up without the schema library succeeded";
    } catch (const TMhRegError &e) {
        // Every error leaving a library is a coded one, with its text.
        EXPECT_TRUE(e.Message().startsWith("数据库结构库不可用")) << e.what();
    }
    ASSERT_TRUE(QFile::exists(db));
    // On Unix QFile::permissions also reports the rights of the current user as ReadUser and
    // WriteUser. They are masked out so that only the owner, group and other bits are compared.
    EXPECT_EQ(QFile::permissions(db) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    std::shared_ptr<IDBExec> exec;
    // A failed start-up must leave no half-open session: the executor stays null and the type is
    // 0, where a successful one gives 2.
    ag_DbExec(exec);
    EXPECT_EQ(exec, nullptr);
    EXPECT_EQ(ag_DBType(), 0);
}

TEST_F(StartUpTest, ADatabaseThatCannotBeReachedRaisesACodedError)
{
    TIniFile svc(mhhome::homePath("mhSvc.ini"));
    svc.WriteString("DataBase", "DbHost", "127.0.0.1");
    // Login type 3 takes its database from mhSvc.ini, not from the Sqlite file of the fixture.
    // Nothing is expected to listen on port 1, so the connection fails.
    svc.WriteInteger("DataBase", "DbPort", 1);
    try {
        ag_InitGlobal(&window, 3, 0);
        FAIL() << "a start-up without its database succeeded";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Message(), "数据库连接错误，请检查设置");
    }
}

TEST_F(StartUpTest, StartUpNeedsTheSystemModules)
{
    // Prepares the database again, this time without the system modules that the call in SetUp
    // includes.
    ASSERT_EQ(prepareDatabase(TBackend::Sqlite, {}, false), QString());
    try {
        ag_InitGlobal(&window, 1, 0);
        FAIL() << "start-up without system modules succeeded";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Message(), "系统模块定义不存在[SysModule]");
    }
}

TEST_F(StartUpTest, EveryStartUpBeginsAfresh)
{
    ag_InitGlobal(&window, 1, 0);
    std::shared_ptr<IReservoir> pool;
    ag_GetPool(pool);
    // Only a weak reference is kept and pool is reset, since a strong one held here would itself
    // keep the first pool alive and expired() could not become true.
    const std::weak_ptr<IReservoir> first = pool;
    pool.reset();
    // Copied by value: ag_SysMdStrm returns a pointer, and reading through it after the second
    // start-up would compare the new content with itself.
    const QByteArray modules = *ag_SysMdStrm();
    EXPECT_FALSE(modules.isEmpty());

    ag_InitGlobal(&window, 1, 0);
    EXPECT_TRUE(first.expired()) << "the first start-up's pool outlived the second";
    ag_GetPool(pool);
    EXPECT_NE(pool, nullptr);
    EXPECT_EQ(*ag_SysMdStrm(), modules);
}
