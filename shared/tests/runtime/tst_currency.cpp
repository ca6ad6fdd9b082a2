/*
 * Checks TCurrency, a decimal amount kept as a signed 64-bit count of ten-thousandths. Tables of
 * cases drive parsing, rounding, arithmetic, overflow and conversion from double, while single
 * tests cover formatting, comparison and variants. Parsing is checked against raw units first of
 * all, because many other tests read their inputs and expected values through FromString. Two
 * rules run through the cases: halves round away from zero, and anything out of range raises
 * TMhRegError with code 904 instead of wrapping round.
 */
#include "mhCurrency.h"
#include "umhInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <iomanip>

namespace
{

// The limits are built from raw units, since no whole number of currency reaches them. The largest
// amount is 922337203685477.5807, and the smallest goes one unit further from zero.
const TCurrency MaxValue = TCurrency::FromUnits(std::numeric_limits<qint64>::max());
const TCurrency MinValue = TCurrency::FromUnits(std::numeric_limits<qint64>::min());

struct ParseCase {
    const char *text;
    qint64 units;
};

// googletest finds this overload through the type's namespace and uses it to describe a case.
// Without it a failing case would be listed as raw bytes.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class CurrencyParse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(CurrencyParse, ReadsExactUnits)
{
    const ParseCase &c = GetParam();
    TCurrency v;
    // Stops here on a refusal, because v would then hold nothing worth comparing. FromString is
    // checked on the same text so that both ways of reading stay in step.
    ASSERT_TRUE(TCurrency::TryParse(QString::fromUtf8(c.text), v)) << c.text;
    EXPECT_EQ(v.Units(), c.units) << c.text;
    EXPECT_EQ(TCurrency::FromString(QString::fromUtf8(c.text)).Units(), c.units) << c.text;
}

// Units are the text times 10000, so 12.3456 gives 123456. Only the fifth decimal decides the
// rounding: 2.99995 goes up to 3, while 0.000049999 has a 4 there and gives 0. Rounding digit by
// digit from the right would wrongly turn it into one unit. The last two cases are the exact
// limits.
INSTANTIATE_TEST_SUITE_P(
    Good, CurrencyParse,
    testing::Values(ParseCase{"12.3456", 123456}, ParseCase{"-0.5", -5000}, ParseCase{"1,234.50", 12345000},
                    ParseCase{"  42 ", 420000}, ParseCase{"\t+7.25\n", 72500}, ParseCase{".5", 5000},
                    ParseCase{"5.", 50000}, ParseCase{"1,234,567", 12345670000},
                    // More than four decimals: half away from zero on the fifth.
                    ParseCase{"0.00005", 1}, ParseCase{"-0.00005", -1}, ParseCase{"0.000049999", 0},
                    ParseCase{"2.99995", 30000}, ParseCase{"-0", 0},
                    ParseCase{"922337203685477.5807", std::numeric_limits<qint64>::max()},
                    ParseCase{"-922337203685477.5808", std::numeric_limits<qint64>::min()}));

class CurrencyBadText : public testing::TestWithParam<const char *>
{
};

TEST_P(CurrencyBadText, IsRefusedNamingTheText)
{
    const QString text = QString::fromUtf8(GetParam());
    // Starts from a value that none of the refused texts could produce, so a partly written result
    // would be noticed.
    TCurrency v = TCurrency(9);
    EXPECT_FALSE(TCurrency::TryParse(text, v)) << GetParam();
    EXPECT_EQ(v, TCurrency(9)) << "a refused text leaves the target alone";
    try {
        TCurrency::FromString(text);
        ADD_FAILURE() << "nothing raised for " << GetParam();
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 904);
        EXPECT_EQ(e.Kind(), 2);
        // The message has to quote the refused text in brackets, which also makes an empty or
        // blank text visible.
        EXPECT_TRUE(e.Message().contains("[" + text + "]")) << e.Message().toStdString();
    }
}

// Commas are accepted only as proper groups of three, so 12,34 and 1,234,56 fail. Exponents, inner
// blanks and full-width digits are refused too. Two cases lie just past the limits:
// 922337203685477.5808 is one unit too large, and -922337203685477.58085 rounds away from zero to
// one unit below the minimum.
INSTANTIATE_TEST_SUITE_P(Bad, CurrencyBadText,
                         testing::Values("", "   ", "abc", "12a", "1.2.3", "--1", "- 1", "1 234", "12,34",
                                         "1234,567", ",123", "1,234,56", "1,,234", "1e3", ".", "+", "１２",
                                         "922337203685477.5808", "-922337203685477.58085",
                                         "99999999999999999999999999"));

struct RoundCase {
    const char *value;
    int decimals;
    const char *expected;
};

void PrintTo(const RoundCase &c, std::ostream *os)
{
    *os << c.value << " to " << c.decimals;
}

class CurrencyRound : public testing::TestWithParam<RoundCase>
{
};

TEST_P(CurrencyRound, HalfAwayFromZero)
{
    const RoundCase &c = GetParam();
    const TCurrency v = TCurrency::FromString(c.value);
    EXPECT_EQ(v.Round(c.decimals), TCurrency::FromString(c.expected)) << c.value << " " << c.decimals;
    EXPECT_EQ(v.ToString(c.decimals), c.expected) << c.value << " " << c.decimals;
}

INSTANTIATE_TEST_SUITE_P(Cases, CurrencyRound,
                         testing::Values(RoundCase{"0.125", 2, "0.13"}, RoundCase{"-0.125", 2, "-0.13"},
                                         RoundCase{"0.1249", 2, "0.12"}, RoundCase{"2.5", 0, "3"},
                                         RoundCase{"-2.5", 0, "-3"}, RoundCase{"-2.4999", 0, "-2"},
                                         RoundCase{"9.9995", 3, "10.000"}, RoundCase{"1.23", 4, "1.2300"},
                                         RoundCase{"-0.0004", 3, "0.000"}));

// Money times a double would silently lose the fraction of the factor: it must not compile.
template <class A, class B>
concept Multipliable = requires(A a, B b)
{
    // The expression is never evaluated; the concept is true when it compiles for the two types.
    a *b;
};
template <class A, class B>
concept Divisible = requires(A a, B b)
{
    a / b;
};
// The allowed combinations are asserted as well. Without them, a concept that was false for
// everything would let the refusals below pass unnoticed.
static_assert(Multipliable<TCurrency, qint64> && Multipliable<TCurrency, TCurrency> &&
              Divisible<TCurrency, int>);
static_assert(!Multipliable<TCurrency, double> && !Multipliable<double, TCurrency> &&
              !Divisible<TCurrency, double>);
static_assert(!Multipliable<TCurrency, float>);

TEST(Currency, ToStringDropsTrailingZerosByDefault)
{
    EXPECT_EQ(TCurrency::FromString("12.5000").ToString(), "12.5");
    EXPECT_EQ(TCurrency(-3).ToString(), "-3");
    EXPECT_EQ(TCurrency::FromUnits(-1).ToString(), "-0.0001");
    EXPECT_EQ(MinValue.ToString(), "-922337203685477.5808");
    // Formatting may round to a number that the type itself cannot hold. Round(0) on the same
    // value has to throw, as the next test checks.
    EXPECT_EQ(MaxValue.ToString(0), "922337203685478");
    // The variant carries plain text without grouping commas, which keeps the amount exact.
    EXPECT_EQ(TCurrency::FromString("1,234.5").ToVariant(), QVariant(QStringLiteral("1234.5")));
}

TEST(Currency, RoundRefusesNegativeDecimals)
{
    EXPECT_THROW(TCurrency(1).Round(-1), TMhRegError);
    // Rounding 922337203685477.5807 to a whole number needs 922337203685478, which is above the
    // maximum.
    EXPECT_THROW(MaxValue.Round(0), TMhRegError);
}

// One tenth has no exact binary form, so ten thousand additions in a double would drift. In whole
// units the sum is exactly 10000 times 1000, which is 1000.
TEST(Currency, RepeatedAdditionDoesNotDrift)
{
    const TCurrency tenth = TCurrency::FromString("0.1");
    TCurrency sum;
    for (int i = 0; i < 10000; ++i)
        sum += tenth;
    EXPECT_EQ(sum, TCurrency(1000));
    EXPECT_EQ(TCurrency::FromString("0.07") * 3, TCurrency::FromString("0.21"));
    EXPECT_EQ(TCurrency::FromString("0.07") * TCurrency(3), TCurrency::FromString("0.21"));
    EXPECT_EQ(TCurrency::FromString("0.3") - TCurrency::FromString("0.1"), TCurrency::FromString("0.2"));
}

// The calculation is stored as a function so that it runs inside the test. Run while the table was
// being built, the overflow cases would throw before any test could catch them.
struct ArithCase {
    const char *name;
    std::function<TCurrency()> op;
    const char *expected;
};

void PrintTo(const ArithCase &c, std::ostream *os)
{
    *os << c.name;
}

class CurrencyArithmetic : public testing::TestWithParam<ArithCase>
{
};

TEST_P(CurrencyArithmetic, RoundsToFourDecimals)
{
    EXPECT_EQ(GetParam().op(), TCurrency::FromString(GetParam().expected)) << GetParam().name;
}

auto C(const char *text)
{
    return TCurrency::FromString(text);
}

// In units, 1.2345 times 0.5 is 12345 times 5000 divided by 10000, or 6172.5, which rounds to
// 6173. The big product passes through about 9e22 units before that division, far beyond 64 bits,
// although its result fits. Halving one negative unit gives -0.5, which rounds back to -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurrencyArithmetic,
    testing::Values(ArithCase{"product rounds up", [] { return C("1.2345") * C("0.5"); }, "0.6173"},
                    ArithCase{"negative product rounds away", [] { return C("-1.2345") * C("0.5"); },
                              "-0.6173"},
                    ArithCase{"product below half", [] { return C("0.0001") * C("0.4999"); }, "0"},
                    ArithCase{"big product needs 128 bits", [] { return C("900000000000") * C("1000.5"); },
                              "900450000000000"},
                    ArithCase{"third", [] { return TCurrency(1) / TCurrency(3); }, "0.3333"},
                    ArithCase{"two thirds", [] { return TCurrency(2) / TCurrency(3); }, "0.6667"},
                    ArithCase{"negative two thirds", [] { return TCurrency(-2) / TCurrency(3); }, "-0.6667"},
                    ArithCase{"by integer", [] { return C("10") / 4; }, "2.5"},
                    ArithCase{"half unit away from zero", [] { return C("-0.0001") / 2; }, "-0.0001"},
                    ArithCase{"integer times", [] { return 3 * C("-1.5"); }, "-4.5"},
                    ArithCase{"price times count", [] { return C("19.99") * 7 - C("0.93"); }, "139"}),
    [](const testing::TestParamInfo<ArithCase> &info) {
        // Test names may hold only letters, digits and underscores, so other characters are
        // replaced: "by integer" becomes by_integer. The names must still differ after that. The
        // cast to unsigned char is needed because isalnum is undefined for negative values.
        std::string n = info.param.name;
        for (char &ch : n)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return n;
    });

TEST(Currency, Comparison)
{
    EXPECT_LT(C("-0.0001"), TCurrency(0));
    EXPECT_GT(C("1.5"), 1);
    EXPECT_EQ(C("2"), 2);
    EXPECT_NE(C("2.0001"), 2);
    EXPECT_LE(MinValue, MaxValue);
}

class CurrencyOverflow : public testing::TestWithParam<ArithCase>
{
};

// Shares ArithCase with the arithmetic tests but never reads expected, which is why that column is
// empty in its table. The result of op is dropped; only the exception counts.
TEST_P(CurrencyOverflow, Raises904)
{
    try {
        GetParam().op();
        ADD_FAILURE() << "nothing raised: " << GetParam().name;
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 904) << GetParam().name;
        EXPECT_EQ(e.Kind(), 2) << GetParam().name;
    }
}

// Several cases miss the range narrowly. Negating the minimum gives one unit more than the
// maximum, and 922337203685478 is the first whole number that no longer fits. Division by zero and
// NaN have no result at all and report the same code.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurrencyOverflow,
    testing::Values(ArithCase{"add", [] { return MaxValue + TCurrency::FromUnits(1); }, ""},
                    ArithCase{"subtract", [] { return MinValue - TCurrency::FromUnits(1); }, ""},
                    ArithCase{"negate", [] { return -MinValue; }, ""},
                    ArithCase{"times integer", [] { return C("500000000000000") * 2; }, ""},
                    ArithCase{"times currency", [] { return C("100000000") * C("100000000"); }, ""},
                    ArithCase{"divide", [] { return MaxValue / C("0.5"); }, ""},
                    ArithCase{"divide by zero", [] { return TCurrency(1) / TCurrency(0); }, ""},
                    ArithCase{"divide integer by zero", [] { return TCurrency(1) / 0; }, ""},
                    ArithCase{"from integer", [] { return TCurrency(Q_INT64_C(922337203685478)); }, ""},
                    ArithCase{"from unsigned", [] { return TCurrency(std::numeric_limits<quint64>::max()); },
                              ""},
                    ArithCase{"from double", [] { return TCurrency::FromDouble(1e16); }, ""},
                    ArithCase{"from NaN", [] { return TCurrency::FromDouble(std::nan("")); }, ""}),
    [](const testing::TestParamInfo<ArithCase> &info) {
        std::string n = info.param.name;
        for (char &ch : n)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return n;
    });

struct DoubleCase {
    double value;
    qint64 units;
};

// Seventeen significant digits are enough to tell any two doubles apart, so a failing case can be
// reproduced from its printout.
void PrintTo(const DoubleCase &c, std::ostream *os)
{
    *os << std::setprecision(17) << c.value;
}

class CurrencyFromDouble : public testing::TestWithParam<DoubleCase>
{
};

// The rounding works on the shortest decimal text that reads back as the same double, not on its
// exact binary value.
TEST_P(CurrencyFromDouble, RoundsTheShortestText)
{
    EXPECT_EQ(TCurrency::FromDouble(GetParam().value).Units(), GetParam().units) << GetParam().value;
}

// The sum 0.1 + 0.2 is really 0.30000000000000004 and must still give 3000 units. The cases around
// a hundred billion check that four decimals survive next to a large whole part.
INSTANTIATE_TEST_SUITE_P(Cases, CurrencyFromDouble,
                         testing::Values(DoubleCase{0.1, 1000}, DoubleCase{-0.1, -1000},
                                         DoubleCase{2.675, 26750},
                                         // Binary 5.00005 lies just below the half; its text does not.
                                         DoubleCase{5.00005, 50001}, DoubleCase{-5.00005, -50001},
                                         DoubleCase{0.00004999, 0}, DoubleCase{1e-300, 0},
                                         DoubleCase{123456789012.3456, 1234567890123456},
                                         DoubleCase{-0.0, 0}, DoubleCase{0.1 + 0.2, 3000},
                                         DoubleCase{-1234.5678, -12345678}, DoubleCase{0.00005, 1},
                                         DoubleCase{99999999999.9999, 999999999999999},
                                         DoubleCase{-99999999999.9999, -999999999999999},
                                         DoubleCase{100000000000.0001, 1000000000000001}));

TEST(Currency, FromVariantByType)
{
    EXPECT_EQ(TCurrency::FromVariant(QVariant()), TCurrency());
    // A null that has a type counts as zero, just like a variant without one.
    EXPECT_EQ(TCurrency::FromVariant(QVariant(QMetaType::fromType<double>())), TCurrency());
    EXPECT_EQ(TCurrency::FromVariant(QVariant(qlonglong(12))), TCurrency(12));
    EXPECT_EQ(TCurrency::FromVariant(QVariant(25.1)), C("25.1"));
    EXPECT_EQ(TCurrency::FromVariant(QVariant(QStringLiteral("1234.56780"))), C("1234.5678"));
    // A round trip through ToVariant must give back the same amount, sign and decimals included.
    EXPECT_EQ(TCurrency::FromVariant(C("-7.25").ToVariant()), C("-7.25"));
    EXPECT_THROW(TCurrency::FromVariant(QVariant(QStringLiteral("x"))), TMhRegError);
}

} // namespace
