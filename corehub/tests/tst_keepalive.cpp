// The keep-alive of a session and the end of a session whose check fails. An ended session stays ended
// for the life of the process, so every case runs in a process of its own (as ctest runs them).
#include "ISessionServices.h"
#include "TCorehub.h"
#include "corehub.h"
#include "mhMsgBox.h"
#include "tstBoxes.h"
#include "tstCorehubFixture.h"
#include "tstSheets.h"
#include "umhInfo.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace corehubtest;
using namespace tstsheets;

namespace
{

struct TCheck {
    const char *Name;
    bool SynclibPresent;
    const char *Answer; // MHTEST_REFRESH
    bool SessionEnds;
};

// The error a call needing the ended session raises.
template <typename F> QString endedError(F &&call)
{
    try {
        call();
    } catch (const TMhRegError &e) {
        return QString::number(e.Code()) + " " + e.Message();
    }
    return "<no error>";
}

} // namespace

class KeepAliveTest : public ::testing::TestWithParam<TCheck>
{
protected:
    void SetUp() override
    {
        ASSERT_NE(TCorehub::Instance().State(), TCorehub::csEnded) << "run each case in its own process";
        removeIniFiles();
        ASSERT_EQ(prepareDatabase(TBackend::Sqlite, {}), QString());
        tstboxes::KeepBoxTexts(boxes);
        qputenv("MHTEST_REFRESH", GetParam().Answer);
        programDir.emplace(true, GetParam().SynclibPresent);
        ag_InitGlobal(&window, 1, 0);
        ASSERT_TRUE(ag_Login("zhang", "旧密码1"));
    }

    void TearDown() override
    {
        SetMsgBoxHook(nullptr);
        qunsetenv("MHTEST_REFRESH");
    }

    std::optional<TProgramDir> programDir;
    TWindowProbe window;
    QStringList boxes;
};

TEST_P(KeepAliveTest, ADatabaseSessionIsNotKeptAlive)
{
    const QTimer *timer = TCorehub::Instance().KeepAlive();
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());
}

TEST_P(KeepAliveTest, AFailedCheckEndsTheSessionOnce)
{
    TCorehub &hub = TCorehub::Instance();
    hub.StartKeepAlive(true);
    const QTimer *timer = hub.KeepAlive();
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 30000);
    const TUserInfo *user = ag_CurrUser();
    std::shared_ptr<IDBExec> heldExec; // a worker that took the executor before the end
    ag_DbExec(heldExec);

    hub.KeepAliveTimer();
    hub.KeepAliveTimer();
    QCoreApplication::sendPostedEvents(&window);

    if (!GetParam().SessionEnds) {
        EXPECT_TRUE(timer->isActive());
        EXPECT_EQ(hub.State(), TCorehub::csLoggedIn);
        EXPECT_TRUE(window.Got.isEmpty());
        return;
    }
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(hub.State(), TCorehub::csEnded);
    ASSERT_EQ(window.Got.size(), 1);
    EXPECT_EQ(window.Got[0].Msg, 1126);
    EXPECT_EQ(window.Got[0].WParam, 11003);
    EXPECT_EQ(window.Got[0].LParam, 0);

    const QString ended = "11003 与服务器连接故障，会话已结束";
    std::shared_ptr<IDBExec> exec;
    std::shared_ptr<IReservoir> pool;
    EXPECT_EQ(endedError([&] { ag_DbExec(exec); }), ended);
    EXPECT_EQ(endedError([&] { ag_GetPool(pool); }), ended);
    // The libraries below corehub still reach the ended session and get the same answer.
    EXPECT_EQ(endedError([&] { SessionServices()->DbExec(); }), ended);
    EXPECT_EQ(endedError([&] { ag_ChangePwe("旧密码1", "新密码2"); }), ended);
    EXPECT_EQ(endedError([&] { ag_InitGlobal(&window, 1, 0); }), ended);
    EXPECT_EQ(endedError([&] { ag_CreateReservoir(pool, 1); }), ended);
    EXPECT_EQ(exec, nullptr);
    EXPECT_EQ(endedError([&] { ag_Login("zhang", "旧密码1"); }), ended);
    EXPECT_EQ(boxes, QStringList()) << "the program shows what a login raises";
    EXPECT_EQ(ag_DBType(), 0);

    // What callers still hold stays usable memory.
    EXPECT_EQ(ag_CurrUser(), user);
    EXPECT_EQ(user->ID, "");
    EXPECT_TRUE(ag_CurrUsMdStrm()->isEmpty());
    QDomElement node;
    ag_GetModuleXmlNd(node, Customers);
    EXPECT_TRUE(node.isNull());
    TSqlInfo sql("select count(*) from s_user");
    QVariant data;
    heldExec->OpenQuery(sql, data);
    EXPECT_TRUE(data.isValid());
}

INSTANTIATE_TEST_SUITE_P(Checks, KeepAliveTest,
                         ::testing::Values(TCheck{"check_passes", true, "1", false},
                                           TCheck{"check_fails", true, "0", true},
                                           TCheck{"synclib_without_the_check", false, "1", true}),
                         [](const auto &info) { return std::string(info.param.Name); });
