// The record page's query state through business on both engines: pages and totals, the quick search with
// the pinyin initials, the advanced query, the order, the counts off the main thread; and the rules that
// enable the page's actions.
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "business.h"
#include "tstRcPageSession.h"
#include "tstSheets.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QThread>

using namespace tstrcpage;
using namespace tstsheets;

namespace
{

// Rows are put straight into s_customer, a TRcPageQuery is given its conditions, order and page,
// and ReadPage is compared with what the rows or a plain SQL select say it must hold. Counts go
// another way: CountJob packs the current conditions into a job, which a test either runs on the
// spot with RunCountJob or hands to a TRcPageCounter, whose signals bring the result back. A count
// is matched to the query by its Generation, which a new search raises. SetKnownCount feeds a
// finished count back into the query and so opens the way of reading pages from the end;
// LastReadWay tells which way was taken. The last tests need no rows and check rights, enabled
// actions and panel bits from plain arguments.
std::unique_ptr<TRcFilter> totalsOfMoney()
{
    auto agg = std::make_unique<TRcFilter>(CustomerSheetGuid, CustomerKind, "s_customer", -1, true);
    agg->SelectFields().Add("TotalSellMoney", "AggCol_0", 2);
    return agg;
}

// With the default rule the list follows the user's rights, so another owner's private records
// stay out of it; false lists without regard to them.
TRcPageQuery customers(bool rule = true)
{
    return TRcPageQuery(CustomerSheetGuid, CustomerKind, "s_customer", rule);
}

// What the counter delivered.
struct TArrived {
    QList<TRcPageQuery::TCounts> Ready;
    QList<quint64> Failed;
};

// Total customers of the logged-in user with ties in the names, the money, the next touch and the change
// times; WithNulls leaves some names, next touches and change times empty.
void addTiedCustomers(int total, bool withNulls)
{
    // An empty QVariant is bound as NULL. With withNulls false the flag has no effect and each
    // value goes in as given.
    const auto orNull = [withNulls](bool null, const QVariant &value) {
        return withNulls && null ? QVariant() : value;
    };
    // Rows go in by batches of 100, so total has to be a multiple of 100: 250 would insert 300 and
    // upset the page arithmetic of the callers.
    for (int start = 0; start < total; start += 100) {
        QStringList marks;
        QVariantList values;
        for (int i = start; i < start + 100; ++i) {
            QStringList row;
            // Placeholders are numbered through the whole batch by the values bound so far. The
            // first row takes :P0 to :P6, the second, with 7 values already there, :P7 to :P13.
            // RcRule is the literal 1 and takes none, so a new bound column must change the 7 as
            // well.
            for (int k = 0; k < 7; ++k)
                row << QStringLiteral(":P%1").arg(values.size() + k);
            marks << "(" + row.join(u',') + ", 1)";
            // The divisors make the ties: 37 names, 7 amounts, 9 touch days, and three rows in a
            // row share a change second because i / 3 is whole. With nulls, row 0 lacks name,
            // touch and change time at once, row 19 only the name.
            values << QUuid::createUuid().toString()
                   << orNull(i % 19 == 0, QStringLiteral("客户%1").arg(i % 37)) << double(i % 7)
                   << CustomerKind
                   << orNull(i % 11 == 0, QDateTime(QDate(2024, 1, 1), QTime(8, 0)).addDays(i % 9))
                   << orNull(i % 17 == 0, QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(i / 3))
                   << ag_CurrUser()->ID;
        }
        // A failed assertion only leaves this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop their own test too.
        ASSERT_EQ(tstsystem::execSql("INSERT INTO s_customer (ID, Name, TotalSellMoney, RcIdentifier, "
                                     "NextTouchTime, RcLastModifyDate, OwnerUserID, RcRule) VALUES " +
                                         marks.join(u','),
                                     values),
                  100);
    }
}

// The selects compiled on this thread while it lives: the compiler logs each text at debug level.
class TCompiledSelects
{
public:
    // Qt takes a plain function as message handler, so the collector reaches this object through
    // statics, and only one may live at a time. They are set before the handler goes in, so that
    // the first message already finds its list and thread.
    TCompiledSelects()
    {
        s_texts = &m_texts;
        s_thread = QThread::currentThread();
        QLoggingCategory::setFilterRules(QStringLiteral("mh.querysmith.debug=true"));
        m_previous = qInstallMessageHandler(&collect);
    }
    // The handler is taken out before s_texts is cleared. The category is switched off afterwards,
    // not put back to an earlier setting.
    ~TCompiledSelects()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QStringLiteral("mh.querysmith.debug=false"));
        s_texts = nullptr;
    }
    // s_texts points into this very object, so a copy would have a list that nothing fills, and
    // its end would stop the collecting for the original.
    TCompiledSelects(const TCompiledSelects &) = delete;
    TCompiledSelects &operator=(const TCompiledSelects &) = delete;
    const QStringList &Texts() const { return m_texts; }

private:
    static void collect(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        // Messages of other threads, such as a count still running, are dropped here, and so is
        // whatever has no " SELECT " with a space on both sides. Nothing is passed on to the
        // previous handler.
        static const QString prefix = QStringLiteral("compiled:");
        if (s_texts && QThread::currentThread() == s_thread && qstrcmp(context.category, "mh.querysmith") == 0 &&
            message.startsWith(prefix) && message.contains(QLatin1String(" SELECT ")))
            s_texts->append(message.mid(prefix.size()).trimmed());
    }
    static inline QStringList *s_texts = nullptr;
    static inline QThread *s_thread = nullptr;
    QStringList m_texts;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

// The fixture's parameter is the engine. Tests that need no engine use other suite names below,
// because GoogleTest does not allow TEST and TEST_P in one suite.
class RcPageQuery : public TRcPageSessionTest
{
};

TEST_P(RcPageQuery, EightyOneRecordsGiveTwoPagesAndTotalsOverAll)
{
    QList<TCustomer> rows;
    for (int i = 1; i <= 81; ++i)
        rows << TCustomer{QStringLiteral("客户%1").arg(i), QString(), double(i)};
    // A record of the other sheet in the same table is neither listed nor summed, nor is another user's
    // private record when the list follows the rights.
    rows << TCustomer{QStringLiteral("潜在客户"), QString(), 1000.0, ProspectKind};
    // This owner is not the logged-in user, and customers() keeps the rule on, so the record must
    // fall out of the list, the count and the sum alike.
    rows << TCustomer{QStringLiteral("别人的客户"), QString(), 500.0, CustomerKind, "{0000-other}"};
    ASSERT_NO_FATAL_FAILURE(addCustomers(rows));

    TRcPageQuery q = customers();
    q.SetAggFilter(totalsOfMoney());
    q.ShowAll();
    // The job is run directly here, without the counter, so the result is there at once and no
    // events are needed.
    const TRcPageQuery::TCounts counts = TRcPageQuery::RunCountJob(q.CountJob());
    EXPECT_EQ(counts.Count, 81);
    TClientDataSet totals;
    // The totals travel as a data packet in a QVariant and are read by loading them into a data
    // set: one row, with a column for each summed field.
    totals.SetData(counts.Totals);
    ASSERT_EQ(totals.RecordCount(), 1);
    // The amounts are 1 to 81, so the sum is 81 * 82 / 2 = 3321. Summing only the first page would
    // miss the 1 of the oldest record, and the two foreign records would add 1500.
    EXPECT_DOUBLE_EQ(totals.RowValue(0, totals.FieldIndex("AggCol_0")).toDouble(), 81 * 82 / 2);

    EXPECT_EQ(column(q.ReadPage(), "Name").size(), 80);
    q.SetPageIndex(2);
    // Newest change first: the first record is the last one left for page 2.
    EXPECT_EQ(column(q.ReadPage(), "Name"), QStringList{"客户1"});
    // KeptPage tells which page to stay on after a new count. With 81 records page 2 still has
    // one, so it is kept; with 80 there is only one page and it falls back to 1.
    EXPECT_EQ(TRcPageQuery::KeptPage(counts.Count, 80, q.PageIndex()), 2);
    EXPECT_EQ(TRcPageQuery::KeptPage(80, 80, q.PageIndex()), 1);
}

TEST_P(RcPageQuery, EveryPageHoldsTheOffsetRowsAlsoReadFromTheEnd)
{
    // 1000 customers with ties in the money, the names and the change times.
    const int total = 1000;
    ASSERT_NO_FATAL_FAILURE(addTiedCustomers(total, false));
    struct TCase {
        const char *Name;
        QString Field;
        EOrderType Order;
        QString RawOrder;
    };
    // The raw orders spell out what the query must add by itself: after the sort field the newest
    // change, then Serial. Without Serial, rows equal in both could come in a different order from
    // one select to the next, and pages would repeat or lose rows.
    const TCase cases[] = {
        {"newest_first", QString(), otAsc, "RcLastModifyDate DESC, Serial DESC"},
        {"money_desc", "TotalSellMoney", otDesc, "TotalSellMoney DESC, RcLastModifyDate DESC, Serial DESC"},
        {"money_asc", "TotalSellMoney", otAsc, "TotalSellMoney, RcLastModifyDate DESC, Serial DESC"},
        {"name_asc", "Name", otAsc, "Name, RcLastModifyDate DESC, Serial DESC"},
    };
    for (const TCase &c : cases) {
        TRcPageQuery q = customers();
        if (!c.Field.isEmpty())
            q.SortBy(c.Field, c.Order);
        // Only with a known count can the query work out how far a page lies from the end and read
        // it in reverse order.
        q.SetKnownCount(TRcPageQuery::RunCountJob(q.CountJob()));
        // 1000 / 80 + 2 gives pages 1 to 14: twelve full ones, page 13 with 40 rows, and page 14
        // past the end, which must come back empty.
        for (int page = 1; page <= total / 80 + 2; ++page) {
            q.SetPageIndex(page);
            // The plain select has no condition on the owner. It still matches the list under the
            // rule, because addTiedCustomers gives each row to the logged-in user.
            const QStringList expected = column(
                tstsystem::query("SELECT ID FROM s_customer WHERE RcIdentifier = :P0 ORDER BY " + c.RawOrder +
                                     QStringLiteral(" LIMIT 80 OFFSET %1").arg((page - 1) * 80),
                                 {CustomerKind})
                    .Data(),
                "ID");
            EXPECT_EQ(column(q.ReadPage(), "ID"), expected) << c.Name << " page " << page;
        }
    }
}

TEST_P(RcPageQuery, APageReadFromTheEndReadsOnlyItsRows)
{
    // 1000 customers at 80 a page: the last page holds 40, the one before starts 40 rows from the end.
    ASSERT_NO_FATAL_FAILURE(addTiedCustomers(1000, false));
    TRcPageQuery q = customers();
    q.SetKnownCount(TRcPageQuery::RunCountJob(q.CountJob()));
    const bool local = GetParam() == TBackend::Sqlite;
    struct TCase {
        int Page;
        qint64 FromTheEnd; // rows after the page's last, skipped in the reverse order
        int Rows;
    };
    // Page 8 ends at record 640, so 1000 - 640 = 360 rows follow it; page 12 ends at 960 and
    // leaves 40. Page 13 ends the list, skips none and asks for 40 rows instead of 80, since a
    // full 80 would reach into page 12.
    for (const TCase &c : {TCase{13, 0, 40}, TCase{12, 40, 80}, TCase{8, 360, 80}}) {
        q.SetPageIndex(c.Page);
        QStringList read;
        QStringList texts;
        {
            // The collector lives only around ReadPage, so that the count before it and the checks
            // after it add no text.
            TCompiledSelects compiled;
            read = column(q.ReadPage(), "ID");
            texts = compiled.Texts();
        }
        EXPECT_EQ(q.LastReadWay(), TRcPageQuery::EReadWay::FromTheEnd) << "page " << c.Page;
        EXPECT_EQ(read.size(), c.Rows) << "page " << c.Page;
        // The two engines write the same window differently: SQLite names the rows first and then
        // the offset, MariaDB the offset first. For page 12 that is "Limit 80 Offset 40" against
        // "Limit 40,80".
        const QString limit = local ? QStringLiteral("Limit %1 Offset %2").arg(c.Rows).arg(c.FromTheEnd)
                                    : QStringLiteral("Limit %1,%2").arg(c.FromTheEnd).arg(c.Rows);
        // One select for the page is the point: a second one would mean a count or a repeated read
        // behind it.
        ASSERT_EQ(texts.size(), 1) << "page " << c.Page << ": " << texts.join('\n').toStdString();
        EXPECT_TRUE(texts.first().endsWith(limit)) << texts.first().toStdString();
    }
}

TEST_P(RcPageQuery, DeepPagesGoOnFromTheirNeighboursWithTheOffsetRows)
{
    // 2000 customers: ties in the money, the names, the next touch and the change times, and NULLs in all
    // but the money.
    const int total = 2000;
    ASSERT_NO_FATAL_FAILURE(addTiedCustomers(total, true));
    struct TCase {
        const char *Name;
        QString Field;
        EOrderType Order;
        QString RawOrder;
        bool NotThree; // the condition TotalSellMoney <> 3
    };
    // The money never is NULL, while the other sort fields are in some rows, so going on from a
    // row has to place NULLs just where the engine's own ORDER BY puts them, in both directions.
    const TCase cases[] = {
        {"newest_first", QString(), otAsc, "RcLastModifyDate DESC, Serial DESC", false},
        {"money_desc", "TotalSellMoney", otDesc, "TotalSellMoney DESC, RcLastModifyDate DESC, Serial DESC",
         false},
        {"money_asc", "TotalSellMoney", otAsc, "TotalSellMoney, RcLastModifyDate DESC, Serial DESC", false},
        {"touch_desc", "NextTouchTime", otDesc, "NextTouchTime DESC, RcLastModifyDate DESC, Serial DESC",
         false},
        {"touch_asc", "NextTouchTime", otAsc, "NextTouchTime, RcLastModifyDate DESC, Serial DESC", false},
        {"name_asc_not_three", "Name", otAsc, "Name, RcLastModifyDate DESC, Serial DESC", true},
    };
    for (const TCase &c : cases) {
        for (const bool counted : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (counted ? ", counted" : ", not counted yet"));
            TRcPageQuery q = customers();
            if (c.NotThree) {
                TRcFilter condition("s_customer");
                condition.Filters().AddNumItem("TotalSellMoney", FilterOp::NumNotEqual, 3, FilterRel::And);
                q.ApplyFilter(condition);
            }
            if (!c.Field.isEmpty())
                q.SortBy(c.Field, c.Order);
            // The number sizes the walk in both passes, but only the counted pass hands a count on
            // through SetKnownCount. The five plain cases have 2000 records; the sixth loses the
            // 286 with amount 3 and has 1714.
            const int count = q.Count();
            if (counted)
                q.SetKnownCount(TRcPageQuery::RunCountJob(q.CountJob()));
            const int lastPage = (count + 79) / 80;
            // 2000 records give 25 pages and 1714 give 22. A much shorter list could let the
            // checks on the read way be skipped without notice, as they apply only from KeysetFrom
            // on.
            ASSERT_GT(lastPage, 14);
            // The walk goes up to one page past the end and back down to 1, so a page is reached
            // from the neighbour before it and from the one after it. The same query object must
            // be used throughout, because going on needs the page read last.
            QList<int> pages;
            for (int page = 1; page <= lastPage + 1; ++page)
                pages << page;
            for (int page = lastPage; page >= 1; --page)
                pages << page;
            for (const int page : pages) {
                q.SetPageIndex(page);
                const QStringList expected =
                    column(tstsystem::query("SELECT ID FROM s_customer WHERE RcIdentifier = :P0" +
                                                QString(c.NotThree ? " AND TotalSellMoney <> 3" : "") +
                                                " ORDER BY " + c.RawOrder +
                                                QStringLiteral(" LIMIT 80 OFFSET %1").arg((page - 1) * 80),
                                            {CustomerKind})
                               .Data(),
                           "ID");
                EXPECT_EQ(column(q.ReadPage(), "ID"), expected) << " page " << page;
                // Deep pages go on from their neighbour; not yet counted, the last one (not whole) cannot
                // tell it is the last and is read again by its offset.
                if ((page - 1) * 80 < TRcPageQuery::KeysetFrom || page > lastPage)
                    continue;
                // With the count known, both other ways are right: going on from a neighbour or
                // reading from the end. Only skipping over all earlier rows is ruled out.
                if (counted) {
                    // With 2000 records the last page is full, so it too must be continued. With
                    // 1714 page 22 holds 34 rows and its read way is left open.
                    EXPECT_NE(q.LastReadWay(), TRcPageQuery::EReadWay::Offset) << " page " << page;
                } else if (page < lastPage || count % 80 == 0) {
                    EXPECT_EQ(q.LastReadWay(), TRcPageQuery::EReadWay::Continued) << " page " << page;
                }
            }
        }
    }

    // The row a page goes on from was changed meanwhile: that page is read by its offset.
    TRcPageQuery q = customers();
    // Reading page 14 leaves its last row as the one page 15 would go on from. The update then
    // moves that row to the top of the order, where going on from it would start in the wrong
    // place.
    q.SetPageIndex(14);
    const QStringList page14 = column(q.ReadPage(), "ID");
    ASSERT_EQ(page14.size(), 80);
    ASSERT_EQ(tstsystem::execSql("UPDATE s_customer SET RcLastModifyDate = :P0 WHERE ID = :P1",
                                 {QDateTime(QDate(2030, 1, 1), QTime(0, 0)), page14.last()}),
              1);
    q.SetPageIndex(15);
    const QStringList page15 = column(q.ReadPage(), "ID");
    EXPECT_EQ(q.LastReadWay(), TRcPageQuery::EReadWay::Offset);
    // The offset is 14 * 80 = 1120. Moving record 1120 to the top shifts only the records before
    // it, so page 15 still holds the same rows as before the update.
    EXPECT_EQ(page15, column(tstsystem::query("SELECT ID FROM s_customer WHERE RcIdentifier = :P0 ORDER BY "
                                              "RcLastModifyDate DESC, Serial DESC LIMIT 80 OFFSET 1120",
                                              {CustomerKind})
                                 .Data(),
                             "ID"));
}

TEST_P(RcPageQuery, NoTotalsWithoutFooterSummaries)
{
    TRcPageQuery q = customers();
    EXPECT_FALSE(q.HasTotals());
    // Without a totals filter the job still counts. RunCountJob has to take the null pointer and
    // leave Totals an invalid QVariant, by which a receiver can tell "no totals" from a sum of
    // zero.
    const TRcPageQuery::TCountJob job = q.CountJob();
    EXPECT_EQ(job.TotalsFilter, nullptr);
    EXPECT_FALSE(TRcPageQuery::RunCountJob(job).Totals.isValid());
}

TEST_P(RcPageQuery, TotalsFollowTheListsConditionsAndRuleFlag)
{
    for (const bool rule : {true, false}) {
        TRcPageQuery q = customers(rule);
        q.SetAggFilter(totalsOfMoney());
        q.QuickSearch("Name", "华");
        // The job must carry the search and the rule flag in both filters; otherwise the footer
        // would sum other records than the list shows. The search is one group, so one condition
        // is expected, and the sum stays the only selected field.
        const TRcPageQuery::TCountJob job = q.CountJob();
        ASSERT_NE(job.TotalsFilter, nullptr);
        EXPECT_EQ(job.TotalsFilter->Rule(), rule);
        EXPECT_EQ(job.CountFilter->Rule(), rule);
        EXPECT_EQ(job.TotalsFilter->Filters().Count(), 1);
        EXPECT_EQ(job.TotalsFilter->SelectFields().Count(), 1);
    }
}

TEST(RcPageQuickSearch, FilterShape)
{
    struct TCase {
        QString Sheet;
        bool Pinyin;
    };
    // The pinyin code is searched only for the two customer sheets; another sheet gets the name
    // alone, though its table is the same here.
    for (const TCase &c : {TCase{CustomerSheetGuid, true}, TCase{PotentialCustomerSheetGuid, true},
                           TCase{QStringLiteral("{B45421E3-EAAD-4508-A133-02CBAED4A56A}"), false}}) {
        const auto f = TRcPageQuery::QuickSearchFilter(c.Sheet, "rc", "s_customer", "Name", "华联");
        EXPECT_FALSE(f->Rule());
        EXPECT_EQ(f->PageIndex(), -1);
        ASSERT_EQ(f->Filters().Count(), 1);
        // The two conditions sit in a group of their own that is joined by And. That keeps the Or
        // of the pinyin code inside it; on the top level it would let in records that fail the
        // other conditions of the list.
        const TFilterItemBase &group = *f->Filters().GetItem(0);
        EXPECT_EQ(group.FilterItemType(), FilterKind::Group);
        EXPECT_EQ(group.Relation(), FilterRel::And);
        ASSERT_EQ(group.SubFilters().Count(), c.Pinyin ? 2 : 1);
        const TFilterItemBase &name = *group.SubFilters().GetItem(0);
        EXPECT_EQ(name.FieldName(), "Name");
        EXPECT_EQ(name.FilterTypeIntValue(), FilterOp::StrContains);
        EXPECT_EQ(name.Relation(), FilterRel::And);
        EXPECT_EQ(name.FilterValue1().toString(), "华联");
        if (c.Pinyin) {
            const TFilterItemBase &py = *group.SubFilters().GetItem(1);
            EXPECT_EQ(py.FieldName(), "PYCode");
            EXPECT_EQ(py.FilterTypeIntValue(), FilterOp::StrContains);
            EXPECT_EQ(py.Relation(), FilterRel::Or);
            EXPECT_EQ(py.FilterValue1().toString(), "华联");
        }
    }
}

TEST_P(RcPageQuery, QuickSearchFindsNamesAndPinyinInitialsAndShowAllReturns)
{
    ASSERT_NO_FATAL_FAILURE(addCustomers({{"北京华联", "BJHL", 1},
                                          {"上海华联", "SHHL", 2},
                                          {"天津百货", "TJBH", 3},
                                          {"50%折扣店", "ZKD", 4},
                                          {"北京华联分店", "BJHLFD", 5, ProspectKind}}));
    struct TCase {
        QString Sheet;
        QString Identifier;
        QString Text;
        QStringList Names; // newest change first
    };
    // Small letters must find the capital initials, and the signs of LIKE count as plain text: "_"
    // as a wildcard would match each name, but has to find none.
    const TCase cases[] = {
        {CustomerSheetGuid, CustomerKind, "华联", {"上海华联", "北京华联"}},
        {CustomerSheetGuid, CustomerKind, "bj", {"北京华联"}},
        {CustomerSheetGuid, CustomerKind, "TJ", {"天津百货"}},
        {CustomerSheetGuid, CustomerKind, "0%", {"50%折扣店"}},
        {CustomerSheetGuid, CustomerKind, "_", {}},
        {PotentialCustomerSheetGuid, ProspectKind, "BJ", {"北京华联分店"}},
        // Another sheet on the same table searches the name only.
        {QStringLiteral("{00000000-0000-0000-0000-000000000001}"), CustomerKind, "TJ", {}},
    };
    for (const TCase &c : cases) {
        TRcPageQuery q(c.Sheet, c.Identifier, "s_customer", true);
        const quint64 before = q.Generation();
        q.QuickSearch("Name", c.Text);
        // A higher generation marks counts started before the search as outdated.
        EXPECT_GT(q.Generation(), before);
        EXPECT_EQ(q.PageIndex(), 1);
        EXPECT_EQ(column(q.ReadPage(), "Name"), c.Names) << c.Text.toStdString();
        EXPECT_EQ(q.Count(), c.Names.size()) << c.Text.toStdString();
    }

    TRcPageQuery q = customers();
    q.QuickSearch("Name", "天津");
    // The page is moved away from 1 first, so that the return to it can be seen. An empty text
    // takes the condition out altogether instead of searching for nothing, and 4 is the number of
    // customers without the prospect.
    q.SetPageIndex(3);
    q.QuickSearch("Name", QString());
    EXPECT_EQ(q.PageIndex(), 1);
    EXPECT_EQ(q.Count(), 4);
    EXPECT_EQ(q.PageFilter().Filters().Count(), 0);
}

TEST_P(RcPageQuery, AdvancedQueryNarrowsWithinTheResultOrReplacesIt)
{
    ASSERT_NO_FATAL_FAILURE(addCustomers({{"北京华联", "BJHL", 10},
                                          {"上海华联", "SHHL", 20},
                                          {"北京百货", "BJBH", 10},
                                          {"天津百货", "TJBH", 30}}));
    // AdvancedQuery hands its filter to this function, which only adds a condition; whether the
    // search before it stays is decided by the first argument.
    const auto moneyIs10 = [](TFilterBase &f) {
        f.Filters().AddNumItem("TotalSellMoney", FilterOp::NumEqual, 10, FilterRel::And);
    };
    struct TCase {
        bool Within;
        QStringList Names;
    };
    // Within the result, the name search and the amount 10 leave one record. Replacing drops the
    // search and gives both records with 10, the one added later first. The rule flag has to
    // survive both, or a new query would show other users' records.
    for (const TCase &c : {TCase{true, {"北京华联"}}, TCase{false, {"北京百货", "北京华联"}}}) {
        TRcPageQuery q = customers();
        q.QuickSearch("Name", "华联");
        q.SetPageIndex(2);
        q.AdvancedQuery(c.Within, moneyIs10);
        EXPECT_EQ(q.PageIndex(), 1);
        EXPECT_EQ(q.PageFilter().Rule(), true);
        EXPECT_EQ(column(q.ReadPage(), "Name"), c.Names) << (c.Within ? "within" : "replace");
        EXPECT_EQ(q.Count(), c.Names.size());
    }
}

TEST_P(RcPageQuery, SortByOrdersOnTheServerAndKeepsTheConditions)
{
    ASSERT_NO_FATAL_FAILURE(addCustomers({{"乙", "", 2}, {"甲", "", 1}, {"丙", "", 3}, {"丁", "", 4}}));
    TRcPageQuery q = customers();
    // The limit of 4 leaves out 丁, so its return after SortBy would show that sorting had dropped
    // the conditions.
    q.AdvancedQuery(false, [](TFilterBase &f) {
        f.Filters().AddNumItem("TotalSellMoney", FilterOp::NumLess, 4, FilterRel::And);
    });
    q.SortBy("TotalSellMoney", otDesc);
    EXPECT_EQ(column(q.ReadPage(), "Name"), QStringList({"丙", "乙", "甲"}));
    q.SortBy("TotalSellMoney", otAsc);
    EXPECT_EQ(column(q.ReadPage(), "Name"), QStringList({"甲", "乙", "丙"}));
    // A second SortBy replaces the first. If it were appended, the older order would still come
    // first and the list would stay descending.
    EXPECT_EQ(q.PageFilter().OrderBys().Count(), 1);
}

TEST_P(RcPageQuery, ANewerCountSupersedesOneStillRunning)
{
    ASSERT_NO_FATAL_FAILURE(
        addCustomers({{"北京华联", "BJHL", 1}, {"上海华联", "SHHL", 2}, {"天津", "TJ", 3}}));
    TRcPageQuery q = customers();
    q.SetAggFilter(totalsOfMoney());
    TRcPageCounter counter;
    TArrived arrived;
    QObject::connect(&counter, &TRcPageCounter::CountsReady,
                     [&](const TRcPageQuery::TCounts &c) { arrived.Ready << c; });
    QObject::connect(&counter, &TRcPageCounter::CountsFailed,
                     [&](quint64 g, std::exception_ptr) { arrived.Failed << g; });

    q.ShowAll();
    // Two jobs are started without waiting in between, and the first covers three records, the
    // second two. Only the second belongs to the query's present generation.
    counter.Start(q.CountJob());
    q.QuickSearch("Name", "华联");
    counter.Start(q.CountJob());
    waitFor([&] { return !arrived.Ready.isEmpty(); });
    // Let the older job end too, whichever finished first.
    QThread::msleep(200);
    QCoreApplication::processEvents();
    // The older job must end silently, neither ready nor failed. The 2 records and the sum 1 + 2 =
    // 3 are those of the search; the older job would have given 3 and 6.
    ASSERT_EQ(arrived.Ready.size(), 1);
    EXPECT_EQ(arrived.Ready.at(0).Generation, q.Generation());
    EXPECT_EQ(arrived.Ready.at(0).Count, 2);
    TClientDataSet totals;
    totals.SetData(arrived.Ready.at(0).Totals);
    EXPECT_DOUBLE_EQ(totals.RowValue(0, 0).toDouble(), 3.0);
    EXPECT_TRUE(arrived.Failed.isEmpty());
}

TEST_P(RcPageQuery, AFailedCountReportsItsError)
{
    TRcPageQuery q("{00000000-0000-0000-0000-000000000002}", CustomerKind, "s_no_such_table", false);
    TRcPageCounter counter;
    QString error;
    bool ready = false;
    QObject::connect(&counter, &TRcPageCounter::CountsReady,
                     [&](const TRcPageQuery::TCounts &) { ready = true; });
    // The error comes as an exception_ptr, so it keeps its type on the way from the job;
    // rethrowing it here is how the message is read.
    QObject::connect(&counter, &TRcPageCounter::CountsFailed, [&](quint64, std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const TMhRegError &r) {
            error = r.Message();
        }
    });
    counter.Start(q.CountJob());
    // The wait ends on either signal, so a count that wrongly succeeds fails the test at once
    // instead of running into the time limit.
    waitFor([&] { return ready || !error.isEmpty(); });
    EXPECT_FALSE(ready);
    EXPECT_TRUE(error.contains("s_no_such_table")) << error.toStdString();
}

TEST_P(RcPageQuery, CustomerSheetShowsTheFieldActionsAndTheRights)
{
    const TMdSheet *cached = SessionServices()->AppCache()->GetMdSheet(CustomerSheetGuid, false);
    ASSERT_NE(cached, nullptr);
    QList<std::pair<int, int>> asked;
    // Stands in for the rights check: it notes each question and refuses only operation 19, which
    // must switch off ChangeUser and leave the others on.
    const auto verify = [&](int md, int op) {
        asked << std::pair{md, op};
        return op != 19;
    };
    const TRcPageActionRights r = RcPageActionRights(*cached, 23, verify);
    EXPECT_TRUE(r.ExportMailAdds);
    EXPECT_TRUE(r.CallOut);
    EXPECT_TRUE(r.SendSMS);
    EXPECT_EQ(r.MobileField, "Mobile");
    EXPECT_TRUE(r.ExportExcel);
    EXPECT_FALSE(r.ChangeUser);
    EXPECT_TRUE(r.Share && r.PrintRcList && r.EditCounts);
    EXPECT_FALSE(r.ShowBill);

    asked.clear();
    // With -1 as module there is nothing to ask rights for: verify is not called and the actions
    // bound to rights are off. CallOut stays, because it depends on the sheet's fields.
    const TRcPageActionRights none = RcPageActionRights(*cached, -1, verify);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(none.ExportExcel || none.ChangeUser || none.Share || none.PrintRcList || none.EditCounts);
    EXPECT_TRUE(none.CallOut);
}

INSTANTIATE_TEST_SUITE_P(Engines, RcPageQuery, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         engineName);

TEST(RcPageActions, EnabledByRowsAndSelection)
{
    struct TCase {
        int Rows, Selected;
        bool Edit, Sms, Call;
    };
    // Editing needs only a row in the list, a message at least one selected record, and a call
    // exactly one, so two selected records switch calling off again.
    for (const TCase &c : {TCase{0, 0, false, false, false}, TCase{5, 0, true, false, false},
                           TCase{5, 1, true, true, true}, TCase{5, 2, true, true, false}}) {
        const TRcPageActionEnabled e = RcPageActionEnabled(c.Rows, c.Selected);
        EXPECT_EQ(e.Edit, c.Edit) << c.Rows << "/" << c.Selected;
        EXPECT_EQ(e.SendSMS, c.Sms) << c.Rows << "/" << c.Selected;
        EXPECT_EQ(e.CallOut, c.Call) << c.Rows << "/" << c.Selected;
    }
}

TEST(RcPageActions, QueryStateBits)
{
    EXPECT_EQ(RcPageQueryPanels(false, false, false, false), 0);
    EXPECT_EQ(RcPageQueryPanels(true, false, false, false), 1);
    // Each argument has a bit of its own, so panels combine by adding: 10 is 2 + 8, and all four
    // give 15.
    EXPECT_EQ(RcPageQueryPanels(false, true, false, true), 10);
    EXPECT_EQ(RcPageQueryPanels(true, true, true, true), 15);
}
