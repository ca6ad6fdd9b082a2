#include "TAppServer.h"

#include "mhWire.h"
#include "umhInfo.h"

#include <QLoggingCategory>
#include <QTcpSocket>
#include <QThread>

Q_DECLARE_LOGGING_CATEGORY(lcAppServer)

namespace
{

// One client connection, living on its own thread; its database work runs there on the thread's own
// pooled connection, which closes when the thread ends.
class TConnection final : public QObject
{
public:
    TConnection(TSvcRDM &rdm, qintptr handle) : m_rdm(rdm), m_handle(handle) {}

    void Start()
    {
        m_socket = new QTcpSocket(this);
        if (!m_socket->setSocketDescriptor(m_handle)) {
            qCWarning(lcAppServer).noquote() << "cannot take a connection:" << m_socket->errorString();
            QThread::currentThread()->quit();
            return;
        }
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { read(); });
        connect(m_socket, &QTcpSocket::disconnected, this, [] { QThread::currentThread()->quit(); });
    }

private:
    void read()
    {
        m_buffer += m_socket->readAll();
        try {
            for (;;) {
                const bool compressed =
                    m_buffer.size() > 4 && (quint8(m_buffer.at(4)) & mhwire::FlagCompressed);
                QCborMap request;
                if (!mhwire::TakeFrame(m_buffer, request))
                    return;
                QByteArray reply;
                try {
                    reply = mhwire::EncodeFrame(m_rdm.Dispatch(request), compressed);
                } catch (const TMhRegError &e) {
                    // A reply too large to send still answers the request.
                    reply = mhwire::EncodeFrame(mhwire::Reply(QCborValue(), {}, e.Code(), e.Message()),
                                                compressed);
                }
                m_socket->write(reply);
            }
        } catch (const TMhRegError &e) {
            qCWarning(lcAppServer).noquote() << "closing a connection:" << e.Message();
            m_buffer.clear();
            // The replies to the requests before the broken frame still go out; the thread ends once the
            // connection is closed.
            m_socket->disconnectFromHost();
            if (m_socket->state() == QAbstractSocket::UnconnectedState)
                QThread::currentThread()->quit();
        }
    }

    TSvcRDM &m_rdm;
    const qintptr m_handle;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_buffer;
};

} // namespace

TAppServer::TAppServer(TSvcRDM &rdm, QObject *parent) : QTcpServer(parent), m_rdm(rdm)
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
    auto *thread = new QThread(this);
    auto *connection = new TConnection(m_rdm, handle);
    connection->moveToThread(thread);
    connect(thread, &QThread::started, connection, [connection] { connection->Start(); });
    // The connection goes with its thread's end, on that thread; the thread object on this one.
    connect(thread, &QThread::finished, connection, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
