/*
 * Sends one GET on a thread of its own, so the caller goes on at once. The constructor counts and
 * starts the thread, run() waits for the reply in a local event loop, and the destructor lowers
 * the count.
 */
#include "CallOutThreadClasses.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <atomic>
#include <memory>

namespace
{
std::atomic<int> pending = 0;
} // namespace

TCallOutThread::TCallOutThread(const QString &number, quint16 port) : m_number(number), m_port(port)
{
    ++pending;
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    start();
}

TCallOutThread::~TCallOutThread()
{
    // finished is emitted while the thread is still winding down, and destroying a running QThread
    // aborts the program.
    wait();
    --pending;
}

int TCallOutThread::Pending()
{
    return pending;
}

void TCallOutThread::run()
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_port);
    url.setPath(QStringLiteral("/callout"));
    // Encoded, so that "#" and "+" of a number reach the bridge as typed.
    url.setQuery(QStringLiteral("no=") + QString::fromLatin1(QUrl::toPercentEncoding(m_number)),
                 QUrl::StrictMode);
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(ReadTimeoutMs);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A finished signal that has already gone out would never quit the loop.
    if (!reply->isFinished())
        loop.exec();
    reply->readAll();
}
