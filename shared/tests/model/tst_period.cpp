/*
 * Sets a fixed clock, asks GetPeriodDateRange for a period and compares the two ends it writes. A
 * kind is unit * 3 + step, with the units week, month, quarter, year and the steps last, this,
 * next; kind 7 is thus this quarter. One suite checks known dates from a table, the other checks
 * out-of-range kinds, seamless periods and the default clock. The clock is shared by the whole
 * process, so both fixtures reset it after each test.
 */
#include "umhPeriod.h"

#include <gtest/gtest.h>

namespace
{

// Tries the long form first, then the one without seconds: "2009-04-15 10:00" fails the first
// format and becomes 10:00:00.000. Text that fits neither gives an invalid date-time.
QDateTime at(const char *text)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd hh:mm:ss.zzz");
    if (!t.isValid())
        t = QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd hh:mm");
    return t;
}

struct PeriodCase {
    const char *name;
    const char *now;
    quint8 kind;
    const char *start; // day, at 00:00:00.000
    const char *end;   // last day, at 23:59:59.999
};

void PrintTo(const PeriodCase &c, std::ostream *os)
{
    *os << c.name;
}

class PeriodRange : public ::testing::TestWithParam<PeriodCase>
{
protected:
    // Runs even when the ASSERT_TRUE below ends a test early, so a fixed time does not reach the
    // next test.
    void TearDown() override { SetPeriodClock({}); }
};

TEST_P(PeriodRange, GivesTheWholeDaysOfThePeriod)
{
    const PeriodCase &c = GetParam();
    const QDateTime now = at(c.now);
    // Stops at a mistyped row, which would otherwise hand the clock an invalid time and fail in a
    // confusing way.
    ASSERT_TRUE(now.isValid()) << c.now;
    // Captured by value because the clock keeps the function beyond this scope.
    SetPeriodClock([now] { return now; });
    QDateTime start, end;
    GetPeriodDateRange(c.kind, start, end);
    const QDate first = QDate::fromString(QString::fromLatin1(c.start), Qt::ISODate);
    const QDate last = QDate::fromString(QString::fromLatin1(c.end), Qt::ISODate);
    EXPECT_EQ(start, QDateTime(first, QTime(0, 0))) << start.toString(Qt::ISODateWithMs).toStdString();
    EXPECT_EQ(end, QDateTime(last, QTime(23, 59, 59, 999))) << end.toString(Qt::ISODateWithMs).toStdString();
}

// 15 April 2009 is a Wednesday, so its week starts on Monday the 13th and last week is the 6th to
// the 12th. The rows favour edges: first and last moments, year ends, 29 February, and the 31st,
// which the neighbouring month may lack.
const PeriodCase periodCases[] = {
    // weeks run Monday to Sunday
    {"LastWeekFromWednesday", "2009-04-15 10:00", 0, "2009-04-06", "2009-04-12"},
    {"ThisWeekFromWednesday", "2009-04-15 10:00", 1, "2009-04-13", "2009-04-19"},
    {"NextWeekFromWednesday", "2009-04-15 10:00", 2, "2009-04-20", "2009-04-26"},
    {"ThisWeekAtSundayEnd", "2009-04-19 23:59:59.999", 1, "2009-04-13", "2009-04-19"},
    {"ThisWeekAtMondayStart", "2009-04-20 00:00", 1, "2009-04-20", "2009-04-26"},
    {"WeekOverYearEnd", "2008-12-31 12:00", 1, "2008-12-29", "2009-01-04"},
    {"LastWeekAfterNewYear", "2009-01-01 08:00", 0, "2008-12-22", "2008-12-28"},
    {"NextWeekIntoNewYear", "2009-12-30 08:00", 2, "2010-01-04", "2010-01-10"},
    // months; a shorter month takes its last day
    {"NextMonthFrom31March", "2009-03-31 09:00", 5, "2009-04-01", "2009-04-30"},
    {"LastMonthFrom31March", "2009-03-31 09:00", 3, "2009-02-01", "2009-02-28"},
    {"ThisMonthOf31Days", "2009-03-31 09:00", 4, "2009-03-01", "2009-03-31"},
    {"LastMonthIntoLeapFebruary", "2008-03-31 09:00", 3, "2008-02-01", "2008-02-29"},
    {"ThisMonthOnLeapDay", "2008-02-29 09:00", 4, "2008-02-01", "2008-02-29"},
    {"LastMonthFromLeapDay", "2008-02-29 09:00", 3, "2008-01-01", "2008-01-31"},
    {"NextMonthFromLeapDay", "2008-02-29 09:00", 5, "2008-03-01", "2008-03-31"},
    {"LastMonthOverYearEnd", "2009-01-15 09:00", 3, "2008-12-01", "2008-12-31"},
    {"NextMonthOverYearEnd", "2008-12-15 09:00", 5, "2009-01-01", "2009-01-31"},
    // quarters start in January, April, July and October
    {"LastQuarterOverYearEnd", "2009-02-10 09:00", 6, "2008-10-01", "2008-12-31"},
    {"ThisQuarterFirst", "2009-02-10 09:00", 7, "2009-01-01", "2009-03-31"},
    {"NextQuarterSecond", "2009-02-10 09:00", 8, "2009-04-01", "2009-06-30"},
    {"ThisQuarterAtItsLastMoment", "2009-03-31 23:59:59.999", 7, "2009-01-01", "2009-03-31"},
    {"ThisQuarterAtItsFirstMoment", "2009-04-01 00:00", 7, "2009-04-01", "2009-06-30"},
    {"LastQuarterFrom31May", "2009-05-31 09:00", 6, "2009-01-01", "2009-03-31"},
    {"LastQuarterFrom31MayOfLeapYear", "2008-05-31 09:00", 6, "2008-01-01", "2008-03-31"},
    {"NextQuarterOverYearEnd", "2008-11-30 09:00", 8, "2009-01-01", "2009-03-31"},
    {"ThisQuarterFourth", "2009-12-31 09:00", 7, "2009-10-01", "2009-12-31"},
    // years
    {"LastYearFromLeapDay", "2008-02-29 09:00", 9, "2007-01-01", "2007-12-31"},
    {"ThisYearAtItsLastMoment", "2009-12-31 23:59:59.999", 10, "2009-01-01", "2009-12-31"},
    {"NextYearAtTheLastMoment", "2009-12-31 23:59:59.999", 11, "2010-01-01", "2010-12-31"},
    {"LastYearOnNewYearsDay", "2010-01-01 00:00", 9, "2009-01-01", "2009-12-31"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, PeriodRange, ::testing::ValuesIn(periodCases),
                         [](const auto &info) { return std::string(info.param.name); });

class PeriodClock : public ::testing::Test
{
protected:
    void TearDown() override { SetPeriodClock({}); }
};

TEST_F(PeriodClock, KindsAbove11LeaveBothOutputs)
{
    SetPeriodClock([] { return at("2009-04-15 10:00"); });
    // 12 is the first kind past the valid ones and 255 the largest a quint8 can hold.
    for (quint8 kind : {quint8(12), quint8(200), quint8(255)}) {
        // Recognisable values are set beforehand, so an output that was cleared or overwritten
        // would differ.
        QDateTime start = at("2001-02-03 04:05"), end = at("2002-03-04 05:06");
        GetPeriodDateRange(kind, start, end);
        EXPECT_EQ(start, at("2001-02-03 04:05"));
        EXPECT_EQ(end, at("2002-03-04 05:06"));
    }
}

// Over every day of three years (one of them leap): each "this" period holds now, and last, this and next
// follow each other without a gap or an overlap, so a date-time BETWEEN start AND end loses no moment.
TEST_F(PeriodClock, ThePeriodsTileTheCalendar)
{
    // The range starts and ends a month outside the three years, which brings both outer year
    // changes into the loop.
    for (QDate d(2007, 12, 1); d <= QDate(2010, 1, 31); d = d.addDays(1)) {
        const QDateTime now(d, QTime(13, 30));
        SetPeriodClock([now] { return now; });
        for (quint8 unit = 0; unit < 4; ++unit) {
            QDateTime s[3], e[3];
            // Index 0 is last, 1 is this and 2 is next; unit 2 with index 1 asks for kind 7.
            for (quint8 i = 0; i < 3; ++i)
                GetPeriodDateRange(quint8(unit * 3 + i), s[i], e[i]);
            // Adds the day and unit to the failures reported in this pass, since the assertions
            // alone do not tell which of the many passes failed.
            SCOPED_TRACE(d.toString(Qt::ISODate).toStdString() + " unit " + std::to_string(unit));
            EXPECT_LE(s[1], now);
            EXPECT_GE(e[1], now);
            // Ends are inclusive to the millisecond: 2009-04-12 23:59:59.999 plus 1 ms is
            // 2009-04-13 00:00, the start of the next week.
            EXPECT_EQ(e[0].addMSecs(1), s[1]);
            EXPECT_EQ(e[1].addMSecs(1), s[2]);
            // Touching periods could still be shifted by some hours, so the times of day are
            // checked as well.
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(s[i].time(), QTime(0, 0));
                EXPECT_EQ(e[i].time(), QTime(23, 59, 59, 999));
            }
        }
    }
}

TEST_F(PeriodClock, AnEmptyClockIsTheSystemClock)
{
    // A fixed clock is set first so that the empty one has something to replace; if it stayed, the
    // year would be 1999.
    SetPeriodClock([] { return at("1999-06-15 10:00"); });
    SetPeriodClock({});
    QDateTime start, end;
    GetPeriodDateRange(10, start, end);
    EXPECT_EQ(start.date(), QDate(QDate::currentDate().year(), 1, 1));
}

} // namespace
