// Reading 100,000 customers in one list (no paging): time and the heap's high-water mark, against the same
// rows read with hand-written SQL into plain values.
#include "business.h"
#include "mhBench.h"
#include "mhDataSet.h"
#include "umhFilter.h"

#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <exception>

using namespace mhbench;

namespace
{

// Serves as both the width of the Serial range and the row count the project's read must return.
constexpr int ReadRows = 100000;

// The range starts at the real minimum because refilled rows need not start at 1. MIN gives one
// row even on an empty table, so at(0) holds.
qint64 firstSerial()
{
    const std::vector<QVariant> v = RawRows(QStringLiteral("SELECT MIN(Serial) FROM s_customer"));
    return v.at(0).toLongLong();
}

void projectRead(qint64 below)
{
    TRcFilter filter(QString(), CustomerIdentifier(), QStringLiteral("s_customer"), -1, false);
    filter.Filters().AddNumItem(QStringLiteral("Serial"), 4, below, 0);
    QVariant data;
    bs_GetCDS(data, filter, false);
    TClientDataSet ds;
    ds.SetData(data);
    // An exact match needs Serials without gaps: with a first Serial of 1, below is 100001 and
    // rows 1 to 100000 qualify.
    if (ds.RecordCount() != ReadRows)
        throw std::runtime_error("wrong row count");
}

void rawRead(qint64 below)
{
    const std::vector<QVariant> cells = RawRows(
        QStringLiteral("SELECT * FROM s_customer WHERE RcIdentifier = ? AND Serial < ? ORDER BY Serial DESC"),
        {CustomerIdentifier(), below});
    // RawRows returns cells, not rows, so the size here would be rows times columns; only an empty
    // result is checked.
    if (cells.empty())
        throw std::runtime_error("no rows");
}

} // namespace

int main(int argc, char **argv)
{
    // The cap of 3 also overrides a larger --runs, as each run reads the whole range.
    return RunBenchmark(
        argc, argv, "bench_read", [](TOptions &o) { o.Runs = std::min(o.Runs, 3); },
        [](const TOptions &o) {
            if (o.Rows < ReadRows)
                throw std::runtime_error("needs at least 100,000 rows");
            // Looked up once, outside the timed functions, so that neither side's figure includes
            // this query.
            const qint64 below = firstSerial() + ReadRows;
            const double project = MedianMs(o, [below] { projectRead(below); });
            const double raw = MedianMs(o, [below] { rawRead(below); });
            // Heap peaks come from separate runs, which keeps the sampling thread out of the
            // timings above.
            const double projectMiB = double(PeakHeapBytes([below] { projectRead(below); })) / (1 << 20);
            const double rawMiB = double(PeakHeapBytes([below] { rawRead(below); })) / (1 << 20);
            const QString memory = QStringLiteral("heap peak %1 MiB, hand-written %2 MiB (%3x; goal 1.5x)")
                                       .arg(projectMiB, 0, 'f', 1)
                                       .arg(rawMiB, 0, 'f', 1)
                                       .arg(projectMiB / rawMiB, 0, 'f', 2);
            PrintTable(QStringLiteral("Reading 100,000 rows"), o,
                       {TLine{QStringLiteral("100,000 rows, every column"), project, raw,
                              QStringLiteral("within 2x"), memory}});
        });
}
