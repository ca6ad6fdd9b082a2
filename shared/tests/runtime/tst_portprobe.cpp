/*
 * Tests the TCP, UDP and FTP port probes against real loopback sockets. The probes block the
 * calling thread, so the answering side runs in TLoopbackPeer on its own thread, while the plain
 * TCP test can rely on a listening QTcpServer whose connections the system completes. Ports are
 * picked by the system and read back, which keeps tests from clashing over fixed numbers.
 */
#include "mhPortProbe.h"

#include <QTcpServer>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{

// A socket bound to a free loopback port.
int bindLoopback(int type, int &port)
{
    const int fd = ::socket(AF_INET, type, 0);
    // Zeroing leaves the port at 0, which makes bind choose a free one; getsockname then tells
    // which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

// A loopback peer on a thread of its own, since the probes wait synchronously on the test's thread.
class TLoopbackPeer
{
public:
    // Type SOCK_DGRAM answers the first datagram with Reply; SOCK_STREAM accepts once and writes Reply.
    TLoopbackPeer(int type, QByteArray reply) : m_reply(std::move(reply))
    {
        m_fd = bindLoopback(type, m_port);
        // Listening starts before the constructor returns, so a probe that connects at once is
        // queued even if the thread has not reached accept yet.
        if (type == SOCK_STREAM)
            ::listen(m_fd, 1);
        // The thread starts last because it uses m_fd and m_reply, which must be set by then.
        m_thread = std::thread([this, type] { type == SOCK_DGRAM ? answerDatagram() : answerStream(); });
    }
    // On Linux, shutdown wakes a thread blocked in accept, which close alone would not do. The
    // join comes last because a thread object destroyed while joinable ends the program.
    ~TLoopbackPeer()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    int Port() const { return m_port; }
    const QByteArray &Received() const { return m_received; }

private:
    void answerDatagram()
    {
        char buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
        if (n <= 0)
            return;
        // Stored before the reply is sent, so once a probe has its answer the request is there to
        // inspect.
        m_received = QByteArray(buf, int(n));
        ::sendto(m_fd, m_reply.constData(), size_t(m_reply.size()), 0, reinterpret_cast<sockaddr *>(&from),
                 len);
    }
    // With an empty reply the connection is accepted but stays silent, which lets a test tell an
    // open port from a server that greets. The short sleep keeps the connection up for a while
    // before it is closed.
    void answerStream()
    {
        const int c = ::accept(m_fd, nullptr, nullptr);
        if (c < 0)
            return;
        if (!m_reply.isEmpty())
            ::write(c, m_reply.constData(), size_t(m_reply.size()));
        ::usleep(200 * 1000);
        ::close(c);
    }

    int m_fd = -1;
    int m_port = 0;
    QByteArray m_reply;
    QByteArray m_received;
    std::thread m_thread;
};

// A port nothing listens on: bound once, then given up.
int closedPort(int type)
{
    int port = 0;
    ::close(bindLoopback(type, port));
    return port;
}

} // namespace

TEST(PortProbe, TcpIsOpenOnlyWhereSomethingListens)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    EXPECT_TRUE(ProbeTcpPort("127.0.0.1", server.serverPort()));
    EXPECT_TRUE(ProbeTcpPort("localhost", server.serverPort()));
    EXPECT_FALSE(ProbeTcpPort("127.0.0.1", closedPort(SOCK_STREAM)));
    EXPECT_FALSE(ProbeTcpPort("", server.serverPort()));
    // Ports outside 1 to 65535 are refused with false, not wrapped: 65536 cut to 16 bits would be
    // 0.
    EXPECT_FALSE(ProbeTcpPort("127.0.0.1", 65536));
    EXPECT_FALSE(ProbeTcpPort("127.0.0.1", 0));
}

TEST(PortProbe, UdpAsksForTheSessionPortAndTakesAnyAnswer)
{
    TLoopbackPeer service(SOCK_DGRAM, QByteArray("\x10\x27\x00\x00", 4));
    EXPECT_TRUE(ProbeUdpPort("127.0.0.1", service.Port(), 3000));
    const QByteArray asked = service.Received();
    ASSERT_GT(asked.size(), 4);
    // The request opens with the number 13 as four bytes, low byte first, followed by XML that
    // carries the same 13 in MsgCommandType.
    EXPECT_EQ(asked.left(4), QByteArray("\x0d\x00\x00\x00", 4));
    EXPECT_TRUE(asked.mid(4).contains("<UdpMsg")) << asked.toStdString();
    EXPECT_TRUE(asked.mid(4).contains("MsgCommandType=\"13\"")) << asked.toStdString();
}

TEST(PortProbe, UdpWithoutServiceFails)
{
    EXPECT_FALSE(ProbeUdpPort("127.0.0.1", closedPort(SOCK_DGRAM), 200));
    // The .invalid domain is reserved and never resolves, so this covers a failed name lookup.
    EXPECT_FALSE(ProbeUdpPort("no-such-host.invalid", 3858, 200));
}

TEST(PortProbe, FtpCountsAsAnsweredWhenTheServerGreetsWithACode)
{
    {
        // The inner blocks end one peer and its thread before the next one starts.
        TLoopbackPeer ftp(SOCK_STREAM, "220 ready\r\n");
        EXPECT_TRUE(ProbeFtpReply("127.0.0.1", ftp.Port()));
    }
    {
        TLoopbackPeer silent(SOCK_STREAM, QByteArray());
        EXPECT_FALSE(ProbeFtpReply("127.0.0.1", silent.Port()));
    }
    EXPECT_FALSE(ProbeFtpReply("127.0.0.1", closedPort(SOCK_STREAM)));
}
