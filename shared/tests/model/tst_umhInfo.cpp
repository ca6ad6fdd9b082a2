#include "umhInfo.h"

#include <QDateTime>
#include <gtest/gtest.h>

static QString raised305(const std::function<void()> &f)
{
    try {
        f();
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 305);
        EXPECT_EQ(e.Kind(), 2);
        return e.Message();
    }
    return "<nothing raised>";
}

TEST(ParameList, NamesAreUniqueWithoutLetterCase)
{
    TParameList l;
    l.Add(":a", 1);
    EXPECT_EQ(raised305([&] { l.Add(":A", 2); }), "[:A]");
    EXPECT_EQ(raised305([&] { l.Add("", 2); }), "[]");
    EXPECT_EQ(raised305([&] { l.GetItem(0)->SetName(":a"); }), "[:a]");
    // A refused name leaves no nameless item behind.
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(l.GetItem(0)->Name(), ":a");
    EXPECT_EQ(l.GetItem(0)->Value(), 1);
}

TEST(ParameList, FindIgnoresPaddingAndCase)
{
    TParameList l;
    l.Add(":Name", "x");
    l.Add(":PRM_1", 2);
    EXPECT_EQ(l.FindParam("  :prm_1 "), l.GetItem(1));
    EXPECT_EQ(l.IndexOfParam(":NAME"), 0);
    EXPECT_EQ(l.FindParam(":other"), nullptr);
    EXPECT_EQ(l.IndexOfParam(":other"), -1);
}

TEST(ParameList, ValuesAreStoredInTheirParameterForm)
{
    TParameList l;
    l.Add(":t", true);
    l.Add(":f", false);
    l.Add(":d", QDateTime(QDate(2024, 2, 29), QTime(13, 5, 9, 450)));
    l.Add(":n", QVariant());
    l.Add(":s", QStringLiteral("O'Brien \\ 中"));
    l.Add(":e", QDateTime());
    EXPECT_EQ(l.GetItem(0)->Value(), 1);
    EXPECT_EQ(l.GetItem(1)->Value(), 0);
    EXPECT_EQ(l.GetItem(2)->Value(), "2024-02-29 13:05:09");
    EXPECT_TRUE(l.GetItem(3)->Value().isNull());
    EXPECT_EQ(l.GetItem(4)->Value(), QStringLiteral("O'Brien \\ 中"));
    EXPECT_TRUE(l.GetItem(5)->Value().isNull());
    EXPECT_TRUE(l.GetItem(5)->Value().isValid()) << "a cleared date is written, as NULL";
}

TEST(ParameList, AssignReplacesItemsAndKeepsOwnName)
{
    TParameList src("s_Customer");
    src.Add("A", 1, 0);
    src.Add("B", "PurchaseCount + 1", 1);
    src.Add("C", 3, 0);
    TParameList dst("s_Order");
    for (int i = 0; i < 5; ++i)
        dst.Add(QString("X%1").arg(i), i);
    dst.Assign(src);
    ASSERT_EQ(dst.Count(), 3);
    EXPECT_EQ(dst.Name(), "s_Order");
    EXPECT_EQ(dst.GetItem(1)->Name(), "B");
    EXPECT_EQ(dst.GetItem(1)->IsExpression(), 1);
    EXPECT_EQ(dst.GetItem(2)->Value(), 3);
}

TEST(ParameList, InsertPlacesTheItemAtItsIndex)
{
    TParameList l;
    l.Add("Name", "n");
    l.Insert(0, "ID", 0, "{1}");
    EXPECT_EQ(l.GetItem(0)->Name(), "ID");
    EXPECT_EQ(l.GetItem(1)->Name(), "Name");
}

TEST(SqlInfo, AddSqlAppendsAndListOwnsStatements)
{
    TSqlInfo s("select * from s_User");
    s.AddSql(" where ID = :ID");
    s.GetParams()->Add(":ID", "{A}");
    EXPECT_EQ(s.GetSql(), "select * from s_User where ID = :ID");
    EXPECT_TRUE(s.GetParams()->Name().isEmpty());

    TSqlInfoList list;
    list.Add(new TSqlInfo("a"));
    list.Add(new TSqlInfo("b"));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItem(1)->GetSql(), "b");
}

TEST(KeyValueList, IndexOfKeyIsCaseSensitive)
{
    RKeyValue a{"Caption", 1}, b{"caption", 2};
    TKeyValueList l;
    l.Add(&a);
    l.Add(&b);
    EXPECT_EQ(l.IndexOfKey("caption"), 1);
    EXPECT_EQ(l.IndexOfKey("CAPTION"), -1);
}

TEST(MhRegError, MessageFallsBackToTheResourceText)
{
    EXPECT_EQ(TMhRegError(904, 2).Message(), QStringLiteral("错误参数类型"));
    EXPECT_EQ(TMhRegError(305, 2, "[:x]").Message(), "[:x]");
    EXPECT_EQ(TMhRegError(99999, 2).Message(), QStringLiteral("未知错误"));
}
