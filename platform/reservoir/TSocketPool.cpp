#include "TSocketPool.h"

#include "mhWire.h"
#include "umhInfo.h"

#include <QCborArray>
#include <QCborMap>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QThread>

Q_DECLARE_LOGGING_CATEGORY(lcReservoir)

class TSocketPool::TServerConnection final : public TSocketConnection {
public:
    explicit TServerConnection(const TConnectionTemplate &conn) : Settings(conn), Owner(QThread::currentThread()) {}

    QCborMap Call(const QString &method, const QString &key, const QCborArray &args) override
    {
        // A call that failed half-way leaves the stream out of step: the connection is not used again.
        Broken = true;
        mhwire::WriteFrame(Socket, mhwire::Request(method, key, args), Settings.Intercept, Settings.TimeoutMs);
        QCborMap reply = mhwire::ReadFrame(Socket, Settings.TimeoutMs);
        Broken = false;
        return reply;
    }

    bool Usable() const { return !Broken && Socket.state() == QAbstractSocket::ConnectedState; }

    const TConnectionTemplate Settings;
    QThread *const Owner;
    QTcpSocket Socket;
    bool Broken = false;
};

TSocketPool::TSocketPool() = default;

TSocketPool::~TSocketPool() = default;

int TSocketPool::GetDBType() const
{
    QMutexLocker lock(&m_mutex);
    return m_dbType;
}

void TSocketPool::SetDBType(quint8 value)
{
    QMutexLocker lock(&m_mutex);
    m_dbType = value;
}

void TSocketPool::SetActive(bool value)
{
    QMutexLocker lock(&m_mutex);
    m_active = value;
}

void TSocketPool::SetOnError(TPoolErrorHandler handler)
{
    QMutexLocker lock(&m_mutex);
    m_onError = std::move(handler);
}

void TSocketPool::SetConnectionTemplate(const TConnectionTemplate &conn)
{
    QMutexLocker lock(&m_mutex);
    m_template = conn;
    // Connections to the old address are not handed out again.
    m_idle.clear();
}

void TSocketPool::fail(const QString &nativeText)
{
    TPoolErrorHandler handler;
    {
        QMutexLocker lock(&m_mutex);
        handler = m_onError;
    }
    qCWarning(lcReservoir).noquote() << "application server unreachable:" << nativeText;
    if (handler)
        handler(nativeText);
    throw TMhRegError(201, 2, nativeText);
}

TCustomConnection *TSocketPool::LockConnection()
{
    TConnectionTemplate settings;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_active)
            throw TMhRegError(1, 2, QStringLiteral("连接池未激活"));
        for (auto it = m_idle.begin(); it != m_idle.end();) {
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
