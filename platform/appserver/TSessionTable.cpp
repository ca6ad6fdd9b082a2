/*
 * Keeps the sessions in a map under one mutex. Open adds one under a new random key, Touch looks a
 * key up and restarts its clock, and Close removes it. Expired entries go when Touch meets them or
 * when Open sweeps the map.
 */
#include "TSessionTable.h"

#include <sodium.h>

QString TSessionTable::Open(const QString &userId, const QString &loginName, TDbAccounts::TRole role,
                           bool exclusive)
{
    QMutexLocker lock(&m_mutex);
    // Must come before the exclusive check, or an expired session would still block its login
    // name.
    dropExpired();
    if (exclusive) {
        for (const auto &entry : m_sessions) {
            if (entry.second.LoginName.compare(loginName, Qt::CaseInsensitive) == 0)
                return QString();
        }
    }
    unsigned char bytes[32];
    QString key;
    do {
        randombytes_buf(bytes, sizeof bytes);
        key = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex());
    } while (m_sessions.count(key));
    TSession &s = m_sessions[key];
    s.UserID = userId;
    s.LoginName = loginName;
    s.Role = role;
    s.LastSeen.start();
    return key;
}

std::optional<TSessionTable::TSession> TSessionTable::Touch(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_sessions.find(key);
    if (it == m_sessions.end())
        return std::nullopt;
    if (it->second.LastSeen.hasExpired(m_expiryMs)) {
        m_sessions.erase(it);
        return std::nullopt;
    }
    it->second.LastSeen.restart();
    // Returned as a copy, so the caller can use it after the lock is released.
    return it->second;
}

bool TSessionTable::Close(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    return m_sessions.erase(key) > 0;
}

void TSessionTable::dropExpired()
{
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (it->second.LastSeen.hasExpired(m_expiryMs))
            it = m_sessions.erase(it);
        else
            ++it;
    }
}
