#pragma once

#include <QString>
#include <QTcpServer>
#include <atomic>
#include <functional>

// The server's file store over FTP, as the clients' file handles speak it: active mode only (the server
// opens each data connection to the address and port the client names, which must be the client's own),
// binary, store, fetch, delete and size. The user name is a live session key, the password empty. Paths are
// relative to the store folder, made of plain names, and stay inside it; the store's folders are made when
// the store starts. Every control connection is served on a thread of its own. Nothing of a session key is
// ever logged.
class TFtpStore final : public QTcpServer
{
public:
    struct TSettings {
        QString Root;
        int IdleMs = 300000;
        int SilentMs = 15000;
        int MaxConnections = 100;
    };
    // Whether a key names a live session.
    using TKeyCheck = std::function<bool(const QString &key)>;

    TFtpStore(const TSettings &settings, TKeyCheck isLive, QObject *parent = nullptr);
    ~TFtpStore() override;

    // Makes the store folders, then listens on 127.0.0.1; false with the reason in Error.
    bool Start(quint16 port, QString &error);

    // The stored file of a relative path the client named, or an empty text when the path is refused.
    static QString LocalPath(const QString &root, const QString &path);

protected:
    void incomingConnection(qintptr handle) override;

private:
    const TSettings m_settings;
    const TKeyCheck m_isLive;
    std::atomic<int> m_open{0};
};
