/*
 * Serves HTTP on the loopback address from the Qt event loop. Take gathers a connection's bytes
 * until the head is complete; Answer then has ParseHead split it, runs the handler and wraps its
 * bytes in a reply, and the socket closes. The handler runs inside the socket's readyRead slot, so
 * a slow one holds up the other connections of the same thread.
 */
#include "TLoopbackHttpServer.h"

#include "TMhRegError.h"

#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <memory>

namespace
{

QByteArray reply(int status, const QByteArray &reason, const QByteArray &body)
{
    return "HTTP/1.0 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Where the head ends in what has arrived (the length of the head without its empty line), or -1.
qsizetype headEnd(const QByteArray &data, qsizetype &separator)
{
    const qsizetype crlf = data.indexOf("\r\n\r\n");
    const qsizetype lf = data.indexOf("\n\n");
    // The empty line that comes first ends the head, whichever line ending it uses.
    if (crlf >= 0 && (lf < 0 || crlf < lf)) {
        separator = 4;
        return crlf;
    }
    separator = 2;
    return lf;
}

} // namespace

TLoopbackHttpServer::TLoopbackHttpServer(quint16 port, THandler handler, QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_handler(std::move(handler))
{
    if (!m_server->listen(QHostAddress::LocalHost, port))
        throw TMhRegError(
            1, 2, QStringLiteral("无法在本机端口%1上接收请求：%2").arg(port).arg(m_server->errorString()));
    // One newConnection may stand for several waiting sockets, so the queue is emptied.
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            Take(socket);
    });
}

TLoopbackHttpServer::~TLoopbackHttpServer() = default;

quint16 TLoopbackHttpServer::Port() const
{
    return m_server->serverPort();
}

bool TLoopbackHttpServer::ParseHead(const QByteArray &head, TMhHttpRequest &request)
{
    const qsizetype lineEnd = head.indexOf('\n');
    const QList<QByteArray> parts = (lineEnd < 0 ? head : head.left(lineEnd)).trimmed().split(' ');
    // Splitting at single blanks makes a doubled blank yield an empty fourth part, which is
    // refused.
    if (parts.size() != 3 || parts.at(0).isEmpty() || !parts.at(2).startsWith("HTTP/1.") ||
        !parts.at(1).startsWith('/'))
        return false;
    const QByteArray &target = parts.at(1);
    const qsizetype mark = target.indexOf('?');
    request.Method = parts.at(0);
    request.Target = target;
    // Cut at "?" before decoding, so an encoded %3F stays part of the path: "/a%3Fb?x=1" gives
    // "/a?b" and "x=1".
    request.Path = QUrl::fromPercentEncoding(mark < 0 ? target : target.left(mark));
    request.Query = QUrlQuery(mark < 0 ? QString() : QString::fromUtf8(target.mid(mark + 1)));
    return true;
}

QByteArray TLoopbackHttpServer::Answer(const QByteArray &head) const
{
    TMhHttpRequest request;
    if (!ParseHead(head, request))
        return reply(400, "Bad Request", QByteArray());
    QByteArray body;
    try {
        body = m_handler(request);
    } catch (...) {
        // A failing handler leaves the answer empty; the server goes on.
        body.clear();
    }
    return reply(200, "OK", body);
}

void TLoopbackHttpServer::Take(QTcpSocket *socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Nothing more than a head is ever held per connection.
    socket->setReadBufferSize(MaxHeadSize + 4);
    // Shared with the lambda, so a head that arrives in pieces is joined across several readyRead
    // signals.
    auto received = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
        *received += socket->readAll();
        qsizetype separator = 0;
        const qsizetype end = headEnd(*received, separator);
        // While no end is found the bytes so far are measured, so an endless head is stopped too.
        const bool tooLong = (end < 0 ? received->size() : end) > MaxHeadSize;
        if (end < 0 && !tooLong)
            return;
        // One request per connection: what follows the head is not read.
        disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
        socket->write(tooLong ? reply(431, "Request Header Fields Too Large", QByteArray())
                              : Answer(received->left(end)));
        received->clear();
        // Qt closes the socket after the written bytes are sent; disconnected then deletes it.
        socket->disconnectFromHost();
    });
}
