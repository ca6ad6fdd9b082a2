/*
 * Checks the system database definition on its own and then the databases mdh_EnsureSystemDB
 * builds from it. Two plain tests read TSystemDbDefinition in memory, without a pool. The others
 * run on a fixture that opens a pool on the backend under test and a handler and an executor on
 * that pool, so that a test can run the build, read or damage the result with its own SQL, and
 * build again. Comparing whole-database dumps before and after shows whether a start changed
 * anything. A derived fixture adds bulk rows and query plans for the SQLite statistics.
 */
#include "tstPoolBackends.h"

#include "TDbHdBase.h"
#include "TDbSqliteHd.h"
#include "TMdSheet.h"
#include "TSchemakit.h"
#include "TSystemDbDefinition.h"
#include "mdhSystemDb.h"
#include "mhDataSet.h"
#include "mhGbk.h"
#include "mhPassword.h"
#include "schemakit.h"
#include "tstSheets.h"
#include "tstXmlText.h"
#include "uTableXml.h"
#include "umhInfo.h"
#include "umhScramble.h"
#include "umhUtils.h"

#include <QCborValue>
#include <QMap>
#include <QSet>
#include <barrier>
#include <thread>
#include <vector>
#include <gmock/gmock.h>

using namespace tstsheets;
using tstxml::children;

namespace
{

// Lower case because the fixture's columns() lowers its names too, so the comparison does not
// depend on the case an engine reports.
QStringList columnNames(const QDomDocument &xml)
{
    QStringList names;
    for (const QDomElement &c : children(TableXmlSection(xml, "Columns")))
        names.append(c.tagName().toLower());
    return names;
}

// The load result is not looked at here. Text that cannot be read shows at the caller, as a null
// document or as a root tag that does not match.
QDomDocument unscrambled(const QString &text)
{
    QDomDocument doc;
    LoadXmlFromScrambled(text, doc);
    return doc;
}

} // namespace

// The data itself: what one part of the definition names must exist in another.
TEST(SystemDbDefinition, EveryReferenceOfTheBuiltInDataResolves)
{
    const TSystemDbDefinition def;
    const TBuiltinSheets &sheets = def.Sheets();

    for (const TBuiltinSheet &s : sheets.Sheets()) {
        const TMdSheet &sheet = *s.Sheet;
        SCOPED_TRACE(sheet.GetCaption().toStdString());
        // The link between master and detail is stored on both sides, so it is checked from both:
        // here from the master's detail list, below from the detail's own master ID.
        for (const QDomElement &d : children(sheet.DetailMSNode)) {
            const TBuiltinSheet *detail = sheets.Find(d.attribute("MdSheetID"));
            // ASSERT rather than EXPECT, because the pointer is dereferenced in the next lines.
            ASSERT_NE(detail, nullptr);
            EXPECT_TRUE(detail->Sheet->GetIsDetialObj());
            EXPECT_EQ(detail->Sheet->GetMstMsID(), sheet.ID);
            EXPECT_EQ(d.attribute("DtName"), detail->Sheet->GetDtName());
            // The audit step sets the lines' state with the bill's.
            EXPECT_EQ(sheet.GetIsAuditObj(), detail->Sheet->GetIsAuditObj());
        }
        // The way back: the master's detail list must hold an element whose tag is this sheet's
        // table name.
        if (sheet.GetIsDetialObj()) {
            const TBuiltinSheet *master = sheets.Find(sheet.GetMstMsID());
            ASSERT_NE(master, nullptr);
            EXPECT_FALSE(master->Sheet->DetailMSNode.firstChildElement(sheet.GetDtName()).isNull());
        }
        for (const QDomElement &r : children(sheet.RltTbsNode))
            EXPECT_NE(sheets.Find(r.attribute("MdSheetID")), nullptr)
                << r.attribute("RltDtMappingFtName").toStdString();
        // Every list column names a shown field of the sheet.
        for (const QDomElement &c : children(s.GridColXml.documentElement())) {
            // A column with NodeType 4 is looked up among the fields in MstTbNode, one with
            // another value in RltTbsNode. Both lookups are by tag name, so a renamed field leaves
            // its list column without a match.
            const QDomElement field = c.attribute("NodeType") == "4"
                                          ? sheet.MstTbNode.firstChildElement(c.tagName())
                                          : sheet.RltTbsNode.firstChildElement(c.tagName());
            ASSERT_FALSE(field.isNull()) << c.tagName().toStdString();
            EXPECT_EQ(field.attribute("FtVisible"), "1");
        }
        // FindFieldNode gives a null node for a name the sheet does not have, so a quick-search
        // field left over from a renamed field fails here.
        const QDomElement quick = sheet.FindFieldNode(sheet.GetQuickQryName());
        EXPECT_FALSE(quick.isNull()) << sheet.GetQuickQryName().toStdString();
    }

    // Every module that names a sheet names a built-in one, and every operation it offers can be granted.
    QSet<int> operations;
    // The time only fills open date columns and plays no part in the checks. This loop has to
    // finish before the module walk, which looks its operations up in the set gathered here.
    for (const TBuiltinRow &row : def.Rows(QDateTime::currentDateTime())) {
        if (row.Table == "s_module_ctr")
            operations.insert(row.KeyValue.toInt());
        if (row.Table == "s_mdsheet_rlt") {
            // A relation row names a sheet at each end, and both must be built in.
            for (const auto &v : row.Values) {
                if (v.first == "MstMdId" || v.first == "ChildMdId") {
                    EXPECT_NE(sheets.Find(v.second.toString()), nullptr) << v.second.toString().toStdString();
                }
            }
        }
    }
    // A std::function, not a plain auto lambda, because the body calls itself by name to go down
    // the nested modules.
    std::function<void(const QDomElement &)> walk = [&](const QDomElement &parent) {
        for (const QDomElement &m : children(parent)) {
            SCOPED_TRACE(m.tagName().toStdString());
            // A module may name no sheet; its operations and its children are still checked.
            if (!m.attribute("MDSheetID").isEmpty()) {
                EXPECT_NE(sheets.Find(m.attribute("MDSheetID")), nullptr);
            }
            // SkipEmptyParts matters: an empty OpCtr would otherwise give one empty entry, which
            // toInt turns into 0, and the test would look for an operation 0.
            for (const QString &op : m.attribute("OpCtr").split(',', Qt::SkipEmptyParts))
                EXPECT_TRUE(operations.contains(op.toInt())) << op.toStdString();
            walk(m);
        }
    };
    // The walk looks at the children of the element it is given, so the root itself is not checked
    // as a module.
    walk(def.ModuleXml().documentElement());
}

// Guards against anything made anew at construction, such as a generated identifier or an unstable
// order: either would make the texts at one index differ.
TEST(SystemDbDefinition, SheetsAreTheSameOnEveryBuild)
{
    const TSystemDbDefinition first;
    const TSystemDbDefinition second;
    ASSERT_EQ(first.Sheets().Sheets().size(), second.Sheets().Sheets().size());
    for (size_t i = 0; i < first.Sheets().Sheets().size(); ++i) {
        const TMdSheet &a = *first.Sheets().Sheets().at(i).Sheet;
        const TMdSheet &b = *second.Sheets().Sheets().at(i).Sheet;
        EXPECT_EQ(mhgbk::writeXml(a.XmlDoc), mhgbk::writeXml(b.XmlDoc)) << a.GetCaption().toStdString();
    }
}

// Members are destroyed in reverse order of declaration, so the executor and the handler go before
// the pool they were made from.
class SystemDbTest : public ::testing::TestWithParam<TBackend>
{
protected:
    void SetUp() override
    {
        MHTEST_BACKEND_TEMPLATE(GetParam(), tmpl);
        pool = newPool(tmpl, dbTypeOf(GetParam()));
        // A fatal failure in SetUp keeps the test body from running, so the tests use pool, hd and
        // exec without checking them.
        ASSERT_TRUE(pool);
        hd = NewDbHd(GetParam() == TBackend::Sqlite ? 1 : 2, pool);
        hd->GetDbExec(exec);
    }

    // Runs one query with at most one parameter. An empty parameter name means none, and the value
    // is then ignored. The name is given with its colon, as it stands in the SQL.
    TClientDataSet open(const QString &sql, const QString &param = QString(),
                        const QVariant &value = QVariant())
    {
        TSqlInfo s(sql);
        if (!param.isEmpty())
            s.GetParams()->Add(param, value);
        QVariant data;
        exec->OpenQuery(s, data);
        TClientDataSet ds;
        ds.SetData(data);
        return ds;
    }

    // Returns what ExecSql returns. Tests compare it with the number of rows for inserts, updates
    // and deletes, and with -1, the failure value, for ALTER and DROP.
    int exec1(const QString &sql, const QString &param = QString(), const QVariant &value = QVariant())
    {
        TSqlInfo s(sql);
        if (!param.isEmpty())
            s.GetParams()->Add(param, value);
        return exec->ExecSql(s);
    }

    // Lowered, so that tests look tables up by lower-case names whatever case the engine keeps.
    QSet<QString> tables()
    {
        QSet<QString> names;
        for (const QString &t : hd->GetTableNames())
            names.insert(t.toLower());
        return names;
    }

    QSet<QString> columns(const QString &table)
    {
        // The condition is false for every row, so the result carries the field definitions
        // without rows. That works on an empty table and costs little on a large one.
        const TClientDataSet ds = hd->OpenSql("SELECT * FROM " + hd->QuoteName(table) + " WHERE 1 = 0");
        QSet<QString> names;
        for (int i = 0; i < ds.FieldCount(); ++i)
            names.insert(ds.FieldDef(i).Name.toLower());
        return names;
    }

    // Every row of every table, for comparing whole databases.
    QMap<QString, QCborValue> dump()
    {
        QMap<QString, QCborValue> all;
        for (const QString &t : tables()) {
            // Sorting by the first column keeps two dumps comparable; without an order the engine
            // may return the same rows in another sequence.
            const TClientDataSet ds = hd->OpenSql("SELECT * FROM " + hd->QuoteName(t) + " ORDER BY 1");
            all.insert(t, ds.ToCbor());
        }
        return all;
    }

    TConnectionTemplate tmpl;
    std::shared_ptr<IReservoir> pool;
    std::shared_ptr<TDbHdBase> hd;
    std::shared_ptr<IDBExec> exec;
};

TEST_P(SystemDbTest, NewDatabaseHasEveryTableWithEveryColumn)
{
    // As the global object reaches it: by name.
    void *handle = nullptr;
    // Going through the exported name also tests that the export exists under it. The function
    // type comes from the header's declaration, so the call matches its signature.
    const auto ensure = LoadDllProcAs<TEnsureSystemDBProc>("schemakit.dll", "mdh_EnsureSystemDB", handle);
    ASSERT_TRUE(ensure);
    ensure(pool, QString());

    const TSystemDbDefinition def;
    // The expected tables come from three sources: the fixed system tables, one table for each
    // built-in sheet, and a link table as well for a sheet with multiple relations. Such a sheet
    // therefore adds two documents.
    QList<QDomDocument> expected = def.SystemTables();
    for (const TBuiltinSheet &s : def.Sheets().Sheets()) {
        expected.append(TSchemakit::TableXmlOfSheet(*s.Sheet));
        if (s.Sheet->GetIsMultiRltObj())
            expected.append(TSystemDbDefinition::MultiRltTableXml(s.Sheet->GetDtName()));
    }
    const QSet<QString> have = tables();
    for (const QDomDocument &xml : expected) {
        // The root tag of a table-structure document is the table's name.
        const QString table = xml.documentElement().tagName();
        // Stops the test here, because columns() would otherwise query a table that does not
        // exist.
        ASSERT_TRUE(have.contains(table.toLower())) << table.toStdString();
        const QSet<QString> cols = columns(table);
        for (const QString &c : columnNames(xml))
            EXPECT_TRUE(cols.contains(c)) << (table + "." + c).toStdString();
    }
    // Tables that only the database clean-up names must exist, or its one transaction fails.
    for (const char *t : {"s_attendance", "s_contract", "s_rival", "s_rival_agent", "s_rival_martactivity",
                          "s_rival_quote", "s_linkman_multirlt", "s_doc_multirlt", "s_gathering_detail_im"})
        EXPECT_TRUE(have.contains(t)) << t;
}

TEST_P(SystemDbTest, TheAdministratorLogsInWithTheConfiguredPassword)
{
    // A password with characters outside ASCII also shows that hashing and matching treat the
    // text's encoding alike.
    mdh_EnsureSystemDB(pool, QStringLiteral("初始密码!"));

    // The login's own statement.
    const TClientDataSet user =
        open("select s_User.*,s_Org.ID AS OrgID, s_Org.Caption AS OrgName  from s_user Inner Join s_Org on  "
             "s_User.OwnerOrgID = s_Org.ID  where (s_User.LoginName = :Lname)  and (s_User.Actived = 1) ",
             ":Lname", QStringLiteral("Admin"));
    // The inner join drops a user whose OwnerOrgID names no department, so one row proves both the
    // user and his link to the top department.
    ASSERT_EQ(user.RecordCount(), 1);
    EXPECT_EQ(user.AsString("ID"), QLatin1String(TSystemDbDefinition::AdminUserID));
    EXPECT_EQ(user.AsString("OrgID"), QLatin1String(TSystemDbDefinition::TopDepartmentID));
    EXPECT_EQ(user.AsInteger("SuperUser"), 1);
    const QString stored = user.AsString("Pwd");
    EXPECT_FALSE(stored.contains(QStringLiteral("初始密码")));
    EXPECT_TRUE(PwdMatches(QStringLiteral("初始密码!"), stored));
    // The empty password must fail here, or a build that ignored the configured password would go
    // unnoticed.
    EXPECT_FALSE(PwdMatches(QString(), stored));
}

TEST_P(SystemDbTest, BuiltInRowsAreThereForTheLoginPagesAndForms)
{
    mdh_EnsureSystemDB(pool, QString());

    // Without a configured first password the administrator's is empty.
    const QString pwd = open("select Pwd from s_user where ID = :ID", ":ID",
                             QString::fromLatin1(TSystemDbDefinition::AdminUserID))
                            .AsString("Pwd");
    EXPECT_TRUE(PwdMatches(QString(), pwd));
    EXPECT_FALSE(PwdMatches(QStringLiteral("Admin"), pwd));

    // The super user's scope is the first top-level department with the main warehouse.
    const TClientDataSet org = open("select * from s_org where TreeLevel = 0");
    // Exactly one top-level department: the super user's scope is taken from the first, and a
    // second would make that choice depend on row order.
    ASSERT_EQ(org.RecordCount(), 1);
    // The single quotes are part of the stored value, not of the test's formatting.
    EXPECT_EQ(org.AsString("StorageIDs"), QStringLiteral("'%1'").arg(TSystemDbDefinition::MainStorageID));
    EXPECT_EQ(org.AsString("OrgDefRuleGroupID"), QLatin1String(TSystemDbDefinition::DefaultRuleGroupID));
    EXPECT_EQ(open("select Name from s_storage where ID = :ID", ":ID",
                   QString::fromLatin1(TSystemDbDefinition::MainStorageID))
                  .AsString("Name"),
              QStringLiteral("总仓库"));

    // The rule handler's read of the department's default group.
    const TClientDataSet group = open("select RuleXml,GroupType,ApplyDepIds from s_md_rule_group where "
                                      "(ID in (:G)) and (Actived = 1)",
                                      ":G", QString::fromLatin1(TSystemDbDefinition::DefaultRuleGroupID));
    ASSERT_EQ(group.RecordCount(), 1);
    EXPECT_EQ(group.AsInteger("GroupType"), 0);
    const QDomDocument rules = unscrambled(group.AsString("RuleXml"));
    ASSERT_FALSE(rules.isNull());
    EXPECT_EQ(rules.documentElement().tagName(), "MdRule");
    const QDomElement customers =
        rules.documentElement().firstChildElement("MdID_2").firstChildElement("MdID_23");
    ASSERT_FALSE(customers.isNull());
    EXPECT_EQ(customers.attribute("MDSheetID"), Customers);
    // Splitting compares whole entries: in a list such as "130,31" a plain text search would find
    // 30, although it is not granted.
    EXPECT_TRUE(customers.attribute("OPCtrIDs").split(',').contains("30"));
    // Members of the top department are no administrators by default.
    EXPECT_TRUE(rules.documentElement().firstChildElement("MdID_205").isNull());
    // These two are searched at any depth, unlike the check above, which looks directly under the
    // root.
    EXPECT_TRUE(rules.elementsByTagName("MdID_91").isEmpty());
    EXPECT_TRUE(rules.elementsByTagName("MdID_92").isEmpty());

    for (const char *name : {"SysOption", "CustomerOption", "AnalyseCfg", "SysModule"}) {
        const TClientDataSet row =
            open("Select XmlStm from s_sysconfig where Name = :N", ":N", QString::fromLatin1(name));
        ASSERT_EQ(row.RecordCount(), 1) << name;
        const QDomDocument doc = unscrambled(row.AsString("XmlStm"));
        ASSERT_FALSE(doc.isNull()) << name;
        // Three of the documents have a root tag equal to their row name; the module document is
        // stored as SysModule but its root is SysMd.
        const char *root = qstrcmp(name, "SysModule") == 0 ? "SysMd" : name;
        EXPECT_EQ(doc.documentElement().tagName(), root);
    }
    const QDomDocument options = unscrambled(
        open("Select XmlStm from s_sysconfig where Name = :N", ":N", QStringLiteral("CustomerOption"))
            .AsString("XmlStm"));
    // A missing element or attribute falls back to 0, which differs from 99 and so fails the test.
    EXPECT_EQ(VarToIntDef(options.documentElement().firstChildElement("MaxCountDay").attribute("Value"), 0),
              99);
    EXPECT_TRUE(options.documentElement().firstChildElement("MaxCount").isNull());

    // The lists the bill forms offer as bill objects.
    const TClientDataSet sell =
        open("Select ID,Caption From s_mdsheet where (IsSellObj = 1) and (actived = 1) order by ListNo");
    // The first row is read without moving the cursor, so the next check also says that Customers
    // has the lowest ListNo of the two.
    ASSERT_EQ(sell.RecordCount(), 2);
    EXPECT_EQ(sell.AsString("ID"), Customers);
    EXPECT_EQ(open("Select ID From s_mdsheet where (IsPurchaseObj = 1) and (Actived = 1)").AsString("ID"),
              Suppliers);
    // Equal counts mean that no built-in sheet is marked as a system one. A NULL in IsSystem would
    // fail too, because NULL <> 1 is not true and the row would be missing from the first count.
    EXPECT_EQ(open("select count(*) as N from s_mdsheet where IsSystem <> 1").FieldValue(0).toInt(),
              open("select count(*) as N from s_mdsheet").FieldValue(0).toInt());
    // The claim form's bill objects.
    EXPECT_GE(
        open("Select distinct mstmdid,MstMdCaption from s_mdsheet_rlt where (ChildMdId = :C)and(RltType = 2)",
             ":C", Charges)
            .RecordCount(),
        2);
}

// The stored name is "Admin" and the insert uses "admin", so the uniqueness must ignore case on
// both engines. Neither a case-sensitive index nor a check made only by the login would pass.
TEST_P(SystemDbTest, ALoginNameNamesOneUser)
{
    mdh_EnsureSystemDB(pool, QString());
    try {
        exec1("insert into s_user (ID, LoginName, Name) values ('{U2}', :L, 'Other')", ":L", "admin");
        ADD_FAILURE() << "a second user of one login name was stored";
    } catch (const TMhRegError &e) {
        // The refusal has to arrive with this code, not merely as some database error.
        EXPECT_EQ(e.Code(), 302);
    }
    // The counter-check: the same columns with another login name are accepted, so the refusal
    // above was due to the name.
    EXPECT_EQ(exec1("insert into s_user (ID, LoginName, Name) values ('{U3}', :L, 'Zhang')", ":L", "zhang"),
              1);
}

TEST_P(SystemDbTest, StoredSheetsLoadAsModuleSheetsWithLayoutsAndCounters)
{
    mdh_EnsureSystemDB(pool, QString());

    TClientDataSet rows = open("select * from s_mdsheet");
    ASSERT_GE(rows.RecordCount(), 40);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // Builds the sheet again from its stored columns, then compares it with the flag columns
        // beside it. Queries filter on those flags while other code reads the XML, so the two must
        // agree.
        const TMdSheet sheet(rows.AsString("ID"), rows.AsString("DtName"), rows.AsString("Caption"),
                             rows.AsString("FrameXml"));
        SCOPED_TRACE(sheet.GetCaption().toStdString());
        EXPECT_EQ(sheet.GetIsAuditObj(), rows.AsInteger("IsAuditObj") == 1);
        EXPECT_EQ(sheet.GetIsDetialObj(), rows.AsInteger("IsDetailObj") == 1);
        EXPECT_EQ(sheet.GetIsMultiRltObj(), rows.AsInteger("MultiRlt") == 1);
        EXPECT_FALSE(sheet.FindFieldNode("OwnerUserIDValues").isNull());
        EXPECT_EQ(unscrambled(rows.AsString("GridColXml")).documentElement().tagName(), "GdCol");
        // The columns every record page and edit form write.
        const QSet<QString> cols = columns(sheet.GetDtName());
        for (const char *c :
             {"id", "serial", "rcrule", "owneruserid", "ownerorgid", "rclastmodifydate", "shareids"})
            EXPECT_TRUE(cols.contains(c)) << c;
        // Only sheets that are not details are required to have an edit form layout.
        if (!sheet.GetIsDetialObj()) {
            const QDomDocument layout = unscrambled(rows.AsString("EdFrmXml"));
            ASSERT_FALSE(layout.isNull());
            EXPECT_FALSE(layout.documentElement().attribute("EdClassName").isEmpty());
        }
        // Only the serial-number parts of a code rule keep a counter; other parts are skipped.
        for (const QDomElement &p : children(sheet.CodeRuleNode)) {
            if (p.attribute("CodeRlType") != QStringLiteral("流水号"))
                continue;
            // The counter is keyed by the part's own GuidStr and points back to the rule by the
            // rule's GuidStr. Two rows for one part would leave it open which number comes next.
            const TClientDataSet counter =
                open("select * from s_codenumber where NumberGuid = :G", ":G", p.attribute("GuidStr"));
            ASSERT_EQ(counter.RecordCount(), 1);
            EXPECT_EQ(counter.AsString("CodeRuleGuid"), sheet.CodeRuleNode.attribute("GuidStr"));
        }
    }

    const TClientDataSet customer = open("select EdFrmXml from s_mdsheet where id = :ID", ":ID", Customers);
    const QDomElement layout = unscrambled(customer.AsString("EdFrmXml")).documentElement();
    EXPECT_EQ(layout.attribute("EdClassName"), "TfrmEdRcByPro");
    EXPECT_EQ(layout.firstChildElement().attribute("PageType"), "TMhDisgPageTab");
}

TEST_P(SystemDbTest, CreatingItTwiceChangesNothing)
{
    mdh_EnsureSystemDB(pool, QString());
    const QMap<QString, QCborValue> before = dump();
    // The second start gets another password on purpose: if it were applied to the existing
    // administrator, his row in the dump would differ.
    mdh_EnsureSystemDB(pool, QStringLiteral("其它密码"));
    const QMap<QString, QCborValue> after = dump();
    // Comparing the table names first catches a table that the second start added or removed; the
    // loop below only walks the earlier names.
    ASSERT_EQ(before.keys(), after.keys());
    for (const QString &t : before.keys())
        EXPECT_EQ(before.value(t), after.value(t)) << t.toStdString();
}

TEST_P(SystemDbTest, RowsRemovedOnPurposeStayRemovedWhileTheDefinitionIsCurrent)
{
    mdh_EnsureSystemDB(pool, QString());
    // At least one row must go, or the zero count at the end would prove nothing. The version
    // stamp stays, so the next start finds the definition current and does not fill in missing
    // rows.
    ASSERT_GE(exec1("delete from s_mdsheet_rlt where RltType = 3"), 1);
    mdh_EnsureSystemDB(pool, QString());
    EXPECT_EQ(open("select count(*) as N from s_mdsheet_rlt where RltType = 3").FieldValue(0).toInt(), 0);
}

TEST_P(SystemDbTest, AnOlderDatabaseIsUpgradedInPlaceWithItsRows)
{
    mdh_EnsureSystemDB(pool, QStringLiteral("first"));
    // Kept as stored and compared at the end. The second start is given another password, so a
    // rewritten administrator row would show.
    const QString adminPwd = open("select Pwd from s_user where ID = :ID", ":ID",
                                  QString::fromLatin1(TSystemDbDefinition::AdminUserID))
                                 .AsString("Pwd");

    // A database of an older definition: a column and a table missing, built-in rows missing, no stamp,
    // and a designer's field on the stored customer sheet whose column was never made.
    ASSERT_EQ(exec1("insert into s_customer (ID, Name, Industry) values (:ID, '老客户', '制造')", ":ID",
                    QStringLiteral("{00000000-0000-0000-0000-000000000001}")),
              1);
    // The row was inserted with an Industry value before this drop, so that value is lost.
    // Afterwards only the column's return and the row's Name are checked.
    ASSERT_NE(exec1("ALTER TABLE s_customer DROP COLUMN Industry"), -1);
    ASSERT_NE(exec1("ALTER TABLE s_goods DROP COLUMN MinStorCount"), -1);
    ASSERT_NE(exec1("DROP TABLE s_callin"), -1);
    // Two rows must go. Without the SystemDb stamp the stored version counts as 0, below the
    // definition's 1, which makes the next start add missing rows. SysOption is one of the rows it
    // then has to bring back.
    ASSERT_EQ(exec1("delete from s_sysconfig where Name in ('SysOption', 'SystemDb')"), 2);
    // The range includes operation 251, whose return is checked after the upgrade.
    ASSERT_GE(exec1("delete from s_module_ctr where ID > 200"), 1);
    {
        const TClientDataSet row = open("select * from s_mdsheet where ID = :ID", ":ID", Customers);
        // Adds a field to the stored sheet only, not to its table. The upgrade can learn of it
        // solely from the sheet in the database, because the compiled-in definition does not have
        // it.
        TMdSheet sheet(Customers, row.AsString("DtName"), row.AsString("Caption"), row.AsString("FrameXml"));
        sheet.AddMstField("MstFt_Grade", QStringLiteral("等级"), 0, 1, 20, QString());
        // Written out because exec1 takes a single parameter and this statement needs two.
        TSqlInfo update("update s_mdsheet set FrameXml = :X where ID = :ID");
        update.GetParams()->Add(":X", SaveXmlToScrambled(sheet.XmlDoc));
        update.GetParams()->Add(":ID", Customers);
        ASSERT_EQ(exec->ExecSql(update), 1);
    }

    mdh_EnsureSystemDB(pool, QStringLiteral("second"));

    EXPECT_TRUE(columns("s_customer").contains("industry"));
    EXPECT_TRUE(columns("s_customer").contains("mstft_grade"));
    EXPECT_TRUE(columns("s_goods").contains("minstorcount"));
    EXPECT_TRUE(tables().contains("s_callin"));
    const TClientDataSet customer = open("select Name, RcReadOnly from s_customer where ID = :ID", ":ID",
                                         QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
    ASSERT_EQ(customer.RecordCount(), 1);
    EXPECT_EQ(customer.AsString("Name"), QStringLiteral("老客户"));
    EXPECT_EQ(open("select count(*) as N from s_sysconfig where Name = 'SysOption'").FieldValue(0).toInt(),
              1);
    EXPECT_EQ(open("select CtrName from s_module_ctr where ID = 251").AsString("CtrName"),
              QStringLiteral("系统设计器"));
    // Existing rows are not written again: the administrator keeps his password.
    EXPECT_EQ(open("select Pwd from s_user where ID = :ID", ":ID",
                   QString::fromLatin1(TSystemDbDefinition::AdminUserID))
                  .AsString("Pwd"),
              adminPwd);
    // And the database is current now.
    const QMap<QString, QCborValue> before = dump();
    // The upgrade must have stored the stamp again, or this start would once more treat the
    // database as old.
    mdh_EnsureSystemDB(pool, QString());
    EXPECT_EQ(before, dump());
}

TEST_P(SystemDbTest, ADamagedStoredSheetKeepsItsBuiltInColumns)
{
    mdh_EnsureSystemDB(pool, QString());
    // Text that is no sheet document, in a database whose stamp is still current. The missing
    // column must therefore come from the built-in sheet, and at a start that adds no rows.
    ASSERT_EQ(exec1("update s_mdsheet set FrameXml = 'XYZ' where ID = :ID", ":ID", Goods), 1);
    ASSERT_NE(exec1("ALTER TABLE s_goods DROP COLUMN InvoiceName"), -1);
    mdh_EnsureSystemDB(pool, QString());
    EXPECT_TRUE(columns("s_goods").contains("invoicename"));
}

// Several programs starting at once on an empty database (each with its own connections): every one
// starts, and the database holds one set of the system's rows.
TEST_P(SystemDbTest, ProgramsStartingAtOnceBuildItOnce)
{
    constexpr int Starters = 6;
    // Sized before the threads start, and each thread writes only its own slot, so no lock is
    // needed.
    std::vector<std::string> errors(Starters);
    {
        std::barrier start(Starters);
        std::vector<std::thread> starters;
        for (int i = 0; i < Starters; ++i)
            starters.emplace_back([&, i] {
                // The pool is opened before the barrier, so that slow connection setup does not
                // spread the starts apart. The index is captured by value because the loop changes
                // it, the rest by reference because it outlives the joins.
                const std::shared_ptr<IReservoir> own = newPool(tmpl, dbTypeOf(GetParam()));
                start.arrive_and_wait();
                // An exception that leaves a thread's function ends the whole process, so its text
                // is kept for the main thread to report.
                try {
                    mdh_EnsureSystemDB(own, QString());
                } catch (const std::exception &e) {
                    errors[i] = e.what();
                }
            });
        // Every thread has to end before the barrier goes out of scope and before the errors are
        // read.
        for (std::thread &t : starters)
            t.join();
    }
    for (const std::string &e : errors)
        EXPECT_EQ(e, "");
    for (const QString &t : tables()) {
        // Tables without an id column cannot be checked for doubled rows in this way.
        if (!columns(t).contains("id"))
            continue;
        // A row written twice gives N = 2 and D = 1. A row with a NULL ID is found as well, since
        // COUNT(DISTINCT) leaves NULL out.
        const TClientDataSet n =
            open("SELECT COUNT(*) AS N, COUNT(DISTINCT ID) AS D FROM " + hd->QuoteName(t));
        EXPECT_EQ(n.FieldValue(0).toInt(), n.FieldValue(1).toInt()) << t.toStdString();
    }
    // Counts by login name, because a second administrator under another ID would pass the check
    // above.
    EXPECT_EQ(open("SELECT COUNT(*) FROM s_user WHERE LoginName = 'Admin'").FieldValue(0).toInt(), 1);
    EXPECT_EQ(open("SELECT COUNT(*) FROM s_sysconfig WHERE Name = :N", ":N",
                   QString::fromLatin1(TSystemDbDefinition::VersionName))
                  .FieldValue(0)
                  .toInt(),
              1);
    const QMap<QString, QCborValue> built = dump();
    mdh_EnsureSystemDB(pool, QString());
    EXPECT_EQ(dump(), built);
}

// The field lists of a table's indexes as the database has them.
QSet<QString> indexFields(TDbHdBase &hd, const QString &table)
{
    // Each entry is one index's whole field list, with its order kept: "owneruserid,rcidentifier"
    // is not the same entry as the reverse. Two indexes over the same fields appear once.
    QSet<QString> keys;
    for (const QDomElement &k : children(TableXmlSection(hd.CurrentTableXml(table), "Indexes")))
        keys.insert(k.attribute("FieldNames").toLower());
    return keys;
}

// A list is of one record identifier: one owner's or one department's records are found and counted in
// an index that carries it, and an earlier build's owner index gives way to that one.
TEST_P(SystemDbTest, TheOwnerAndDepartmentIndexesCarryTheRecordIdentifier)
{
    mdh_EnsureSystemDB(pool, QString());
    QSet<QString> keys = indexFields(*hd, "s_customer");
    EXPECT_TRUE(keys.contains("owneruserid,rcidentifier"));
    EXPECT_TRUE(keys.contains("ownerorgid,rcidentifier"));
    // The set compares whole entries, so the combined index does not count as the one on the owner
    // alone.
    EXPECT_FALSE(keys.contains("owneruserid"));

    // Owners alternate u0, u1 and departments run o0, o1, o2, while row 5 gets another record
    // identifier. Owner u1 has rows 1, 3 and 5, so 2 count; department o2 has rows 2 and 5, so 1
    // counts.
    for (int i = 0; i < 6; ++i) {
        TSqlInfo insert("insert into s_customer (ID, Name, RcIdentifier, OwnerUserID, OwnerOrgID) "
                        "values (:ID, :N, :R, :U, :O)");
        insert.GetParams()->Add(":ID", QStringLiteral("{00000000-0000-0000-0000-00000000000%1}").arg(i));
        insert.GetParams()->Add(":N", QStringLiteral("客户%1").arg(i));
        insert.GetParams()->Add(":R", i == 5 ? QStringLiteral("{other}") : CustomerKind);
        insert.GetParams()->Add(":U", QStringLiteral("u%1").arg(i % 2));
        insert.GetParams()->Add(":O", QStringLiteral("o%1").arg(i % 3));
        ASSERT_EQ(exec->ExecSql(insert), 1);
    }
    // The column name is put into the text because SQL cannot bind names; both values are bound.
    const auto count = [&](const char *column, const QString &value) {
        TSqlInfo s(QStringLiteral("select count(*) as N from s_customer where %1 = :V and RcIdentifier = :R")
                       .arg(QString::fromLatin1(column)));
        s.GetParams()->Add(":V", value);
        s.GetParams()->Add(":R", CustomerKind);
        QVariant data;
        exec->OpenQuery(s, data);
        TClientDataSet ds;
        ds.SetData(data);
        return ds.FieldValue(0).toInt();
    };

    // An earlier build: the owner's index of the owner alone, a designer's index beside it.
    for (const QDomElement &k : children(TableXmlSection(hd->CurrentTableXml("s_customer"), "Indexes"))) {
        // The structure is read once before the loop, so dropping an index does not disturb the
        // iteration. The element's tag is the index name that DropIndex needs.
        if (k.attribute("FieldNames").toLower() == "owneruserid,rcidentifier") {
            ASSERT_TRUE(hd->DropIndex("s_customer", k.tagName())) << hd->LastError().toStdString();
        }
    }
    // Recreates the earlier state. The next start must drop this index for the combined one, yet
    // keep the CusType index, which the definition does not have.
    ASSERT_TRUE(hd->AddIndex("s_customer", {"OwnerUserID"}, false)) << hd->LastError().toStdString();
    ASSERT_TRUE(hd->AddIndex("s_customer", {"CusType"}, false)) << hd->LastError().toStdString();
    // The same count is taken before and after the rebuild, so exchanging the indexes must not
    // change a result.
    EXPECT_EQ(count("OwnerUserID", "u1"), 2);

    mdh_EnsureSystemDB(pool, QString());
    keys = indexFields(*hd, "s_customer");
    EXPECT_TRUE(keys.contains("owneruserid,rcidentifier"));
    EXPECT_FALSE(keys.contains("owneruserid"));
    EXPECT_TRUE(keys.contains("custype"));
    EXPECT_EQ(count("OwnerUserID", "u1"), 2);
    EXPECT_EQ(count("OwnerOrgID", "o2"), 1);

    // What follows reads SQLite's own plan texts and has no counterpart on the other engine.
    if (GetParam() != TBackend::Sqlite)
        return;
    // A user's SQLite database has no statistics: each lookup keeps the index of its own column.
    const struct {
        const char *Where;
        const char *Uses;
    } plans[] = {
        {"OwnerUserID = 'u1'", "COVERING INDEX"},
        {"OwnerUserID = 'u1'", "(OwnerUserID=? AND RcIdentifier=?)"},
        {"OwnerOrgID = 'o1'", "(OwnerOrgID=? AND RcIdentifier=?)"},
        {"Code = 'KH1'", "(Code=?)"},
        {"Name = '客户1'", "(Name=?)"},
    };
    // SQLite creates this table when it gathers statistics. They could change which index the
    // planner picks, so the plans below are checked without them.
    ASSERT_EQ(open("select count(*) as N from sqlite_master where name = 'sqlite_stat1'").FieldValue(0).toInt(),
              0);
    for (const auto &p : plans) {
        const TClientDataSet plan =
            open(QStringLiteral("explain query plan select count(*) from s_customer where %1 and "
                                "RcIdentifier = '%2'")
                     .arg(QString::fromUtf8(p.Where), CustomerKind));
        // The first plan step names the index columns used. "COVERING INDEX" means the count is
        // answered from the index alone, without reading the table's rows.
        EXPECT_THAT(plan.AsString("detail").toStdString(), ::testing::HasSubstr(p.Uses)) << p.Where;
    }
}

// The stand-alone database keeps the planner's statistics only when asked; the other engine keeps its own.
class SqliteStatisticsTest : public SystemDbTest
{
protected:
    // Customers of one record identifier, as a user's list holds them, each changed at its own time.
    void fillCustomers(int rows)
    {
        // The recursion starts at 0 and stops at rows - 1, so it yields exactly the rows asked
        // for: 3 gives {00000000} to {00000002}. Each row is a minute newer than the one before,
        // so ordering by date has no ties. IDs start at 0 again, so a second call would repeat
        // them.
        exec1(
            QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < :Last) "
                           "insert into s_customer (ID, Name, RcIdentifier, OwnerUserID, OwnerOrgID, "
                           "RcLastModifyDate) select printf('{%08d}', i), '客户' || i, '") +
                CustomerKind +
                QStringLiteral("', 'u' || (i % 7), 'o' || (i % 3), "
                               "datetime('2024-01-01', '+' || i || ' minutes') from n"),
            ":Last", rows - 1);
    }

    bool analyzed(const QString &table)
    {
        // The order of the two tests matters: sqlite_stat1 does not exist before the first
        // analysis, and the second query would fail on a missing table.
        return open("select count(*) as N from sqlite_master where name = 'sqlite_stat1'").FieldValue(0).toInt() >
                   0 &&
               !open("select tbl from sqlite_stat1 where tbl = :T", ":T", table).IsEmpty();
    }

    // The plan of a record page's first page: newest first, one page of rows.
    QString pageOnePlan()
    {
        TClientDataSet plan =
            open(QStringLiteral("explain query plan select * from s_customer where "
                                "RcIdentifier = '%1' order by RcLastModifyDate desc limit 20")
                     .arg(CustomerKind));
        // A plan has one row per step and a sort is a step of its own, so all of them are joined
        // for the text search.
        QStringList steps;
        for (plan.First(); !plan.Eof(); plan.Next())
            steps.append(plan.AsString("detail"));
        return steps.join(u'\n');
    }
};

// A database made by an earlier build holds many rows and no statistics: its first start gives them,
// and a record page's first page then reads the newest rows in order instead of sorting all of them.
TEST_P(SqliteStatisticsTest, ALargeTableGetsStatisticsAtStart)
{
    mdh_EnsureSystemDB(pool, QString());
    // The tables must exist before the rows go in, so the first start sees an empty table. Adding
    // rows does not gather statistics, which the next assertion confirms.
    fillCustomers(TDbSqliteHd::StatisticsRows + 2000);
    ASSERT_FALSE(analyzed("s_customer"));
    EXPECT_THAT(pageOnePlan().toStdString(), ::testing::HasSubstr("USE TEMP B-TREE FOR ORDER BY"));

    mdh_EnsureSystemDB(pool, QString());
    EXPECT_TRUE(analyzed("s_customer"));
    // Searches for a shorter text than the check above, so a temporary sort of any kind fails it.
    EXPECT_THAT(pageOnePlan().toStdString(), ::testing::Not(::testing::HasSubstr("TEMP B-TREE")));
}

// A fresh database starts at once, and a table of a few rows plans well without statistics.
TEST_P(SqliteStatisticsTest, ASmallTableIsNotAnalyzedAtStart)
{
    mdh_EnsureSystemDB(pool, QString());
    EXPECT_FALSE(analyzed("s_customer"));
    // One row below the limit, the largest table that must stay without statistics. The next test
    // uses exactly StatisticsRows and expects them, so the limit itself counts as large.
    fillCustomers(TDbSqliteHd::StatisticsRows - 1);
    mdh_EnsureSystemDB(pool, QString());
    EXPECT_FALSE(analyzed("s_customer"));
}

// Statistics only make the program faster: a database that refuses them still starts.
TEST_P(SqliteStatisticsTest, AStartWhoseAnalysisFailsStillStarts)
{
    mdh_EnsureSystemDB(pool, QString());
    fillCustomers(TDbSqliteHd::StatisticsRows);
    // The connection the start runs on can read but not write.
    exec1("PRAGMA query_only = 1");
    EXPECT_NO_THROW(mdh_EnsureSystemDB(pool, QString()));
    // The setting belongs to one connection and would last beyond this test step, so it is taken
    // back before the final start.
    exec1("PRAGMA query_only = 0");
    EXPECT_FALSE(analyzed("s_customer"));
    // The failed attempt must leave nothing behind that stops the next start from trying again.
    mdh_EnsureSystemDB(pool, QString());
    EXPECT_TRUE(analyzed("s_customer"));
}

// SQLite only. The tests of the base fixture are registered under its own name and are not
// repeated for this one.
INSTANTIATE_TEST_SUITE_P(Backends, SqliteStatisticsTest, ::testing::Values(TBackend::Sqlite), backendName);

// A database that has tables but none of the system's must be refused before anything is written,
// so a wrong path or database name cannot mix the two programs' tables.
TEST_P(SystemDbTest, AnotherProgramsDatabaseIsRefusedUntouched)
{
    exec1("CREATE TABLE orders (ID VARCHAR(38) NOT NULL PRIMARY KEY, Total INTEGER)");
    exec1("INSERT INTO orders (ID, Total) VALUES ('o1', 5)");
    EXPECT_THROW(mdh_EnsureSystemDB(pool, QString()), TMhRegError);
    // The exact set, so a single system table created before the refusal would fail the test.
    EXPECT_EQ(tables(), QSet<QString>({"orders"}));
    EXPECT_EQ(open("SELECT Total FROM orders").FieldValue(0).toInt(), 5);
}

// Runs each fixture test once on each engine, so what they expect has to hold on both.
INSTANTIATE_TEST_SUITE_P(Backends, SystemDbTest, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         backendName);
