/*
 * Sends queries, writes, transactions and clock reads to the application server by method name,
 * packing statements as CBOR and adding the session key current at that moment. That key is the
 * one member that changes after construction, so SetUserKey and key() share a mutex.
 */
#include "TRemoteDBExec.h"

#include "mhWire.h"
#include "umhInfo.h"

#include <QCborArray>

TRemoteDBExec::TRemoteDBExec(std::shared_ptr<IReservoir> pool, const QString &userKey)
    : m_pool(std::move(pool)), m_userKey(userKey)
{
}

// Returns a copy, so the mutex is free again before the network call starts.
QString TRemoteDBExec::key() const
{
    QMutexLocker lock(&m_mutex);
    return m_userKey;
}

void TRemoteDBExec::OpenQuery(const TSqlInfo &sql, QVariant &data)
{
    const QCborValue packet =
        mhwire::CallServer(*m_pool, QStringLiteral("OpenQuery"), key(), {mhwire::SqlInfoToCbor(sql)});
    data = packet.isNull() ? QVariant() : QVariant::fromValue(packet);
}

int TRemoteDBExec::ExecSql(const TSqlInfo &sql)
{
    return int(mhwire::IntegerOf(
        mhwire::CallServer(*m_pool, QStringLiteral("ExecSql"), key(), {mhwire::SqlInfoToCbor(sql)}), -1));
}

int TRemoteDBExec::ExecTransaction(const TSqlInfoList &list)
{
    return int(mhwire::IntegerOf(
        mhwire::CallServer(*m_pool, QStringLiteral("ExecTransaction"), key(), {mhwire::SqlListToCbor(list)}),
        0));
}

void TRemoteDBExec::SetExecFlag(quint8)
{
}

void TRemoteDBExec::SetUserKey(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    m_userKey = key;
}

QDateTime TRemoteDBExec::GetServerTime()
{
    const QString text = mhwire::CallServer(*m_pool, QStringLiteral("GetServerTime"), key(), {}).toString();
    const QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // fromString gives an invalid date-time for text in another form, which would otherwise pass
    // on as a time.
    if (!time.isValid())
        throw TMhRegError(904, 2, QStringLiteral("服务器时间无效[%1]").arg(text));
    return time;
}
