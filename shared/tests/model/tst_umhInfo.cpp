/*
 * Checks the in-memory carriers of statements: parameter lists, SQL texts with their parameters,
 * key-value lists and the error type they raise. Most of it concerns TParameList, which refuses
 * empty or repeated names with error 305 and converts values as they are added. Name checks are
 * repeated after Assign and TakeFrom, because a list must still recognise its names when its items
 * came from another list.
 */
#include "umhInfo.h"

#include <QDateTime>
#include <gtest/gtest.h>

// Runs f and returns the message of the error it raised, or a marker text that makes the caller's
// comparison fail readably. The checks inside are EXPECT because ASSERT needs a function returning
// void.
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
    // An empty name is refused like a repeated one, and the message is then just the brackets.
    EXPECT_EQ(raised305([&] { l.Add("", 2); }), "[]");
    // An item may not even be given the name it already has: the check does not exempt the item
    // itself.
    EXPECT_EQ(raised305([&] { l.GetItem(0)->SetName(":a"); }), "[:a]");
    // A refused name leaves no nameless item behind.
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(l.GetItem(0)->Name(), ":a");
    EXPECT_EQ(l.GetItem(0)->Value(), 1);
}

// Names of any script are told apart without letter case, as QString compares them, also in a copied list.
struct TNameCase {
    const char *Held;
    const char *Added;
    bool Same;
};

class ParameNames : public ::testing::TestWithParam<TNameCase>
{
};

TEST_P(ParameNames, AreComparedWithoutLetterCase)
{
    const TNameCase c = GetParam();
    TParameList l;
    // Takes index 0, so the name under test sits at 1 and a correct hit cannot be confused with a
    // default of 0.
    l.Add(":x", 0);
    l.Add(QString::fromUtf8(c.Held), 1);
    TParameList copy;
    copy.Assign(l);
    // The copy got its names through Assign, not Add, and has to find and refuse them just the
    // same.
    for (TParameList *list : {&l, &copy}) {
        const QString added = QString::fromUtf8(c.Added);
        // The spaces check that lookup trims the name before comparing it.
        EXPECT_EQ(list->IndexOfParam(" " + added + " "), c.Same ? 1 : -1) << c.Added;
        if (c.Same) {
            EXPECT_EQ(raised305([&] { list->Add(added, 2); }), "[" + added + "]");
        } else {
            list->Add(added, 2);
            EXPECT_EQ(list->IndexOfParam(added), 2);
        }
    }
}

// Beyond plain letters, the rows cover umlauts, Greek and two Chinese names differing in one
// character. The escaped names are four-byte UTF-8 sequences, which take two QChar units each; the
// pair differing in its last byte must stay distinct.
INSTANTIATE_TEST_SUITE_P(, ParameNames,
                         ::testing::Values(TNameCase{":Name", ":nAME", true},
                                           TNameCase{":Name", ":Names", false}, TNameCase{":ÄÖ", ":äö", true},
                                           TNameCase{":客户", ":客户", true},
                                           TNameCase{":客户", ":客戶", false}, TNameCase{":ΣΑ", ":σα", true},
                                           TNameCase{":\xF0\x9D\x90\x80", ":\xF0\x9D\x90\x80", true},
                                           TNameCase{":\xF0\x9D\x90\x80", ":\xF0\x9D\x90\x81", false},
                                           TNameCase{":PRM_z", ":prm_Z", true}));

TEST(ParameList, FindIgnoresPaddingAndCase)
{
    TParameList l;
    l.Add(":Name", "x");
    l.Add(":PRM_1", 2);
    // Compares pointers: the search returns the item held by the list, not a copy.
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
    // The quote and the backslash must come back unchanged, as storing a value does not escape it.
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
    // Five items against three in the source, so leftovers of the old content would show in the
    // count.
    for (int i = 0; i < 5; ++i)
        dst.Add(QString("X%1").arg(i), i);
    dst.Assign(src);
    ASSERT_EQ(dst.Count(), 3);
    EXPECT_EQ(dst.Name(), "s_Order");
    EXPECT_EQ(dst.GetItem(1)->Name(), "B");
    EXPECT_EQ(dst.GetItem(1)->IsExpression(), 1);
    EXPECT_EQ(dst.GetItem(2)->Value(), 3);
}

// The items taken belong to their new list: its name check sees them, the list they left is empty and
// takes new names again.
TEST(ParameList, TakeFromMovesTheItemsToTheList)
{
    TParameList src("s_Customer");
    src.Add(":A", 1, 0);
    src.Add(":B", "PurchaseCount + 1", 1);
    TParameList dst("s_Order");
    dst.Add(":X", 9);
    // The receiver's own ":X" is dropped, which leaves two items instead of three, while both
    // lists keep their table names.
    dst.TakeFrom(src);
    ASSERT_EQ(dst.Count(), 2);
    EXPECT_EQ(dst.Name(), "s_Order");
    EXPECT_EQ(dst.GetItem(0)->Name(), ":A");
    EXPECT_EQ(dst.GetItem(1)->IsExpression(), 1);
    EXPECT_EQ(src.Count(), 0);
    EXPECT_EQ(src.Name(), "s_Customer");
    EXPECT_THROW(dst.Add(":a", 2), TMhRegError);
    // Renaming a moved item is checked against the list it is in now, where ":A" is taken.
    EXPECT_THROW(dst.GetItem(1)->SetName(":A"), TMhRegError);
    EXPECT_NO_THROW(src.Add(":A", 3));
    EXPECT_EQ(dst.FindParam(":b"), dst.GetItem(1));
}

TEST(ParameList, InsertPlacesTheItemAtItsIndex)
{
    TParameList l;
    l.Add("Name", "n");
    // The value comes last here, whereas Add takes it right after the name.
    l.Insert(0, "ID", 0, "{1}");
    EXPECT_EQ(l.GetItem(0)->Name(), "ID");
    EXPECT_EQ(l.GetItem(1)->Name(), "Name");
}

TEST(SqlInfo, AddSqlAppendsAndListOwnsStatements)
{
    TSqlInfo s("select * from s_User");
    // The text starts with its own space because AddSql joins the parts without a separator.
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
    // The pairs live on the stack and the list just points to them. Declared before the list, they
    // outlive it.
    RKeyValue a{"Caption", 1}, b{"caption", 2};
    TKeyValueList l;
    l.Add(&a);
    l.Add(&b);
    // Parameter names ignore letter case, but keys do not, so both spellings can stand in one
    // list.
    EXPECT_EQ(l.IndexOfKey("caption"), 1);
    EXPECT_EQ(l.IndexOfKey("CAPTION"), -1);
}

TEST(MhRegError, MessageFallsBackToTheResourceText)
{
    // Without a text of its own the error looks one up by code, and a code with no entry, such as
    // 99999, gets a general text. A text that is passed in wins.
    EXPECT_EQ(TMhRegError(904, 2).Message(), QStringLiteral("错误参数类型"));
    EXPECT_EQ(TMhRegError(305, 2, "[:x]").Message(), "[:x]");
    EXPECT_EQ(TMhRegError(99999, 2).Message(), QStringLiteral("未知错误"));
}
