/*
 * Checks how a filter description is written to XML and read back, and what the reader refuses.
 * Most round trips go through readBack, which saves, scrambles, unscrambles and loads, after which
 * the expectSame helpers compare the two descriptions level by level. The other tests look at the
 * XML itself, edit one valid document attribute by attribute, damage its bytes or nest it deeply.
 * A document with another root makes LoadFromXml return false, while a bad value inside the right
 * root throws TMhRegError. Tables near the end test the caption and on-expression checks directly.
 */
#include "mhGbk.h"
#include "mhSqlNames.h"
#include "umhFilter.h"
#include "umhFilterXml.h"
#include "umhInfo.h"
#include "umhScramble.h"

#include <QDate>
#include <QDateTime>
#include <QDomDocument>
#include <QLocale>
#include <QTime>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// Gives UTF-8 text, so GoogleTest prints Chinese names readably when a comparison fails; a null
// and an empty string both become "".
std::string str(const QString &s)
{
    return s.toStdString();
}

// Filter values come back as their text; a null value as empty text.
QString text(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

// ---- comparing descriptions

void expectSameFilters(const TFilters &want, const TFilters &got, const std::string &where)
{
    // Adds the path to this list to every failure reported below it, including those from nested
    // lists.
    SCOPED_TRACE(where);
    EXPECT_EQ(str(got.DbTableName()), str(want.DbTableName()));
    // A fatal assertion leaves only this function, not the calling test, but that is enough to
    // keep GetItem(i) within the shorter list.
    ASSERT_EQ(got.Count(), want.Count());
    for (int i = 0; i < want.Count(); ++i) {
        const TFilterItemBase *w = want.GetItem(i);
        const TFilterItemBase *g = got.GetItem(i);
        // The label grows with each level, for example "filters[12]  sub[1]  sub[0] Mobile";
        // groups have no name of their own here, so the index is what identifies them.
        const std::string at = where + "[" + std::to_string(i) + "] " + str(w->FieldName());
        SCOPED_TRACE(at);
        EXPECT_EQ(g->FilterItemType(), w->FilterItemType());
        EXPECT_EQ(str(g->FieldName()), str(w->FieldName()));
        EXPECT_EQ(g->FilterTypeIntValue(), w->FilterTypeIntValue());
        EXPECT_EQ(str(text(g->FilterValue1())), str(text(w->FilterValue1())));
        EXPECT_EQ(str(text(g->FilterValue2())), str(text(w->FilterValue2())));
        EXPECT_EQ(str(g->Comment()), str(w->Comment()));
        EXPECT_EQ(g->Relation(), w->Relation());
        // BetweenType is compared for ranges only, since kind 8 is the one that uses it to choose
        // its form.
        if (w->FilterItemType() == 8) {
            EXPECT_EQ(g->BetweenType(), w->BetweenType());
        }
        EXPECT_EQ(str(g->FilterTypeStrValue()), str(w->FilterTypeStrValue()));
        // Checked against false rather than against the expected item, because the flag must not
        // survive storage even when the original had it set.
        EXPECT_FALSE(g->TrustedSqlValue());
        // Recurses for plain conditions too, as they can also have nested ones; an empty list ends
        // the descent.
        expectSameFilters(w->SubFilters(), g->SubFilters(), at + " sub");
    }
}

// Compares by position, so a changed column order counts as a difference.
void expectSameSelFields(const TSelFields &want, const TSelFields &got, const std::string &where)
{
    SCOPED_TRACE(where);
    EXPECT_EQ(str(got.DbTableName()), str(want.DbTableName()));
    ASSERT_EQ(got.Count(), want.Count());
    for (int i = 0; i < want.Count(); ++i) {
        EXPECT_EQ(str(got.GetItem(i)->FieldName()), str(want.GetItem(i)->FieldName()));
        EXPECT_EQ(str(got.GetItem(i)->FieldCaption()), str(want.GetItem(i)->FieldCaption()));
        // The aggregate kind is not stored: every field reads back as a plain column.
        EXPECT_EQ(got.GetItem(i)->AggregateKind(), 0);
    }
}

// The order of the entries matters as much as their direction, since the first one is the leading
// sort key.
void expectSameOrderBys(const TOrderBys &want, const TOrderBys &got, const std::string &where)
{
    SCOPED_TRACE(where);
    EXPECT_EQ(str(got.DbTableName()), str(want.DbTableName()));
    ASSERT_EQ(got.Count(), want.Count());
    for (int i = 0; i < want.Count(); ++i) {
        EXPECT_EQ(str(got.GetItem(i)->OrderFieldName()), str(want.GetItem(i)->OrderFieldName()));
        EXPECT_EQ(got.GetItem(i)->OrderType(), want.GetItem(i)->OrderType());
    }
}

// Compares each join's own columns first, then its four lists. The nested helpers get the join's
// table name in their label, so a failure shows which join it came from.
void expectSameJoins(const TJoinFilterList &want, const TJoinFilterList &got)
{
    ASSERT_EQ(got.Count(), want.Count());
    for (int i = 0; i < want.Count(); ++i) {
        const TJoinFilterItem *w = want.GetItem(i);
        const TJoinFilterItem *g = got.GetItem(i);
        const std::string at = "join " + str(w->JoinTableName());
        SCOPED_TRACE(at);
        EXPECT_EQ(str(g->JoinTableName()), str(w->JoinTableName()));
        EXPECT_EQ(str(g->M_Key()), str(w->M_Key()));
        EXPECT_EQ(str(g->FS_Key()), str(w->FS_Key()));
        EXPECT_EQ(g->JoinType(), w->JoinType());
        EXPECT_EQ(str(g->AliasTableName()), str(w->AliasTableName()));
        expectSameFilters(w->Filters(), g->Filters(), at + " filters");
        expectSameSelFields(w->SelectFields(), g->SelectFields(), at + " fields");
        expectSameOrderBys(w->OrderBys(), g->OrderBys(), at + " order");
        const TJoinOnExpressList &wo = w->JoinOnExpressList();
        const TJoinOnExpressList &go = g->JoinOnExpressList();
        EXPECT_EQ(str(go.TableName()), str(wo.TableName()));
        // The fatal check comes before the loop because the loop runs to the expected count and
        // indexes both lists with it.
        ASSERT_EQ(go.Count(), wo.Count());
        for (int k = 0; k < wo.Count(); ++k) {
            EXPECT_EQ(str(go.GetItem(k)->FieldName()), str(wo.GetItem(k)->FieldName()));
            EXPECT_EQ(str(go.GetItem(k)->Expree()), str(wo.GetItem(k)->Expree()));
        }
    }
}

// Compares what the stored form keeps. MdSheetID and GroupFields are left out on purpose: they are
// not stored, and the round-trip test checks separately that they come back empty.
void expectSameFilter(const TFilterBase &want, const TFilterBase &got)
{
    EXPECT_EQ(str(got.FilterName()), str(want.FilterName()));
    EXPECT_EQ(str(got.RcIdentifier()), str(want.RcIdentifier()));
    EXPECT_EQ(str(got.DBTableName()), str(want.DBTableName()));
    EXPECT_EQ(got.Rule(), want.Rule());
    EXPECT_EQ(got.PageIndex(), want.PageIndex());
    EXPECT_EQ(got.LoadCaption(), want.LoadCaption());
    EXPECT_EQ(got.Join(), want.Join());
    EXPECT_EQ(str(got.Comment()), str(want.Comment()));
    EXPECT_EQ(str(got.Caption()), str(want.Caption()));
    EXPECT_EQ(str(got.SqlStr()), str(want.SqlStr()));
    EXPECT_EQ(got.SysHold(), want.SysHold());
    expectSameFilters(want.Filters(), got.Filters(), "filters");
    expectSameSelFields(want.SelectFields(), got.SelectFields(), "fields");
    expectSameOrderBys(want.OrderBys(), got.OrderBys(), "order");
    expectSameJoins(want.JoinFilters(), got.JoinFilters());
}

// ---- a description with every item kind, joins, order and paging

void fillEveryKind(TFilterBase &f)
{
    // Nearly every property gets a value other than its likely default, so that one dropped while
    // saving or loading shows up as a difference.
    f.SetDBTableName("s_Customer");
    f.SetFilterName("{5A0C3E59-7B7B-4C43-9F57-0D5B1E0A6E11}");
    f.SetRcIdentifier("Cus");
    f.SetRule(true);
    f.SetPageIndex(3);
    f.SetLoadCaption(true);
    f.SetJoin(true);
    // Contains characters that XML must escape (<, >, & and quotes) next to Chinese text that must
    // pass through GBK.
    f.SetComment(QStringLiteral("重点客户 <华东> & \"VIP\""));
    f.SetCaption(QStringLiteral("本月新客户"));
    f.SetSqlStr("select * from s_Customer");
    f.SetSysHold(true);
    // Set although neither this nor the group fields are stored; with empty values here, the check
    // that they come back empty would prove nothing.
    f.SetMdSheetID("{MS-CUSTOMER}");
    f.GroupFields() << "Area";

    // Tests address these items by position: 1 is the ID list, 10 the SignDate range and 12 the
    // group. Insert new kinds at the end, or adjust those indexes.
    TFilters &c = f.Filters();
    TFilterItemBase *name = c.AddStrItem("Name", 4, QStringLiteral("张'三"), 0);
    name->SetFilterTypeStrValue(QStringLiteral("包含"));
    name->SetComment(QStringLiteral("名称"));
    // A list value is ready-made SQL text: 'a','b''c' holds two literals, a and b'c, with the
    // inner quote doubled.
    c.AddStrItem("ID", 6, "'a','b''c'", 1)->SetFilterTypeStrValue(QStringLiteral("在列表中"));
    c.AddStrItem("Area", 7, QStringLiteral("'华东','华南'"), 0);
    c.AddNumItem("Amount", 6, "1000.5", 0);
    c.AddBoolItem("IsVip", 2, 1);
    c.AddTimeItem("CallTime", 2, "10:20:30", 0);
    // This operator goes with a null value, which has to come back as empty text.
    c.AddDateItem("CreateDate", 14, QVariant(), 0);
    c.AddDateTimeItem("LastVisit", 3, "2009-03-05 10:20:30", 0);
    c.Add<TFilterTodayItem>("NextVisit", 4, QVariant(), 0);
    c.AddBirthdayItem("Birthday", 2, "1980-06-01 00:00:00", 1);
    c.AddBetweenItem("SignDate", 2, "2009-01-01 00:00:00", "2009-03-31 00:00:00", 0);
    c.AddRcRuleItem("RcRule", 1, 12, 0);
    // Builds two levels of grouping: Tel and an inner group side by side, with Mobile and Email
    // inside the inner one. The recursion in writer, reader and comparison is exercised by this.
    TFilterItemBase *group = c.AddGroupItem(1);
    group->SubFilters().AddStrItem("Tel", 1, "", 0);
    TFilterItemBase *inner = group->SubFilters().AddGroupItem(1);
    inner->SubFilters().AddStrItem("Mobile", 2, "139", 0);
    inner->SubFilters().AddStrItem("Email", 5, "@", 1);
    // A plain condition with nested ones of its own.
    c.AddStrItem("Fax", 1, "", 0)->SubFilters().AddStrItem("Fax", 3, "0", 1);

    f.SelectFields().Add("Name", QStringLiteral("客户名称"), 0);
    // The aggregate kind 2 is there to be lost: it must read back as 0.
    f.SelectFields().Add("Amount", "Total", 2);
    f.OrderBys().Add("CreateDate", otDesc);
    f.OrderBys().Add("Name", otAsc);

    // The three joins use join types 0, 1 and 2. The first fills all four of its lists, the second
    // has on-expressions with a literal and with "is null", and the third leaves its lists empty.
    TJoinFilterItem *groups = f.JoinFilters().Add("s_rcgrouprlt", "ID", "RcID", 0);
    groups->SetAliasTableName("s_rcgrouprlt_0");
    groups->Filters().AddStrItem("RcGroupID", 6, "'g1','g2'", 0);
    groups->JoinOnExpressList().Add("RcType", "= 1");
    groups->SelectFields().Add("RcGroupID", "", 0);
    groups->OrderBys().Add("RcGroupID", otAsc);
    TJoinFilterItem *owner = f.JoinFilters().Add("s_User", "OwnerUserID", "ID", 1);
    owner->JoinOnExpressList().Add("Name", QStringLiteral("<> '管理员'"));
    owner->JoinOnExpressList().Add("LeaveDate", "is null");
    owner->Filters().AddNumItem("Age", 7, "18", 0);
    f.JoinFilters().Add("s_Dept", "OrgID", "ID", 2);
}

// Through the stored form: the document scrambled as saved searches keep it, then read back.
bool readBack(const TFilterBase &f, TFilterBase &into)
{
    // The result is false if the text cannot be unscrambled into a document or if the reader finds
    // no filter in it; a refused value arrives as an exception instead.
    QDomDocument doc;
    f.SaveToXml(doc);
    // A second document is used so that nothing left in the first can stand in for what was really
    // read.
    QDomDocument stored;
    if (!LoadXmlFromScrambled(SaveXmlToScrambled(doc), stored))
        return false;
    return into.LoadFromXml(stored);
}

// The main round trip: whatever fillEveryKind sets must come back, apart from the parts that are
// not stored.
TEST(FilterInfo, ADescriptionWithEveryKindJoinsOrderAndPagingRoundTrips)
{
    TFilterBase original;
    fillEveryKind(original);
    TFilterBase got;
    ASSERT_TRUE(readBack(original, got));
    expectSameFilter(original, got);

    EXPECT_TRUE(got.MdSheetID().isEmpty());
    EXPECT_TRUE(got.GroupFields().isEmpty());
    // Written out by number because comparing both sides alone would miss a range that was already
    // built wrongly: the 2 given to AddBetweenItem must be in BetweenType, not in the operator.
    const TFilterItemBase *range = got.Filters().GetItem(10);
    EXPECT_EQ(range->FilterItemType(), 8);
    EXPECT_EQ(range->BetweenType(), 2);
    EXPECT_EQ(range->FilterTypeIntValue(), 0);
    const TFilterItemBase *group = got.Filters().GetItem(12);
    // Fatal, as the lines below go down into the group's children.
    ASSERT_EQ(group->FilterItemType(), 11);
    ASSERT_EQ(group->SubFilters().Count(), 2);
    EXPECT_EQ(group->SubFilters().GetItem(1)->SubFilters().Count(), 2);
    EXPECT_EQ(got.SelectFields().GetItem(1)->AggregateKind(), 0);
}

// Pins the names, order and number of elements and attributes, which a round trip cannot do: a
// writer and reader that changed together would still agree, yet could no longer read searches
// saved earlier.
TEST(FilterInfo, TheDocumentHasTheStoredForm)
{
    TFilterBase f;
    fillEveryKind(f);
    // Marks the ID list as trusted before saving, so that the missing flag after loading shows it
    // was dropped and not merely unset.
    f.Filters().GetItem(1)->SetTrustedSqlValue(true);
    QDomDocument doc;
    f.SaveToXml(doc);

    EXPECT_TRUE(mhgbk::writeXml(doc).startsWith("<?xml version=\"1.0\" encoding=\"GBK\"?>"));
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(str(root.tagName()), "FilterInfo");
    EXPECT_EQ(str(root.attribute("Rule")), "True");
    EXPECT_EQ(str(root.attribute("PageIndex")), "3");
    EXPECT_EQ(str(root.attribute("DBTableName")), "s_Customer");
    // The count catches an added attribute: the eleven are the header values, without MdSheetID.
    EXPECT_EQ(root.attributes().count(), 11);
    QStringList children;
    for (QDomElement c = root.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        children << c.tagName();
    EXPECT_EQ(str(children.join(',')), "OrderBys,SelectFields,JoinFilters,Filters");
    // At the top level Filters and SelectFields carry an alias and OrderBys does not; inside a
    // join, none of the lists does.
    EXPECT_TRUE(root.firstChildElement("Filters").hasAttribute("AliasTableName"));
    EXPECT_TRUE(root.firstChildElement("SelectFields").hasAttribute("AliasTableName"));
    EXPECT_FALSE(root.firstChildElement("OrderBys").hasAttribute("AliasTableName"));

    const QDomElement join = root.firstChildElement("JoinFilters").firstChildElement("JoinFilterItem");
    EXPECT_EQ(str(join.attribute("M_Key")), "ID");
    EXPECT_EQ(str(join.attribute("FS_Key")), "RcID");
    EXPECT_EQ(str(join.attribute("JoinType")), "0");
    // The list is reused for the join, whose children come in a different order from those of the
    // root.
    children.clear();
    for (QDomElement c = join.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        children << c.tagName();
        // Each list inside the join must name the joined table, not the main table s_Customer.
        EXPECT_EQ(str(c.attribute("DbTableName")), "s_rcgrouprlt");
        EXPECT_FALSE(c.hasAttribute("AliasTableName"));
    }
    EXPECT_EQ(str(children.join(',')), "Filters,JoinOnExpressList,SelectFields,OrderBys");

    // Nine attributes per condition; whether the program trusted a value as SQL is never stored.
    const QDomElement items = root.firstChildElement("Filters");
    // The second condition, the ID list that was marked as trusted above.
    const QDomElement inList = items.firstChildElement().nextSiblingElement();
    EXPECT_EQ(str(inList.attribute("FieldName")), "ID");
    EXPECT_EQ(inList.attributes().count(), 9);
    // A condition with nothing nested in it gets no child element at all, not an empty Filters.
    EXPECT_TRUE(inList.firstChildElement().isNull());
    TFilterBase got;
    // Loads the document directly, without the scrambling step, so only the writer and reader are
    // involved.
    ASSERT_TRUE(got.LoadFromXml(doc));
    EXPECT_FALSE(got.Filters().GetItem(1)->TrustedSqlValue());
}

// ---- values are stored as locale-independent text

struct ValueCase {
    const char *name;
    QVariant value;
    // Expected both as the attribute in the XML and as the text after loading.
    const char *stored;
};

void PrintTo(const ValueCase &c, std::ostream *os)
{
    *os << c.name;
}

// Runs each case under a German default locale, where the decimal sign is a comma. Text made with
// the default locale would turn 2.5 into "2,5" and fail the comparison.
class StoredValue : public ::testing::TestWithParam<ValueCase>
{
protected:
    void SetUp() override
    {
        // A default-constructed QLocale is a copy of the current default; it is kept because the
        // setting is process-wide and would otherwise leak into later tests.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override { QLocale::setDefault(m_locale); }

private:
    QLocale m_locale;
};

TEST_P(StoredValue, IsWrittenAsTextAndReadBackAsThatText)
{
    const ValueCase &c = GetParam();
    TFilterBase f("s_Goods");
    // A number item is used for every value type, since the text is expected to depend on the type
    // held in the QVariant and not on the item's kind.
    f.Filters().AddNumItem("Price", 6, c.value, 0);
    QDomDocument doc;
    f.SaveToXml(doc);
    const QDomElement item = doc.documentElement().firstChildElement("Filters").firstChildElement();
    // Checks the writer by itself before the round trip, so a failure tells which side is wrong.
    EXPECT_EQ(str(item.attribute("FilterValue1")), c.stored);

    TFilterBase got;
    ASSERT_TRUE(readBack(f, got));
    const QVariant v = got.Filters().GetItem(0)->FilterValue1();
    // The original type is not restored: an integer 25 goes in and the string "25" comes out, so
    // code that uses loaded filters has to convert.
    EXPECT_EQ(v.typeId(), QMetaType::QString);
    EXPECT_EQ(str(v.toString()), c.stored);
}

// A date alone is stored with midnight added, a time without any date, and a boolean as the
// capitalised word True. Null becomes empty text and cannot be told apart from an empty string
// afterwards.
const ValueCase valueCases[] = {
    {"Integer", 25, "25"},
    {"Decimal", 2.5, "2.5"},
    {"Date", QDate(2009, 3, 5), "2009-03-05 00:00:00"},
    {"DateTime", QDateTime(QDate(2009, 3, 5), QTime(10, 20, 30)), "2009-03-05 10:20:30"},
    {"Time", QTime(8, 5, 0), "08:05:00"},
    {"Boolean", true, "True"},
    {"Null", QVariant(), ""},
    {"Chinese", QStringLiteral("华东「一区」"), "华东「一区」"},
};

INSTANTIATE_TEST_SUITE_P(Values, StoredValue, ::testing::ValuesIn(valueCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- documents in the stored form

// As the saved-search dialog stores a search, with the join's keys named by their attributes.
const char storedJoinDocument[] =
    "<?xml version=\"1.0\" encoding=\"GBK\"?>"
    "<FilterInfo RcIdentifier=\"\" FilterName=\"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}\" "
    "DBTableName=\"s_Customer\" Rule=\"False\" PageIndex=\"-1\" LoadCaption=\"False\" Join=\"True\" "
    "Comment=\"\" Caption=\"分组客户\" SqlStr=\"\" SysHold=\"False\">"
    "<OrderBys DbTableName=\"s_Customer\"/>"
    "<SelectFields DbTableName=\"s_Customer\" AliasTableName=\"s_Customer\"/>"
    "<JoinFilters>"
    "<JoinFilterItem JoinTableName=\"s_rcgrouprlt\" M_Key=\"ID\" FS_Key=\"RcID\" JoinType=\"1\" "
    "AliasTableName=\"s_rcgrouprlt_0\">"
    "<Filters DbTableName=\"s_rcgrouprlt\">"
    "<FilterItem FilterValue1=\"'g1','g2'\" FilterValue2=\"\" FilterTypeIntValue=\"6\" "
    "FilterTypeStrValue=\"在列表中\" FilterItemType=\"0\" FieldName=\"RcGroupID\" Comment=\"\" "
    "Relation=\"0\" "
    "BetweenType=\"0\" TrustedSqlValue=\"True\"/>"
    "</Filters>"
    "<JoinOnExpressList DbTableName=\"s_rcgrouprlt\">"
    "<JoinOnExpreeItem FieldName=\"RcType\" Expree=\"= 1\"/>"
    "</JoinOnExpressList>"
    "<SelectFields DbTableName=\"s_rcgrouprlt\"/>"
    "<OrderBys DbTableName=\"s_rcgrouprlt\"><OrderByItem OrderFieldName=\"RcGroupID\" "
    "OrderType=\"1\"/></OrderBys>"
    "</JoinFilterItem>"
    "</JoinFilters>"
    "<Filters DbTableName=\"s_Customer\" AliasTableName=\"s_Customer\"/>"
    "</FilterInfo>";

// Reads a hand-written document instead of one made by SaveToXml, so the reader is held to the
// stored names themselves. M_Key and FS_Key must not be swapped, or the join would link the wrong
// columns.
TEST(FilterInfo, AStoredJoinKeepsItsJoinColumnAndJoinType)
{
    // The literal is UTF-8 but its declaration says GBK, so it is decoded and encoded again as GBK
    // before scrambling; otherwise the Chinese caption would be read as different characters.
    const QString stored =
        ScrambleXmlText(mhgbk::encode(QString::fromUtf8(storedJoinDocument)), MhScrambleKey);
    QDomDocument doc;
    ASSERT_TRUE(LoadXmlFromScrambled(stored, doc));
    TFilterBase f;
    ASSERT_TRUE(f.LoadFromXml(doc));

    EXPECT_EQ(str(f.Caption()), "分组客户");
    ASSERT_EQ(f.JoinFilters().Count(), 1);
    const TJoinFilterItem *join = f.JoinFilters().GetItem(0);
    EXPECT_EQ(str(join->JoinTableName()), "s_rcgrouprlt");
    EXPECT_EQ(str(join->M_Key()), "ID");
    EXPECT_EQ(str(join->FS_Key()), "RcID");
    EXPECT_EQ(join->JoinType(), 1);
    EXPECT_EQ(str(join->AliasTableName()), "s_rcgrouprlt_0");
    EXPECT_EQ(str(join->Filters().DbTableName()), "s_rcgrouprlt");
    ASSERT_EQ(join->Filters().Count(), 1);
    EXPECT_EQ(str(join->Filters().GetItem(0)->FilterValue1().toString()), "'g1','g2'");
    // The document says TrustedSqlValue="True" for this item, and the reader must ignore it: a
    // stored text cannot vouch for its own values.
    EXPECT_FALSE(join->Filters().GetItem(0)->TrustedSqlValue());
    ASSERT_EQ(join->JoinOnExpressList().Count(), 1);
    EXPECT_EQ(str(join->JoinOnExpressList().GetItem(0)->Expree()), "= 1");
    ASSERT_EQ(join->OrderBys().Count(), 1);
    // OrderType 1 in the document stands for descending.
    EXPECT_EQ(join->OrderBys().GetItem(0)->OrderType(), otDesc);

    // Written again, the join has the same stored form.
    QDomDocument again;
    // Saving what was loaded shows that the keys are written under the same names they were read
    // from.
    f.SaveToXml(again);
    const QDomElement item = again.documentElement().firstChildElement("JoinFilters").firstChildElement();
    EXPECT_EQ(str(item.attribute("M_Key")), "ID");
    EXPECT_EQ(str(item.attribute("FS_Key")), "RcID");
    EXPECT_EQ(str(item.attribute("JoinType")), "1");
}

// ---- no document, or a document of another kind

struct NoFilterCase {
    const char *name;
    // A function rather than a ready string, so the text is built when the test runs and not
    // during static initialisation, when globals of other source files may not be set up yet.
    std::function<QString()> stored;
};

void PrintTo(const NoFilterCase &c, std::ostream *os)
{
    *os << c.name;
}

// Covers input that gives no filter at all, as opposed to the Malformed cases, where the root is
// right but a value is refused.
class NoFilter : public ::testing::TestWithParam<NoFilterCase>
{
};

TEST_P(NoFilter, LeavesTheDescriptionUnchanged)
{
    // Starts from a description that already has content, so a reader that clears or overwrites
    // fields before checking the root is caught.
    TFilterBase f("s_Goods");
    f.Filters().AddStrItem("Code", 2, "A1", 0);
    // Taken from the object because the test does not set a name itself; it only has to stay the
    // same.
    const QString name = f.FilterName();

    QDomDocument doc;
    // Only unscrambling may throw here. LoadFromXml is called outside the block, so an exception
    // from it fails the test; after a failed read, doc must simply yield false.
    try {
        LoadXmlFromScrambled(GetParam().stored(), doc);
    } catch (const TMhRegError &) {
        // a damaged text gives no document
    }
    EXPECT_FALSE(f.LoadFromXml(doc));
    EXPECT_EQ(str(f.DBTableName()), "s_Goods");
    EXPECT_EQ(f.FilterName(), name);
    EXPECT_EQ(f.Filters().Count(), 1);
    // The OtherRoot and LowerCaseRoot documents carry PageIndex 5, so a 0 here shows that their
    // attributes were not taken over.
    EXPECT_EQ(f.PageIndex(), 0);
}

// The callers pass plain ASCII, which has the same bytes in GBK, so no encoding step is needed.
QString scrambled(const char *xml)
{
    return ScrambleXmlText(QByteArray(xml), MhScrambleKey, 17);
}

// The rows fail at different stages. chopped(1) leaves an odd number of hexadecimal digits,
// left(40) an even number that decodes to XML cut short, and the last two are well-formed
// documents with the wrong root, whose name is matched with regard to case.
const NoFilterCase noFilterCases[] = {
    {"EmptyText", [] { return QString(); }},
    {"NotHexadecimal", [] { return QStringLiteral("ZZ0011"); }},
    {"OddLength", [] { return scrambled("<FilterInfo/>").chopped(1); }},
    {"Truncated", [] { return scrambled("<FilterInfo Rule=\"True\" PageIndex=\"1\"").left(40); }},
    {"MalformedXml", [] { return scrambled("<FilterInfo><Filters></FilterInfo>"); }},
    {"OtherRoot",
     [] {
         return scrambled("<UdpMsg Rule=\"True\" PageIndex=\"5\" DBTableName=\"s_User\" LoadCaption=\"True\" "
                          "Join=\"True\" SysHold=\"True\"><Filters/></UdpMsg>");
     }},
    {"LowerCaseRoot", [] { return scrambled("<filterinfo Rule=\"True\" PageIndex=\"5\"/>"); }},
};

INSTANTIATE_TEST_SUITE_P(Documents, NoFilter, ::testing::ValuesIn(noFilterCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- malformed and hostile values: a regression table over one valid document

// A small search touching every element the reader checks.
QDomDocument baseDocument()
{
    // The numbers at the right are the positions of the FilterItem elements in document order,
    // with nested ones counted: the list inside the group is 2, so the range is 3. The table of
    // malformed cases depends on them.
    TFilterBase f("s_Customer");
    f.Filters().AddStrItem("Name", 2, "x", 0);                                   // FilterItem 0
    f.Filters().AddGroupItem(0)->SubFilters().AddStrItem("ID", 6, "'a','b'", 0); // 1, nested 2
    f.Filters().AddBetweenItem("SignDate", 2, "2009-01-01", "2009-02-01", 0);    // 3
    f.Filters().AddRcRuleItem("RcRule", 0, 4, 0);                                // 4
    f.SelectFields().Add("Name", QStringLiteral("客户名称"), 0);
    f.OrderBys().Add("Name", otAsc);
    TJoinFilterItem *join = f.JoinFilters().Add("s_User", "OwnerUserID", "ID", 1);
    join->JoinOnExpressList().Add("Name", "= 'a'");
    QDomDocument doc;
    f.SaveToXml(doc);
    return doc;
}

struct Edit {
    // An empty value and a removed attribute are different edits, and the table tests both.
    const char *attribute;
    const char *value; // nullptr removes the attribute
};

struct MalformedCase {
    const char *name;
    const char *element;
    int index; // among the elements of that name, in document order
    std::vector<Edit> edits;
    int code;
    // Usually the attribute in brackets, but for a bad list value the field of the condition, such
    // as [ID].
    const char *named; // the message names this
};

void PrintTo(const MalformedCase &c, std::ostream *os)
{
    *os << c.name;
}

class Malformed : public ::testing::TestWithParam<MalformedCase>
{
};

// Guards the table: if the base document were refused, cases could pass because of an error
// unrelated to their edit. The count is 4 because the nested item belongs to its group, although
// the document has five FilterItem elements.
TEST(MalformedBase, TheUneditedDocumentReads)
{
    TFilterBase f;
    EXPECT_TRUE(f.LoadFromXml(baseDocument()));
    EXPECT_EQ(f.Filters().Count(), 4);
    EXPECT_EQ(f.JoinFilters().Count(), 1);
}

TEST_P(Malformed, IsRefusedWithAnErrorNamingTheField)
{
    const MalformedCase &c = GetParam();
    // Each case edits a new document, so edits cannot add up.
    QDomDocument doc = baseDocument();
    QDomElement e = doc.documentElement();
    // An edit of the root is applied to it directly; other elements are looked up by name and
    // position through the whole tree.
    if (QString::fromLatin1(c.element) != e.tagName())
        e = doc.elementsByTagName(c.element).at(c.index).toElement();
    // A wrong element name or an index past the end gives a null element, and setting attributes
    // on that would leave the document unedited.
    ASSERT_FALSE(e.isNull());
    for (const Edit &edit : c.edits) {
        if (edit.value)
            e.setAttribute(edit.attribute, QString::fromUtf8(edit.value));
        else
            e.removeAttribute(edit.attribute);
    }
    // Through the stored form, so escaping in the document plays its part.
    QDomDocument stored;
    ASSERT_TRUE(LoadXmlFromScrambled(SaveXmlToScrambled(doc), stored));

    TFilterBase f;
    // Only TMhRegError is caught, so another exception type fails the test, as does a load that
    // returns normally.
    try {
        f.LoadFromXml(stored);
        FAIL() << "read without error";
    } catch (const TMhRegError &err) {
        // Code 1 means a required number or boolean is absent or cannot be converted, such as
        // "abc" for PageIndex. Code 904 means the value was read but is not allowed, such as item
        // type 12.
        EXPECT_EQ(err.Code(), c.code) << str(err.Message());
        EXPECT_EQ(err.Kind(), 2);
        EXPECT_TRUE(err.Message().contains(QString::fromUtf8(c.named))) << str(err.Message());
    }
}

// Each row breaks one rule. InListHighBitOperator uses 134, which is 128 + 6: the low seven bits
// make it an in-list, so the list check must mask the operator before comparing it with 6.
// InListOfAWord changes only the operator, and the old value x is then no valid list. A missing
// list value counts as an empty one and gives 904, not 1. Item types 10 and 12 lie on either side
// of the group kind 11.
const MalformedCase malformedCases[] = {
    {"RuleMissing", "FilterInfo", 0, {{"Rule", nullptr}}, 1, "[Rule]"},
    {"PageIndexNotANumber", "FilterInfo", 0, {{"PageIndex", "abc"}}, 1, "[PageIndex]"},
    {"LoadCaptionNotABoolean", "FilterInfo", 0, {{"LoadCaption", "maybe"}}, 1, "[LoadCaption]"},
    {"JoinEmpty", "FilterInfo", 0, {{"Join", ""}}, 1, "[Join]"},
    {"SysHoldMissing", "FilterInfo", 0, {{"SysHold", nullptr}}, 1, "[SysHold]"},
    {"TableNameWithSql", "FilterInfo", 0, {{"DBTableName", "s_Customer where 1=1 --"}}, 904, "[DBTableName]"},
    {"ItemTypeMissing", "FilterItem", 0, {{"FilterItemType", nullptr}}, 1, "[FilterItemType]"},
    {"ItemTypeTen", "FilterItem", 0, {{"FilterItemType", "10"}}, 904, "[FilterItemType]"},
    {"ItemTypeTwelve", "FilterItem", 0, {{"FilterItemType", "12"}}, 904, "[FilterItemType]"},
    {"OperatorNotAnInteger", "FilterItem", 0, {{"FilterTypeIntValue", "2.5"}}, 1, "[FilterTypeIntValue]"},
    {"RelationMissing", "FilterItem", 0, {{"Relation", nullptr}}, 1, "[Relation]"},
    {"FieldNameWithSql", "FilterItem", 0, {{"FieldName", "Name) or (1=1"}}, 904, "[FieldName]"},
    {"FieldNameDotted", "FilterItem", 0, {{"FieldName", "c.Name"}}, 904, "[FieldName]"},
    {"FieldNameQuoted", "FilterItem", 0, {{"FieldName", "`Name`"}}, 904, "[FieldName]"},
    {"FieldNameOverTheLengthLimit",
     "FilterItem",
     0,
     {{"FieldName", "F1234567890123456789012345678901234567890123456789012345678901234"}},
     904,
     "[FieldName]"},
    {"InListOfAWord", "FilterItem", 0, {{"FilterTypeIntValue", "6"}}, 904, "[Name]"},
    {"InListBreakingOut", "FilterItem", 2, {{"FilterValue1", "'a') or ('1'='1"}}, 904, "[ID]"},
    {"InListEmpty", "FilterItem", 2, {{"FilterValue1", ""}}, 904, "[ID]"},
    {"InListMissing", "FilterItem", 2, {{"FilterValue1", nullptr}}, 904, "[ID]"},
    {"InListSubSelect", "FilterItem", 2, {{"FilterValue1", "select ID from s_User"}}, 904, "[ID]"},
    {"NotInListComment",
     "FilterItem",
     2,
     {{"FilterTypeIntValue", "7"}, {"FilterValue1", "'a' --"}},
     904,
     "[ID]"},
    {"InListHighBitOperator",
     "FilterItem",
     2,
     {{"FilterTypeIntValue", "134"}, {"FilterValue1", "1) or (1=1"}},
     904,
     "[ID]"},
    {"RangeFormMissing", "FilterItem", 3, {{"BetweenType", nullptr}}, 1, "[BetweenType]"},
    {"RuleMaskWithSql", "FilterItem", 4, {{"FilterValue1", "1) or (1=1"}}, 904, "RcRuleFilter"},
    {"OrderFieldWithSql",
     "OrderByItem",
     0,
     {{"OrderFieldName", "Name, (select 1)"}},
     904,
     "[OrderFieldName]"},
    {"OrderTypeMissing", "OrderByItem", 0, {{"OrderType", nullptr}}, 1, "[OrderType]"},
    {"SelectExpression", "SelectFieldItem", 0, {{"FieldName", "count(*)"}}, 904, "[FieldName]"},
    {"CaptionWithSql", "SelectFieldItem", 0, {{"FieldCaption", "x from s_User --"}}, 904, "[FieldCaption]"},
    {"JoinTableWithSql",
     "JoinFilterItem",
     0,
     {{"JoinTableName", "s_User u on 1=1 --"}},
     904,
     "[JoinTableName]"},
    {"MainKeyWithSql", "JoinFilterItem", 0, {{"M_Key", "ID or 1=1"}}, 904, "[M_Key]"},
    {"JoinKeyWithBracket", "JoinFilterItem", 0, {{"FS_Key", "ID)"}}, 904, "[FS_Key]"},
    {"JoinTypeAWord", "JoinFilterItem", 0, {{"JoinType", "left"}}, 1, "[JoinType]"},
    {"JoinAliasWithBlank", "JoinFilterItem", 0, {{"AliasTableName", "a b"}}, 904, "[AliasTableName]"},
    {"ExpreeBreakingOut", "JoinOnExpreeItem", 0, {{"Expree", "= 1) or (1=1"}}, 904, "[Expree]"},
    {"ExpreeBackslash", "JoinOnExpreeItem", 0, {{"Expree", "= 'a\\' or 1=1 -- '"}}, 904, "[Expree]"},
    {"ExpreeSubSelect", "JoinOnExpreeItem", 0, {{"Expree", "in (select ID from s_User)"}}, 904, "[Expree]"},
    {"ExpreeEmpty", "JoinOnExpreeItem", 0, {{"Expree", ""}}, 904, "[Expree]"},
    {"OnFieldWithSql", "JoinOnExpreeItem", 0, {{"FieldName", "Name = Name or 1"}}, 904, "[FieldName]"},
};

// The names become part of the test names, so they must be unique and consist of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Documents, Malformed, ::testing::ValuesIn(malformedCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Every cut and a few damaged characters at every place: the reader answers with a document, an error or
// "no filter", never a crash or another exception.
TEST(DamagedDocument, NeverCrashesTheReader)
{
    TFilterBase f;
    fillEveryKind(f);
    QDomDocument doc;
    f.SaveToXml(doc);
    const QByteArray bytes = mhgbk::writeXml(doc);
    // Counts the inputs that loaded, so the test can show at the end that the reader was really
    // reached.
    int read = 0;
    // Uses new objects for each input, so one damaged document cannot affect the next. Bytes that
    // are not XML end here quietly, and an exception other than TMhRegError escapes and fails the
    // test.
    auto tryRead = [&](const QByteArray &damaged) {
        QDomDocument parsed;
        if (!mhgbk::readXml(damaged, parsed))
            return;
        TFilterBase into;
        try {
            if (into.LoadFromXml(parsed))
                ++read;
        } catch (const TMhRegError &) {
        }
    };
    // The upper bound is included, so the last cut is the whole document.
    for (qsizetype n = 0; n <= bytes.size(); ++n)
        tryRead(bytes.left(n));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // A quote tends to end an attribute early and break the XML, while a 9 often leaves it
        // well-formed but changes a name, a number or one byte of a two-byte GBK character, which
        // takes the damage further into the reader.
        for (char c : {'"', '9'}) {
            QByteArray damaged = bytes;
            damaged[i] = c;
            tryRead(damaged);
        }
    }
    // Without this the test would also pass if every input were turned away before loading; the
    // uncut document alone should make the count positive.
    EXPECT_GT(read, 0);
}

TEST(DamagedDocument, DeepNestingIsRefused)
{
    // The program nests a few levels; this many is readable.
    TFilterBase f("s_Customer");
    // Points to the innermost list so far. Each turn adds a group and moves into it, which gives
    // 20 groups in a chain with the Name condition at the bottom.
    TFilters *level = &f.Filters();
    for (int i = 0; i < 20; ++i)
        level = &level->AddGroupItem(0)->SubFilters();
    level->AddStrItem("Name", 2, "x", 0);
    TFilterBase got;
    ASSERT_TRUE(readBack(f, got));

    // Carries the five header attributes the reader insists on, and each group below has its
    // three, so nothing but the depth is left to refuse.
    QByteArray hostile =
        "<FilterInfo Rule=\"0\" PageIndex=\"0\" LoadCaption=\"0\" Join=\"0\" SysHold=\"0\"><Filters>";
    const QByteArray open =
        "<FilterItem FilterItemType=\"11\" FilterTypeIntValue=\"0\" Relation=\"0\"><Filters>";
    // Far beyond the 20 levels accepted above; the reader's limit lies somewhere between the two.
    // Since reading is recursive by nature, a limit keeps the depth of a document from using up
    // the stack.
    const int depth = 1000;
    for (int i = 0; i < depth; ++i)
        hostile += open;
    for (int i = 0; i < depth; ++i)
        hostile += "</Filters></FilterItem>";
    hostile += "</Filters></FilterInfo>";
    QDomDocument doc;
    // The XML parser must accept the text first, otherwise the refusal would not come from the
    // filter reader.
    ASSERT_TRUE(mhgbk::readXml(hostile, doc));
    TFilterBase into;
    try {
        into.LoadFromXml(doc);
        FAIL() << "read without error";
    } catch (const TMhRegError &err) {
        // The same code as for a value that is not allowed, so callers need no separate handling
        // for depth.
        EXPECT_EQ(err.Code(), 904);
    }
}

// ---- the checks on names and on-expressions

struct CheckCase {
    // The expression as it follows the field name, starting with the comparison operator.
    const char *text;
    bool accepted;
};

void PrintTo(const CheckCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"' << (c.accepted ? " accepted" : " refused");
}

class JoinOnExpree : public ::testing::TestWithParam<CheckCase>
{
};

struct CaptionCase {
    const char *caption;
    // True if IsSqlCaption must accept the caption and a saved filter using it must load again.
    bool safe;
};

class SqlCaption : public ::testing::TestWithParam<CaptionCase>
{
};

// A compiled filter writes its output names back quoted; its saved search must load again.
TEST_P(SqlCaption, AcceptsNamesQuotedNamesAndLiterals)
{
    const QString caption = QString::fromUtf8(GetParam().caption);
    // The check is tested by itself first and then through the reader, which shows that loading
    // really applies it.
    EXPECT_EQ(IsSqlCaption(caption), GetParam().safe);
    TFilterBase f("s_Customer");
    f.SelectFields().Add("ID", caption, 0);
    QDomDocument doc;
    // Saving is expected to succeed even with a caption that will be refused: the check takes
    // place on reading.
    f.SaveToXml(doc);
    TFilterBase back;
    if (GetParam().safe) {
        ASSERT_TRUE(back.LoadFromXml(doc));
        EXPECT_EQ(back.SelectFields().GetItem(0)->FieldCaption(), caption);
    } else {
        EXPECT_THROW(back.LoadFromXml(doc), TMhRegError);
    }
}

// Square brackets and single quotes are accepted as quoting, backticks and double quotes are not.
// The quoted part must be the entire caption, so "[ID] x" fails, and a backslash before the
// closing quote is refused because some SQL dialects would take that quote as part of the text.
INSTANTIATE_TEST_SUITE_P(Captions, SqlCaption,
                         ::testing::Values(CaptionCase{"客户名称", true}, CaptionCase{"[ID]", true},
                                           CaptionCase{"`ID`", false}, CaptionCase{"\"ID\"", false},
                                           CaptionCase{"'金额(元)'", true}, CaptionCase{"'O''Brien'", true},
                                           CaptionCase{"'a' ,(select 1) as 'b'", false},
                                           CaptionCase{"'a\\'", false}, CaptionCase{"[ID] x", false},
                                           CaptionCase{"x from s_User --", false}));

// Calls the check directly, without a document, so spacing and quoting can be tested closely.
TEST_P(JoinOnExpree, AcceptsOneComparisonWithALiteral)
{
    EXPECT_EQ(IsSafeJoinOnExpree(QString::fromUtf8(GetParam().text)), GetParam().accepted);
}

// Quotes are read in pairs: in 'a'' the last two form one escaped quote and the literal stays
// open, while 'a''' has one more to close it. Blanks around the expression are accepted, and a tab
// between the words of "is not null" too, but a line break is refused even at the very end, where
// a pattern ending in $ could let it through. A full-width space does not count as a blank, and a
// number needs digits after its point.
INSTANTIATE_TEST_SUITE_P(
    Expressions, JoinOnExpree,
    ::testing::Values(CheckCase{"= 1", true}, CheckCase{"=1", true}, CheckCase{" <> 'a' ", true},
                      CheckCase{">= -2.5", true}, CheckCase{"= 'it''s'", true}, CheckCase{"!= 3", true},
                      CheckCase{"< '华东'", true}, CheckCase{"is null", true},
                      CheckCase{"IS  NOT\tNULL", true}, CheckCase{"= ''", true}, CheckCase{"", false},
                      CheckCase{"1", false}, CheckCase{"=", false}, CheckCase{"= 1 or 1=1", false},
                      CheckCase{"= 1)", false}, CheckCase{"= 'a", false}, CheckCase{"= 'a''", false},
                      CheckCase{"= 'a'''", true}, CheckCase{"= 'a\\'", false},
                      CheckCase{"= (select 1)", false}, CheckCase{"like 'a'", false},
                      CheckCase{"= 1 --", false}, CheckCase{"is null or 1=1", false},
                      CheckCase{"= 1.", false}, CheckCase{"= 1\n", false}, CheckCase{"= 'a\nb'", false},
                      CheckCase{"=　1", false}, CheckCase{"== 1", false}, CheckCase{"= Name", false}));

} // namespace
