// Child tabs of a record page and the queries, values and writes of their pages, on both engines.
#include "tstBoxes.h"
#include "tstSessionOverlay.h"
#include "tstSheets.h"
#include "tstSystemSession.h"

#include "TMdSheet.h"
#include "TmhGridView.h"
#include "business.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "uChildRcQuery.h"
#include "uChildTabList.h"
#include "uChildTabSheet.h"
#include "ufrmChildRcPage.h"
#include "umhDocFiles.h"
#include "umhDocRoutines.h"
#include "umhFilter.h"
#include "umhInfo.h"
#include "umhScramble.h"

#include <QAction>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace
{

// The braces and the length match the ids the program generates; the tests also rely on these two
// being fixed, because the expected lists name them.
const QString C1 = "{C1000000-0000-4000-8000-000000000001}";
const QString C2 = "{C1000000-0000-4000-8000-000000000002}";

using namespace tstsheets;
using tstsystem::execSql;
using tstsystem::query;

// Upper-cases the ids, so a difference in letter case between stored relations does not matter;
// the lists compared with the result have to be in upper case.
QStringList tabIds(const QList<TChildTabInfo> &tabs)
{
    QStringList ids;
    for (const TChildTabInfo &t : tabs)
        ids.append(t.ChildMdId.toUpper());
    return ids;
}

// Builds a relation in memory, so the record tests do not depend on what the relation table holds.
// The last three arguments matter for type 1, where a field of the child names the master; the
// other types are used without them.
TChildTabInfo tab(const QString &master, const QString &child, quint8 type, const QString &dbField = {},
                  const QString &mapping = {}, const QString &mappingValues = {})
{
    TChildTabInfo t;
    t.MstMdId = master;
    t.ChildMdId = child;
    t.RltType = type;
    t.DBFieldName = dbField;
    t.RltDtMappingFtName = mapping;
    t.RltDtMappingValuesFtName = mappingValues;
    return t;
}

// The IDs of the rows a child filter reads, in the order read.
QStringList readIds(const TRcFilter &filter)
{
    QVariant data;
    // Reads through the same call as the pages do, so the filter's conditions and order are tested
    // as they take effect and not as text.
    bs_GetCDS(data, filter, true);
    TClientDataSet ds;
    ds.SetData(data);
    QStringList ids;
    for (ds.First(); !ds.Eof(); ds.Next())
        ids.append(ds.AsString("ID"));
    return ids;
}

// Stores a tab setting for the current user and one master sheet, in the XML form that ChildTabsOf
// reads. An entry in names replaces the element name of the child at the same position; an empty
// or missing entry leaves the regular name.
void saveChildPgSetting(const QString &masterId, const QStringList &childIds, const QStringList &names = {})
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction("xml", "version=\"1.0\" encoding=\"gbk\""));
    QDomElement root = doc.createElement("ChildPgCfg");
    doc.appendChild(root);
    for (int i = 0; i < childIds.size(); ++i) {
        const QString &id = childIds.at(i);
        const QString name = i < names.size() ? names.at(i) : QString();
        // The regular name is P_ followed by the id without its braces: mid(1, size - 2) takes the
        // inner 36 of 38 characters, since braces are not allowed in an XML name.
        QDomElement e = doc.createElement(name.isEmpty() ? "P_" + id.mid(1, id.size() - 2) : name);
        e.setAttribute("MdSheetID", id);
        e.setAttribute("Caption", "x");
        root.appendChild(e);
    }
    // The document is stored scrambled because that is how it is read back. The row belongs to the
    // current user, so it must be written while that user is logged in.
    ASSERT_EQ(
        execSql(
            "insert into s_user_md_config (ID, UserID, MdSheetID, ChildPg) values (:P0, :P1, :P2, :P3)",
            {QUuid::createUuid().toString().toUpper(), ag_CurrUser()->ID, masterId, SaveXmlToScrambled(doc)}),
        1);
}

// Adds nothing to the session fixture; a class of its own lets this suite be named and
// instantiated apart from the record tests.
class ChildTabsTest : public tstsystem::TSessionTest
{
};

// The customer sheet's built-in relations, in their order.
const QStringList CustomerTabs = {Linkmen,    Activities,     Services, Forecasts, Quotation,
                                  SalesOrder, GatheringSheet, Charges,  Documents};

TEST_P(ChildTabsTest, WithoutASettingEveryRelationTheUserMayOpenIsATabInRelationOrder)
{
    // The overlay replaces the user's modules for the length of the test, so the tabs depend on
    // the set given here and not on the rights stored for the administrator.
    TOverlayScope scope;
    QSet<QString> modules;
    for (const QString &id : CustomerTabs)
        modules.insert(id.toUpper());
    scope.Overlay->Modules = modules;
    QList<TChildTabInfo> tabs = ChildTabsOf(Customers);
    EXPECT_EQ(tabIds(tabs), CustomerTabs);
    // Fatal, because the checks below index up to position 8 and would read past the end of a
    // shorter list.
    ASSERT_EQ(tabs.size(), CustomerTabs.size());
    // A relation without its own caption shows the child sheet's.
    EXPECT_EQ(tabs.at(0).Caption, "联系人");
    EXPECT_EQ(tabs.at(8).Caption, "相关文档");
    // Position 2 is the service sheet, related by type 1: its customername field holds the
    // customer's id, and customernameValues holds the text of the customer's Name.
    EXPECT_EQ(tabs.at(2).RltType, 1);
    EXPECT_EQ(tabs.at(2).DBFieldName, "Name");
    EXPECT_EQ(tabs.at(2).RltDtMappingFtName, "customername");
    EXPECT_EQ(tabs.at(2).RltDtMappingValuesFtName, "customernameValues");
    EXPECT_EQ(tabs.at(8).RltType, 3);

    // A sheet the user has no module for gets no tab.
    modules.remove(Services.toUpper());
    modules.remove(Documents.toUpper());
    scope.Overlay->Modules = modules;
    // The expectation is the full list minus two, so the seven remaining tabs must also keep their
    // order.
    QStringList expected = CustomerTabs;
    expected.removeAll(Services);
    expected.removeAll(Documents);
    EXPECT_EQ(tabIds(ChildTabsOf(Customers)), expected);
}

TEST_P(ChildTabsTest, TheUsersSettingOrdersTheTabsAndDropsWhatItDoesNotName)
{
    // A sheet without a relation to the master and an element not named after its sheet are no tabs.
    saveChildPgSetting(Customers, {Documents, Quotation, Linkmen, Activities}, {"P_x", "", "", "P_wrong"});
    QDomDocument setting;
    // Reads the setting back first. Had it not been found, the tabs would follow the relation
    // order, and the failure would look like a mistake in the sorting.
    SessionServices()->AppCache()->GetUserChildPg(Customers, true, setting);
    ASSERT_FALSE(setting.isNull());
    TOverlayScope scope;
    // The user may open each of the four sheets, so a tab that is missing was dropped by the
    // setting and not by the rights.
    scope.Overlay->Modules =
        QSet<QString>{Documents.toUpper(), Linkmen.toUpper(), Activities.toUpper(), Quotation.toUpper()};
    EXPECT_EQ(tabIds(ChildTabsOf(Customers)), (QStringList{Quotation, Linkmen}));
}

TEST_P(ChildTabsTest, ADetailSheetPassesThroughItsMastersModule)
{
    // Adds a type 0 relation that makes the quotation's detail sheet a child of the customer sheet
    // as well, for this test alone.
    ASSERT_EQ(execSql("insert into s_mdsheet_rlt (Id, MstMdId, ChildMdId, RltType) values (:P0, :P1, :P2, 0)",
                      {QUuid::createUuid().toString().toUpper(), Customers, QuotationLines}),
              1);
    TOverlayScope scope;
    // The detail sheet is not in the set, yet it gets a tab because its master sheet, Quotation,
    // is. With Linkmen alone, below, neither of the two appears.
    scope.Overlay->Modules = QSet<QString>{Quotation.toUpper()};
    EXPECT_EQ(tabIds(ChildTabsOf(Customers)), (QStringList{Quotation, QuotationLines}));
    scope.Overlay->Modules = QSet<QString>{Linkmen.toUpper()};
    EXPECT_EQ(tabIds(ChildTabsOf(Customers)), (QStringList{Linkmen}));
}

INSTANTIATE_TEST_SUITE_P(Engines, ChildTabsTest, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         backendName);

// Records of every relation type around two customers.
class ChildRecordsTest : public tstsystem::TSessionTest
{
protected:
    // Two customers with records of each relation type. The C2 rows and the odd links are there to
    // be left out: a filter that forgets one condition returns too many rows and fails.
    void SetUp() override
    {
        tstsystem::TSessionTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns from that function alone, so it has
        // to be checked here before rows are inserted without a session.
        if (HasFatalFailure() || IsSkipped())
            return;
        for (const QString &c : {C1, C2})
            row("s_customer", {{"ID", c},
                               {"Code", c == C1 ? "KH1" : "KH2"},
                               {"Name", c == C1 ? "甲公司" : "乙公司"},
                               {"RcIdentifier", CustomerKind}});
        row("s_linkman", {{"ID", "{L1}"}, {"Name", "张三"}, {"MstRcID", C1}});
        row("s_linkman", {{"ID", "{L2}"}, {"Name", "李四"}, {"MstRcID", C2}});
        row("s_linkman", {{"ID", "{L3}"}, {"Name", "王五"}, {"MstRcID", C1}});
        // Services are tied to their customer by customername and have no MstRcID, so they are
        // found through the mapping field or not at all.
        row("s_service", {{"ID", "{S1}"}, {"customername", C1}, {"customernameValues", "甲公司"}});
        row("s_service", {{"ID", "{S2}"}, {"customername", C2}, {"customernameValues", "乙公司"}});
        row("s_doc", {{"ID", "{D1}"}, {"FileName", "a.txt"}});
        row("s_doc", {{"ID", "{D2}"}, {"FileName", "b.txt"}});
        row("s_doc", {{"ID", "{D3}"}, {"FileName", "c.txt"}});
        link("{D1}", Customers, C1);
        link("{D2}", Customers, C2);
        // The same record id under another sheet is another record.
        link("{D3}", Prospects, C1);
        row("s_quotation", {{"ID", "{Q1}"}, {"MstRcID", C1}});
        // {QD2} is inserted before {QD1} on purpose: the order expected later is not the
        // alphabetical one, so sorting by ID would be noticed.
        row("s_quotation_detail", {{"ID", "{QD2}"}, {"MstBillId", "{Q1}"}, {"MstRcID", C1}});
        row("s_quotation_detail", {{"ID", "{QD1}"}, {"MstBillId", "{Q1}"}, {"MstRcID", C1}});
        // Its bill {Q9} does not exist, and so deleting {Q1} must leave this row alone.
        row("s_quotation_detail", {{"ID", "{QD3}"}, {"MstBillId", "{Q9}"}, {"MstRcID", C2}});
        // The one detail row whose MstRcID is the quotation itself. {QD1} and {QD2} name {Q1} in
        // MstBillId but a customer in MstRcID, which lets a test tell which of the two columns a
        // filter uses.
        row("s_quotation_detail", {{"ID", "{QD5}"}, {"MstBillId", "{Q9}"}, {"MstRcID", "{Q1}"}});
    }

    // Inserts one record, with table and column names joined into the statement and the values
    // bound. Columns the caller leaves out get defaults that make the record readable for the
    // administrator; a column given by the caller wins, so {"Protected", 1} replaces the default
    // 0.
    void row(const QString &table, const QList<QPair<QString, QVariant>> &values)
    {
        QStringList cols, marks;
        QVariantList vals;
        for (const auto &v : values) {
            cols.append(v.first);
            // The marker number is taken before the value is appended, so it equals the value's
            // position. A contact with three given values uses :P0 to :P2, and its four defaults
            // follow as :P3 to :P6.
            marks.append(QStringLiteral(":P%1").arg(vals.size()));
            vals.append(v.second);
        }
        // The administrator's own records, open to the rights conditions.
        const QList<QPair<QString, QVariant>> defaults = {
            {"RcReadOnly", 0}, {"Protected", 0}, {"RcRule", 2}, {"OwnerUserID", ag_CurrUser()->ID}};
        for (const auto &d : defaults) {
            // The names are compared with regard to letter case, so a caller must spell these four
            // columns as here; otherwise the column would stand in the statement twice.
            if (!cols.contains(d.first)) {
                cols.append(d.first);
                marks.append(QStringLiteral(":P%1").arg(vals.size()));
                vals.append(d.second);
            }
        }
        ASSERT_EQ(
            execSql("insert into " + table + " (" + cols.join(',') + ") values (" + marks.join(',') + ")",
                    vals),
            1);
    }

    // A link is identified by sheet and record together. That is why {D3} can be linked to the id
    // C1 under another sheet without showing among the customer's documents.
    void link(const QString &doc, const QString &sheet, const QString &rc)
    {
        ASSERT_EQ(
            execSql("insert into s_doc_MultiRlt (MultiRcID, RltMdSheetID, RltRcID) values (:P0, :P1, :P2)",
                    {doc, sheet, rc}),
            1);
    }

    // ID is expected to be unique, so the tests read the result as 1 for a record that is still
    // there and 0 for one that is gone.
    int count(const QString &table, const QString &id)
    {
        return int(query("select count(*) AS N from " + table + " where ID = :P0", {id}).AsInteger("N"));
    }
};

// One relation with one master id, and what its filter must give: the ids read, the sheet whose
// rights count and whether the rights condition is switched on.
struct TFilterCase {
    const char *name;
    TChildTabInfo tab;
    QString masterId;
    QStringList ids; // read, in this order when Ordered
    bool ordered;
    QString filterSheet; // the sheet whose rights apply
    bool rule;
};

TEST_P(ChildRecordsTest, EachRelationTypeListsTheRecordsOfTheFocusedMaster)
{
    // Type 2 compares MstRcID, type 1 the mapped field, type 3 the link table. Type 0 has two
    // forms: with the quotation as master the rows' MstRcID is matched and no rights condition
    // applies; with the customer as master the rights of Quotation, the bill's sheet, apply.
    const QList<TFilterCase> cases = {
        {"type 2 by MstRcID", tab(Customers, Linkmen, 2), C1, {"{L1}", "{L3}"}, false, Linkmen, true},
        {"type 2, other master", tab(Customers, Linkmen, 2), C2, {"{L2}"}, false, Linkmen, true},
        {"type 1 by the mapping field",
         tab(Customers, Services, 1, "Name", "customername", "customernameValues"),
         C1,
         {"{S1}"},
         false,
         Services,
         true},
        {"type 3 through the link table", tab(Customers, Documents, 3), C1, {"{D1}"}, false, Documents, true},
        {"type 3, the other sheet's link",
         tab(Prospects, Documents, 3),
         C1,
         {"{D3}"},
         false,
         Documents,
         true},
        {"type 0, the master's own details",
         tab(Quotation, QuotationLines, 0),
         "{Q1}",
         {"{QD5}"},
         true,
         QuotationLines,
         false},
        {"type 0, details of another sheet's bill",
         tab(Customers, QuotationLines, 0),
         C1,
         {"{QD2}", "{QD1}"},
         true,
         Quotation,
         true},
        {"no master row", tab(Customers, Linkmen, 2), TChildRcQuery::NoMasterID, {}, false, Linkmen, true},
        {"no master row, type 3",
         tab(Customers, Documents, 3),
         TChildRcQuery::NoMasterID,
         {},
         false,
         Documents,
         true},
    };
    for (const TFilterCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TChildRcQuery q(c.tab);
        const std::unique_ptr<TRcFilter> filter = q.BuildFilter(c.masterId);
        ASSERT_TRUE(filter);
        EXPECT_EQ(filter->MdSheetID(), c.filterSheet);
        EXPECT_EQ(filter->Rule(), c.rule);
        EXPECT_EQ(filter->PageIndex(), -1);
        QStringList ids = readIds(*filter);
        // Where no order is promised both lists are sorted, so the two engines may return the rows
        // differently. The ordered cases are compared as read.
        if (!c.ordered) {
            ids.sort();
            QStringList expected = c.ids;
            expected.sort();
            EXPECT_EQ(ids, expected);
        } else {
            EXPECT_EQ(ids, c.ids);
        }
    }
}

TEST_P(ChildRecordsTest, AProvidersGoodsListReadsPurchasePricesOnlyForAUserWithTheRight)
{
    const QString provider = "{A1000000-0000-4000-8000-000000000001}";
    // Selling and purchase prices differ, 5 against 8 and 9, so a value in the wrong column would
    // show. RcRule is given explicitly and replaces the default 2 of row().
    row("s_goods", {{"ID", "{G1}"},
                    {"Name", "订书机"},
                    {"StandardSellRate", 5},
                    {"StandardPurchRate", 8},
                    {"MaxPurchRate", 9},
                    {"ProviderID", provider},
                    {"ProviderIDValues", "某文具厂"},
                    {"RcRule", 8}});
    const TChildTabInfo goods = tab(Suppliers, Goods, 1, "Name", "ProviderID", "ProviderIDValues");
    // The order of the cases matters: the second one logs in as the clerk, and the administrator's
    // case must have run by then.
    const struct {
        const char *User;
        bool Clerk;
        QStringList Values; // Name, StandardSellRate and the three purchase fields
    } cases[] = {{"administrator", false, {"订书机", "5", "8", "9", "某文具厂"}},
                 {"clerk without the right", true, {"订书机", "5", "", "", ""}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.User);
        if (c.Clerk) {
            ASSERT_TRUE(tstsystem::loginAsClerk());
        }
        // Built after the login, so that it reflects the rights of the user of this case.
        const std::unique_ptr<TRcFilter> filter = TChildRcQuery(goods).BuildFilter(provider);
        ASSERT_TRUE(filter);
        QVariant data;
        bs_GetCDS(data, *filter, true);
        TClientDataSet ds;
        ds.SetData(data);
        // The clerk still sees the record itself; what is withheld are the texts of the purchase
        // fields, which come back empty.
        ASSERT_EQ(ds.RecordCount(), 1);
        EXPECT_EQ(
            tstsystem::rowTexts(
                ds, 0, {"Name", "StandardSellRate", "StandardPurchRate", "MaxPurchRate", "ProviderIDValues"}),
            c.Values);
    }
}

// Covers the ways a master can be without a row: a data set that was never opened, a null pointer
// and an open one with no records. They give the same id, NoMasterID, for which the filters above
// find nothing, so callers need no special case.
TEST_P(ChildRecordsTest, AMasterListWithoutRowsMatchesNoRecord)
{
    TClientDataSet master;
    EXPECT_EQ(TChildRcQuery::MasterIdOf(&master), TChildRcQuery::NoMasterID);
    EXPECT_EQ(TChildRcQuery::MasterIdOf(nullptr), TChildRcQuery::NoMasterID);
    master = query("select ID from s_customer where ID = :P0", {C2});
    EXPECT_EQ(TChildRcQuery::MasterIdOf(&master), C2);
    master = query("select ID from s_customer where ID = 'none'");
    EXPECT_EQ(TChildRcQuery::MasterIdOf(&master), TChildRcQuery::NoMasterID);
}

// Turns the list into a map, so that the comparison ignores the order of the parameters. A name
// that occurs twice would keep its last value.
QMap<QString, QString> valuesOf(const TParameList &list)
{
    QMap<QString, QString> m;
    for (int i = 0; i < list.Count(); ++i)
        m.insert(list.GetItem(i)->Name(), list.GetItem(i)->Value().toString());
    return m;
}

TEST_P(ChildRecordsTest, ANewChildRecordGetsTheLinkValuesOfItsRelationType)
{
    TClientDataSet master = query("select * from s_customer where ID = :P0", {C1});
    // The part shared by the relation types: the master's sheet and caption, its id, and its Code
    // as the readable text, here KH1 and not the name.
    const QMap<QString, QString> linked = {{"MstRcMdSheetID", Customers},
                                           {"MstRcMdSheetIDValues", "客户"},
                                           {"MstRCID", C1},
                                           {"MstRCIDValue", "KH1"}};
    struct Case {
        const char *name;
        TChildTabInfo tab;
        QMap<QString, QString> values;
    };
    // Takes the map by value, so the shared values stay unchanged from case to case.
    auto with = [&](QMap<QString, QString> m, const QList<QPair<QString, QString>> &more) {
        for (const auto &p : more)
            m.insert(p.first, p.second);
        return m;
    };
    // Type 0 is stored as type 2. Type 1 adds two fields: customername takes the master's id, and
    // customernameValues the text of the field named by the relation, here Name with 甲公司.
    const QList<Case> cases = {
        {"type 0 is linked like type 2", tab(Customers, Linkmen, 0), with(linked, {{"RcRltType", "2"}})},
        {"type 2", tab(Customers, Linkmen, 2), with(linked, {{"RcRltType", "2"}})},
        {"type 3", tab(Customers, Documents, 3), with(linked, {{"RcRltType", "3"}})},
        {"type 1 adds the mapping fields",
         tab(Customers, Services, 1, "Name", "customername", "customernameValues"),
         with(linked, {{"RcRltType", "1"}, {"customername", C1}, {"customernameValues", "甲公司"}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TParameList values;
        TChildRcQuery(c.tab).NewRecordValues(master, values);
        // The list carries the child's table name, by which the receiver can tell what the values
        // are for.
        EXPECT_EQ(values.Name(), TChildRcQuery(c.tab).ChildSheet().GetDtName());
        EXPECT_EQ(valuesOf(values), c.values);
    }
}

TEST_P(ChildRecordsTest, TheSpecialMasterLinksNewRecordsToTheRowsCustomer)
{
    const QString special = TChildRcQuery::CustomerChildMasterID;
    // A sheet of that id over the customer table stands for the one the records pages know.
    ASSERT_EQ(
        execSql("insert into s_mdsheet (ID, DtName, Caption, FrameXml) select :P0, DtName, :P1, FrameXml "
                "from s_mdsheet where ID = :P2",
                {special, "客户拜访", Customers}),
        1);
    // A row of that sheet: a record of its own that names a customer.
    TClientDataSet master;
    // The row is built in memory with its own ID and a separate CustomerID, which makes it visible
    // which of the two ends up in which field.
    for (const char *f : {"ID", "Name", "CustomerID", "CustomerIDValues"})
        master.AddFieldDef(f, ftString, 100);
    master.CreateDataSet();
    master.AppendRecord({C1, "甲公司", "{CU-1}", "甲客户"});
    TParameList values;
    TChildRcQuery(tab(special, Services, 1, "Name", "customername", "customernameValues"))
        .NewRecordValues(master, values);
    // The general link names the row's customer {CU-1} under the ordinary customer sheet, while
    // the mapped fields still take the row's own ID and Name. The relation is of type 1, yet
    // RcRltType is stored as 2.
    EXPECT_EQ(valuesOf(values), (QMap<QString, QString>{{"MstRcMdSheetID", Customers},
                                                        {"MstRcMdSheetIDValues", "客户"},
                                                        {"MstRCID", "{CU-1}"},
                                                        {"MstRCIDValue", "甲客户"},
                                                        {"RcRltType", "2"},
                                                        {"customername", C1},
                                                        {"customernameValues", "甲公司"}}));
}

// Three situations: a closed record that must survive whole, a bill deleted with its details, and
// a record deleted with its audit rows.
TEST_P(ChildRecordsTest, DeletingARecordTakesItsDetailRowsAndLeavesAProtectedOneWhole)
{
    const TChildRcQuery bills(tab(Customers, Quotation, 2));
    row("s_quotation", {{"ID", "{Q2}"}, {"MstRcID", C1}, {"Protected", 1}});
    row("s_quotation_detail", {{"ID", "{QD4}"}, {"MstBillId", "{Q2}"}});
    // The refusal must come with no half-done work: after the exception both the bill and its
    // detail row are still counted.
    EXPECT_THROW(bills.DeleteRecord("{Q2}"), TMhRegError);
    EXPECT_EQ(count("s_quotation", "{Q2}"), 1);
    EXPECT_EQ(count("s_quotation_detail", "{QD4}"), 1);

    // {QD1} and {QD2} name {Q1} in MstBillId and go with it; {QD3} belongs to {Q9} and stays for
    // the next step.
    bills.DeleteRecord("{Q1}");
    EXPECT_EQ(count("s_quotation", "{Q1}"), 0);
    EXPECT_EQ(count("s_quotation_detail", "{QD1}"), 0);
    EXPECT_EQ(count("s_quotation_detail", "{QD2}"), 0);
    EXPECT_EQ(count("s_quotation_detail", "{QD3}"), 1);

    // An audited sheet without details loses the record's audit rows with it.
    const TChildRcQuery details(tab(Customers, QuotationLines, 0));
    ASSERT_EQ(execSql("insert into s_audit (ID, MstRCID) values (:P0, :P1)", {"{A1}", "{QD3}"}), 1);
    details.DeleteRecord("{QD3}");
    EXPECT_EQ(count("s_quotation_detail", "{QD3}"), 0);
    EXPECT_EQ(query("select count(*) AS N from s_audit where MstRCID = :P0", {"{QD3}"}).AsInteger("N"), 0);

    // The read-only mark refuses a delete just as the protected mark does, with the same exception
    // type.
    row("s_linkman", {{"ID", "{L9}"}, {"MstRcID", C1}, {"RcReadOnly", 1}});
    EXPECT_THROW(TChildRcQuery(tab(Customers, Linkmen, 2)).DeleteRecord("{L9}"), TMhRegError);
    EXPECT_EQ(count("s_linkman", "{L9}"), 1);
}

TEST_P(ChildRecordsTest, RelatingAndRemovingARelationChangeOnlyThatMastersList)
{
    const TChildRcQuery docs(tab(Customers, Documents, 3));
    // {D2} was linked to the other customer alone and now has two links, so both lists contain it.
    ASSERT_TRUE(docs.Relate("{D2}", C1));
    std::unique_ptr<TRcFilter> filter = docs.BuildFilter(C1);
    QStringList ids = readIds(*filter);
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"{D1}", "{D2}"}));
    ASSERT_TRUE(docs.RemoveRelation("{D1}", C1));
    // The second call finds no link left and reports that by returning false instead of throwing.
    EXPECT_FALSE(docs.RemoveRelation("{D1}", C1));
    EXPECT_EQ(readIds(*docs.BuildFilter(C1)), (QStringList{"{D2}"}));
    EXPECT_EQ(readIds(*docs.BuildFilter(C2)), (QStringList{"{D2}"}));
    // Removing a relation deletes the link row; the document's own record remains and can be
    // related again.
    EXPECT_EQ(count("s_doc", "{D1}"), 1);
}

// The IDs a child page lists, in its rows' order.
QStringList pageIds(const TfrmChildRcPage &page)
{
    QStringList ids;
    const int id = page.CDSChildRc.FieldIndex("ID");
    for (int r = 0; r < page.CDSChildRc.RecordCount(); ++r)
        ids.append(page.CDSChildRc.RowValue(r, id).toString());
    // Sorted, so the tests compare which records are listed and do not depend on the order the
    // engine returned.
    ids.sort();
    return ids;
}

// Uses a real mouse click and not a call to set the current row, so the page's own reaction to a
// selection runs and updates its actions. The row must be within the visible part of the table,
// because visualRect gives no usable place otherwise.
void clickRow(TfrmChildRcPage &page, int row)
{
    QTableView *table = page.gridTvChild->Table();
    const QRect cell = table->visualRect(table->model()->index(row, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

// The cast is unchecked, so this is for tab widgets filled by BuildChildTabs alone. The result is
// null for a tab that has not been opened yet.
TfrmChildRcPage *pageOf(QTabWidget &tabs, int index)
{
    return static_cast<TmhChildTabSheet *>(tabs.widget(index))->ChildPage;
}

TEST_P(ChildRecordsTest, OnlyTheVisibleTabFollowsTheMastersFocusedRow)
{
    TOverlayScope scope;
    scope.Overlay->Modules = QSet<QString>{Linkmen.toUpper(), Documents.toUpper()};
    // Sorted by Code, so the first row is KH1 with C1 and Next moves to KH2 with C2.
    TClientDataSet master = query("select * from s_customer order by Code");
    // The tab widget is declared after its parent and is therefore destroyed first, so the parent
    // does not try to delete a stack object. The master data set is declared earlier still and
    // outlives the pages that read it.
    QWidget recordPage;
    QTabWidget tabs(&recordPage);
    recordPage.resize(800, 400);
    recordPage.show();
    ASSERT_TRUE(BuildChildTabs(&tabs, Customers, &master, &recordPage));
    ASSERT_EQ(tabs.count(), 2);
    EXPECT_EQ(tabs.tabText(0), "联系人");
    EXPECT_EQ(tabs.tabText(1), "相关文档");
    ASSERT_NE(pageOf(tabs, 0), nullptr);
    // The second tab has no page until it is shown, which saves its query while the user stays on
    // the first.
    EXPECT_EQ(pageOf(tabs, 1), nullptr);
    EXPECT_EQ(pageIds(*pageOf(tabs, 0)), (QStringList{"{L1}", "{L3}"}));

    master.Next();
    // Moving the master does not reload the pages in itself; the owner of the tabs has to call
    // this after a change of row.
    ReloadActiveChildTab(&tabs);
    EXPECT_EQ(pageIds(*pageOf(tabs, 0)), (QStringList{"{L2}"}));
    EXPECT_EQ(pageOf(tabs, 1), nullptr);

    // Making the tab current creates its page and loads it for the row that is focused now, C2,
    // without a call to reload.
    tabs.setCurrentIndex(1);
    ASSERT_NE(pageOf(tabs, 1), nullptr);
    EXPECT_EQ(pageIds(*pageOf(tabs, 1)), (QStringList{"{D2}"}));
    master.Prior();
    ReloadActiveChildTab(&tabs);
    EXPECT_EQ(pageIds(*pageOf(tabs, 1)), (QStringList{"{D1}"}));
    EXPECT_EQ(pageIds(*pageOf(tabs, 0)), (QStringList{"{L2}"})) << "a hidden tab is not reloaded";
    // Coming back to a tab loads it again. Its list was still that of C2 while the master had
    // moved back to C1, and it is right once it becomes visible.
    tabs.setCurrentIndex(0);
    EXPECT_EQ(pageIds(*pageOf(tabs, 0)), (QStringList{"{L1}", "{L3}"}));

    // Rebuilt without the documents: one tab, loaded.
    scope.Overlay->Modules = QSet<QString>{Linkmen.toUpper()};
    // Building again on the same widget replaces the earlier tabs. With no module left, below, the
    // function returns false and the tab widget is hidden.
    ASSERT_TRUE(BuildChildTabs(&tabs, Customers, &master, &recordPage));
    ASSERT_EQ(tabs.count(), 1);
    EXPECT_EQ(pageIds(*pageOf(tabs, 0)), (QStringList{"{L1}", "{L3}"}));
    scope.Overlay->Modules = QSet<QString>{};
    EXPECT_FALSE(BuildChildTabs(&tabs, Customers, &master, &recordPage));
    EXPECT_FALSE(tabs.isVisible());
}

TEST_P(ChildRecordsTest, AProtectedOrReadOnlyChildOffersNoDeleteAndAnOpenOneIsDeleted)
{
    // Together with {L1} and {L3} from SetUp the customer now has four contacts: two open ones,
    // one protected and one read-only.
    row("s_linkman", {{"ID", "{L4}"}, {"Name", "赵六"}, {"MstRcID", C1}, {"Protected", 1}});
    row("s_linkman", {{"ID", "{L5}"}, {"Name", "钱七"}, {"MstRcID", C1}, {"RcReadOnly", 1}});
    TOverlayScope scope;
    scope.Overlay->Modules = QSet<QString>{Linkmen.toUpper()};
    TClientDataSet master = query("select * from s_customer where ID = :P0", {C1});
    TfrmChildRcPage page;
    page.resize(700, 300);
    page.show();
    // The page is used without a tab widget around it; the last argument is the relation type, so
    // 2 gives the New, Edit and Delete set and hides the actions for relations and documents.
    page.Init(nullptr, Customers, Linkmen, {}, {}, {}, 2);
    page.LoadRecords(&master);
    ASSERT_EQ(page.CDSChildRc.RecordCount(), 4);
    EXPECT_TRUE(page.actNewRc->isVisible());
    EXPECT_TRUE(page.actNewRc->isEnabled());
    EXPECT_FALSE(page.actNewRltRc->isVisible());
    EXPECT_FALSE(page.actPutDoc->isVisible());
    const int id = page.CDSChildRc.FieldIndex("ID");
    QString open;
    for (int r = 0; r < page.CDSChildRc.RecordCount(); ++r) {
        const QString rowId = page.CDSChildRc.RowValue(r, id).toString();
        // The actions depend on the focused row, so each row is clicked before its state is
        // checked. Edit stays available on closed records; Delete alone is switched off.
        clickRow(page, r);
        const bool closed = rowId == "{L4}" || rowId == "{L5}";
        EXPECT_EQ(page.actDeleteRc->isEnabled(), !closed) << rowId.toStdString();
        EXPECT_TRUE(page.actEditRC->isEnabled());
        if (!closed)
            open = rowId;
    }
    for (int r = 0; r < page.CDSChildRc.RecordCount(); ++r) {
        // The loop above ended on the last row, which may be a closed one, so the open record has
        // to be selected again before the delete.
        if (page.CDSChildRc.RowValue(r, id).toString() == open)
            clickRow(page, r);
    }
    QStringList asked;
    // Collects the texts of message boxes that would otherwise wait for a user. The record is gone
    // afterwards, so the question counts as agreed to.
    tstboxes::KeepBoxTexts(asked);
    page.actDeleteRc->trigger();
    EXPECT_EQ(asked, QStringList{"您确定要删除选中的记录吗"});
    EXPECT_EQ(count("s_linkman", open), 0);
    // The page has reloaded itself after the delete; no call to LoadRecords is made in between.
    EXPECT_EQ(page.CDSChildRc.RecordCount(), 3);

    // New opens the sheet's record editor, or says why it cannot; cancelled, nothing changes.
    asked.clear();
    int editors = 0;
    // Takes the place of running a dialog: it counts the editor and answers as if it had been
    // cancelled, so the test does not block.
    SetModalHook([&](QDialog *) {
        ++editors;
        return int(QDialog::Rejected);
    });
    page.actNewRc->trigger();
    SetModalHook(nullptr);
    // Either one editor opened or one message was shown. The sum of 1 rules out both happening and
    // also that the click did nothing.
    EXPECT_EQ(editors + asked.size(), 1) << asked.join(' ').toStdString();
    EXPECT_EQ(page.CDSChildRc.RecordCount(), 3);

    // Without master rows nothing can be added.
    TClientDataSet none = query("select * from s_customer where ID = 'none'");
    // Loading with a master that has no rows empties the list as well, so nothing is left to edit
    // and a new record would have no master to belong to.
    page.LoadRecords(&none);
    EXPECT_EQ(page.CDSChildRc.RecordCount(), 0);
    EXPECT_FALSE(page.actNewRc->isEnabled());
    EXPECT_FALSE(page.actEditRC->isEnabled());
}

TEST_P(ChildRecordsTest, TheDocumentTabOffersTheDocumentMenuAndOpensADocument)
{
    TOverlayScope scope;
    scope.Overlay->Modules = QSet<QString>{Documents.toUpper()};
    // Documents in the local store, also beside the server's database.
    scope.Overlay->Login = 1;
    ASSERT_TRUE(QDir().mkpath(mhhome::homePath("LocalDoc/CusDoc")));
    TClientDataSet master = query("select * from s_customer where ID = :P0", {C1});
    QTemporaryDir dir;
    const QString source = dir.filePath("说明.txt");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("文档内容");
    }
    TDocRowInfo info;
    info.RltMdSheetId = Customers;
    info.RltRcId = C1;
    QString docId;
    int size = 0;
    ASSERT_TRUE(StoreDocument(source, docId, size, info));

    TfrmChildRcPage page;
    page.resize(700, 300);
    page.show();
    page.Init(nullptr, Customers, Documents, {}, {}, {}, 3);
    page.LoadRecords(&master);
    // {D1} comes from SetUp and has a record but no stored file; the new document has both. That
    // is why the test picks the new one before it opens anything.
    QStringList both{"{D1}", docId};
    both.sort();
    EXPECT_EQ(pageIds(page), both);
    // On a document tab the menu changes completely: the actions for documents and relations
    // appear, and the three for ordinary child records disappear.
    for (QAction *a : {page.actPutDoc, page.actRltDoc, page.actExecDoc, page.actDocPro, page.actSaveDoc,
                       page.actNewRltRc, page.actRemoveRltRc})
        EXPECT_TRUE(a->isVisible()) << a->text().toStdString();
    for (QAction *a : {page.actNewRc, page.actEditRC, page.actDeleteRc})
        EXPECT_FALSE(a->isVisible()) << a->text().toStdString();

    const int id = page.CDSChildRc.FieldIndex("ID");
    for (int r = 0; r < page.CDSChildRc.RecordCount(); ++r) {
        if (page.CDSChildRc.RowValue(r, id).toString() == docId)
            clickRow(page, r);
    }
    QStringList opened;
    // The path is all the viewer would get. The copy is read back afterwards, so the check covers
    // the whole way from the store to the opened file.
    SetDocViewerHook([&](const QString &path) {
        opened.append(path);
        return true;
    });
    page.actExecDoc->trigger();
    SetDocViewerHook(nullptr);
    ASSERT_EQ(opened.size(), 1);
    QFile copy(opened.at(0));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("文档内容"));

    // A double click opens the properties in the record editor, or says why it cannot.
    QStringList asked;
    tstboxes::KeepBoxTexts(asked);
    int editors = 0;
    SetModalHook([&](QDialog *) {
        ++editors;
        return int(QDialog::Rejected);
    });
    QTableView *table = page.gridTvChild->Table();
    // The row selected for opening is still current, so the double click hits the same document.
    const QRect cell = table->visualRect(table->currentIndex());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    SetModalHook(nullptr);
    EXPECT_EQ(editors + asked.size(), 1) << asked.join(' ').toStdString();

    // A stored name that is no plain file name is refused with the one message.
    ASSERT_EQ(execSql("update s_doc set FileName = :P0 where ID = :P1", {"../../evil.txt", docId}), 1);
    page.LoadRecords(&master);
    for (int r = 0; r < page.CDSChildRc.RecordCount(); ++r) {
        if (page.CDSChildRc.RowValue(r, id).toString() == docId)
            clickRow(page, r);
    }
    asked.clear();
    SetDocViewerHook([&](const QString &path) {
        opened.append(path);
        return true;
    });
    page.actExecDoc->trigger();
    SetDocViewerHook(nullptr);
    EXPECT_EQ(asked, QStringList{"查看指定文件失败，或指定文件不存在"});
    // Still the one entry from the first opening: the refused name did not reach the viewer.
    EXPECT_EQ(opened.size(), 1);

    // Removing the relation keeps the document.
    asked.clear();
    page.actRemoveRltRc->trigger();
    EXPECT_EQ(asked, QStringList{"您确定要移除关联吗"});
    // The list shrinks by the new document, while its record is still counted in s_doc.
    EXPECT_EQ(pageIds(page), QStringList{"{D1}"});
    EXPECT_EQ(count("s_doc", docId), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ChildRecordsTest, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         backendName);

// Tests the rules as a plain function of their inputs, without a database, a session or a window,
// so it does not run once per engine.
TEST(ChildActions, VisibilityFollowsTypeAndRightsAndEnablingFollowsTheLists)
{
    struct Case {
        const char *name;
        EChildAction action;
        TChildActionInput in;
        bool visible, enabled;
    };
    // The defaults describe the ordinary case of an open row and a user with every right, so a
    // case spells out just what differs. The arguments run: relation type, document tab, selected
    // rows, master rows, protected, read-only, right, detail sheet.
    auto in = [](
                  quint8 type, bool doc, int selected, bool masterRows, bool prot = false, bool ro = false,
                  std::function<bool(int)> right = [](int) { return true; }, bool detail = false) {
        TChildActionInput i;
        i.RltType = type;
        i.DocumentTab = doc;
        i.Right = std::move(right);
        i.MasterHasRows = masterRows;
        i.SelectedRows = selected;
        i.FocusedProtected = prot;
        i.FocusedReadOnly = ro;
        i.DetailSheet = detail;
        return i;
    };
    // Operation 3 is the one asked about for Delete, so refusing it alone hides that action and
    // would leave the others visible.
    const auto noDelete = [](int op) { return op != 3; };
    const auto none = [](int) { return false; };
    // Visible and enabled are decided apart from each other: relation type, tab and rights decide
    // whether an action is shown, selection and master rows whether it can be used. An action that
    // is hidden can therefore still report enabled, as New does on a many-to-many tab.
    const QList<Case> cases = {
        {"new with a master row", EChildAction::New, in(2, false, 0, true), true, true},
        {"new without master rows", EChildAction::New, in(2, false, 0, false), true, false},
        {"no new on a many-to-many tab", EChildAction::New, in(3, true, 0, true), false, true},
        {"edit needs a selection", EChildAction::Edit, in(1, false, 0, true), true, false},
        {"edit", EChildAction::Edit, in(1, false, 1, true), true, true},
        {"delete", EChildAction::Delete, in(2, false, 1, true), true, true},
        {"delete of a protected row", EChildAction::Delete, in(2, false, 1, true, true), true, false},
        {"delete of a read-only row", EChildAction::Delete, in(2, false, 1, true, false, true), true, false},
        {"delete without the right", EChildAction::Delete, in(2, false, 1, true, false, false, noDelete),
         false, true},
        {"no module, no edit", EChildAction::Edit, in(2, false, 1, true, false, false, none), false, true},
        {"relate on a many-to-many tab", EChildAction::NewRlt, in(3, false, 0, true), true, true},
        {"relate elsewhere", EChildAction::NewRlt, in(2, false, 0, true), false, true},
        {"remove relation follows edit", EChildAction::RemoveRlt, in(3, true, 0, true), true, false},
        {"upload on the document tab", EChildAction::PutDoc, in(3, true, 0, true), true, true},
        {"no upload on another tab", EChildAction::PutDoc, in(3, false, 0, true), false, true},
        {"no upload without the right", EChildAction::PutDoc, in(3, true, 0, true, false, false, none), false,
         true},
        {"view a document needs a row", EChildAction::ExecDoc, in(3, true, 0, true), true, false},
        {"properties", EChildAction::DocPro, in(3, true, 1, true), true, true},
        {"master bill on a detail sheet", EChildAction::ShowBill,
         in(0, false, 1, true, false, false, none, true), true, true},
        {"no master bill elsewhere", EChildAction::ShowBill, in(2, false, 1, true), false, true},
        {"refresh always", EChildAction::Refresh, in(3, false, 0, false, false, false, none), true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TChildActionState s = ChildActionState(c.action, c.in);
        EXPECT_EQ(s.Visible, c.visible);
        EXPECT_EQ(s.Enabled, c.enabled);
    }
    // Types 0 to 2 share menu 1, a document tab has menu 2, and a many-to-many tab without
    // documents gets 0.
    EXPECT_EQ(ChildPopupKind(0, false), 1);
    EXPECT_EQ(ChildPopupKind(1, false), 1);
    EXPECT_EQ(ChildPopupKind(2, false), 1);
    EXPECT_EQ(ChildPopupKind(3, true), 2);
    EXPECT_EQ(ChildPopupKind(3, false), 0);
}

} // namespace
