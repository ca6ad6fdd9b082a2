/*
 * Runs FormatFloat, FormatDateTime, StrToDateTimeDef and DateTimeToSqlText against expected text
 * or dates. Most cases are table rows: a small struct holds input and expected result, a TEST_P
 * body makes the one call, and the INSTANTIATE_TEST_SUITE_P blocks feed it the rows. A PrintTo
 * overload for each struct lets a failing row show its input. Rows share no changing state, so a
 * new case usually needs just another row. The plain TESTs cover values that fit none of the
 * tables, such as NaN or a date without a time.
 */
#include "mhCurrency.h"
#include "mhFormat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Mask and expected text point at string literals, so copying a row copies pointers that stay
// valid for the whole run.
struct FloatCase {
    const char *mask;
    double value;
    const char *expected;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of FloatCase.
// Without it a failing row is printed as raw bytes.
void PrintTo(const FloatCase &c, std::ostream *os)
{
    *os << '"' << c.mask << "\" " << c.value;
}

class FormatFloatDouble : public testing::TestWithParam<FloatCase>
{
};

TEST_P(FormatFloatDouble, MatchesDelphi)
{
    const FloatCase &c = GetParam();
    // The result becomes std::string so that the comparison is by content; two const char pointers
    // would be compared by address. The mask goes through fromUtf8 because some rows hold Chinese
    // text.
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value).toStdString(), c.expected)
        << "mask \"" << c.mask << "\" value " << c.value;
}

// A 0 place is always written and a # place only when it has a digit, so 0.5 gives "0.50" under
// "0.00" but ".5" under "#.##", and 0 gives no text at all there. A negative section supplies its
// own sign, hence "(1,234.00)" without a minus. If that section is empty, as in "#,##0.00;;Zero",
// the first one serves and the minus returns. E+ writes the exponent's sign in both directions, E-
// just for negative ones: 1234 gives "1.234E3", 0.5 gives "5E-1".
INSTANTIATE_TEST_SUITE_P(
    DelphiReferenceTable, FormatFloatDouble,
    testing::Values(FloatCase{"0", 1234, "1234"}, FloatCase{"0", -1234, "-1234"}, FloatCase{"0", 0.5, "1"},
                    FloatCase{"0", 0, "0"}, FloatCase{"0.00", 1234, "1234.00"},
                    FloatCase{"0.00", 0.5, "0.50"}, FloatCase{"0.00", 0, "0.00"},
                    FloatCase{"#.##", 1234, "1234"}, FloatCase{"#.##", -1234, "-1234"},
                    FloatCase{"#.##", 0.5, ".5"}, FloatCase{"#.##", 0, ""},
                    FloatCase{"#,##0.00", 1234, "1,234.00"}, FloatCase{"#,##0.00", -1234, "-1,234.00"},
                    FloatCase{"#,##0.00", 0.5, "0.50"}, FloatCase{"#,##0.00;(#,##0.00)", -1234, "(1,234.00)"},
                    FloatCase{"#,##0.00;(#,##0.00)", 0.5, "0.50"}, FloatCase{"#,##0.00;;Zero", 0, "Zero"},
                    FloatCase{"#,##0.00;;Zero", -1234, "-1,234.00"},
                    FloatCase{"0.000E+00", 1234, "1.234E+03"}, FloatCase{"0.000E+00", -1234, "-1.234E+03"},
                    FloatCase{"0.000E+00", 0.5, "5.000E-01"}, FloatCase{"0.000E+00", 0, "0.000E+00"},
                    FloatCase{"#.###E-0", 1234, "1.234E3"}, FloatCase{"#.###E-0", 0.5, "5E-1"},
                    FloatCase{"#.###E-0", 0, "0E0"}));

// Halves move away from zero, so 2.5 gives "3" and -2.5 gives "-3"; rounding to even would give 2.
// A carry may add a digit beyond the mask: 99999.5 under "00000" becomes "100000". In exponent
// form it moves the exponent instead, so 9.9996 becomes "1.000E+01" and not "10.000E+00".
INSTANTIATE_TEST_SUITE_P(
    Rounding, FormatFloatDouble,
    testing::Values(FloatCase{"0.00", 0.125, "0.13"}, FloatCase{"0.00", -0.125, "-0.13"},
                    // Stored as 2.67499999..., rounded on its shortest text.
                    FloatCase{"0.00", 2.675, "2.68"}, FloatCase{"0.00", 1.005, "1.01"},
                    FloatCase{"0.00", 9.995, "10.00"}, FloatCase{"0.00", 0.005, "0.01"},
                    FloatCase{"0.00", 0.0049, "0.00"}, FloatCase{"0.0000", 3.14159265, "3.1416"},
                    FloatCase{"0", 2.5, "3"}, FloatCase{"0", -2.5, "-3"},
                    FloatCase{"00000", 99999.5, "100000"}, FloatCase{"0.0#", 1.456, "1.46"},
                    FloatCase{"0.0#", 1.4, "1.4"}, FloatCase{"0.0#", 1, "1.0"},
                    FloatCase{"0.000E+00", 9.9996, "1.000E+01"},
                    FloatCase{"0.00E+00", 0.000123456, "1.23E-04"},
                    // A value that rounds to zero shows no sign and takes the zero section.
                    FloatCase{"0.00", -0.001, "0.00"}, FloatCase{"0.00;(0.00);零", -0.001, "零"},
                    FloatCase{"0.00;(0.00);零", 0.004, "零"}));

INSTANTIATE_TEST_SUITE_P(
    SystemMasks, FormatFloatDouble,
    testing::Values(FloatCase{",0.00", 1234567.5, "1,234,567.50"}, FloatCase{",0.00", 999.999, "1,000.00"},
                    FloatCase{",0.00", -12, "-12.00"}, FloatCase{"#,##0.##", 1234.5, "1,234.5"},
                    FloatCase{"#,##0.##", 1234, "1,234"}, FloatCase{"#,##0.##", 0, "0"},
                    FloatCase{"#,##0", 1e15, "1,000,000,000,000,000"},
                    FloatCase{"￥,0.00;-￥,0.00", 1234.5, "￥1,234.50"},
                    FloatCase{"￥,0.00;-￥,0.00", -1234.5, "-￥1,234.50"},
                    FloatCase{"￥,0.00;-￥,0.00", 0, "￥0.00"}, FloatCase{"￥,0.00", -5, "-￥5.00"},
                    FloatCase{"0%", 12.3, "12%"}, FloatCase{"0.00;-0.00", -3.456, "-3.46"},
                    FloatCase{"0.00;-0.00", 3.456, "3.46"}, FloatCase{"00000", 42, "00042"},
                    FloatCase{"00000", 123456, "123456"}, FloatCase{",0.;-,0.", 1234.4, "1,234"},
                    FloatCase{",0.;-,0.", -1234.6, "-1,235"}, FloatCase{".00", 12.5, "12.50"},
                    FloatCase{"", 1.5, "1.5"}, FloatCase{"", -0.000012, "-0.000012"}));

// Either kind of quote shields mask characters: in "'#0;'0" the quoted semicolon does not start a
// new section, and 'E+0' does not switch to exponent form. Unquoted text may also stand between
// digit places, which then fill from the right: 1234 under "00-00" gives "12-34".
INSTANTIATE_TEST_SUITE_P(Literals, FormatFloatDouble,
                         testing::Values(FloatCase{"'No.'0000", 7, "No.0007"},
                                         FloatCase{"\"合计：\",0.00", 1234, "合计：1,234.00"},
                                         FloatCase{"合计：,0.00;合计：-,0.00", -5, "合计：-5.00"},
                                         FloatCase{"'#0;'0", 5, "#0;5"}, FloatCase{"0 'E+0'", 3, "3 E+0"},
                                         FloatCase{"00-00", 1234, "12-34"},
                                         FloatCase{"0.00 元", 8.5, "8.50 元"}));

// The mask has no effect here: NaN and the infinities come back as words, with the sign kept for
// negative infinity.
TEST(FormatFloat, NonFiniteValues)
{
    EXPECT_EQ(FormatFloat("0.00", std::nan("")), "NAN");
    EXPECT_EQ(FormatFloat("0.00", INFINITY), "INF");
    EXPECT_EQ(FormatFloat("0.00", -INFINITY), "-INF");
}

struct CurrencyCase {
    const char *mask;
    TCurrency value;
    const char *expected;
};

// Prints the currency's own text instead of a double, so large amounts show their exact digits in
// a failure message.
void PrintTo(const CurrencyCase &c, std::ostream *os)
{
    *os << '"' << c.mask << "\" " << c.value.ToString().toStdString();
}

// Separate from the double fixture because the parameter type is part of the suite; these rows
// hand a TCurrency to FormatFloat.
class FormatFloatCurrency : public testing::TestWithParam<CurrencyCase>
{
};

TEST_P(FormatFloatCurrency, UsesTheExactDigits)
{
    const CurrencyCase &c = GetParam();
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value).toStdString(), c.expected) << c.mask;
}

// A unit is one ten-thousandth, so the largest qint64 stands for 922337203685477.5807 and rounds
// to ".58". A double cannot hold that many digits, so a detour through one would show in these two
// rows. The smallest qint64 has no positive counterpart in the type, so its sign cannot be removed
// by simple negation. The other rows repeat the rules for doubles: halves go away from zero, and
// -0.0049 loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFloatCurrency,
    testing::Values(CurrencyCase{"￥,0.0000;-￥,0.0000", TCurrency::FromString("-1234.5"), "-￥1,234.5000"},
                    CurrencyCase{"￥,0.00;-￥,0.00", TCurrency::FromString("1234.565"), "￥1,234.57"},
                    CurrencyCase{"0.00", TCurrency::FromString("-0.125"), "-0.13"},
                    CurrencyCase{"0.00", TCurrency::FromString("-0.0049"), "0.00"},
                    CurrencyCase{"#,##0.00", TCurrency::FromUnits(std::numeric_limits<qint64>::max()),
                                 "922,337,203,685,477.58"},
                    CurrencyCase{"0.0000", TCurrency::FromUnits(std::numeric_limits<qint64>::min()),
                                 "-922337203685477.5808"},
                    CurrencyCase{"", TCurrency::FromString("12.50"), "12.5"},
                    CurrencyCase{"#.##", TCurrency(), ""}));

// Month, day, hour, minute and second have one digit here and the milliseconds two, so padded and
// unpadded specifiers give different text: "z" gives 45, "zzz" gives 045.
const QDateTime Morning(QDate(2024, 3, 5), QTime(7, 8, 9, 45));
// An hour after noon, to tell the 24-hour clock (23) from the 12-hour one (11).
const QDateTime Night(QDate(2024, 12, 25), QTime(23, 59, 1, 500));
// Hour 0 has to read as 12 on the 12-hour clock.
const QDateTime Midnight(QDate(2024, 1, 1), QTime(0, 30, 0));

struct DateCase {
    const char *mask;
    QDateTime value;
    const char *expected;
};

void PrintTo(const DateCase &c, std::ostream *os)
{
    *os << '"' << c.mask << "\" " << c.value.toString(Qt::ISODateWithMs).toStdString();
}

class FormatDateTimeMask : public testing::TestWithParam<DateCase>
{
};

TEST_P(FormatDateTimeMask, MatchesDelphi)
{
    const DateCase &c = GetParam();
    EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.mask), c.value).toStdString(), c.expected) << c.mask;
}

// Letter case carries no meaning, so MM and mm are the same specifier and position decides: in
// "yyyy-MM-dd hh:mm:ss" the first gives the month 03, the second the minute 08. "nn" is the minute
// wherever it stands.
INSTANTIATE_TEST_SUITE_P(
    SystemMasks, FormatDateTimeMask,
    testing::Values(DateCase{"yyyy-MM-dd hh:mm:ss", Morning, "2024-03-05 07:08:09"},
                    DateCase{"yyyy-mm-dd hh:nn:ss", Morning, "2024-03-05 07:08:09"},
                    DateCase{"yyyy-mm-dd", Night, "2024-12-25"},
                    DateCase{"yyyy年mm月dd日", Morning, "2024年03月05日"}, DateCase{"hh:nn", Night, "23:59"},
                    DateCase{"yyyymmdd", Morning, "20240305"}, DateCase{"yyyy-mm", Morning, "2024-03"},
                    DateCase{"yymmdd", Morning, "240305"}, DateCase{"hh:nn:ss", Morning, "07:08:09"},
                    DateCase{"YYYY-MM-DD HH:NN:SS", Night, "2024-12-25 23:59:01"}));

// Quoted text between h and m leaves m a minute ("07 at 08"), while a bare letter makes it the
// month again ("07 x 03"). An am/pm marker puts h on the 12-hour clock even when it comes later in
// the mask; its letter case is copied to the output, and "ampm" gives the Chinese words. Inside
// quotes the marker is just text, so the hour stays 23.
INSTANTIATE_TEST_SUITE_P(
    Specifiers, FormatDateTimeMask,
    testing::Values(
        // m right after an h (other characters between do not count) is the minute, elsewhere the month.
        DateCase{"hh:mm", Morning, "07:08"}, DateCase{"h:m", Morning, "7:8"}, DateCase{"hhmm", Night, "2359"},
        DateCase{"hh 'at' mm", Morning, "07 at 08"}, DateCase{"mm/dd hh", Morning, "03/05 07"},
        DateCase{"hh x mm", Morning, "07 x 03"}, DateCase{"d/m/yy", Morning, "5/3/24"},
        DateCase{"y yyy", Morning, "24 2024"}, DateCase{"n:s", Morning, "8:9"},
        DateCase{"z zz zzz", Morning, "45 045 045"},
        DateCase{"mmm|mmmm|ddd|dddd", Morning, "3月|三月|周二|星期二"},
        DateCase{"h:nn am/pm", Night, "11:59 pm"}, DateCase{"h:nn am/pm", Morning, "7:08 am"},
        DateCase{"hh:nn AM/PM", Midnight, "12:30 AM"}, DateCase{"ampm h:nn", Night, "下午 11:59"},
        DateCase{"h:nn ampm", Morning, "7:08 上午"}, DateCase{"'yyyy'yyyy", Morning, "yyyy2024"},
        DateCase{"\"mm\"mm", Morning, "mm03"}, DateCase{"'h' hh:mm 'am/pm'", Night, "h 23:59 am/pm"}));

TEST(FormatDateTime, DateAndTimeAlone)
{
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", QDate(2024, 2, 29)), "2024-02-29 00:00:00");
    // A time alone is placed on 1899-12-30, day zero of Delphi's date type; a date alone gets
    // midnight.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", QTime(13, 5)), "1899-12-30 13:05");
    // Invalid values give empty text whichever mask is used, instead of zeros or a made-up date.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", QDateTime()), "");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", QDate()), "");
    EXPECT_EQ(FormatDateTime("hh:nn", QTime()), "");
}

struct ParseDateCase {
    const char *text;
    QDateTime expected; // invalid: the default comes back
};

void PrintTo(const ParseDateCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class StrToDateTime : public testing::TestWithParam<ParseDateCase>
{
};

TEST_P(StrToDateTime, ReadsTheStoredForms)
{
    // No row of the table expects this moment, so getting it back can only mean that the text was
    // refused.
    const QDateTime def(QDate(2000, 1, 1), QTime(1, 2, 3));
    const ParseDateCase &c = GetParam();
    const QDateTime got = StrToDateTimeDef(QString::fromUtf8(c.text), def);
    EXPECT_EQ(got, c.expected.isValid() ? c.expected : def) << c.text;
}

// Blanks around the text and one-digit parts are accepted, but both date separators must match,
// and a time needs at least hours and minutes. Impossible dates are refused, not rolled over:
// 2023-02-29 does not become 1 March, nor 24:00:00 the next day.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrToDateTime,
    testing::Values(ParseDateCase{"2024-02-29 13:05:09", QDateTime(QDate(2024, 2, 29), QTime(13, 5, 9))},
                    ParseDateCase{"2024-02-29 13:05", QDateTime(QDate(2024, 2, 29), QTime(13, 5))},
                    ParseDateCase{"2024-02-29", QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
                    ParseDateCase{"2024/3/5", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
                    ParseDateCase{" 2024-3-5 7:08:09 ", QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))},
                    ParseDateCase{"2023-02-29", QDateTime()}, ParseDateCase{"2024-13-01", QDateTime()},
                    ParseDateCase{"2024-02-29 24:00:00", QDateTime()},
                    ParseDateCase{"2024/03-05", QDateTime()}, ParseDateCase{"2024-02-29 13", QDateTime()},
                    ParseDateCase{"20240229", QDateTime()}, ParseDateCase{"2024-02-29T13:05:09", QDateTime()},
                    ParseDateCase{"", QDateTime()}, ParseDateCase{"abc", QDateTime()}));

TEST(DateTimeToSqlText, DropsMillisecondsAndRoundTrips)
{
    const QDateTime dt(QDate(2024, 2, 29), QTime(13, 5, 9, 450));
    EXPECT_EQ(DateTimeToSqlText(dt), "2024-02-29 13:05:09");
    // The 450 ms are cut off, so the value read back is exactly that much earlier than dt.
    EXPECT_EQ(StrToDateTimeDef(DateTimeToSqlText(dt), QDateTime()), dt.addMSecs(-450));
    EXPECT_EQ(DateTimeToSqlText(QDateTime()), "");
}

} // namespace
