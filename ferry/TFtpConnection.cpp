/*
 * Runs FTP operations through one reused libcurl handle, so a log-in carries over from one
 * operation to the next. Connect stores address and credentials and decides m_connected; after
 * that each operation resets the options in Prepare, adds its own and performs. Put and Get go
 * through Transfer, which adds the end event, while libcurl moves the bytes by calling
 * TFtpCallbacks, which reads or writes m_device. Failures after Connect end in Fail, which turns a
 * libcurl code into a TMhRegError.
 */
#include "TFtpConnection.h"
#include "ferryLog.h"
#include "umhInfo.h"

#include <QIODevice>
#include <QStringList>
#include <QUrl>
#include <curl/curl.h>

#include <mutex>

// Bridges libcurl's C callbacks to the session; nothing may unwind through libcurl.
struct TFtpCallbacks {
    static size_t read(char *buffer, size_t size, size_t count, void *self)
    {
        // A device error (-1) has to become CURL_READFUNC_ABORT; cast to size_t it would look like
        // a huge byte count. 0 tells libcurl that the upload is at its end.
        const qint64 n = static_cast<TFtpConnection *>(self)->m_device->read(buffer, qint64(size * count));
        return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
    }

    static size_t write(char *buffer, size_t size, size_t count, void *self)
    {
        const qint64 want = qint64(size * count);
        // A count other than the one offered makes libcurl stop with a write error, so a short
        // write fails the download.
        return static_cast<TFtpConnection *>(self)->m_device->write(buffer, want) == want ? size_t(want) : 0;
    }

    static size_t discard(char *, size_t size, size_t count, void *) { return size * count; }

    static int progress(void *self, curl_off_t, curl_off_t dlNow, curl_off_t, curl_off_t ulNow)
    {
        auto *c = static_cast<TFtpConnection *>(self);
        // Comes before the check for unchanged counts, so a stalled transfer can be cancelled too;
        // libcurl keeps calling here while no data moves.
        if (c->m_abort)
            return 1;
        const qint64 now = qMax<qint64>(dlNow, ulNow);
        if (now == c->m_lastWork || !c->OnWork)
            return 0;
        c->m_lastWork = now;
        // An exception from the handler becomes a non-zero return, which libcurl reports as
        // CURLE_ABORTED_BY_CALLBACK and Fail words as a cancelled transfer.
        try {
            c->OnWork(now);
        } catch (...) {
            return 1;
        }
        return 0;
    }
};

namespace
{

// Runs the end-of-transfer event on every way out of a transfer.
struct TWorkEnd {
    // The handler runs inside a destructor, so it must not throw: that would end the program.
    const std::function<void()> &onEnd;
    ~TWorkEnd()
    {
        if (onEnd)
            onEnd();
    }
};

struct TSList {
    curl_slist *list = nullptr;
    ~TSList() { curl_slist_free_all(list); }
};

// Encodes each part by itself so the slashes stay separators: "a b/{N}" becomes "a%20b/%7BN%7D".
// An empty path stays empty and so addresses the log-in folder.
QByteArray encodedPath(const QString &path)
{
    QByteArrayList parts;
    for (const QString &part : path.split('/', Qt::SkipEmptyParts))
        parts << QUrl::toPercentEncoding(part);
    return parts.join('/');
}

} // namespace

TFtpConnection::TFtpConnection()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_curl = curl_easy_init();
}

TFtpConnection::~TFtpConnection()
{
    // Ends the session with QUIT when it is still open.
    curl_easy_cleanup(m_curl);
}

bool TFtpConnection::Connect(const QString &host, int port, const QString &userName, const QString &password)
{
    const QByteArray hostPart = host.contains(':') ? "[" + host.toUtf8() + "]" : host.toUtf8();
    m_base = "ftp://" + hostPart + ":" + QByteArray::number(port) + "/";
    m_user = userName.toUtf8();
    m_password = password.toUtf8();
    m_connected = false;
    if (!m_curl)
        return false;
    Prepare(QString());
    curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
    const CURLcode rc = curl_easy_perform(m_curl);
    m_connected = rc == CURLE_OK;
    if (!m_connected)
        qCWarning(lcFerry) << "cannot log in to the file store at" << host << port << ":"
                           << curl_easy_strerror(rc);
    return m_connected;
}

qint64 TFtpConnection::Size(const QString &path)
{
    Check();
    Prepare(path);
    curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
    const CURLcode rc = curl_easy_perform(m_curl);
    // Of the failures only a missing file answers -1; the others raise, so a lost connection is
    // not mistaken for an absent file.
    if (rc == CURLE_REMOTE_FILE_NOT_FOUND)
        return -1;
    if (rc != CURLE_OK)
        Fail(rc);
    curl_off_t length = -1;
    curl_easy_getinfo(m_curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length >= 0 ? qint64(length) : -1;
}

void TFtpConnection::Put(QIODevice &source, const QString &path)
{
    // Counts from the current position: a source of 100 bytes already read up to 30 announces 70.
    const qint64 total = source.size() - source.pos();
    Transfer([&] {
        Prepare(path);
        m_device = &source;
        curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(m_curl, CURLOPT_READFUNCTION, &TFtpCallbacks::read);
        curl_easy_setopt(m_curl, CURLOPT_READDATA, this);
        curl_easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(total));
        if (OnWorkBegin)
            OnWorkBegin(total);
    });
}

void TFtpConnection::Get(const QString &path, QIODevice &target)
{
    Transfer([&] {
        Prepare(path);
        m_device = &target;
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &TFtpCallbacks::write);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, this);
        if (OnWorkBegin)
            OnWorkBegin(0);
    });
}

void TFtpConnection::Delete(const QString &path)
{
    Prepare(QString());
    TSList commands;
    // The command goes out as raw text, so the path is not percent-encoded as it is in a URL. The
    // list must live until Perform returns, since libcurl keeps only the pointer.
    commands.list = curl_slist_append(nullptr, ("DELE " + path.toUtf8()).constData());
    curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(m_curl, CURLOPT_QUOTE, commands.list);
    Perform();
}

// Options for a single operation must be set after this call, because the reset drops them.
void TFtpConnection::Prepare(const QString &path)
{
    // A reset keeps the live connection, so the session stays logged in between operations.
    curl_easy_reset(m_curl);
    m_url = m_base + encodedPath(path);
    // Lets a first report of 0 bytes through, as 0 differs from -1.
    m_lastWork = -1;
    curl_easy_setopt(m_curl, CURLOPT_URL, m_url.constData());
    curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(m_curl, CURLOPT_USERNAME, m_user.constData());
    curl_easy_setopt(m_curl, CURLOPT_PASSWORD, m_password.constData());
    curl_easy_setopt(m_curl, CURLOPT_FTPPORT, "-");
    // Paths go whole to the server from the log-in folder, so a reused session never depends on a CWD.
    curl_easy_setopt(m_curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, 60L);
    // Size requests answer with header-like lines; nothing of them is wanted.
    curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, &TFtpCallbacks::discard);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &TFtpCallbacks::discard);
    // libcurl leaves progress calls off by default; without them Abort would not reach a running
    // operation.
    curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &TFtpCallbacks::progress);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
}

void TFtpConnection::Check() const
{
    if (m_abort)
        Fail(CURLE_ABORTED_BY_CALLBACK);
    if (!m_connected)
        Fail(CURLE_COULDNT_CONNECT);
}

void TFtpConnection::Perform()
{
    Check();
    const CURLcode rc = curl_easy_perform(m_curl);
    if (rc != CURLE_OK)
        Fail(rc);
}

void TFtpConnection::Transfer(const std::function<void()> &setUp)
{
    // Checking before the guard exists means a refused transfer fires no events, while one that
    // fails in setUp or later still gets its end event. Perform checks again, which catches an
    // Abort made during OnWorkBegin.
    Check();
    TWorkEnd end{OnWorkEnd};
    setUp();
    Perform();
}

void TFtpConnection::Fail(int code) const
{
    if (code == CURLE_ABORTED_BY_CALLBACK)
        throw TMhRegError(1, 2, QStringLiteral("文件传输已取消"));
    // The flag decides here, not the code. A later failure leaves m_connected set, and libcurl
    // logs in anew at the next operation if the line was lost.
    if (!m_connected)
        throw TMhRegError(1, 2, QStringLiteral("文件服务器未连接"));
    // libcurl's error buffer keeps the first message of a transfer, which in active mode can be a
    // harmless one from setting up the data port; the result code and the server's reply are exact.
    QString detail = QString::fromUtf8(curl_easy_strerror(CURLcode(code)));
    long reply = 0;
    if (curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &reply) == CURLE_OK && reply > 0)
        detail += QStringLiteral(" (%1)").arg(reply);
    throw TMhRegError(1, 2, QStringLiteral("文件服务器操作失败：%1").arg(detail));
}
