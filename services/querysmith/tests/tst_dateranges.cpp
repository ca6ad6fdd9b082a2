// Date conditions are written as ranges of the column so an index can serve them; they must select
// exactly the rows the whole-day comparisons (To_Days of the column) selected, on both engines, the last
// second of a day and date-only texts included.
#include "TFakeSession.h"
#include "querysmith.h"
#include "tablegate.h"
#include "tstBackendExec.h"

#include "mhDataSet.h"
#include "umhFilter.h"
#include "umhInfo.h"
#include "umhPeriod.h"

#include <QDate>
#include <gtest/gtest.h>

namespace
{

// (kind, code) and the whole-day text it compiled to before, with its arguments.
enum class TOld { None, Value1, Period, Values12 };
// One row of the comparison: Kind and Code choose the filter item to compile, WholeDays is the
// reference condition, and Args says which parameters that reference needs.
struct TDateCase {
    quint8 Kind;
    quint8 Code;
    const char *WholeDays;
    TOld Args;
    // Read only when Args is TOld::Period, as the number given to GetPeriodDateRange; in the table
    // it equals Code less 13, so code 22 goes with period 9.
    int Period = -1;
};

// In these texts {f} stands for the column and {1} and {2} for parameter names, which expand fills
// in. A new date code is covered only once it has a row here.
const TDateCase Cases[] = {
    {4, 2, "(To_Days({f}) = to_days({1}))", TOld::Value1},
    {4, 3, "(To_Days({f}) <> to_days({1}))", TOld::Value1},
    {4, 4, "(To_Days({f}) < to_days({1}))", TOld::Value1},
    {4, 5, "(To_Days({f}) <= to_days({1}))", TOld::Value1},
    {4, 6, "(To_Days({f}) > to_days({1}))", TOld::Value1},
    {4, 7, "(To_Days({f}) >= to_days({1}))", TOld::Value1},
    {4, 8, "(To_Days({f}) = (to_days(now())-1))", TOld::None},
    {4, 9, "(To_Days({f}) = to_days(Now()))", TOld::None},
    {4, 10, "(To_Days({f}) <= to_days(Now()))", TOld::None},
    {4, 11, "(To_Days({f}) >= to_days(Now()))", TOld::None},
    {4, 12, "(To_Days({f}) = (to_days(now()) +1))", TOld::None},
    {4, 13, "(to_Days({f}) BETWEEN to_Days({1}) AND to_Days({2}))", TOld::Period, 0},
    {4, 14, "(to_Days({f}) BETWEEN to_Days({1}) AND to_Days({2}))", TOld::Period, 1},
    {4, 15, "(to_Days({f}) BETWEEN to_Days({1}) AND to_Days({2}))", TOld::Period, 2},
    {4, 16, "(to_Days({f}) BETWEEN to_Days({1}) AND to_Days({2}))", TOld::Period, 3},
    {4, 17, "(to_Days({f}) BETWEEN to_Days({1}) AND to_Days({2}))", TOld::Period, 4},
    {4, 18, "(to_Days({f}) BETWEEN to_Days({1}) AND to_Days({2}))", TOld::Period, 5},
    {4, 19, "(to_Days({f}) BETWEEN to_Days({1}) AND to_Days({2}))", TOld::Period, 6},
    {4, 20, "(to_Days({f}) BETWEEN to_Days({1}) AND to_Days({2}))", TOld::Period, 7},
    {4, 22, "(to_Days({f}) BETWEEN to_Days({1}) AND to_Days({2}))", TOld::Period, 9},
    {4, 23, "(to_Days({f}) BETWEEN to_Days({1}) AND to_Days({2}))", TOld::Period, 10},
    {4, 25, "(to_Days(Now()) - to_Days({f}) > {1})", TOld::Value1},
    {4, 26, "(to_Days(Now()) - to_Days({f}) < {1})", TOld::Value1},
    {6, 2, "(to_days({f}) = (to_days(now())))", TOld::None},
    {6, 3, "(to_days({f}) <> (to_days(now())))", TOld::None},
    {6, 4, "(to_days({f}) < (to_days(now())))", TOld::None},
    {6, 5, "(to_days({f}) <= (to_days(now())))", TOld::None},
    {6, 6, "(to_days({f}) > (to_days(now())))", TOld::None},
    {6, 7, "(to_days({f}) >= (to_days(now())))", TOld::None},
    {8, 2, "(to_Days({f}) BETWEEN to_Days({1}) AND to_Days({2}))", TOld::Values12},
};

// Puts in names, not values: with args ":V1" the text "(To_Days({f}) = to_days({1}))" becomes
// "(To_Days(t_days.D) = to_days(:V1))", and the value is bound separately.
QString expand(QString text, const QStringList &args)
{
    text.replace("{f}", "t_days.D");
    for (int i = 0; i < args.size(); ++i)
        text.replace(QString("{%1}").arg(i + 1), args.at(i));
    return text;
}

} // namespace

class DateRanges : public ::testing::TestWithParam<TBackend>
{
protected:
    void SetUp() override
    {
        MHTEST_BACKEND_EXEC(GetParam(), pool, exec);
        // The compilers take their dialect from the session, so it has to match the engine that
        // will run the statements; the scope lasts as long as the fixture.
        session = std::make_unique<mhtest::TDialectScope>(dbTypeOf(GetParam()), 5);
        ASSERT_NE(exec->ExecSql(TSqlInfo("DROP TABLE IF EXISTS t_days")), -1);
        ASSERT_NE(exec->ExecSql(
                      TSqlInfo(GetParam() == TBackend::Sqlite
                                   ? "CREATE TABLE t_days (ID INTEGER PRIMARY KEY, D DATETIME)"
                                   : "CREATE TABLE t_days (ID INT PRIMARY KEY, D DATETIME) ENGINE=InnoDB")),
                  -1);
        // Every day from 400 days back to 400 ahead, at its first and last second and at noon; SQLite also
        // keeps dates written without a time and with a "T".
        const QDate today = QDate::currentDate();
        QStringList texts;
        // That is 801 days with three rows each, 2403 in all. The first and last second of a day
        // are where a range with a wrong bound would gain or lose a row.
        for (int d = -400; d <= 400; ++d) {
            const QString day = today.addDays(d).toString("yyyy-MM-dd");
            texts << day + " 00:00:00" << day + " 12:00:00" << day + " 23:59:59";
            // Multiples of 3 from -399 to 399 are 267 days, so SQLite gets 534 more rows. Today is
            // among them and has five rows there, against three on the other engine.
            if (GetParam() == TBackend::Sqlite && d % 3 == 0)
                texts << day << day + "T23:59:59.500";
        }
        // The inserts go through one transaction, and its result is checked so that no comparison
        // runs on a half-filled table.
        TSqlInfoList list;
        for (int i = 0; i < texts.size(); ++i) {
            auto *s = new TSqlInfo("insert into t_days (ID, D) values (:ID, :D)");
            s->GetParams()->Add(":ID", i + 1);
            s->GetParams()->Add(":D", texts.at(i));
            list.Add(s);
        }
        // A NULL date makes each of the comparisons NULL, the unequal ones too, so neither
        // statement may return this last ID.
        auto *none = new TSqlInfo("insert into t_days (ID, D) values (:ID, NULL)");
        none->GetParams()->Add(":ID", int(texts.size()) + 1);
        list.Add(none);
        ASSERT_EQ(exec->ExecTransaction(list), 1);
    }

    // Reads the first column, so a statement passed here must select ID first. The row order is
    // kept, and the later comparison of the lists therefore checks it as well.
    QStringList ids(const TSqlInfo &sql)
    {
        QVariant data;
        exec->OpenQuery(sql, data);
        TClientDataSet ds;
        ds.SetData(data);
        QStringList out;
        for (int r = 0; r < ds.RecordCount(); ++r)
            out << ds.RowValue(r, 0).toString();
        return out;
    }

    std::shared_ptr<IReservoir> pool;
    std::shared_ptr<IDBExec> exec;
    std::unique_ptr<mhtest::TDialectScope> session;
};

// Compiles the filter and runs it, then runs the whole-day text with the same values on the same
// rows; the two ID lists have to be equal.
TEST_P(DateRanges, SelectTheRowsOfTheWholeDayComparisons)
{
    const QDate today = QDate::currentDate();
    for (const TDateCase &c : Cases) {
        // The values as users give them: a date, a date-time late in the day, a loosely written text.
        QList<QPair<QVariant, QVariant>> values{{QVariant(), QVariant()}};
        // Codes 25 and 26 compare an age in days, so they take numbers: with 3, code 25 finds rows
        // more than 3 days old, and with 0, code 26 finds those after today. Cases without values
        // keep the one empty pair, which lets the loop below run once.
        if (c.Args == TOld::Value1 && c.Kind == 4 && (c.Code == 25 || c.Code == 26))
            values = {{3, {}}, {40, {}}, {0, {}}};
        else if (c.Args == TOld::Value1)
            values = {{today.addDays(-3), {}},
                      {QDateTime(today.addDays(5), QTime(23, 59, 59)), {}},
                      {today.addDays(-30).toString("yyyy-M-d"), {}}};
        else if (c.Args == TOld::Values12)
            values = {{today.addDays(-10), QDateTime(today.addDays(5), QTime(8, 0))}, {today, today}};
        // A time of day in a value must not matter: an upper bound of 08:00 five days ahead still
        // takes in that day's 23:59:59 row. The pair (today, today) is a range of a single day.
        for (const auto &[v1, v2] : values) {
            // The reference statement has no LIMIT, so the filter must give all matching rows as
            // well, not just a page of the 5 set in the session.
            TRcFilter filter(QString(), QString(), "t_days", -1, false);
            // Kind 8 needs two values and kind 6 none, since it compares with the current day; the
            // remaining rows are kind 4 and pass v1, which stays empty for codes that take no
            // value.
            if (c.Kind == 8)
                filter.Filters().AddBetweenItem("D", 2, v1, v2, 0);
            else if (c.Kind == 6)
                filter.Filters().Add<TFilterTodayItem>("D", c.Code, QVariant(), 0);
            else
                filter.Filters().AddDateItem("D", c.Code, v1, 0);
            filter.SelectFields().Add("ID", QString(), 0);
            filter.OrderBys().Add("ID", otAsc);
            const QStringList now = ids(*sc_SelectCp(filter));

            // The reference is built by hand, and its parameters are added under the same names
            // that expand writes into the text.
            TSqlInfo old;
            QStringList args;
            if (c.Args == TOld::Value1 || c.Args == TOld::Values12) {
                old.GetParams()->Add(":V1", v1);
                args << ":V1";
            }
            if (c.Args == TOld::Values12) {
                old.GetParams()->Add(":V2", v2);
                args << ":V2";
            }
            // Period codes carry no value in the filter, so the reference gets its first and last
            // day from GetPeriodDateRange.
            if (c.Args == TOld::Period) {
                QDateTime start, end;
                GetPeriodDateRange(quint8(c.Period), start, end);
                old.GetParams()->Add(":S", start);
                old.GetParams()->Add(":E", end);
                args << ":S"
                     << ":E";
            }
            old.SetSql("select ID from t_days where " + expand(QString::fromLatin1(c.WholeDays), args) +
                       " order by ID");
            const QStringList before = ids(old);
            // An EXPECT lets the remaining cases run after a mismatch; the message gives kind,
            // code, value and both row counts to tell them apart.
            EXPECT_EQ(now, before) << int(c.Kind) << "/" << int(c.Code) << " " << v1.toString().toStdString()
                                   << ": " << now.size() << " rows instead of " << before.size();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DateRanges, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         [](const ::testing::TestParamInfo<TBackend> &info) {
                             return std::string(info.param == TBackend::Sqlite ? "sqlite" : "mariadb");
                         });
