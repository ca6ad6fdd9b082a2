/*
 * Checks that records grouped by a field are counted correctly and that the conditions made from a
 * group select the same records it counted. The fixture describes a sheet, creates its table with
 * seven known rows, and does so for each database backend. Groups are loaded one level at a time,
 * then each item is turned into filter conditions and counted again. Further tests cover the
 * saving of records into named groups. The last suite builds single items by hand and checks the
 * condition chosen for each field type.
 */
#include "tstSystemSession.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "URcGroupHd.h"
#include "business.h"
#include "umhFilter.h"
#include "umhInfo.h"
#include "umhScramble.h"

#include <QUuid>
#include <map>

namespace
{

const QString SheetId = "{0A6F5E21-7C3B-4D19-9E57-3B1C2D4E5F60}";

using TCounts = std::map<QString, int>;

// Adds up counts under the displayed text. Two items with the same text would merge here
// unnoticed, so a test that needs a single item has to look at the groups themselves.
TCounts countsOf(const TRcGroups &groups)
{
    TCounts out;
    for (int i = 0; i < groups.Count(); ++i)
        out[groups.GetItem(i)->DisplayText()] += groups.GetItem(i)->Count();
    return out;
}

class RcGroups : public testing::TestWithParam<TBackend>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(tstsystem::requireSession(GetParam(), &window));
        // The fourth argument is the field type that the grouping goes by: 1 text, 3 integer, 6
        // floating point, 5 flag, 11 date and 7 money, matching the columns created below.
        TMdSheet sheet(SheetId, "t_grp", "分组", QString());
        sheet.AddMstField("Kind", "类别", 0, 1, 50, QString());
        sheet.AddMstField("Qty", "数量", 0, 3, 0, QString());
        sheet.AddMstField("Rate", "比率", 0, 6, 2, QString());
        sheet.AddMstField("Flag", "标记", 0, 5, 0, QString());
        sheet.AddMstField("Made", "日期", 0, 11, 0, QString());
        sheet.AddMstField("Price", "价格", 0, 7, 4, QString());
        // The sheet row and the table may be left from an earlier run, so they are removed first,
        // and either may be absent.
        exec("delete from s_mdsheet where ID = :P0", {SheetId}, -2);
        exec("insert into s_mdsheet (ID, DtName, Caption, FrameXml) values (:P0, 't_grp', '分组', :P1)",
             {SheetId, SaveXmlToScrambled(sheet.XmlDoc)});
        exec("drop table if exists t_grp", {}, -2);
        exec("create table t_grp (ID varchar(38), Kind varchar(50), Qty int, Rate double, Flag int, "
             "Made datetime, Price decimal(18,4))",
             {}, -2);
        const QDateTime t1(QDate(2024, 3, 15), QTime(10, 30, 0)), t2(QDate(2024, 12, 31), QTime(23, 59, 59));
        const QVariant null;
        // The values follow the column order of the insert below. Kind is empty, blank or null in
        // R3 to R6, and Flag also has a 2 and a null, so the special groups occur.
        const QList<QVariantList> rows = {
            {"{R1}", "A", 5, 1.5, 1, t1, 10},     {"{R2}", "A", 5, 1.5, 0, t1, 10},
            {"{R3}", "", 5, 0.25, 1, t2, 20},     {"{R4}", "  ", 7, 0.25, null, null, null},
            {"{R5}", null, 7, 1.5, 2, t2, 20},    {"{R6}", null, null, 0.25, 1, null, 10},
            {"{R7}", "b", null, 1.5, 0, t1, null}};
        for (const QVariantList &r : rows)
            exec("insert into t_grp (ID, Kind, Qty, Rate, Flag, Made, Price) "
                 "values (:P0, :P1, :P2, :P3, :P4, :P5, :P6)",
                 r);
    }

    void TearDown() override { ag_Logout(QString()); }

    // Binds the values by position as :P0, :P1 and so on. An expected count of -2 accepts any
    // result but -1, the error value. A failed assertion leaves only this helper, not the calling
    // test.
    void exec(const QString &sql, const QVariantList &values, int expected = 1)
    {
        TSqlInfo info(sql);
        for (int i = 0; i < values.size(); ++i)
            info.GetParams()->Add(":P" + QString::number(i), values[i]);
        const int rows = SessionServices()->DbExec()->ExecSql(info);
        if (expected != -2)
            ASSERT_EQ(rows, expected) << sql.toStdString();
        else
            ASSERT_NE(rows, -1) << sql.toStdString();
    }

    // The records the conditions of an item select.
    int recordsOf(const TRcGroupItem &item)
    {
        // Lets LoadFilters turn the item into conditions and counts the matching records in the
        // database, independently of the item's own count.
        TRcFilter filter(SheetId, QString(), "t_grp", -1, false);
        TRcGroupHd::LoadFilters(filter.Filters(), item);
        return bs_GetRcCount(filter);
    }

    QObject window;
};

struct CountCase {
    const char *Field;
    TCounts Counts;
};

TEST_P(RcGroups, EveryGroupSelectsTheRecordsItCounted)
{
    // The counts of each field add up to the seven rows. For Flag, three rows hold 1, two hold 0,
    // one holds 2 and one is null, which gives 3 + 2 + 1 + 1.
    const CountCase cases[] = {
        {"Kind", {{"A", 2}, {"b", 1}, {"未定义", 4}}},
        {"Qty", {{"5", 3}, {"7", 2}, {"未定义", 2}}},
        {"Rate", {{"1.5", 4}, {"0.25", 3}}},
        {"Flag", {{"是", 3}, {"否", 2}, {"2", 1}, {"未定义", 1}}},
        {"Made", {{"2024-03-15 10:30:00", 3}, {"2024-12-31 23:59:59", 2}, {"未定义", 2}}},
    };
    for (const CountCase &c : cases) {
        SCOPED_TRACE(c.Field);
        TRcGroups groups(SheetId, {c.Field}, "t_grp", QString());
        TRcGroupHd::LoadRcGroupCounts(groups, false);
        EXPECT_EQ(countsOf(groups), c.Counts);
        for (int i = 0; i < groups.Count(); ++i) {
            const TRcGroupItem &item = *groups.GetItem(i);
            // The undefined group is checked too: its condition has to find the same rows that its
            // count took together.
            EXPECT_EQ(recordsOf(item), item.Count()) << item.DisplayText().toStdString();
        }
    }
}

// R3 is empty, R4 blank, and R5 and R6 are null. The four must form one item with an empty value,
// where grouping by the raw column could give several.
TEST_P(RcGroups, NullBlankAndEmptyTextsAreOneUndefinedGroup)
{
    TRcGroups groups(SheetId, {"Kind"}, "t_grp", QString());
    TRcGroupHd::LoadRcGroupCounts(groups, false);
    const TRcGroupItem *undefined = nullptr;
    for (int i = 0; i < groups.Count(); ++i) {
        if (groups.GetItem(i)->DisplayText() == "未定义") {
            EXPECT_EQ(undefined, nullptr) << "one item only";
            undefined = groups.GetItem(i);
        }
    }
    ASSERT_NE(undefined, nullptr);
    EXPECT_EQ(undefined->Count(), 4);
    EXPECT_EQ(undefined->GroupValue(), "");
    EXPECT_EQ(undefined->DataType(), 1) << "the sheet's type, whatever the driver reports";
}

TEST_P(RcGroups, ASecondLevelCountsWithinTheFirst)
{
    TRcGroups groups(SheetId, {"Kind", "Flag"}, "t_grp", QString());
    TRcGroupHd::LoadRcGroupCounts(groups, false);
    TRcGroupItem *a = nullptr;
    for (int i = 0; i < groups.Count(); ++i) {
        if (groups.GetItem(i)->GroupValue() == "A")
            a = groups.GetItem(i);
    }
    ASSERT_NE(a, nullptr);
    // The children are loaded separately, for the chosen item only.
    TRcGroupHd::LoadRcGroupCounts(a->Children(), false);
    EXPECT_EQ(countsOf(a->Children()), (TCounts{{"是", 1}, {"否", 1}}));
    // Each child must select one record. The flag alone would match three records for 1 and two
    // for 0, so the conditions have to include the parent's Kind as well.
    for (int i = 0; i < a->Children().Count(); ++i)
        EXPECT_EQ(recordsOf(*a->Children().GetItem(i)), 1);
}

// Money is counted like other fields, but LoadFilters raises error 902 for it and puts the field
// type 7 into the message.
TEST_P(RcGroups, MoneyGroupsCountButCannotBeSelected)
{
    TRcGroups groups(SheetId, {"Price"}, "t_grp", QString());
    TRcGroupHd::LoadRcGroupCounts(groups, false);
    ASSERT_GT(groups.Count(), 0);
    EXPECT_EQ(groups.GetItem(0)->DataType(), 7);
    TFilters filters("t_grp");
    try {
        TRcGroupHd::LoadFilters(filters, *groups.GetItem(0));
        FAIL() << "no condition for money groups";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 902);
        EXPECT_TRUE(e.Message().contains("TRcGroupHd.LoadFilters[7]")) << e.Message().toStdString();
    }
}

TEST_P(RcGroups, SavedGroupsAreReadBackPersonalOrShared)
{
    // The records are given as a quoted, comma-separated list. The group is saved with false and
    // must be found below with either flag.
    EXPECT_EQ(TRcGroupHd::SaveRcGroups(SheetId, "'{R1}','{R2}'", false, "{G1}"), 1);
    QString group;
    TRcGroupHd::GetRcGroupIds(SheetId, "{R1}", false, group);
    EXPECT_EQ(group, "{G1}");
    // Cleared so that the next answer cannot be the one from the previous call.
    group.clear();
    TRcGroupHd::GetRcGroupIds(SheetId, "{R2}", true, group);
    EXPECT_EQ(group, "{G1}");

    // An empty group only takes the record out.
    EXPECT_EQ(TRcGroupHd::SaveRcGroups(SheetId, "'{R1}'", false, QString()), 1);
    // With no group for the record the output argument stays as it was, which this marker text
    // shows.
    group = "unchanged";
    TRcGroupHd::GetRcGroupIds(SheetId, "{R1}", false, group);
    EXPECT_EQ(group, "unchanged");

    // IDs are values, never SQL.
    EXPECT_THROW(TRcGroupHd::SaveRcGroups(SheetId, "'{R2}') or (1=1", true, QString()), TMhRegError);
    // R2 still being in its group shows that the rejected call changed nothing.
    group.clear();
    TRcGroupHd::GetRcGroupIds(SheetId, "{R2}", false, group);
    EXPECT_EQ(group, "{G1}");
}

INSTANTIATE_TEST_SUITE_P(Backends, RcGroups, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         backendName);

// The conditions of single items, kind and operator by the field's type.
struct FilterCase {
    int Type;
    const char *Value;
    // Compared with the item type of the filter; Code below is its operator within that type.
    int Kind;
    int Code;
};

// Found by the test framework through the parameter's namespace, so it must stay in the same one;
// otherwise failures would show raw bytes.
void PrintTo(const FilterCase &c, std::ostream *os)
{
    *os << "type " << c.Type << " value \"" << c.Value << "\"";
}

class GroupConditions : public testing::TestWithParam<FilterCase>
{
};

TEST_P(GroupConditions, FollowTheFieldType)
{
    const FilterCase &c = GetParam();
    // The item is filled by hand, so only its type and value decide the condition and no database
    // is needed.
    TRcGroups groups(SheetId, {"F"}, "t_grp", QString());
    TRcGroupItem *item = groups.Add();
    item->SetDataType(quint8(c.Type));
    item->SetGroupValue(QString::fromUtf8(c.Value));
    TFilters filters("t_grp");
    TRcGroupHd::LoadFilters(filters, *item);
    ASSERT_EQ(filters.Count(), 1);
    const TFilterItemBase *f = filters.GetItem(0);
    EXPECT_EQ(f->FieldName(), "F");
    EXPECT_EQ(f->FilterItemType(), c.Kind);
    EXPECT_EQ(f->FilterTypeIntValue(), c.Code);
    EXPECT_EQ(f->Relation(), 0);
}

// A flag of 1 or 0 gives kind 2 with code 2 or 3, but a flag of 2 falls back to the numeric kind
// 1. For flags and text, an empty value counts as null just like $null: code 0 for flags, 16 for
// text. Dates use kind 5, with code 4 for a value.
INSTANTIATE_TEST_SUITE_P(
    Types, GroupConditions,
    testing::Values(FilterCase{5, "1", 2, 2}, FilterCase{5, "0", 2, 3}, FilterCase{5, "$null", 2, 0},
                    FilterCase{5, "", 2, 0}, FilterCase{5, "2", 1, 2}, FilterCase{1, "x", 0, 2},
                    FilterCase{1, "$null", 0, 16}, FilterCase{16, "", 0, 16}, FilterCase{3, "12", 1, 2},
                    FilterCase{6, "$null", 1, 0}, FilterCase{8, "1.5", 1, 2},
                    FilterCase{11, "2024-01-02 00:00:00", 5, 4}, FilterCase{9, "$null", 5, 0}));

} // namespace
