// The first start of the stand-alone program on a fresh application home: the database file is made and
// filled, and the administrator logs in with the first password of the ini.
#include "ISessionServices.h"
#include "TCorehub.h"
#include "corehub.h"
#include "mhAppHome.h"
#include "mhMsgBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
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
