// Page 1 and page 5000 of the customer list, as a record page asks for them (newest change first), against
// the same page read with hand-written SQL, the two run in turns.
#include "business.h"
#include "mhBench.h"
#include "mhDataSet.h"
#include "umhFilter.h"

#include <cstdio>
#include <exception>

using namespace mhbench;

namespace
{

constexpr int PageRows = 20;

// The page through business and with hand-written SQL, run in turns.
std::pair<double, double> pageMs(const TOptions &o, int page)
{
    const QString sql = QStringLiteral("SELECT * FROM s_customer WHERE RcIdentifier = ? "
                                       "ORDER BY RcLastModifyDate DESC, Serial DESC LIMIT %1 OFFSET %2")
                            .arg(PageRows)
                            .arg(qint64(page - 1) * PageRows);
    return MedianMsOfBoth(
        o,
        [page] {
            TRcFilter filter(QString(), CustomerIdentifier(), QStringLiteral("s_customer"), page, false);
            QVariant data;
            bs_GetCDS(data, filter, true);
            TClientDataSet ds;
            ds.SetData(data);
            if (ds.RecordCount() != PageRows)
                throw std::runtime_error("page is not full");
        },
        [&] { RawRows(sql, {CustomerIdentifier()}); });
}

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmark(argc, argv, "bench_page", nullptr, [](const TOptions &o) {
        std::vector<TLine> lines;
        for (const int page : {1, 5000}) {
            if (qint64(page) * PageRows > o.Rows)
                continue;
            const auto [project, raw] = pageMs(o, page);
            lines.push_back(TLine{QStringLiteral("page %1 (%2 rows)").arg(page).arg(PageRows), project, raw,
                                  QStringLiteral("within 1.5x; flat in rows"), QString()});
        }
        PrintTable(QStringLiteral("Record page"), o, lines);
    });
}
