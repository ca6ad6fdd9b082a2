// Many clients at once on the application server: 50 clients, each with its own connection and session,
// make 200 calls each (a one-row read and a small list, in turn). Prints throughput and latency, and the
// same statements run on direct database connections from as many threads in this process.
#include "IReservoir.h"
#include "TIniFile.h"
#include "mhWire.h"
#include "umhInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

// Measures what the application server adds to a statement's cost by running the same load over
// two paths. main recreates the database, writes the server's settings into a temporary home,
// starts the server as a child process and waits until its port answers. direct() then runs the
// statements on plain database connections and throughServer() sends them to the server; both hand
// their set-up and call steps to runClients, which owns the threads, the common start and the
// timing. The database is created empty and nothing here fills it, so both runs have to come after
// the server start.
MH_EXTERN_C void CreateSocketPool(std::shared_ptr<IReservoir> &pool);

namespace
{

// Each path makes 50 x 200 = 10,000 calls, 100 of each statement per client.
constexpr int Clients = 50;
constexpr int CallsPerClient = 200;
// Written to the server's settings by main and sent with Login by every client, so both uses must
// stay the same value.
const QString AdminPwd = QStringLiteral("bench-1");
const QString DbName = QStringLiteral("mhbench_appserver");

// A variable that is set but empty counts as unset and yields the default.
QString env(const char *name, const char *def)
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? QString::fromLatin1(def) : QString::fromLocal8Bit(v);
}

// Registers a named Qt connection, which may be used only on the thread that created it. Clients
// therefore open their own in the set-up step, on their own thread. A failed open throws with the
// driver's text.
QSqlDatabase openDirect(const QString &connection, const QString &database)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connection);
    db.setHostName(env("MH_MYSQL_HOST", "127.0.0.1"));
    db.setPort(env("MH_MYSQL_PORT", "3306").toInt());
    db.setUserName(env("MH_MYSQL_USER", "root"));
    db.setPassword(env("MH_MYSQL_PASSWORD", ""));
    // The name is left out for the admin connection, which is opened before the database exists.
    if (!database.isEmpty())
        db.setDatabaseName(database);
    if (!db.open())
        throw std::runtime_error(("MariaDB: " + db.lastError().text()).toStdString());
    return db;
}

// Listening on port 0 lets the system pick an unused port. The probe closes when the function
// returns, so that the server can bind the number itself.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The text names its one parameter :N; the direct path rewrites that to a question mark before
// preparing.
struct TStatement {
    QString Sql;
    QString Value;
};

// The two statements the clients alternate.
TStatement statement(int call)
{
    // Even calls read the one row and odd calls the list, so call 0 looks up Admin and call 1
    // lists s_org.
    if (call % 2 == 0)
        return {QStringLiteral("select ID, LoginName, Name from s_user where LoginName = :N"),
                QStringLiteral("Admin")};
    return {QStringLiteral("select ID, Caption from s_org where TreeLevel >= :N order by Serial"),
            QStringLiteral("0")};
}

struct TFigures {
    double Seconds = 0;
    double P50Ms = 0;
    double P99Ms = 0;
    int Errors = 0;
};

// Sorts the caller's samples in place and picks by index. With 10,000 samples the median is
// element 5000 and the 99th percentile element 9900; dividing by 1e6 turns nanoseconds into
// milliseconds. Without samples both stay 0.
TFigures figuresOf(std::vector<qint64> &ns, double seconds, int errors)
{
    std::sort(ns.begin(), ns.end());
    TFigures f;
    f.Seconds = seconds;
    f.Errors = errors;
    if (!ns.empty()) {
        f.P50Ms = double(ns[ns.size() / 2]) / 1e6;
        f.P99Ms = double(ns[std::min(ns.size() - 1, ns.size() * 99 / 100)]) / 1e6;
    }
    return f;
}

// Runs Clients threads of CallsPerClient calls of Call(thread, call).
TFigures runClients(const std::function<void(int)> &setUp, const std::function<void(int, int)> &call,
                    const std::function<void(int)> &tearDown = {})
{
    // Guards the merged list. Threads collect in their own vector and take the lock once, after
    // their last call, so waiting for it is in no call's latency.
    std::mutex mutex;
    std::vector<qint64> all;
    std::atomic<int> errors{0};
    // Counts clients whose set-up has ended, whether it worked or not.
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    QElapsedTimer wall;
    for (int c = 0; c < Clients; ++c) {
        // The client number is captured by value because the loop goes on changing it. The rest is
        // captured by reference and stays alive until the joins below.
        threads.emplace_back([&, c] {
            std::vector<qint64> mine;
            try {
                setUp(c);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "client %d: %s\n", c, e.what());
                // A client that cannot set up counts as 200 failed calls and still reports ready;
                // otherwise the starting thread would wait for it forever.
                errors += CallsPerClient;
                ++ready;
                return;
            }
            ++ready;
            // Everyone waits here until the last client is set up, which keeps connecting and
            // logging in out of the measured time.
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < CallsPerClient; ++i) {
                QElapsedTimer t;
                t.start();
                try {
                    call(c, i);
                } catch (const std::exception &e) {
                    // The old value is tested, so one failing call is printed for the whole run
                    // and the others are just counted. A failed set-up has already raised the
                    // count, which suppresses this message too.
                    if (errors++ == 0)
                        std::fprintf(stderr, "call failed: %s\n", e.what());
                }
                // Failed calls leave a latency as well.
                mine.push_back(t.nsecsElapsed());
            }
            // Runs on the client's own thread, as closing a Qt connection requires.
            if (tearDown)
                tearDown(c);
            const std::lock_guard<std::mutex> lock(mutex);
            all.insert(all.end(), mine.begin(), mine.end());
        });
    }
    while (ready < Clients)
        std::this_thread::yield();
    // The clock starts before the flag is raised, so no call can run ahead of it.
    wall.start();
    go = true;
    // After the joins no thread touches the shared locals any more, and the samples can be read
    // without the lock.
    for (std::thread &t : threads)
        t.join();
    return figuresOf(all, double(wall.nsecsElapsed()) / 1e9, errors);
}

TFigures throughServer(quint16 port)
{
    // Sized before the threads start and never resized. Client c touches only slot c, so neither
    // vector needs a lock.
    std::vector<std::shared_ptr<IReservoir>> pools(Clients);
    std::vector<QString> keys(Clients);
    return runClients(
        [&](int c) {
            CreateSocketPool(pools[c]);
            TConnectionTemplate conn;
            conn.DataSource = QStringLiteral("127.0.0.1");
            conn.Port = port;
            conn.TimeoutMs = 60000;
            pools[c]->SetDBType(dbtMySql);
            // Database type, address, port and timeout are all set before the pool is activated.
            pools[c]->SetConnectionTemplate(conn);
            pools[c]->SetActive(true);
            QCborArray outs;
            mhwire::CallServer(*pools[c], QStringLiteral("Login"), QString(),
                               {"Admin", AdminPwd, mhwire::ClientToken()}, &outs);
            // Login's first output value is the session key, which the client passes with each
            // later OpenQuery.
            keys[c] = outs.at(0).toString();
        },
        [&](int c, int i) {
            const TStatement s = statement(i);
            TSqlInfo sql(s.Sql);
            sql.GetParams()->Add(QStringLiteral(":N"), s.Value);
            const QCborValue packet = mhwire::CallServer(*pools[c], QStringLiteral("OpenQuery"), keys[c],
                                                         {mhwire::SqlInfoToCbor(sql)});
            // A reply that is not a map is thrown as an error, which runClients catches and
            // counts.
            if (!packet.isMap())
                throw std::runtime_error("no data packet");
        });
}

TFigures direct()
{
    return runClients(
        [](int c) { openDirect(QStringLiteral("direct%1").arg(c), DbName); },
        [](int c, int i) {
            const TStatement s = statement(i);
            QSqlQuery q(QSqlDatabase::database(QStringLiteral("direct%1").arg(c)));
            // The replacement works on a copy, since the statement is const and replace edits in
            // place.
            q.prepare(QString(s.Sql).replace(QStringLiteral(":N"), QStringLiteral("?")));
            q.addBindValue(s.Value);
            if (!q.exec())
                throw std::runtime_error(q.lastError().text().toStdString());
            // Fetches every row, so that the latency covers reading the result and not just
            // executing the statement.
            while (q.next()) {
            }
        },
        // The server's own connections come next; these go first.
        [](int c) {
            const QString name = QStringLiteral("direct%1").arg(c);
            // The handle is a temporary that is gone at the end of this line. Qt wants no handle
            // or query left on a connection when it is removed.
            QSqlDatabase::database(name).close();
            QSqlDatabase::removeDatabase(name);
        });
}

// A null base marks the reference line, printed as 1.0. Both paths make the same number of calls,
// so the ratio of wall times is the slowdown: 6 s against 2 s prints 3.0, and 10,000 calls in 4 s
// print as 2500 calls/s.
void printLine(const char *name, const TFigures &f, const TFigures *base)
{
    const double calls = double(Clients) * CallsPerClient;
    std::printf("| %-24s | %10.0f | %8.2f | %8.2f | %6d | %8s |\n", name, calls / f.Seconds, f.P50Ms, f.P99Ms,
                f.Errors, base ? qPrintable(QString::number(base->Seconds > 0 ? f.Seconds / base->Seconds : 0, 'f', 1)) : "1.0");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        {
            QSqlDatabase admin = openDirect(QStringLiteral("admin"), QString());
            QSqlQuery q(admin);
            if (!q.exec("DROP DATABASE IF EXISTS " + DbName) ||
                !q.exec("CREATE DATABASE " + DbName + " CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"))
                throw std::runtime_error(q.lastError().text().toStdString());
        }
        // Declared before the process object and so destroyed after it; the directory is deleted
        // with this object.
        QTemporaryDir home;
        const quint16 port = freePort();
        {
            // The inner block ends the ini object's life before the server is started.
            TIniFile ini(QDir(home.path()).filePath(QStringLiteral("mhSvc.ini")));
            ini.WriteString("Version", "CopyRight", "MuheSoft");
            ini.WriteString("DataBase", "DbHost", env("MH_MYSQL_HOST", "127.0.0.1"));
            ini.WriteString("DataBase", "DbPort", env("MH_MYSQL_PORT", "3306"));
            ini.WriteString("DataBase", "DbUser", env("MH_MYSQL_USER", "root"));
            ini.WriteString("DataBase", "DbPassword", env("MH_MYSQL_PASSWORD", ""));
            ini.WriteString("DataBase", "DbName", DbName);
            ini.WriteString("DataBase", "AdminPassword", AdminPwd);
            ini.WriteInteger("Connect", "RemotePort", port);
            ini.WriteInteger("Ftp", "FtpPort", freePort());
        }
        QProcess server;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("MH_HOME"), home.path());
        server.setProcessEnvironment(e);
        // The server's error output appears on this program's own; its standard output is not
        // forwarded.
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(QStringLiteral(MH_BENCH_BIN_DIR) + QStringLiteral("/appserver"), {});
        bool listening = false;
        // Each round waits at most 100 ms for the connection and 50 ms for an exit, so 400 rounds
        // give the server up to 60 seconds.
        for (int i = 0; i < 400 && !listening; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            listening = probe.waitForConnected(100);
            // Doubles as the pause between two probes and as the check that the server has not
            // ended early.
            if (!listening && server.waitForFinished(50))
                throw std::runtime_error("appserver exited");
        }
        if (!listening)
            throw std::runtime_error("appserver does not listen");

        const TFigures raw = direct();
        const TFigures served = throughServer(port);
        std::printf("\nApplication server: %d clients x %d calls (one-row read and a small list, in turn)\n\n",
                    Clients, CallsPerClient);
        std::printf("| %-24s | %10s | %8s | %8s | %6s | %8s |\n", "path", "calls/s", "p50 ms", "p99 ms", "errors",
                    "ratio");
        std::printf("|%s|%s|%s|%s|%s|%s|\n", "--------------------------", "------------", "----------",
                    "----------", "--------", "----------");
        printLine("direct MariaDB (threads)", raw, nullptr);
        printLine("through the server", served, &raw);
        server.kill();
        // Waits for the process to be gone before the temporary home is removed.
        server.waitForFinished();
        // The exit code follows the server path alone; errors of the direct run show up in the
        // table.
        return served.Errors == 0 ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_appserver: %s\n", e.what());
        return 1;
    }
}
