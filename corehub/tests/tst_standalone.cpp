// The first start of the stand-alone program on a fresh application home: the database file is made and
// filled, and the administrator logs in with the first password of the ini.
#include "ISessionServices.h"
#include "TCorehub.h"
#include "corehub.h"
#include "mhAppHome.h"
#include "mhMsgBox.h"
#include "umhInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <mhTestServers.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{

struct TFirstStart {
    const char *Name;
    const char *IniPassword; // nullptr: key not set
    const char *Accepted;
    const char *Refused;
};

class StandaloneStartTest : public ::testing::TestWithParam<TFirstStart>
{
protected:
    void SetUp() override
    {
        mhhome::setProgramDir(mhtest::binDir());
        SetMsgBoxHook(
            [](QWidget *, const QString &, const QString &, int, QMessageBox::StandardButtons) { return 0; });
    }
    void TearDown() override { SetMsgBoxHook(nullptr); }
};

} // namespace

TEST_P(StandaloneStartTest, NewDatabaseAdminPassword)
{
    const TFirstStart c = GetParam();
    const QString db = mhhome::homePath("data/SingleDB.db");
    QFile::remove(db);
    if (c.IniPassword) {
        TIniFile ini(mhhome::homePath("mhClient.ini"));
        ini.WriteString("DataBase", "AdminPassword", QString::fromUtf8(c.IniPassword));
    }

    ag_InitGlobal(nullptr, 1, 0);
    ASSERT_TRUE(QFileInfo::exists(db));
    EXPECT_EQ(QFileInfo(db).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
              QFileDevice::Permissions());
    EXPECT_FALSE(ag_Login("Admin", QString::fromUtf8(c.Refused)));
    ASSERT_TRUE(ag_Login("Admin", QString::fromUtf8(c.Accepted)));
    EXPECT_EQ(ag_CurrUser()->LoginName.compare("Admin", Qt::CaseInsensitive), 0);

    // The libraries below corehub see the session.
    const std::shared_ptr<ISessionServices> session = SessionServices();
    EXPECT_EQ(session->LoginType(), 1);
    EXPECT_TRUE(session->Pool());
    EXPECT_TRUE(session->DbExec());
    EXPECT_EQ(&session->CurrUser(), ag_CurrUser());

    // Once its hash is stored the first password is gone from the settings.
    {
        QFile ini(mhhome::homePath("mhClient.ini"));
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_FALSE(ini.readAll().contains("AdminPassword"));
    }

    // A second start on the database changes nothing and the password stays.
    ag_InitGlobal(nullptr, 1, 0);
    EXPECT_TRUE(ag_Login("Admin", QString::fromUtf8(c.Accepted)));
}

INSTANTIATE_TEST_SUITE_P(, StandaloneStartTest,
                         ::testing::Values(TFirstStart{"NoKey", nullptr, "", "x"},
                                           TFirstStart{"KeySet", "Erst-9", "Erst-9", ""}),
                         [](const auto &info) { return std::string(info.param.Name); });

// What the stand-alone file holds decides whether it is built: an empty file only when the user says so,
// another program's database never.
class StandaloneFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mhhome::setProgramDir(mhtest::binDir());
        SetMsgBoxHook([this](QWidget *, const QString &, const QString &text, int, QMessageBox::StandardButtons) {
            asked << text;
            return int(answer);
        });
        QDir().mkpath(mhhome::homePath("data"));
        QFile::remove(db);
    }
    void TearDown() override
    {
        SetMsgBoxHook(nullptr);
        ag_SetStartAsker(nullptr);
    }

    qint64 sizeOfDb() const { return QFileInfo(db).size(); }

    const QString db = mhhome::homePath("data/SingleDB.db");
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::No;
};

TEST_F(StandaloneFileTest, AnEmptyFileIsRebuiltOnlyWhenTheUserSaysSo)
{
    QFile empty(db);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    const auto startCode = [] {
        try {
            ag_InitGlobal(nullptr, 1, 0);
        } catch (const TMhRegError &e) {
            return e.Code();
        }
        return 0;
    };

    // No one to ask (a program without a screen): refused, nothing written.
    EXPECT_EQ(startCode(), 11120);
    EXPECT_EQ(sizeOfDb(), 0);

    // The program asks through its message box; No leaves the file as it is.
    ag_SetStartAsker([](const QString &question) { return AskYesNo(nullptr, question); });
    EXPECT_EQ(startCode(), 11120);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().contains(db)) << asked.first().toStdString();
    EXPECT_EQ(sizeOfDb(), 0);

    answer = QMessageBox::Yes;
    EXPECT_EQ(startCode(), 0);
    EXPECT_GT(sizeOfDb(), 0);
    EXPECT_TRUE(ag_Login("Admin", QString()));
}

TEST_F(StandaloneFileTest, AnotherProgramsDatabaseIsRefusedUntouched)
{
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-program");
        other.setDatabaseName(db);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("create table invoices (id integer primary key, total real)"));
        ASSERT_TRUE(q.exec("insert into invoices (total) values (12.5)"));
        other.close();
    }
    QSqlDatabase::removeDatabase("other-program");
    const qint64 before = sizeOfDb();
    EXPECT_THROW(ag_InitGlobal(nullptr, 1, 0), TMhRegError);
    EXPECT_TRUE(asked.isEmpty());

    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-program-after");
    other.setDatabaseName(db);
    ASSERT_TRUE(other.open());
    QSqlQuery q(other);
    ASSERT_TRUE(q.exec("select count(*) from sqlite_master where type = 'table'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(sizeOfDb(), before);
    q.finish();
    other.close();
}

namespace
{

// Marks a file or folder immutable, which even root cannot write (root passes every permission check, so
// a read-only mode would not do); the mark is taken off again when the guard ends.
class TImmutable
{
public:
    explicit TImmutable(const QString &path) : m_path(QFile::encodeName(path)) { m_set = setFlag(true); }
    ~TImmutable()
    {
        if (m_set)
            setFlag(false);
    }
    TImmutable(const TImmutable &) = delete;
    TImmutable &operator=(const TImmutable &) = delete;

    bool IsSet() const { return m_set; }

private:
    bool setFlag(bool on)
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    QByteArray m_path;
    bool m_set = false;
};

// Which part of a working stand-alone installation cannot be written.
enum class TUnwritable { Home, Database, HomeUnderAFile };

struct TUnwritableCase {
    const char *Name;
    TUnwritable What;
};

class UnwritableStartTest : public ::testing::TestWithParam<TUnwritableCase>
{
protected:
    void SetUp() override
    {
        mhhome::setProgramDir(mhtest::binDir());
        SetMsgBoxHook(
            [](QWidget *, const QString &, const QString &, int, QMessageBox::StandardButtons) { return 0; });
        ASSERT_TRUE(root.isValid());
        previousHome = qgetenv("MH_HOME");
    }
    void TearDown() override
    {
        SetMsgBoxHook(nullptr);
        qputenv("MH_HOME", previousHome);
    }

    // The code and text of the start-up's error; code 0 when it started.
    std::pair<int, QString> start()
    {
        try {
            ag_InitGlobal(nullptr, 1, 0);
        } catch (const TMhRegError &e) {
            return {e.Code(), e.Message()};
        }
        return {0, QString()};
    }

    QTemporaryDir root;
    QByteArray previousHome;
};

} // namespace

// Named at start, before any record is typed in: the user learns which folder or file to mend.
TEST_P(UnwritableStartTest, IsNamedAtStart)
{
    const TUnwritableCase c = GetParam();
    const QString home = root.filePath("home");
    qputenv("MH_HOME", QFile::encodeName(home));
    ASSERT_EQ(start().first, 0);
    ASSERT_TRUE(ag_Login("Admin", QString()));
    const QString db = mhhome::homePath("data/SingleDB.db");

    std::unique_ptr<TImmutable> mark;
    QString named;
    switch (c.What) {
    case TUnwritable::Home:
        mark = std::make_unique<TImmutable>(home);
        named = home + QLatin1Char('/');
        break;
    case TUnwritable::Database:
        mark = std::make_unique<TImmutable>(db);
        named = db;
        break;
    case TUnwritable::HomeUnderAFile: {
        QFile file(root.filePath("file"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        named = root.filePath("file/home") + QLatin1Char('/');
        qputenv("MH_HOME", QFile::encodeName(root.filePath("file/home")));
        break;
    }
    }
    if (mark && !mark->IsSet())
        GTEST_SKIP() << "this file system or this user cannot mark files immutable";

    const auto [code, text] = start();
    EXPECT_NE(code, 0);
    EXPECT_TRUE(text.contains(named) && text.contains(QStringLiteral("不能写入"))) << text.toStdString();
    mark.reset();

    // Writable again, the same installation starts as before.
    qputenv("MH_HOME", QFile::encodeName(home));
    EXPECT_EQ(start().first, 0);
    EXPECT_TRUE(ag_Login("Admin", QString()));
}

INSTANTIATE_TEST_SUITE_P(, UnwritableStartTest,
                         ::testing::Values(TUnwritableCase{"Home", TUnwritable::Home},
                                           TUnwritableCase{"Database", TUnwritable::Database},
                                           TUnwritableCase{"HomeUnderAFile", TUnwritable::HomeUnderAFile}),
                         [](const auto &info) { return std::string(info.param.Name); });
