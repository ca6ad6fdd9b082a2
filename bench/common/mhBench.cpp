/*
 * Prepares a filled database and a logged-in session, then times functions against each other and
 * prints the medians. RunBenchmark parses the options, lets the benchmark adjust them, and hands
 * them to StartSession before the body runs. StartSession keeps a copy in g_options, which the raw
 * connection, the database name and the filling read, so it must come before RawRows or
 * RawDatabase. Failures below it are thrown as exceptions and end in RunBenchmark as exit status
 * 1.
 */
#include "mhBench.h"

#include "TIniFile.h"
#include "corehub.h"
#include "mhAppHome.h"
#include "mhMsgBox.h"
#include "umhInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <stdexcept>
#include <thread>

namespace mhbench
{

namespace
{

TOptions g_options;
const QString RawName = QStringLiteral("mhbench-raw");
constexpr int PageRows = 20;     // page 5000 is the last page of 100,000 rows
constexpr int InsertChunk = 100; // rows per multi-row insert while filling

[[noreturn]] void fail(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

// A variable that is set but empty counts as unset and gives the default.
QString env(const char *name, const char *def = "")
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? QString::fromLatin1(def) : QString::fromLocal8Bit(v);
}

// The row count is part of the name, so each size has a database of its own, such as
// mhbench_100000, and switching sizes does not force a refill.
QString mariaDbName()
{
    return QStringLiteral("mhbench_%1").arg(g_options.Rows);
}

// The kind fills the first group and n the last twelve hex digits, so guid(2, 10) is
// {00000002-0000-4000-8000-00000000000A}. The same inputs give the same id, which lets OwnerId and
// GoodsId name filled rows without a query.
QString guid(quint32 kind, qint64 n)
{
    return QString::asprintf("{%08X-0000-4000-8000-%012llX}", kind, static_cast<long long>(n));
}

// Binding is by position: the values must come in the order of the question marks.
void bind(QSqlQuery &q, const QVariantList &values)
{
    for (const QVariant &v : values)
        q.addBindValue(v);
}

// The first call opens the connection and registers it under RawName; later calls get that same
// connection, so connecting is paid for once, normally in StartSession before anything is timed.
QSqlDatabase openRaw()
{
    if (QSqlDatabase::contains(RawName))
        return QSqlDatabase::database(RawName);
    QSqlDatabase db;
    if (g_options.Engine == TEngine::Sqlite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), RawName);
        db.setDatabaseName(mhhome::homePath(QStringLiteral("data/SingleDB.db")));
        // The program has its own connection to this file, so a lock it holds is waited for up to
        // 5 seconds instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), RawName);
        db.setHostName(env("MH_MYSQL_HOST", "127.0.0.1"));
        db.setPort(env("MH_MYSQL_PORT", "3306").toInt());
        db.setUserName(env("MH_MYSQL_USER", "root"));
        db.setPassword(env("MH_MYSQL_PASSWORD"));
        db.setDatabaseName(mariaDbName());
        db.setConnectOptions(QStringLiteral("CLIENT_FOUND_ROWS=1"));
    }
    if (!db.open())
        fail(QStringLiteral("raw connection: ") + db.lastError().text());
    // The filled names and remarks are Chinese text, so the connection's character set has to
    // match the database's utf8mb4.
    if (g_options.Engine == TEngine::Maria)
        RawExec(db, QStringLiteral("SET NAMES utf8mb4"));
    return db;
}

void createMariaDatabase()
{
    const QString name = QStringLiteral("mhbench-admin");
    {
        // No database name is set, since the one wanted may not exist yet. The inner block ends
        // the handle's life before removeDatabase, which Qt requires to be called with no handle
        // still open on the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        db.setHostName(env("MH_MYSQL_HOST", "127.0.0.1"));
        db.setPort(env("MH_MYSQL_PORT", "3306").toInt());
        db.setUserName(env("MH_MYSQL_USER", "root"));
        db.setPassword(env("MH_MYSQL_PASSWORD"));
        if (!db.open())
            fail(QStringLiteral("MariaDB: ") + db.lastError().text());
        RawExec(db,
                QStringLiteral("CREATE DATABASE IF NOT EXISTS %1 CHARACTER SET utf8mb4").arg(mariaDbName()));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void writeSettings(quint8 loginType)
{
    TIniFile ini(
        mhhome::homePath(loginType == 1 ? QStringLiteral("mhClient.ini") : QStringLiteral("mhSvc.ini")));
    ini.WriteInteger("DataBase", loginType == 1 ? "LcPageRowCount" : "RmPageRowCount", PageRows);
    if (loginType == 3) {
        ini.WriteString("DataBase", "DbHost", env("MH_MYSQL_HOST", "127.0.0.1"));
        ini.WriteInteger("DataBase", "DbPort", env("MH_MYSQL_PORT", "3306").toInt());
        ini.WriteString("DataBase", "DbUser", env("MH_MYSQL_USER", "root"));
        ini.WriteString("DataBase", "DbPassword", env("MH_MYSQL_PASSWORD"));
        ini.WriteString("DataBase", "DbName", mariaDbName());
    }
}

qint64 countOf(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        fail(sql + ": " + q.lastError().text());
    return q.value(0).toLongLong();
}

// Row 1 lies 7919 % 1460 = 619 days back at 00:00:37; row 10 lies 350 days back at 23:59:59. 7919
// shares no factor with 1460, so 1460 consecutive rows fall on 1460 different days. The product is
// 64-bit because it would pass the int range above about 271,000 rows.
QString dateText(int row)
{
    // Spread over four years back from today; every tenth row at the last second of its day.
    const QDate day = QDate::currentDate().addDays(-((qint64(row) * 7919) % 1460));
    const int seconds = row % 10 == 0 ? 86399 : (row * 37) % 86400;
    return QDateTime(day, QTime(0, 0).addSecs(seconds)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void fillCustomers(QSqlDatabase &db)
{
    // Only the count is compared: an equal count keeps the rows as they are, any other count
    // deletes them all and fills again.
    if (countOf(db, QStringLiteral("SELECT COUNT(*) FROM s_customer")) == g_options.Rows)
        return;
    std::fprintf(stderr, "filling %d customers...\n", g_options.Rows);
    RawExec(db, QStringLiteral("DELETE FROM s_customer"));
    const QString columns =
        QStringLiteral("ID,Code,Name,RcIdentifier,OwnerUserID,OwnerUserIDValues,OwnerOrgID,"
                       "CusType,Province,Mobile,CreateDate,RcLastModifyDate,RegDate,"
                       "TotalSellMoney,Remark");
    // Counted from the list, so a new column needs only its name here and its value in the bind
    // below. The 15 columns make 1500 placeholders for a full chunk.
    const int width = int(columns.count(u',')) + 1;
    QStringList marks;
    for (int r = 0; r < InsertChunk; ++r)
        marks << u'(' + QStringList(QList<QString>(width, QStringLiteral("?"))).join(u',') + u')';
    QSqlQuery insert(db);
    if (!insert.prepare(
            QStringLiteral("INSERT INTO s_customer (%1) VALUES %2").arg(columns, marks.join(u','))))
        fail(insert.lastError().text());
    static const char *const types[] = {"普通客户", "重要客户", "VIP客户"};
    static const char *const provinces[] = {"广东", "浙江", "江苏", "北京", "上海", "四川"};
    for (int start = 0; start < g_options.Rows; start += InsertChunk) {
        // Commits every 50,000 rows, to avoid a commit per insert without one huge transaction.
        // The step is a multiple of InsertChunk, so start does land on it.
        if (start % 50000 == 0) {
            if (start > 0)
                db.commit();
            db.transaction();
        }
        const int n = std::min(InsertChunk, g_options.Rows - start);
        // A shorter last chunk needs a statement with fewer value groups, as the bound values must
        // match the placeholders: 250 rows go in as 100, 100 and 50.
        if (n < InsertChunk) {
            QStringList tail = marks.mid(0, n);
            if (!insert.prepare(
                    QStringLiteral("INSERT INTO s_customer (%1) VALUES %2").arg(columns, tail.join(u','))))
                fail(insert.lastError().text());
        }
        for (int r = start; r < start + n; ++r) {
            const QString date = dateText(r);
            // The values follow the order of columns. Everything derives from r, so a refill
            // repeats the same data apart from the dates, which count back from today. Row 7 gets
            // code KH0000007 and the amount 7.07.
            bind(insert, {guid(1, r), QStringLiteral("KH%1").arg(r, 7, 10, QLatin1Char('0')),
                          QStringLiteral("客户%1号").arg(r), CustomerIdentifier(), OwnerId(r % OwnerCount),
                          QStringLiteral("员工%1").arg(r % OwnerCount), guid(3, r % 5),
                          QString::fromUtf8(types[r % 3]), QString::fromUtf8(provinces[r % 6]),
                          QStringLiteral("139%1").arg(r, 8, 10, QLatin1Char('0')), date, date, date.left(10),
                          QStringLiteral("%1.%2").arg(r % 100000).arg(r % 100, 2, 10, QLatin1Char('0')),
                          QStringLiteral("第%1位客户的备注：按时回访").arg(r)});
        }
        if (!insert.exec())
            fail(QStringLiteral("fill: ") + insert.lastError().text());
    }
    db.commit();
    // A SQLite database gets its statistics from the program's start that follows the fill.
    if (g_options.Engine == TEngine::Maria)
        RawExec(db, QStringLiteral("ANALYZE TABLE s_customer"));
}

void fillGoods(QSqlDatabase &db)
{
    // Counts only codes starting with BG, so goods from elsewhere in the table neither prevent the
    // filling nor get deleted.
    if (countOf(db, QStringLiteral("SELECT COUNT(*) FROM s_goods WHERE Code LIKE 'BG%'")) == GoodsCount)
        return;
    db.transaction();
    QSqlQuery q(db);
    if (!q.prepare(
            QStringLiteral("INSERT INTO s_goods (ID,Code,Name,BookCount,StorageCount) VALUES (?,?,?,0,0)")))
        fail(q.lastError().text());
    for (int i = 0; i < GoodsCount; ++i) {
        bind(q, {GoodsId(i), QStringLiteral("BG%1").arg(i, 5, 10, QLatin1Char('0')),
                 QStringLiteral("商品%1").arg(i)});
        if (!q.exec())
            fail(QStringLiteral("goods: ") + q.lastError().text());
    }
    db.commit();
}

} // namespace

// Arguments are read in pairs. An unknown key is skipped with its value and a last key without a
// value is ignored. Any engine other than mariadb means SQLite, and a row count that is not a
// number becomes 0, which skips the filling.
TOptions ParseOptions(int argc, char **argv)
{
    TOptions o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString key = QString::fromLocal8Bit(argv[i]);
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (key == QLatin1String("--engine"))
            o.Engine = value == QLatin1String("mariadb") ? TEngine::Maria : TEngine::Sqlite;
        else if (key == QLatin1String("--rows"))
            o.Rows = value.toInt();
        else if (key == QLatin1String("--runs"))
            o.Runs = std::max(1, value.toInt());
    }
    return o;
}

int RunBenchmark(int argc, char **argv, const char *name, const std::function<void(TOptions &)> &adjust,
                 const std::function<void(const TOptions &)> &body)
{
    QCoreApplication app(argc, argv);
    try {
        TOptions o = ParseOptions(argc, argv);
        // Adjusting comes before StartSession, which copies the options.
        if (adjust)
            adjust(o);
        StartSession(o);
        body(o);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
        return 1;
    }
    return 0;
}

QString EngineName(TEngine engine)
{
    return engine == TEngine::Sqlite ? QStringLiteral("SQLite") : QStringLiteral("MariaDB");
}

QString CustomerIdentifier()
{
    return QStringLiteral("{A225ADB2-162D-46A7-892C-BF87BF061B25}");
}

QString OwnerId(int i)
{
    return guid(2, i);
}

QString GoodsId(int i)
{
    return guid(4, i);
}

QString StorageId()
{
    return QStringLiteral("{35AD2E17-6976-4882-9768-FD580881DF00}");
}

void StartSession(const TOptions &options)
{
    g_options = options;
    if (qEnvironmentVariableIsEmpty("MH_HOME"))
        fail(QStringLiteral("MH_HOME is not set"));
    mhhome::setProgramDir(QStringLiteral(MH_BENCH_BIN_DIR));
    // Only a QCoreApplication exists, so no message box can be shown; each is answered with Ok
    // instead.
    SetMsgBoxHook([](QWidget *, const QString &, const QString &, int, QMessageBox::StandardButtons) {
        return int(QMessageBox::Ok);
    });
    const quint8 loginType = options.Engine == TEngine::Sqlite ? 1 : 3;
    // The database has to exist before the program starts on it, while the tables wait for that
    // start; the raw connection therefore fills them only afterwards.
    if (options.Engine == TEngine::Maria)
        createMariaDatabase();
    // The first start writes the default settings and makes the tables; the benchmark's own settings go
    // over the defaults. The program then starts on the filled database, as it does on a user's.
    writeSettings(loginType);
    ag_InitGlobal(nullptr, loginType, 0);
    writeSettings(loginType);
    if (options.Rows > 0) {
        QSqlDatabase db = openRaw();
        fillCustomers(db);
        fillGoods(db);
    }
    ag_InitGlobal(nullptr, loginType, 0);
    if (!ag_Login(QStringLiteral("Admin"), QString()))
        fail(QStringLiteral("login refused"));
    // The hand-written SQL uses a fixed limit of 20, so another page size in the session would
    // compare reads of different lengths.
    if (ag_PgRowCount() != PageRows)
        fail(QStringLiteral("page size %1, expected %2").arg(ag_PgRowCount()).arg(PageRows));
}

QSqlDatabase RawDatabase()
{
    return openRaw();
}

double MedianMs(const TOptions &options, const std::function<void()> &fn)
{
    return MedianMsInTurns(options, {fn}).front();
}

std::vector<double> MedianMsInTurns(const TOptions &options, const std::vector<std::function<void()>> &fns)
{
    for (const auto &fn : fns)
        fn();
    std::vector<std::vector<double>> times(fns.size());
    for (int i = 0; i < options.Runs; ++i) {
        // Each turn starts with the next function, so that each follows every other as often: a function
        // run right after a slow one meets the caches that one left.
        for (size_t k = 0; k < fns.size(); ++k) {
            // With three functions the rounds run 0 1 2, then 1 2 0, then 2 0 1. Times are stored
            // under f, so the medians keep the order of fns.
            const size_t f = (size_t(i) + k) % fns.size();
            QElapsedTimer t;
            t.start();
            fns[f]();
            times[f].push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    std::vector<double> medians;
    for (std::vector<double> &runs : times) {
        std::sort(runs.begin(), runs.end());
        // Seven runs give the fourth smallest; an even number gives the upper of the two middle
        // values. At least one run is needed, or at() throws.
        medians.push_back(runs.at(runs.size() / 2));
    }
    return medians;
}

std::pair<double, double> MedianMsOfBoth(const TOptions &options, const std::function<void()> &project,
                                         const std::function<void()> &raw)
{
    const std::vector<double> ms = MedianMsInTurns(options, {project, raw});
    return {ms.at(0), ms.at(1)};
}

qint64 PeakHeapBytes(const std::function<void()> &fn)
{
    const auto inUse = [] {
        const struct mallinfo2 m = mallinfo2();
        // Large blocks that malloc maps separately are counted in hblkhd, not in uordblks, so a
        // big result needs both.
        return qint64(m.uordblks + m.hblkhd);
    };
    malloc_trim(0);
    const qint64 before = inUse();
    std::atomic<bool> done{false};
    std::atomic<qint64> peak{before};
    std::thread sampler([&] {
        while (!done.load()) {
            const qint64 now = inUse();
            // Only the sampler writes peak, so a plain load and store is enough.
            if (now > peak.load())
                peak.store(now);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    fn();
    // Read once more because the sampler may be asleep when fn ends. A peak shorter than the 500
    // microsecond pause can still be missed.
    const qint64 after = inUse();
    done.store(true);
    sampler.join();
    return std::max(peak.load(), after) - before;
}

std::vector<QVariant> RawRows(const QString &sql, const QVariantList &values)
{
    QSqlDatabase db = openRaw();
    QSqlQuery q(db);
    // Forward-only spares Qt from caching the rows for moving back, which would add to both the
    // time and the heap of the hand-written side.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fail(sql + ": " + q.lastError().text());
    bind(q, values);
    if (!q.exec())
        fail(sql + ": " + q.lastError().text());
    // Row r, column c is at r * columns + c; ten rows of three columns give 30 cells. Every value
    // is fetched, so the timing covers the reading and not just the execution.
    std::vector<QVariant> cells;
    const int columns = q.record().count();
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            cells.push_back(q.value(c));
    }
    return cells;
}

void RawExec(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        fail(sql + ": " + q.lastError().text());
    bind(q, values);
    if (!q.exec())
        fail(sql + ": " + q.lastError().text());
}

void PrintTable(const QString &title, const TOptions &options, const std::vector<TLine> &lines)
{
    QTextStream out(stdout);
    out << "\n### " << title << " — " << EngineName(options.Engine) << ", " << options.Rows
        << " rows, median of " << options.Runs << "\n\n";
    out << "| figure | project | hand-written | ratio | goal | note |\n|---|---:|---:|---:|---|---|\n";
    for (const TLine &l : lines) {
        // Times under 1 ms get four decimals, since two would leave little of a figure such as
        // 0.0123.
        out << "| " << l.Figure << " | " << QString::number(l.ProjectMs, 'f', l.ProjectMs < 1 ? 4 : 2)
            << " ms | ";
        // A RawMs of 0 prints dashes and also keeps the ratio from dividing by zero.
        if (l.RawMs > 0)
            out << QString::number(l.RawMs, 'f', l.RawMs < 1 ? 4 : 2) << " ms | "
                << QString::number(l.ProjectMs / l.RawMs, 'f', 2) << "x | ";
        else
            out << "- | - | ";
        out << l.Goal << " | " << l.Note << " |\n";
    }
    out.flush();
}

} // namespace mhbench
