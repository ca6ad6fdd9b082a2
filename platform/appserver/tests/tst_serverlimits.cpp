// What the application server refuses or ends by itself: settings it cannot honour, frames that are too
// large or inflate too far, connections that stay silent, sessions that stop refreshing.
#include "tstServerProcess.h"

#include "IReservoir.h"
#include "mhWire.h"
#include "umhInfo.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>
#include <mhTestServers.h>
#include <thread>
#include <vector>
#include <zlib.h>

namespace
{

const QString AdminPwd = QStringLiteral("Adm-1");

// Runs one query under a session key. A refusal by the server arrives as an exception from
// CallServer, so tests that expect one wrap the call in ErrorCodeOf.
QCborValue select(IReservoir &pool, const QString &key, const QString &sql)
{
    return mhwire::CallServer(pool, QStringLiteral("OpenQuery"), key, {mhwire::SqlInfoToCbor(TSqlInfo(sql))});
}

// A compressed frame whose body inflates to Size bytes of zeros, made without holding them.
QByteArray zlibBomb(quint64 size)
{
    // The braces zero the stream, which deflateInit needs: null zalloc and zfree select zlib's own
    // allocator.
    z_stream zs{};
    deflateInit(&zs, Z_BEST_COMPRESSION);
    // The same 1 MiB block is fed again on each pass, so a 300 MiB bomb takes 300 passes while the
    // input held stays at 1 MiB.
    const QByteArray zeros(1 << 20, '\0');
    QByteArray body;
    char out[65536];
    for (quint64 left = size;;) {
        const uInt n = uInt(qMin<quint64>(left, quint64(zeros.size())));
        left -= n;
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        zs.avail_in = n;
        // Z_FINISH goes with the last block. For a size of 1 MiB the first pass already leaves
        // nothing, so it is also the finishing one.
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int rc = Z_OK;
        // A full output buffer means deflate may hold more, so it is called again until it leaves
        // room.
        do {
            zs.next_out = reinterpret_cast<Bytef *>(out);
            zs.avail_out = sizeof out;
            rc = deflate(&zs, flush);
            body.append(out, qsizetype(sizeof out - zs.avail_out));
        } while (zs.avail_out == 0);
        if (left == 0 && rc == Z_STREAM_END)
            break;
    }
    deflateEnd(&zs);
    // Four bytes of little-endian length, then a flag byte. The length counts the flag and the
    // body but not itself: a body of 1000 bytes is announced as 1001 and makes a frame of 1005.
    QByteArray frame(5, Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(body.size() + 1), frame.data());
    frame[4] = char(mhwire::FlagCompressed);
    return frame + body;
}

// Sends raw bytes and waits until the server closes the connection; false when it stays open.
bool closedAfterSending(quint16 port, const QByteArray &bytes, int waitMs)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    // A failed connect also gives false, so it can't pass for a refusal by the server.
    if (!s.waitForConnected(5000))
        return false;
    s.write(bytes);
    s.waitForBytesWritten(waitMs);
    QElapsedTimer t;
    t.start();
    // With no event loop here, the socket notices the close only inside the wait calls, hence the
    // 100 ms slices. Replies are read and dropped. The timer starts after the write, which may
    // itself have taken up to waitMs.
    while (s.state() == QAbstractSocket::ConnectedState && t.elapsed() < waitMs) {
        s.waitForReadyRead(100);
        s.readAll();
    }
    return s.state() != QAbstractSocket::ConnectedState;
}

class LimitsTest : public ::testing::Test
{
protected:
    // A fatal assertion returns from this method only, not from the test, so each caller checks
    // HasFatalFailure and IsSkipped before using the server.
    void StartServer(const QList<TServerSetting> &settings = {})
    {
        mhtest::ServerInfo maria;
        MHTEST_REQUIRE_SERVER("mariadb", maria);
        ASSERT_EQ(server.Start(ServerTestDatabase("apl"), AdminPwd, settings), QString()) << server.Log().toStdString();
    }

    TServerProcess server;
};

// Name becomes the suffix of the generated test name, so it must be unique and hold only
// characters googletest accepts there.
struct TBadSetting {
    const char *Name;
    TServerSetting Setting;
};

class BadSettingTest : public LimitsTest, public ::testing::WithParamInterface<TBadSetting>
{
};

} // namespace

TEST_P(BadSettingTest, StopsTheServerWithAnErrorInTheLog)
{
    mhtest::ServerInfo maria;
    MHTEST_REQUIRE_SERVER("mariadb", maria);
    // Calls Start directly because StartServer would treat the expected refusal as a fatal
    // failure.
    const QString result = server.Start(ServerTestDatabase("apl"), AdminPwd, {GetParam().Setting});
    EXPECT_TRUE(result.startsWith(QStringLiteral("appserver exited"))) << result.toStdString();
    EXPECT_TRUE(server.Log().contains(QLatin1String(GetParam().Setting.Key))) << server.Log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    , BadSettingTest,
    ::testing::Values(TBadSetting{"PortTooLarge", {"Connect", "RemotePort", "70000"}},
                      TBadSetting{"PortZero", {"Connect", "RemotePort", "0"}},
                      TBadSetting{"PortNotANumber", {"Connect", "RemotePort", "abc"}},
                      TBadSetting{"TimeoutZero", {"LoginMg", "SessionTimeout", "0"}},
                      TBadSetting{"TimeoutNegative", {"LoginMg", "SessionTimeout", "-5"}}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(LimitsTest, AHandWrittenIniWithoutStampKeepsItsPort)
{
    // Start writes the port it picked; an empty stamp is a file no server has written.
    StartServer({{"Version", "CopyRight", QString()}});
    if (HasFatalFailure() || IsSkipped())
        return;
    const std::shared_ptr<IReservoir> pool = ServerPool(server.Port());
    // A full-length key shows that the server really listens on the port written to the file.
    EXPECT_EQ(LoginKey(*pool, QStringLiteral("Admin"), AdminPwd).size(), 64);
}

TEST_F(LimitsTest, LargeFramesBeforeLoginAndZlibBombsAfterItAreRefused)
{
    // The data segment limit stands for a machine without memory to spare.
    server.SetMemoryLimit(1536ull << 20);
    StartServer();
    if (HasFatalFailure() || IsSkipped())
        return;
    // Before login: a frame announcing 1 MiB is refused from its length alone; a small bomb too.
    QByteArray header(5, '\0');
    // Only these five bytes are sent, so a close can't depend on the announced body arriving.
    qToLittleEndian<quint32>(1u << 20, header.data());
    EXPECT_TRUE(closedAfterSending(server.Port(), header, 5000));
    EXPECT_TRUE(closedAfterSending(server.Port(), zlibBomb(1u << 20), 5000));

    // After login: frames that inflate past the limit, several at once, close their connections only.
    const std::shared_ptr<IReservoir> pool = ServerPool(server.Port());
    const QString key = LoginKey(*pool, QStringLiteral("Admin"), AdminPwd);
    // Zeros shrink about a thousandfold, to some 300 KiB. The size check keeps the frame far below
    // the 1 MiB length refused above, so what is tested is how far it inflates.
    const QByteArray bomb = zlibBomb(300ull << 20);
    EXPECT_LT(bomb.size(), 400 * 1024);
    // Goes ahead of the bomb on the same new connection, which has thus presented a valid key
    // before the bomb arrives.
    const QByteArray refresh = mhwire::EncodeFrame(
        mhwire::Request(QStringLiteral("RefashUsCtr"), key, {key}), false);
    std::vector<std::thread> bombers;
    std::atomic<int> closed{0};
    for (int i = 0; i < 4; ++i) {
        bombers.emplace_back([&] {
            if (closedAfterSending(server.Port(), refresh + bomb, 60000))
                ++closed;
        });
    }
    for (std::thread &t : bombers)
        t.join();
    EXPECT_EQ(closed, 4);
    // Fatal, since the call below needs a live server. That call then shows the session outlived
    // the connections closed under its key.
    ASSERT_TRUE(server.Running()) << server.Log().toStdString();
    EXPECT_TRUE(mhwire::CallServer(*pool, QStringLiteral("RefashUsCtr"), key, {key}).toBool());
}

TEST_F(LimitsTest, SilentConnectionsAreClosed)
{
    StartServer({{"Connect", "SilentTimeout", "1"}});
    if (HasFatalFailure() || IsSkipped())
        return;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < 40; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(QHostAddress::LocalHost, server.Port());
        ASSERT_TRUE(sockets.back()->waitForConnected(5000));
    }
    // One deadline of 10 s covers all 40 sockets together. Waiting on the first also gives the
    // server time to close the rest.
    QElapsedTimer t;
    t.start();
    for (auto &s : sockets) {
        while (s->state() == QAbstractSocket::ConnectedState && t.elapsed() < 10000)
            s->waitForReadyRead(100);
        EXPECT_NE(s->state(), QAbstractSocket::ConnectedState);
    }
    // A logged-in client keeps working: its pool opens a new connection for one the server closed.
    const std::shared_ptr<IReservoir> pool = ServerPool(server.Port());
    const QString key = LoginKey(*pool, QStringLiteral("Admin"), AdminPwd);
    // Longer than the one-second silence limit, so the connection used for the login has gone idle
    // too long before the query.
    QThread::msleep(1500);
    EXPECT_FALSE(select(*pool, key, QStringLiteral("select ID from s_user")).isUndefined());
}

TEST_F(LimitsTest, AKeyStopsWorkingWhenItsClientStopsRefreshing)
{
    StartServer({{"LoginMg", "SessionTimeout", "1"}});
    if (HasFatalFailure() || IsSkipped())
        return;
    const std::shared_ptr<IReservoir> pool = ServerPool(server.Port());
    const QString key = LoginKey(*pool, QStringLiteral("Admin"), AdminPwd);
    // The three pauses add up to 1500 ms, past the one-second timeout, though each gap is only
    // half of it. The last refresh succeeds only if the earlier ones extended the session.
    for (int i = 0; i < 3; ++i) {
        QThread::msleep(500);
        EXPECT_TRUE(mhwire::CallServer(*pool, QStringLiteral("RefashUsCtr"), key, {key}).toBool());
    }
    QThread::msleep(1300);
    EXPECT_EQ(ErrorCodeOf([&] { select(*pool, key, QStringLiteral("select ID from s_user")); }), 204);
    // An expired key is answered with false rather than an error, and refreshing does not revive
    // it.
    EXPECT_FALSE(mhwire::CallServer(*pool, QStringLiteral("RefashUsCtr"), key, {key}).toBool());
}

TEST_F(LimitsTest, TheSessionKeyIsNeverLogged)
{
    server.SetVerboseLog(true);
    StartServer();
    if (HasFatalFailure() || IsSkipped())
        return;
    const std::shared_ptr<IReservoir> pool = ServerPool(server.Port());
    const QString key = LoginKey(*pool, QStringLiteral("Admin"), AdminPwd);
    select(*pool, key, QStringLiteral("select ID from s_user"));
    // The failing query and the second Logout take the server through its error paths, whose log
    // lines must not show the key either. The codes themselves don't matter here.
    ErrorCodeOf([&] { select(*pool, key, QStringLiteral("select nothing from nowhere")); });
    mhwire::CallServer(*pool, QStringLiteral("Logout"), key, {key});
    ErrorCodeOf([&] { mhwire::CallServer(*pool, QStringLiteral("Logout"), key, {key}); });
    const QString log = server.Log();
    // Proves the log was captured; with an empty log the next check would pass without meaning
    // anything.
    EXPECT_TRUE(log.contains(QLatin1String("session opened"))) << log.toStdString();
    // Adding the log to this failure message would print the key.
    EXPECT_FALSE(log.contains(key));
}
