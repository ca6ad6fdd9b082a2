// Logins at the application server: a refusal takes as long whoever was named, failures are limited,
// and many logins at once share a bounded amount of memory.
#include "tstServerProcess.h"

#include "IReservoir.h"
#include "mhWire.h"
#include "umhInfo.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <mhTestServers.h>
#include <thread>
#include <vector>

namespace
{

const QString AdminPwd = QStringLiteral("Adm-1");

// The error code of a login, 0 when it succeeded.
int loginCode(IReservoir &pool, const QString &name, const QString &pwd)
{
    try {
        QCborArray outs;
        mhwire::CallServer(pool, QStringLiteral("Login"), QString(), {name, pwd, mhwire::ClientToken()}, &outs);
        return outs.size() == 1 && outs.at(0).toString().size() == 64 ? 0 : -1;
    } catch (const TMhRegError &e) {
        return e.Code();
    }
}

class LoginTest : public ::testing::Test
{
protected:
    void StartServer(const QList<TServerSetting> &settings = {})
    {
        mhtest::ServerInfo maria;
        MHTEST_REQUIRE_SERVER("mariadb", maria);
        ASSERT_EQ(server.Start(ServerTestDatabase("alg"), AdminPwd, settings), QString()) << server.Log().toStdString();
    }

    TServerProcess server;
};

} // namespace

TEST_F(LoginTest, AnUnknownNameTakesAsLongAsAWrongPassword)
{
    StartServer();
    if (HasFatalFailure() || IsSkipped())
        return;
    const std::shared_ptr<IReservoir> pool = ServerPool(server.Port());
    // The first refusal makes the stand-in hash once; it is not measured.
    EXPECT_EQ(loginCode(*pool, QStringLiteral("nobody-0"), QStringLiteral("x")), 11105);
    auto median = [&](const std::function<QString(int)> &name) {
        std::vector<qint64> ns;
        for (int i = 0; i < 4; ++i) {
            QElapsedTimer t;
            t.start();
            EXPECT_EQ(loginCode(*pool, name(i), QStringLiteral("wrong")), 11105);
            ns.push_back(t.nsecsElapsed());
        }
        std::sort(ns.begin(), ns.end());
        return double(ns[1] + ns[2]) / 2;
    };
    const double known = median([](int) { return QStringLiteral("Admin"); });
    const double unknown = median([](int i) { return QStringLiteral("nobody-%1").arg(i + 1); });
    // Without the stand-in hash an unknown name is answered about a hundred times sooner. The bounds leave
    // room for a machine busy with other tests; a hundredfold difference still stands out.
    EXPECT_GT(unknown / known, 0.25) << "known " << known / 1e6 << " ms, unknown " << unknown / 1e6 << " ms";
    EXPECT_LT(unknown / known, 4.0) << "known " << known / 1e6 << " ms, unknown " << unknown / 1e6 << " ms";
}

TEST_F(LoginTest, ANameThatKeepsFailingIsRefusedForAWhile)
{
    // Long enough for five hashes on a busy machine.
    StartServer({{"LoginMg", "LoginFailureWindow", "25"}});
    if (HasFatalFailure() || IsSkipped())
        return;
    const std::shared_ptr<IReservoir> pool = ServerPool(server.Port());
    // The window starts with the first failure, which the server counts before it answers.
    QElapsedTimer sinceFirst;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(loginCode(*pool, QStringLiteral("Admin"), QStringLiteral("guess-%1").arg(i)), 11105);
        if (i == 0)
            sinceFirst.start();
    }
    // The right password too, without being checked; other names are not held up.
    EXPECT_EQ(loginCode(*pool, QStringLiteral("ADMIN"), AdminPwd), 11106);
    EXPECT_EQ(loginCode(*pool, QStringLiteral("someone"), QStringLiteral("x")), 11105);
    QThread::msleep(quint64(qMax<qint64>(0, 25500 - sinceFirst.elapsed())));
    EXPECT_EQ(loginCode(*pool, QStringLiteral("Admin"), AdminPwd), 0);
}

TEST_F(LoginTest, FiftyLoginsAtOnceUnderAMemoryLimit)
{
    // Fifty hashes at once would take over 3 GiB; the server stays within the limit and answers them all.
    server.SetMemoryLimit(1ull << 30);
    StartServer();
    if (HasFatalFailure() || IsSkipped())
        return;
    std::atomic<int> ok{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 50; ++i) {
        clients.emplace_back([&] {
            const std::shared_ptr<IReservoir> pool = ServerPool(server.Port());
            if (loginCode(*pool, QStringLiteral("Admin"), AdminPwd) == 0)
                ++ok;
        });
    }
    for (std::thread &t : clients)
        t.join();
    EXPECT_EQ(ok, 50);
    EXPECT_TRUE(server.Running()) << server.Log().toStdString();
}
