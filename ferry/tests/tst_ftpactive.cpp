/*
 * Checks that both FTP handles fall back on active mode when the peer refuses passive mode, and
 * that closing the progress window cancels a download. The peer runs in a thread of its own: it
 * takes one control connection at a time, logs the commands it gets and, on RETR, connects back to
 * the port the client gave last. The tests run a transfer to its end and then look at the command
 * log, which a mutex shares between the two threads. An event filter plays the user who closes the
 * window.
 */
#include "TmhFileFtpClient.h"
#include "TmhFileFtpProgs.h"
#include "mhStoredFile.h"
#include "ufrmFtpProgress.h"

#include <QEvent>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace
{

// An FTP peer on 127.0.0.1 that refuses passive mode (PASV, EPSV) and serves one file through active-mode
// data connections. Stalling keeps a download's data connection open without sending anything until the
// client drops it.
class ActiveOnlyFtp
{
public:
    // Waits until the thread is listening, so port() is valid as soon as the object exists. The
    // thread holds a reference to the local promise, and this wait keeps the constructor from
    // returning before the port is set.
    ActiveOnlyFtp(const QByteArray &path, const QByteArray &content, bool stall)
        : m_path(path), m_content(content), m_stall(stall)
    {
        std::promise<quint16> ready;
        std::future<quint16> port = ready.get_future();
        m_thread = std::thread([this, &ready] { run(ready); });
        m_port = port.get();
    }

    // The thread's loops look at the stop flag between waits of 50 ms, which lets the join end
    // soon after the flag is set, even with a stalled transfer open.
    ~ActiveOnlyFtp()
    {
        m_stop = true;
        m_thread.join();
    }

    quint16 port() const { return m_port; }

    // Returns a copy made under the lock, since the peer's thread may be appending to the list.
    QByteArrayList commands() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_commands;
    }

private:
    void run(std::promise<quint16> &ready)
    {
        // The server is created in the thread that uses it, as Qt sockets belong to one thread.
        // The blocking wait calls do the work of an event loop, which this thread does not run.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        ready.set_value(server.serverPort());
        while (!m_stop) {
            if (!server.waitForNewConnection(50))
                continue;
            // A second client stays in the pending queue until the session of the first has ended.
            std::unique_ptr<QTcpSocket> control(server.nextPendingConnection());
            session(*control);
        }
    }

    static void reply(QTcpSocket &s, const QByteArray &line)
    {
        s.write(line + "\r\n");
        s.waitForBytesWritten(1000);
    }

    void session(QTcpSocket &c)
    {
        reply(c, "220 active only");
        quint16 dataPort = 0;
        while (!m_stop && c.state() == QAbstractSocket::ConnectedState) {
            // Buffered lines are looked for first, because data that has already arrived would not
            // end the wait again.
            if (!c.canReadLine() && !c.waitForReadyRead(50))
                continue;
            while (c.canReadLine()) {
                const QByteArray line = c.readLine().trimmed();
                {
                    // The command is logged before its reply is sent, so a client that has its
                    // answer can count on finding the command in the log.
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_commands << line;
                }
                const qsizetype blank = line.indexOf(' ');
                const QByteArray verb = (blank < 0 ? line : line.left(blank)).toUpper();
                const QByteArray arg = blank < 0 ? QByteArray() : line.mid(blank + 1);
                if (verb == "USER")
                    reply(c, "331 password please");
                else if (verb == "PASS")
                    reply(c, "230 logged in");
                else if (verb == "PWD")
                    reply(c, "257 \"/\" is the current directory");
                else if (verb == "TYPE")
                    reply(c, "200 type set");
                else if (verb == "REST")
                    reply(c, "350 restarting");
                else if (verb == "SIZE")
                    reply(c,
                          arg == m_path ? "213 " + QByteArray::number(m_content.size()) : "550 no such file");
                else if (verb == "PASV" || verb == "EPSV")
                    reply(c, "502 active mode only");
                else if (verb == "EPRT") {
                    dataPort = quint16(arg.split('|').value(3).toUInt());
                    reply(c, "200 EPRT ok");
                } else if (verb == "PORT") {
                    const QByteArrayList p = arg.split(',');
                    // The port comes as two bytes after the four of the address: 127,0,0,1,195,80
                    // gives 195 * 256 + 80 = 50000.
                    dataPort = quint16(p.value(4).toUInt() * 256 + p.value(5).toUInt());
                    reply(c, "200 PORT ok");
                } else if (verb == "RETR")
                    retrieve(c, arg, dataPort);
                else if (verb == "QUIT") {
                    reply(c, "221 bye");
                    c.disconnectFromHost();
                    return;
                } else
                    reply(c, "502 not here");
            }
        }
    }

    void retrieve(QTcpSocket &c, const QByteArray &path, quint16 dataPort)
    {
        if (path != m_path || dataPort == 0) {
            reply(c, path != m_path ? "550 no such file" : "425 use PORT or EPRT");
            return;
        }
        reply(c, "150 opening data connection");
        QTcpSocket data;
        // Only the port of the client's command is used; the connection goes to the loopback
        // address whatever address was sent.
        data.connectToHost(QHostAddress::LocalHost, dataPort);
        if (!data.waitForConnected(5000)) {
            reply(c, "425 cannot open data connection");
            return;
        }
        if (m_stall) {
            // The wait is what lets the socket notice that the client has dropped the connection,
            // which ends the loop.
            while (!m_stop && data.state() == QAbstractSocket::ConnectedState)
                data.waitForReadyRead(50);
            reply(c, "426 transfer aborted");
            return;
        }
        data.write(m_content);
        // write() only queues the content, so the loop pushes it out, and gives up when nothing
        // moves for a second.
        while (data.bytesToWrite() > 0 && data.waitForBytesWritten(1000)) {
        }
        data.disconnectFromHost();
        // With nothing left to send the socket may close at once, and then there is nothing to
        // wait for. The close marks the end of the file for the client, so it comes before the 226
        // reply.
        if (data.state() != QAbstractSocket::UnconnectedState)
            data.waitForDisconnected(1000);
        reply(c, "226 transfer complete");
    }

    const QByteArray m_path;
    const QByteArray m_content;
    const bool m_stall;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    // Started in the constructor's body and not in its initializer list, so that the mutex and the
    // command list declared below exist before the thread uses them.
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QByteArrayList m_commands;
};

bool usedPassiveMode(const QByteArrayList &commands)
{
    for (const QByteArray &c : commands)
        if (c.toUpper().startsWith("PASV") || c.toUpper().startsWith("EPSV"))
            return true;
    return false;
}

bool usedActiveMode(const QByteArrayList &commands)
{
    for (const QByteArray &c : commands)
        if (c.toUpper().startsWith("EPRT") || c.toUpper().startsWith("PORT"))
            return true;
    return false;
}

// The peer can answer the second handle only when the first one's connection has ended, hence the
// separate blocks. The log covers both handles, so the last check means that neither of them sent
// a passive command.
TEST(FtpActiveMode, BothHandlesTransferOverActiveDataConnections)
{
    const QString name = mhstored::newName();
    ActiveOnlyFtp peer("CusDoc/" + name.toUtf8(), mhstored::encode("active mode"), false);
    {
        TmhFileFtpClient plain("127.0.0.1", peer.port(), "SESSIONKEY", QString());
        EXPECT_TRUE(plain.Exists(name, "CusDoc\\"));
        EXPECT_EQ(plain.GetStream(name, "CusDoc\\"), QByteArray("active mode"));
    }
    {
        TmhFileFtpProgs withProgress("127.0.0.1", peer.port(), "SESSIONKEY", QString());
        EXPECT_EQ(withProgress.GetStream(name, "CusDoc\\"), QByteArray("active mode"));
    }
    EXPECT_TRUE(usedActiveMode(peer.commands()));
    EXPECT_FALSE(usedPassiveMode(peer.commands()));
}

// Closes the window as soon as it shows, as a user would with its close button.
class CloseOnShow : public QObject
{
public:
    explicit CloseOnShow(TfrmFtpProgress *form) : m_form(form) { form->installEventFilter(this); }
    bool asked = false;
    bool visibleAfterClose = false;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Reacts to the first show only. The zero timer puts the close off until the event loop
        // runs again, when the show event has been dealt with and the transfer is waiting.
        if (e->type() == QEvent::Show && !asked) {
            asked = true;
            QTimer::singleShot(0, m_form, [this] {
                m_form->close();
                // Read straight after close() to tell a window that merely asks for the cancel
                // from one that disappears while the worker still runs.
                visibleAfterClose = m_form->isVisible();
            });
        }
        return false;
    }

private:
    TfrmFtpProgress *m_form;
};

// The peer opens the data connection but sends no content, so the download cannot succeed and has
// to be ended by the close.
TEST(FtpActiveMode, ClosingTheWindowCancelsAStreamTransferAndWaitsForTheWorker)
{
    const QString name = mhstored::newName();
    ActiveOnlyFtp peer("CusDoc/" + name.toUtf8(), mhstored::encode("never sent"), true);
    TmhFileFtpProgs handle("127.0.0.1", peer.port(), "SESSIONKEY", QString());
    CloseOnShow user(handle.Form());
    EXPECT_EQ(handle.GetStream(name, "CusDoc\\"), std::nullopt);
    EXPECT_TRUE(user.asked);
    EXPECT_TRUE(user.visibleAfterClose);
    EXPECT_FALSE(handle.Form()->isVisible());
    EXPECT_TRUE(handle.Exists(name, "CusDoc\\")); // the cancel ends with the transfer
}

} // namespace
