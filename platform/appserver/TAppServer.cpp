#include "TAppServer.h"

#include "mhWire.h"
#include "umhInfo.h"

#include <QLoggingCategory>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcAppServer)

namespace
{

// One client connection, living on its own thread; its database work runs there on the thread's own
// pooled connection, which closes when the thread ends.
class TConnection final : public QObject
{
public:
    TConnection(TSvcRDM &rdm, qintptr handle, const TConnectionLimits &limits)
        : m_rdm(rdm), m_handle(handle), m_limits(limits)
    {
    }

    void Start()
    {
        m_socket = new QTcpSocket(this);
        if (!m_socket->setSocketDescriptor(m_handle)) {
            qCWarning(lcAppServer).noquote() << "cannot take a connection:" << m_socket->errorString();
            QThread::currentThread()->quit();
            return;
        }
        m_peer = m_socket->peerAddress().toString();
        m_quiet = new QTimer(this);
        m_quiet->setSingleShot(true);
        connect(m_quiet, &QTimer::timeout, this, [this] {
            qCDebug(lcAppServer) << "closing a quiet connection";
            close();
        });
        m_quiet->start(m_limits.SilentMs);
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { read(); });
        connect(m_socket, &QTcpSocket::disconnected, this, [] { QThread::currentThread()->quit(); });
    }

private:
    void read()
    {
        // Nothing may leave an event handler: an allocation that fails closes this connection only.
        try {
            serve();
        } catch (const TMhRegError &e) {
            qCWarning(lcAppServer).noquote() << "closing a connection:" << e.Message();
            close();
        } catch (const std::exception &e) {
            qCWarning(lcAppServer).noquote() << "closing a connection:" << e.what();
            close();
        } catch (...) {
            qCWarning(lcAppServer) << "closing a connection after an unknown failure";
            close();
        }
    }

    void serve()
    {
        m_buffer += m_socket->readAll();
        for (;;) {
            const bool compressed = m_buffer.size() > 4 && (quint8(m_buffer.at(4)) & mhwire::FlagCompressed);
            QCborMap request;
            if (!mhwire::TakeFrame(m_buffer, request,
                                   m_admitted ? mhwire::MaxFrameSize : mhwire::PreLoginFrameSize))
                return;
            bool liveSession = false;
            QByteArray reply;
            try {
                reply = mhwire::EncodeFrame(m_rdm.Dispatch(request, m_peer, liveSession), compressed);
            } catch (const TMhRegError &e) {
                // A reply too large to send still answers the request.
                reply = mhwire::EncodeFrame(mhwire::Reply(QCborValue(), {}, e.Code(), e.Message()), compressed);
            }
            m_admitted = m_admitted || liveSession;
            m_quiet->start(m_admitted ? m_limits.IdleMs : m_limits.SilentMs);
            m_socket->write(reply);
        }
    }

    void close()
    {
        m_buffer.clear();
        m_buffer.squeeze();
        // The replies to the requests before the broken frame still go out; the thread ends once the
        // connection is closed.
        m_socket->disconnectFromHost();
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            QThread::currentThread()->quit();
    }

    TSvcRDM &m_rdm;
    const qintptr m_handle;
    const TConnectionLimits m_limits;
    QTcpSocket *m_socket = nullptr;
    QTimer *m_quiet = nullptr;
    QByteArray m_buffer;
    QString m_peer;
    bool m_admitted = false;
};

} // namespace

TAppServer::TAppServer(TSvcRDM &rdm, const TConnectionLimits &limits, QObject *parent)
    : QTcpServer(parent), m_rdm(rdm), m_limits(limits)
{
}

TAppServer::~TAppServer()
{
    close();
    for (QThread *thread : findChildren<QThread *>(Qt::FindDirectChildrenOnly)) {
        thread->quit();
        thread->wait();
    }
}

bool TAppServer::Listen(quint16 port)
{
    return listen(QHostAddress::LocalHost, port);
}

void TAppServer::incomingConnection(qintptr handle)
{
    if (m_open >= m_limits.MaxConnections) {
        qCWarning(lcAppServer) << "refusing a connection: already" << m_open.load() << "open";
        QTcpSocket refused;
        refused.setSocketDescriptor(handle);
        refused.abort();
        return;
    }
    ++m_open;
    auto *thread = new QThread(this);
    // A connection's work is shallow; the default stack would reserve 8 MiB for each of hundreds.
    thread->setStackSize(2u << 20);
    auto *connection = new TConnection(m_rdm, handle, m_limits);
    connection->moveToThread(thread);
    connect(thread, &QThread::started, connection, [connection] { connection->Start(); });
    // The connection goes with its thread's end, on that thread; the thread object on this one.
    connect(thread, &QThread::finished, connection, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this] { --m_open; });
    thread->start();
}
