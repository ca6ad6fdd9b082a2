#pragma once

#include "mhExport.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrlQuery>
#include <functional>

class QTcpServer;
class QTcpSocket;

// One request taken by TLoopbackHttpServer: the method and target as sent, the path percent-decoded, the
// query.
struct TMhHttpRequest {
    QByteArray Method;
    QByteArray Target;
    QString Path;
    QUrlQuery Query;
};

// A small HTTP/1.x server for exchanges with programs on the same machine. It listens on 127.0.0.1 only, so
// other hosts cannot connect; each connection carries one request, whose head is handed to the handler on
// the server's thread; the answer is status 200 with the handler's text (empty when the handler raised), and
// the connection closes. A malformed request gets 400, a head over MaxHeadSize bytes 431.
class MH_EXPORT TLoopbackHttpServer : public QObject
{
    Q_OBJECT
public:
    using THandler = std::function<QByteArray(const TMhHttpRequest &)>;

    static constexpr int MaxHeadSize = 64 * 1024;

    // Listens on that port (0: a free one); raises TMhRegError when the port cannot be bound.
    TLoopbackHttpServer(quint16 port, THandler handler, QObject *parent = nullptr);
    ~TLoopbackHttpServer() override;

    quint16 Port() const;

    // Reads a request head (the bytes before the empty line); false when it is not a request.
    static bool ParseHead(const QByteArray &head, TMhHttpRequest &request);

private:
    void Take(QTcpSocket *socket);
    QByteArray Answer(const QByteArray &head) const;

    QTcpServer *m_server;
    THandler m_handler;
};
