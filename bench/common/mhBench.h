#pragma once

// What every benchmark shares: a logged-in session on the engine asked for, a second connection of its
// own for the hand-written SQL, the customer rows, timing by medians, the heap high-water mark and the
// table each benchmark prints.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <utility>
#include <vector>

namespace mhbench
{

enum class TEngine { Sqlite, Maria };

struct TOptions {
    TEngine Engine = TEngine::Sqlite;
    int Rows = 100000; // customers in the table
    int Runs = 7;      // timed runs per figure, after one warm-up
};

// --engine sqlite|mariadb --rows N --runs N; MariaDB from MH_MYSQL_HOST/PORT/USER/PASSWORD.
TOptions ParseOptions(int argc, char **argv);
// A benchmark's main: the options, adjusted by the benchmark, then the session, then Body; an error is
// printed under the benchmark's name and gives exit status 1.
int RunBenchmark(int argc, char **argv, const char *name, const std::function<void(TOptions &)> &adjust,
                 const std::function<void(const TOptions &)> &body);
QString EngineName(TEngine engine);

// Starts the session (stand-alone file or server database, both under MH_HOME) and fills the customer
// table up to Rows once; later benchmarks of the same size reuse it. Raises on failure.
void StartSession(const TOptions &options);
// The hand-written side's own connection to the same database.
QSqlDatabase RawDatabase();

// The customers' record identifier, the owners the rows are spread over and the goods of the bills.
QString CustomerIdentifier();
QString OwnerId(int i); // 0 .. OwnerCount - 1
constexpr int OwnerCount = 20;
QString GoodsId(int i); // 0 .. GoodsCount - 1
constexpr int GoodsCount = 1000;
QString StorageId();

// Median of Runs timings of fn, in milliseconds, after one untimed run.
double MedianMs(const TOptions &options, const std::function<void()> &fn);
// The median of each function's runs, run in turns (one run of each per round, after one warm-up round),
// so that a change in the machine's load falls on all of them alike; each round starts one function on.
std::vector<double> MedianMsInTurns(const TOptions &options, const std::vector<std::function<void()>> &fns);
// The project's and the hand-written side's medians, run in turns.
std::pair<double, double> MedianMsOfBoth(const TOptions &options, const std::function<void()> &project,
                                         const std::function<void()> &raw);
// The heap in use (bytes) at its highest while fn ran, above what was in use before.
qint64 PeakHeapBytes(const std::function<void()> &fn);

// Hand-written SQL: every row's values read into one flat vector.
std::vector<QVariant> RawRows(const QString &sql, const QVariantList &values = {});
// Hand-written SQL that returns nothing; raises on failure.
void RawExec(QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// One line of the printed table.
struct TLine {
    QString Figure;
    double ProjectMs = 0;
    double RawMs = 0; // 0: no hand-written counterpart
    QString Goal;
    QString Note;
};
void PrintTable(const QString &title, const TOptions &options, const std::vector<TLine> &lines);

} // namespace mhbench
