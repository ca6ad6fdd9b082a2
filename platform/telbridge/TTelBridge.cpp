/*
 * Plays both ends of a local HTTP exchange: it records and signals the call-outs that reach its
 * server, and sends GET requests to a client's listener. The server's handler adds to Targets and
 * Numbers before it emits CallOut, so a slot already finds the new number there. CallIn builds a
 * target and passes it to Get, which holds its caller in a nested event loop until the answer
 * ends, fails or times out.
 */
#include "TTelBridge.h"

#include "TLoopbackHttpServer.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

TTelBridge::TTelBridge(quint16 port, QObject *parent) : QObject(parent)
{
    m_server = new TLoopbackHttpServer(
        port,
        [this](const TMhHttpRequest &request) {
            if (request.Method != "GET" || request.Path != QLatin1String("/callout"))
                return QByteArrayLiteral("ERROR REQUEST");
            Targets << request.Target;
            const QString number = request.Query.queryItemValue(QStringLiteral("no"), QUrl::FullyDecoded);
            Numbers << number;
            emit CallOut(number);
            return QByteArrayLiteral("OK");
        },
        this);
}

TTelBridge::~TTelBridge() = default;

quint16 TTelBridge::Port() const
{
    return m_server->Port();
}

THttpAnswer TTelBridge::CallIn(quint16 clientPort, const QString &number) const
{
    // The encoding keeps a plus sign from being read as a space: "+49" travels as "%2B49".
    return Get(clientPort, "/callin?no=" + QUrl::toPercentEncoding(number));
}

THttpAnswer TTelBridge::Get(quint16 port, const QByteArray &target, int timeoutMs)
{
    QTcpSocket socket;
    QByteArray received;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::connected, &socket,
                     [&] { socket.write("GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    // The peer closing the connection is the normal end of an HTTP/1.0 answer, and disconnected
    // ends the loop then; other errors, such as a refused connection, must end it here.
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            loop.quit();
    });
    socket.connectToHost(QHostAddress::LocalHost, port);
    timer.start(timeoutMs);
    loop.exec();
    received += socket.readAll();
    THttpAnswer answer;
    // From "HTTP/1.0 200 OK" the second word gives 200. Without a complete header block the answer
    // stays at status 0.
    const qsizetype end = received.indexOf("\r\n\r\n");
    const QList<QByteArray> status = received.left(received.indexOf("\r\n")).split(' ');
    if (end < 0 || status.size() < 2 || !status.at(0).startsWith("HTTP/1."))
        return answer;
    answer.Status = status.at(1).toInt();
    answer.Body = received.mid(end + 4);
    return answer;
}
