/*
 * Serves a small set of FTP commands from a folder tree, with one blocking thread for each control
 * connection. Start makes the folders and listens; incomingConnection then runs a TFtpSession on a
 * new thread. The session reads a line, splits it into verb and argument and lets command answer
 * it. USER and PASS must come before the file commands, and PORT or EPRT before each RETR or STOR,
 * since a data address serves one transfer. LocalPath maps the client's paths to files under the
 * root, and the threads share an atomic count of open connections.
 */
#include "TFtpStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTcpSocket>
#include <QThread>

Q_DECLARE_LOGGING_CATEGORY(lcAppServer)

namespace
{

// The folders the clients store into.
const QStringList StoreFolders{QStringLiteral("CusDoc"), QStringLiteral("SysDoc"), QStringLiteral("MailAtt"),
                               QStringLiteral("Report")};

// Limits one wait on a socket, not a whole transfer, so a large file may take longer while bytes
// keep moving.
constexpr int DataTimeoutMs = 30000;
constexpr qint64 LineLimit = 4096;

// One control connection, served with blocking reads on its own thread.
class TFtpSession
{
public:
    TFtpSession(const TFtpStore::TSettings &settings, const TFtpStore::TKeyCheck &isLive)
        : m_settings(settings), m_isLive(isLive)
    {
    }

    void Run(qintptr handle)
    {
        if (!m_control.setSocketDescriptor(handle))
            return;
        reply(220, QStringLiteral("file store ready"));
        QByteArray line;
        while (readLine(line)) {
            const QString text = QString::fromUtf8(line).trimmed();
            // Only the first blank splits, so file names may hold blanks: STOR Report/a b.pdf
            // gives STOR and Report/a b.pdf.
            const qsizetype space = text.indexOf(QLatin1Char(' '));
            const QString verb = (space < 0 ? text : text.left(space)).toUpper();
            const QString arg = space < 0 ? QString() : text.mid(space + 1);
            if (!command(verb, arg))
                break;
        }
        m_control.disconnectFromHost();
        // The wait lets the last reply go out. It is skipped for a socket that is already closed,
        // which cannot be waited on.
        if (m_control.state() != QAbstractSocket::UnconnectedState)
            m_control.waitForDisconnected(1000);
    }

private:
    bool readLine(QByteArray &line)
    {
        // The clock starts anew for each command and runs until its line is complete, so bytes
        // that trickle in do not extend it. The time a transfer takes is not counted.
        QElapsedTimer quiet;
        quiet.start();
        while (!m_control.canReadLine()) {
            const int limit = m_loggedIn ? m_settings.IdleMs : m_settings.SilentMs;
            // More than 4096 bytes without a line end, an expired clock or a lost connection each
            // make Run leave its loop.
            if (m_control.bytesAvailable() > LineLimit || quiet.hasExpired(limit) ||
                m_control.state() != QAbstractSocket::ConnectedState)
                return false;
            // Waits in slices of at most a second, so the conditions above are looked at again
            // even when nothing arrives.
            m_control.waitForReadyRead(int(qMin<qint64>(1000, limit)));
        }
        line = m_control.readLine(LineLimit);
        return true;
    }

    void reply(int code, const QString &text)
    {
        m_control.write(QByteArray::number(code) + ' ' + text.toUtf8() + "\r\n");
        // This thread runs no event loop, so the written bytes are pushed out by waiting here.
        m_control.waitForBytesWritten(DataTimeoutMs);
    }

    // False ends the connection.
    bool command(const QString &verb, const QString &arg)
    {
        if (verb == QLatin1String("QUIT")) {
            reply(221, QStringLiteral("bye"));
            return false;
        }
        if (verb == QLatin1String("USER")) {
            m_key = arg;
            // A new name drops the earlier log-in until PASS has checked the new key.
            m_loggedIn = false;
            reply(331, QStringLiteral("password required"));
            return true;
        }
        if (verb == QLatin1String("PASS")) {
            m_loggedIn = !m_key.isEmpty() && m_isLive(m_key);
            if (m_loggedIn) {
                reply(230, QStringLiteral("logged in"));
                return true;
            }
            qCInfo(lcAppServer) << "file store: refused a log-in from" << m_control.peerAddress().toString();
            reply(530, QStringLiteral("not logged in"));
            return false;
        }
        if (verb == QLatin1String("SYST")) {
            reply(215, QStringLiteral("UNIX Type: L8"));
            return true;
        }
        if (verb == QLatin1String("NOOP")) {
            reply(200, QStringLiteral("ok"));
            return true;
        }
        if (verb == QLatin1String("FEAT")) {
            reply(211, QStringLiteral("no features"));
            return true;
        }
        // Everything else needs the session, still live.
        if (!m_loggedIn || !m_isLive(m_key)) {
            // A key that has expired since the log-in ends up here as well. The connection stays
            // open for a new USER, but readLine now allows it SilentMs instead of IdleMs.
            reply(530, QStringLiteral("not logged in"));
            m_loggedIn = false;
            return true;
        }
        if (verb == QLatin1String("PWD")) {
            reply(257, QStringLiteral("\"/\""));
        } else if (verb == QLatin1String("CWD")) {
            if (arg == QLatin1String("/"))
                reply(250, QStringLiteral("ok"));
            else
                reply(550, QStringLiteral("no such folder"));
        } else if (verb == QLatin1String("TYPE") || verb == QLatin1String("MODE") || verb == QLatin1String("STRU")) {
            reply(200, QStringLiteral("ok"));
        } else if (verb == QLatin1String("PORT")) {
            dataAddress(parsePort(arg));
        } else if (verb == QLatin1String("EPRT")) {
            dataAddress(parseEprt(arg));
        } else if (verb == QLatin1String("REST")) {
            // REST 0 asks for what retrieve and store do anyway, which is to start at the first
            // byte.
            if (arg.trimmed() == QLatin1String("0"))
                reply(350, QStringLiteral("restarting at 0"));
            else
                reply(502, QStringLiteral("only whole files"));
        } else if (verb == QLatin1String("SIZE")) {
            const QString file = TFtpStore::LocalPath(m_settings.Root, arg);
            const QFileInfo info(file);
            if (file.isEmpty() || !info.isFile())
                reply(550, QStringLiteral("no such file"));
            else
                reply(213, QString::number(info.size()));
        } else if (verb == QLatin1String("DELE")) {
            const QString file = TFtpStore::LocalPath(m_settings.Root, arg);
            if (!file.isEmpty() && QFileInfo(file).isFile() && QFile::remove(file))
                reply(250, QStringLiteral("deleted"));
            else
                reply(550, QStringLiteral("not deleted"));
        } else if (verb == QLatin1String("RETR")) {
            retrieve(arg);
        } else if (verb == QLatin1String("STOR")) {
            store(arg);
        } else {
            // Passive mode among them: the store works in active mode only.
            reply(502, QStringLiteral("not offered"));
        }
        return true;
    }

    struct TAddress {
        QHostAddress Host;
        // 0 means that no address is set.
        quint16 Port = 0;
    };

    static TAddress parsePort(const QString &arg)
    {
        const QStringList p = arg.split(QLatin1Char(','));
        if (p.size() != 6)
            return {};
        QList<int> n;
        for (const QString &s : p) {
            bool ok = false;
            const int v = s.trimmed().toInt(&ok);
            if (!ok || v < 0 || v > 255)
                return {};
            n << v;
        }
        return {QHostAddress(QStringLiteral("%1.%2.%3.%4").arg(n[0]).arg(n[1]).arg(n[2]).arg(n[3])),
                quint16(n[4] * 256 + n[5])};
    }

    static TAddress parseEprt(const QString &arg)
    {
        if (arg.size() < 5)
            return {};
        const QStringList p = arg.split(arg.at(0));
        if (p.size() != 5)
            return {};
        bool ok = false;
        const int port = p[3].toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            return {};
        return {QHostAddress(p[2]), quint16(port)};
    }

    void dataAddress(const TAddress &a)
    {
        // A data connection goes to the client itself, never to a third machine.
        if (a.Host.isNull() || a.Port == 0 || !a.Host.isEqual(m_control.peerAddress(), QHostAddress::TolerantConversion)) {
            m_data = {};
            reply(501, QStringLiteral("a data connection goes to the client's own address"));
            return;
        }
        m_data = a;
        reply(200, QStringLiteral("ok"));
    }

    // Sends its own refusal, so callers just return on false. On true the 150 has gone out and the
    // caller still owes the closing reply.
    bool openData(QTcpSocket &data)
    {
        if (m_data.Port == 0) {
            reply(425, QStringLiteral("no data address"));
            return false;
        }
        reply(150, QStringLiteral("opening the data connection"));
        data.connectToHost(m_data.Host, m_data.Port);
        // The address is used up even if the connection fails; the next transfer needs a new PORT
        // or EPRT.
        m_data = {};
        if (!data.waitForConnected(DataTimeoutMs)) {
            reply(425, QStringLiteral("cannot open the data connection"));
            return false;
        }
        return true;
    }

    void retrieve(const QString &path)
    {
        const QString file = TFtpStore::LocalPath(m_settings.Root, path);
        QFile source(file);
        if (file.isEmpty() || !QFileInfo(file).isFile() || !source.open(QIODevice::ReadOnly)) {
            m_data = {};
            reply(550, QStringLiteral("no such file"));
            return;
        }
        QTcpSocket data;
        if (!openData(data))
            return;
        bool ok = true;
        while (ok && !source.atEnd()) {
            // Reads 128 KiB (1 << 17 = 131072 bytes) at a time. The loop below empties the
            // socket's buffer before the next read, so a large file does not pile up in memory.
            const QByteArray chunk = source.read(1 << 17);
            ok = data.write(chunk) == chunk.size();
            while (ok && data.bytesToWrite() > 0)
                ok = data.waitForBytesWritten(DataTimeoutMs);
        }
        // The close tells the client where the file ends, so it comes before the 226. An empty
        // file skips the loop and gets just the close.
        data.disconnectFromHost();
        if (data.state() != QAbstractSocket::UnconnectedState)
            data.waitForDisconnected(DataTimeoutMs);
        if (ok)
            reply(226, QStringLiteral("transfer complete"));
        else
            reply(426, QStringLiteral("transfer broken off"));
    }

    void store(const QString &path)
    {
        const QString file = TFtpStore::LocalPath(m_settings.Root, path);
        if (file.isEmpty() || !QFileInfo(QFileInfo(file).absolutePath()).isDir()) {
            m_data = {};
            reply(553, QStringLiteral("not a place in the store"));
            return;
        }
        // QSaveFile writes to a temporary file that replaces the stored one only on commit;
        // returning after a failed openData drops it.
        QSaveFile target(file);
        if (!target.open(QIODevice::WriteOnly)) {
            m_data = {};
            reply(553, QStringLiteral("cannot write"));
            return;
        }
        QTcpSocket data;
        if (!openData(data))
            return;
        bool ok = true;
        for (;;) {
            if (data.bytesAvailable() == 0 && !data.waitForReadyRead(DataTimeoutMs)) {
                // Closed by the client: the whole file has arrived. Silent: broken off.
                ok = data.state() != QAbstractSocket::ConnectedState;
                break;
            }
            const QByteArray chunk = data.readAll();
            if (target.write(chunk) != chunk.size()) {
                ok = false;
                break;
            }
        }
        // Bytes can arrive together with the close that ended the wait, so what is left is written
        // before the outcome is decided.
        const QByteArray rest = data.readAll();
        ok = ok && target.write(rest) == rest.size();
        data.abort();
        // A broken-off upload leaves the stored file as it was.
        if (ok && target.commit()) {
            reply(226, QStringLiteral("stored"));
        } else {
            target.cancelWriting();
            reply(451, QStringLiteral("not stored"));
        }
    }

    // Both refer into the TFtpStore, whose destructor waits for the threads, so they outlive the
    // session.
    const TFtpStore::TSettings &m_settings;
    const TFtpStore::TKeyCheck &m_isLive;
    QTcpSocket m_control;
    QString m_key;
    bool m_loggedIn = false;
    TAddress m_data;
};

} // namespace

TFtpStore::TFtpStore(const TSettings &settings, TKeyCheck isLive, QObject *parent)
    : QTcpServer(parent), m_settings(settings), m_isLive(std::move(isLive))
{
}

TFtpStore::~TFtpStore()
{
    // Listening ends first, so no thread is added during the wait. The running ones still use the
    // settings, the key check and the count.
    close();
    for (QThread *thread : findChildren<QThread *>(Qt::FindDirectChildrenOnly))
        thread->wait();
}

bool TFtpStore::Start(quint16 port, QString &error)
{
    // The folders come first because LocalPath refuses a file whose folder does not exist. mkpath
    // also succeeds on a folder that is already there.
    for (const QString &folder : StoreFolders) {
        if (!QDir().mkpath(QDir(m_settings.Root).filePath(folder))) {
            error = QStringLiteral("cannot make the store folder %1").arg(QDir(m_settings.Root).filePath(folder));
            return false;
        }
    }
    if (!listen(QHostAddress::LocalHost, port)) {
        error = errorString();
        return false;
    }
    return true;
}

QString TFtpStore::LocalPath(const QString &root, const QString &path)
{
    static const QRegularExpression part(QStringLiteral("^[^\\\\/:*?\"<>|\\x00-\\x1f]+$"));
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')))
        return QString();
    const QStringList parts = path.split(QLatin1Char('/'));
    // A folder and a name are the least that is needed: Report/a.pdf passes, a.pdf alone does not.
    if (parts.size() < 2)
        return QString();
    for (const QString &p : parts) {
        if (p == QLatin1String(".") || p == QLatin1String("..") || !part.match(p).hasMatch())
            return QString();
    }
    const QString base = QDir(root).canonicalPath();
    // The base is empty when the root does not exist; the prefix compared below would then be a
    // bare slash, which any absolute path starts with.
    if (base.isEmpty())
        return QString();
    const QString file = QDir(base).filePath(parts.join(QLatin1Char('/')));
    // A folder that leads out of the store (a link) does not count as inside it.
    const QString folder = QFileInfo(QFileInfo(file).absolutePath()).canonicalFilePath();
    // The slash after the base keeps neighbours apart: with the base /data/store, the folder
    // /data/store2 is not inside. A folder that does not exist gives an empty text and is refused
    // too.
    if (!folder.startsWith(base + QLatin1Char('/')))
        return QString();
    return file;
}

void TFtpStore::incomingConnection(qintptr handle)
{
    if (m_open >= m_settings.MaxConnections) {
        qCWarning(lcAppServer) << "file store: refusing a connection, already" << m_open.load() << "open";
        QTcpSocket refused;
        // The socket takes over the handle so that abort closes it.
        refused.setSocketDescriptor(handle);
        refused.abort();
        return;
    }
    // Counted before the thread starts, so the next arrival already sees this connection.
    ++m_open;
    QThread *thread = QThread::create([this, handle] {
        // An exception leaving the thread's function would end the process; catching it also lets
        // the count go down again.
        try {
            // The session is made inside the thread because its socket must be used on the thread
            // it belongs to.
            TFtpSession(m_settings, m_isLive).Run(handle);
        } catch (const std::exception &e) {
            qCWarning(lcAppServer).noquote() << "file store: a connection failed:" << e.what();
        } catch (...) {
            qCWarning(lcAppServer) << "file store: a connection failed";
        }
        --m_open;
    });
    // As a child of the store, the thread is found by the destructor's wait.
    thread->setParent(this);
    thread->setStackSize(2u << 20);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
