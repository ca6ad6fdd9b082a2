/*
 * Checks the filter model, from single items up to conditions run on a MariaDB server. The first
 * tests build filter descriptions, write them out as text and compare the texts, to show what a
 * copy takes over and that changing it leaves its source alone. The next ones hold a hand-written
 * list of operators against the program's own table, in both directions. For the last part,
 * compile() turns an item and its operator into SQL with bound values, and the FilterSql fixture
 * runs it over thirteen fixed rows. The period clock is shared state: a case sets it before its
 * items are built, and it is reset after the test.
 */
#include "mhTestServers.h"
#include "umhFilter.h"
#include "umhPeriod.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <typeinfo>

namespace
{

// gtest prints a std::string as readable text when a comparison fails.
std::string str(const QString &s)
{
    return s.toStdString();
}

// ---- every item kind carries its operator and values

struct ItemCase {
    // Becomes the test name, so it must be unique and free of spaces and punctuation.
    const char *name;
    // Adds one item to the list it is given and returns it; the test checks that the list holds
    // that same object.
    std::function<TFilterItemBase *(TFilters &)> add;
    quint8 kind;
    const char *field;
    int code;
    QVariant value1;
    QVariant value2;
    quint8 relation;
    quint8 betweenType;
};

void PrintTo(const ItemCase &c, std::ostream *os)
{
    *os << c.name;
}

class FilterItemKind : public ::testing::TestWithParam<ItemCase>
{
};

// Runs one add method on an empty list and reads back what the item stored, including the parts
// the method wasn't given.
TEST_P(FilterItemKind, CarriesItsOperatorAndValues)
{
    const ItemCase &c = GetParam();
    TFilters filters("s_Customer");
    // An alias on the owner shows that nested conditions take over its table name but not its
    // alias: theirs must read s_Customer, not c0.
    filters.SetAliasTableName("c0");
    TFilterItemBase *item = c.add(filters);
    ASSERT_EQ(filters.Count(), 1);
    EXPECT_EQ(filters.GetItem(0), item);
    EXPECT_EQ(item->FilterItemType(), c.kind);
    EXPECT_EQ(item->FieldName(), c.field);
    EXPECT_EQ(item->FilterTypeIntValue(), c.code);
    EXPECT_EQ(item->FilterValue1(), c.value1);
    // Compared on its own because QVariant can treat numbers of different types as equal, such as
    // the integer 1 and the double 1.0.
    EXPECT_EQ(item->FilterValue1().typeId(), c.value1.typeId());
    EXPECT_EQ(item->FilterValue2(), c.value2);
    EXPECT_EQ(item->Relation(), c.relation);
    EXPECT_EQ(item->BetweenType(), c.betweenType);
    // An item starts untrusted; only an explicit SetTrustedSqlValue(true) changes that.
    EXPECT_FALSE(item->TrustedSqlValue());
    // Nested conditions start empty on the owner's table.
    EXPECT_EQ(item->SubFilters().Count(), 0);
    EXPECT_EQ(item->SubFilters().DbTableName(), "s_Customer");
    EXPECT_EQ(item->SubFilters().AliasTableName(), "s_Customer");
}

// Must stay above itemCases, which copies it during static initialization; within one source file
// that follows the order of definition.
const QDateTime stamp(QDate(2009, 4, 15), QTime(10, 30));

// The codes above 127 show that only the low seven bits are kept: 130 is 128 + 2 and comes back as
// 2, and 255 comes back as 127. A range item keeps operator 0 and stores its form in the between
// type instead. A record rule given as the text "8" must come back as the integer 8, which the
// type check in the test enforces.
const ItemCase itemCases[] = {
    {"Text",
     [](TFilters &f) { return f.AddStrItem("Name", 4, "abc", 0); },
     0,
     "Name",
     4,
     QString("abc"),
     {},
     0,
     0},
    {"TextCode130KeepsLow7Bits",
     [](TFilters &f) { return f.AddStrItem("Name", 130, "x", 1); },
     0,
     "Name",
     2,
     QString("x"),
     {},
     1,
     0},
    {"Number", [](TFilters &f) { return f.AddNumItem("Qty", 7, 12.5, 1); }, 1, "Qty", 7, 12.5, {}, 1, 0},
    {"NumberCode255", [](TFilters &f) { return f.AddNumItem("Qty", 255, 1, 0); }, 1, "Qty", 127, 1, {}, 0, 0},
    {"Boolean",
     [](TFilters &f) { return f.AddBoolItem("Protected", 3, 0); },
     2,
     "Protected",
     3,
     {},
     {},
     0,
     0},
    {"Time",
     [](TFilters &f) { return f.AddTimeItem("StartTime", 2, QTime(9, 30), 0); },
     3,
     "StartTime",
     2,
     QTime(9, 30),
     {},
     0,
     0},
    {"Date",
     [](TFilters &f) { return f.AddDateItem("CreateDate", 26, 7, 0); },
     4,
     "CreateDate",
     26,
     7,
     {},
     0,
     0},
    {"DateTime",
     [](TFilters &f) { return f.AddDateTimeItem("RcLastModifyDate", 4, stamp, 1); },
     5,
     "RcLastModifyDate",
     4,
     stamp,
     {},
     1,
     0},
    {"Today",
     [](TFilters &f) { return f.Add<TFilterTodayItem>("VisitDate", 5, QVariant(), 0); },
     6,
     "VisitDate",
     5,
     {},
     {},
     0,
     0},
    {"Anniversary",
     [](TFilters &f) { return f.AddBirthdayItem("Birthday", 2, QDate(1980, 12, 28), 0); },
     7,
     "Birthday",
     2,
     QDate(1980, 12, 28),
     {},
     0,
     0},
    {"RangeKeepsOperator0",
     [](TFilters &f) { return f.AddBetweenItem("CreateDate", 2, QDate(2009, 1, 1), QDate(2009, 3, 31), 1); },
     8, "CreateDate", 0, QDate(2009, 1, 1), QDate(2009, 3, 31), 1, 2},
    {"RecordRuleTextBecomesInteger",
     [](TFilters &f) { return f.AddRcRuleItem("RcRule", 1, "8", 1); },
     9,
     "RcRule",
     1,
     8,
     {},
     1,
     0},
    {"Group", [](TFilters &f) { return f.AddGroupItem(1); }, 11, "", 0, {}, {}, 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Kinds, FilterItemKind, ::testing::ValuesIn(itemCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The later setter cuts the code the same way as the add methods do: 130 gives 2, and -1, with all
// its bits set, gives 127.
TEST(FilterItem, EverySetterKeepsTheLow7BitsOfTheOperator)
{
    TFilters f("T");
    TFilterItemBase *item = f.AddNumItem("Qty", 2, 1, 0);
    item->SetFilterTypeIntValue(130);
    EXPECT_EQ(item->FilterTypeIntValue(), 2);
    item->SetFilterTypeIntValue(-1);
    EXPECT_EQ(item->FilterTypeIntValue(), 127);
}

// The text begins with a digit, so a lenient conversion could accept its start; it has to be
// refused as a whole, as an empty value is. The count at the end shows that a refused item doesn't
// stay in the list.
TEST(FilterItem, ARecordRuleMaskMustBeAnInteger)
{
    TFilters f("T");
    for (const QVariant &bad : {QVariant(QString("8) or (1=1")), QVariant()}) {
        try {
            f.AddRcRuleItem("RcRule", 0, bad, 0);
            // ADD_FAILURE doesn't leave the test, so the second bad value is tried even if the
            // first one was accepted.
            ADD_FAILURE() << "no error for " << str(bad.toString());
        } catch (const TMhRegError &e) {
            EXPECT_EQ(e.Code(), 904);
        }
    }
    EXPECT_EQ(f.Count(), 0);
}

// The alias "o1" survives a change of table name. Once it is cleared, the current table name
// s_Bill shows through, not the s_Order the list was made with.
TEST(Filters, TheAliasTakesTheTableNameWhenEmpty)
{
    TFilters f("s_Order");
    EXPECT_EQ(f.AliasTableName(), "s_Order");
    f.SetAliasTableName("o1");
    f.SetDbTableName("s_Bill");
    EXPECT_EQ(f.DbTableName(), "s_Bill");
    EXPECT_EQ(f.AliasTableName(), "o1");
    f.SetAliasTableName("");
    EXPECT_EQ(f.AliasTableName(), "s_Bill");
    // The list of selected fields follows the same rule when it is made with an empty alias.
    TSelFields s("s_Goods", "");
    EXPECT_EQ(s.AliasTableName(), "s_Goods");
}

// The aggregate kinds of the selected fields, in order, and whether the list must count as
// aggregated.
struct AggregateCase {
    std::vector<quint8> kinds;
    bool has;
};

void PrintTo(const AggregateCase &c, std::ostream *os)
{
    *os << c.kinds.size() << " kinds";
}

class SelFieldsAggregates : public ::testing::TestWithParam<AggregateCase>
{
};

// Kinds 0 and 6 are the plain field and the expression. One field of kind 1 to 5 is enough to turn
// the answer to true, wherever it stands; an empty list gives false.
TEST_P(SelFieldsAggregates, AreAnyKindButPlainAndExpression)
{
    TSelFields s("T");
    for (quint8 k : GetParam().kinds)
        s.Add("F", "", k);
    EXPECT_EQ(s.HasAggregates(), GetParam().has);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SelFieldsAggregates,
                         ::testing::Values(AggregateCase{{}, false}, AggregateCase{{0, 6, 0}, false},
                                           AggregateCase{{0, 1}, true}, AggregateCase{{2}, true},
                                           AggregateCase{{6, 3}, true}, AggregateCase{{4}, true},
                                           AggregateCase{{5, 0}, true}));

// ---- descriptions and their copies

// Every field of a description as text, so that copies can be compared whole.
QString dump(const TFilters &f);

// Writes an item and, through dump(), the conditions nested in it to any depth. The type id of the
// first value is written too, so that the text "8" and the integer 8 give different dumps. Since
// arg() calls are chained, a value with a marker such as %9 in it would be filled in by a later
// call; the test values must not contain one.
QString dumpItem(const TFilterItemBase &i)
{
    return QString("[%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12]")
        .arg(i.FilterItemType())
        .arg(i.FieldName())
        .arg(i.FilterTypeIntValue())
        .arg(i.FilterValue1().toString(), i.FilterValue2().toString())
        .arg(i.Relation())
        .arg(i.BetweenType())
        .arg(i.FilterTypeStrValue(), i.Comment())
        .arg(i.TrustedSqlValue())
        .arg(i.FilterValue1().typeId())
        .arg(dump(i.SubFilters()));
}

// The brackets keep the nesting visible: a condition inside a group and the same one beside it
// give different texts.
QString dump(const TFilters &f)
{
    QString s = "F(" + f.DbTableName() + "/" + f.AliasTableName();
    for (int i = 0; i < f.Count(); ++i)
        s += dumpItem(*f.GetItem(i));
    return s + ")";
}

// Includes the alias, which a copy must take over as well.
QString dump(const TSelFields &f)
{
    QString s = "S(" + f.DbTableName() + "/" + f.AliasTableName();
    for (int i = 0; i < f.Count(); ++i)
        s += QString("[%1|%2|%3]")
                 .arg(f.GetItem(i)->FieldName(), f.GetItem(i)->FieldCaption())
                 .arg(f.GetItem(i)->AggregateKind());
    return s + ")";
}

QString dump(const TOrderBys &o)
{
    QString s = "O(" + o.DbTableName();
    for (int i = 0; i < o.Count(); ++i)
        s += QString("[%1|%2]").arg(o.GetItem(i)->OrderFieldName()).arg(int(o.GetItem(i)->OrderType()));
    return s + ")";
}

// Goes down into the four collections of a join, so a change to one of its filters, fields, orders
// or expressions shows up in the text.
QString dump(const TJoinFilterList &j)
{
    QString s = "J(" + j.TableName();
    for (int i = 0; i < j.Count(); ++i) {
        const TJoinFilterItem *it = j.GetItem(i);
        s += QString("[%1|%2|%3|%4|%5|")
                 .arg(it->JoinTableName(), it->M_Key(), it->FS_Key())
                 .arg(it->JoinType())
                 .arg(it->AliasTableName());
        s += dump(it->Filters()) + dump(it->SelectFields()) + dump(it->OrderBys()) + "E(" +
             it->JoinOnExpressList().TableName();
        for (int k = 0; k < it->JoinOnExpressList().Count(); ++k)
            s += "[" + it->JoinOnExpressList().GetItem(k)->FieldName() + " " +
                 it->JoinOnExpressList().GetItem(k)->Expree() + "]";
        s += ")]";
    }
    return s + ")";
}

// Without LoadCaption and Join, which Assign leaves alone.
QString dump(const TFilterBase &d)
{
    // The name comes first and is followed by a bar; the test for a plain info relies on that to
    // cut it off. A new property of the description has to be added here, or the copy tests won't
    // notice it.
    return QString("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12|%13|")
               .arg(d.GetName())
               .arg(d.InfoKind())
               .arg(d.DBTableName())
               .arg(d.Rule())
               .arg(d.PageIndex())
               .arg(d.SqlStr(), d.Comment(), d.Caption(), d.FilterName())
               .arg(d.SysHold())
               .arg(d.GroupFields().join(","), d.RcIdentifier(), d.MdSheetID()) +
           dump(d.Filters()) + dump(d.SelectFields()) + dump(d.OrderBys()) + dump(d.JoinFilters());
}

// A description that uses every part of the model.
void fill(TFilterBase &d)
{
    // The mutation cases reach into this by position: filter 0 is the text condition, 1 the group
    // with its two nested conditions, 2 the date range, and join 0 the only join. Changing the
    // order here changes what they test.
    d.SetName("saved");
    d.SetPageIndex(3);
    d.SetSqlStr("sql");
    d.SetComment("备注");
    d.SetCaption("本月客户");
    d.SetSysHold(true);
    d.GroupFields() << "Kind"
                    << "Area";
    // Both switches are set although the dump leaves them out, so that a copy still reading false
    // proves that Assign didn't take them.
    d.SetLoadCaption(true);
    d.SetJoin(true);
    d.Filters().AddStrItem("Name", 4, "张", 0)->SetFilterTypeStrValue("包含");
    TFilterItemBase *group = d.Filters().AddGroupItem(1);
    group->SetComment("group");
    group->SubFilters().AddNumItem("Qty", 6, 10, 0);
    TFilterItemBase *nested = group->SubFilters().AddDateItem("CreateDate", 20, QVariant(), 1);
    // Places a trusted value two levels below the group's list, to show that the mark is carried
    // along at that depth.
    nested->SubFilters().AddStrItem("OwnerOrgID", 6, "select ID from s_org", 1)->SetTrustedSqlValue(true);
    d.Filters().AddBetweenItem("CreateDate", 2, QDate(2009, 1, 1), QDate(2009, 3, 31), 0);
    d.SelectFields().Add("Price", "单价", 2);
    d.OrderBys().Add("Code", otDesc);
    TJoinFilterItem *j = d.JoinFilters().Add("s_Goods", "GoodsID", "ID", 1);
    j->SetAliasTableName("s_Goods_0");
    j->Filters().AddBoolItem("Stop", 3, 0);
    j->JoinOnExpressList().Add("Kind", "= 1");
    j->SelectFields().Add("Unit", "", 0);
    j->OrderBys().Add("Name", otAsc);
}

// The two objects are made alike and differ in their FilterName. That name has to be a GUID in
// braces and upper case, while the name from GetName() stays empty.
TEST(FilterBase, ANewDescriptionIsEmptyAndNamedByAGuid)
{
    TFilterBase a("s_Customer");
    TFilterBase b("s_Customer");
    EXPECT_EQ(a.InfoKind(), 0);
    EXPECT_TRUE(a.GetName().isEmpty());
    EXPECT_EQ(a.PageIndex(), 0);
    // One check for the four switches; if it fails, the message doesn't say which of them was on.
    EXPECT_FALSE(a.Rule() || a.LoadCaption() || a.Join() || a.SysHold());
    EXPECT_FALSE(QUuid::fromString(a.FilterName()).isNull());
    EXPECT_TRUE(a.FilterName().startsWith('{') && a.FilterName().endsWith('}'));
    EXPECT_EQ(a.FilterName(), a.FilterName().toUpper());
    EXPECT_NE(a.FilterName(), b.FilterName());
    for (const QString &name :
         {a.Filters().DbTableName(), a.Filters().AliasTableName(), a.SelectFields().DbTableName(),
          a.SelectFields().AliasTableName(), a.OrderBys().DbTableName(), a.JoinFilters().TableName()})
        EXPECT_EQ(name, "s_Customer");
    EXPECT_TRUE(a.GroupFields().isEmpty());
}

// The values go in as constructor arguments and are read back through the getters of the
// description.
TEST(FilterBase, TheSheetConstructorsSetTheSheetValues)
{
    const TRcFilter f("{7D7ED0F7-4059-457E-A45C-5172EC78803A}", "cus", "s_customer", -1, true);
    EXPECT_EQ(f.MdSheetID(), "{7D7ED0F7-4059-457E-A45C-5172EC78803A}");
    EXPECT_EQ(f.RcIdentifier(), "cus");
    EXPECT_EQ(f.DBTableName(), "s_customer");
    EXPECT_EQ(f.PageIndex(), -1);
    EXPECT_TRUE(f.Rule());
    const TRcGroupFilter g("{S}", "", "s_customer", {"Kind", "Area"}, 2, false);
    EXPECT_EQ(g.GroupFields(), QStringList({"Kind", "Area"}));
    EXPECT_EQ(g.PageIndex(), 2);
    EXPECT_FALSE(g.Rule());
}

// The own conditions, fields and orders move to the new table. The join list keeps s_a, and the
// conditions inside the join stay on the joined table s_Goods.
TEST(FilterBase, SetDBTableNameRenamesAllButTheJoins)
{
    TFilterBase d("s_a");
    fill(d);
    d.SetDBTableName("s_b");
    EXPECT_EQ(d.DBTableName(), "s_b");
    EXPECT_EQ(d.Filters().DbTableName(), "s_b");
    EXPECT_EQ(d.SelectFields().DbTableName(), "s_b");
    EXPECT_EQ(d.SelectFields().AliasTableName(), "s_b") << "the columns are read from the new table";
    EXPECT_EQ(d.OrderBys().DbTableName(), "s_b");
    EXPECT_EQ(d.JoinFilters().TableName(), "s_a");
    EXPECT_EQ(d.JoinFilters().GetItem(0)->Filters().DbTableName(), "s_Goods");
}

// The target starts with other values and an item of its own, so the test also shows that Assign
// replaces the old content rather than adding to it. FilterName is copied too: the copy has the
// identity of its source.
TEST(FilterBase, AssignCopiesAllButLoadCaptionAndJoin)
{
    TRcFilter src("{S}", "rid", "s_Customer", 1, true);
    fill(src);
    TRcFilter dst("{other}", "", "s_Other", 0, false);
    dst.Filters().AddStrItem("Gone", 2, "x", 0);
    // Set to the opposite of the source, so an unwanted copy would be seen.
    dst.SetLoadCaption(false);
    dst.SetJoin(false);
    dst.Assign(src);
    EXPECT_EQ(str(dump(dst)), str(dump(src)));
    EXPECT_EQ(dst.FilterName(), src.FilterName());
    EXPECT_FALSE(dst.LoadCaption());
    EXPECT_FALSE(dst.Join());
    // The copied items are of the base class and keep their kind bytes.
    const TFilterItemBase *group = dst.Filters().GetItem(1);
    // Code that works with a copied description can't rely on the item's C++ class; after Assign
    // the kind byte alone tells a group or a date from the rest.
    EXPECT_EQ(typeid(*group), typeid(TFilterItemBase));
    EXPECT_EQ(group->FilterItemType(), 11);
    ASSERT_EQ(group->SubFilters().Count(), 2);
    EXPECT_EQ(group->SubFilters().GetItem(1)->SubFilters().GetItem(0)->FieldName(), "OwnerOrgID");
}

// A TInfoBase has no conditions to give, so the name changes and everything behind the first bar
// of the dump has to stay as it was.
TEST(FilterBase, AssignOfAPlainInfoCopiesItsNameOnly)
{
    TFilterBase d("s_a");
    fill(d);
    const QString before = dump(d);
    TInfoBase plain("other", 0);
    d.Assign(plain);
    EXPECT_EQ(d.GetName(), "other");
    EXPECT_EQ(str(dump(d).section('|', 1)), str(before.section('|', 1)));
}

// Each change to a copy must leave the original as it was.
struct MutationCase {
    const char *name;
    // Must make a change that shows up in the dump; the test fails if it doesn't.
    std::function<void(TFilterBase &)> change;
};

void PrintTo(const MutationCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeepCopy : public ::testing::TestWithParam<MutationCase>
{
};

// Two comparisons are needed. The first shows that the change reached the copy; without it, a
// change that did nothing would pass the second, which shows that the original kept its state.
TEST_P(DeepCopy, ChangingTheCopyLeavesTheOriginal)
{
    TRcFilter original("{S}", "rid", "s_Customer", 1, true);
    fill(original);
    const QString before = dump(original);
    // Starts out empty, so what the change finds in the copy came from Assign.
    TRcFilter copy("", "", "", 0, false);
    copy.Assign(original);
    GetParam().change(copy);
    EXPECT_NE(str(dump(copy)), str(before)) << "the change did not reach the copy";
    EXPECT_EQ(str(dump(original)), str(before));
}

// Each entry touches another level or collection, because a copy may be deep in one place and
// shared in another. The indexes are those that fill() creates.
const MutationCase mutations[] = {
    {"TopValue", [](TFilterBase &d) { d.Filters().GetItem(0)->SetFilterValue1("李"); }},
    {"TopOperator", [](TFilterBase &d) { d.Filters().GetItem(0)->SetFilterTypeIntValue(5); }},
    {"NestedValue",
     [](TFilterBase &d) { d.Filters().GetItem(1)->SubFilters().GetItem(0)->SetFilterValue1(11); }},
    {"NestedAdded", [](TFilterBase &d) { d.Filters().GetItem(1)->SubFilters().AddBoolItem("B", 2, 0); }},
    {"SecondLevelTrust",
     [](TFilterBase &d) {
         // Takes the trust mark from the sub-select, the deepest item fill() makes.
         d.Filters().GetItem(1)->SubFilters().GetItem(1)->SubFilters().GetItem(0)->SetTrustedSqlValue(false);
     }},
    {"RangeBound", [](TFilterBase &d) { d.Filters().GetItem(2)->SetFilterValue2(QDate(2009, 6, 30)); }},
    {"ItemsCleared", [](TFilterBase &d) { d.Filters().Clear(); }},
    {"Alias", [](TFilterBase &d) { d.Filters().SetAliasTableName("c"); }},
    {"SelectCaption", [](TFilterBase &d) { d.SelectFields().GetItem(0)->SetFieldCaption("价"); }},
    {"Order", [](TFilterBase &d) { d.OrderBys().GetItem(0)->SetOrderType(otAsc); }},
    {"JoinFilter", [](TFilterBase &d) { d.JoinFilters().GetItem(0)->Filters().GetItem(0)->SetRelation(1); }},
    {"JoinOnExpression",
     [](TFilterBase &d) { d.JoinFilters().GetItem(0)->JoinOnExpressList().GetItem(0)->SetExpree("= 2"); }},
    {"JoinSelectField",
     [](TFilterBase &d) { d.JoinFilters().GetItem(0)->SelectFields().Add("Spec", "", 0); }},
    {"JoinOrder",
     [](TFilterBase &d) { d.JoinFilters().GetItem(0)->OrderBys().GetItem(0)->SetOrderFieldName("Code"); }},
    {"JoinAlias", [](TFilterBase &d) { d.JoinFilters().GetItem(0)->SetAliasTableName("g"); }},
    {"JoinsCleared", [](TFilterBase &d) { d.JoinFilters().Clear(); }},
    {"GroupFields", [](TFilterBase &d) { d.GroupFields().removeLast(); }},
};

INSTANTIATE_TEST_SUITE_P(Mutations, DeepCopy, ::testing::ValuesIn(mutations),
                         [](const auto &info) { return std::string(info.param.name); });

// Checks the copy on the list itself, without a description around it. The item already in the
// target has to go, and the nested items must be objects of their own, hence the comparison of
// pointers.
TEST(Filters, AssignCopiesAGroupWithBothNestedConditions)
{
    TFilters src("T");
    TFilterItemBase *g = src.AddGroupItem(0);
    g->SubFilters().AddStrItem("X", 2, "1", 0);
    g->SubFilters().AddStrItem("Y", 2, "2", 1);
    TFilters dst("U");
    dst.AddNumItem("Gone", 0, QVariant(), 0);
    dst.Assign(src);
    EXPECT_EQ(str(dump(dst)), str(dump(src)));
    EXPECT_NE(dst.GetItem(0)->SubFilters().GetItem(1), g->SubFilters().GetItem(1));
}

// The collections of a join belong to the joined table s_Goods, not to s_Order, the table the list
// was made for.
TEST(JoinFilterList, AddCreatesTheCollectionsOnTheJoinedTable)
{
    TJoinFilterList joins("s_Order");
    TJoinFilterItem *j = joins.Add("s_Goods", "GoodsID", "ID", 2);
    EXPECT_EQ(j->M_Key(), "GoodsID");
    EXPECT_EQ(j->FS_Key(), "ID");
    EXPECT_EQ(j->JoinType(), 2);
    for (const QString &name : {j->Filters().DbTableName(), j->JoinOnExpressList().TableName(),
                                j->SelectFields().DbTableName(), j->OrderBys().DbTableName()})
        EXPECT_EQ(name, "s_Goods");
}

// ---- grouped counts

TEST(RcGroups, ItemsCarryTheLevelAndOpenTheNextOnTheRemainingFields)
{
    // Each level groups by the first field of its list and hands the rest down: Kind, Area, City
    // at the top, then Area and City, then City, and an empty list below that, where there is
    // nothing left to group by.
    TRcGroups top("{S}", {"Kind", "Area", "City"}, "s_customer", "rid");
    TRcGroupItem *a = top.Add();
    EXPECT_EQ(a->GroupFieldName(), "Kind");
    // Compares addresses: the item refers to the list of its level and has no copy.
    EXPECT_EQ(&a->GroupFields(), &top.GroupFields());
    EXPECT_EQ(a->TableName(), "s_customer");
    EXPECT_EQ(a->RcIdentifier(), "rid");
    EXPECT_EQ(a->Parent(), nullptr);
    TRcGroups &second = a->Children();
    EXPECT_EQ(second.GroupFields(), QStringList({"Area", "City"}));
    EXPECT_EQ(second.Parent(), a);
    EXPECT_EQ(second.TableName(), "s_customer");
    EXPECT_EQ(second.RcIdentifier(), "rid");
    TRcGroupItem *b = second.Add();
    EXPECT_EQ(b->GroupFieldName(), "Area");
    EXPECT_EQ(b->Parent(), a);
    TRcGroupItem *c = b->Children().Add();
    EXPECT_EQ(c->GroupFieldName(), "City");
    EXPECT_EQ(c->Parent(), b);
    EXPECT_TRUE(c->Children().GroupFields().isEmpty());
    // Deeper levels are counted under the same sheet, so they keep its rights.
    EXPECT_EQ(second.MdSheetID(), "{S}");
    EXPECT_EQ(c->MdSheetID(), "{S}");
    EXPECT_EQ(b->Children().MdSheetID(), "{S}");
}

// ---- the operator table

struct OperatorCase {
    // kind and code together identify an operator; for kind 8 the code is the between type.
    quint8 kind;
    quint8 code;
    const char *condition; // with f = T.F and the arguments A1, A2, A3
    // The arguments in the order of the placeholders. A kind may occur twice when a condition uses
    // a value twice.
    std::vector<EFilterArg> args;
    // Is -1 for operators that don't depend on a period.
    int periodKind;
};

using A = EFilterArg;

// A second, independent statement of the operator table, written out by hand. It feeds both the
// test of each entry and the comparison of the whole, so an operator added to the program has to
// be added here too.
std::vector<OperatorCase> operatorCases()
{
    std::vector<OperatorCase> v;
    const char *isNull = "(T.F is null )";
    const char *notNull = "(not(T.F is null ))";
    // Most operators have no period, so only the period and anniversary entries pass the last
    // argument.
    auto add = [&](quint8 k, quint8 c, const char *t, std::vector<EFilterArg> a = {}, int p = -1) {
        v.push_back({k, c, t, std::move(a), p});
    };
    add(0, 0, "((T.F is null ) or (T.F = ''))");
    add(0, 1, "(not((T.F is null ) or (T.F = '')))");
    add(0, 2, "(T.F = A1)", {A::Text1});
    add(0, 3, "(not(T.F = A1))", {A::Text1});
    // The percent signs aren't part of the condition; they belong to the argument.
    add(0, 4, "(T.F Like(A1))", {A::Like1});
    add(0, 5, "(not(T.F Like(A1)))", {A::Like1});
    add(0, 6, "(T.F in (A1)) ", {A::List1});
    add(0, 7, "(not(T.F in (A1))) ", {A::List1});
    add(0, 16, "((T.F is null ) or (trim(T.F) = ''))");
    add(1, 0, isNull);
    add(1, 1, notNull);
    add(1, 2, "(T.F = A1)", {A::Value1});
    add(1, 3, "(not(T.F = A1))", {A::Value1});
    add(1, 4, "(T.F < A1)", {A::Value1});
    add(1, 5, "(T.F <= A1)", {A::Value1});
    add(1, 6, "(T.F > A1)", {A::Value1});
    add(1, 7, "(T.F >= A1)", {A::Value1});
    add(2, 0, isNull);
    add(2, 1, notNull);
    add(2, 2, "(T.F = 1 )");
    add(2, 3, "(T.F = 0 )");
    add(3, 0, isNull);
    add(3, 1, notNull);
    add(3, 2, "(Time(T.F) < Time(A1))", {A::Value1});
    add(3, 3, "(Time(T.F) > Time(A1))", {A::Value1});
    add(3, 4, "(Time(T.F) = Time(A1))", {A::Value1});
    add(3, 5, "(Time(T.F) <= Time(A1))", {A::Value1});
    add(3, 6, "(Time(T.F) >= Time(A1))", {A::Value1});
    add(4, 0, isNull);
    add(4, 1, notNull);
    // whole days as ranges of the column: the day itself up to the next one
    add(4, 2, "((T.F >= A1) and (T.F < A2))", {A::DayOf1, A::DayAfter1});
    add(4, 3, "(not((T.F >= A1) and (T.F < A2)))", {A::DayOf1, A::DayAfter1});
    // Codes 4 to 7 use only two borders, the start of the day and the start of the next. For 15
    // April, before and from use the 15th, while up to and after use the 16th, so 15 April at
    // 15:00 still counts as up to the 15th.
    add(4, 4, "(T.F < A1)", {A::DayOf1});
    add(4, 5, "(T.F < A1)", {A::DayAfter1});
    add(4, 6, "(T.F >= A1)", {A::DayAfter1});
    add(4, 7, "(T.F >= A1)", {A::DayOf1});
    add(4, 8, "((T.F >= adddate(date(now()), -1)) and (T.F < date(now())))");
    add(4, 9, "((T.F >= date(now())) and (T.F < adddate(date(now()), 1)))");
    add(4, 10, "(T.F < adddate(date(now()), 1))");
    add(4, 11, "(T.F >= date(now()))");
    add(4, 12, "((T.F >= adddate(date(now()), 1)) and (T.F < adddate(date(now()), 2)))");
    // period kind = code - 13: 0 to 7, then 9 and 10
    for (int code : {13, 14, 15, 16, 17, 18, 19, 20, 22, 23})
        add(4, quint8(code), "((T.F >= A1) and (T.F < A2))", {A::PeriodFirstDay, A::PeriodDayAfter}, code - 13);
    // With A1 = 3 on the 10th, code 25 takes days before the 7th and code 26 days from the 8th on.
    // The 7th, exactly three days back, is in neither.
    add(4, 25, "(T.F < adddate(date(now()), -A1))", {A::Value1});
    add(4, 26, "(T.F >= adddate(date(now()), 1 - A1))", {A::Value1});
    add(5, 0, isNull);
    add(5, 1, notNull);
    add(5, 2, "(T.F < A1)", {A::Value1});
    add(5, 3, "(T.F > A1)", {A::Value1});
    add(5, 4, "(T.F = A1)", {A::Value1});
    add(6, 0, isNull);
    add(6, 1, notNull);
    add(6, 2, "((T.F >= date(now())) and (T.F < adddate(date(now()), 1)))");
    add(6, 3, "(not((T.F >= date(now())) and (T.F < adddate(date(now()), 1))))");
    add(6, 4, "(T.F < date(now()))");
    add(6, 5, "(T.F < adddate(date(now()), 1))");
    add(6, 6, "(T.F >= adddate(date(now()), 1))");
    add(6, 7, "(T.F >= date(now()))");
    add(7, 0, isNull);
    add(7, 1, notNull);
    add(7, 2, "((day(T.F) = day(A1)) and (month(T.F) = month(A2)))", {A::Value1, A::Value1});
    add(7, 3, "((day(T.F) = day(now())) and (month(T.F) = month(now())))");
    // Works on month * 100 + day, so the year doesn't matter. Adding 1300 and taking the remainder
    // turns the key into a distance from the start of the period, which also holds when the period
    // runs from December into January.
    add(7, 4, "((((Month(T.F) * 100 + day(T.F)) + 1300 - A1) % 1300) <= A2)",
        {A::PeriodDayKey, A::PeriodDaySpan}, 1);
    add(7, 5, "(month(T.F) = month(now()))");
    add(8, 0, "(T.F BETWEEN A1 AND A2)", {A::Value1, A::Value2});
    add(8, 1, "(Time(T.F) BETWEEN Time(A1) AND Time(A2))", {A::Value1, A::Value2});
    // The end is the day after the second value and is excluded, so the last day counts in full
    // whatever time the column holds.
    add(8, 2, "((T.F >= A1) and (T.F < A2))", {A::DayOf1, A::DayAfter2});
    add(8, 3, "(T.F BETWEEN A1 AND A2)", {A::Value1, A::Value2});
    add(8, 4, "(year(T.F) between year(A1) and year(A2))", {A::Value1, A::Value2});
    // The first value is used twice, for its year and for its month; the second one gives only the
    // last month.
    add(8, 5, "((year(T.F) = year(A1)) and (Month(T.F) between month(A2) and month(A3)))",
        {A::Value1, A::Value1, A::Value2});
    add(8, 6, "((Month(T.F) = Month(A1)) and (day(T.F) between A2 and A3))", {A::Value1, A::Day1, A::Day2});
    // Code 0 asks that all bits of the mask are set. Code 1 is its opposite and also takes rows
    // with just some of them.
    add(9, 0, "((T.F & A1) = A1)", {A::Int1});
    add(9, 1, "((T.F & A1) <> A1)", {A::Int1});
    return v;
}

void PrintTo(const OperatorCase &c, std::ostream *os)
{
    *os << int(c.kind) << "/" << int(c.code);
}

class OperatorTable : public ::testing::TestWithParam<OperatorCase>
{
};

// Looks the operator up directly and through an item, and both ways must lead to the same table
// entry.
TEST_P(OperatorTable, GivesTheConditionOfItsKindAndCode)
{
    const OperatorCase &c = GetParam();
    const TFilterOperator *op = FindFilterOperator(c.kind, c.code);
    ASSERT_NE(op, nullptr);
    // The placeholder names A1 to A3 make the order of the arguments visible in the text. Unused
    // ones have no effect.
    EXPECT_EQ(str(op->Expand("T.F", {"A1", "A2", "A3"})), c.condition);
    EXPECT_EQ(std::vector<EFilterArg>(op->Args.begin(), op->Args.end()), c.args);
    EXPECT_EQ(op->PeriodKind, c.periodKind);

    // The same operator is found from an item, through its code or (ranges) its form.
    TFilters f("T");
    TFilterItemBase *item = f.Add<TFilterItemBase>(c.kind);
    // Ranges are looked up by their form, other kinds by their code. The added 128 has to be
    // dropped on the way, as an item keeps only seven bits.
    if (c.kind == 8)
        item->SetBetweenType(c.code);
    else
        item->SetFilterTypeIntValue(c.code + 128);
    // Comparing addresses shows that the reference points into the table and not to a copy.
    EXPECT_EQ(&RequireFilterOperator(*item), op);
}

INSTANTIATE_TEST_SUITE_P(Rows, OperatorTable, ::testing::ValuesIn(operatorCases()), [](const auto &info) {
    return "Kind" + std::to_string(info.param.kind) + "Code" + std::to_string(info.param.code);
});

// The test of each entry can't notice an extra one in the program, so the two sets are compared as
// a whole. An insert that adds nothing means the table has the same kind and code twice.
TEST(OperatorTableWhole, HoldsExactlyTheListedOperators)
{
    std::set<std::pair<int, int>> expected, actual;
    for (const OperatorCase &c : operatorCases())
        expected.insert({c.kind, c.code});
    for (const TFilterOperator &o : FilterOperatorTable())
        EXPECT_TRUE(actual.insert({o.Kind, o.Code}).second) << "twice: " << int(o.Kind) << "/" << int(o.Code);
    EXPECT_EQ(actual, expected);
}

// A code the kind doesn't know, and the full error text the user gets for it.
struct MisfitCase {
    quint8 kind;
    int code;
    const char *message;
};

void PrintTo(const MisfitCase &c, std::ostream *os)
{
    *os << int(c.kind) << "/" << c.code;
}

class OperatorMisfit : public ::testing::TestWithParam<MisfitCase>
{
};

// An unknown code has to raise an error and not quietly drop the condition, which would widen the
// result.
TEST_P(OperatorMisfit, Raises904WithTheKindsText)
{
    const MisfitCase &c = GetParam();
    TFilters f("T");
    TFilterItemBase *item = f.Add<TFilterItemBase>(c.kind);
    if (c.kind == 8)
        item->SetBetweenType(quint8(c.code));
    else
        item->SetFilterTypeIntValue(c.code);
    try {
        RequireFilterOperator(*item);
        FAIL() << "no error";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 904);
        EXPECT_EQ(e.Kind(), 2);
        EXPECT_EQ(str(e.Message()), c.message);
    }
}

// Each kind is tried with the lowest code it doesn't use, and dates also with the gaps at 24 and
// 27. The last case shows that the message names the code after the cut to seven bits: 130 is
// reported as 2. Ranges have a wording of their own.
INSTANTIATE_TEST_SUITE_P(Codes, OperatorMisfit,
                         ::testing::Values(MisfitCase{0, 8, "StrFilter查询类别[8]与数据类型不匹配"},
                                           MisfitCase{1, 8, "NumFilter查询类别[8]与数据类型不匹配"},
                                           MisfitCase{2, 4, "BoolFilter查询类别[4]与数据类型不匹配"},
                                           MisfitCase{3, 7, "TimeFilter查询类别[7]与数据类型不匹配"},
                                           MisfitCase{4, 21, "DateFilter查询类别[21]与数据类型不匹配"},
                                           MisfitCase{4, 24, "DateFilter查询类别[24]与数据类型不匹配"},
                                           MisfitCase{4, 27, "DateFilter查询类别[27]与数据类型不匹配"},
                                           MisfitCase{5, 5, "DateTimeFilter查询类别[5]与数据类型不匹配"},
                                           MisfitCase{6, 8, "TodayFilter查询类别[8]与数据类型不匹配"},
                                           MisfitCase{7, 6, "BirthdayFilter查询类别[6]与数据类型不匹配"},
                                           MisfitCase{8, 7, "BetweenFilter于类别[7]与数据类型不匹配"},
                                           MisfitCase{9, 2, "RcRuleFilter查询类别[2]与数据类型不匹配"},
                                           MisfitCase{9, 130, "RcRuleFilter查询类别[2]与数据类型不匹配"}));

// The field name and the values may contain text that looks like a placeholder. It must come out
// unchanged, so the expansion can't go over its own output again. With too few arguments, the
// placeholders {2} and {3} are left standing.
TEST(OperatorExpand, WritesArgumentsOnceWithoutReadingThem)
{
    const TFilterOperator *op = FindFilterOperator(0, 6);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(str(op->Expand("c.{f}", {"'{1}','{f}'"})), "(c.{f} in ('{1}','{f}')) ");
    EXPECT_EQ(str(FindFilterOperator(8, 6)->Expand("T.F", {"A1"})),
              "((Month(T.F) = Month(A1)) and (day(T.F) between {2} and {3}))");
}

struct ListCase {
    const char *text;
    bool ok;
    // Compared only when ok is true; for refused texts the list stays empty here.
    QStringList values;
};

void PrintTo(const ListCase &c, std::ostream *os)
{
    *os << c.text;
}

class QuotedList : public ::testing::TestWithParam<ListCase>
{
};

// The list starts with an entry of its own: a successful split must replace it, a refused one must
// leave it as it was.
TEST_P(QuotedList, SplitsOnlyLiteralLists)
{
    QStringList values = {"kept"};
    EXPECT_EQ(SplitQuotedSqlList(GetParam().text, values), GetParam().ok);
    EXPECT_EQ(values, GetParam().ok ? GetParam().values : QStringList{"kept"});
}

// Accepted are quoted texts or whole numbers with commas between them and spaces around them. A
// doubled quote stands for one, so 'O''Brien' gives O'Brien, and a comma within quotes doesn't
// split. One part that doesn't fit refuses the entire text: a trailing or missing comma, an open
// quote, a lone minus, an exponent, or SQL before or after the literals.
INSTANTIATE_TEST_SUITE_P(
    Texts, QuotedList,
    ::testing::Values(ListCase{"'a'", true, {"a"}},
                      ListCase{" '{A-1}' , 'O''Brien','' ", true, {"{A-1}", "O'Brien", ""}},
                      ListCase{"'张三','李,四'", true, {"张三", "李,四"}},
                      ListCase{"1,-2, 30", true, {"1", "-2", "30"}}, ListCase{"", false, {}},
                      ListCase{"  ", false, {}}, ListCase{"'a',", false, {}}, ListCase{"'a'  'b'", false, {}},
                      ListCase{"'a", false, {}}, ListCase{"'a'')", false, {}},
                      ListCase{"select ID from s_org", false, {}}, ListCase{"'a') or (1=1", false, {}},
                      ListCase{"1 or 1=1", false, {}}, ListCase{"-", false, {}}, ListCase{"1e5", false, {}}));

// ---- the conditions on a real engine

struct Compiled {
    // The value at index i of binds belongs to the parameter :p followed by i; matching() relies
    // on this when it binds them.
    QString sql;
    QVariantList binds;
};

// Compiles one condition from the table the way the SQL compiler does: bound arguments become parameters in
// their parameter form, written ones are numbers, in lists are bound item by item.
Compiled compile(const TFilterItemBase &item, const QString &alias)
{
    // Raises error 904 when the item's code doesn't belong to its kind, so no SQL is made for it.
    const TFilterOperator &op = RequireFilterOperator(item);
    Compiled out;
    TParameList params;
    // Names the parameter by the current count, stores the value and returns the name to be put
    // into the SQL.
    auto bind = [&](const QVariant &v) {
        const QString name = QString(":p%1").arg(params.Count());
        params.Add(name, v, 0);
        // Read back from the list and not taken from v, so the engine gets the value in the form
        // the parameter list gives it.
        out.binds << params.GetItem(params.Count() - 1)->Value();
        return name;
    };
    // Stay invalid for operators without a period, whose argument lists don't ask for them.
    QDateTime ps, pe;
    if (op.PeriodKind >= 0)
        GetPeriodDateRange(quint8(op.PeriodKind), ps, pe);
    // The day of the year as a number that sorts by month and day: 28 December gives 1228, 3
    // January gives 103.
    auto key = [](const QDateTime &t) { return t.date().month() * 100 + t.date().day(); };
    QStringList args;
    // The position in this list is the number of the placeholder, so the order of op.Args must be
    // kept.
    for (EFilterArg a : op.Args) {
        switch (a) {
        case A::Value1:
            args << bind(item.FilterValue1());
            break;
        case A::Value2:
            args << bind(item.FilterValue2());
            break;
        case A::Text1:
            args << bind(item.FilterValue1().toString());
            break;
        case A::Like1:
            // The wildcards are part of the bound value, so quotes in the searched text need no
            // treatment in the SQL.
            args << bind("%" + item.FilterValue1().toString() + "%");
            break;
        case A::PeriodStart:
            args << bind(ps);
            break;
        case A::PeriodEnd:
            args << bind(pe);
            break;
        // A list of literals is taken apart and bound one by one. A text that isn't one, such as a
        // sub-select, is written into the SQL only if the item is marked as trusted; otherwise it
        // is an error.
        case A::List1: {
            QStringList values, names;
            if (SplitQuotedSqlList(item.FilterValue1().toString(), values)) {
                for (const QString &v : values)
                    names << bind(v);
                // The names together fill a single placeholder, for example ":p0,:p1".
                args << names.join(",");
            } else if (item.TrustedSqlValue()) {
                args << item.FilterValue1().toString();
            } else {
                throw TMhRegError(904, 2, "in list");
            }
            break;
        }
        case A::Int1:
            // Goes through an integer, so nothing but digits and a sign can get into the SQL.
            args << QString::number(item.FilterValue1().toInt());
            break;
        case A::Day1:
            args << QString::number(item.FilterValue1().toDate().day());
            break;
        case A::Day2:
            args << QString::number(item.FilterValue2().toDate().day());
            break;
        case A::PeriodDayKey:
            args << QString::number(key(ps));
            break;
        case A::PeriodDaySpan:
            // The length of the period in day keys. From 28 December to 3 January it is (103 -
            // 1228 + 1300) % 1300 = 175. Within one year the added 1300 drops out again.
            args << QString::number((key(pe) - key(ps) + 1300) % 1300);
            break;
        case A::DayOf1:
            // Bound as a plain date text, so a time of day in the value has no influence on the
            // border.
            args << bind(item.FilterValue1().toDate().toString("yyyy-MM-dd"));
            break;
        case A::DayAfter1:
            args << bind(item.FilterValue1().toDate().addDays(1).toString("yyyy-MM-dd"));
            break;
        case A::DayAfter2:
            // The last day of the range plus one, as the condition uses "less than": 19 April
            // becomes 2009-04-20, and a row of 19 April at 23:00 is still in.
            args << bind(item.FilterValue2().toDate().addDays(1).toString("yyyy-MM-dd"));
            break;
        case A::PeriodFirstDay:
            args << bind(ps.date().toString("yyyy-MM-dd"));
            break;
        case A::PeriodDayAfter:
            // The period's end lies on its last day, so the excluded border is the day after.
            args << bind(pe.date().addDays(1).toString("yyyy-MM-dd"));
            break;
        }
    }
    out.sql = op.Expand(alias + "." + item.FieldName(), args);
    return out;
}

// Makes one table for the whole suite. The tests only read it, so they can run in any order.
class FilterSql : public ::testing::Test
{
protected:
    // Leaves early without a failure when there is no server or no connection. ready then stays
    // false, and SetUp decides what that means for each test.
    static void SetUpTestSuite()
    {
        mhtest::ServerInfo info;
        if (!mhtest::serverInfo("mariadb", info))
            return;
        // Every test runs in a process of its own, maybe at the same time as others.
        const QString name =
            mhtest::freshMariaDatabase("tst_filter_" + QString::number(QCoreApplication::applicationPid()));
        QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", "tst_filter");
        db.setHostName(info.host);
        db.setPort(info.port);
        db.setUserName(info.user);
        db.setPassword(info.password);
        db.setDatabaseName(name);
        if (!db.open())
            return;
        QSqlQuery q(db);
        q.exec("create table T (ID int primary key, S varchar(40), N decimal(10,2), B tinyint, D datetime, R "
               "int)");
        // The dates lie on both sides of the borders tested. Rows 1 to 4 surround the second
        // quarter of 2009, from its first second to the first second after it. Rows 5 to 8
        // surround the days from 28 December to 3 January, rows 10 to 13 those from 13 to 19
        // April, and row 9 is a leap day. Row 10 also has NULL in S, N and B.
        const char *rows[] = {
            "1,'a',1,1,'2009-06-30 15:00:00',1",   "2,'O''Brien',2,0,'2009-04-01 00:00:00',9",
            "3,'b',3,1,'2009-07-01 00:00:00',8",   "4,'c',4,0,'2009-03-31 23:59:59',12",
            "5,'a%',5,1,'1980-12-28 08:00:00',0",  "6,'x',6,0,'1975-01-03 00:00:00',4",
            "7,'y',7,1,'1990-01-04 00:00:00',13",  "8,'z',8,0,'1985-12-27 00:00:00',0",
            "9,'w',9,1,'1988-02-29 00:00:00',0",   "10,null,null,null,'1970-04-13 00:00:00',0",
            "11,'v',11,1,'1970-04-19 23:00:00',0", "12,'u',12,0,'1970-04-20 00:00:00',0",
            "13,'t',13,1,'1970-04-12 00:00:00',0",
        };
        for (const char *r : rows)
            q.exec(QString("insert into T values (%1)").arg(r));
        // Set last, after the table has been filled.
        ready = true;
    }
    // The handle and the query of SetUpTestSuite were local to it, so no copy of the connection is
    // held when it is removed.
    static void TearDownTestSuite() { QSqlDatabase::removeDatabase("tst_filter"); }
    void SetUp() override
    {
        mhtest::ServerInfo info;
        MHTEST_REQUIRE_SERVER("mariadb", info);
        // Comes after the check for a server, so a failure here means that the server is there but
        // the table couldn't be prepared.
        ASSERT_TRUE(ready) << "test table not made";
    }
    // An empty function takes the fixed time away, so a later test doesn't run on the date of this
    // one.
    void TearDown() override { SetPeriodClock({}); }

    // Compiles the item, runs it and returns the ids found. SQL the engine refuses is reported as
    // a failure together with its text.
    static std::set<int> matching(const TFilterItemBase &item)
    {
        const Compiled c = compile(item, "T");
        QSqlQuery q(QSqlDatabase::database("tst_filter"));
        std::set<int> ids;
        if (!q.prepare("select ID from T where " + c.sql + " order by ID")) {
            ADD_FAILURE() << str(c.sql) << ": " << str(q.lastError().text());
            return ids;
        }
        // Values are bound by name; :p0 is the first one compile() handed out.
        for (int i = 0; i < c.binds.size(); ++i)
            q.bindValue(QString(":p%1").arg(i), c.binds.at(i));
        if (!q.exec())
            ADD_FAILURE() << str(c.sql) << ": " << str(q.lastError().text());
        while (q.next())
            ids.insert(q.value(0).toInt());
        return ids;
    }

    // Tells whether the table is complete; shared by the suite, as the table is.
    static inline bool ready = false;
};

// Every operator of the table is valid SQL on MariaDB.
TEST_F(FilterSql, EveryConditionRuns)
{
    // Indexed by the kind, 0 to 9, so that each kind runs on a column of a type that fits it.
    const char *columns[] = {"S", "N", "B", "D", "D", "D", "D", "D", "D", "R"};
    for (const TFilterOperator &o : FilterOperatorTable()) {
        TFilters f("T");
        TFilterItemBase *item = f.Add<TFilterItemBase>(o.Kind);
        item->SetFieldName(columns[o.Kind]);
        if (o.Kind == 8)
            item->SetBetweenType(o.Code);
        else
            item->SetFilterTypeIntValue(o.Code);
        switch (o.Kind) {
        case 0:
            // The in-list operators 6 and 7 need quoted literals. Code 16 gets the list as well,
            // but its condition has no argument and ignores it.
            item->SetFilterValue1(o.Code >= 6 ? "'a','b'" : "a");
            break;
        case 1:
            item->SetFilterValue1(5);
            break;
        case 3:
            item->SetFilterValue1("10:00:00");
            break;
        case 4:
            // Codes 25 and 26 count days and need a number; the other date codes take a date.
            item->SetFilterValue1(o.Code >= 25 ? QVariant(7) : QVariant(QDate(2009, 4, 15)));
            break;
        case 9:
            item->SetFilterValue1(8);
            break;
        default:
            // Kinds 2, 5, 6, 7 and 8 end up here. Both values are set even if an operator uses one
            // or none of them, and the second has a time so that the conversion to a day is
            // exercised.
            item->SetFilterValue1(QDate(2009, 4, 10));
            item->SetFilterValue2(QDateTime(QDate(2009, 4, 19), QTime(12, 0)));
        }
        SCOPED_TRACE("kind " + std::to_string(o.Kind) + " code " + std::to_string(o.Code));
        // The rows don't matter here; an error from the engine is reported inside matching().
        matching(*item);
    }
}

// One condition, the moment at which it is evaluated, and the ids it must find.
struct SqlCase {
    const char *name;
    const char *now;
    std::function<void(TFilters &)> add;
    std::set<int> ids;
};

void PrintTo(const SqlCase &c, std::ostream *os)
{
    *os << c.name;
}

// FilterSql is an ordinary fixture, so the parameter is added through WithParamInterface and the
// table setup can be shared.
class FilterSqlCase : public FilterSql, public ::testing::WithParamInterface<SqlCase>
{
};

// Reads the period clock when it is called. The cases call it inside their lambdas for that
// reason: while the case table is being built, the clock isn't set yet.
QDateTime periodBound(quint8 kind, bool end)
{
    QDateTime s, e;
    GetPeriodDateRange(kind, s, e);
    return end ? e : s;
}

TEST_P(FilterSqlCase, SelectsTheExpectedRows)
{
    const SqlCase &c = GetParam();
    const QDateTime now = QDateTime::fromString(c.now, "yyyy-MM-dd hh:mm");
    // Must come before c.add, which may already work out period borders for the item's values.
    SetPeriodClock([now] { return now; });
    TFilters f("T");
    c.add(f);
    // Compiles the first item only, so a case may add just one condition.
    EXPECT_EQ(matching(*f.GetItem(0)), c.ids);
}

// 10 May 2009 lies in the quarter from 1 April to 30 June, so row 1, on its last afternoon, is in
// and row 3, at midnight on 1 July, is out. In the week of 25 February 2009 the keys run from 223
// to 301, so a birthday on 29 February (229) is found although that year has no such day.
// NotInList leaves out row 10, whose S is NULL. For the mask 12, rows with R = 8 or 9 count as not
// matching all bits; only 12 and 13 have both.
const SqlCase sqlCases[] = {
    {"ThisQuarterByDays",
     "2009-05-10 09:00",
     [](TFilters &f) { f.AddDateItem("D", 20, QVariant(), 0); },
     {1, 2}},
    // The period's end keeps its whole last day under a date-time comparison too.
    {"ThisQuarterAsDateTimes",
     "2009-05-10 09:00",
     [](TFilters &f) { f.AddBetweenItem("D", 0, periodBound(7, false), periodBound(7, true), 0); },
     {1, 2}},
    {"LastQuarterAsDateTimes",
     "2009-05-10 09:00",
     [](TFilters &f) { f.AddBetweenItem("D", 0, periodBound(6, false), periodBound(6, true), 0); },
     {4}},
    {"ThisMonthAsDateTimes",
     "2009-06-02 09:00",
     [](TFilters &f) { f.AddBetweenItem("D", 3, periodBound(4, false), periodBound(4, true), 0); },
     {1}},
    {"AnniversaryThisWeekOverYearEnd",
     "2009-12-30 09:00",
     [](TFilters &f) { f.AddBirthdayItem("D", 4, QVariant(), 0); },
     {5, 6}},
    {"AnniversaryThisWeekInApril",
     "2009-04-15 09:00",
     [](TFilters &f) { f.AddBirthdayItem("D", 4, QVariant(), 0); },
     {10, 11}},
    {"AnniversaryOfALeapDay",
     "2009-02-25 09:00",
     [](TFilters &f) { f.AddBirthdayItem("D", 4, QVariant(), 0); },
     {9}},
    {"AnniversarySameDay",
     "2009-02-25 09:00",
     [](TFilters &f) { f.AddBirthdayItem("D", 2, QDate(2001, 12, 28), 0); },
     {5}},
    {"InListBindsEachValue",
     "2009-02-25 09:00",
     [](TFilters &f) { f.AddStrItem("S", 6, "'a', 'O''Brien'", 0); },
     {1, 2}},
    {"NotInList",
     "2009-02-25 09:00",
     [](TFilters &f) { f.AddStrItem("S", 7, "'a','O''Brien'", 0); },
     {3, 4, 5, 6, 7, 8, 9, 11, 12, 13}},
    {"TrustedSubSelect",
     "2009-02-25 09:00",
     [](TFilters &f) { f.AddStrItem("ID", 6, "select ID from T where R = 8", 0)->SetTrustedSqlValue(true); },
     {3}},
    {"ContainsBindsThePattern",
     "2009-02-25 09:00",
     [](TFilters &f) { f.AddStrItem("S", 4, "Brie", 0); },
     {2}},
    {"EmptyText", "2009-02-25 09:00", [](TFilters &f) { f.AddStrItem("S", 0, "", 0); }, {10}},
    {"RecordRuleAllBits",
     "2009-02-25 09:00",
     [](TFilters &f) { f.AddRcRuleItem("R", 0, 8, 0); },
     {2, 3, 4, 7}},
    {"RecordRuleNotAllBits",
     "2009-02-25 09:00",
     [](TFilters &f) { f.AddRcRuleItem("R", 1, 12, 0); },
     {1, 2, 3, 5, 6, 8, 9, 10, 11, 12, 13}},
    {"DaysOfOneMonth",
     "2009-02-25 09:00",
     [](TFilters &f) { f.AddBetweenItem("D", 6, QDate(2009, 4, 10), QDate(2009, 4, 19), 0); },
     {10, 11, 13}},
    {"MonthsOfOneYear",
     "2009-02-25 09:00",
     [](TFilters &f) { f.AddBetweenItem("D", 5, QDate(2009, 4, 1), QDate(2009, 6, 1), 0); },
     {1, 2}},
    {"YesNo", "2009-02-25 09:00", [](TFilters &f) { f.AddBoolItem("B", 3, 0); }, {2, 4, 6, 8, 12}},
};

// The case names are used as test names, so a failing condition can be run by itself.
INSTANTIATE_TEST_SUITE_P(Cases, FilterSqlCase, ::testing::ValuesIn(sqlCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
