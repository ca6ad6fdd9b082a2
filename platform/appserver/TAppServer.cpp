#include "TAppServer.h"

#include "mhWire.h"
#include "umhInfo.h"

#include <QLoggingCategory>
#include <QTcpSocket>

Q_DECLARE_LOGGING_CATEGORY(lcAppServer)

TAppServer::TAppServer(TSvcRDM &rdm, QObject *parent) : QObject(parent), m_rdm(rdm)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
}

bool TAppServer::Listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

void TAppServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void TAppServer::readFrom(QTcpSocket *socket)
{
    const auto it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;
    QByteArray &buffer = it.value();
    buffer += socket->readAll();
    try {
        for (;;) {
            const bool compressed = buffer.size() > 4 && (quint8(buffer.at(4)) & mhwire::FlagCompressed);
            QCborMap request;
            if (!mhwire::TakeFrame(buffer, request))
                return;
            socket->write(mhwire::EncodeFrame(m_rdm.Dispatch(request), compressed));
        }
    } catch (const TMhRegError &e) {
        qCWarning(lcAppServer).noquote() << "closing a connection:" << e.Message();
        m_buffers.remove(socket);
        socket->abort();
    }
}
