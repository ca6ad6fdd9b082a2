#pragma once

#include <QElapsedTimer>
#include <QString>
#include <map>

// The server's sessions by key. Keys are random; a session that is not used or refreshed for the expiry
// time is gone.
class TSessionTable {
public:
    struct TSession {
        QString UserID;
        QString LoginName;
        QElapsedTimer LastSeen;
    };

    explicit TSessionTable(qint64 expiryMs) : m_expiryMs(expiryMs) {}

    // A new session for that user; the key is 64 hexadecimal digits.
    QString Open(const QString &userId, const QString &loginName);
    // The live session of that key, refreshed; nullptr for an unknown or expired key.
    const TSession *Touch(const QString &key);
    bool Close(const QString &key);
    // Whether that login name has a live session.
    bool HasUser(const QString &loginName);

private:
    void dropExpired();

    const qint64 m_expiryMs;
    std::map<QString, TSession> m_sessions;
};
