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
#include <gtest/gtest.h>
#include <mhTestServers.h>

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
