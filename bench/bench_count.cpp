// Count, totals and grouped counts of three customer lists (every customer, one owner's, those created this
// month), as a record page asks for them, against the same figures from the cheapest hand-written SQL.
#include "business.h"
#include "ledger.h"
#include "mhBench.h"
#include "mhDataSet.h"
#include "umhFilter.h"

#include <QDate>
#include <cstdio>
#include <exception>

using namespace mhbench;

namespace
{

// The same three lists are described twice, in addConditions for the project and in rawWhere for
// the hand-written SQL. A change to one must be made in the other, or the two columns stop
// measuring the same rows.
enum class TList { All, Owner, Month };

QString listName(TList l)
{
    switch (l) {
    case TList::All:
        return QStringLiteral("every customer");
    case TList::Owner:
        return QStringLiteral("one owner's");
    case TList::Month:
        return QStringLiteral("created this month");
    }
    return QString();
}

// The full list adds no condition. The month item carries an empty value, so no date is fixed
// here, while rawWhere works out its range from today's date.
void addConditions(TFilters &f, TList l)
{
    if (l == TList::Owner)
        f.AddStrItem(QStringLiteral("OwnerUserID"), 2, OwnerId(3), 0);
    else if (l == TList::Month)
        f.AddDateItem(QStringLiteral("CreateDate"), 17, QVariant(), 0);
}

// Returns the condition text and fills values to match, in the order of the question marks.
// Whatever the caller had in values is replaced.
QString rawWhere(TList l, QVariantList &values)
{
    values = {CustomerIdentifier()};
    QString where = QStringLiteral(" WHERE RcIdentifier = ?");
    if (l == TList::Owner) {
        where += QStringLiteral(" AND OwnerUserID = ?");
        values << OwnerId(3);
    } else if (l == TList::Month) {
        const QDate today = QDate::currentDate();
        // The range includes the first of this month and excludes the first of the next: on 15
        // June 2024 it runs from 2024-06-01 to before 2024-07-01. In December addMonths moves on
        // to January of the next year.
        const QDate first(today.year(), today.month(), 1);
        where += QStringLiteral(" AND CreateDate >= ? AND CreateDate < ?");
        values << first.toString(Qt::ISODate) << first.addMonths(1).toString(Qt::ISODate);
    }
    return where;
}

void projectCount(TList l)
{
    TRcFilter filter(QString(), CustomerIdentifier(), QStringLiteral("s_customer"), 1, false);
    addConditions(filter.Filters(), l);
    // A negative result is taken as failure; zero is a valid count.
    if (bs_GetRcCount(filter) < 0)
        throw std::runtime_error("count failed");
}

void projectTotals(TList l)
{
    TRcFilter filter(QString(), CustomerIdentifier(), QStringLiteral("s_customer"), -1, false);
    // Here the record identifier is also added as an ordinary condition, which projectCount does
    // not do.
    filter.Filters().AddStrItem(QStringLiteral("RcIdentifier"), 2, CustomerIdentifier(), 0);
    addConditions(filter.Filters(), l);
    // Rows counted as the page counts them (Count(*)): a count of a column reads every row.
    filter.SelectFields().Add(QString(), QStringLiteral("aCount"), 1);
    filter.SelectFields().Add(QStringLiteral("TotalSellMoney"), QStringLiteral("TotalSellMoney"), 2);
    QVariant data;
    Rc_GetRcAggData(data, filter);
    // Loading the packet into a data set belongs to the measured work. Totals without grouping
    // must come back as exactly one row, even for an empty list.
    TClientDataSet ds;
    ds.SetData(data);
    if (ds.RecordCount() != 1)
        throw std::runtime_error("no totals");
}

// Groups by CusType, the column the hand-written statement groups by too. The number of groups
// depends on the data, so none is checked.
void projectGroups(TList l)
{
    TRcGroupFilter filter(QString(), CustomerIdentifier(), QStringLiteral("s_customer"),
                          {QStringLiteral("CusType")}, -1, false);
    addConditions(filter.Filters(), l);
    QVariant data;
    bs_GetGroupCDS(data, filter);
    TClientDataSet ds;
    ds.SetData(data);
}

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmark(argc, argv, "bench_count", nullptr, [](const TOptions &o) {
        // The goal is text for the table and depends on the engine; no figure is tested against it
        // here.
        const QString goal =
            o.Engine == TEngine::Sqlite ? QStringLiteral("under 100 ms") : QStringLiteral("under 250 ms");
        std::vector<TLine> lines;
        // Three measurements for each of three lists give nine table lines.
        for (const TList l : {TList::All, TList::Owner, TList::Month}) {
            QVariantList values;
            // Built before the timing, so the raw figures cover running the SQL and not putting
            // its text together.
            const QString where = rawWhere(l, values);
            lines.push_back(TLine{
                QStringLiteral("count, %1").arg(listName(l)), MedianMs(o, [l] { projectCount(l); }),
                MedianMs(o,
                         [&] { RawRows(QStringLiteral("SELECT COUNT(*) FROM s_customer") + where, values); }),
                goal, QString()});
            lines.push_back(TLine{
                QStringLiteral("totals, %1").arg(listName(l)), MedianMs(o, [l] { projectTotals(l); }),
                MedianMs(o,
                         [&] {
                             // Fetches count and sum in one statement, the same two figures
                             // projectTotals selects.
                             RawRows(QStringLiteral("SELECT COUNT(*), SUM(TotalSellMoney) FROM s_customer") +
                                         where,
                                     values);
                         }),
                goal, QString()});
            // The goal is left empty, so the grouped counts are shown for comparison alone.
            lines.push_back(TLine{
                QStringLiteral("grouped counts, %1").arg(listName(l)), MedianMs(o, [l] { projectGroups(l); }),
                MedianMs(o,
                         [&] {
                             RawRows(QStringLiteral("SELECT COUNT(*), CusType FROM s_customer") + where +
                                         QStringLiteral(" GROUP BY CusType"),
                                     values);
                         }),
                QString(), QString()});
        }
        PrintTable(QStringLiteral("Count, totals and grouped counts"), o, lines);
    });
}
