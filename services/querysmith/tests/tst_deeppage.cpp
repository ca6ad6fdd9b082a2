// Deep pages of an ordered list are read through their keys; they must hold exactly the rows, in the same
// order, that the plain offset gives, on both engines, with ties in the order and with conditions.
#include "TFakeSession.h"
#include "querysmith.h"
#include "tablegate.h"
#include "tstBackendExec.h"

#include "mhDataSet.h"
#include "umhFilter.h"
#include "umhInfo.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{

// A multiple of 250, the size of one insert below. With 7 rows a page the whole table makes 215
// pages, the last one holding 2 rows.
constexpr int Rows = 1500;
constexpr int PageRows = 7;

// The same list written twice: Order and OnlyGrouped feed the filter, RawWhere and RawOrder the
// plain SQL it is checked against. Both sides must be changed together, or the test compares
// different lists.
struct TOrderCase {
    const char *Name;
    QList<std::pair<QString, EOrderType>> Order;
    bool OnlyGrouped; // condition: Grp is not null and below 9
    QString RawWhere;
    QString RawOrder;
    // Lets the test framework print the case by its name in failure messages instead of dumping
    // its bytes.
    friend void PrintTo(const TOrderCase &c, std::ostream *os) { *os << c.Name; }
};

// Each order ends in the unique Serial, which leaves no ties open; without it two statements could
// both be right and still order equal rows differently. The case with OR also shows whether a
// continuation keeps the conditions grouped: in "Grp = 1 OR Grp = 2 AND ..." the added part would
// bind to the second condition alone.
std::vector<TOrderCase> orderCases()
{
    return {
        {"serial_desc", {{"Serial", otDesc}}, false, "", "Serial DESC"},
        {"ties_then_serial", {{"Grp", otAsc}, {"Serial", otDesc}}, false, "", "Grp, Serial DESC"},
        {"text_desc_then_serial", {{"Name", otDesc}, {"Serial", otAsc}}, false, "", "Name DESC, Serial"},
        {"filtered",
         {{"Grp", otDesc}, {"Serial", otAsc}},
         true,
         " WHERE Grp IS NOT NULL AND Grp < 9",
         "Grp DESC, Serial"},
        {"nulls_last_then_text",
         {{"Grp", otDesc}, {"Name", otAsc}, {"Serial", otDesc}},
         false,
         "",
         "Grp DESC, Name, Serial DESC"},
        {"either_of_two",
         {{"Name", otAsc}, {"Serial", otAsc}},
         false,
         " WHERE Grp = 1 OR Grp = 2",
         "Name, Serial"},
    };
}

// Builds the table and the session for both suites below. Their parameters differ in type, so the
// derived fixture tells the engine through Backend().
template <class Param> class TDeepFixture : public ::testing::TestWithParam<Param>
{
protected:
    virtual TBackend Backend() const = 0;

    void SetUp() override
    {
        MHTEST_BACKEND_EXEC(Backend(), pool, exec);
        session = std::make_unique<mhtest::TDialectScope>(dbTypeOf(Backend()), PageRows);
        // The table is made anew for each test, as one of them changes a row.
        ASSERT_NE(exec->ExecSql(TSqlInfo("DROP TABLE IF EXISTS t_deep")), -1);
        ASSERT_NE(
            exec->ExecSql(TSqlInfo("CREATE TABLE t_deep (ID VARCHAR(10) NOT NULL PRIMARY KEY, Serial INT, "
                                   "Grp INT, Name VARCHAR(20))")),
            -1);
        // Six statements of 250 rows each; the check on the affected rows catches a short insert
        // before any page is compared.
        for (int start = 0; start < Rows; start += 250) {
            QStringList values;
            for (int r = start; r < start + 250; ++r) {
                // Serial unique but not in insert order; Grp has many ties and some NULLs; Name ties too.
                const int serial = (r * 7919) % 100003;
                // NULL for the 116 multiples of 13, otherwise 0 to 10: row 13 gets NULL, row 14
                // gets 3. Serial jumps in the same way, from 95028 for row 12 to 2944 for row 13.
                const QString grp = r % 13 == 0 ? QStringLiteral("NULL") : QString::number(r % 11);
                values << QStringLiteral("('k%1',%2,%3,'n%4')").arg(r).arg(serial).arg(grp).arg(r % 37);
            }
            ASSERT_EQ(
                exec->ExecSql(TSqlInfo("INSERT INTO t_deep (ID,Serial,Grp,Name) VALUES " + values.join(','))),
                250);
        }
    }

    // Finds ID by name, because the compiled statements here select all columns and not ID alone.
    QStringList ids(const TSqlInfo &sql)
    {
        QVariant data;
        exec->OpenQuery(sql, data);
        TClientDataSet ds;
        ds.SetData(data);
        QStringList out;
        const int field = ds.FieldIndex("ID");
        for (int i = 0; i < ds.RecordCount(); ++i)
            out << ds.RowValue(i, field).toString();
        return out;
    }

    TClientDataSet rows(const QString &sql)
    {
        QVariant data;
        exec->OpenQuery(TSqlInfo(sql), data);
        TClientDataSet ds;
        ds.SetData(data);
        return ds;
    }

    // Turns one row into the values a continuation starts from. The keys are lower case since the
    // map is case-sensitive and idsOf looks them up that way.
    static QVariantMap rowValues(const TClientDataSet &ds, int row)
    {
        QVariantMap values;
        for (int i = 0; i < ds.FieldCount(); ++i)
            values.insert(ds.FieldDef(i).Name.toLower(), ds.RowValue(row, i));
        return values;
    }

    std::shared_ptr<IReservoir> pool;
    std::shared_ptr<IDBExec> exec;
    std::unique_ptr<mhtest::TDialectScope> session;
};

// The case's conditions and order; Reversed flips every key.
void listOf(const TOrderCase &c, TRcFilter &filter, bool reversed = false)
{
    if (c.OnlyGrouped) {
        filter.Filters().AddNumItem("Grp", FilterOp::NumNotNull, QVariant(), FilterRel::And);
        filter.Filters().AddNumItem("Grp", FilterOp::NumLess, 9, FilterRel::And);
    }
    // The only OR case is recognised by its raw text, so another case with " OR " in RawWhere
    // would get these same two conditions.
    if (c.RawWhere.contains(" OR ")) {
        filter.Filters().AddNumItem("Grp", FilterOp::NumEqual, 1, FilterRel::And);
        filter.Filters().AddNumItem("Grp", FilterOp::NumEqual, 2, FilterRel::Or);
    }
    // With reversed false the type stays as it is; with true otDesc becomes otAsc and the other
    // way round. Serial is flipped too, which makes the result the exact mirror of the list.
    for (const auto &[field, type] : c.Order)
        filter.OrderBys().Add(field, reversed == (type == otDesc) ? otAsc : otDesc);
}

class DeepPage : public TDeepFixture<std::tuple<TBackend, TOrderCase>>
{
protected:
    TBackend Backend() const override { return std::get<0>(GetParam()); }

    // The rows of a page by the plain offset.
    TClientDataSet offsetPage(int page)
    {
        const TOrderCase &c = std::get<1>(GetParam());
        // The two-argument arg fills %1 and %2 in one go, and the next calls fill %3 and %4; page
        // 3 gives LIMIT 7 OFFSET 14.
        return rows(QStringLiteral("SELECT * FROM t_deep%1 ORDER BY %2 LIMIT %3 OFFSET %4")
                        .arg(c.RawWhere, c.RawOrder)
                        .arg(PageRows)
                        .arg(qint64(page - 1) * PageRows));
    }
    // Without the rows whose first order column is NULL when the continuation leaves them to the caller:
    // it is descending and the row gone on from has a value there.
    static QStringList idsOf(const TClientDataSet &ds,
                             const QList<std::pair<QString, EOrderType>> &order = {},
                             const QVariantMap &from = {})
    {
        // Both engines sort NULL lowest, so a descending order puts those rows last. Going on from
        // Grp 4 they are dropped from the expected rows; going on from a NULL they stay. Without
        // an order nothing is dropped.
        const bool nullsApart = !order.isEmpty() && order.first().second == otDesc &&
                                !from.value(order.first().first.toLower()).isNull();
        QStringList out;
        for (int i = 0; i < ds.RecordCount(); ++i) {
            if (nullsApart && ds.RowValue(i, ds.FieldIndex(order.first().first)).isNull())
                continue;
            out << ds.RowValue(i, ds.FieldIndex("ID")).toString();
        }
        return out;
    }
};

class DeepPageColumns : public TDeepFixture<TBackend>
{
protected:
    TBackend Backend() const override { return GetParam(); }
};

// Checks the compiled page against the same page read by LIMIT and OFFSET, and also that the
// statement changes its form at the right page.
TEST_P(DeepPage, HoldsTheOffsetRowsInTheirOrder)
{
    const TOrderCase &c = std::get<1>(GetParam());
    const int matching = ids(TSqlInfo("SELECT ID FROM t_deep" + c.RawWhere)).size();
    // Rounds up: the filtered case matches 1133 rows, which makes 162 pages with 6 rows on the
    // last. The page after it is tested too and must be empty.
    const int lastPage = (matching + PageRows - 1) / PageRows;
    // 142 and 143 are read with the plain offset, 144 on through the keys.
    for (const int page : {1, 142, 143, 144, 145, 190, lastPage - 1, lastPage, lastPage + 1}) {
        TRcFilter filter("t_deep");
        filter.SetPageIndex(page);
        listOf(c, filter);
        const std::unique_ptr<TSqlInfo> sql = sc_SelectCp(filter);
        // The bound lies at 1000 skipped rows: page 143 skips 994 and page 144 skips 1001. This
        // holds even where the list is shorter and the page comes out empty.
        const bool deep = qint64(page - 1) * PageRows >= 1000;
        EXPECT_EQ(sql->GetSql().contains("mhPage"), deep) << "page " << page;

        const QStringList expected =
            ids(TSqlInfo(QStringLiteral("SELECT ID FROM t_deep%1 ORDER BY %2 LIMIT %3 OFFSET %4")
                             .arg(c.RawWhere, c.RawOrder)
                             .arg(PageRows)
                             .arg(qint64(page - 1) * PageRows)));
        EXPECT_EQ(ids(*sql), expected) << "page " << page;
        // Guards the test itself: if the reference were empty for a page that exists, two empty
        // lists would pass as equal.
        EXPECT_EQ(expected.isEmpty(), page > lastPage) << "page " << page;
    }
}

// Walks the list both ways from a known row instead of counting from the start, and expects the
// rows the offset gives.
TEST_P(DeepPage, ContinuingFromARowOfANeighbourGivesTheOffsetRows)
{
    const TOrderCase &c = std::get<1>(GetParam());
    const int matching = ids(TSqlInfo("SELECT ID FROM t_deep" + c.RawWhere)).size();
    const int lastPage = (matching + PageRows - 1) / PageRows;
    // Keeps the last two pages clear of the fixed ones; the shortest list, with 253 rows, has 37
    // pages.
    ASSERT_GT(lastPage, 33);
    for (const int page : {2, 3, 30, 31, lastPage - 1, lastPage}) {
        // On from the last row of an earlier page: the page right before, and one three pages before.
        for (const int distance : {1, 3}) {
            // Pages 2 and 3 have no page three before them.
            if (page - distance < 1)
                continue;
            const TClientDataSet before = offsetPage(page - distance);
            // A page before another existing one is full, so its last row is at PageRows - 1.
            ASSERT_EQ(before.RecordCount(), PageRows);
            TRcFilter filter("t_deep");
            listOf(c, filter);
            const QVariantMap from = rowValues(before, PageRows - 1);
            filter.SetSeekAfter(from);
            // The page index now counts from the row gone on from. For page 30 with distance 3 the
            // start is row 189, the end of page 27; two pages are skipped and rows 204 to 210
            // remain.
            filter.SetPageIndex(distance);
            const std::unique_ptr<TSqlInfo> sql = sc_SelectCp(filter);
            EXPECT_TRUE(sql->GetSql().contains("mhSeek"));
            EXPECT_EQ(ids(*sql), idsOf(offsetPage(page), c.Order, from))
                << "page " << page << " on from " << page - distance;
        }
        // Back from the first row of the next page, in the reverse order.
        const TClientDataSet next = offsetPage(page + 1);
        // Behind the last page there is no row to come back from, so only the forward check
        // applies to it.
        if (next.RecordCount() == 0)
            continue;
        TRcFilter filter("t_deep");
        listOf(c, filter, true);
        const QVariantMap from = rowValues(next, 0);
        filter.SetSeekAfter(from);
        filter.SetPageIndex(1);
        // The nearest row comes first when going backwards, so the result is turned round before
        // it is compared with the page.
        QStringList back = ids(*sc_SelectCp(filter));
        std::reverse(back.begin(), back.end());
        // Which NULL rows are left out depends on the direction walked, so idsOf needs the flipped
        // order and not the one of the case.
        QList<std::pair<QString, EOrderType>> reversed;
        for (const auto &[field, type] : c.Order)
            reversed.append({field, type == otDesc ? otAsc : otDesc});
        EXPECT_EQ(back, idsOf(offsetPage(page), reversed, from))
            << "page " << page << " back from " << page + 1;
    }
}

// A row range takes precedence over the page index, which is set to 3 here so that a statement
// still using it would return the wrong rows.
TEST_P(DeepPage, ARowRangeHoldsThoseRowsWhateverItsPage)
{
    const TOrderCase &c = std::get<1>(GetParam());
    const int matching = ids(TSqlInfo("SELECT ID FROM t_deep" + c.RawWhere)).size();
    // Fewer and more rows than a page, from inside and across the deep page's bound, and past the end.
    for (const auto &[first, count] : {std::pair<qint64, int>{0, 3}, {5, 12}, {998, 4}, {1000, 9},
                                       {qint64(matching) - 2, 5}, {qint64(matching) + 3, 2}}) {
        TRcFilter filter("t_deep");
        filter.SetPageIndex(3);
        filter.SetRowRange(first, count);
        listOf(c, filter);
        const std::unique_ptr<TSqlInfo> sql = sc_SelectCp(filter);
        // Only the first row decides on the form: 998+4 reaches past row 1000 and is still read by
        // the plain offset. Starting 2 rows before the end gives 2 rows although 5 are asked for.
        EXPECT_EQ(sql->GetSql().contains("mhPage"), first >= 1000) << first << "+" << count;
        EXPECT_EQ(ids(*sql), ids(TSqlInfo(QStringLiteral("SELECT ID FROM t_deep%1 ORDER BY %2 LIMIT %3 OFFSET %4")
                                              .arg(c.RawWhere, c.RawOrder)
                                              .arg(count)
                                              .arg(first))))
            << first << "+" << count;
    }
}

// Covers when a continuation gives rows, when it gives none and when it refuses to compile.
TEST_P(DeepPageColumns, AContinuationEndsWhenItsRowChangedAndNeedsItsWholeOrder)
{
    const TClientDataSet first = rows("SELECT * FROM t_deep ORDER BY Grp, Serial LIMIT 7");
    // Takes the seventh row with upper-case keys, while the order below names "serial" in lower
    // case: the spelling of a column must not matter. NULL sorts first, so this row has no Grp.
    const QVariantMap last = [&] {
        QVariantMap values;
        for (int i = 0; i < first.FieldCount(); ++i)
            values.insert(first.FieldDef(i).Name.toUpper(), first.RowValue(6, i));
        return values;
    }();
    TRcFilter filter("t_deep");
    filter.OrderBys().Add("Grp", otAsc);
    filter.OrderBys().Add("serial", otAsc);
    filter.SetSeekAfter(last);
    filter.SetPageIndex(1);
    EXPECT_EQ(ids(*sc_SelectCp(filter)).size(), PageRows);
    // The row the list went on from moved: nothing follows it any more, the caller reads by the offset.
    ASSERT_EQ(
        exec->ExecSql(TSqlInfo("UPDATE t_deep SET Grp = 5 WHERE ID = '" + last.value("ID").toString() + "'")),
        1);
    // The filter is the same as before, but the stored row now has Grp 5 where the continuation
    // holds NULL, so it must yield nothing rather than go on from a wrong place.
    EXPECT_EQ(ids(*sc_SelectCp(filter)), QStringList());

    // Many rows share a Grp, so an order without Serial at its end does not fix a place to go on
    // from; compiling raises the error before anything is executed.
    TRcFilter unordered("t_deep");
    unordered.OrderBys().Add("Grp", otAsc);
    unordered.SetSeekAfter(last);
    EXPECT_THROW(sc_SelectCp(unordered), TMhRegError);
    // Here the order does end in Serial, but the row holds no value for Code to compare with.
    TRcFilter withoutValue("t_deep");
    withoutValue.OrderBys().Add("Code", otAsc);
    withoutValue.OrderBys().Add("Serial", otAsc);
    withoutValue.SetSeekAfter(last);
    EXPECT_THROW(sc_SelectCp(withoutValue), TMhRegError);
}

// Reading a deep page through its keys must not add helper columns to what the caller receives.
TEST_P(DeepPageColumns, ADeepPageHasOnlyTheTablesColumns)
{
    TRcFilter filter("t_deep");
    // Page 200 skips 1393 rows, well beyond the bound, and still ends at row 1400, so it is a full
    // page.
    filter.SetPageIndex(200);
    filter.OrderBys().Add("Serial", otAsc);
    QVariant data;
    exec->OpenQuery(*sc_SelectCp(filter), data);
    TClientDataSet ds;
    ds.SetData(data);
    QStringList fields;
    for (int i = 0; i < ds.FieldCount(); ++i)
        fields << ds.FieldDef(i).Name;
    EXPECT_EQ(fields.join(',').toLower(), "id,serial,grp,name");
    EXPECT_EQ(ds.RecordCount(), PageRows);
}

// Two engines times six cases give twelve runs of each test, named like "sqlite_filtered". Case
// names become part of test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Engines, DeepPage,
                         ::testing::Combine(::testing::Values(TBackend::Sqlite, TBackend::Maria),
                                            ::testing::ValuesIn(orderCases())),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param) == TBackend::Sqlite ? "sqlite_"
                                                                                            : "mariadb_") +
                                    std::get<1>(info.param).Name;
                         });

// These tests choose their own orders, so they run just once per engine.
INSTANTIATE_TEST_SUITE_P(Engines, DeepPageColumns, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         [](const auto &info) {
                             return info.param == TBackend::Sqlite ? "sqlite" : "mariadb";
                         });

} // namespace
