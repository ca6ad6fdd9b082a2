// Compiling a filter of 20 conditions into a paged select, against building the same statement by hand
// (the text and its 20 parameters).
#include "mhBench.h"
#include "querysmith.h"
#include "umhFilter.h"
#include "umhInfo.h"

#include <QDate>
#include <cstdio>
#include <exception>

using namespace mhbench;

namespace
{

// Spreads timer resolution and call overhead over many compiles; the medians below are divided by
// it again.
constexpr int Batch = 1000; // compiles per timed run

// Adds 6 + 4 text, 4 number, 3 + 1 date, 1 list and 1 yes/no condition, 20 together. main checks
// that sum, because handWritten is fixed at 20.
void addItems(TFilters &f)
{
    const char *const texts[] = {"Name", "Code", "CusType", "Province", "City", "Mobile"};
    for (const char *field : texts)
        f.AddStrItem(QString::fromLatin1(field), 2, QStringLiteral("值"), 0);
    for (const char *field : {"Remark", "Address", "Email", "Industry"})
        f.AddStrItem(QString::fromLatin1(field), 4, QStringLiteral("部分"), 0);
    for (const char *field : {"TotalSellMoney", "TotalGathering", "SaleCount", "Credit"})
        f.AddNumItem(QString::fromLatin1(field), 6, 100, 0);
    for (const char *field : {"CreateDate", "RcLastModifyDate", "RegDate"})
        f.AddDateItem(QString::fromLatin1(field), 5, QDate(2024, 6, 30), 0);
    f.AddDateItem(QStringLiteral("NextTouchTime"), 17, QVariant(), 0);
    // Three quoted values in one string still make a single item.
    f.AddStrItem(QStringLiteral("OwnerUserID"), 6, QStringLiteral("'a','b','c'"), 0);
    f.AddBoolItem(QStringLiteral("IsReclaim"), 3, 0);
}

// Does the least work that yields a comparable statement: joins the text and adds one parameter
// per condition, without running anything.
void handWritten()
{
    TSqlInfo s;
    QString sql = QStringLiteral("SELECT s_customer.* FROM s_customer WHERE ");
    for (int i = 0; i < 20; ++i) {
        const QString name = QStringLiteral(":P") + QString::number(i);
        // The first condition has no AND: (s_customer.F0 = :P0) AND (s_customer.F1 = :P1), and so
        // on up to F19.
        sql += (i ? QStringLiteral(" AND (s_customer.F") : QStringLiteral("(s_customer.F")) +
               QString::number(i) + QStringLiteral(" = ") + name + u')';
        s.GetParams()->Add(name, QStringLiteral("值"));
    }
    sql += QStringLiteral(" ORDER BY s_customer.Serial DESC LIMIT 20 OFFSET 0");
    s.SetSql(sql);
}

} // namespace

int main(int argc, char **argv)
{
    // With the row count at 0 this benchmark asks for no customer data; it times the building of
    // statements.
    return RunBenchmark(
        argc, argv, "bench_compile", [](TOptions &o) { o.Rows = 0; }, // no rows needed
        [](const TOptions &o) {
            // Built once, outside the timing, and compiled again and again, so the project figure
            // covers sc_SelectCp and not the adding of items.
            TRcFilter filter(QString(), CustomerIdentifier(), QStringLiteral("s_customer"), 1, false);
            addItems(filter.Filters());
            filter.OrderBys().Add(QStringLiteral("Serial"), otDesc);
            if (filter.Filters().Count() != 20)
                throw std::runtime_error("not 20 items");
            // One timed run makes 1000 compiles, so a median of 15 ms comes to 0.015 ms each.
            const double project = MedianMs(o,
                                            [&filter] {
                                                for (int i = 0; i < Batch; ++i)
                                                    sc_SelectCp(filter);
                                            }) /
                                   Batch;
            const double hand = MedianMs(o,
                                         [] {
                                             for (int i = 0; i < Batch; ++i)
                                                 handWritten();
                                         }) /
                                Batch;
            // The note repeats the project figure in microseconds, 0.015 ms as 15.0 µs, for
            // comparison with the goal text.
            PrintTable(QStringLiteral("Compiling a 20-item filter"), o,
                       {TLine{QStringLiteral("one compile"), project, hand, QStringLiteral("under 20 µs"),
                              QStringLiteral("%1 µs").arg(project * 1000, 0, 'f', 1)}});
        });
}
