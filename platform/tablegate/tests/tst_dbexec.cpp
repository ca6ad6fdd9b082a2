/*
 * Checks the database executor against SQLite and MariaDB: what is stored, how it reads back, and
 * which error a refused statement raises. The parameterised tests make t_probe anew in SetUp,
 * build statements with stmt, run them through exec and read back through open, which turns the
 * result packet into a dataset. Later tests make their own pools, to kill a MariaDB session or to
 * let several pools share one SQLite file. Problems are expected as TMhRegError: 305 for parameter
 * names, 302 for refused writes and 1 for a placeholder without a value.
 */
#include "tablegate.h"
#include "tstBackendExec.h"

#include "mhCurrency.h"
#include "mhDataSet.h"
#include "mhSqliteTypes.h"
#include "umhInfo.h"

#include <QCborValue>
#include <QDateTime>
#include <QSqlQuery>
#include <atomic>
#include <chrono>
#include <functional>
#include <gmock/gmock.h>
#include <thread>

namespace
{

// One parameter for stmt. IsExpression 1 marks text that is already written into the SQL, so a
// placeholder of that name raises instead of being bound; the default 0 lets a test give just a
// name and a value.
struct TParam {
    QString Name;
    QVariant Value;
    quint8 IsExpression = 0;
};

// Adds the parameters in the order given, which is the order TBoundSql tries first when it matches
// placeholders. The result is owned by the caller; a test that puts it in a TSqlInfoList calls
// release(), because Add takes a plain pointer there.
std::unique_ptr<TSqlInfo> stmt(const QString &sql, const QList<TParam> &params = {})
{
    auto s = std::make_unique<TSqlInfo>(sql);
    for (const TParam &p : params)
        s->GetParams()->Add(p.Name, p.Value, p.IsExpression);
    return s;
}

// SQLite allows AUTOINCREMENT on an INTEGER PRIMARY KEY alone, so Serial has to be the primary key
// and ID is made unique by a constraint instead. Both tables have the same eight columns in the
// same order, and tests count on that number.
const char *SqliteTable = "CREATE TABLE t_probe (Serial INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "ID VARCHAR(38) NOT NULL UNIQUE, Name VARCHAR(200), Remark TEXT, Qty INTEGER, "
                          "Price REAL, Money REAL, Born DATETIME)";
// MariaDB wants an AUTO_INCREMENT column to be a key, hence UNIQUE on Serial. InnoDB is named
// because the rollback tests need a transactional engine, and DECIMAL keeps the money column
// exact.
const char *MariaTable = "CREATE TABLE t_probe (Serial INT NOT NULL AUTO_INCREMENT UNIQUE, "
                         "ID VARCHAR(38) NOT NULL PRIMARY KEY, Name VARCHAR(200), Remark TEXT, Qty INT, "
                         "Price DOUBLE, Money DECIMAL(18,4), Born DATETIME) ENGINE=InnoDB";

} // namespace

// Runs every test once per engine, each time on an empty t_probe. Tests may alter, drop or replace
// that table freely, since the next SetUp makes it again.
class DbExecTest : public ::testing::TestWithParam<TBackend>
{
protected:
    void SetUp() override
    {
        MHTEST_BACKEND_EXEC(GetParam(), pool, exec);
        // The drop clears whatever an earlier test left under this name, so the create cannot
        // clash with it. A fatal failure here makes the framework skip the test body.
        ASSERT_NE(exec->ExecSql(*stmt("DROP TABLE IF EXISTS t_probe")), -1);
        ASSERT_NE(exec->ExecSql(*stmt(GetParam() == TBackend::Sqlite ? SqliteTable : MariaTable)), -1);
    }

    // Goes through the same packet a caller receives: OpenQuery fills a QVariant and SetData loads
    // it. A refused select raises out of this helper, which the tests that expect a failure use.
    TClientDataSet open(const QString &sql, const QList<TParam> &params = {})
    {
        QVariant data;
        exec->OpenQuery(*stmt(sql, params), data);
        TClientDataSet ds;
        ds.SetData(data);
        return ds;
    }

    // The text is the same on every call, so after the first one a connection runs its kept
    // prepared statement with new values. Gives 1 for a stored row and raises 302 when the
    // database refuses it.
    int insert(const QString &id, const QVariant &name)
    {
        return exec->ExecSql(
            *stmt("insert into t_probe (ID, Name) values (:ID, :Name)", {{":ID", id}, {":Name", name}}));
    }

    int rowCount() { return int(open("select count(*) from t_probe").FieldValue(0).toLongLong()); }

    std::shared_ptr<IReservoir> pool;
    std::shared_ptr<IDBExec> exec;
};

// A NULL and an empty text must stay different all the way through binding, storing and reading,
// and each column must keep its name and type.
TEST_P(DbExecTest, QueryKeepsNamesTypesAndNullApartFromEmptyText)
{
    const QDateTime born(QDate(2024, 2, 29), QTime(13, 5, 9));
    ASSERT_EQ(exec->ExecSql(*stmt("insert into t_probe (ID, Name, Remark, Qty, Price, Money, Born) values "
                                  "(:ID, :Name, :Remark, :Qty, :Price, :Money, :Born)",
                                  {{":ID", "{1}"},
                                   {":Name", "有值"},
                                   {":Remark", "备注"},
                                   {":Qty", 7},
                                   {":Price", 2.5},
                                   {":Money", QVariant::fromValue(TCurrency::FromString("12345678.1234"))},
                                   {":Born", born}})),
              1);
    // Names two columns only, so the other five asked for below are NULL in this row while Name is
    // an empty text.
    ASSERT_EQ(insert("{2}", QString("")), 1);

    TClientDataSet ds = open("select ID, Name, Remark, Qty, Price, Money, Born from t_probe order by ID");
    const QStringList names{"ID", "Name", "Remark", "Qty", "Price", "Money", "Born"};
    ASSERT_EQ(ds.FieldCount(), names.size());
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(ds.FieldDef(i).Name, names.at(i));
    EXPECT_EQ(ds.FieldDef(0).DataType, ftString);
    // The engines may report an integer column in either width; both are accepted because callers
    // read it through AsInteger.
    EXPECT_THAT(ds.FieldDef(3).DataType, ::testing::AnyOf(ftInteger, ftLargeint));
    EXPECT_EQ(ds.FieldDef(4).DataType, ftFloat);
    EXPECT_EQ(ds.FieldDef(6).DataType, ftDateTime);
    ASSERT_EQ(ds.RecordCount(), 2);

    ds.First();
    EXPECT_EQ(ds.AsString("Name"), "有值");
    EXPECT_EQ(ds.AsInteger("Qty"), 7);
    EXPECT_EQ(ds.AsFloat("Price"), 2.5);
    // The amount was bound as its decimal text, so all four decimals must come back, both from
    // MariaDB's DECIMAL and from SQLite's REAL.
    EXPECT_EQ(ds.AsCurrency("Money"), TCurrency::FromString("12345678.1234"));
    EXPECT_EQ(ds.FieldValue("Born").toDateTime(), born);

    ds.Next();
    EXPECT_FALSE(ds.IsNull("Name"));
    EXPECT_EQ(ds.FieldValue("Name"), QString(""));
    for (const char *f : {"Remark", "Qty", "Price", "Money", "Born"})
        EXPECT_TRUE(ds.IsNull(f)) << f;

    // Without rows the columns and their types are still there.
    TClientDataSet none = open("select ID, Born from t_probe where 1 = 0");
    ASSERT_EQ(none.FieldCount(), 2);
    EXPECT_EQ(none.FieldDef(1).DataType, ftDateTime);
    EXPECT_EQ(none.RecordCount(), 0);
}

// The schema's declarations on each engine: money, a date-time and a text.
TEST_P(DbExecTest, ColumnsReadBackTypedAsTheSchemaDeclaresThemOnBothEngines)
{
    const bool sqlite = GetParam() == TBackend::Sqlite;
    // The SQLite types come from SqliteColumnDeclaration instead of being written out here, so the
    // test follows the declarations that helper gives.
    const QString ddl =
        sqlite ? QStringLiteral("CREATE TABLE t_typed (ID VARCHAR(38), Amount %1, Due %2, Note %3)")
                     .arg(SqliteColumnDeclaration(7, 2), SqliteColumnDeclaration(11, 0),
                          SqliteColumnDeclaration(16, 0))
               : QStringLiteral("CREATE TABLE t_typed (ID VARCHAR(38), Amount DECIMAL(24,2), Due datetime, "
                                "Note text) ENGINE=InnoDB");
    // SetUp drops t_probe alone, so this test has to clear its own table before making it.
    ASSERT_NE(exec->ExecSql(*stmt("DROP TABLE IF EXISTS t_typed")), -1);
    ASSERT_NE(exec->ExecSql(*stmt(ddl)), -1);
    // A double sum as a form might hand it over: SQLite stores 0.30000000000000004 in the REAL column.
    ASSERT_EQ(exec->ExecSql(*stmt("insert into t_typed values (:ID, :Amount, :Due, :Note)",
                                  {{":ID", "a"},
                                   {":Amount", 0.1 + 0.2},
                                   {":Due", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))},
                                   {":Note", QString("")}})),
              1);
    // Row 'b' has nothing but its ID; its three NULL columns are what the isValid checks below
    // read.
    ASSERT_EQ(exec->ExecSql(*stmt("insert into t_typed (ID) values ('b')")), 1);

    QVariant data;
    exec->OpenQuery(*stmt("select Amount, Due, Note from t_typed order by ID"), data);
    TClientDataSet ds;
    ds.SetData(data);
    EXPECT_EQ(ds.FieldDef(0).DataType, ftCurrency);
    EXPECT_EQ(ds.FieldDef(1).DataType, ftDateTime);
    EXPECT_THAT(ds.FieldDef(2).DataType, ::testing::AnyOf(ftString, ftMemo));
    ASSERT_EQ(ds.RecordCount(), 2);
    // Money is the fixed-point value on both engines, never a double.
    EXPECT_EQ(ds.RowValue(0, 0).metaType(), QMetaType::fromType<TCurrency>());
    // 0.1 + 0.2 is slightly above 0.3 as a double. DECIMAL(24,2) rounds it when storing, while
    // SQLite keeps the excess, so there the rounding has to happen on reading.
    EXPECT_EQ(ds.RowValue(0, 0).value<TCurrency>(), TCurrency::FromString("0.3"));
    EXPECT_EQ(ds.RowValue(0, 1).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));
    EXPECT_EQ(ds.RowValue(0, 2), QVariant(QString("")));
    for (int c = 0; c < 3; ++c)
        EXPECT_FALSE(ds.RowValue(1, c).isValid()) << c;

    // The packet a local session hands over reads the same as the one that crosses the wire.
    TClientDataSet wire;
    // Encodes the dataset to bytes and parses them again, so anything CBOR cannot carry as it is
    // would show up here, not just a difference between two objects in memory.
    wire.FromCbor(QCborValue::fromCbor(ds.ToCbor().toCbor()));
    ASSERT_EQ(wire.FieldCount(), ds.FieldCount());
    for (int c = 0; c < ds.FieldCount(); ++c) {
        EXPECT_EQ(wire.FieldDef(c).DataType, ds.FieldDef(c).DataType) << c;
        for (int r = 0; r < ds.RecordCount(); ++r) {
            // The type is compared on its own because QVariant finds numbers of different types
            // equal when their values are: an int 7 equals a long long 7.
            EXPECT_EQ(wire.RowValue(r, c).metaType(), ds.RowValue(r, c).metaType()) << r << ':' << c;
            EXPECT_EQ(wire.RowValue(r, c), ds.RowValue(r, c)) << r << ':' << c;
        }
    }
}

// The lines of a bill: one insert text many times (MariaDB sends them as one statement of many rows).
TEST_P(DbExecTest, ManyRowsOfOneInsertAreEachStoredOnceOrNotAtAll)
{
    // Builds 120 inserts of one text, with odd spacing and letter case that the single-row pattern
    // must still accept. With three values a row the limit is 20000 / 3 = 6666 rows, so they fit
    // in one statement where the engine joins them.
    TSqlInfoList list;
    for (int i = 0; i < 120; ++i) {
        auto *s = new TSqlInfo(" Insert Into  t_probe (ID,Name,Qty) values (:ID,:Name,:Qty)");
        s->GetParams()->Add(":ID", QStringLiteral("{%1}").arg(i));
        // Every seventh name is NULL, so a value that slipped into a neighbouring row or column
        // would be noticed.
        s->GetParams()->Add(":Name", i % 7 == 0 ? QVariant() : QVariant(QStringLiteral("行%1").arg(i)));
        s->GetParams()->Add(":Qty", i);
        list.Add(s);
    }
    // Has a different text, so it ends the run of inserts and must execute after them: it finds
    // {5} only if the rows are already there.
    list.Add(stmt("update t_probe set Qty = Qty + 1000 where ID = :ID", {{":ID", "{5}"}}).release());
    ASSERT_EQ(exec->ExecTransaction(list), 1);
    EXPECT_EQ(rowCount(), 120);
    TClientDataSet ds = open("select ID, Name, Qty from t_probe order by Qty");
    ASSERT_EQ(ds.RecordCount(), 120);
    for (int r = 0; r < 119; ++r) {
        // The update moved row 5 to Qty 1005, the last place in the order. Rows 0 to 4 therefore
        // match their index, and from there on the index is one ahead: r = 5 is {6} and r = 118 is
        // {119}.
        const int i = r < 5 ? r : r + 1;
        EXPECT_EQ(ds.RowValue(r, 0).toString(), QStringLiteral("{%1}").arg(i));
        EXPECT_EQ(ds.RowValue(r, 1).isValid(), i % 7 != 0) << i;
        EXPECT_EQ(ds.RowValue(r, 2).toLongLong(), i);
    }
    EXPECT_EQ(ds.RowValue(119, 2).toLongLong(), 1005);

    // A row that clashes among them leaves none of the list behind.
    TSqlInfoList clash;
    // {3} is already stored, so the third of the four inserts breaks the unique ID. {200} and
    // {201} come before it and must vanish as well, whether the rows travel together or one by
    // one.
    for (const char *id : {"{200}", "{201}", "{3}", "{202}"})
        clash.Add(stmt(" Insert Into  t_probe (ID,Name,Qty) values (:ID,:Name,:Qty)",
                       {{":ID", id}, {":Name", "x"}, {":Qty", 1}})
                      .release());
    EXPECT_THROW(exec->ExecTransaction(clash), TMhRegError);
    EXPECT_EQ(rowCount(), 120);
}

// A write kept prepared on the connection still runs after the table changed.
TEST_P(DbExecTest, AKeptWriteRunsAgainAfterTheTableChanged)
{
    // The first insert prepares the statement and leaves it in the connection's cache; the inserts
    // after the schema changes use the same text and so find the kept one.
    ASSERT_EQ(insert("{1}", "a"), 1);
    ASSERT_NE(exec->ExecSql(*stmt("ALTER TABLE t_probe ADD COLUMN Extra VARCHAR(10)")), -1);
    ASSERT_EQ(insert("{2}", "b"), 1);
    ASSERT_NE(exec->ExecSql(*stmt("DROP TABLE t_probe")), -1);
    // With the table gone the kept statement has to fail as a refused write, and that failure must
    // not spoil the insert that follows once the table exists again.
    EXPECT_THROW(insert("{3}", "c"), TMhRegError);
    ASSERT_NE(exec->ExecSql(*stmt(GetParam() == TBackend::Sqlite ? SqliteTable : MariaTable)), -1);
    EXPECT_EQ(insert("{4}", "d"), 1);
    // {1} and {2} went with the dropped table, and {3} was refused, which leaves {4}.
    EXPECT_EQ(rowCount(), 1);
}

// One select read again and again (kept prepared where the engine allows) reads the values bound to
// this run and the table as it is now, whichever connection changed it: a stale statement would give
// the row of an earlier value, miss a column or cut a longer value short.
TEST_P(DbExecTest, ASelectReadAgainReadsItsValuesAndTheTableAsTheyAreNow)
{
    // "select *" is used on purpose: its columns depend on the table at the time of the run, so a
    // statement prepared for an older table shows itself in the field count.
    const QString read = "select * from t_probe where ID = :ID";
    const QString longText(250, u'长');
    ASSERT_EQ(insert("{1}", "a"), 1);
    ASSERT_EQ(insert("{2}", "b"), 1);
    // One step of a sequence: the cases run in order on the same table, and each starts from what
    // the earlier ones left. Moving or removing one changes the field counts of those after it.
    struct TCase {
        const char *what;
        QStringList change; // run first, on another connection or on this one
        bool otherConnection;
        QString id;
        QString column;
        QVariant expected; // invalid: no row
        int fields;        // 0: the read fails
    };
    const bool sqlite = GetParam() == TBackend::Sqlite;
    // The counts follow the table: 8 columns at first, 9 with Extra, 10 with Extra2, then 2 once
    // it is made again with ID and Name. The long texts replace short or absent values, so a
    // buffer sized by an earlier run would cut them.
    const QList<TCase> cases = {
        {"first read", {}, false, "{1}", "Name", "a", 8},
        {"another value bound", {}, false, "{2}", "Name", "b", 8},
        {"no row", {}, false, "{3}", QString(), QVariant(), 8},
        {"a column added elsewhere",
         {"ALTER TABLE t_probe ADD COLUMN Extra VARCHAR(300)",
          "UPDATE t_probe SET Extra = '" + longText + "' WHERE ID = '{1}'"},
         true,
         "{1}",
         "Extra",
         longText,
         9},
        {"a column added here",
         {"ALTER TABLE t_probe ADD COLUMN Extra2 INTEGER"},
         false,
         "{1}",
         "Extra",
         longText,
         10},
        {"a longer value elsewhere",
         {"UPDATE t_probe SET Name = '" + QString(200, u'名') + "' WHERE ID = '{2}'"},
         true,
         "{2}",
         "Name",
         QString(200, u'名'),
         10},
        {"the table gone", {"DROP TABLE t_probe"}, true, "{1}", "Name", QVariant(), 0},
        {"the table made again, other columns",
         {sqlite ? "CREATE TABLE t_probe (ID VARCHAR(38), Name VARCHAR(10))"
                 : "CREATE TABLE t_probe (ID VARCHAR(38), Name VARCHAR(10)) ENGINE=InnoDB",
          "INSERT INTO t_probe (ID, Name) VALUES ('{1}', 'c')"},
         true,
         "{1}",
         "Name",
         "c",
         2},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        const auto change = [&] {
            // The catch is needed because this may run on another thread, where an exception that
            // escapes ends the whole process instead of failing the test.
            try {
                for (const QString &sql : c.change)
                    exec->ExecSql(*stmt(sql));
            } catch (const TMhRegError &e) {
                ADD_FAILURE() << e.Message().toStdString();
            }
        };
        if (c.otherConnection) {
            std::thread other(change); // every thread runs on a connection of its own
            // Joined at once, so the change is complete before the read, and the lambda's
            // references to this loop's variables stay valid.
            other.join();
        } else {
            change();
        }
        if (c.fields == 0) {
            // A kept select must report the missing table instead of giving rows of the dropped
            // one.
            EXPECT_THROW(open(read, {{":ID", c.id}}), TMhRegError);
            continue;
        }
        const TClientDataSet ds = open(read, {{":ID", c.id}});
        EXPECT_EQ(ds.FieldCount(), c.fields);
        if (!c.expected.isValid()) {
            EXPECT_EQ(ds.RecordCount(), 0);
            continue;
        }
        ASSERT_EQ(ds.RecordCount(), 1);
        EXPECT_EQ(ds.AsString(c.column), c.expected.toString());
        // Checks the key too: a column read from the right place in the wrong row would pass the
        // check before it.
        EXPECT_EQ(ds.AsString("ID"), c.id);
    }
}

TEST_P(DbExecTest, PlaceholderIsBoundAtEveryOccurrenceButNotInLiterals)
{
    // The first two placeholders differ in letter case and share one parameter. The other two sit
    // inside literals; in 'It''s :v' the doubled quote does not end the literal, so the text after
    // it is still skipped.
    TClientDataSet ds = open("select :v as a, :V as b, ' :v ' as c, 'It''s :v' as d", {{":v", "x"}});
    EXPECT_EQ(ds.AsString("a"), "x");
    EXPECT_EQ(ds.AsString("b"), "x");
    EXPECT_EQ(ds.AsString("c"), " :v ");
    EXPECT_EQ(ds.AsString("d"), "It's :v");

    // :Name and :name are two placeholders for one parameter. The second finds no next parameter
    // in the list, so it is looked up by name and bound again.
    ASSERT_EQ(exec->ExecSql(*stmt("insert into t_probe (ID, Name, Remark) values (:ID, :Name, :name)",
                                  {{":ID", "{1}"}, {":Name", "twice"}})),
              1);
    TClientDataSet row = open("select Name, Remark from t_probe where ID = :id", {{":ID", "{1}"}});
    EXPECT_EQ(row.AsString("Name"), "twice");
    EXPECT_EQ(row.AsString("Remark"), "twice");
}

// A name problem has to raise with the offending name in brackets, exactly as given, spaces
// included, so the padded copy reads "[:a ]".
TEST_P(DbExecTest, ParameterNameProblemsRaise305WithTheName)
{
    struct TCase {
        const char *what;
        QStringList names;
        QString message;
    };
    const QList<TCase> cases = {
        {"duplicate", {":a", ":a"}, "[:a]"},
        {"other letter case", {":a", ":A"}, "[:A]"},
        {"empty", {""}, "[]"},
        {"blank", {" "}, "[ ]"},
        {"padded copy", {":a", ":a "}, "[:a ]"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Both Add and ExecSql are inside the try: the list refuses an exact or differently cased
        // duplicate when it is added, while the padded copy gets in and is found when the
        // statement is bound.
        try {
            auto s = stmt("insert into t_probe (ID, Name) values (:a, 'p')");
            for (const QString &n : c.names)
                s->GetParams()->Add(n, "{1}");
            exec->ExecSql(*s);
            ADD_FAILURE() << "nothing raised";
        } catch (const TMhRegError &e) {
            EXPECT_EQ(e.Code(), 305);
            EXPECT_EQ(e.Kind(), 2);
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // None of the refused inserts may have reached the table.
    EXPECT_EQ(rowCount(), 0);
}

TEST_P(DbExecTest, PlaceholderNeedsABindableParameter)
{
    ASSERT_EQ(insert("{1}", "n"), 1);
    // The first list has no :Name at all; the second has it flagged as an expression, which counts
    // as missing for a placeholder. Both must name the placeholder in the message.
    const QList<QList<TParam>> unbound = {
        {{":ID", "{1}"}},
        {{":ID", "{1}"}, {":Name", "Name", 1}},
    };
    for (const QList<TParam> &params : unbound) {
        try {
            exec->ExecSql(*stmt("update t_probe set Name = :Name where ID = :ID", params));
            ADD_FAILURE() << "nothing raised";
        } catch (const TMhRegError &e) {
            EXPECT_TRUE(e.Message().contains("[:Name]")) << e.Message().toStdString();
        }
    }
    // An expression is already part of the compiled text; it is not bound.
    EXPECT_EQ(exec->ExecSql(*stmt("update t_probe set Qty = 41 where ID = :ID", {{":ID", "{1}"}})), 1);
    // The expression's text is already in the statement and no placeholder asks for it, so the
    // parameter is ignored and 41 becomes 42.
    EXPECT_EQ(exec->ExecSql(*stmt("update t_probe set Qty = Qty + 1 where ID = :ID",
                                  {{":ID", "{1}"}, {"Qty", "Qty + 1", 1}})),
              1);
    EXPECT_EQ(open("select Qty from t_probe").AsInteger("Qty"), 42);
}

TEST_P(DbExecTest, TextIsStoredExactlyAsTyped)
{
    // Each text holds something that could be mistaken for syntax or be lost in conversion:
    // quotes, a closing backslash, wildcards, a placeholder, comment marks, or characters that
    // take two UTF-16 units.
    const QStringList texts = {
        "客户名称：张三（测试）",
        "𠀀𪚥 beyond the basic plane",
        "O'Brien",
        "\"double\" and `tick`",
        "back\\slash \\' \\\\",
        "ends with \\",
        "50% _x_",
        ":Name inside a value",
        "-- not a comment /* nor this */",
    };
    for (int i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts.at(i).toStdString());
        const QString id = QString::number(i);
        ASSERT_EQ(insert(id, texts.at(i)), 1);
        // Looks the row up by the same text, so the value must survive binding in a comparison as
        // well as in an insert. Exactly one match also shows that % and _ are not treated as
        // wildcards.
        TClientDataSet ds = open("select ID, Name from t_probe where Name = :Name", {{":Name", texts.at(i)}});
        ASSERT_EQ(ds.RecordCount(), 1);
        EXPECT_EQ(ds.AsString("ID"), id);
        EXPECT_EQ(ds.AsString("Name"), texts.at(i));
    }
    // Literals in the text itself: backslashes are plain characters on both engines.
    TClientDataSet lit = open("select '沐禾 C:\\temp\\n' as p");
    EXPECT_EQ(lit.AsString("p"), "沐禾 C:\\temp\\n");
}

// A write returns how many rows its condition matched, and raises when the database refuses it.
// MariaDB by default counts changed rows only, so the check with an unchanged value depends on how
// its connection is set up.
TEST_P(DbExecTest, ExecSqlGivesRowsMatchedOrRaisesTheDatabasesReason)
{
    ASSERT_EQ(insert("{1}", "a"), 1);
    ASSERT_EQ(insert("{2}", "a"), 1);
    // The condition is pasted into the text while the name is bound, so each call is a statement
    // of its own with one parameter.
    const auto update = [&](const QString &name, const QString &where) {
        return exec->ExecSql(*stmt("update t_probe set Name = :Name where " + where, {{":Name", name}}));
    };
    EXPECT_EQ(update("b", "ID = 'none'"), 0);
    // Rows whose value does not change still count: callers read 0 as "not saved".
    EXPECT_EQ(update("a", "ID = '{1}'"), 1);
    // Two rows match because the update before it wrote the value that was already there.
    EXPECT_EQ(update("c", "Name = 'a'"), 2);
    for (const auto &[what, write] :
         {std::pair<const char *, std::function<int()>>{
              "no table", [&] { return exec->ExecSql(*stmt("update no_such_table set x = 1")); }},
          {"duplicate key", [&] { return insert("{1}", "duplicate key"); }}}) {
        // The engines word a duplicate differently: MariaDB quotes the value, SQLite names the
        // column. The message check below therefore accepts either, besides the missing table's
        // name.
        SCOPED_TRACE(what);
        try {
            write();
            ADD_FAILURE() << "a refused write was reported as done";
        } catch (const TMhRegError &e) {
            EXPECT_EQ(e.Code(), 302);
            // The database's own words, so the user sees why.
            EXPECT_TRUE(e.Message().contains("no_such_table") || e.Message().contains("{1}") ||
                        e.Message().contains("t_probe.ID"))
                << e.Message().toStdString();
        }
    }
    // Two rows are left: the refused duplicate added nothing.
    EXPECT_EQ(exec->ExecSql(*stmt("delete from t_probe")), 2);
}

// MinRowsAffected turns an update that matches nothing into a conflict, which must undo the
// statements before it as well.
TEST_P(DbExecTest, AStatementThatChangesTooFewRowsUndoesItsTransaction)
{
    TSqlInfoList list;
    list.Add(stmt("insert into t_probe (ID, Name) values ('{A}', '甲')").release());
    // The insert stored another name, so this condition matches 0 rows where 1 is needed. The
    // minimum is set before release(), after which the pointer is empty.
    auto guarded = stmt("update t_probe set Name = '乙' where ID = '{A}' and Name = '已变'");
    guarded->SetMinRowsAffected(1);
    list.Add(guarded.release());
    try {
        exec->ExecTransaction(list);
        ADD_FAILURE() << "the batch was reported as done";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 302);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("已被其他用户修改"))) << e.what();
    }
    EXPECT_EQ(rowCount(), 0);

    TSqlInfoList matching;
    matching.Add(stmt("insert into t_probe (ID, Name) values ('{A}', '甲')").release());
    // The same list with the name that was really stored: 1 row matches, the minimum is met and
    // the transaction commits.
    auto met = stmt("update t_probe set Name = '乙' where ID = '{A}' and Name = '甲'");
    met->SetMinRowsAffected(1);
    matching.Add(met.release());
    EXPECT_EQ(exec->ExecTransaction(matching), 1);
    EXPECT_EQ(rowCount(), 1);
}

// The failing statement comes last, after three that succeed on their own, so leftovers would be
// seen whether the list stops while binding or while running.
TEST_P(DbExecTest, TransactionLeavesNothingOfAFailedBatch)
{
    struct TCase {
        const char *what;
        QString failing;
        QList<TParam> params;
        // Tells the two moments of failure apart: 302 comes from the database during the
        // transaction, 1 from binding, before a connection is locked.
        int code;
    };
    const QList<TCase> cases = {
        {"duplicate key", "insert into t_probe (ID, Name) values (:ID, 'again')", {{":ID", "{A}"}}, 302},
        {"bad statement", "insert into no_such_table (ID) values ('x')", {}, 302},
        {"unbound placeholder", "insert into t_probe (ID, Name) values (:ID, :Name)", {{":ID", "{C}"}}, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        TSqlInfoList list;
        list.Add(stmt("insert into t_probe (ID, Name) values (:ID, '甲')", {{":ID", "{A}"}}).release());
        list.Add(stmt("update t_probe set Name = '乙' where ID = '{A}'").release());
        list.Add(stmt("insert into t_probe (ID, Name) values ('{B}', '丙')").release());
        list.Add(stmt(c.failing, c.params).release());
        try {
            exec->ExecTransaction(list);
            ADD_FAILURE() << "the batch was reported as done";
        } catch (const TMhRegError &e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_FALSE(e.Message().isEmpty());
        }
        // Also prepares the next case, whose first insert uses {A} again and would clash with a
        // leftover row.
        EXPECT_EQ(rowCount(), 0);
    }

    // The same three statements without the failing one, to show that it alone was the cause
    // above.
    TSqlInfoList good;
    good.Add(stmt("insert into t_probe (ID, Name) values (:ID, '甲')", {{":ID", "{A}"}}).release());
    good.Add(stmt("update t_probe set Name = '乙' where ID = '{A}'").release());
    good.Add(stmt("insert into t_probe (ID, Name) values ('{B}', '丙')").release());
    EXPECT_EQ(exec->ExecTransaction(good), 1);
    TClientDataSet ds = open("select Name from t_probe order by ID");
    ASSERT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.AsString("Name"), "乙");
}

// Compares the database's clock with this machine's, so both must agree on time and time zone to
// within about a second.
TEST_P(DbExecTest, ServerTimeIsTheDatabaseClockNow)
{
    // The server's time comes in whole seconds: 10:00:00.900 is read as 10:00:00, earlier than the
    // moment before the call. The second taken off here covers that.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QDateTime server = exec->GetServerTime();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    EXPECT_TRUE(server.isValid());
    EXPECT_LE(before, server);
    EXPECT_GE(after, server);
}

// Both engines must give MySQL's results for these functions, including NULL for a text that is no
// date.
TEST_P(DbExecTest, DateFunctionsGiveMySqlAnswers)
{
    struct TRow {
        QVariant date;
        QVariantList expected; // to_days, day, month, year, week
    };
    const QVariant null;
    // week counts from the year's first Sunday, with 0 for the days before it. 2017-01-01 is a
    // Sunday and gives 1; 2024-01-01 is a Monday and gives 0. 2012 began on a Sunday, so its last
    // day falls in week 53. Single-digit months, slashes, bare digits and a bound date-time must
    // all be read as dates.
    const QList<TRow> rows = {
        {"2007-10-07", {733321, 7, 10, 2007, 40}},
        {"2000-01-01", {730485, 1, 1, 2000, 0}},
        {"2023-12-31 23:59:59", {739250, 31, 12, 2023, 53}},
        {"2024-01-01 00:00:00", {739251, 1, 1, 2024, 0}},
        {QDateTime(QDate(2024, 2, 29), QTime(13, 5, 9)), {739310, 29, 2, 2024, 8}},
        {"2022-01-02", {738522, 2, 1, 2022, 1}},
        {"2017-01-01", {736695, 1, 1, 2017, 1}},
        {"2012-12-31", {735233, 31, 12, 2012, 53}},
        {"1999-12-31", {730484, 31, 12, 1999, 52}},
        {"2009-4-15", {733877, 15, 4, 2009, 15}},
        {"2021/03/04", {738218, 4, 3, 2021, 9}},
        {"20240105", {739255, 5, 1, 2024, 0}},
        {"not a date", {null, null, null, null, null}},
        {null, {null, null, null, null, null}},
    };
    for (const TRow &r : rows) {
        SCOPED_TRACE(r.date.toString().toStdString());
        // One parameter fills five placeholders; the column alias d has no colon and is left
        // alone.
        TClientDataSet ds = open("select to_days(:d) as a, day(:d) as b, month(:d) as c, year(:d) as d, "
                                 "week(:d) as e",
                                 {{":d", r.date}});
        ASSERT_EQ(ds.RecordCount(), 1);
        for (int i = 0; i < r.expected.size(); ++i) {
            // An invalid expected value stands for NULL, which is checked apart because toLongLong
            // would turn it into 0.
            if (r.expected.at(i).isValid())
                EXPECT_EQ(ds.FieldValue(i).toLongLong(), r.expected.at(i).toLongLong()) << "column " << i;
            else
                EXPECT_FALSE(ds.FieldValue(i).isValid()) << "column " << i;
        }
    }
    // now() is the current local date-time on both engines.
    const QDateTime before = QDateTime::currentDateTime();
    // now() must fall on the day of one of two moments 2 seconds apart, or between them. It
    // cancels out of a + b, leaving the days from before to after: 0 as a rule, 1 when midnight
    // lies between, as from 23:59:59 to 00:00:01.
    TClientDataSet today =
        open("select to_days(now()) - to_days(:before) as a, to_days(:after) - to_days(now()) as b",
             {{":before", before}, {":after", before.addSecs(2)}});
    EXPECT_GE(today.AsInteger("a"), 0);
    EXPECT_GE(today.AsInteger("b"), 0);
    EXPECT_EQ(today.AsInteger("a") + today.AsInteger("b"), before.daysTo(before.addSecs(2)));
}

// A value longer than its column is refused on the server, never stored cut short.
TEST_P(DbExecTest, TooLongATextIsRefusedNotCut)
{
    // Holds either the row count or the negated error code, so one variable tells a stored row (1)
    // from a refusal (-302).
    int written = 0;
    try {
        // One character more than the 200 that Name is declared with.
        written = insert("{L}", QString(201, QLatin1Char('x')));
    } catch (const TMhRegError &e) {
        written = -e.Code();
    }
    // MariaDB refuses the value only in strict SQL mode; otherwise it would cut the text and give
    // a warning. SQLite does not enforce the length in VARCHAR(200).
    if (GetParam() == TBackend::Maria) {
        EXPECT_EQ(written, -302);
        EXPECT_EQ(rowCount(), 0);
    } else {
        // SQLite keeps every value whole.
        EXPECT_EQ(written, 1);
        EXPECT_EQ(open("select Name from t_probe where ID = '{L}'").AsString("Name").size(), 201);
    }
}

// A row written on another thread's connection must be visible here once that thread is done.
TEST_P(DbExecTest, EveryThreadRunsOnItsOwnConnection)
{
    // Starts at -1, which no successful insert returns, so a worker that never got as far as
    // storing its result is noticed.
    int inserted = -1;
    std::thread worker([&] { inserted = insert("{T}", "from a worker"); });
    worker.join();
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(open("select Name from t_probe where ID = '{T}'").AsString("Name"), "from a worker");
}

INSTANTIATE_TEST_SUITE_P(Engines, DbExecTest, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         backendName);

// The pool checks an idle connection only after a while; a statement that finds the session gone fails,
// and the one after it runs on a new session.
TEST(MariaDbExec, AfterTheServerDropsTheSessionOnlyOneStatementFails)
{
    mhtest::ServerInfo info;
    MHTEST_REQUIRE_SERVER("mariadb", info);
    const TConnectionTemplate t = mariaTemplate(info);
    const std::shared_ptr<IReservoir> pool = newPool(t, dbtMySql);
    ASSERT_TRUE(pool);
    std::shared_ptr<IDBExec> exec;
    dh_GetLocalDBExec(exec, pool);
    // connection_id() is the server's number for the session, so two calls with different answers
    // ran on different sessions.
    const auto sessionId = [&] {
        QVariant data;
        exec->OpenQuery(*stmt("select connection_id() as Id"), data);
        TClientDataSet ds;
        ds.SetData(data);
        return ds.FieldValue(0).toLongLong();
    };
    const qint64 first = sessionId();
    // The session is ended from outside, so the pool still takes its connection for a live one.
    // The next read fails and closes it, and the read after that gets a new session.
    ASSERT_TRUE(mhtest::killMariaSession(first));
    EXPECT_THROW(sessionId(), TMhRegError);
    const qint64 second = sessionId();
    EXPECT_NE(second, first);

    ASSERT_TRUE(mhtest::killMariaSession(second));
    TSqlInfoList list;
    list.Add(stmt("select 1").release());
    EXPECT_THROW(exec->ExecTransaction(list), TMhRegError);
    EXPECT_EQ(exec->ExecSql(*stmt("do 1")), 0);
}

// Several programs on one stand-alone file: each opens its own connections (its own pool here).
class SharedFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Kept in the fixture so a test can open more pools on the same file, each standing for
        // another program.
        tmpl = sqliteTemplate();
        pool = newPool(tmpl, dbtLocal);
        ASSERT_TRUE(pool);
        dh_GetLocalDBExec(exec, pool);
        // There is no drop first, so the template must lead to a database without t_probe;
        // otherwise the create raises.
        exec->ExecSql(*stmt(SqliteTable));
    }

    TConnectionTemplate tmpl;
    std::shared_ptr<IReservoir> pool;
    std::shared_ptr<IDBExec> exec;
};

TEST_F(SharedFileTest, ReadersAndWritersShareTheFileInWalMode)
{
    QVariant data;
    // WAL is the journal mode in which SQLite readers and a writer do not block each other, and
    // the load below relies on it.
    exec->OpenQuery(*stmt("PRAGMA journal_mode"), data);
    TClientDataSet ds;
    ds.SetData(data);
    EXPECT_EQ(ds.FieldValue(0).toString().toLower(), "wal");

    constexpr int Writers = 6;
    constexpr int Batches = 40;
    // Sized before the threads start, with one slot for each writer, so they can store their
    // messages without a lock.
    std::vector<std::string> errors(Writers);
    {
        std::vector<std::thread> writers;
        for (int w = 0; w < Writers; ++w)
            writers.emplace_back([&, w] {
                // A pool for each thread, so the writers meet only in the file, as separate
                // programs would.
                const std::shared_ptr<IReservoir> own = newPool(tmpl, dbtLocal);
                std::shared_ptr<IDBExec> e;
                dh_GetLocalDBExec(e, own);
                try {
                    for (int b = 0; b < Batches; ++b) {
                        TSqlInfoList list;
                        // The IDs combine writer and batch, such as {2-17}, so no two batches
                        // clash on the unique ID and any error comes from sharing the file.
                        list.Add(stmt("insert into t_probe (ID, Qty) values (:ID, 1)",
                                      {{":ID", QString("{%1-%2}").arg(w).arg(b)}})
                                     .release());
                        list.Add(stmt("update t_probe set Qty = Qty + 1 where ID = :ID",
                                      {{":ID", QString("{%1-%2}").arg(w).arg(b)}})
                                     .release());
                        e->ExecTransaction(list);
                        QVariant rows;
                        // The count itself is not checked, since other writers change it all the
                        // time; what matters is that reading succeeds while they write.
                        e->OpenQuery(*stmt("select count(*) from t_probe"), rows);
                    }
                } catch (const std::exception &x) {
                    // An exception may not leave a thread, so its text is kept and compared after
                    // the joins. That writer's remaining batches are not run.
                    errors[w] = x.what();
                }
            });
        for (std::thread &t : writers)
            t.join();
    }
    for (const std::string &e : errors)
        EXPECT_EQ(e, "");
    exec->OpenQuery(*stmt("select count(*), sum(Qty) from t_probe"), data);
    ds.SetData(data);
    // 6 writers with 40 batches each give 240 rows. Each row is inserted with 1 and raised by 1,
    // so the sum is 480; a lower sum would mean that half of a batch was lost.
    EXPECT_EQ(ds.FieldValue(0).toInt(), Writers * Batches);
    EXPECT_EQ(ds.FieldValue(1).toInt(), 2 * Writers * Batches);
}

// A writer that holds the file longer than the busy timeout: the waiting transaction starts again and
// goes through once the file is free, instead of failing "database is locked".
TEST_F(SharedFileTest, ATransactionKeptWaitingPastTheTimeoutIsTriedAgain)
{
    std::atomic<bool> holding{false};
    std::thread other([&] {
        const std::shared_ptr<IReservoir> own = newPool(tmpl, dbtLocal);
        const TConnectionLock lock(*own);
        QSqlQuery q(static_cast<TAdoConnection *>(lock.Connection())->Database());
        // Takes the file's write lock at once; a plain BEGIN would wait for the first write to
        // take it.
        q.exec("BEGIN IMMEDIATE");
        q.exec("insert into t_probe (ID, Qty) values ('{held}', 1)");
        // Set after the lock and the insert were asked for, so the main thread does not start its
        // own transaction before them.
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(6500));
        q.exec("COMMIT");
    });
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    TSqlInfoList list;
    list.Add(stmt("insert into t_probe (ID, Qty) values ('{waited}', 2)").release());
    EXPECT_NO_THROW(exec->ExecTransaction(list));
    // Joined before counting, so the other thread's COMMIT has been issued and {held} can be
    // counted along with {waited}.
    other.join();
    QVariant data;
    exec->OpenQuery(*stmt("select count(*) from t_probe"), data);
    TClientDataSet ds;
    ds.SetData(data);
    EXPECT_EQ(ds.FieldValue(0).toInt(), 2);
}
