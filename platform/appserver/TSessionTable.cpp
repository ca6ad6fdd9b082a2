#include "TSessionTable.h"

#include <sodium.h>

QString TSessionTable::Open(const QString &userId, const QString &loginName)
{
    dropExpired();
    unsigned char bytes[32];
    QString key;
    do {
        randombytes_buf(bytes, sizeof bytes);
        key = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex());
    } while (m_sessions.count(key));
    TSession &s = m_sessions[key];
    s.UserID = userId;
    s.LoginName = loginName;
    s.LastSeen.start();
    return key;
}

const TSessionTable::TSession *TSessionTable::Touch(const QString &key)
{
    const auto it = m_sessions.find(key);
    if (it == m_sessions.end())
        return nullptr;
    if (it->second.LastSeen.hasExpired(m_expiryMs)) {
        m_sessions.erase(it);
        return nullptr;
    }
    it->second.LastSeen.restart();
    return &it->second;
}

bool TSessionTable::Close(const QString &key)
{
    return m_sessions.erase(key) > 0;
}

bool TSessionTable::HasUser(const QString &loginName)
{
    dropExpired();
    for (const auto &entry : m_sessions) {
        if (entry.second.LoginName.compare(loginName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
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
