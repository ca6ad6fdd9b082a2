#pragma once

#include "TDbAccounts.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <map>
#include <optional>

// The server's sessions by key. Keys are random; a session that is not used or refreshed for the expiry
// time is gone. Connections are served on threads of their own, so every operation takes the lock.
class TSessionTable
{
public:
    struct TSession {
        QString UserID;
        QString LoginName;
        // The account its statements run on.
        TDbAccounts::TRole Role = TDbAccounts::rlPlain;
        QElapsedTimer LastSeen;
    };

    explicit TSessionTable(qint64 expiryMs) : m_expiryMs(expiryMs) {}

    // A new session for that user; the key is 64 hexadecimal digits. With Exclusive, nothing (an empty
    // key) while that login name has a live session.
    QString Open(const QString &userId, const QString &loginName, TDbAccounts::TRole role, bool exclusive);
    // The live session of that key, refreshed; nothing for an unknown or expired key.
    std::optional<TSession> Touch(const QString &key);
    bool Close(const QString &key);

private:
    void dropExpired();

    const qint64 m_expiryMs;
    QMutex m_mutex;
    std::map<QString, TSession> m_sessions;
};
