#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

class QIODevice;
typedef void CURL;

// One FTP session on the file store: active mode (the server connects back for data), binary transfers,
// log-in at connect. Paths are store-relative with "/" separators (mhstored::storedPath) and are used from
// the log-in folder. Errors raise TMhRegError. One thread at a time; Abort may come from any thread.
class TFtpConnection
{
public:
    TFtpConnection();
    ~TFtpConnection();
    TFtpConnection(const TFtpConnection &) = delete;
    TFtpConnection &operator=(const TFtpConnection &) = delete;

    // Logs in at once. False when the server cannot be reached or refuses the log-in; every later
    // operation then raises.
    bool Connect(const QString &host, int port, const QString &userName, const QString &password);
    bool Connected() const { return m_connected; }

    // The server's size of the file; -1 when the server does not know it (missing file).
    qint64 Size(const QString &path);
    // Stores the rest of Source under Path, replacing a file there.
    void Put(QIODevice &source, const QString &path);
    void Get(const QString &path, QIODevice &target);
    void Delete(const QString &path);

    // Stops the running or next transfer with an error, until ClearAbort.
    void Abort() { m_abort = true; }
    void ClearAbort() { m_abort = false; }

    // Transfer events, on the thread that runs the transfer. Begin gets the bytes to send (0 for a
    // download), Work the bytes moved so far.
    std::function<void(qint64 total)> OnWorkBegin;
    std::function<void(qint64 done)> OnWork;
    std::function<void()> OnWorkEnd;

private:
    void Check() const;
    void Prepare(const QString &path);
    void Perform();
    [[noreturn]] void Fail(int code) const;
    void Transfer(const std::function<void()> &setUp);

    friend struct TFtpCallbacks;

    CURL *m_curl = nullptr;
    QByteArray m_base; // "ftp://host:port/"
    QByteArray m_user;
    QByteArray m_password;
    QByteArray m_url;
    bool m_connected = false;
    std::atomic<bool> m_abort{false};
    QIODevice *m_device = nullptr;
    qint64 m_lastWork = -1;
};
