// The customer list as the record page reads it (its query state: count, page 1, page 5000, the last page
// and the footer totals, then the same under a "contains" quick search), against the cheapest hand-written
// SQL for each in the same process, the two run in turns. Deep pages read through the page's compile; the
// hand-written side takes the fastest of a plain offset, a deferred join and the reverse order from the end.
#include "business.h"
#include "mhBench.h"
#include "mhDataSet.h"
#include "uRcPageQuery.h"
#include "umhFilter.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>

using namespace mhbench;

namespace
{

constexpr int PageRows = 20; // the session's page size (mhBench)
const QString SearchText = QStringLiteral("123");

std::unique_ptr<TRcFilter> totalsFilter()
{
    auto agg = std::make_unique<TRcFilter>(CustomerSheetGuid, CustomerIdentifier(), "s_customer", -1, false);
    agg->SelectFields().Add("TotalSellMoney", "AggCol_0", 2);
    return agg;
}

// The page's query: every customer, or the quick search. Rule false: the benchmark's customers belong to
// other users than the one logged in.
std::unique_ptr<TRcPageQuery> pageQuery(bool searched)
{
    auto q = std::make_unique<TRcPageQuery>(CustomerSheetGuid, CustomerIdentifier(), "s_customer", false);
    q->SetAggFilter(totalsFilter());
    if (searched)
        q->QuickSearch("Name", SearchText);
    return q;
}

QString rawWhere(bool searched)
{
    return searched ? QStringLiteral(" WHERE RcIdentifier = ? AND (Name LIKE ? OR PYCode LIKE ?)")
                    : QStringLiteral(" WHERE RcIdentifier = ?");
}

QVariantList rawValues(bool searched)
{
    const QString like = "%" + SearchText + "%";
    return searched ? QVariantList{CustomerIdentifier(), like, like} : QVariantList{CustomerIdentifier()};
}

// The page's own read and the fastest of a plain offset, a deferred join on the primary key and the
// reverse order from the end, run in turns.
std::pair<double, double> pageMs(const TOptions &o, bool searched, qint64 offset, int count,
                                 const std::function<void()> &project)
{
    const QString order = QStringLiteral(" ORDER BY RcLastModifyDate DESC, Serial DESC");
    const QString limit = QStringLiteral(" LIMIT %1 OFFSET %2").arg(PageRows).arg(offset);
    const QString plain = "SELECT * FROM s_customer" + rawWhere(searched) + order + limit;
    const QString deferred = "SELECT s_customer.* FROM s_customer INNER JOIN (SELECT Serial FROM s_customer" +
                             rawWhere(searched) + order + limit + ") k ON k.Serial = s_customer.Serial" +
                             order;
    const qint64 rows = std::min<qint64>(PageRows, count - offset);
    const QString reverse = "SELECT * FROM s_customer" + rawWhere(searched) +
                            " ORDER BY RcLastModifyDate, Serial" +
                            QStringLiteral(" LIMIT %1 OFFSET %2").arg(rows).arg(count - offset - rows);
    const QVariantList values = rawValues(searched);
    std::vector<std::function<void()>> runs{project, [&] { RawRows(plain, values); },
                                            [&] { RawRows(deferred, values); }};
    if (rows > 0)
        runs.push_back([&] { RawRows(reverse, values); });
    const std::vector<double> ms = MedianMsInTurns(o, runs);
    return {ms.front(), *std::min_element(ms.begin() + 1, ms.end())};
}

QString wayName(TRcPageQuery::EReadWay way)
{
    switch (way) {
    case TRcPageQuery::EReadWay::Continued:
        return QStringLiteral("on from the neighbour's row");
    case TRcPageQuery::EReadWay::FromTheEnd:
        return QStringLiteral("from the end");
    default:
        return QStringLiteral("by its offset");
    }
}

// Page 5000 after page 4999, and page 4999 after page 5000: the user moving on by one page. The
// hand-written side goes on from the neighbour's row with its two order columns (no NULLs here), bounded by
// the first so that the index seeks.
void addNeighbourFigures(const TOptions &o, bool searched, TRcPageQuery &q, std::vector<TLine> &lines)
{
    const QString what = searched ? QStringLiteral(" (contains \"%1\")").arg(SearchText) : QString();
    const auto edge = [&](int page, bool last) {
        q.SetPageIndex(page);
        TClientDataSet ds;
        ds.SetData(q.ReadPage());
        const int row = last ? ds.RecordCount() - 1 : 0;
        return QVariantList{ds.RowValue(row, ds.FieldIndex("RcLastModifyDate")),
                            ds.RowValue(row, ds.FieldIndex("Serial"))};
    };
    const QVariantList after4999 = edge(4999, true);
    const QVariantList before5000 = edge(5000, false);
    const QString limit = QStringLiteral(" LIMIT %1").arg(PageRows);
    const auto rawOnFrom = [&](const QVariantList &key, bool forward) {
        const QString cmp = forward ? "<" : ">";
        const QString sql = "SELECT * FROM s_customer" + rawWhere(searched) + " AND RcLastModifyDate " + cmp +
                            "= ? AND (RcLastModifyDate " + cmp + " ? OR (RcLastModifyDate = ? AND Serial " +
                            cmp + " ?)) ORDER BY RcLastModifyDate" +
                            (forward ? " DESC, Serial DESC" : ", Serial") + limit;
        const QVariantList values =
            rawValues(searched) + QVariantList{key.at(0), key.at(0), key.at(0), key.at(1)};
        return [sql, values] { RawRows(sql, values); };
    };
    for (const auto &[name, page, forward] : {std::tuple{"page 5000 after page 4999", 5000, true},
                                              std::tuple{"page 4999 after page 5000", 4999, false}}) {
        const auto [ms, raw] = MedianMsOfBoth(
            o,
            [&, page = page] {
                q.SetPageIndex(page);
                TClientDataSet ds;
                ds.SetData(q.ReadPage());
                if (ds.RecordCount() == 0)
                    throw std::runtime_error("empty page");
            },
            rawOnFrom(forward ? after4999 : before5000, forward));
        lines.push_back({QString::fromLatin1(name) + what, ms, raw, "within 1.5x; within 2x of page 1",
                         wayName(q.LastReadWay())});
    }
}

void addFigures(const TOptions &o, bool searched, std::vector<TLine> &lines)
{
    const QString what = searched ? QStringLiteral(" (contains \"%1\")").arg(SearchText) : QString();
    const std::unique_ptr<TRcPageQuery> q = pageQuery(searched);
    const int count = q->Count();
    // As on the page: once the worker's count is in, pages near the end are read from the end.
    q->SetKnownCount({q->Generation(), count, QVariant()});
    const QVariantList values = rawValues(searched);

    const auto [countMs, rawCountMs] = MedianMsOfBoth(
        o, [&] { q->Count(); },
        [&] { RawRows("SELECT COUNT(*) FROM s_customer" + rawWhere(searched), values); });
    lines.push_back({"count" + what, countMs, rawCountMs, "within 1.5x", QStringLiteral("%1 records").arg(count)});

    const int lastPage = std::max(1, (count + PageRows - 1) / PageRows);
    QList<std::pair<QString, int>> pages{{"page 1", 1}};
    if (lastPage >= 5000)
        pages << std::pair{QStringLiteral("page 5000"), 5000};
    pages << std::pair{QStringLiteral("last page (%1)").arg(lastPage), lastPage};
    for (const auto &[name, page] : pages) {
        const auto read = [&, page = page] {
            q->SetPageIndex(page);
            TClientDataSet ds;
            ds.SetData(q->ReadPage());
            if (ds.RecordCount() == 0)
                throw std::runtime_error("empty page");
        };
        const auto [ms, raw] = pageMs(o, searched, qint64(page - 1) * PageRows, count, read);
        // The heap in runs of their own: its sampling thread and heap walks would slow the timed runs,
        // which the hand-written side has none of. Several reads, so that the sampling meets a fast one.
        const qint64 heap = PeakHeapBytes([&] {
            for (int i = 0; i < 50; ++i)
                read();
        });
        lines.push_back({name + what, ms, raw,
                         page == 1 ? "within 1.5x; under 100 ms (SQLite) / 250 ms (MariaDB)"
                                   : "within 1.5x; within 2x of page 1",
                         QStringLiteral("heap peak %1 KiB").arg(heap / 1024)});
    }

    if (lastPage >= 5000)
        addNeighbourFigures(o, searched, *q, lines);

    // The totals half of the worker's job.
    const TRcPageQuery::TCountJob job = q->CountJob();
    const auto [totalsMs, rawTotalsMs] = MedianMsOfBoth(
        o,
        [&] {
            QVariant data;
            bs_GetCDS(data, *job.TotalsFilter, false);
        },
        [&] { RawRows("SELECT SUM(TotalSellMoney) FROM s_customer" + rawWhere(searched), values); });
    lines.push_back({"footer totals" + what, totalsMs, rawTotalsMs, "within 1.5x", QString()});
}

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmark(argc, argv, "bench_rcpage", nullptr, [](const TOptions &o) {
        std::vector<TLine> lines;
        addFigures(o, false, lines);
        addFigures(o, true, lines);
        PrintTable(QStringLiteral("Record page"), o, lines);
    });
}
