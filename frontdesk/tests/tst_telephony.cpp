/*
 * Tests the telephone link in both directions over local HTTP: calls reported to THttpDataModule,
 * and calls a TCallOutThread requests from a TTelBridge. For incoming calls the test acts as the
 * bridge and compares the answer with what TRecordingListener was given; a number reaches the
 * listener only if path, method and characters are accepted. For outgoing calls the threads delete
 * themselves, so the tests wait in ended() before they read what the bridge recorded. The HTTP
 * modules are opened on port 0, which lets the system choose a free port, except where a port
 * clash is the point.
 */
#include "CallInListenerClasses.h"
#include "CallOutThreadClasses.h"
#include "HttpDM.h"
#include "TLoopbackHttpServer.h"
#include "TMhRegError.h"
#include "TTelBridge.h"

#include <QHostAddress>
#include <QMutex>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

namespace
{

// Keeps what the listener passed on, and on which thread.
class TRecordingListener : public ICallInListener
{
public:
    void IncomingCall(const QString &number) override
    {
        // Both lists grow under one lock, so entries at the same index belong to the same call.
        QMutexLocker lock(&mutex);
        numbers << number;
        threads << QThread::currentThread();
    }
    QMutex mutex;
    QStringList numbers;
    QList<QThread *> threads;
};

struct TCallInCase {
    // The request target exactly as sent, so a case decides for itself what is percent-encoded.
    QByteArray target;
    // The expected body. The status is 200 in every case, refusals included, so the body alone
    // tells them apart.
    QByteArray answer;
    // What reaches the listener; nullopt: nothing.
    std::optional<QString> passed;
};

// GoogleTest finds this by the argument's type and uses it to print a case. The cut at 48 bytes
// matters because one target carries 10000 digits.
void PrintTo(const TCallInCase &c, std::ostream *os)
{
    *os << c.target.left(48).toStdString();
}

class CallInListener : public ::testing::TestWithParam<TCallInCase>
{
};

TEST_P(CallInListener, AnswersAndPassesOnOnlyTelephoneNumbers)
{
    const TCallInCase &c = GetParam();
    THttpDataModule http(0);
    TRecordingListener listener;
    http.SetListener(&listener);
    const THttpAnswer answer = TTelBridge::Get(http.Port(), c.target);
    EXPECT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.Body, c.answer);
    // An empty number still counts as passed on: "/callin" alone gives a list with one empty
    // string, whereas nullopt requires an empty list.
    if (c.passed)
        EXPECT_EQ(listener.numbers, QStringList{*c.passed});
    else
        EXPECT_TRUE(listener.numbers.isEmpty());
}

// The cases mark the borders of the check. The path must match as a whole but in any letter case,
// and 32 characters pass while 33 do not. Characters are judged after decoding: "%2B86-10*5%23"
// becomes "+86-10*5#" and passes, while "%25" becomes a percent sign and is refused.
INSTANTIATE_TEST_SUITE_P(
    , CallInListener,
    ::testing::Values(TCallInCase{"/callin?no=123", "OK", QStringLiteral("123")},
                      TCallInCase{"/CALLIN?no=123", "OK", QStringLiteral("123")},
                      TCallInCase{"/CallIn?ring=2&no=010-88886666", "OK", QStringLiteral("010-88886666")},
                      TCallInCase{"/callin?no=%2B86-10*5%23", "OK", QStringLiteral("+86-10*5#")},
                      // A bridge that does not encode: "+" stays a plus, "#" stays in the number.
                      TCallInCase{"/callin?no=+8613800000000", "OK", QStringLiteral("+8613800000000")},
                      TCallInCase{"/callin?no=800#12", "OK", QStringLiteral("800#12")},
                      TCallInCase{"/callin", "OK", QString()}, TCallInCase{"/callin?no=", "OK", QString()},
                      TCallInCase{"/callin?no=" + QByteArray(32, '7'), "OK", QString(32, QLatin1Char('7'))},
                      TCallInCase{"/callout?no=123", "ERROR REQUEST", std::nullopt},
                      TCallInCase{"/", "ERROR REQUEST", std::nullopt},
                      TCallInCase{"/callin/x?no=123", "ERROR REQUEST", std::nullopt},
                      TCallInCase{"/callin?no=" + QByteArray(33, '7'), "ERROR PARAMETERS", std::nullopt},
                      TCallInCase{"/callin?no=" + QByteArray(10000, '1'), "ERROR PARAMETERS", std::nullopt},
                      TCallInCase{"/callin?no=1'or'1'='1", "ERROR PARAMETERS", std::nullopt},
                      TCallInCase{"/callin?no=%27%3B%20drop%20table%20s_callin%3B--", "ERROR PARAMETERS",
                                  std::nullopt},
                      TCallInCase{"/callin?no=%25", "ERROR PARAMETERS", std::nullopt},
                      TCallInCase{"/callin?no=12_4", "ERROR PARAMETERS", std::nullopt},
                      TCallInCase{"/callin?no=%E6%9D%A5%E7%94%B5", "ERROR PARAMETERS", std::nullopt},
                      TCallInCase{"/callin?no=12%00", "ERROR PARAMETERS", std::nullopt}));

TEST(CallInListenerState, AnswersNothingBeforeAListenerIsRegistered)
{
    THttpDataModule http(0);
    // Without a listener a valid call gets status 200 and an empty body, so the bridge can tell it
    // from an accepted one. A wrong path is still reported as such.
    const THttpAnswer before = TTelBridge::Get(http.Port(), "/callin?no=123");
    EXPECT_EQ(before.Status, 200);
    EXPECT_EQ(before.Body, QByteArray());
    EXPECT_EQ(TTelBridge::Get(http.Port(), "/other").Body, "ERROR REQUEST");

    TRecordingListener listener;
    http.SetListener(&listener);
    EXPECT_EQ(TTelBridge::Get(http.Port(), "/callin?no=123").Body, "OK");
    // Null takes the listener out again: the call for 456 gets the empty body and is not recorded.
    http.SetListener(nullptr);
    EXPECT_EQ(TTelBridge::Get(http.Port(), "/callin?no=456").Body, QByteArray());
    EXPECT_EQ(listener.numbers, QStringList{"123"});
}

TEST(CallInListenerState, TheBridgeReportsACallAsTheListenerWantsIt)
{
    THttpDataModule http(0);
    TRecordingListener listener;
    http.SetListener(&listener);
    const TTelBridge bridge;
    const THttpAnswer answer = bridge.CallIn(http.Port(), QStringLiteral("+86 10#"));
    // A blank is no telephone character: refused, and reported so.
    EXPECT_EQ(answer.Body, "ERROR PARAMETERS");
    // A hyphen in place of the blank is enough to pass. The list then holds this number alone, so
    // the refused one never reached the listener.
    EXPECT_EQ(bridge.CallIn(http.Port(), QStringLiteral("+86-10#2")).Body, "OK");
    EXPECT_EQ(listener.numbers, QStringList{"+86-10#2"});
}

// Sends raw bytes and returns the status line of the answer.
QByteArray rawExchange(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [&] { socket.write(request); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    QSignalSpy closed(&socket, &QTcpSocket::disconnected);
    // Waiting runs the event loop, which the socket handlers above depend on. The server's closing
    // of the connection marks the end of the answer; ten seconds is the upper limit.
    closed.wait(10000);
    return received.left(received.indexOf("\r\n"));
}

TEST(CallInListenerState, RefusesWhatIsNoGetRequest)
{
    THttpDataModule http(0);
    TRecordingListener listener;
    http.SetListener(&listener);
    // A POST gets status 200 as well, so only the listener's list at the end shows that its number
    // was not taken.
    EXPECT_EQ(rawExchange(http.Port(), "POST /callin?no=1 HTTP/1.0\r\nContent-Length: 0\r\n\r\n"),
              "HTTP/1.0 200 OK");
    // A request line without a version and, next, a target without a leading slash are both
    // malformed.
    EXPECT_EQ(rawExchange(http.Port(), "GET /callin?no=1\r\n\r\n"), "HTTP/1.0 400 Bad Request");
    EXPECT_EQ(rawExchange(http.Port(), "GET callin?no=1 HTTP/1.0\r\n\r\n"), "HTTP/1.0 400 Bad Request");
    // The padding alone is as long as the limit, so together with the request line the head must
    // exceed it.
    EXPECT_EQ(rawExchange(http.Port(), "GET /callin?no=1 HTTP/1.0\r\nX: " +
                                           QByteArray(TLoopbackHttpServer::MaxHeadSize, 'x') + "\r\n\r\n"),
              "HTTP/1.0 431 Request Header Fields Too Large");
    // A head ending in bare line feeds is read too.
    EXPECT_EQ(rawExchange(http.Port(), "GET /callin?no=2 HTTP/1.1\nHost: 127.0.0.1\n\n"), "HTTP/1.0 200 OK");
    // The refused requests all carry 1 and the accepted one carries 2, so this list shows which of
    // them got through.
    EXPECT_EQ(listener.numbers, QStringList{"2"});
}

TEST(CallInListenerState, HandsOverOnTheServersThread)
{
    THttpDataModule http(0);
    TRecordingListener listener;
    http.SetListener(&listener);
    ASSERT_EQ(TTelBridge::Get(http.Port(), "/callin?no=5").Body, "OK");
    // The listener is called on the thread the module belongs to, so it can use that thread's
    // objects without handing the call over.
    EXPECT_EQ(listener.threads, QList<QThread *>{http.thread()});
}

TEST(CallInListenerState, ListensOnLoopbackOnly)
{
    THttpDataModule http(0);
    QHostAddress outside;
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        // The last IPv4 address that is not loopback wins; any one of them serves the test.
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            outside = a;
    }
    if (outside.isNull())
        GTEST_SKIP() << "this machine has no address but loopback";
    QTcpSocket socket;
    socket.connectToHost(outside, http.Port());
    // The port is the one the server listens on, so a failed connection is down to the address.
    // The timeout covers a network that drops the attempt without an answer.
    EXPECT_FALSE(socket.waitForConnected(5000));
}

TEST(CallInListenerState, APortInUseIsNamed)
{
    const THttpDataModule first(0);
    try {
        // Listening starts in the constructor, so a taken port has to surface as an exception from
        // it. The first module stays alive and holds the port meanwhile.
        const THttpDataModule second(first.Port());
        FAIL() << "a second listener on one port";
    } catch (const TMhRegError &e) {
        EXPECT_TRUE(e.Message().contains(QString::number(first.Port()))) << e.Message().toStdString();
    }
    // The first one still answers.
    EXPECT_EQ(TTelBridge::Get(first.Port(), "/x").Body, "ERROR REQUEST");
}

// Waits until the self-deleting threads are gone.
bool ended()
{
    // Polls the count of running threads while events are processed, so a bridge on this thread
    // can answer them. After 30 seconds it gives false, which callers must check.
    return QTest::qWaitFor([] { return TCallOutThread::Pending() == 0; }, 30000);
}

TEST(CallOut, AsksTheBridgeForTheNumberEncoded)
{
    TTelBridge bridge;
    // The pointers are dropped on purpose: each thread deletes itself, so the test must not touch
    // or delete it.
    new TCallOutThread(QStringLiteral("+86-10*123#9"), bridge.Port());
    new TCallOutThread(QStringLiteral("8001"), bridge.Port());
    ASSERT_TRUE(ended());
    // The two threads run side by side and may arrive in either order, so both lists are sorted
    // before the comparison.
    bridge.Numbers.sort();
    std::sort(bridge.Targets.begin(), bridge.Targets.end());
    EXPECT_EQ(bridge.Numbers, QStringList({"+86-10*123#9", "8001"}));
    // All but digits and hyphens is encoded: "+" as %2B, "*" as %2A and "#" as %23. A bare "#"
    // would begin a fragment and could cut off the 9 after it.
    EXPECT_EQ(bridge.Targets, QList<QByteArray>({"/callout?no=%2B86-10%2A123%239", "/callout?no=8001"}));
}

TEST(CallOut, EndsQuietlyWithoutABridge)
{
    // Opened just to learn a free port and closed again, so that nothing listens there when the
    // call goes out.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    new TCallOutThread(QStringLiteral("123"), port);
    // A refused connection must lower the pending count too, or this wait would run out and give
    // false.
    EXPECT_TRUE(ended());
}

} // namespace
