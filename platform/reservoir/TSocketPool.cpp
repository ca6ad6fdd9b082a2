#include "TSocketPool.h"

#include "mhWire.h"
#include "umhInfo.h"

#include <QCborArray>
#include <QCborMap>
#include <QLoggingCategory>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>

Q_DECLARE_LOGGING_CATEGORY(lcReservoir)

class TSocketPool::TServerConnection final : public TSocketConnection
{
public:
    explicit TServerConnection(const TConnectionTemplate &conn)
        : Settings(conn), Owner(QThread::currentThread())
    {
    }

    QCborMap Call(const QString &method, const QString &key, const QCborArray &args) override
    {
        // A call that failed half-way leaves the stream out of step: the connection is not used again.
        Broken = true;
        // The server takes only small frames from a connection until it has shown a live session, so a
        // new connection shows the session key first.
        if (!Admitted && !key.isEmpty()) {
            mhwire::WriteFrame(Socket, mhwire::Request(QStringLiteral("RefashUsCtr"), key, {key}),
                               Settings.Intercept, Settings.TimeoutMs);
            mhwire::ReadFrame(Socket, Settings.TimeoutMs);
        }
        mhwire::WriteFrame(Socket, mhwire::Request(method, key, args), Settings.Intercept,
                           Settings.TimeoutMs);
        QCborMap reply = mhwire::ReadFrame(Socket, Settings.TimeoutMs);
        Broken = false;
        Admitted = Admitted || !key.isEmpty();
        return reply;
    }

    // The server closes connections that stay idle: a pooled one is looked at before it is used again.
    bool Usable()
    {
        if (Broken || Socket.state() != QAbstractSocket::ConnectedState)
            return false;
        Socket.waitForReadyRead(0);
        return Socket.state() == QAbstractSocket::ConnectedState && Socket.bytesAvailable() == 0;
    }

    const TConnectionTemplate Settings;
    // Null once the thread is gone (a thread of its own ends with its QThread), so a later thread at the
    // same address is never handed this socket.
    const QPointer<QThread> Owner;
    QTcpSocket Socket;
    bool Broken = false;
    bool Admitted = false;
};

TSocketPool::TSocketPool() = default;

TSocketPool::~TSocketPool() = default;

void TSocketPool::fail(const QString &nativeText)
{
    qCWarning(lcReservoir).noquote() << "application server unreachable:" << nativeText;
    Fail(201, nativeText);
}

void TSocketPool::TemplateChanged()
{
    m_idle.clear();
}

TCustomConnection *TSocketPool::LockConnection()
{
    TConnectionTemplate settings;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_active)
            throw TMhRegError(1, 2, QStringLiteral("连接池未激活"));
        for (auto it = m_idle.begin(); it != m_idle.end();) {
            // The sockets of threads that are gone are closed here (an object of an ended thread may be
            // deleted on another one); a live thread's QThread is never touched from this one.
            if (!(*it)->Owner) {
                it = m_idle.erase(it);
                continue;
            }
            if ((*it)->Owner != QThread::currentThread()) {
                ++it;
                continue;
            }
            std::unique_ptr<TServerConnection> c = std::move(*it);
            it = m_idle.erase(it);
            if (c->Usable())
                return c.release();
        }
        settings = m_template;
    }
    auto c = std::make_unique<TServerConnection>(settings);
    const quint16 port = quint16(settings.Port > 0 ? settings.Port : mhwire::DefaultPort);
    c->Socket.connectToHost(settings.DataSource, port);
    if (!c->Socket.waitForConnected(settings.TimeoutMs))
        fail(QStringLiteral("%1:%2 %3").arg(settings.DataSource).arg(port).arg(c->Socket.errorString()));
    qCDebug(lcReservoir) << "connected to" << settings.DataSource << port;
    return c.release();
}

void TSocketPool::UnlockConnection(TCustomConnection *conn)
{
    std::unique_ptr<TServerConnection> c(static_cast<TServerConnection *>(conn));
    if (!c || !c->Usable())
        return;
    QMutexLocker lock(&m_mutex);
    m_idle.push_back(std::move(c));
}
