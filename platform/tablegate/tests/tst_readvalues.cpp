// The values a select hands over, column by column: each column's type and every value of it, on both
// engines, for what the tables hold and for what SQLite lets a column hold beside its declaration (a column
// whose later value does not fit widens: integer -> float -> text, and then shows every value as stored).
#include "tablegate.h"
#include "tstBackendExec.h"

#include "mhCurrency.h"
#include "mhDataSet.h"
#include "umhInfo.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <limits>
#include <cmath>
#include <cstring>

namespace
{

// A value a column is expected to give: its kind and its text (ValueText); doubles also by their bits.
struct TExpected {
    // Compared with the metaType of the QVariant read, so a null must come as a variant with no
    // type at all; a null that still carried a type such as int would not match.
    QMetaType Kind; // invalid: null
    QString Text;
    double Number = 0;
};

TExpected null()
{
    return {QMetaType(), QString()};
}
TExpected text(const char *s)
{
    return {QMetaType::fromType<QString>(), QString::fromUtf8(s)};
}
TExpected large(qint64 n)
{
    return {QMetaType::fromType<qlonglong>(), QString::number(n)};
}
TExpected whole(int n)
{
    return {QMetaType::fromType<int>(), QString::number(n)};
}
// The text holds 15 significant digits, so two neighbouring doubles can share it. The number
// itself is therefore kept as well, for the bitwise check in expectColumn.
TExpected real(double d)
{
    return {QMetaType::fromType<double>(), QString::number(d, 'g', 15), d};
}
// The literal goes through TCurrency and back, so the expected text has the form TCurrency itself
// writes, however many decimals the literal has.
TExpected money(const char *s)
{
    return {QMetaType::fromType<TCurrency>(), TCurrency::FromString(QString::fromLatin1(s)).ToString()};
}
TExpected flag(bool b)
{
    return {QMetaType::fromType<bool>(), b ? QStringLiteral("True") : QStringLiteral("False")};
}
TExpected day(const char *s)
{
    return {QMetaType::fromType<QDate>(), QString::fromLatin1(s)};
}
// The expected text ends at the seconds: the stored '2024-03-01T08:15:00.250' is awaited as
// "2024-03-01 08:15:00".
TExpected when(const char *s)
{
    return {QMetaType::fromType<QDateTime>(), QString::fromLatin1(s)};
}

// One column: its declaration, the four values stored in it (SQL literals, row by row), and what is read.
struct TColumnCase {
    const char *Name;
    const char *Declaration;
    // Pasted unquoted into the insert, so a text needs its own SQL quotes and an expression such
    // as 0.1 + 0.2 is computed by the engine. Stored[r] and Read[r] belong to the row whose K is
    // r.
    std::array<const char *, 4> Stored;
    TFieldType Type;
    std::array<TExpected, 4> Read;
};

// One misfit changes the expectation for its whole column. In IntFraction the 2.5 makes the stored
// 1 read as a double. In IntsEmpty '' reads as null and the column stays ftLargeint, but in
// IntText 'abc' turns the column to text and the same '' reads as an empty string. Likewise
// 0.12345 is rounded to 0.1235 in MoneyRounded, yet shown in full in MoneyText.
std::vector<TColumnCase> sqliteCases()
{
    // SQLite takes a column's affinity from the words in its declaration: REAL in the money type
    // makes stored numbers floating point, while DATETIME gives numeric affinity, under which a
    // text that is no number stays text.
    const char *integer = "INTEGER", *datetime = "DATETIME", *moneyType = "MONEY REAL(24,4)";
    return {
        {"Ints", integer, {"7", "NULL", "-9223372036854775808", "42"}, ftLargeint,
         {large(7), null(), large(std::numeric_limits<qint64>::min()), large(42)}},
        {"IntsEmpty", integer, {"5", "''", "NULL", "6"}, ftLargeint, {large(5), null(), null(), large(6)}},
        {"IntFraction", integer, {"1", "2.5", "NULL", "3"}, ftFloat, {real(1), real(2.5), null(), real(3)}},
        {"IntText", integer, {"1", "''", "'abc'", "NULL"}, ftString, {text("1"), text(""), text("abc"), null()}},
        {"Dates", datetime, {"'2024-02-29 23:59:59'", "'2024-03-01'", "NULL", "'2024-3-1 10:00'"}, ftDateTime,
         {when("2024-02-29 23:59:59"), when("2024-03-01 00:00:00"), null(), when("2024-03-01 10:00:00")}},
        {"DatesEmpty", datetime, {"''", "'2024-03-01T08:15:00.250'", "'2024-12-31 00:00:00'", "NULL"},
         ftDateTime, {null(), when("2024-03-01 08:15:00"), when("2024-12-31 00:00:00"), null()}},
        {"DatesText", datetime, {"'2024-02-29 23:59:59'", "'2024-03-01'", "'soon'", "''"}, ftString,
         {text("2024-02-29 23:59:59"), text("2024-03-01"), text("soon"), text("")}},
        {"DatesLate", datetime, {"'2024-02-29 23:59:59'", "'2024-03-01 00:00:00'", "NULL", "'2024-02-30'"},
         ftString, {text("2024-02-29 23:59:59"), text("2024-03-01 00:00:00"), null(), text("2024-02-30")}},
        {"Days", "DATE", {"'2024-03-01'", "'2024-03-02 10:00:00'", "NULL", "'2024-02-29 23:59:59'"}, ftDate,
         {day("2024-03-01"), day("2024-03-02"), null(), day("2024-02-29")}},
        {"DaysText", "DATE", {"'2024-03-01'", "'2024-03-02 10:00:00'", "'x'", "'2024-03-03 00:00:00'"},
         ftString, {text("2024-03-01"), text("2024-03-02 10:00:00"), text("x"), text("2024-03-03 00:00:00")}},
        {"Money", moneyType, {"12345678.1234", "0.1 + 0.2", "0", "NULL"}, ftCurrency,
         {money("12345678.1234"), money("0.3"), money("0"), null()}},
        {"MoneyRounded", moneyType, {"0.12345", "-0.00005", "2", "''"}, ftCurrency,
         {money("0.1235"), money("-0.0001"), money("2"), null()}},
        {"MoneyText", moneyType, {"1.5", "0.12345", "'n/a'", "NULL"}, ftString,
         {text("1.5"), text("0.12345"), text("n/a"), null()}},
        {"MoneyTooLarge", moneyType, {"1.5", "1e16", "NULL", "0.1 + 0.2"}, ftString,
         {text("1.5"), text("1e+16"), null(), text("0.3")}},
        {"Flags", "BOOLEAN", {"1", "0", "NULL", "2"}, ftBoolean, {flag(true), flag(false), null(), flag(true)}},
        {"FlagsText", "BOOLEAN", {"1", "2", "'x'", "0"}, ftString, {text("1"), text("2"), text("x"), text("0")}},
        {"FlagsFraction", "BOOLEAN", {"0", "0.5", "'true'", "NULL"}, ftBoolean,
         {flag(false), flag(true), flag(true), null()}},
        {"Doubles", "DOUBLE(24,2)", {"2.5", "NULL", "1", "-0.0"}, ftFloat, {real(2.5), null(), real(1), real(0)}},
        {"DoublesText", "DOUBLE(24,2)", {"2.5", "NULL", "1", "'x'"}, ftString,
         {text("2.5"), null(), text("1"), text("x")}},
        {"Texts", "VARCHAR(20) COLLATE NOCASE", {"'a'", "''", "NULL", "12"}, ftString,
         {text("a"), text(""), null(), text("12")}},
    };
}

// Here the declared type bounds what can be stored, so no column is expected to turn to text. An
// unsigned int needs ftLargeint because 4294967295 exceeds int, TINYINT(1) stays a number, so 2
// reads as 2 and not as true, and a decimal column holding 10000000000000000 is read as ftFloat,
// its 1.5 included.
std::vector<TColumnCase> mariaCases()
{
    return {
        {"Ints", "INTEGER", {"7", "NULL", "-2147483648", "42"}, ftInteger,
         {whole(7), null(), whole(std::numeric_limits<int>::min()), whole(42)}},
        {"Serials", "int(10) unsigned", {"1", "4294967295", "NULL", "0"}, ftLargeint,
         {large(1), large(4294967295LL), null(), large(0)}},
        {"Money", "DECIMAL(24,4)", {"12345678.1234", "0.3", "0", "NULL"}, ftCurrency,
         {money("12345678.1234"), money("0.3"), money("0"), null()}},
        {"MoneyTwo", "DECIMAL(24,2)", {"-1.25", "NULL", "99999999.99", "0.01"}, ftCurrency,
         {money("-1.25"), null(), money("99999999.99"), money("0.01")}},
        {"MoneyLarge", "DECIMAL(24,2)", {"500000000000000.5", "-0.01", "NULL", "-9999999999999.99"},
         ftCurrency, {money("500000000000000.5"), money("-0.01"), null(), money("-9999999999999.99")}},
        {"MoneyTooLarge", "DECIMAL(24,4)", {"1.5", "10000000000000000", "NULL", "2"}, ftFloat,
         {real(1.5), real(1e16), null(), real(2)}},
        {"Flags", "TINYINT(1)", {"1", "0", "NULL", "2"}, ftInteger, {whole(1), whole(0), null(), whole(2)}},
        {"Doubles", "DOUBLE", {"2.5", "NULL", "1", "0.1"}, ftFloat, {real(2.5), null(), real(1), real(0.1)}},
        {"Dates", "DATETIME", {"'2024-02-29 23:59:59'", "'2024-03-01'", "NULL", "'2024-03-01 10:00:00'"},
         ftDateTime,
         {when("2024-02-29 23:59:59"), when("2024-03-01 00:00:00"), null(), when("2024-03-01 10:00:00")}},
        {"Texts", "VARCHAR(20)", {"'a'", "''", "NULL", "'12'"}, ftString, {text("a"), text(""), null(), text("12")}},
        {"Memo", "TEXT", {"'备注'", "NULL", "''", "'x'"}, ftString, {text("备注"), null(), text(""), text("x")}},
    };
}

// Callers dereference the result inside the call, so the statement lives until that full
// expression ends and no longer.
std::unique_ptr<TSqlInfo> stmt(const QString &sql)
{
    return std::make_unique<TSqlInfo>(sql);
}

} // namespace

class ReadValuesTest : public ::testing::TestWithParam<TBackend>
{
protected:
    void SetUp() override { MHTEST_BACKEND_EXEC(GetParam(), pool, exec); }

    std::vector<TColumnCase> cases() const
    {
        return GetParam() == TBackend::Sqlite ? sqliteCases() : mariaCases();
    }

    // Every case a column of one table, so typed, widened and text columns are read side by side.
    void fill(const std::vector<TColumnCase> &columns)
    {
        // K is the row number 0 to 3. It gives the reads a fixed order to sort by, and as the
        // first column it moves case i to field i + 1.
        QStringList defs{QStringLiteral("K INTEGER NOT NULL PRIMARY KEY")};
        for (const TColumnCase &c : columns)
            defs << QString::fromLatin1(c.Name) + u' ' + QString::fromLatin1(c.Declaration);
        // Each test builds the table anew under the same name, so one left by an earlier test has
        // to go first.
        ASSERT_NE(exec->ExecSql(*stmt("DROP TABLE IF EXISTS t_values")), -1);
        ASSERT_NE(exec->ExecSql(*stmt("CREATE TABLE t_values (" + defs.join(u',') + u')')), -1);
        for (int r = 0; r < 4; ++r) {
            QStringList values{QString::number(r)};
            // Decoded as UTF-8 because a stored text may be outside Latin-1, as the Memo case is;
            // the names and declarations are plain ASCII.
            for (const TColumnCase &c : columns)
                values << QString::fromUtf8(c.Stored.at(size_t(r)));
            // The insert names no columns, so the values must follow the order of the definitions:
            // K, then the cases as listed.
            ASSERT_EQ(exec->ExecSql(*stmt("insert into t_values values (" + values.join(u',') + u')')), 1);
        }
    }

    TClientDataSet read(const QString &sql)
    {
        QVariant data;
        // An exception from here passes straight through read, which the test of a failing row
        // relies on.
        exec->OpenQuery(*stmt(sql), data);
        TClientDataSet ds;
        ds.SetData(data);
        return ds;
    }

    // Uses EXPECT and not ASSERT, so one run reports every column and row that differs.
    static void expectColumn(const TClientDataSet &ds, int field, const TColumnCase &c)
    {
        EXPECT_EQ(ds.FieldDef(field).DataType, c.Type) << c.Name;
        for (int r = 0; r < 4; ++r) {
            const QVariant v = ds.RowValue(r, field);
            const TExpected &e = c.Read.at(size_t(r));
            // The kind is checked apart from the text, since an int 7, a qlonglong 7 and the
            // string "7" would all give the same text.
            EXPECT_EQ(v.metaType(), e.Kind) << c.Name << " row " << r << ": " << v.typeName();
            EXPECT_EQ(TClientDataSet::ValueText(v), e.Text) << c.Name << " row " << r;
            if (e.Kind == QMetaType::fromType<double>()) {
                const double d = v.toDouble();
                // Comparing bytes also tells -0.0 from 0.0, which == does not: the -0.0 stored in
                // Doubles must come back as plain zero.
                EXPECT_EQ(std::memcmp(&d, &e.Number, sizeof d), 0) << c.Name << " row " << r;
            }
        }
    }

    // Declared before exec, so it is destroyed after it and the pool reference outlives the
    // executor's.
    std::shared_ptr<IReservoir> pool;
    std::shared_ptr<IDBExec> exec;
};

TEST_P(ReadValuesTest, EveryColumnIsTypedAndEveryValueReadAsStored)
{
    const std::vector<TColumnCase> columns = cases();
    fill(columns);
    const TClientDataSet all = read("select * from t_values order by K");
    ASSERT_EQ(all.FieldCount(), int(columns.size()) + 1);
    ASSERT_EQ(all.RecordCount(), 4);
    for (size_t i = 0; i < columns.size(); ++i)
        expectColumn(all, int(i) + 1, columns.at(i));

    // A column read alone is typed as it is beside the others.
    for (const TColumnCase &c : columns) {
        // K appears only in the order by, so the result has a single field and the case sits at
        // index 0.
        const TClientDataSet one = read(QStringLiteral("select %1 from t_values order by K").arg(c.Name));
        ASSERT_EQ(one.FieldCount(), 1);
        expectColumn(one, 0, c);
    }
}

// The widening decides on the whole column: the rows read before the value that did not fit show what
// was stored, whichever row it came in.
TEST_P(ReadValuesTest, AColumnWidensWhicheverRowDoesNotFit)
{
    const std::vector<TColumnCase> columns = cases();
    fill(columns);
    // The two orders move the misfit through the result. In DatesLate '2024-02-30' is in row 3: it
    // comes first with K DESC, and last with K, after two good dates and a null.
    for (const char *order : {"K DESC", "K"}) {
        const TClientDataSet ds = read(QStringLiteral("select * from t_values order by ") + order);
        ASSERT_EQ(ds.RecordCount(), 4);
        for (size_t i = 0; i < columns.size(); ++i) {
            // A copy, because reversing Read must not carry over into the second pass, which
            // expects the rows in their original order.
            TColumnCase c = columns.at(i);
            if (std::strcmp(order, "K DESC") == 0)
                std::reverse(c.Read.begin(), c.Read.end());
            expectColumn(ds, int(i) + 1, c);
        }
    }
}

// A statement that fails on a later row (SQLite finds the overflow only when it computes that row) fails
// the read: the rows before it are not handed over as if they were all.
TEST_P(ReadValuesTest, ARowThatFailsToComeFailsTheRead)
{
    fill(cases());
    // For K = 2 the SQLite expression is abs(-9223372036854775808), whose result does not fit 64
    // bits and raises an error. On MariaDB the subquery returns four rows where one value is
    // allowed, which is an error too.
    const QString later = GetParam() == TBackend::Sqlite
                              ? QStringLiteral("abs(-9223372036854775806 - K)")
                              : QStringLiteral("(select K from t_values)");
    // Rows 0 and 1 take the plain K branch and only row 2 reaches the failing expression. In
    // SQLite K is the rowid, so ordering by it needs no sort and the first two rows are delivered
    // before the error arises.
    EXPECT_THROW(read(QStringLiteral("select K, case when K < 2 then K else %1 end as V from t_values order by K")
                          .arg(later)),
                 TMhRegError);
    // The connection reads on afterwards.
    EXPECT_EQ(read("select K from t_values order by K").RecordCount(), 4);
}

// Runs every test once per engine; GetParam then selects both the connection and the matching list
// of cases.
INSTANTIATE_TEST_SUITE_P(Engines, ReadValuesTest, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         backendName);
