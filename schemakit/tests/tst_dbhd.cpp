/*
 * Checks how table descriptions held as XML become SQL for MySQL and SQLite, and how the handlers
 * then behave on a real database. The first group builds statements from a document or a field
 * description and compares them letter by letter, spaces included, without a connection. The
 * second group runs once per engine: it installs a session, takes the handler and its executor
 * from it, creates tables, and reads their structure back as XML to see what the database really
 * holds. Both groups share the small document and field builders at the top, so a change to the
 * Goods columns or keys alters expected texts, index counts and column lists in many tests.
 */
#include "tstSyncSession.h"

#include "TDbMySqlHd.h"
#include "TDbSqliteHd.h"
#include "TIniFile.h"
#include "schemakit.h"
#include "synclib.h"
#include "tstXmlText.h"
#include "uTableXml.h"
#include "umhNudInfo.h"

#include <gmock/gmock.h>

using tstxml::children;

namespace
{

// Serial numbers the rows, ID is keyed, Name has a default with a quote, (Name, Flag) is a plain index.
QDomDocument goodsXml(const QString &table = "Goods")
{
    // The numbers after a column name are type code, size, not-null flag and auto-increment flag,
    // followed by the default. What the size means depends on the type: 38 is the text length of
    // ID, while 4 is the number of decimals of Price, which becomes DECIMAL(24,4).
    QDomDocument doc = NewTableXmlDoc(table);
    AddTableColumnNode(doc, "Serial", 14, 10, 1, 1, "");
    AddTableColumnNode(doc, "ID", 1, 38, 1, 0, "");
    AddTableColumnNode(doc, "Name", 1, 200, 0, 0, "O'B");
    AddTableColumnNode(doc, "Price", 7, 4, 1, 0, "0");
    AddTableColumnNode(doc, "Flag", 5, 0, 0, 0, "");
    // The first flag marks the primary key and the last one a unique key. The primary key ends up
    // in the Primarykeys section of the document, the other two in Indexes.
    AddTableKeyNode(doc, true, "PRIMARY", "Serial", 1);
    AddTableKeyNode(doc, false, "INDEX_Def", "ID", 1);
    AddTableKeyNode(doc, false, "ix", "Name,Flag", 0);
    return doc;
}

QDomElement column(const QDomDocument &xml, const QString &name)
{
    for (const QDomElement &c : children(TableXmlSection(xml, "Columns")))
        if (c.tagName().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    // A null element answers attribute() with an empty string, so a missing column shows up as a
    // failed comparison in the calling test and not as a crash.
    return QDomElement();
}

TDTFieldInfoBase field(const QString &table, const QString &name, int type, int size, quint8 notNull = 0,
                       const QVariant &def = QVariant())
{
    // The constructor takes size before type, the reverse of this helper's own order. Swapping the
    // two numbers would describe another column, such as type 20 of size 1 where type 1 of size 20
    // was wanted.
    TDTFieldInfoBase f(table, size, type, name);
    f.NotNull = notNull;
    f.DefaultValue = def;
    return f;
}

// Handlers whose texts are compared; their pools never connect.
class DdlText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TConnectionTemplate maria;
        maria.Provider = "QMYSQL";
        maria.DataSource = "127.0.0.1";
        maria.Port = 1;
        // The casts to the concrete classes give access to the text builders, such as
        // BuildCreateSql and ColumnSql, which the tests call directly.
        mysql = std::dynamic_pointer_cast<TDbMySqlHd>(NewDbHd(2, newPool(maria, dbtMySql)));
        sqlite = std::dynamic_pointer_cast<TDbSqliteHd>(NewDbHd(1, newPool(sqliteTemplate(), dbtLocal)));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use both
        // pointers unchecked.
        ASSERT_TRUE(mysql && sqlite);
    }

    std::shared_ptr<TDbMySqlHd> mysql;
    std::shared_ptr<TDbSqliteHd> sqlite;
};

} // namespace

TEST_F(DdlText, CreateTableOnMySqlQuotesEveryKeyColumnAndDefault)
{
    // Key names from the document are not used: keys are numbered in document order with the
    // primary key counted first, so INDEX_Def becomes Index_2 and ix becomes Index_3. An empty
    // default gives no DEFAULT clause, and the quote in O'B is doubled.
    EXPECT_EQ(mysql->BuildCreateSql(goodsXml()),
              " CREATE TABLE `Goods` (`Serial` int(10) unsigned NOT NULL AUTO_INCREMENT,"
              "`ID`  varchar(38) not null ,`Name`  varchar(200) DEFAULT 'O''B',"
              "`Price`  DECIMAL(24,4) not null  DEFAULT '0',`Flag`  tinyint(3) unsigned,"
              " PRIMARY KEY (`Serial`), unique  KEY `Index_2` (`ID`), KEY `Index_3` (`Name`,`Flag`))"
              "ENGINE=InnoDB AUTO_INCREMENT= 1 DEFAULT CHARSET=utf8mb4");
}

TEST_F(DdlText, CreateTableOnSqliteMakesTheAutoIncrementTheRowKey)
{
    const QDomDocument xml = goodsXml();
    // SQLite accepts AUTOINCREMENT only on an INTEGER PRIMARY KEY column, so the key is written
    // into the Serial column and no separate key clause follows. SQLite also ignores the length in
    // VARCHAR(38), which is why a named CHECK enforces it.
    EXPECT_EQ(
        sqlite->BuildCreateSql(xml),
        "CREATE TABLE \"Goods\" (\"Serial\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,"
        "\"ID\" VARCHAR(38) COLLATE NOCASE CONSTRAINT \"mhlen_ID\" CHECK (length(\"ID\") <= 38) NOT NULL,"
        "\"Name\" VARCHAR(200) COLLATE NOCASE CONSTRAINT \"mhlen_Name\" CHECK (length(\"Name\") <= 200) "
        "DEFAULT 'O''B',"
        "\"Price\" MONEY REAL(24,4) NOT NULL DEFAULT '0',\"Flag\" BOOLEAN)");
    // SQLite has no clause for plain indexes inside CREATE TABLE, so they come as statements of
    // their own. They are numbered from 0 and leave out the primary key, and the table name is
    // part of the index name because index names are shared across the whole database.
    EXPECT_EQ(sqlite->CreateIndexes(xml),
              QStringList({"CREATE UNIQUE INDEX \"Goods_0\" ON \"Goods\" (\"ID\")",
                           "CREATE INDEX \"Goods_1\" ON \"Goods\" (\"Name\",\"Flag\")"}));
}

TEST_F(DdlText, OnSqliteAPrimaryKeyBesideTheAutoIncrementBecomesUnique)
{
    QDomDocument xml = NewTableXmlDoc("s_user");
    AddTableColumnNode(xml, "Serial", 14, 10, 1, 1, "");
    AddTableColumnNode(xml, "ID", 1, 38, 1, 0, "");
    // A table can have one primary key, and in SQLite Serial already takes it by being
    // auto-increment. The key on ID therefore has to move to a unique index, s_user_PK, or
    // duplicate IDs would be accepted.
    AddTableKeyNode(xml, true, "PRIMARY", "ID", 1);
    AddTableKeyNode(xml, false, "ix_serial", "Serial", 1);
    // The opening bracket matters: the Serial column itself contains PRIMARY KEY AUTOINCREMENT,
    // and only a key clause for the table has a bracket after the words.
    EXPECT_THAT(sqlite->BuildCreateSql(xml).toStdString(),
                ::testing::Not(::testing::HasSubstr("PRIMARY KEY (")));
    EXPECT_EQ(sqlite->CreateIndexes(xml),
              QStringList({"CREATE UNIQUE INDEX \"s_user_PK\" ON \"s_user\" (\"ID\")",
                           "CREATE UNIQUE INDEX \"s_user_0\" ON \"s_user\" (\"Serial\")"}));

    // Without an auto-increment column nothing competes for the primary key, so a key over two
    // columns stays an ordinary clause of the table.
    QDomDocument pair = NewTableXmlDoc("Pair");
    AddTableColumnNode(pair, "A", 1, 10, 1, 0, "");
    AddTableColumnNode(pair, "B", 3, 0, 1, 0, "");
    AddTableKeyNode(pair, true, "PRIMARY", "A,B", 1);
    EXPECT_EQ(sqlite->BuildCreateSql(pair),
              "CREATE TABLE \"Pair\" (\"A\" VARCHAR(10) COLLATE NOCASE CONSTRAINT \"mhlen_A\" CHECK "
              "(length(\"A\") <= 10) NOT NULL,\"B\" INTEGER NOT NULL,"
              "PRIMARY KEY (\"A\",\"B\"))");
}

// One type code with the text expected from each engine, first inside CREATE TABLE and then for a
// column added later. The two paths differ in spacing and in the codes they accept, so they are
// listed separately.
struct TTypeCase {
    int Code;
    const char *MySqlCreate; // nullptr: error 903
    const char *SqliteCreate;
    const char *MySqlAdd; // nullptr: error 306
    const char *SqliteAdd;
};

// All rows are built with size 4, which turns into varchar(4) for code 1 and into four decimals
// for codes 6 to 8, while codes such as 3 and 5 ignore it. Codes 9 and 10 are refused when
// creating a table but give DATETIME when adding a column; 14 and 15 are the other way round.
const TTypeCase TypeCases[] = {
    {0, nullptr, nullptr, nullptr, nullptr},
    {1, " varchar(4)", " VARCHAR(4) COLLATE NOCASE", " VARCHAR(4) ",
     " VARCHAR(4) COLLATE NOCASE  CONSTRAINT \"mhlen_X\" CHECK (length(\"X\") <= 4)"},
    {2, nullptr, nullptr, nullptr, nullptr},
    {3, " int(11)", " INTEGER", " INTEGER ", " INTEGER "},
    {5, " tinyint(3) unsigned", " BOOLEAN", " TINYINT(1) ", " BOOLEAN "},
    {6, " double(24,4)", " DOUBLE(24,4)", " DOUBLE (24,4)", " DOUBLE(24,4) "},
    {7, " DECIMAL(24,4)", " MONEY REAL(24,4)", " DECIMAL(24,4)", " MONEY REAL(24,4) "},
    {8, " DECIMAL(24,4)", " MONEY REAL(24,4)", " DECIMAL(24,4)", " MONEY REAL(24,4) "},
    {9, nullptr, nullptr, " DATETIME ", " DATETIME "},
    {10, nullptr, nullptr, " DATETIME ", " DATETIME "},
    {11, "datetime", " DATETIME", " DATETIME ", " DATETIME "},
    {14, "int(10) unsigned NOT NULL AUTO_INCREMENT", " INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT", nullptr,
     nullptr},
    {15, " blob ", " BLOB", nullptr, nullptr},
    {16, " text ", " TEXT COLLATE NOCASE", " Text ", " TEXT COLLATE NOCASE "},
    {29, nullptr, nullptr, nullptr, nullptr},
};

TEST_F(DdlText, TypeCodesGiveTheirTextOrRaise903And306)
{
    // A null text means that the call must raise the given error. Error 903 comes with kind 2 and
    // error 306 with kind 1, so both numbers are checked.
    auto expectText = [](const std::function<QString()> &make, const char *text, int error) {
        if (text) {
            EXPECT_EQ(make(), text);
            return;
        }
        try {
            make();
            ADD_FAILURE() << "no error " << error;
        } catch (const TMhRegError &e) {
            EXPECT_EQ(e.Code(), error);
            EXPECT_EQ(e.Kind(), error == 903 ? 2 : 1);
        }
    };
    for (const TTypeCase &c : TypeCases) {
        SCOPED_TRACE(c.Code);
        const TDTFieldInfoBase f = field("Goods", "X", c.Code, 4);
        expectText([&] { return TDbMySqlHd::CreateTypeSql(c.Code, 4); }, c.MySqlCreate, 903);
        expectText([&] { return TDbSqliteHd::CreateTypeSql(c.Code, 4); }, c.SqliteCreate, 903);
        expectText([&] { return mysql->ColumnSql(f); }, c.MySqlAdd, 306);
        expectText([&] { return sqlite->ColumnSql(f); }, c.SqliteAdd, 306);
    }
    try {
        // The refused code is appended to the message, so 9 gives TdataType9.
        TDbMySqlHd::CreateTypeSql(9, 0);
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Message(), "TdataType9");
    }
}

TEST_F(DdlText, NotNullColumnsCarryTheirDefaultQuoted)
{
    struct TCase {
        quint8 NotNull;
        QVariant Default;
        const char *Tail;
    };
    // An unset default and a null default are different things: on a NOT NULL column the first
    // becomes an empty text, the second leaves the clause out. A nullable column drops its default
    // altogether, so "x" leaves nothing but the trailing space.
    const TCase cases[] = {
        {1, QVariant(), "  NOT NULL  DEFAULT ''"},
        {1, QVariant::fromValue(nullptr), "  NOT NULL "},
        {1, "O'B", "  NOT NULL  DEFAULT 'O''B'"},
        {0, "x", " "},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(mysql->ColumnSql(field("T", "X", 1, 10, c.NotNull, c.Default)),
                  QString(" VARCHAR(10)") + c.Tail);
}

TEST_F(DdlText, NamesThatAreNoIdentifiersNeverReachAStatement)
{
    // A bad name raises TMhRegError, whereas a valid name that the database does not know makes
    // the same calls return false. The cases cover table and column names, an empty name, and
    // names inside a key's field list.
    for (const auto &hd : {std::shared_ptr<TDbHdBase>(mysql), std::shared_ptr<TDbHdBase>(sqlite)}) {
        EXPECT_THROW(hd->AddColumn(field("Goods", "X varchar(1); drop table Goods", 1, 10)), TMhRegError);
        EXPECT_THROW(hd->AddColumn(field("Goods where 1", "X", 1, 10)), TMhRegError);
        EXPECT_THROW(hd->DropColumn("Goods", "X`"), TMhRegError);
        EXPECT_THROW(hd->DropTable("Goods\"; --"), TMhRegError);
        EXPECT_THROW(hd->ModifyColumn(field("Goods", "", 1, 10)), TMhRegError);
        QDomDocument xml = goodsXml();
        // This changes the key on ID. The bracket in the new value would close the column list
        // early if the text were copied into the statement unchecked.
        xml.documentElement().firstChildElement("Indexes").firstChildElement().setAttribute("FieldNames",
                                                                                            "ID) x");
        EXPECT_THROW(hd->CreateTable(xml), TMhRegError);
        EXPECT_THROW(hd->CreateTable(goodsXml("bad name")), TMhRegError);
    }
}

TEST_F(DdlText, LoginTypesOtherThanStandAloneAndNetworkGiveNoHandler)
{
    for (quint8 kind : {0, 3, 9}) {
        // Starting from a live handler shows that mdh_GetDbHd clears the pointer for an unknown
        // login type; with a null start, a call that did nothing would pass too.
        std::shared_ptr<IDbHd> hd = mysql;
        mdh_GetDbHd(hd, kind);
        EXPECT_FALSE(hd) << int(kind);
    }
}

// The handlers of the session's login type on each engine.
class DbHdTest : public ::testing::TestWithParam<TBackend>
{
protected:
    void SetUp() override
    {
        TConnectionTemplate tmpl;
        MHTEST_BACKEND_TEMPLATE(GetParam(), tmpl);
        // mdh_GetDbHd is given only the login type, so the session that ties this type to the
        // connection template has to be in place first.
        installSession(loginTypeOf(GetParam()), {{loginTypeOf(GetParam()), tmpl}});
        mdh_GetDbHd(hd, loginTypeOf(GetParam()));
        ASSERT_TRUE(hd);
        hd->GetDbExec(exec);
    }

    void TearDown() override { endSession(); }

    bool sqlite() const { return GetParam() == TBackend::Sqlite; }

    QDomDocument tableXml(const QString &name)
    {
        QDomDocument xml;
        // The structure comes from the database, so tests that use this see what the engine stored
        // and not the document they passed in.
        hd->GetTableXml(name, xml);
        return xml;
    }

    // An assertion in a helper leaves only the helper: after a failed statement the test is marked
    // as failed but carries on with its next line.
    void run(const QString &text) { ASSERT_NE(exec->ExecSql(*sql(text)), -1) << text.toStdString(); }
    // The database refuses the write and says so.
    bool refused(const QString &text)
    {
        try {
            exec->ExecSql(*sql(text));
        } catch (const TMhRegError &e) {
            return e.Code() == 302 && !e.Message().isEmpty();
        }
        // A statement that raises nothing counts as accepted, whatever ExecSql returned. An error
        // with another code or without a message also gives false.
        return false;
    }

    std::shared_ptr<IDbHd> hd;
    std::shared_ptr<IDBExec> exec;
};

TEST_P(DbHdTest, TablesAreCreatedListedFoundAndDropped)
{
    ASSERT_TRUE(hd->CreateTable(goodsXml()));
    EXPECT_TRUE(hd->TableExists("Goods"));
    EXPECT_TRUE(hd->TableExists("GOODS"));
    EXPECT_FALSE(hd->TableExists("Goods2"));
    // A lookup with a malformed name answers false and does not raise, unlike the calls that
    // change a table.
    EXPECT_FALSE(hd->TableExists("Goods' or '1'='1"));
    // Whatever the settings call the server's database, the connection's own is asked.
    TFakeSession &session = mhtest::fakeSession();
    session.Ini = std::make_unique<TIniFile>(mhhome::homePath("mhSvc.ini"));
    session.Ini->WriteString("DataBase", "DbName", "crm-elsewhere");
    EXPECT_TRUE(hd->TableExists("Goods"));
    // Exactly one name is expected, so the test needs a database without tables left over from
    // elsewhere.
    const QStringList names = hd->GetTableNames();
    ASSERT_EQ(names.size(), 1) << names.join(',').toStdString(); // no sqlite_sequence
    // A MySQL server may be set up to store table names in lower case, hence the comparison
    // without case.
    EXPECT_EQ(names.first().toLower(), "goods");
    EXPECT_TRUE(hd->FieldExists("Goods", "name"));
    EXPECT_TRUE(hd->FieldExists("goods", "Price"));
    EXPECT_FALSE(hd->FieldExists("Goods", "Nope"));
    EXPECT_FALSE(hd->CreateTable(goodsXml())); // already there

    EXPECT_TRUE(hd->DropTable("Goods"));
    EXPECT_FALSE(hd->TableExists("Goods"));
    EXPECT_TRUE(hd->GetTableNames().isEmpty());
    EXPECT_EQ(hd->DropTable("Goods"), !sqlite()); // IF EXISTS on MySQL only
}

TEST_P(DbHdTest, ADocumentWithoutColumnsIsRefused)
{
    // A description without columns gives false, not an exception, and leaves no table behind.
    EXPECT_FALSE(hd->CreateTable(NewTableXmlDoc("Empty")));
    EXPECT_FALSE(hd->TableExists("Empty"));
}

TEST_P(DbHdTest, KeysOverSeveralColumnsWork)
{
    QDomDocument pair = NewTableXmlDoc("Pair");
    AddTableColumnNode(pair, "A", 1, 10, 1, 0, "");
    AddTableColumnNode(pair, "B", 3, 0, 1, 0, "");
    AddTableColumnNode(pair, "C", 1, 10, 0, 0, "");
    AddTableKeyNode(pair, true, "PRIMARY", "A,B", 1);
    AddTableKeyNode(pair, false, "ix", "B,C", 0);
    ASSERT_TRUE(hd->CreateTable(pair));
    const QDomDocument xml = tableXml("Pair");
    // The order of the fields is part of the key, so "A,B" has to come back in the order in which
    // it was given.
    EXPECT_EQ(TableXmlSection(xml, "Primarykeys").firstChildElement().attribute("FieldNames"), "A,B");
    EXPECT_EQ(TableXmlSection(xml, "Indexes").firstChildElement().attribute("FieldNames"), "B,C");
    // The first two rows share A and differ in B, which shows that the key covers the pair;
    // repeating ('x', 1) is what breaks it.
    run("INSERT INTO Pair (A, B) VALUES ('x', 1)");
    run("INSERT INTO Pair (A, B) VALUES ('x', 2)");
    EXPECT_TRUE(refused("INSERT INTO Pair (A, B) VALUES ('x', 1)"));
}

// Both engines compare texts without letter case: a login, a search or a unique key finds the same rows.
TEST_P(DbHdTest, TextsCompareWithoutLetterCase)
{
    ASSERT_TRUE(hd->CreateTable(goodsXml()));
    run("INSERT INTO Goods (ID, Name, Price) VALUES ('g1', 'Green Tea', 1)");
    // Counts the matching rows by loading the query result into a data set and reading the first
    // field of its single row.
    const auto count = [&](const QString &where) {
        QVariant data;
        exec->OpenQuery(*sql("select count(*) as N from Goods where " + where), data);
        TClientDataSet ds;
        ds.SetData(data);
        return ds.FieldValue(0).toInt();
    };
    EXPECT_EQ(count("Name = 'GREEN TEA'"), 1);
    EXPECT_EQ(count("Name in ('green tea')"), 1);
    // Ranges need the same comparison as equality. Byte by byte, 'Green Tea' sorts before 'green',
    // because G is 71 and g is 103, and the count would be 0.
    EXPECT_EQ(count("Name between 'green' and 'GREEN TEA'"), 1);
    EXPECT_TRUE(refused("INSERT INTO Goods (ID, Price) VALUES ('G1', 1)")) << "unique ID";

    // A column added later compares the same way.
    ASSERT_TRUE(hd->AddColumn(field("Goods", "Note", 1, 20)));
    run("UPDATE Goods SET Note = 'Ab'");
    EXPECT_EQ(count("Note = 'aB'"), 1);
}

// The system tables' form: ID is the primary key and Serial numbers the rows under a unique key.
// Both engines refuse a text longer than its column, with one error naming it, and store the rest whole.
TEST_P(DbHdTest, ATextLongerThanItsColumnIsRefusedWithOneErrorOnBothEngines)
{
    ASSERT_TRUE(hd->CreateTable(goodsXml()));
    ASSERT_TRUE(hd->AddColumn(field("Goods", "Note", 1, 4)));
    // Lengths count characters, not bytes: these four characters fill Note exactly, although they
    // take twelve bytes in UTF-8.
    run("INSERT INTO Goods (ID, Name, Price, Note) VALUES ('g1', 'a', 1, '四个汉字')");
    // Each text is too long for its column: five characters for Note in the first two, forty
    // digits for the 38 of ID in the third. Both inserting and updating are covered.
    const struct {
        const char *Sql;
        const char *Column;
    } cases[] = {
        {"INSERT INTO Goods (ID, Price, Note) VALUES ('g2', 1, '五个汉字了')", "Note"},
        {"UPDATE Goods SET Note = 'abcde' WHERE ID = 'g1'", "Note"},
        {"UPDATE Goods SET ID = '0123456789012345678901234567890123456789' WHERE ID = 'g1'", "ID"},
    };
    for (const auto &c : cases) {
        try {
            exec->ExecSql(*sql(c.Sql));
            ADD_FAILURE() << "stored: " << c.Sql;
        } catch (const TMhRegError &e) {
            EXPECT_EQ(e.Code(), 302);
            EXPECT_EQ(e.Message(), QStringLiteral("字段[%1]的内容超过了它的长度").arg(c.Column));
        }
    }
    // The single unchanged row proves that the refused insert stored nothing and that neither
    // update wrote a shortened text.
    const TClientDataSet rows = openRows(*exec, "SELECT ID, Note FROM Goods");
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.AsString("ID"), "g1");
    EXPECT_EQ(rows.AsString("Note"), "四个汉字");
}

TEST_P(DbHdTest, SerialNumbersTheRowsWhenIDIsThePrimaryKey)
{
    QDomDocument xml = NewTableXmlDoc("s_probe");
    AddTableColumnNode(xml, "Serial", 14, 10, 1, 1, "");
    AddTableColumnNode(xml, "ID", 1, 38, 1, 0, "");
    AddTableKeyNode(xml, true, "PRIMARY", "ID", 1);
    AddTableKeyNode(xml, false, "ix_serial", "Serial", 1);
    ASSERT_TRUE(hd->CreateTable(xml));
    run("INSERT INTO s_probe (ID) VALUES ('{a}')");
    run("INSERT INTO s_probe (ID) VALUES ('{b}')");
    // The duplicate comes after both good rows because a refused insert can still use up an
    // auto-increment number on InnoDB, which would shift the expected 1 and 2.
    EXPECT_TRUE(refused("INSERT INTO s_probe (ID) VALUES ('{a}')"));
    TClientDataSet rows = openRows(*exec, "SELECT Serial FROM s_probe ORDER BY ID");
    ASSERT_EQ(rows.RecordCount(), 2);
    EXPECT_EQ(rows.AsInteger("Serial"), 1);
    rows.Next();
    EXPECT_EQ(rows.AsInteger("Serial"), 2);
}

TEST_P(DbHdTest, ColumnsAreAddedWidenedAndDroppedKeepingRowsAndIndexes)
{
    ASSERT_TRUE(hd->CreateTable(goodsXml()));
    run("INSERT INTO Goods (ID, Name, Price) VALUES ('{1}', 'abc', 2.5)");

    ASSERT_TRUE(hd->AddColumn(field("Goods", "Remark", 1, 20)));
    EXPECT_EQ(column(tableXml("Goods"), "Remark").attribute("Size"), "20");
    ASSERT_TRUE(hd->ModifyColumn(field("Goods", "Remark", 1, 50)));
    EXPECT_EQ(column(tableXml("Goods"), "Remark").attribute("Size"), "50");

    // SQLite adds a NOT NULL column only with a default that is not null. The row already present
    // takes that default, which is why Rate reads 0 further down and Active reads 1.
    ASSERT_TRUE(hd->AddColumn(field("Goods", "Rate", 7, 2, 1, 0)));
    EXPECT_EQ(column(tableXml("Goods"), "Rate").attribute("Size"), "2");
    ASSERT_TRUE(hd->ModifyColumn(field("Goods", "Rate", 7, 4, 1, 0)));
    QDomDocument xml = tableXml("Goods");
    // Codes 7 and 8 produce the same column text, so the database cannot tell them apart; reading
    // such a column back gives 7.
    EXPECT_EQ(column(xml, "Rate").attribute("DataType"), "7");
    EXPECT_EQ(column(xml, "Rate").attribute("Size"), "4");
    EXPECT_EQ(column(xml, "Rate").attribute("IsNotNull"), "1");

    ASSERT_TRUE(hd->AddColumn(field("Goods", "Active", 5, 0, 1, 1)));
    ASSERT_TRUE(hd->DropColumn("Goods", "Remark"));
    EXPECT_FALSE(hd->FieldExists("Goods", "Remark"));
    EXPECT_FALSE(hd->DropColumn("Goods", "Remark"));
    EXPECT_FALSE(hd->AddColumn(field("Goods", "Name", 1, 10))); // already there
    EXPECT_FALSE(hd->ModifyColumn(field("Goods", "Nope", 1, 10)));

    xml = tableXml("Goods");
    QStringList names;
    for (const QDomElement &c : children(TableXmlSection(xml, "Columns")))
        names.append(c.tagName());
    // Rate was changed after it was added and still keeps its place before Active, so changing a
    // column must not move it to the end.
    EXPECT_EQ(names, QStringList({"Serial", "ID", "Name", "Price", "Flag", "Rate", "Active"}));
    EXPECT_EQ(column(xml, "Serial").attribute("AutoInc"), "1");
    // On SQLite a changed column means building the table again, and its indexes have to be
    // created again with it, in the same order.
    const QList<QDomElement> indexes = children(TableXmlSection(xml, "Indexes"));
    ASSERT_EQ(indexes.size(), 2);
    EXPECT_EQ(indexes[0].attribute("FieldNames"), "ID");
    EXPECT_EQ(indexes[1].attribute("FieldNames"), "Name,Flag");

    TClientDataSet rows = openRows(*exec, "SELECT Serial, ID, Name, Price, Rate, Active FROM Goods");
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.AsInteger("Serial"), 1);
    EXPECT_EQ(rows.AsString("Name"), "abc");
    EXPECT_DOUBLE_EQ(rows.AsFloat("Price"), 2.5);
    EXPECT_DOUBLE_EQ(rows.AsFloat("Rate"), 0);
    EXPECT_EQ(rows.AsInteger("Active"), 1);
    // Only ID is given, so Price, Rate and Active depend on defaults that must have survived the
    // changes. Serial has to go on from 1 to 2 and not start over.
    run("INSERT INTO Goods (ID) VALUES ('{2}')");
    EXPECT_EQ(openRows(*exec, "SELECT max(Serial) FROM Goods").FieldValue(0).toLongLong(), 2);
}

TEST_P(DbHdTest, WideningKeepsTheUniqueConstraintsOfATableMadeElsewhere)
{
    // SQLite backs a UNIQUE written inside CREATE TABLE with an automatic index that has no
    // statement of its own. Rebuilding the table from its CREATE INDEX statements alone would lose
    // the constraint, and the repeated ID at the end would be accepted.
    run("CREATE TABLE t_u (ID VARCHAR(38) NOT NULL UNIQUE, Name VARCHAR(10))");
    run("INSERT INTO t_u (ID, Name) VALUES ('{1}', 'abc')");
    ASSERT_TRUE(hd->ModifyColumn(field("t_u", "Name", 1, 40)));
    EXPECT_EQ(column(tableXml("t_u"), "Name").attribute("Size"), "40");
    EXPECT_EQ(openRows(*exec, "SELECT Name FROM t_u").AsString("Name"), "abc");
    EXPECT_TRUE(refused("INSERT INTO t_u (ID) VALUES ('{1}')"));
}

// The table is built again in one transaction, so a change its rows refuse leaves it as it was.
TEST_P(DbHdTest, RefusedChangeOfAColumnLeavesTheTableAsItWas)
{
    if (!sqlite())
        GTEST_SKIP() << "MariaDB changes the column in place";
    ASSERT_TRUE(hd->CreateTable(goodsXml()));
    run("INSERT INTO Goods (ID, Name) VALUES ('{1}', NULL)");
    // The new column is NOT NULL and its null default gives no DEFAULT clause, so the stored NULL
    // has nothing to become. The failure is reported as false, not as an exception.
    EXPECT_FALSE(hd->ModifyColumn(field("Goods", "Name", 1, 300, 1, QVariant::fromValue(nullptr))));
    const QDomDocument xml = tableXml("Goods");
    EXPECT_EQ(column(xml, "Name").attribute("Size"), "200");
    EXPECT_EQ(children(TableXmlSection(xml, "Indexes")).size(), 2);
    EXPECT_EQ(openRows(*exec, "SELECT count(*) FROM Goods").FieldValue(0).toLongLong(), 1);
    // Goods must be the only table left: a helper table from the abandoned rebuild would appear in
    // this list.
    EXPECT_EQ(hd->GetTableNames(), QStringList({"Goods"}));
}

// Each DbHdTest case runs once for every engine listed here, and backendName supplies the engine's
// part of the test name.
INSTANTIATE_TEST_SUITE_P(Engines, DbHdTest, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         backendName);
