#include "tstServerProcess.h"

#include "IReservoir.h"
#include "TIniFile.h"
#include "mhWire.h"
#include "umhInfo.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <mhTestServers.h>
#include <sys/resource.h>
#include <unistd.h>

MH_EXTERN_C void CreateSocketPool(std::shared_ptr<IReservoir> &pool);

namespace
{

// Both listeners' ports, held open together so the two can never be the same one.
bool freePorts(quint16 &server, quint16 &ftp)
{
    QTcpServer a, b;
    if (!a.listen(QHostAddress::LocalHost, 0) || !b.listen(QHostAddress::LocalHost, 0))
        return false;
    server = a.serverPort();
    ftp = b.serverPort();
    return true;
}

// The application server never speaks first: a greeting (an FTP banner) means another program holds the port.
bool answersAsAppServer(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(100) && !probe.waitForReadyRead(150);
}

// Whether the process itself listens on the loopback port: another program can hold a port picked here.
bool listensInProcess(qint64 pid, quint16 port)
{
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly))
        return false;
    const QString local = QStringLiteral("0100007F:%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    QString inode;
    tcp.readLine();
    while (!tcp.atEnd()) {
        const QStringList f = QString::fromLatin1(tcp.readLine()).simplified().split(QLatin1Char(' '));
        // sl, local address, remote address, state (0A listening), ..., inode at 9.
        if (f.size() > 9 && f.at(1) == local && f.at(3) == QLatin1String("0A")) {
            inode = f.at(9);
            break;
        }
    }
    if (inode.isEmpty())
        return false;
    const QString socket = QStringLiteral("socket:[%1]").arg(inode);
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray path = QFile::encodeName(fds.filePath(fd));
        const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
        if (n > 0 && QLatin1String(target, n) == socket)
            return true;
    }
    return false;
}

} // namespace

QString ServerTestDatabase(const char *prefix)
{
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name =
        QStringLiteral("%1_%2_%3").arg(QLatin1String(prefix), info->test_suite_name(), info->name()).toLower();
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
    // Parameterised names differ only at their end.
    return name.left(48) + QLatin1Char('_') +
           QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5).toHex().left(10));
}

std::shared_ptr<IReservoir> ServerPool(quint16 port, int timeoutMs)
{
    std::shared_ptr<IReservoir> pool;
    CreateSocketPool(pool);
    TConnectionTemplate conn;
    conn.DataSource = QStringLiteral("127.0.0.1");
    conn.Port = port;
    conn.TimeoutMs = timeoutMs;
    pool->SetDBType(dbtMySql);
    pool->SetConnectionTemplate(conn);
    pool->SetActive(true);
    return pool;
}

int ErrorCodeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const TMhRegError &e) {
        return e.Code();
    }
    return 0;
}

QString LoginKey(IReservoir &pool, const QString &name, const QString &pwd)
{
    QCborArray outs;
    mhwire::CallServer(pool, QStringLiteral("Login"), QString(), {name, pwd, mhwire::ClientToken()}, &outs);
    return outs.at(0).toString();
}

TServerProcess::~TServerProcess()
{
    Kill();
}

void TServerProcess::Kill()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QString TServerProcess::Log() const
{
    QFile f(QDir(m_home.path()).filePath(QStringLiteral("server.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString TServerProcess::Start(const QString &databaseName, const QString &adminPassword,
                              const QList<TServerSetting> &settings)
{
    mhtest::ServerInfo maria;
    if (!mhtest::serverInfo(QStringLiteral("mariadb"), maria))
        return QStringLiteral("mariadb is not running");
    // An empty database: the server makes its tables and built-in rows on its first start.
    const QString db = mhtest::freshMariaDatabase(databaseName);
    if (db.isEmpty())
        return QStringLiteral("no test database");

    // A port picked here can be taken by another program before the server listens on it: then the server
    // exits naming the port and starts again on other ones.
    for (int attempt = 0;; ++attempt) {
        const QString error = StartOnFreePorts(db, adminPassword, settings);
        if (error.isEmpty() || attempt == 2 || !Log().contains(QLatin1String("cannot listen on port")))
            return error;
    }
}

QString TServerProcess::StartOnFreePorts(const QString &db, const QString &adminPassword,
                                         const QList<TServerSetting> &settings)
{
    mhtest::ServerInfo maria;
    if (!mhtest::serverInfo(QStringLiteral("mariadb"), maria))
        return QStringLiteral("mariadb is not running");
    if (!freePorts(m_port, m_ftpPort))
        return QStringLiteral("no free port");
    {
        TIniFile ini(QDir(m_home.path()).filePath(QStringLiteral("mhSvc.ini")));
        ini.WriteString("Version", "CopyRight", "MuheSoft");
        ini.WriteString("DataBase", "DbHost", maria.host);
        ini.WriteInteger("DataBase", "DbPort", maria.port);
        ini.WriteString("DataBase", "DbUser", maria.user);
        ini.WriteString("DataBase", "DbPassword", maria.password);
        ini.WriteString("DataBase", "DbName", db);
        ini.WriteInteger("Connect", "RemotePort", m_port);
        ini.WriteInteger("Ftp", "FtpPort", m_ftpPort);
        ini.WriteString("DataBase", "AdminPassword", adminPassword);
        for (const TServerSetting &s : settings)
            ini.WriteString(s.Section, s.Key, s.Value);
        m_port = quint16(ini.ReadInteger("Connect", "RemotePort", m_port));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MH_HOME"), m_home.path());
    if (m_verbose)
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true;*.info=true"));
    m_process.setProcessEnvironment(env);
    m_process.setStandardErrorFile(QDir(m_home.path()).filePath(QStringLiteral("server.log")));
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer maps terabytes of shadow memory that no data limit admits: the server runs unlimited.
    const quint64 limit = 0;
#else
    const quint64 limit = m_memoryLimit;
#endif
    m_process.setChildProcessModifier([limit] {
        if (limit) {
            const rlimit rl{limit, limit};
            setrlimit(RLIMIT_DATA, &rl);
        }
    });
    m_process.start(QDir(mhtest::binDir()).filePath(QStringLiteral("appserver")), {});
    if (!m_process.waitForStarted())
        return QStringLiteral("appserver: ") + m_process.errorString();
    // Ready once it accepts connections (a first start builds the system tables, slow on a busy machine); a
    // server that exits gives up at once.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 90000) {
        if (answersAsAppServer(m_port) && listensInProcess(m_process.processId(), m_port))
            return QString();
        if (m_process.state() == QProcess::NotRunning || m_process.waitForFinished(50))
            return QStringLiteral("appserver exited with %1").arg(m_process.exitCode());
    }
    return QStringLiteral("appserver does not listen");
}
