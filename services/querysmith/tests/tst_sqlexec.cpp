// Compiled statements run on both engines through the executor: every filter kind and operator, paging,
// grouped counts, aggregates and the writes, over a small fixture table.
#include "TFakeSession.h"
#include "querysmith.h"
#include "tablegate.h"
#include "tstBackendExec.h"

#include "mhDataSet.h"
#include "umhFilter.h"
#include "umhInfo.h"
#include "umhNudInfo.h"
#include "umhPeriod.h"

#include <QDate>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>

// GoogleTest finds this overload by argument type when it prints a test parameter, so failure
// messages show an engine name instead of a raw enum value. Any value other than Sqlite prints as
// mariadb.
static void PrintTo(TBackend backend, std::ostream *os)
{
    *os << (backend == TBackend::Sqlite ? "sqlite" : "mariadb");
}

namespace
{

// One fixture row. Dates are relative to today where the operators compare with today; Signed holds
// fixed dates for the range forms.
struct TRow {
    // ID and Kind are plain strings because no row leaves them null. The QVariant fields can be
    // null: an invalid variant stands for SQL NULL, which keeps r04 without a name apart from r03
    // with an empty one. An invalid QDate plays the same part for the three dates.
    QString ID;
    QVariant Name;
    QVariant Qty;
    QVariant Flag;
    QVariant Tm;
    QDate Dt;
    QDate Born;
    QDate Signed;
    QVariant Rule;
    QString Kind;
};

// An invalid variant serves two purposes: a missing value in the fixture rows, and the operand for
// operators that need none, such as "is null" or "today".
const QVariant Null;

QList<TRow> fixtureRows(const QDate &t)
{
    // The expected lists below are worked out by hand from these rows, so changing a value means
    // rechecking them. Some rows exist as near misses: "5000" would match a search for "50%" if
    // the percent sign acted as a wildcard, and "axb" would match "a_b" if the underscore did. Qty
    // follows the row number only up to r09; r10 has none, r11 has 10 and r12 has 11. Rows stay in
    // ID order because idsWhere returns them in that order.
    return {
        {"r01", "alpha", 1, 1, "08:00:00", t, t.addYears(-28), QDate(2001, 1, 5), 0, "A"},
        {"r02", "Beta", 2, 0, "09:30:00", t.addDays(-1), t.addDays(1).addYears(-28), QDate(2001, 3, 10), 1,
         "A"},
        {"r03", "", 3, Null, "10:30:00", t.addDays(1), t.addDays(3).addYears(-30), QDate(2001, 3, 20), 3,
         "B"},
        {"r04", Null, 4, 1, "11:00:00", t.addDays(-7), t.addMonths(-1).addYears(-25), QDate(2002, 3, 15), 5,
         "B"},
        {"r05", "O'Brien", 5, 0, "12:00:00", t.addDays(7), t.addMonths(1).addYears(-20), QDate(2002, 7, 4), 7,
         "B"},
        {"r06", "back\\slash", 6, 1, "13:15:00", t.addMonths(-1), QDate(2000, 3, 15), QDate(2003, 3, 15), 4,
         "C"},
        {"r07", "50%", 7, 0, "14:00:00", t.addMonths(1), QDate(1990, 3, 15), QDate(2003, 12, 31), 12, "C"},
        {"r08", "5000", 8, 1, Null, t.addMonths(-3), QDate(), QDate(), 13, "C"},
        {"r09", "a_b", 9, 0, "18:00:00", t.addYears(-1), QDate(1985, 6, 1), QDate(2004, 2, 29), 15, "C"},
        {"r10", "axb", Null, 1, "23:59:00", QDate(), QDate(1999, 12, 31), QDate(2001, 3, 1), Null, "D"},
        {"r11", "abc", 10, Null, "00:00:00", t.addDays(-40), t.addDays(-5).addYears(-10), QDate(2001, 3, 31),
         2, "D"},
        {"r12", "xabcx", 11, 0, "20:00:00", t.addDays(40), t.addDays(6).addYears(-40), QDate(2005, 11, 11), 6,
         "D"},
    };
}

// Stores every date at 09:00 rather than midnight, so a filter that works by whole days must still
// match it: "equals today" has to find r01 although its value is not the start of the day. An
// invalid date becomes a null that still has the date-time type.
QVariant dateTime(const QDate &d)
{
    return d.isValid() ? QVariant(QDateTime(d, QTime(9, 0))) : QVariant(QMetaType::fromType<QDateTime>());
}

QString dayText(const QDate &d)
{
    return d.toString("yyyy-MM-dd");
}

// Tm is text here. Zero-padded values such as 09:30:00 sort as text in the same order as by time,
// so the earlier, later and range cases hold without a time type.
const char *SqliteTables[] = {
    "CREATE TABLE t_qs (ID VARCHAR(10) NOT NULL PRIMARY KEY, Name VARCHAR(50), Qty INTEGER, Flag INTEGER, "
    "Tm VARCHAR(8), Dt DATETIME, Born DATETIME, Signed DATETIME, Rule INTEGER, Kind VARCHAR(10))",
    "CREATE TABLE t_qs_kind (Code VARCHAR(10) NOT NULL PRIMARY KEY, Caption VARCHAR(50), Actived INTEGER)"};
// The columns match the SQLite tables by name because one set of inserts fills both; here Tm is a
// real TIME column.
const char *MariaTables[] = {
    "CREATE TABLE t_qs (ID VARCHAR(10) NOT NULL PRIMARY KEY, Name VARCHAR(50), Qty INT, Flag INT, Tm TIME, "
    "Dt DATETIME, Born DATETIME, Signed DATETIME, Rule INT, Kind VARCHAR(10)) ENGINE=InnoDB",
    "CREATE TABLE t_qs_kind (Code VARCHAR(10) NOT NULL PRIMARY KEY, Caption VARCHAR(50), Actived INT) "
    "ENGINE=InnoDB"};

} // namespace

namespace
{

// Pads each number to two digits, so 3 gives r03 and 11 gives r11. The order of the arguments is
// kept and matters, since results are compared as ordered text.
QStringList ids(std::initializer_list<int> numbers)
{
    QStringList out;
    for (int n : numbers)
        out << QString("r%1").arg(n, 2, 10, QLatin1Char('0'));
    return out;
}

// Expects the full fixture minus the given rows, still in ID order; an empty list gives all twelve
// rows. Negated operators use it with the null rows named too, because a null value does not
// satisfy "not equal".
QStringList allBut(std::initializer_list<int> numbers)
{
    // This list has to follow the fixture: a row added there but not here would be missing from
    // every expectation built on allBut.
    QStringList out = ids({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    for (const QString &id : ids(numbers))
        out.removeAll(id);
    return out;
}

QStringList idsWhere(const QList<TRow> &rows, const std::function<bool(const TRow &)> &predicate)
{
    QStringList out;
    for (const TRow &r : rows) {
        if (predicate(r))
            out << r.ID;
    }
    return out;
}

// Joining the list into one string makes order part of the comparison and keeps a failure readable
// on one line. A null value arrives as empty text and shows only as an extra space.
std::string text(const QStringList &list)
{
    return list.join(' ').toStdString();
}

using D = const QDate &;
// The rows a case selects, from the fixture and today's date for the operators that depend on today.
using TExpected = std::function<QStringList(const QList<TRow> &rows, D today)>;

// Captures the list by value because the returned function runs long after the caller's temporary
// is gone.
TExpected rowsOf(const QStringList &expected)
{
    return [expected](const QList<TRow> &, D) { return expected; };
}

// One condition (or a small tree) and the rows it selects.
struct TFilterCase {
    // Becomes the tail of the generated test name, so it must be unique and hold only letters,
    // digits and underscores. Only the pointer is kept, so the text needs static storage.
    const char *Name;
    // Runs inside the test body and not while the case list is built, which is why today comes in
    // as an argument.
    std::function<void(TFilters &, D today)> Add;
    TExpected Expected;
    // Prints the case by name; without it GoogleTest would fall back to dumping the bytes of the
    // struct.
    friend void PrintTo(const TFilterCase &c, std::ostream *os) { *os << c.Name; }
};

using F = TFilters;

// Works out the expected rows when the test runs, since the period moves with the calendar. Both
// ends count, and rows without a date are left out as a null would be in SQL.
TExpected inPeriod(quint8 kind)
{
    return [kind](const QList<TRow> &rows, D) {
        QDateTime start, end;
        GetPeriodDateRange(kind, start, end);
        return idsWhere(rows, [&](const TRow &r) {
            // Comparing dates alone, without the time of day, keeps the last day of the period
            // whole.
            return r.Dt.isValid() && r.Dt >= start.date() && r.Dt <= end.date();
        });
    };
}

// Drops rows with no Born date before calling the test, so the predicates can read month and day
// without checking for an invalid date.
TExpected bornWhere(std::function<bool(const QDate &born, D today)> test)
{
    return [test](const QList<TRow> &rows, D t) {
        return idsWhere(rows, [&](const TRow &r) { return r.Born.isValid() && test(r.Born, t); });
    };
}

// Builds the cases that run against each engine. The operator is the number after the field name,
// and the last number says how a condition joins the one before it: 0 for "and", 1 for "or".
// Operands come both as typed values and as text, and both forms must select the same way.
std::vector<TFilterCase> filterCases()
{
    // The list operand is SQL-like text with quoted items, and a doubled quote inside an item
    // stands for one quote. The lambdas copy this pointer, which stays valid after the function
    // returns because it points to a literal.
    const char *list = "'alpha', 'abc'";
    // Nulls decide many of these lists. "Empty" takes both the empty name r03 and the null name
    // r04, while "not equals abc" keeps r03 but loses r04. The search for an exclamation mark
    // expects no rows because no fixture name contains one.
    std::vector<TFilterCase> c = {
        // text
        {"text_empty", [](F &f, D) { f.AddStrItem("Name", 0, "", 0); }, rowsOf(ids({3, 4}))},
        {"text_not_empty", [](F &f, D) { f.AddStrItem("Name", 1, "", 0); }, rowsOf(allBut({3, 4}))},
        {"text_equals", [](F &f, D) { f.AddStrItem("Name", 2, "abc", 0); }, rowsOf(ids({11}))},
        {"text_not_equals", [](F &f, D) { f.AddStrItem("Name", 3, "abc", 0); }, rowsOf(allBut({4, 11}))},
        {"text_contains", [](F &f, D) { f.AddStrItem("Name", 4, "abc", 0); }, rowsOf(ids({11, 12}))},
        {"text_not_contains", [](F &f, D) { f.AddStrItem("Name", 5, "abc", 0); }, rowsOf(allBut({4, 11, 12}))},
        {"text_in_list", [list](F &f, D) { f.AddStrItem("Name", 6, list, 0); }, rowsOf(ids({1, 11}))},
        {"text_not_in_list", [list](F &f, D) { f.AddStrItem("Name", 7, list, 0); }, rowsOf(allBut({1, 4, 11}))},
        // hostile values match literally
        {"hostile_equals_quote", [](F &f, D) { f.AddStrItem("Name", 2, "O'Brien", 0); }, rowsOf(ids({5}))},
        {"hostile_equals_backslash", [](F &f, D) { f.AddStrItem("Name", 2, "back\\slash", 0); }, rowsOf(ids({6}))},
        {"hostile_contains_percent", [](F &f, D) { f.AddStrItem("Name", 4, "50%", 0); }, rowsOf(ids({7}))},
        {"hostile_contains_underscore", [](F &f, D) { f.AddStrItem("Name", 4, "a_b", 0); }, rowsOf(ids({9}))},
        {"hostile_contains_backslash", [](F &f, D) { f.AddStrItem("Name", 4, "k\\s", 0); }, rowsOf(ids({6}))},
        {"hostile_contains_quote", [](F &f, D) { f.AddStrItem("Name", 4, "'", 0); }, rowsOf(ids({5}))},
        {"hostile_contains_escape_char", [](F &f, D) { f.AddStrItem("Name", 4, "!", 0); }, rowsOf({})},
        {"hostile_in_list", [](F &f, D) { f.AddStrItem("Name", 6, "'O''Brien','50%'", 0); }, rowsOf(ids({5, 7}))},
        // number; a value read back from a saved search is text
        {"number_null", [](F &f, D) { f.AddNumItem("Qty", 0, Null, 0); }, rowsOf(ids({10}))},
        {"number_not_null", [](F &f, D) { f.AddNumItem("Qty", 1, Null, 0); }, rowsOf(allBut({10}))},
        {"number_equals", [](F &f, D) { f.AddNumItem("Qty", 2, 5, 0); }, rowsOf(ids({5}))},
        {"number_not_equals", [](F &f, D) { f.AddNumItem("Qty", 3, 5, 0); }, rowsOf(allBut({5, 10}))},
        {"number_less", [](F &f, D) { f.AddNumItem("Qty", 4, 3, 0); }, rowsOf(ids({1, 2}))},
        {"number_at_most", [](F &f, D) { f.AddNumItem("Qty", 5, 3, 0); }, rowsOf(ids({1, 2, 3}))},
        {"number_more", [](F &f, D) { f.AddNumItem("Qty", 6, 9, 0); }, rowsOf(ids({11, 12}))},
        {"number_at_least_text", [](F &f, D) { f.AddNumItem("Qty", 7, "9", 0); }, rowsOf(ids({9, 11, 12}))},
        // Boolean
        {"bool_null", [](F &f, D) { f.AddBoolItem("Flag", 0, 0); }, rowsOf(ids({3, 11}))},
        {"bool_not_null", [](F &f, D) { f.AddBoolItem("Flag", 1, 0); }, rowsOf(allBut({3, 11}))},
        {"bool_yes", [](F &f, D) { f.AddBoolItem("Flag", 2, 0); }, rowsOf(ids({1, 4, 6, 8, 10}))},
        {"bool_no", [](F &f, D) { f.AddBoolItem("Flag", 3, 0); }, rowsOf(ids({2, 5, 7, 9, 12}))},
        // time of day
        {"time_null", [](F &f, D) { f.AddTimeItem("Tm", 0, Null, 0); }, rowsOf(ids({8}))},
        {"time_not_null", [](F &f, D) { f.AddTimeItem("Tm", 1, Null, 0); }, rowsOf(allBut({8}))},
        {"time_earlier", [](F &f, D) { f.AddTimeItem("Tm", 2, "12:00:00", 0); }, rowsOf(ids({1, 2, 3, 4, 11}))},
        {"time_later", [](F &f, D) { f.AddTimeItem("Tm", 3, QTime(12, 0), 0); }, rowsOf(ids({6, 7, 9, 10, 12}))},
        {"time_same", [](F &f, D) { f.AddTimeItem("Tm", 4, "12:00:00", 0); }, rowsOf(ids({5}))},
        // date, by whole days
        {"date_null", [](F &f, D) { f.AddDateItem("Dt", 0, Null, 0); }, rowsOf(ids({10}))},
        {"date_not_null", [](F &f, D) { f.AddDateItem("Dt", 1, Null, 0); }, rowsOf(allBut({10}))},
        {"date_equals", [](F &f, D t) { f.AddDateItem("Dt", 2, dayText(t), 0); }, rowsOf(ids({1}))},
        {"date_not_equals", [](F &f, D t) { f.AddDateItem("Dt", 3, dayText(t), 0); }, rowsOf(allBut({1, 10}))},
        {"date_before", [](F &f, D t) { f.AddDateItem("Dt", 4, t, 0); }, rowsOf(ids({2, 4, 6, 8, 9, 11}))},
        {"date_up_to", [](F &f, D t) { f.AddDateItem("Dt", 5, dayText(t), 0); }, rowsOf(ids({1, 2, 4, 6, 8, 9, 11}))},
        {"date_after", [](F &f, D t) { f.AddDateItem("Dt", 6, dayText(t), 0); }, rowsOf(ids({3, 5, 7, 12}))},
        {"date_from", [](F &f, D t) { f.AddDateItem("Dt", 7, dayText(t), 0); }, rowsOf(ids({1, 3, 5, 7, 12}))},
        {"date_yesterday", [](F &f, D) { f.AddDateItem("Dt", 8, Null, 0); }, rowsOf(ids({2}))},
        {"date_today", [](F &f, D) { f.AddDateItem("Dt", 9, Null, 0); }, rowsOf(ids({1}))},
        {"date_up_to_today", [](F &f, D) { f.AddDateItem("Dt", 10, Null, 0); }, rowsOf(ids({1, 2, 4, 6, 8, 9, 11}))},
        {"date_from_today", [](F &f, D) { f.AddDateItem("Dt", 11, Null, 0); }, rowsOf(ids({1, 3, 5, 7, 12}))},
        {"date_tomorrow", [](F &f, D) { f.AddDateItem("Dt", 12, Null, 0); }, rowsOf(ids({3}))},
        {"date_more_days_ago", [](F &f, D) { f.AddDateItem("Dt", 25, 5, 0); }, rowsOf(ids({4, 6, 8, 9, 11}))},
        {"date_less_days_ago_text", [](F &f, D) { f.AddDateItem("Dt", 26, "5", 0); },
         rowsOf(ids({1, 2, 3, 5, 7, 12}))},
        // date-time
        {"datetime_null", [](F &f, D) { f.AddDateTimeItem("Dt", 0, Null, 0); }, rowsOf(ids({10}))},
        {"datetime_not_null", [](F &f, D) { f.AddDateTimeItem("Dt", 1, Null, 0); }, rowsOf(allBut({10}))},
        {"datetime_before", [](F &f, D t) { f.AddDateTimeItem("Dt", 2, QDateTime(t, QTime(9, 0)), 0); },
         rowsOf(ids({2, 4, 6, 8, 9, 11}))},
        {"datetime_after", [](F &f, D t) { f.AddDateTimeItem("Dt", 3, dayText(t) + " 09:00:00", 0); },
         rowsOf(ids({3, 5, 7, 12}))},
        {"datetime_at", [](F &f, D t) { f.AddDateTimeItem("Dt", 4, QDateTime(t, QTime(9, 0)), 0); },
         rowsOf(ids({1}))},
        // compared with today
        {"today_null", [](F &f, D) { f.Add<TFilterTodayItem>("Dt", 0, Null, 0); }, rowsOf(ids({10}))},
        {"today_not_null", [](F &f, D) { f.Add<TFilterTodayItem>("Dt", 1, Null, 0); }, rowsOf(allBut({10}))},
        {"today_equals", [](F &f, D) { f.Add<TFilterTodayItem>("Dt", 2, Null, 0); }, rowsOf(ids({1}))},
        {"today_not_equals", [](F &f, D) { f.Add<TFilterTodayItem>("Dt", 3, Null, 0); }, rowsOf(allBut({1, 10}))},
        {"today_before", [](F &f, D) { f.Add<TFilterTodayItem>("Dt", 4, Null, 0); }, rowsOf(ids({2, 4, 6, 8, 9, 11}))},
        {"today_up_to", [](F &f, D) { f.Add<TFilterTodayItem>("Dt", 5, Null, 0); },
         rowsOf(ids({1, 2, 4, 6, 8, 9, 11}))},
        {"today_after", [](F &f, D) { f.Add<TFilterTodayItem>("Dt", 6, Null, 0); }, rowsOf(ids({3, 5, 7, 12}))},
        {"today_from", [](F &f, D) { f.Add<TFilterTodayItem>("Dt", 7, Null, 0); }, rowsOf(ids({1, 3, 5, 7, 12}))},
        // anniversary
        {"anniversary_null", [](F &f, D) { f.AddBirthdayItem("Born", 0, Null, 0); }, rowsOf(ids({8}))},
        {"anniversary_not_null", [](F &f, D) { f.AddBirthdayItem("Born", 1, Null, 0); }, rowsOf(allBut({8}))},
        {"anniversary_same_day", [](F &f, D) { f.AddBirthdayItem("Born", 2, "1970-03-15", 0); },
         bornWhere([](const QDate &b, D) { return b.month() == 3 && b.day() == 15; })},
        {"anniversary_today", [](F &f, D) { f.AddBirthdayItem("Born", 3, Null, 0); },
         bornWhere([](const QDate &b, D t) { return b.month() == t.month() && b.day() == t.day(); })},
        {"anniversary_this_week", [](F &f, D) { f.AddBirthdayItem("Born", 4, Null, 0); },
         bornWhere([](const QDate &b, D t) {
             // dayOfWeek runs from 1 for Monday to 7 for Sunday, so on a Wednesday this goes back
             // two days, and on a Monday none.
             const QDate monday = t.addDays(1 - t.dayOfWeek());
             // Checking the seven days one by one keeps weeks that cross a month or year end
             // right. In a week from 30 December to 5 January, a simple range over month and day
             // would run backwards.
             for (int i = 0; i < 7; ++i) {
                 const QDate d = monday.addDays(i);
                 if (b.month() == d.month() && b.day() == d.day())
                     return true;
             }
             return false;
         })},
        {"anniversary_this_month", [](F &f, D) { f.AddBirthdayItem("Born", 5, Null, 0); },
         bornWhere([](const QDate &b, D t) { return b.month() == t.month(); })},
        // range forms
        {"range_values", [](F &f, D) { f.AddBetweenItem("Qty", 0, 3, 6, 0); }, rowsOf(ids({3, 4, 5, 6}))},
        {"range_times", [](F &f, D) { f.AddBetweenItem("Tm", 1, "09:00:00", "12:00:00", 0); },
         rowsOf(ids({2, 3, 4, 5}))},
        {"range_days", [](F &f, D t) { f.AddBetweenItem("Dt", 2, dayText(t.addDays(-7)), dayText(t), 0); },
         rowsOf(ids({1, 2, 4}))},
        {"range_texts", [](F &f, D) { f.AddBetweenItem("Name", 3, "a", "b", 0); }, rowsOf(ids({1, 9, 10, 11}))},
        {"range_years", [](F &f, D) { f.AddBetweenItem("Signed", 4, "2002-01-01", QDate(2003, 6, 30), 0); },
         rowsOf(ids({4, 5, 6, 7}))},
        {"range_months", [](F &f, D) { f.AddBetweenItem("Signed", 5, "2001-03-01", "2001-03-31", 0); },
         rowsOf(ids({2, 3, 10, 11}))},
        {"range_days_of_month", [](F &f, D) { f.AddBetweenItem("Signed", 6, "2001-03-10", "2009-09-20", 0); },
         rowsOf(ids({2, 3, 4, 6}))},
        // record rule bits
        {"rule_all_bits", [](F &f, D) { f.AddRcRuleItem("Rule", 0, 5, 0); }, rowsOf(ids({4, 5, 8, 9}))},
        {"rule_not_all_bits", [](F &f, D) { f.AddRcRuleItem("Rule", 1, "5", 0); },
         rowsOf(ids({1, 2, 3, 6, 7, 11, 12}))},
        // trees: "or" binds weaker than "and"
        {"tree_or", [](F &f, D) {
             f.AddNumItem("Qty", 5, 2, 0);
             // The final 1 joins this condition with "or". Quantity 11 belongs to r12, not r11, so
             // the result is r01, r02 and r12.
             f.AddNumItem("Qty", 7, 11, 1);
         }, rowsOf(ids({1, 2, 12}))},
        {"tree_or_then_and", [](F &f, D) {
             // Reads as A or (D and Flag no). Of the D rows only r12 has Flag 0, and both A rows
             // stay. If "or" were applied first, r01 would drop out because its Flag is 1, so r01
             // is the row that proves the order.
             f.AddStrItem("Kind", 2, "A", 0);
             f.AddStrItem("Kind", 2, "D", 1);
             f.AddBoolItem("Flag", 3, 0);
         }, rowsOf(ids({1, 2, 12}))},
        {"tree_group", [](F &f, D) {
             f.AddStrItem("Kind", 2, "C", 0);
             // The group acts as brackets: Kind C and (Qty below 7 or Flag no) keeps r06, r07 and
             // r09 and rejects r08. Without it, the trailing "or" would also let in r02, r05 and
             // r12 from other kinds.
             TFilterGroupItem *g = f.AddGroupItem(0);
             g->SubFilters().AddNumItem("Qty", 4, 7, 0);
             g->SubFilters().AddBoolItem("Flag", 3, 1);
         }, rowsOf(ids({6, 7, 9}))},
        {"tree_nested_condition", [](F &f, D) {
             // Here the nested condition hangs on an ordinary condition instead of a group, and is
             // joined to it with "or": the three B rows, plus r12 with quantity 11.
             TFilterItemBase *item = f.AddStrItem("Kind", 2, "B", 0);
             item->SubFilters().AddNumItem("Qty", 6, 10, 1);
         }, rowsOf(ids({3, 4, 5, 12}))},
    };
    // the named periods, on the client's clock as the compiler takes them
    const std::pair<int, quint8> periods[] = {{13, 0}, {14, 1}, {15, 2}, {16, 3}, {17, 4},
                                              {18, 5}, {19, 6}, {20, 7}, {22, 9}, {23, 10}};
    // Matched to the periods by position, so both arrays must keep the same order and length. They
    // are static because each case keeps only the pointer to its name.
    static const char *const names[] = {
        "date_last_week",  "date_this_week",    "date_next_week",    "date_last_month", "date_this_month",
        "date_next_month", "date_last_quarter", "date_this_quarter", "date_last_year",  "date_this_year"};
    for (size_t i = 0; i < std::size(periods); ++i) {
        // Copied into a local so the lambda can capture it by value; the case outlives both the
        // loop and the periods array.
        const int code = periods[i].first;
        c.push_back(
            {names[i], [code](F &f, D) { f.AddDateItem("Dt", code, Null, 0); }, inPeriod(periods[i].second)});
    }
    return c;
}

// The fixture tables on one backend, filled through the compiler's inserts, and the session's dialect.
template <class Param> class TQueryFixture : public ::testing::TestWithParam<Param>
{
protected:
    // The two suites have different parameter types, a pair with a filter case and a bare backend,
    // so each subclass tells the shared setup where its engine is found.
    virtual TBackend Backend() const = 0;

    // Runs before each test and rebuilds both tables, so tests may write to them and still run in
    // any order. A failed ASSERT here also keeps the test body from running on a half-filled
    // fixture.
    void SetUp() override
    {
        // Must come first, since everything below runs its SQL through exec.
        MHTEST_BACKEND_EXEC(Backend(), pool, exec);
        const quint8 dbType = dbTypeOf(Backend());
        // The compiler calls take no dialect argument, so this scope has to exist before the first
        // insert is compiled and must last for the whole test.
        session = std::make_unique<mhtest::TDialectScope>(dbType, 5);

        // The date is read once and shared by the rows, the filter operands and the expected
        // results, so they agree on what today is.
        today = QDate::currentDate();
        rows = fixtureRows(today);
        // Dropping first clears tables left by an earlier test or an interrupted run; a result of
        // -1 means the statement failed.
        for (const char *table : {"t_qs", "t_qs_kind"})
            ASSERT_NE(exec->ExecSql(TSqlInfo(QString("DROP TABLE IF EXISTS ") + table)), -1);
        // Both arrays must have the same number of statements. With different lengths the
        // conditional would decay to a pointer, which a range-based for cannot walk.
        for (const char *sql : Backend() == TBackend::Sqlite ? SqliteTables : MariaTables)
            ASSERT_NE(exec->ExecSql(TSqlInfo(sql)), -1) << sql;
        for (const TRow &r : rows) {
            TNewInfoBase d("t_qs");
            TParameList &v = d.InsertValues();
            v.Add("ID", r.ID);
            // Swaps an invalid variant for a null that carries the type of its column. The check
            // is on validity and not on emptiness, so the empty name of r03 is stored as an empty
            // string and not as NULL.
            v.Add("Name", r.Name.isValid() ? r.Name : QVariant(QMetaType::fromType<QString>()));
            v.Add("Qty", r.Qty.isValid() ? r.Qty : QVariant(QMetaType::fromType<int>()));
            v.Add("Flag", r.Flag.isValid() ? r.Flag : QVariant(QMetaType::fromType<int>()));
            v.Add("Tm", r.Tm.isValid() ? r.Tm : QVariant(QMetaType::fromType<QString>()));
            v.Add("Dt", dateTime(r.Dt));
            v.Add("Born", dateTime(r.Born));
            v.Add("Signed", dateTime(r.Signed));
            v.Add("Rule", r.Rule.isValid() ? r.Rule : QVariant(QMetaType::fromType<int>()));
            v.Add("Kind", r.Kind);
            // Exactly one affected row is required, and the message names the fixture row that
            // failed.
            ASSERT_EQ(exec->ExecSql(*sc_InsertCp(d)), 1) << r.ID.toStdString();
        }
        // The captions are picked for the "contains x" join condition: Ax and Cx have the letter,
        // Bee and Eel do not.
        for (const auto &[code, caption, actived] :
             {std::tuple{"A", "Ax", 1}, std::tuple{"B", "Bee", 1}, std::tuple{"C", "Cx", 0},
              std::tuple{"E", "Eel", 1}}) {
            TNewInfoBase d("t_qs_kind");
            d.InsertValues().Add("Code", code);
            d.InsertValues().Add("Caption", caption);
            d.InsertValues().Add("Actived", actived);
            ASSERT_EQ(exec->ExecSql(*sc_InsertCp(d)), 1);
        }
    }

    TClientDataSet open(const TSqlInfo &sql)
    {
        QVariant data;
        exec->OpenQuery(sql, data);
        TClientDataSet ds;
        ds.SetData(data);
        return ds;
    }

    // Reads by row number and does not touch the cursor, so it works on a const data set without a
    // call to First.
    QStringList column(const TClientDataSet &ds, int field = 0)
    {
        QStringList out;
        for (int i = 0; i < ds.RecordCount(); ++i)
            out << ds.RowValue(i, field).toString();
        return out;
    }

    // The IDs the select returns, ordered by ID unless the description has an order.
    QStringList selectIds(TRcFilter &filter)
    {
        // This changes the caller's filter by adding a column and perhaps an order, so each filter
        // should be passed here only once. ID must end up as the first column because column reads
        // field 0 by default.
        filter.SelectFields().Add("ID", QString(), 0);
        // Without an order the engines may return rows in any sequence, which would make both the
        // comparison and the content of a page unpredictable.
        if (filter.OrderBys().Count() == 0)
            filter.OrderBys().Add("ID", otAsc);
        return column(open(*sc_SelectCp(filter)));
    }

    // Members are destroyed in reverse order, so the dialect scope ends first, then the executor
    // is released, and the pool goes last.
    std::shared_ptr<IReservoir> pool;
    std::shared_ptr<IDBExec> exec;
    std::unique_ptr<mhtest::TDialectScope> session;
    QDate today;
    QList<TRow> rows;
};

} // namespace

class FilterExec : public TQueryFixture<std::tuple<TBackend, TFilterCase>>
{
protected:
    TBackend Backend() const override { return std::get<0>(GetParam()); }
};

TEST_P(FilterExec, SelectsTheRows)
{
    const TFilterCase &c = std::get<1>(GetParam());
    TRcFilter filter("t_qs");
    // Page -1 turns paging off. Many cases expect more than five rows and would be cut short by a
    // page.
    filter.SetPageIndex(-1);
    c.Add(filter.Filters(), today);
    EXPECT_EQ(text(selectIds(filter)), text(c.Expected(rows, today)));
}

// Pairs every case with both engines. The case list is built during test registration, before any
// SetUp has run, so nothing in it may depend on the database or the fixture's date.
INSTANTIATE_TEST_SUITE_P(Kinds, FilterExec,
                         ::testing::Combine(::testing::Values(TBackend::Sqlite, TBackend::Maria),
                                            ::testing::ValuesIn(filterCases())),
                         [](const auto &info) {
                             // Gives names such as sqlite_text_empty, so a single engine or
                             // operator can be picked with a test filter.
                             return std::string(std::get<0>(info.param) == TBackend::Sqlite ? "sqlite_"
                                                                                            : "mariadb_") +
                                    std::get<1>(info.param).Name;
                         });

class QueryExec : public TQueryFixture<TBackend>
{
protected:
    TBackend Backend() const override { return GetParam(); }
};

TEST_P(QueryExec, PagesOfFiveRows)
{
    // Pages count from 1. With twelve rows, page 3 is the short last page with r11 and r12, and -1
    // returns the whole list.
    for (const auto &[page, expected] :
         {std::pair{1, ids({1, 2, 3, 4, 5})}, std::pair{3, ids({11, 12})}, std::pair{-1, allBut({})}}) {
        TRcFilter filter("t_qs");
        filter.SetPageIndex(page);
        EXPECT_EQ(text(selectIds(filter)), text(expected)) << "page " << page;
    }
}

TEST_P(QueryExec, PageOfAFilteredDescendingList)
{
    TRcFilter filter("t_qs");
    filter.SetPageIndex(2);
    // Removes r10, the only row without a quantity, and leaves eleven. In descending order page 1
    // holds quantities 11 to 7, so page 2 holds 6 to 2, which are r06 down to r02.
    filter.Filters().AddNumItem("Qty", 1, Null, 0);
    filter.OrderBys().Add("Qty", otDesc);
    EXPECT_EQ(text(selectIds(filter)), text(ids({6, 5, 4, 3, 2})));
}

TEST_P(QueryExec, CountsPerGroupPaged)
{
    TRcGroupFilter all("sheet", QString(), "t_qs", {"Kind"}, -1, false);
    all.OrderBys().Add("Kind", otAsc);
    const TClientDataSet ds = open(*sc_RcGroupCp(all));
    // The count is the first column and the group value the second.
    EXPECT_EQ(text(column(ds, 0)), "2 3 4 3");
    EXPECT_EQ(text(column(ds, 1)), "A B C D");

    // Kind A has no quantity above 2.
    TRcGroupFilter second("sheet", QString(), "t_qs", {"Kind"}, 1, false);
    // The filter applies before counting: D falls from 3 to 2 because r10 has no quantity, and a
    // kind with no rows left is not listed at all.
    second.Filters().AddNumItem("Qty", 6, 2, 0);
    second.OrderBys().Add("Kind", otDesc);
    const TClientDataSet page = open(*sc_RcGroupCp(second));
    EXPECT_EQ(text(column(page, 0)), "2 4 3");
    EXPECT_EQ(text(column(page, 1)), "D C B");
}

TEST_P(QueryExec, CountsPerGroupThroughJoins)
{
    // Kind D has no row of its own in t_qs_kind, E no record in t_qs.
    struct TCase {
        const char *Join;
        quint8 Type;
        // Both columns as text joins them. In the right join, E has no fixture row, so its Kind is
        // null: it sorts first, shows as empty text before the space, and has a count of 0, not 1.
        const char *Counts, *Kinds;
    };
    for (const TCase &c : {TCase{"inner", 0, "2 3 4", "A B C"}, TCase{"left", 1, "2 3 4 3", "A B C D"},
                           TCase{"right", 2, "0 2 3 4", " A B C"}}) {
        // Adds the join name to any failure inside the loop, which otherwise would not show which
        // case broke.
        SCOPED_TRACE(c.Join);
        TRcGroupFilter filter("sheet", QString(), "t_qs", {"Kind"}, -1, false);
        filter.OrderBys().Add("Kind", otAsc);
        filter.JoinFilters().Add("t_qs_kind", "Kind", "Code", c.Type);
        const TClientDataSet ds = open(*sc_RcGroupCp(filter));
        EXPECT_EQ(text(column(ds, 0)), c.Counts);
        EXPECT_EQ(text(column(ds, 1)), c.Kinds);
    }
}

TEST_P(QueryExec, Aggregates)
{
    TRcFilter count("t_qs");
    count.Filters().AddStrItem("Kind", 6, "'C','D'", 0);
    // With no select field the aggregate is a plain count: four C rows and three D rows make 7.
    EXPECT_EQ(text(column(open(*sc_AggregateCp(count)))), "7");
    // A count of no field counts the rows.
    TRcFilter rows("t_qs");
    rows.Filters().AddStrItem("Kind", 6, "'C','D'", 0);
    rows.SelectFields().Add(QString(), "aCount", 1);
    const TClientDataSet counted = open(*sc_AggregateCp(rows));
    ASSERT_EQ(counted.FieldCount(), 1);
    EXPECT_EQ(counted.FieldDef(0).Name, "aCount");
    EXPECT_EQ(text(column(counted)), "7");

    TRcFilter sums("t_qs");
    // The last argument picks the function: 2 sums, 4 takes the maximum and 1 counts. Where the
    // caption is empty, the result column keeps the field's own name.
    sums.SelectFields().Add("Qty", "AggCol_0", 2);
    sums.SelectFields().Add("Qty", QString(), 4);
    sums.SelectFields().Add("ID", QString(), 1);
    TClientDataSet ds = open(*sc_AggregateCp(sums));
    ASSERT_EQ(ds.FieldCount(), 3);
    ds.First();
    // A sum is a decimal on MariaDB.
    EXPECT_EQ(ds.AsFloat("AggCol_0"), 66);
    // The null quantity of r10 is skipped by the sum and the maximum, giving 66 and 11, while the
    // count over ID still covers all 12 rows.
    EXPECT_EQ(ds.AsInteger("Qty"), 11);
    EXPECT_EQ(ds.AsInteger("ID"), 12);

    // A caption is only the output name, whatever it holds.
    TRcFilter named("t_qs");
    // Holds characters that would end or split a column alias if it were not quoted: quotes, a
    // comma, brackets and a final backslash.
    const QString caption = QStringLiteral("数量(件) a' ,(select 1) as 'b \\");
    named.SelectFields().Add("Qty", caption, 2);
    TClientDataSet one = open(*sc_AggregateCp(named));
    // A single column shows that the comma and the inner select in the caption were not read as
    // SQL.
    ASSERT_EQ(one.FieldCount(), 1);
    EXPECT_EQ(one.FieldDef(0).Name, caption);
    one.First();
    EXPECT_EQ(one.FieldValue(0).toDouble(), 66);
}

TEST_P(QueryExec, JoinWithOnExpressionConditionAndColumns)
{
    TRcFilter filter("t_qs");
    filter.SetPageIndex(-1);
    // Leaves r01 to r04, two rows of kind A and two of kind B.
    filter.Filters().AddNumItem("Qty", 5, 4, 0);
    TJoinFilterItem *kind = filter.JoinFilters().Add("t_qs_kind", "Kind", "Code", 0);
    // Extends the join's ON clause beside the key match. Both A and B have Actived 1, so it is the
    // caption condition on the next line that removes Bee and leaves r01 and r02.
    kind->JoinOnExpressList().Add("Actived", "= 1");
    kind->Filters().AddStrItem("Caption", 4, "x", 0);
    kind->SelectFields().Add("Caption", "KindCaption", 0);
    // Both remaining rows have the caption Ax, so this order alone cannot separate them; the order
    // by ID added below settles it.
    kind->OrderBys().Add("Caption", otAsc);
    // a second, left join of the same table: every row stays
    filter.JoinFilters().Add("t_qs_kind", "Kind", "Code", 1);
    filter.SelectFields().Add("ID", QString(), 0);
    filter.OrderBys().Add("ID", otAsc);
    const TClientDataSet ds = open(*sc_SelectCp(filter));
    EXPECT_EQ(text(column(ds, 0)), text(ids({1, 2})));
    EXPECT_EQ(ds.FieldValue("KindCaption").toString(), "Ax");
}

TEST_P(QueryExec, InsertUpdateDeleteThroughTheCompiler)
{
    TNewInfoBase insert("t_qs");
    insert.InsertValues().Add("ID", "w1");
    // Mixes a quote, a percent sign, a backslash and an underscore. The update below finds the row
    // by this exact text, so the value must survive both the insert and the comparison unchanged.
    insert.InsertValues().Add("Name", "it's 100% \\ _");
    insert.InsertValues().Add("Qty", 1);
    insert.InsertValues().Add("Flag", true);
    insert.InsertValues().Add("Kind", "W");
    ASSERT_EQ(exec->ExecSql(*sc_InsertCp(insert)), 1);

    TUpdateInfoBase update("t_qs");
    // The final 1 marks the value as an expression, so the database computes 1 + 41 = 42; without
    // it the text itself would be the value.
    update.UpdateValues().Add("Qty", "Qty + 41", 1);
    update.UpdateValues().Add("Kind", "V");
    update.UpdateValues().Add("Tm", QVariant());
    update.Where().Filters().AddStrItem("Name", 2, "it's 100% \\ _", 0);
    ASSERT_EQ(exec->ExecSql(*sc_UpdateCp(update)), 1);

    // Checks all the effects at once: the new Kind, the computed quantity, and the Flag inserted
    // as true, which the update did not touch and which must still read as yes.
    TRcFilter check("t_qs");
    check.SetPageIndex(-1);
    check.Filters().AddStrItem("Kind", 2, "V", 0);
    check.Filters().AddNumItem("Qty", 2, 42, 0);
    check.Filters().AddBoolItem("Flag", 2, 0);
    EXPECT_EQ(text(selectIds(check)), "w1");

    TDeleteInfoBase remove("t_qs");
    remove.Where().Filters().AddStrItem("ID", 2, "w1", 0);
    EXPECT_EQ(exec->ExecSql(*sc_DeleteCp(remove)), 1);
    TRcFilter left("t_qs");
    left.SetPageIndex(-1);
    // The twelve fixture rows remain, so the delete removed w1 and nothing else.
    EXPECT_EQ(text(selectIds(left)), text(allBut({})));
}

INSTANTIATE_TEST_SUITE_P(Backends, QueryExec, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         backendName);
