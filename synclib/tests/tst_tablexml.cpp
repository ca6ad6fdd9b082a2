/*
 * Runs the exported synclib functions on SQLite and MariaDB and expects the same table document
 * and the same upload results from both. The fixture logs in a fake session for the engine under
 * test and keeps its executor, with which the tests create tables and look at rows behind the
 * library's back. Separate tests cover sessions without a usable database or pool and the
 * splitting of field lists.
 */
#include "tstSyncSession.h"

#include "mhDataSet.h"
#include "mhGbk.h"
#include "synclib.h"
#include "tstXmlText.h"
#include "uDbIdentifier.h"
#include "uTableXml.h"
#include "umhInfo.h"

#include <gmock/gmock.h>

using tstxml::children;

namespace
{

// One column declared in each engine's own words, with the code and size that both must yield.
struct TColumnCase {
    const char *Name;
    const char *Sqlite;
    const char *Maria;
    int DataType;
    int Size;
};

// The order counts, as the test compares the document's columns with this list by position. Size
// is the length for text and the scale for numbers with decimals: VARCHAR(38) gives 38,
// decimal(24,4) gives 4.
const TColumnCase ColumnCases[] = {
    {"Serial", "INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT", "int(10) unsigned NOT NULL AUTO_INCREMENT", 14,
     0},
    {"Name", "VARCHAR(38)", "varchar(38)", 1, 38},
    {"Qty", "INTEGER", "int(11)", 3, 0},
    {"Flag", "BOOLEAN", "tinyint(3) unsigned", 5, 0},
    {"Ratio", "DOUBLE(24,3)", "double(24,3)", 6, 3},
    {"Price", "MONEY REAL(24,4)", "decimal(24,4)", 7, 4},
    {"Born", "DATETIME", "datetime", 11, 0},
    {"Day", "DATE", "date", 9, 0},
    {"At", "TIME", "time", 10, 0},
    {"Remark", "TEXT", "text", 16, 0},
    {"Pic", "BLOB", "blob", 15, 0},
};

} // namespace

class TableXmlTest : public ::testing::TestWithParam<TBackend>
{
protected:
    void SetUp() override
    {
        TConnectionTemplate tmpl;
        MHTEST_BACKEND_TEMPLATE(GetParam(), tmpl);
        // The session must be installed before its executor is fetched on the next line.
        installSession(loginTypeOf(GetParam()), {{loginTypeOf(GetParam()), tmpl}});
        exec = mhtest::fakeSession().DbExec();
    }

    void TearDown() override { endSession(); }

    bool sqlite() const { return GetParam() == TBackend::Sqlite; }

    // The assertion leaves only this helper when it fails; the test that called it records the
    // failure and goes on.
    void run(const QString &text) { ASSERT_NE(exec->ExecSql(*sql(text)), -1) << text.toStdString(); }

    // Serial numbers its rows, ID is keyed and has a quoted default, C has a numeric default, (A, B) is
    // a plain index over two columns.
    void createKeyedTable()
    {
        // SQLite needs separate statements for the indexes, while MariaDB takes them inside CREATE
        // TABLE. The index names differ, so the tests compare fields and uniqueness, not names.
        if (sqlite()) {
            run("CREATE TABLE t_keys (Serial INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                "ID VARCHAR(38) NOT NULL DEFAULT 'O''B', A INTEGER, B VARCHAR(20), C INTEGER DEFAULT '7')");
            run("CREATE UNIQUE INDEX t_keys_0 ON t_keys (ID)");
            run("CREATE INDEX t_keys_1 ON t_keys (A, B)");
        } else {
            run("CREATE TABLE t_keys (Serial int(10) unsigned NOT NULL AUTO_INCREMENT, "
                "ID varchar(38) NOT NULL DEFAULT 'O''B', A int(11), B varchar(20), C int(11) DEFAULT '7', "
                "PRIMARY KEY (Serial), UNIQUE KEY Index_2 (ID), KEY Index_3 (A, B)) ENGINE=InnoDB");
        }
    }

    QDomDocument tableXml(const QString &name)
    {
        QDomDocument xml;
        cf_CreateDBTBxml(xml, name);
        return xml;
    }

    std::shared_ptr<IDBExec> exec;
};

TEST_P(TableXmlTest, EveryColumnTypeIsDescribedByItsCodeAndSize)
{
    QStringList columns;
    for (const TColumnCase &c : ColumnCases)
        columns.append(QString::fromLatin1(c.Name) + ' ' + (sqlite() ? c.Sqlite : c.Maria));
    // MariaDB accepts an AUTO_INCREMENT column only if it is a key; the SQLite declaration already
    // contains the primary key.
    if (!sqlite())
        columns.append("PRIMARY KEY (Serial)");
    run("CREATE TABLE t_types (" + columns.join(", ") + ")");

    const QDomDocument xml = tableXml("t_types");
    ASSERT_FALSE(xml.isNull());
    EXPECT_EQ(xml.documentElement().tagName(), "t_types");
    const QList<QDomElement> cols = children(TableXmlSection(xml, "Columns"));
    // Stops here on a different count, since the loop indexes ColumnCases by the document's
    // columns.
    ASSERT_EQ(cols.size(), qsizetype(std::size(ColumnCases)));
    for (qsizetype i = 0; i < cols.size(); ++i) {
        const TColumnCase &c = ColumnCases[i];
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(cols[i].tagName(), c.Name);
        EXPECT_EQ(cols[i].attribute("DataType").toInt(), c.DataType);
        EXPECT_EQ(cols[i].attribute("Size").toInt(), c.Size);
        // The attribute must be absent, not 0, on columns that do not number themselves.
        EXPECT_EQ(cols[i].hasAttribute("AutoInc"), c.DataType == 14);
    }
}

TEST_P(TableXmlTest, KeysNotNullAndDefaultsAreDescribed)
{
    createKeyedTable();
    const QDomDocument xml = tableXml("t_keys");
    ASSERT_FALSE(xml.isNull());
    EXPECT_THAT(mhgbk::writeXml(xml).toStdString(), ::testing::HasSubstr("encoding=\"GBK\""));

    QStringList sections;
    for (const QDomElement &e : children(xml.documentElement()))
        sections.append(e.tagName());
    // The sections are compared as a list, so their order is checked as well.
    EXPECT_EQ(sections, QStringList({"Columns", "Primarykeys", "Indexes"}));

    const QList<QDomElement> cols = children(TableXmlSection(xml, "Columns"));
    ASSERT_EQ(cols.size(), 5);
    EXPECT_EQ(cols[0].attribute("AutoInc"), "1");
    EXPECT_EQ(cols[0].attribute("IsNotNull"), "1");
    EXPECT_EQ(cols[1].attribute("IsNotNull"), "1");
    // The default was declared as 'O''B'; the document holds the plain value without SQL quoting.
    EXPECT_EQ(cols[1].attribute("DefaultValue"), "O'B");
    EXPECT_EQ(cols[2].attribute("IsNotNull"), "0");
    EXPECT_EQ(cols[2].attribute("DefaultValue"), "");
    // Declared as '7' in quotes on an integer column, and still described as a bare 7.
    EXPECT_EQ(cols[4].attribute("DefaultValue"), "7");
    for (int i = 1; i < cols.size(); ++i)
        EXPECT_FALSE(cols[i].hasAttribute("AutoInc")) << cols[i].tagName().toStdString();

    const QList<QDomElement> primary = children(TableXmlSection(xml, "Primarykeys"));
    ASSERT_EQ(primary.size(), 1);
    EXPECT_EQ(primary[0].tagName(), "PRIMARY");
    // On SQLite this key has no index of its own and is described from the column list instead.
    EXPECT_EQ(primary[0].attribute("FieldNames"), "Serial");
    EXPECT_EQ(primary[0].attribute("Unique"), "1");

    const QList<QDomElement> indexes = children(TableXmlSection(xml, "Indexes"));
    ASSERT_EQ(indexes.size(), 2);
    EXPECT_EQ(indexes[0].attribute("FieldNames"), "ID");
    EXPECT_EQ(indexes[0].attribute("Unique"), "1");
    // The order of the fields is that of the index; a two-column key remains one entry.
    EXPECT_EQ(indexes[1].attribute("FieldNames"), "A,B");
    EXPECT_EQ(indexes[1].attribute("Unique"), "0");
}

TEST_P(TableXmlTest, MissingTableGivesNoDocument)
{
    EXPECT_TRUE(tableXml("t_absent").isNull());
}

TEST_P(TableXmlTest, NameThatIsNoIdentifierIsRefused)
{
    createKeyedTable();
    // An empty name, a name with SQL after it, a stray quote and a leading digit. The table
    // exists, so the error comes from the name and not from a missing table.
    for (const char *name : {"", "t_keys where 1=1", "t_keys'", "1t"}) {
        QDomDocument xml;
        EXPECT_THROW(cf_CreateDBTBxml(xml, name), TMhRegError) << name;
    }
}

TEST_P(TableXmlTest, UploadedRowsAreRenumberedAndNullsTakeDefaults)
{
    createKeyedTable();
    run("INSERT INTO t_keys (ID, A) VALUES ('{old1}', 1)");
    run("INSERT INTO t_keys (ID, A) VALUES ('{old2}', 2)");
    // The highest number used so far, 2 on a fresh table; the uploaded rows must be numbered
    // beyond it.
    const qint64 oldMax = openRows(*exec, "SELECT max(Serial) FROM t_keys").FieldValue(0).toLongLong();

    TClientDataSet data;
    data.AddFieldDef("Serial", ftInteger);
    data.AddFieldDef("ID", ftString, 38);
    data.AddFieldDef("A", ftInteger);
    data.AddFieldDef("C", ftInteger);
    data.CreateDataSet();
    // Each row leaves one field null: C here has a default to fall back on, A in the next row has
    // none.
    data.AppendRecord({100, "{new1}", 5, QVariant()});
    data.AppendRecord({200, "{new2}", QVariant(), 9});
    EXPECT_TRUE(cf_SynRcToSvc("t_keys", data.Data()));

    TClientDataSet rows = openRows(*exec, "SELECT Serial, ID, A, C FROM t_keys ORDER BY Serial");
    ASSERT_EQ(rows.RecordCount(), 2);
    EXPECT_EQ(rows.AsString("ID"), "{new1}");
    // Together the two bounds show that the table numbered the row: it lies above the old rows and
    // is not the 100 from the packet.
    EXPECT_GT(rows.AsInteger("Serial"), oldMax);
    EXPECT_LT(rows.AsInteger("Serial"), 100);
    // The packet's null gave way to the column's default 7.
    EXPECT_EQ(rows.AsInteger("C"), 7);
    rows.Next();
    EXPECT_EQ(rows.AsString("ID"), "{new2}");
    // Without a default the null stays null.
    EXPECT_TRUE(rows.IsNull("A"));
    EXPECT_EQ(rows.AsInteger("C"), 9);
}

TEST_P(TableXmlTest, RefusedUploadKeepsTheOldRows)
{
    createKeyedTable();
    run("INSERT INTO t_keys (ID, A) VALUES ('{old1}', 1)");

    TClientDataSet data;
    data.AddFieldDef("ID", ftString, 38);
    // The table has no such column, so the upload cannot be written.
    data.AddFieldDef("Missing", ftInteger);
    data.CreateDataSet();
    data.AppendRecord({"{new1}", 1});
    EXPECT_THROW(cf_SynRcToSvc("t_keys", data.Data()), TMhRegError);
    EXPECT_THROW(cf_SynRcToSvc("t_absent", data.Data()), TMhRegError);
    // No packet is no "empty table".
    EXPECT_THROW(cf_SynRcToSvc("t_keys", QVariant()), TMhRegError);

    // The old row must survive all three refusals, although a replacement implies deleting the
    // existing rows.
    TClientDataSet rows = openRows(*exec, "SELECT ID FROM t_keys");
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.AsString("ID"), "{old1}");
}

INSTANTIATE_TEST_SUITE_P(Engines, TableXmlTest, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         backendName);

// The keep-alive of a stand-alone session never reaches the database: this pool's file does not exist.
TEST(SynclibSession, RefreshOnADatabasePoolIsTrueWithoutTouchingTheDatabase)
{
    TConnectionTemplate t;
    t.Provider = "QSQLITE";
    // Opening this path with SQLite would normally create the file, so its absence afterwards
    // shows that no connection was opened.
    t.DataSource = mhhome::homePath("data/absent.db");
    endSession();
    TFakeSession &s = mhtest::fakeSession();
    // The session is filled in by hand, as no working database is wanted here.
    s.Login = 1;
    s.SessionPool = newPool(t, dbtLocal);
    ASSERT_TRUE(s.SessionPool);
    EXPECT_TRUE(cf_RefashSvc());
    EXPECT_FALSE(QFile::exists(t.DataSource));
    endSession();
}

// A session without a pool, and no session at all.
TEST(SynclibSession, WithoutAPoolTheFunctionsRaise)
{
    endSession();
    EXPECT_THROW(cf_RefashSvc(), TMhRegError);
    QDomDocument xml;
    EXPECT_THROW(cf_CreateDBTBxml(xml, "t_keys"), TMhRegError);

    // Removes the session services altogether, which is a different state from a session that
    // lacks a pool and has its own message.
    SetSessionServices(nullptr);
    try {
        cf_CreateDBTBxml(xml, "t_keys");
        ADD_FAILURE() << "no error";
    } catch (const TMhRegError &e) {
        // The text is compared, because the type alone would not tell this error from that of a
        // missing pool.
        EXPECT_EQ(e.Message(), QStringLiteral("系统未初始化"));
    }
}

TEST(DbIdentifier, FieldListsAreSplitIntoCheckedNames)
{
    // Commas and semicolons both separate, and blanks around a name are dropped.
    EXPECT_EQ(SplitFieldNames("A, B;C"), QStringList({"A", "B", "C"}));
    // An empty entry is an error and is not skipped.
    EXPECT_THROW(SplitFieldNames("A,,B"), TMhRegError);
    EXPECT_THROW(SplitFieldNames("A,B) x"), TMhRegError);
    // The reverse of what the dialects do with a quoted default: the inner quote is doubled and
    // outer quotes are added.
    EXPECT_EQ(QuotedStr("O'B"), "'O''B'");
}
