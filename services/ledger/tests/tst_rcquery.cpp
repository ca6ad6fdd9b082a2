// Record queries through the ledger on both engines: pages of the list, counts per group value and
// aggregates, each against the hand-counted fixture.
#include "ledger.h"
#include "tstLedgerFixture.h"

#include "umhFilter.h"

#include <functional>
#include <gtest/gtest.h>

using namespace tstledger;

namespace
{

// The base class depends on Case, so GetParam must be reached through this-> for the compiler to
// look it up there.
template <class Case> class TCaseFixture : public TLedgerFixture<std::tuple<TBackend, Case>>
{
protected:
    TBackend Backend() const override { return std::get<0>(this->GetParam()); }
    const Case &This() const { return std::get<1>(this->GetParam()); }
};

// The IDs of one page of the list ordered by Code.
struct TPageCase {
    const char *Name;
    int Page;
    std::function<void(TFilters &)> Add;
    QString Expected;
    friend void PrintTo(const TPageCase &c, std::ostream *os) { *os << c.Name; }
};

// Seven rows at three per page put l07 alone on page 3. The quantity filter drops l03, whose Qty
// is NULL, so page 1 becomes l01 l02 l04 and page 2 starts at l05 instead of l04.
const std::vector<TPageCase> PageCases = {
    {"first_page", 1, [](TFilters &) {}, "l01 l02 l03"},
    {"last_page", 3, [](TFilters &) {}, "l07"},
    {"all_rows", -1, [](TFilters &) {}, "l01 l02 l03 l04 l05 l06 l07"},
    {"filtered_second_page", 2, [](TFilters &f) { f.AddNumItem("Qty", 1, QVariant(), 0); }, "l05 l06 l07"},
};

// Selecting ID alone makes RowsText a plain list of IDs, and the order by Code gives the pages
// fixed borders on both engines.
void selectPage(TRcFilter &filter, const TPageCase &c)
{
    filter.SetPageIndex(c.Page);
    c.Add(filter.Filters());
    filter.SelectFields().Add("ID", QString(), 0);
    filter.OrderBys().Add("Code", otAsc);
}

class RcPage : public TCaseFixture<TPageCase>
{
};

} // namespace

TEST_P(RcPage, HoldsTheRowsOfThePage)
{
    TRcFilter filter("t_ledger");
    selectPage(filter, This());
    QVariant data;
    Rc_GetCDSData(data, filter);
    EXPECT_EQ(RowsText(data), This().Expected);
}

TEST_P(RcPage, SqlInfoIsThatPageAndRunsNothing)
{
    TRcFilter filter("t_ledger");
    selectPage(filter, This());
    std::unique_ptr<TSqlInfo> statement;
    {
        // Any use of the executor would raise here.
        const mhtest::TExecScope none(nullptr);
        statement = Rc_GetSqlInfoByRcFilter(filter);
    }
    ASSERT_TRUE(statement);
    QVariant data;
    // Runs on the fixture's own executor, not through the ledger, to show that the returned
    // statement is complete with its parameters.
    exec->OpenQuery(*statement, data);
    EXPECT_EQ(RowsText(data), This().Expected);
}

INSTANTIATE_TEST_SUITE_P(Pages, RcPage,
                         ::testing::Combine(::testing::Values(TBackend::Sqlite, TBackend::Maria),
                                            ::testing::ValuesIn(PageCases)),
                         caseName<TPageCase>);

namespace
{

// Counts per Kind: "aCount:Kind" per row, "-" for the rows without a kind.
struct TGroupCase {
    const char *Name;
    int Page;
    EOrderType Order;
    std::function<void(TFilters &)> Add;
    QString Expected;
    friend void PrintTo(const TGroupCase &c, std::ostream *os) { *os << c.Name; }
};

// Quantities above two belong to l01, l02, l04 and l06, hence two of A and one each of B and C.
// Descending order puts the group without a kind last, so with four groups and three per page it
// falls off page 1. Without matching rows there is no group at all, and the text is empty.
const std::vector<TGroupCase> GroupCases = {
    {"all_kinds", -1, otAsc, [](TFilters &) {}, "1:- 2:A 3:B 1:C"},
    {"quantity_above_two", -1, otAsc, [](TFilters &f) { f.AddNumItem("Qty", 6, 2, 0); }, "2:A 1:B 1:C"},
    {"first_page_descending", 1, otDesc, [](TFilters &) {}, "1:C 3:B 2:A"},
    {"no_row", -1, otAsc, [](TFilters &f) { f.AddStrItem("Code", 2, "none", 0); }, ""},
};

class RcGroup : public TCaseFixture<TGroupCase>
{
};

} // namespace

TEST_P(RcGroup, CountsPerKind)
{
    TRcGroupFilter filter("sheet", QString(), "t_ledger", {"Kind"}, This().Page, false);
    This().Add(filter.Filters());
    filter.OrderBys().Add("Kind", This().Order);
    QVariant data;
    Rc_GetRcGroupCDSData(data, filter);
    EXPECT_EQ(RowsText(data), This().Expected);
}

INSTANTIATE_TEST_SUITE_P(Groups, RcGroup,
                         ::testing::Combine(::testing::Values(TBackend::Sqlite, TBackend::Maria),
                                            ::testing::ValuesIn(GroupCases)),
                         caseName<TGroupCase>);

namespace
{

// Count, Sum, Min, Max and Avg of Qty and the count of IDs over the rows of a filter; a null QVariant
// for an aggregate over no value.
struct TAggCase {
    const char *Name;
    std::function<void(TFilters &)> Add;
    // In the order of AggCaptions, because both are read with the same index.
    QVariantList Expected;
    friend void PrintTo(const TAggCase &c, std::ostream *os) { *os << c.Name; }
};

const QVariant Null;

// Aggregates skip NULL: kinds A and B have five rows but four quantities, 5 + 3 + 7 + 2 = 17, and
// 17 / 4 = 4.25. For l03 alone the quantity count is 0 while the ID count is 1.
const std::vector<TAggCase> AggCases = {
    {"all_rows", [](TFilters &) {}, {6, 28, 1, 10, 28.0 / 6, 7}},
    {"kinds_a_and_b", [](TFilters &f) { f.AddStrItem("Kind", 6, "'A','B'", 0); }, {4, 17, 2, 7, 4.25, 5}},
    {"only_null_quantity",
     [](TFilters &f) { f.AddStrItem("ID", 2, "l03", 0); },
     {0, Null, Null, Null, Null, 1}},
};

const char *const AggCaptions[] = {"CntQty", "SumQty", "MinQty", "MaxQty", "AvgQty", "CntID"};

class RcAggregate : public TCaseFixture<TAggCase>
{
};

} // namespace

TEST_P(RcAggregate, MatchesTheHandCount)
{
    TRcFilter filter("t_ledger");
    This().Add(filter.Filters());
    // Kinds 1 to 5 take captions 0 to 4; the sixth caption belongs to the count of IDs added after
    // the loop.
    for (quint8 kind = 1; kind <= 5; ++kind)
        filter.SelectFields().Add("Qty", AggCaptions[kind - 1], kind);
    filter.SelectFields().Add("ID", AggCaptions[5], 1);
    QVariant data;
    Rc_GetRcAggData(data, filter);
    TClientDataSet ds;
    ds.SetData(data);
    // Holds for each filter, since a select of aggregates without grouping yields exactly one row.
    ASSERT_EQ(ds.RecordCount(), 1);
    ds.First();
    for (int i = 0; i < 6; ++i) {
        // NULL is tested separately so that it cannot pass for a zero. The tolerance is there for
        // averages such as 28 / 6, which an engine may return rounded to a few decimals.
        const QVariant &expected = This().Expected.at(i);
        if (expected.isNull())
            EXPECT_TRUE(ds.IsNull(AggCaptions[i])) << AggCaptions[i];
        else
            EXPECT_NEAR(ds.AsFloat(AggCaptions[i]), expected.toDouble(), 1e-3) << AggCaptions[i];
    }
}

// With no field selected the result is a single count of rows. It must equal the count of IDs, the
// last expected value, because ID is the primary key and never NULL.
TEST_P(RcAggregate, CountsRowsWithoutFields)
{
    TRcFilter filter("t_ledger");
    This().Add(filter.Filters());
    QVariant data;
    Rc_GetRcAggData(data, filter);
    EXPECT_EQ(RowsText(data), QString::number(This().Expected.at(5).toInt()));
}

INSTANTIATE_TEST_SUITE_P(Aggregates, RcAggregate,
                         ::testing::Combine(::testing::Values(TBackend::Sqlite, TBackend::Maria),
                                            ::testing::ValuesIn(AggCases)),
                         caseName<TAggCase>);
