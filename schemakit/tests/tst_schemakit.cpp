/*
 * Builds real tables from sheet descriptions and reads them back, then copies structure and rows
 * between a server and a stand-alone database. SheetTableTest runs once per engine and follows one
 * sheet to a table, to table XML, to a stored sheet and to a second table. SyncRunTest keeps two
 * databases open, with the server's as the session's own, and checks copied tables, progress
 * reports and what a failing run leaves behind. Both fixtures share the installed session, so
 * installSession comes before a handler is fetched and endSession after the test.
 */
#include "tstSyncSession.h"

#include "TMdSheet.h"
#include "schemakit.h"
#include "synclib.h"
#include "tstXmlText.h"
#include "uTableXml.h"

#include <gmock/gmock.h>

using tstxml::children;

namespace
{

// The handler arrives through the out parameter; hd starts empty, so callers assert on the result
// before they use it.
std::shared_ptr<IDbHd> handlerOf(quint8 kind)
{
    std::shared_ptr<IDbHd> hd;
    mdh_GetDbHd(hd, kind);
    return hd;
}

// Names no database, so the table is looked up in the one the session is logged in to. The
// document starts out null, which lets a caller test isNull() to see whether anything was filled
// in.
QDomDocument tableXml(const QString &table)
{
    QDomDocument xml;
    cf_CreateDBTBxml(xml, table);
    return xml;
}

// The sheet table, as a plain table description.
QDomDocument mdSheetTableXml()
{
    // SheetTableTest creates this table in SetUp because mdh_CreateMdSheetByDT stores its sheet as
    // a row here. FrameXml carries the sheet's structure, and the first test builds a TMdSheet
    // from it again.
    QDomDocument doc = NewTableXmlDoc("s_mdsheet");
    AddTableColumnNode(doc, "ID", 1, 38, 1, 0, "");
    AddTableColumnNode(doc, "DtName", 1, 100, 0, 0, "");
    AddTableColumnNode(doc, "Caption", 1, 200, 0, 0, "");
    AddTableColumnNode(doc, "FrameXml", 16, 0, 0, 0, "");
    AddTableColumnNode(doc, "Remark", 16, 0, 0, 0, "");
    for (const char *flag : {"IsSellObj", "IsAuditObj", "IsDetailObj", "IsChildPageObj"})
        AddTableColumnNode(doc, flag, 5, 0, 0, 0, "");
    AddTableKeyNode(doc, true, "PRIMARY", "ID", 1);
    return doc;
}

// A sheet with the base fields, a user field of every type a table can hold and two related fields.
std::unique_ptr<TMdSheet> everyTypeSheet(const QString &table)
{
    // Types 9 and 10 are left out on purpose: creating a table with them raises error 903, which
    // has a test of its own.
    auto sheet = std::make_unique<TMdSheet>(QString(), table, QStringLiteral("演示"), QString());
    sheet->AddBaseFields();
    // The quote in the default must come through the CREATE TABLE statement and be read back
    // unchanged, so a default written without escaping would show up here.
    sheet->AddMstField("Name", "名称", 0, 1, 200, "").setAttribute("DBDefaultValue", "O'B");
    sheet->AddMstField("Qty", "数量", 0, 3, 0, "");
    sheet->AddMstField("Flag", "标记", 0, 5, 0, "");
    sheet->AddMstField("Ratio", "比例", 0, 6, 3, "");
    // The one user field that is marked not null. Its zero default also checks that a numeric
    // default is kept and not taken for "no default".
    QDomElement price = sheet->AddMstField("Price", "价格", 0, 7, 4, "");
    price.setAttribute("DBIsNotNull", 1);
    price.setAttribute("DBDefaultValue", 0);
    sheet->AddMstField("Amount", "金额", 0, 8, 2, "");
    sheet->AddMstField("Born", "日期", 0, 11, 0, "");
    sheet->AddMstField("Pic", "图片", 0, 15, 0, "");
    sheet->AddMstField("Remark", "备注", 0, 16, 0, "");
    // The last number decides the type of the id column: with 0, CusID is a text column of 38,
    // room for one braced GUID; with 1, ShareUsers is of type 16 without a size. The companion
    // "Values" column is text of 200 in both cases.
    sheet->AddRltField("{7D7ED0F7-4059-457E-A45C-5172EC78803A}", "s_customer", "客户", "Name", "客户",
                       "CusID", "CusIDValues", 0, "");
    sheet->AddRltField("{1ECADF42-296F-4C70-BE40-E1DFD858B496}", "s_user", "人员", "Name", "共享",
                       "ShareUsers", "ShareUsersValues", 1, "");
    return sheet;
}

// One column as the database should report it, in table order; the tests compare these by position
// with the table XML and with the fields of the sheet made back.
struct TExpectedColumn {
    QString Name;
    int DataType;
    int Size;
    int NotNull;
};

// What the sheet's table holds: BCD decimals read back as currency, and only text, float and currency
// columns have a size of their own.
QList<TExpectedColumn> expectedColumns(const TMdSheet &sheet)
{
    // Has to be given the type after 8 has become 7. Amount (type 8, size 2) is then expected as
    // type 7 with size 2; with its old type it would get size 0. Flag (type 5) gets 0 whatever the
    // sheet says.
    auto sizeOf = [](int type, int size) { return (type == 1 || type == 6 || type == 7) ? size : 0; };
    QList<TExpectedColumn> list;
    for (const QDomElement &f : children(sheet.MstTbNode)) {
        int type = f.attribute("DBDataType").toInt();
        type = type == 8 ? 7 : type;
        list.append({f.attribute("DBFieldName"), type, sizeOf(type, f.attribute("DBSize").toInt()),
                     f.attribute("DBIsNotNull").toInt()});
    }
    // The two related fields give two columns each, listed by hand behind the sheet's own fields.
    // The order counts, since the tests walk this list and the real columns with one index.
    list.append({"CusID", 1, 38, 0});
    list.append({"CusIDValues", 1, 200, 0});
    list.append({"ShareUsers", 16, 0, 0});
    list.append({"ShareUsersValues", 1, 200, 0});
    return list;
}

// Turns each callback into one line of text, so a test can compare the whole run, order included,
// with a single list.
class TProgressLog final : public ISyncProgress
{
public:
    void SetMax(int count) override { Events.append(QStringLiteral("max %1").arg(count)); }
    void SetStep(const QString &text, int position) override
    {
        // The table name is lower-cased so that the expectation does not depend on the case in
        // which an engine reports names.
        Events.append(QStringLiteral("step %1 %2").arg(text.toLower()).arg(position));
    }
    void SetCaption(const QString &text) override { Events.append(QStringLiteral("caption ") + text); }

    QStringList Events;
};

} // namespace

// A sheet to a table and back, on the database of each login type.
class SheetTableTest : public ::testing::TestWithParam<TBackend>
{
protected:
    // A fatal failure here keeps the test body from running, so the tests may use hd unchecked.
    // The sheet table must exist before a sheet can be stored.
    void SetUp() override
    {
        TConnectionTemplate tmpl;
        MHTEST_BACKEND_TEMPLATE(GetParam(), tmpl);
        installSession(loginTypeOf(GetParam()), {{loginTypeOf(GetParam()), tmpl}});
        hd = handlerOf(loginTypeOf(GetParam()));
        ASSERT_TRUE(hd);
        ASSERT_TRUE(hd->CreateTable(mdSheetTableXml()));
    }

    // GoogleTest calls this even when SetUp or the test body failed, so the session does not leak
    // into the next test.
    void TearDown() override { endSession(); }

    std::shared_ptr<IDbHd> hd;
};

// Makes the full round: sheet to table, table to XML, table to stored sheet, and that sheet to a
// second table. Each stage is compared with the same expected list.
TEST_P(SheetTableTest, TableXmlAndTheSheetMadeBackAgreeWithTheSheet)
{
    const auto sheet = everyTypeSheet("s_demo");
    ASSERT_TRUE(mdh_CreateDBTableByMs(*sheet));

    const QList<TExpectedColumn> expected = expectedColumns(*sheet);
    const QDomDocument xml = tableXml("s_demo");
    ASSERT_FALSE(xml.isNull());
    const QList<QDomElement> cols = children(TableXmlSection(xml, "Columns"));
    // Fatal, because the loop below indexes both lists with the same i.
    ASSERT_EQ(cols.size(), expected.size());
    for (qsizetype i = 0; i < cols.size(); ++i) {
        SCOPED_TRACE(expected[i].Name.toStdString());
        EXPECT_EQ(cols[i].tagName(), expected[i].Name);
        EXPECT_EQ(cols[i].attribute("DataType").toInt(), expected[i].DataType);
        EXPECT_EQ(cols[i].attribute("Size").toInt(), expected[i].Size);
        EXPECT_EQ(cols[i].attribute("IsNotNull").toInt(), expected[i].NotNull);
        // Compares the presence of the attribute, not its value: Serial must carry AutoInc and the
        // other columns must not have it at all.
        EXPECT_EQ(cols[i].hasAttribute("AutoInc"), expected[i].Name == "Serial");
    }
    for (const QDomElement &c : cols) {
        if (c.tagName() == "Name") {
            EXPECT_EQ(c.attribute("DefaultValue"), "O'B");
        } else if (c.tagName() == "Price") {
            // Compared as a number, since "0" and "0.0000" are the same default in different
            // spelling.
            EXPECT_EQ(c.attribute("DefaultValue").toDouble(), 0.0);
        }
    }
    // The primary key is the auto-numbered Serial; the sheet's ID is kept unique by an index
    // instead, checked next.
    EXPECT_EQ(TableXmlSection(xml, "Primarykeys").firstChildElement().attribute("FieldNames"), "Serial");
    // The sheet's own key first, then one index per column its lists look records up by.
    const QList<QDomElement> indexes = children(TableXmlSection(xml, "Indexes"));
    ASSERT_GE(indexes.size(), 1);
    EXPECT_EQ(indexes[0].attribute("FieldNames"), "ID");
    EXPECT_EQ(indexes[0].attribute("Unique"), "1");
    QStringList looked;
    // Starts at 1 because index 0 is the unique one on ID. The names are collected first, so the
    // order of the lookup indexes does not matter and further ones are allowed.
    for (int i = 1; i < indexes.size(); ++i) {
        EXPECT_EQ(indexes[i].attribute("Unique"), "0");
        looked << indexes[i].attribute("FieldNames");
    }
    for (const char *column : {"Code", "RcIdentifier", "CreateDate", "RcLastModifyDate"})
        EXPECT_TRUE(looked.contains(column)) << column;

    // Works from the table alone, which knows nothing of captions. The sheet was captioned 演示, yet
    // the stored one is expected to have the table name as its caption.
    QString sheetID;
    mdh_CreateMdSheetByDT(sheetID, "s_demo");
    ASSERT_FALSE(sheetID.isEmpty());
    std::shared_ptr<IDBExec> exec = mhtest::fakeSession().DbExec();
    TClientDataSet row = openRows(*exec, "SELECT * FROM s_mdsheet");
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(row.AsString("ID"), sheetID);
    EXPECT_EQ(row.AsString("DtName"), "s_demo");
    EXPECT_EQ(row.AsString("Caption"), "s_demo");
    EXPECT_EQ(row.AsInteger("IsSellObj"), 0);
    TMdSheet back(row.AsString("ID"), row.AsString("DtName"), row.AsString("Caption"),
                  row.AsString("FrameXml"));
    EXPECT_EQ(back.GetRcIdentifier(), sheetID);

    const QList<QDomElement> fields = children(back.MstTbNode);
    // The related fields come back as plain fields, four of them for the two relations, so the
    // count equals that of the columns.
    ASSERT_EQ(fields.size(), expected.size());
    for (qsizetype i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(expected[i].Name.toStdString());
        EXPECT_EQ(fields[i].tagName(), expected[i].Name);
        EXPECT_EQ(fields[i].attribute("DBFieldName"), expected[i].Name);
        EXPECT_EQ(fields[i].attribute("Caption"), expected[i].Name);
        EXPECT_EQ(fields[i].attribute("DBDataType").toInt(), expected[i].DataType);
        EXPECT_EQ(fields[i].attribute("DBSize").toInt(), expected[i].Size);
        EXPECT_EQ(fields[i].attribute("NodeType"), "4");
    }
    // A missing node would give a null element whose attributes read as empty, so these checks
    // fail without a crash.
    const QDomElement primary = back.RootNode.firstChildElement("DBPrimarykeys").firstChildElement();
    EXPECT_EQ(primary.tagName(), "PRIMARY");
    EXPECT_EQ(primary.attribute("FieldNames"), "Serial");
    EXPECT_EQ(primary.attribute("IndexUnique"), "1");
    EXPECT_EQ(back.RootNode.firstChildElement("DBIndexs").firstChildElement().attribute("FieldNames"), "ID");

    // The sheet made back builds the same table again.
    back.SetDtName("s_demo2");
    // The new name keeps this table apart from s_demo, which still exists.
    ASSERT_TRUE(mdh_CreateDBTableByMs(back));
    const QList<QDomElement> again = children(TableXmlSection(tableXml("s_demo2"), "Columns"));
    ASSERT_EQ(again.size(), cols.size());
    for (qsizetype i = 0; i < again.size(); ++i) {
        // A second pass must change nothing more: Amount became type 7 on the first read and has
        // to stay type 7 with size 2.
        EXPECT_EQ(again[i].tagName(), cols[i].tagName());
        EXPECT_EQ(again[i].attribute("DataType"), cols[i].attribute("DataType"));
        EXPECT_EQ(again[i].attribute("Size"), cols[i].attribute("Size"));
    }
}

TEST_P(SheetTableTest, DateAndTimeFieldsCannotBeCreated)
{
    // Each type gets a fresh sheet, so a failure with 9 cannot influence the try with 10.
    for (int type : {9, 10}) {
        TMdSheet sheet(QString(), "s_dated", "日期", QString());
        sheet.AddMstField("Day", "日期", 0, type, 0, "");
        try {
            mdh_CreateDBTableByMs(sheet);
            ADD_FAILURE() << "created with type " << type;
        } catch (const TMhRegError &e) {
            EXPECT_EQ(e.Code(), 903);
        }
        // The refusal must not leave a half-made table behind.
        EXPECT_FALSE(hd->TableExists("s_dated"));
    }
}

TEST_P(SheetTableTest, NoSheetIsStoredForATableThatIsMissing)
{
    // Starts with a value so that the test proves the call empties the id, not merely that it
    // leaves it alone.
    QString sheetID = "x";
    mdh_CreateMdSheetByDT(sheetID, "s_absent");
    EXPECT_TRUE(sheetID.isEmpty());
    EXPECT_TRUE(openRows(*mhtest::fakeSession().DbExec(), "SELECT ID FROM s_mdsheet").IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, SheetTableTest, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         backendName);

// A network session: the server database on MariaDB, the stand-alone database in the application home.
class SyncRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mhtest::ServerInfo info;
        MHTEST_REQUIRE_SERVER("mariadb", info);
        const TConnectionTemplate maria = mariaTemplate(info);
        ASSERT_FALSE(maria.DefaultDatabase.isEmpty());
        // Login type 2 is the current one, so calls that name no database reach the server; the
        // template for type 1 only makes the local database reachable through its handler.
        installSession(2, {{1, sqliteTemplate()}, {2, maria}});
        server = handlerOf(2);
        local = handlerOf(1);
        ASSERT_TRUE(server && local);
        server->GetDbExec(serverExec);
        local->GetDbExec(localExec);
    }

    void TearDown() override { endSession(); }

    // Serial is added in front as auto-numbered primary key. With index set, a non-unique index
    // goes on the first text column, so textColumns must then not be empty.
    static QDomDocument table(const QString &name, const QStringList &textColumns, bool index = false)
    {
        QDomDocument doc = NewTableXmlDoc(name);
        AddTableColumnNode(doc, "Serial", 14, 10, 1, 1, "");
        for (const QString &c : textColumns)
            AddTableColumnNode(doc, c, 1, 50, 0, 0, "");
        AddTableKeyNode(doc, true, "PRIMARY", "Serial", 1);
        if (index)
            AddTableKeyNode(doc, false, "ix", textColumns.first(), 0);
        return doc;
    }

    // Only -1 counts as failure; a statement that touches no row passes. The assertion leaves this
    // function only, and the calling test goes on.
    static void run(IDBExec &exec, const QString &text)
    {
        ASSERT_NE(exec.ExecSql(*sql(text)), -1) << text.toStdString();
    }

    // Two local tables with rows, which a run that fails must leave as they are.
    void fillLocal()
    {
        // The local goods has a column the server's table lacks and local_only has no counterpart
        // there, so a finished run is easy to tell from an undone one.
        ASSERT_TRUE(local->CreateTable(table("goods", {"Old"})));
        ASSERT_TRUE(local->CreateTable(table("local_only", {"Name"})));
        run(*localExec, "INSERT INTO goods (Old) VALUES ('kept')");
        run(*localExec, "INSERT INTO local_only (Name) VALUES ('kept')");
    }

    void expectLocalUntouched()
    {
        // The exact list also catches server tables that a failed run left behind.
        EXPECT_EQ(local->GetTableNames(), QStringList({"goods", "local_only"}));
        EXPECT_EQ(openRows(*localExec, "SELECT Old FROM goods").AsString("Old"), "kept");
        EXPECT_EQ(openRows(*localExec, "SELECT Name FROM local_only").AsString("Name"), "kept");
    }

    std::shared_ptr<IDbHd> server, local;
    std::shared_ptr<IDBExec> serverExec, localExec;
};

TEST_F(SyncRunTest, StructureRunReplacesTheLocalTablesAndReportsEachTable)
{
    fillLocal();
    ASSERT_TRUE(server->CreateTable(table("goods", {"Name", "Code"}, true)));
    ASSERT_TRUE(server->CreateTable(table("s_customer", {"Name"})));

    auto progress = std::make_shared<TProgressLog>();
    EXPECT_TRUE(mdh_SynSvcDBStructToLocal(progress));
    // The two phases count differently. Clearing reports the position before the table is done (0,
    // 1 for two local tables), copying reports it from 1 (1, 2 for two server tables), and each
    // phase sets its own maximum.
    EXPECT_EQ(progress->Events,
              QStringList({"caption 正在清除本地数据库表", "max 2", "step goods 0", "step local_only 1",
                           "max 2", "caption 正在同步数据库结构：", "step goods 1", "step s_customer 2"}));

    EXPECT_EQ(local->GetTableNames(), QStringList({"goods", "s_customer"}));
    QDomDocument localGoods;
    local->GetTableXml("goods", localGoods); // the session's database is the server's
    // Serial, Name and Code.
    EXPECT_EQ(children(TableXmlSection(localGoods, "Columns")).size(), 3);
    EXPECT_TRUE(local->FieldExists("goods", "Code"));
    EXPECT_FALSE(local->FieldExists("goods", "Old"));
    EXPECT_TRUE(openRows(*localExec, "SELECT * FROM goods").IsEmpty());
    // Leaves Serial out on purpose: the copied table must number its rows itself, starting at 1.
    run(*localExec, "INSERT INTO goods (Name) VALUES ('new')");
    EXPECT_EQ(openRows(*localExec, "SELECT Serial FROM goods").AsInteger("Serial"), 1);

    EXPECT_TRUE(mdh_SynSvcDBStructToLocal(nullptr)); // without a receiver the run is the same
    EXPECT_EQ(local->GetTableNames(), QStringList({"goods", "s_customer"}));
}

TEST_F(SyncRunTest, FailedStructureRunLeavesTheLocalDatabaseAsItWas)
{
    fillLocal();
    // The local index of table a is named a_0, which the next server table then cannot take.
    ASSERT_TRUE(server->CreateTable(table("a", {"X"}, true)));
    // The server accepts this name because MariaDB keeps index names per table, while SQLite has
    // one set of names for tables and indexes. The failure thus comes after table a was made, and
    // the old tables must be brought back.
    ASSERT_TRUE(server->CreateTable(table("a_0", {"Y"})));
    EXPECT_THROW(mdh_SynSvcDBStructToLocal(nullptr), TMhRegError);
    expectLocalUntouched();

    // A column the stand-alone database has no type for stops the run before anything is dropped.
    ASSERT_TRUE(server->DropTable("a_0"));
    // With a_0 gone, the date column is the only thing left that can stop the run.
    run(*serverExec, "ALTER TABLE a ADD Day date");
    EXPECT_THROW(mdh_SynSvcDBStructToLocal(nullptr), TMhRegError);
    expectLocalUntouched();
}

TEST_F(SyncRunTest, RecordRunsCopyRowsBothWaysAndRenumberTheRows)
{
    ASSERT_TRUE(server->CreateTable(table("goods", {"Name", "Code"})));
    // The gap between 5 and 9 shows the renumbering: locally the rows must become 1 and 2.
    run(*serverExec, "INSERT INTO goods (Serial, Name, Code) VALUES (5, '甲', 'A')");
    run(*serverExec, "INSERT INTO goods (Serial, Name, Code) VALUES (9, '乙', NULL)");
    // Needed first, since a record run does not create tables; the last test shows it stopping at
    // a missing one.
    ASSERT_TRUE(mdh_SynSvcDBStructToLocal(nullptr));

    auto progress = std::make_shared<TProgressLog>();
    EXPECT_TRUE(mdh_SynSvcRcToLocal(progress));
    EXPECT_EQ(progress->Events, QStringList({"caption 正在同步数据", "max 1", "step goods 1"}));
    TClientDataSet rows = openRows(*localExec, "SELECT Serial, Name, Code FROM goods ORDER BY Serial");
    ASSERT_EQ(rows.RecordCount(), 2);
    EXPECT_EQ(rows.AsInteger("Serial"), 1);
    EXPECT_EQ(rows.AsString("Name"), "甲");
    rows.Next();
    EXPECT_EQ(rows.AsInteger("Serial"), 2);
    // The NULL must arrive as NULL and not as an empty text.
    EXPECT_TRUE(rows.IsNull("Code"));

    // After this the local table holds 乙 and 丙. The server must end up with just these two, so the
    // run upwards replaces the server's rows, and 甲 disappears there as well.
    run(*localExec, "DELETE FROM goods WHERE Name = '甲'");
    run(*localExec, "INSERT INTO goods (Name, Code) VALUES ('丙', 'C')");
    EXPECT_TRUE(mdh_SynLocalRcSvc(nullptr));
    rows = openRows(*serverExec, "SELECT Name, Code FROM goods ORDER BY Serial");
    ASSERT_EQ(rows.RecordCount(), 2);
    EXPECT_EQ(rows.AsString("Name"), "乙");
    rows.Next();
    EXPECT_EQ(rows.AsString("Name"), "丙");
    EXPECT_EQ(rows.AsString("Code"), "C");
}

// No structure run comes first here, so the server has goods and the local database does not.
TEST_F(SyncRunTest, RecordRunStopsAtALocalTableThatIsMissing)
{
    ASSERT_TRUE(server->CreateTable(table("goods", {"Name"})));
    run(*serverExec, "INSERT INTO goods (Name) VALUES ('甲')");
    EXPECT_THROW(mdh_SynSvcRcToLocal(nullptr), TMhRegError);
}
