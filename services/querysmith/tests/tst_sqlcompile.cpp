// Statement texts of the compiler, compared whole per dialect, and the errors it raises.
#include "TFakeSession.h"
#include "querysmith.h"

#include "umhFilter.h"
#include "umhInfo.h"
#include "umhNudInfo.h"
#include "umhPeriod.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace
{

constexpr int MySql = 1;
constexpr int Local = 2;
constexpr int MsSql = 3;

using TParams = QList<QPair<QString, QVariant>>;

// Generated parameter names are new GUIDs: they become :P1, :P2, ... in the order of their first
// appearance in the text, in the text and in the parameter list alike.
struct TNormalised {
    QString Sql;
    TParams Params;
};

TNormalised normalised(const QString &sql, const TParameList &params)
{
    static const QRegularExpression generated(QStringLiteral(":PRM_[0-9a-z]+\\b"));
    QHash<QString, QString> names;
    TNormalised out;
    qsizetype done = 0;
    QRegularExpressionMatchIterator it = generated.globalMatch(sql);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(0);
        if (!names.contains(name))
            names.insert(name, ":P" + QString::number(names.size() + 1));
        out.Sql += QStringView(sql).mid(done, m.capturedStart() - done);
        out.Sql += names.value(name);
        done = m.capturedEnd();
    }
    out.Sql += QStringView(sql).mid(done);
    for (int i = 0; i < params.Count(); ++i) {
        const TParame &p = *params.GetItem(i);
        out.Params << qMakePair(names.value(p.Name(), p.Name()), p.Value());
    }
    return out;
}

std::string show(const TParams &params)
{
    QStringList parts;
    for (const auto &p : params)
        parts << p.first + "=" + (p.second.isNull() ? QStringLiteral("NULL") : p.second.toString());
    return parts.join(", ").toStdString();
}

#define EXPECT_SQL(received, expected)                                                                       \
    EXPECT_EQ((received).toStdString(), QString(expected).toStdString())                                     \
        << "\nexpected: [" << QString(expected).toStdString() << "]\nreceived: ["                            \
        << (received).toStdString() << "]"

// ---- descriptions

TRcFilter *plainSelect()
{
    auto *f = new TRcFilter("T");
    f->SetPageIndex(-1);
    return f;
}

TRcFilter *containsOrdered()
{
    auto *f = new TRcFilter("s_customer");
    f->Filters().AddStrItem("Name", 4, "abc", 0);
    f->OrderBys().Add("serial", otDesc);
    f->SetPageIndex(3);
    return f;
}

TRcFilter *andOrAnd()
{
    auto *f = plainSelect();
    f->Filters().AddStrItem("Name", 2, "x", 0);
    f->Filters().AddNumItem("Qty", 6, 5, 1);
    f->Filters().AddBoolItem("Flag", 2, 0);
    return f;
}

TRcFilter *withGroup()
{
    auto *f = plainSelect();
    f->Filters().AddStrItem("Name", 0, QString(), 0);
    TFilterGroupItem *g = f->Filters().AddGroupItem(0);
    g->SubFilters().AddNumItem("Qty", 4, 3, 0);
    g->SubFilters().AddNumItem("Qty", 0, QVariant(), 1);
    return f;
}

TRcFilter *nestedCondition()
{
    auto *f = plainSelect();
    TFilterStrItem *item = f->Filters().AddStrItem("Name", 2, "a", 0);
    item->SubFilters().AddNumItem("Qty", 6, 1, 1);
    return f;
}

TRcFilter *aggregateFields()
{
    auto *f = plainSelect();
    f->SelectFields().Add("Kind", QString(), 0);
    f->SelectFields().Add("Qty", "Total", 2);
    f->OrderBys().Add("Kind", otAsc);
    return f;
}

TRcFilter *twoJoins()
{
    auto *f = plainSelect();
    f->Filters().AddStrItem("Name", 1, QString(), 0);
    TJoinFilterItem *j0 = f->JoinFilters().Add("X", "XID", "ID", 1);
    j0->JoinOnExpressList().Add("Actived", "= 1");
    j0->Filters().AddStrItem("Code", 2, "c1", 0);
    j0->SelectFields().Add("Caption", "XCap", 0);
    TJoinFilterItem *j1 = f->JoinFilters().Add("X", "YID", "ID", 0);
    j1->OrderBys().Add("Code", otDesc);
    return f;
}

TRcFilter *inLists()
{
    auto *f = plainSelect();
    f->Filters().AddStrItem("Name", 6, "'a', 'b''c'", 0);
    TFilterStrItem *trusted = f->Filters().AddStrItem("ID", 7, "select ID from U", 0);
    trusted->SetTrustedSqlValue(true);
    return f;
}

TRcFilter *hostileContains()
{
    auto *f = plainSelect();
    f->Filters().AddStrItem("Name", 4, "50%_!\\", 0);
    return f;
}

TRcGroupFilter *countByKind()
{
    auto *f = new TRcGroupFilter("sheet", QString(), "T", {"Kind"}, 1, false);
    f->OrderBys().Add("Kind", otAsc);
    return f;
}

TRcFilter *countWhere()
{
    auto *f = plainSelect();
    f->Filters().AddNumItem("Qty", 7, 2, 0);
    return f;
}

TNudInfoBase *insertRow()
{
    auto *d = new TNewInfoBase("T");
    d->InsertValues().Add("ID", "1");
    d->InsertValues().Add("Name", "n");
    d->InsertValues().Add("Qty", QVariant());
    d->InsertValues().Add("Remark", QVariant(QMetaType::fromType<QString>()));
    return d;
}

TNudInfoBase *updateRow()
{
    auto *d = new TUpdateInfoBase("T");
    d->UpdateValues().Add("Name", "n");
    d->UpdateValues().Add("Count", "Count + 1", 1);
    d->UpdateValues().Add("Qty", QVariant());
    d->Where().Filters().AddStrItem("ID", 2, "id1", 0);
    return d;
}

TNudInfoBase *deleteRow()
{
    auto *d = new TDeleteInfoBase("T");
    d->Where().Filters().AddStrItem("ID", 2, "id1", 0);
    return d;
}

template <class Description, class Export>
std::function<std::unique_ptr<TSqlInfo>()> compiled(Description *(*make)(), Export exportFn)
{
    return [make, exportFn] {
        std::unique_ptr<Description> d(make());
        return exportFn(*d);
    };
}

struct TGolden {
    const char *Name;
    friend void PrintTo(const TGolden &c, std::ostream *os) { *os << c.Name; }
    int DBType;
    std::function<std::unique_ptr<TSqlInfo>()> Compile;
    QString Sql;
    TParams Params;
};

const QVariant NullText(QMetaType::fromType<QString>());

std::vector<TGolden> goldens()
{
    const auto select = [](TRcFilter *(*make)()) { return compiled(make, sc_SelectCp); };
    return {
        {"select_all_mysql", MySql, select(plainSelect), " SELECT   T.*   FROM   T   ", {}},
        {"select_all_local", Local, select(plainSelect), " SELECT   T.*   FROM   T  ", {}},
        {"contains_ordered_page3_mysql",
         MySql,
         select(containsOrdered),
         " SELECT   s_customer.*   FROM   s_customer  Where  (s_customer.Name Like(:P1))  Order By "
         "s_customer.serial  Desc   Limit 40,20",
         {{":P1", "%abc%"}}},
        {"contains_ordered_page3_local",
         Local,
         select(containsOrdered),
         " SELECT   s_customer.*   FROM   s_customer  Where  (s_customer.Name Like(:P1))  Order By "
         "s_customer.[serial]  Desc  Limit 20 Offset 40",
         {{":P1", "%abc%"}}},
        {"and_or_and_mysql",
         MySql,
         select(andOrAnd),
         " SELECT   T.*   FROM   T  Where  ((T.Name = :P1) or  (T.Qty > :P2) and (T.Flag = 1 ))  ",
         {{":P1", "x"}, {":P2", 5}}},
        {"group_item_mysql",
         MySql,
         select(withGroup),
         " SELECT   T.*   FROM   T  Where  (((T.Name is null ) or (T.Name = '')) and ((T.Qty < :P1) or  "
         "(T.Qty is null )))  ",
         {{":P1", 3}}},
        {"nested_condition_mysql",
         MySql,
         select(nestedCondition),
         " SELECT   T.*   FROM   T  Where  ((T.Name = :P1) or  (T.Qty > :P2))  ",
         {{":P2", 1}, {":P1", "a"}}},
        {"aggregate_fields_drop_order_mysql",
         MySql,
         select(aggregateFields),
         " SELECT   T.Kind,Sum(T.Qty) AS Total  FROM   T   ",
         {}},
        {"aggregate_fields_drop_order_local",
         Local,
         select(aggregateFields),
         " SELECT   [T].[Kind],Sum([T].[Qty]) AS Total  FROM   T  ",
         {}},
        {"two_joins_mysql",
         MySql,
         select(twoJoins),
         " SELECT   T.* ,X_0.Caption AS XCap  FROM   T Left Join X X_0 ON ((T.XID = X_0.ID) and (X_0.Actived "
         "= 1)) "
         "Inner Join X X_1 ON ((T.YID = X_1.ID))  Where  (not((T.Name is null ) or (T.Name = ''))) and "
         "(X_0.Code = :P1)  Order By X_1.Code  Desc  ",
         {{":P1", "c1"}}},
        {"two_joins_local",
         Local,
         select(twoJoins),
         " SELECT   T.* ,[X_0].[Caption] AS XCap  FROM   ((T Left Join [X] [X_0] ON ((T.[XID] = [X_0].[ID]) "
         "and "
         "([X_0].Actived = 1))) Inner Join [X] [X_1] ON ((T.[YID] = [X_1].[ID])))  Where  (not((T.Name is "
         "null ) "
         "or (T.Name = ''))) and ([X_0].Code = :P1)  Order By X_1.Code  Desc ",
         {{":P1", "c1"}}},
        {"in_lists_mysql",
         MySql,
         select(inLists),
         " SELECT   T.*   FROM   T  Where  ((T.Name in (:P1,:P2))  and (not(T.ID in (select ID from U))) )  ",
         {{":P1", "a"}, {":P2", "b'c"}}},
        {"hostile_contains_mysql",
         MySql,
         select(hostileContains),
         " SELECT   T.*   FROM   T  Where  (T.Name Like(:P1) ESCAPE '!')  ",
         {{":P1", "%50!%!_!!\\%"}}},
        {"count_by_kind_page1_mysql",
         MySql,
         compiled(countByKind, sc_RcGroupCp),
         " SELECT   Count(*) AS aCount, T.Kind  FROM   T   GROUP BY  T.Kind  Order By T.Kind   Limit 0,20",
         {}},
        {"count_by_kind_page1_local",
         Local,
         compiled(countByKind, sc_RcGroupCp),
         " SELECT   Count(*) AS aCount, [T].[Kind]  FROM   T   GROUP BY  T.Kind  Order By T.[Kind]  Limit "
         "20 "
         "Offset 0",
         {}},
        {"aggregate_count_mysql",
         MySql,
         compiled(countWhere, sc_AggregateCp),
         " select Count(T.id) as aCount    FROM   T  Where  (T.Qty >= :P1)",
         {{":P1", 2}}},
        {"aggregate_list_local",
         Local,
         compiled(aggregateFields, sc_AggregateCp),
         " select SUM(T.Qty) as 'Total'   FROM   T ",
         {}},
        {"insert_mysql",
         MySql,
         compiled(insertRow, sc_InsertCp),
         " Insert Into   T  (ID,Name,Remark) values (:ID,:Name,:Remark)",
         {{":ID", "1"}, {":Name", "n"}, {":Remark", NullText}}},
        {"insert_local",
         Local,
         compiled(insertRow, sc_InsertCp),
         " Insert Into   T  ([ID],[Name],[Remark]) values (:ID,:Name,:Remark)",
         {{":ID", "1"}, {":Name", "n"}, {":Remark", NullText}}},
        {"update_mysql",
         MySql,
         compiled(updateRow, sc_UpdateCp),
         " Update  T   Set  T.Name = :Name, T.Count = Count + 1  Where  (T.ID = :P1)",
         {{":Name", "n"}, {":P1", "id1"}}},
        {"update_local",
         Local,
         compiled(updateRow, sc_UpdateCp),
         " Update  T   Set  [Name] = :Name, [Count] = Count + 1  Where  (T.ID = :P1)",
         {{":Name", "n"}, {":P1", "id1"}}},
        {"delete_mysql",
         MySql,
         compiled(deleteRow, sc_DeleteCp),
         " Delete   FROM  T  Where  (T.ID = :P1)",
         {{":P1", "id1"}}},
        {"delete_mssql",
         MsSql,
         compiled(deleteRow, sc_DeleteCp),
         " Delete   FROM  T  Where  (T.ID = :P1)",
         {{":P1", "id1"}}},
    };
}

} // namespace

class GoldenSql : public ::testing::TestWithParam<TGolden>
{
};

TEST_P(GoldenSql, TextAndParameters)
{
    const TGolden &g = GetParam();
    const mhtest::TDialectScope session(g.DBType, 20);
    const std::unique_ptr<TSqlInfo> statement = g.Compile();
    ASSERT_TRUE(statement);
    const TNormalised got = normalised(statement->GetSql(), *statement->GetParams());
    EXPECT_SQL(got.Sql, g.Sql);
    EXPECT_EQ(show(got.Params), show(g.Params));
}

INSTANTIATE_TEST_SUITE_P(Dialects, GoldenSql, ::testing::ValuesIn(goldens()),
                         [](const auto &info) { return std::string(info.param.Name); });

// ---- single conditions through sc_CreatFilterStr (MySQL texts), on a fixed clock

namespace
{

struct TCondition {
    const char *Name;
    friend void PrintTo(const TCondition &c, std::ostream *os) { *os << c.Name; }
    std::function<TFilterItemBase *(TFilters &)> Make;
    QString Text;
    TParams Params;
};

std::vector<TCondition> conditions()
{
    return {
        {"text_not_contains",
         [](TFilters &f) { return f.AddStrItem("Name", 5, "a", 0); },
         "(not(T.Name Like(:P1)))",
         {{":P1", "%a%"}}},
        {"time_earlier",
         [](TFilters &f) { return f.AddTimeItem("Tm", 2, QTime(9, 30), 0); },
         "(Time(T.Tm) < Time(:P1))",
         {{":P1", "09:30:00"}}},
        {"date_this_week",
         [](TFilters &f) { return f.AddDateItem("Dt", 14, QVariant(), 0); },
         "((T.Dt >= :P1) and (T.Dt < :P2))",
         {{":P1", "2009-04-13"}, {":P2", "2009-04-20"}}},
        {"date_less_days_ago",
         [](TFilters &f) { return f.AddDateItem("Dt", 26, "7", 0); },
         "(T.Dt >= adddate(date(now()), 1 - :P1))",
         {{":P1", 7}}},
        {"date_not_before",
         [](TFilters &f) { return f.AddDateItem("Dt", 4 + 128, QDate(2009, 4, 1), 0); },
         "(T.Dt < :P1)",
         {{":P1", "2009-04-01"}}},
        {"today_after",
         [](TFilters &f) { return f.Add<TFilterTodayItem>("Dt", 6, QVariant(), 0); },
         "(T.Dt >= adddate(date(now()), 1))",
         {}},
        {"anniversary_same_day",
         [](TFilters &f) { return f.AddBirthdayItem("Born", 2, "1980-03-15", 0); },
         "((day(T.Born) = day(:P1)) and (month(T.Born) = month(:P2)))",
         {{":P1", "1980-03-15"}, {":P2", "1980-03-15"}}},
        {"anniversary_this_week",
         [](TFilters &f) { return f.AddBirthdayItem("Born", 4, QVariant(), 0); },
         "((((Month(T.Born) * 100 + day(T.Born)) + 1300 - 413) % 1300) <= 6)",
         {}},
        {"range_months",
         [](TFilters &f) { return f.AddBetweenItem("Dt", 5, "2009-02-01", "2009-05-01", 0); },
         "((year(T.Dt) = year(:P1)) and (Month(T.Dt) between month(:P2) and month(:P3)))",
         {{":P1", "2009-02-01"}, {":P2", "2009-02-01"}, {":P3", "2009-05-01"}}},
        {"range_days",
         [](TFilters &f) { return f.AddBetweenItem("Dt", 6, "2009-04-03", QDate(2009, 4, 20), 0); },
         "((Month(T.Dt) = Month(:P1)) and (day(T.Dt) between 3 and 20))",
         {{":P1", "2009-04-03"}}},
        {"record_rule",
         [](TFilters &f) { return f.AddRcRuleItem("Rule", 1, 5, 0); },
         "((T.Rule & 5) <> 5)",
         {}},
    };
}

} // namespace

class ConditionSql : public ::testing::TestWithParam<TCondition>
{
protected:
    void SetUp() override
    {
        SetPeriodClock([] { return QDateTime(QDate(2009, 4, 15), QTime(10, 0)); });
    }
    void TearDown() override { SetPeriodClock({}); }
};

TEST_P(ConditionSql, TextAndParameters)
{
    const mhtest::TDialectScope session(MySql, 20);
    TFilters filters("T");
    TFilterItemBase *item = GetParam().Make(filters);
    QString text;
    TParameList params;
    params.Add(":kept", 1);
    sc_CreatFilterStr(text, "T", *item, params);
    const TNormalised got = normalised(text, params);
    EXPECT_SQL(got.Sql, GetParam().Text);
    // Without parameters of its own the caller's list stays as it was.
    EXPECT_EQ(show(got.Params),
              show(GetParam().Params.isEmpty() ? TParams{{":kept", 1}} : GetParam().Params));
}

INSTANTIATE_TEST_SUITE_P(MySql, ConditionSql, ::testing::ValuesIn(conditions()),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(FilterStr, GroupItemGivesEmptyTextAndUnknownKindLeavesText)
{
    const mhtest::TDialectScope session(MySql, 20);
    TFilters filters("T");
    TFilterGroupItem *group = filters.AddGroupItem(0);
    group->SubFilters().AddStrItem("Name", 2, "a", 0);
    QString text = "before";
    TParameList params;
    sc_CreatFilterStr(text, "T", *group, params);
    EXPECT_EQ(text, QString());
    EXPECT_EQ(params.Count(), 0);

    TFilterItemBase *other = filters.Add<TFilterItemBase>(quint8(10));
    text = "before";
    sc_CreatFilterStr(text, "T", *other, params);
    EXPECT_EQ(text, QString("before"));
}

// ---- what the compiler writes back into the description

TEST(SelectSideEffects, CaptionsAliasesAndRecompile)
{
    const mhtest::TDialectScope session(Local, 20);
    std::unique_ptr<TRcFilter> f(twoJoins());
    f->SelectFields().Add("Name", QString(), 0);
    f->Filters().SetAliasTableName("Other");
    const std::unique_ptr<TSqlInfo> first = sc_SelectCp(*f);
    EXPECT_EQ(f->SelectFields().GetItem(0)->FieldCaption(), QString("[Name]"));
    EXPECT_EQ(f->Filters().AliasTableName(), QString("T"));
    EXPECT_EQ(f->JoinFilters().GetItem(0)->AliasTableName(), QString("X_0"));
    EXPECT_EQ(f->JoinFilters().GetItem(1)->AliasTableName(), QString("X_1"));
    EXPECT_EQ(f->JoinFilters().GetItem(0)->Filters().DbTableName(), QString("X"));
    EXPECT_EQ(f->JoinFilters().GetItem(0)->Filters().AliasTableName(), QString("[X_0]"));

    // The second compile names the column explicitly and is otherwise the same statement.
    const std::unique_ptr<TSqlInfo> second = sc_SelectCp(*f);
    QString expected = normalised(first->GetSql(), *first->GetParams()).Sql;
    expected.replace("[T].[Name]", "[T].[Name] AS [Name]");
    EXPECT_SQL(normalised(second->GetSql(), *second->GetParams()).Sql, expected);
}

TEST(GroupCount, KeepsOrderOfMainTableAndJoins)
{
    const mhtest::TDialectScope session(MySql, 20);
    std::unique_ptr<TRcGroupFilter> f(countByKind());
    f->SetPageIndex(-1);
    f->SelectFields().Add("Qty", "Total", 2);
    TJoinFilterItem *j = f->JoinFilters().Add("X", "XID", "ID", 0);
    j->OrderBys().Add("Code", otAsc);
    const std::unique_ptr<TSqlInfo> s = sc_RcGroupCp(*f);
    EXPECT_SQL(s->GetSql(),
               " SELECT   Count(*) AS aCount, Sum(T.Qty) AS Total  FROM   T Inner Join X X_0 ON "
               "((T.XID = X_0.ID))   GROUP BY  T.Kind  Order By T.Kind ,X_0.Code  ");
}

// ---- paging settings

struct TPaging {
    const char *Name;
    friend void PrintTo(const TPaging &c, std::ostream *os) { *os << c.Name; }
    int DBType;
    int Rows;
    int Page;
    QString Tail;
};

class Paging : public ::testing::TestWithParam<TPaging>
{
};

TEST_P(Paging, LimitPart)
{
    const TPaging &p = GetParam();
    const mhtest::TDialectScope session(p.DBType, p.Rows);
    std::unique_ptr<TRcFilter> f(plainSelect());
    f->SetPageIndex(p.Page);
    const std::unique_ptr<TSqlInfo> s = sc_SelectCp(*f);
    EXPECT_SQL(s->GetSql(), " SELECT   T.*   FROM   T  " + p.Tail);
}

INSTANTIATE_TEST_SUITE_P(Dialects, Paging,
                         ::testing::Values(TPaging{"mysql_page1", MySql, 50, 1, "  Limit 0,50"},
                                           TPaging{"mysql_page3", MySql, 20, 3, "  Limit 40,20"},
                                           TPaging{"mysql_all", MySql, 20, -1, " "},
                                           TPaging{"mysql_no_page_size", MySql, -1, 2, " "},
                                           TPaging{"mysql_unset_index", MySql, 20, 0, "  Limit 0,20"},
                                           TPaging{"local_page2", Local, 20, 2, " Limit 20 Offset 20"},
                                           TPaging{"local_all", Local, 20, -1, ""},
                                           TPaging{"local_unset_index", Local, 20, 0, " Limit 20 Offset 0"},
                                           TPaging{"local_no_page_size", Local, -1, 3, ""}),
                         [](const auto &info) { return std::string(info.param.Name); });

// ---- errors

namespace
{

struct TBadItem {
    const char *Name;
    friend void PrintTo(const TBadItem &c, std::ostream *os) { *os << c.Name; }
    std::function<void(TFilters &)> Add;
    QString Message;
};

std::vector<TBadItem> badItems()
{
    return {
        {"text_8", [](TFilters &f) { f.AddStrItem("Name", 8, "a", 0); },
         "StrFilter查询类别[8]与数据类型不匹配"},
        {"number_8", [](TFilters &f) { f.AddNumItem("Qty", 8, 1, 0); },
         "NumFilter查询类别[8]与数据类型不匹配"},
        {"bool_4", [](TFilters &f) { f.AddBoolItem("Flag", 4, 0); }, "BoolFilter查询类别[4]与数据类型不匹配"},
        {"time_7", [](TFilters &f) { f.AddTimeItem("Tm", 7, "10:00", 0); },
         "TimeFilter查询类别[7]与数据类型不匹配"},
        {"date_21", [](TFilters &f) { f.AddDateItem("Dt", 21, QVariant(), 0); },
         "DateFilter查询类别[21]与数据类型不匹配"},
        {"date_24", [](TFilters &f) { f.AddDateItem("Dt", 24, QVariant(), 0); },
         "DateFilter查询类别[24]与数据类型不匹配"},
        {"datetime_5", [](TFilters &f) { f.AddDateTimeItem("Dt", 5, "2009-01-01", 0); },
         "DateTimeFilter查询类别[5]与数据类型不匹配"},
        {"today_8", [](TFilters &f) { f.Add<TFilterTodayItem>("Dt", 8, QVariant(), 0); },
         "TodayFilter查询类别[8]与数据类型不匹配"},
        {"anniversary_6", [](TFilters &f) { f.AddBirthdayItem("Born", 6, QVariant(), 0); },
         "BirthdayFilter查询类别[6]与数据类型不匹配"},
        {"rule_2", [](TFilters &f) { f.AddRcRuleItem("Rule", 2, 1, 0); },
         "RcRuleFilter查询类别[2]与数据类型不匹配"},
        {"between_7", [](TFilters &f) { f.AddBetweenItem("Qty", 7, 1, 2, 0); },
         "BetweenFilter于类别[7]与数据类型不匹配"},
        {"in_list_not_literals", [](TFilters &f) { f.AddStrItem("Name", 6, "'a') or (1=1", 0); },
         "StrFilter查询类别[6]的值['a') or (1=1]不是带引号的值列表"},
        {"in_list_empty", [](TFilters &f) { f.AddStrItem("ID", 7, "", 0); },
         "StrFilter查询类别[7]的值[]不是带引号的值列表"},
        {"field_name", [](TFilters &f) { f.AddStrItem("Name) or (1=1", 2, "a", 0); },
         "名称[Name) or (1=1]不是有效的表名或字段名"},
        {"range_day_not_date", [](TFilters &f) { f.AddBetweenItem("Dt", 6, "2009-04-03", "soon", 0); },
         "BetweenFilter查询值[soon]与数据类型不匹配"},
        {"nested", [](TFilters &f) { f.AddGroupItem(1)->SubFilters().AddDateItem("Dt", 24, QVariant(), 0); },
         "DateFilter查询类别[24]与数据类型不匹配"},
    };
}

} // namespace

class BadItem : public ::testing::TestWithParam<TBadItem>
{
};

TEST_P(BadItem, Raises904)
{
    const mhtest::TDialectScope session(MySql, 20);
    std::unique_ptr<TRcFilter> f(plainSelect());
    f->Filters().AddStrItem("Name", 2, "ok", 0);
    GetParam().Add(f->Filters());
    try {
        sc_SelectCp(*f);
        FAIL() << "no error";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 904);
        EXPECT_EQ(e.Kind(), 2);
        EXPECT_EQ(e.Message(), GetParam().Message);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, BadItem, ::testing::ValuesIn(badItems()),
                         [](const auto &info) { return std::string(info.param.Name); });

namespace
{

struct TBadName {
    const char *Name;
    friend void PrintTo(const TBadName &c, std::ostream *os) { *os << c.Name; }
    std::function<void()> Compile;
    QString Message;
};

std::vector<TBadName> badNames()
{
    return {
        {"table",
         [] {
             TRcFilter f("T where 1=1");
             sc_SelectCp(f);
         },
         "名称[T where 1=1]不是有效的表名或字段名"},
        {"table_leading_digit",
         [] {
             TRcFilter f("1T");
             sc_SelectCp(f);
         },
         "名称[1T]不是有效的表名或字段名"},
        {"field_over_the_length_limit",
         [] {
             std::unique_ptr<TRcFilter> f(plainSelect());
             f->SelectFields().Add(QString(65, u'F'), QString(), 0);
             sc_SelectCp(*f);
         },
         "名称[" + QString(65, u'F') + "]不是有效的表名或字段名"},
        {"order_field",
         [] {
             std::unique_ptr<TRcFilter> f(plainSelect());
             f->OrderBys().Add("serial desc; drop table T", otAsc);
             sc_SelectCp(*f);
         },
         "名称[serial desc; drop table T]不是有效的表名或字段名"},
        {"caption",
         [] {
             std::unique_ptr<TRcFilter> f(plainSelect());
             f->SelectFields().Add("Name", "x from T; --", 0);
             sc_SelectCp(*f);
         },
         "输出名[x from T; --]不是有效的字段别名"},
        {"group_field",
         [] {
             TRcGroupFilter f("s", QString(), "T", {"Kind,(select 1)"}, -1, false);
             sc_RcGroupCp(f);
         },
         "名称[Kind,(select 1)]不是有效的表名或字段名"},
        {"join_key",
         [] {
             std::unique_ptr<TRcFilter> f(plainSelect());
             f->JoinFilters().Add("X", "XID or 1=1", "ID", 0);
             sc_SelectCp(*f);
         },
         "名称[XID or 1=1]不是有效的表名或字段名"},
        {"insert_column",
         [] {
             TNewInfoBase d("T");
             d.InsertValues().Add("Name) values (1); --", "x");
             sc_InsertCp(d);
         },
         "名称[Name) values (1); --]不是有效的表名或字段名"},
        {"update_joins",
         [] {
             TUpdateInfoBase d("T");
             d.UpdateValues().Add("Name", "x");
             d.Where().Filters().AddStrItem("ID", 2, "1", 0);
             d.Where().JoinFilters().Add("X", "XID", "ID", 0)->Filters().AddStrItem("Code", 2, "c", 0);
             sc_UpdateCp(d);
         },
         "更新语句[T]不能带关联表条件"},
        {"delete_joins",
         [] {
             TDeleteInfoBase d("T");
             d.Where().Filters().AddStrItem("ID", 2, "1", 0);
             d.Where().JoinFilters().Add("X", "XID", "ID", 0);
             sc_DeleteCp(d);
         },
         "删除语句[T]不能带关联表条件"},
    };
}

} // namespace

class BadDescription : public ::testing::TestWithParam<TBadName>
{
};

TEST_P(BadDescription, Raises904BeforeAnyText)
{
    const mhtest::TDialectScope session(MySql, 20);
    try {
        GetParam().Compile();
        FAIL() << "no error";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 904);
        EXPECT_EQ(e.Message(), GetParam().Message);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, BadDescription, ::testing::ValuesIn(badNames()),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(UpdateExpression, MustBeText)
{
    const mhtest::TDialectScope session(MySql, 20);
    TUpdateInfoBase d("T");
    d.UpdateValues().Add("Count", 1, 1);
    d.Where().Filters().AddStrItem("ID", 2, "1", 0);
    try {
        sc_UpdateCp(d);
        FAIL() << "no error";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 904);
        EXPECT_EQ(e.Message(), "更新表达式[Count]不是文本");
    }
}

class UnknownDialect : public ::testing::TestWithParam<int>
{
};

TEST_P(UnknownDialect, EveryExportRaises)
{
    const mhtest::TDialectScope session(GetParam(), 20);
    // Coded, like every error that leaves a library.
    const auto expectRaised = [](const std::function<void()> &call, const char *message) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const TMhRegError &e) {
            EXPECT_STREQ(e.what(), message);
        }
    };
    std::unique_ptr<TRcFilter> f(plainSelect());
    std::unique_ptr<TRcGroupFilter> g(countByKind());
    std::unique_ptr<TNudInfoBase> ins(insertRow()), upd(updateRow()), del(deleteRow());
    const char *none = "没有对应的Sql编译器";
    expectRaised([&] { sc_SelectCp(*f); }, none);
    expectRaised([&] { sc_RcGroupCp(*g); }, none);
    expectRaised([&] { sc_AggregateCp(*f); }, none);
    expectRaised([&] { sc_InsertCp(*ins); }, none);
    expectRaised([&] { sc_UpdateCp(*upd); }, none);
    expectRaised([&] { sc_DeleteCp(*del); }, none);
    expectRaised(
        [&] {
            QString text;
            TParameList params;
            sc_CreatFilterStr(text, "T", *f->Filters().AddStrItem("Name", 2, "a", 0), params);
        },
        none);
    expectRaised(
        [] {
            std::shared_ptr<ISqlFun> fun;
            Sc_fun(fun);
        },
        "没有对应的SqlFun编译器");
}

INSTANTIATE_TEST_SUITE_P(Values, UnknownDialect, ::testing::Values(0, 4));

TEST(MsSql, SelectAndGroupCountHaveNoCompiler)
{
    const mhtest::TDialectScope session(MsSql, 20);
    std::unique_ptr<TRcFilter> f(plainSelect());
    std::unique_ptr<TRcGroupFilter> g(countByKind());
    for (const std::function<void()> &call : {std::function<void()>([&] { sc_SelectCp(*f); }),
                                              std::function<void()>([&] { sc_RcGroupCp(*g); })}) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const TMhRegError &e) {
            EXPECT_STREQ(e.what(), "没有对应的Sql编译器");
        }
    }
}

// ---- SQL functions

struct TFun {
    const char *Name;
    friend void PrintTo(const TFun &c, std::ostream *os) { *os << c.Name; }
    int DBType;
    QString DateFormat;
    QString Top;
};

class SqlFun : public ::testing::TestWithParam<TFun>
{
};

TEST_P(SqlFun, DateFormatAndTop)
{
    const TFun &p = GetParam();
    const mhtest::TDialectScope session(p.DBType, 20);
    std::shared_ptr<ISqlFun> fun;
    Sc_fun(fun);
    ASSERT_TRUE(fun);
    QString text = "x";
    fun->DateFormatSql("s_bill", "BillDate", "yyyy-MM-dd", text);
    EXPECT_SQL(text, p.DateFormat);
    TSqlInfo s(" SELECT a from (Select b from T) Select");
    fun->TopSql(s, 10);
    EXPECT_SQL(s.GetSql(), p.Top);
}

INSTANTIATE_TEST_SUITE_P(Dialects, SqlFun,
                         ::testing::Values(TFun{"mysql", MySql, " DATE_FORMAT(s_bill.BillDate,'%Y-%m-%d')",
                                                " SELECT a from (Select b from T) Select Limit 10"},
                                           TFun{"local", Local, " strftime('%Y-%m-%d',s_bill.BillDate)",
                                                " SELECT a from (Select b from T) Select Limit 10"},
                                           TFun{"mssql", MsSql, "",
                                                " SELECT a from (Select Top 10 b from T) Select Top 10"}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(SqlFun, RefusesNamesAndFormatsThatWouldChangeTheSql)
{
    const mhtest::TDialectScope session(MySql, 20);
    std::shared_ptr<ISqlFun> fun;
    Sc_fun(fun);
    QString text;
    EXPECT_THROW(fun->DateFormatSql("s_bill", "BillDate) or (1", "yyyy", text), TMhRegError);
    EXPECT_THROW(fun->DateFormatSql("s_bill", "BillDate", "yyyy') or ('", text), TMhRegError);
}
