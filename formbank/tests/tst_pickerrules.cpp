// The warehouse, department and user choices and the option list without their dialogs.
#include "TMhRegError.h"
#include "uDepChoice.h"
#include "uDepUserChoice.h"
#include "uEdCtrRules.h"
#include "uOptionList.h"
#include "uStorageChoice.h"
#include "umhUtils.h"

#include <gtest/gtest.h>

namespace
{

// Each row gives ID, ParentID, Name and TreeLevel in that order. ParentNo exists as a field but
// stays unset, so the tree has to be built from ParentID.
TClientDataSet storages(const QList<QStringList> &rows)
{
    TClientDataSet ds;
    for (const char *f : {"ID", "ParentID", "Name", "ParentNo"})
        ds.AddFieldDef(QString::fromLatin1(f), ftString, 200);
    ds.AddFieldDef(QStringLiteral("TreeLevel"), ftInteger);
    // The fields have to be defined before this call, which creates the data set from them; rows
    // can be appended only afterwards.
    ds.CreateDataSet();
    for (const QStringList &r : rows) {
        ds.Append();
        ds.SetFieldValue(QStringLiteral("ID"), r[0]);
        ds.SetFieldValue(QStringLiteral("ParentID"), r[1]);
        ds.SetFieldValue(QStringLiteral("Name"), r[2]);
        ds.SetFieldValue(QStringLiteral("TreeLevel"), r[3].toInt());
        ds.Post();
    }
    return ds;
}

} // namespace

TEST(StorageChoice, BelowAQueryableWarehouseEverythingIsSelectable)
{
    TStorageChoice c;
    // The first list names the warehouses the user may query, the second the preselected ones. {T}
    // opens itself and all below it, so {A} and {A1} become selectable without being listed, while
    // {X} and {X1} stay locked.
    c.Load(storages({{"{T}", "", "总仓库", "0"},
                     {"{A}", "{T}", "东区", "1"},
                     {"{A1}", "{a}", "东区一号", "2"}, // parent ids compare without letter case
                     {"{X}", "", "外协", "0"},
                     {"{X1}", "{X}", "外协一号", "1"}}),
           QStringLiteral("'{T}'"), QStringLiteral("'{A1}','{X1}'"));
    const auto &n = c.Nodes();
    ASSERT_EQ(n.size(), 5);
    // Nodes keep the order of the rows, so index 1 is {A}, found although the row says "{a}".
    EXPECT_EQ(n[2].Parent, 1);
    // State 0 is locked, 1 selectable and 2 selected. A preselection counts only on a node that is
    // open anyway.
    EXPECT_EQ(n[0].State, 1);
    EXPECT_EQ(n[1].State, 1);
    EXPECT_EQ(n[2].State, 2); // preselected and allowed
    EXPECT_EQ(n[3].State, 0);
    EXPECT_EQ(n[4].State, 0); // preselected but not allowed
    QString ids, names;
    // Only nodes in state 2 are answered, with ids in single quotes and names in square brackets,
    // both comma-separated and in the same order.
    c.MultiResult(ids, names);
    EXPECT_EQ(ids, QStringLiteral("'{A1}'"));
    EXPECT_EQ(names, QStringLiteral("[东区一号]"));
    c.SetState(0, 2);
    c.MultiResult(ids, names);
    // {T} was selected last but comes first: the answer follows the order of the nodes, not of the
    // clicks.
    EXPECT_EQ(ids, QStringLiteral("'{T}','{A1}'"));
    EXPECT_EQ(names, QStringLiteral("[总仓库],[东区一号]"));
}

TEST(OptionList, StoredAsLinesAndMovedWithinTheirEnds)
{
    EXPECT_EQ(optionlist::Join({"A", "B", "C"}), QStringLiteral("A\nB\nC"));
    EXPECT_EQ(optionlist::Join({}), QString());
    // Join writes plain line feeds, but splitting also accepts a carriage return before them.
    EXPECT_EQ(SplitDropDownItems(QStringLiteral("A\r\nB\nC")), (QStringList{"A", "B", "C"}));
    EXPECT_TRUE(SplitDropDownItems(QString()).isEmpty());
    // Returns the offending option itself, here the one with a comma, so that it can be named to
    // the user. A null string means that all can be stored.
    EXPECT_EQ(optionlist::UnstorableOption({"甲", "乙,丙"}), QStringLiteral("乙,丙"));
    EXPECT_TRUE(optionlist::UnstorableOption({"甲", "乙"}).isNull());
    QStringList o{"A", "B", "C"};
    // At either end the move is refused and the list stays as it was, so the next move still
    // starts from A, B, C. Moving index 0 down gives B, A, C, and moving index 2 up then gives B,
    // C, A.
    EXPECT_FALSE(optionlist::MoveUp(o, 0));
    EXPECT_FALSE(optionlist::MoveDown(o, 2));
    EXPECT_TRUE(optionlist::MoveDown(o, 0));
    EXPECT_EQ(o, (QStringList{"B", "A", "C"}));
    EXPECT_TRUE(optionlist::MoveUp(o, 2));
    EXPECT_EQ(o, (QStringList{"B", "C", "A"}));
}

namespace
{

// Departments: ID, ParentID, Caption, ParentNo (the path of ids), TreeLevel, Code.
TClientDataSet orgs()
{
    TClientDataSet ds;
    for (const char *f : {"ID", "ParentID", "Caption", "ParentNo", "Code"})
        ds.AddFieldDef(QString::fromLatin1(f), ftString, 200);
    ds.AddFieldDef(QStringLiteral("TreeLevel"), ftInteger);
    ds.CreateDataSet();
    // Row values are in their own order, with TreeLevel before Code, and are therefore set by
    // field name. One caption contains a comma on purpose, to test how names are quoted in lists.
    const QList<QStringList> rows{{"{T}", "", "总部", "{T},", "0", "HQ"},
                                  {"{S}", "{T}", "销售部", "{T},{S},", "1", "S"},
                                  {"{S1}", "{S}", "销售一组", "{T},{S},{S1},", "2", ""},
                                  {"{S2}", "{S}", "华东,华南组", "{T},{S},{S2},", "2", "S2"},
                                  {"{F}", "{T}", "财务部", "{T},{F},", "1", "F"}};
    for (const QStringList &r : rows) {
        ds.Append();
        ds.SetFieldValue(QStringLiteral("ID"), r[0]);
        ds.SetFieldValue(QStringLiteral("ParentID"), r[1]);
        ds.SetFieldValue(QStringLiteral("Caption"), r[2]);
        ds.SetFieldValue(QStringLiteral("ParentNo"), r[3]);
        ds.SetFieldValue(QStringLiteral("TreeLevel"), r[4].toInt());
        // An empty code is left unset, so that {S1} is a department without a value in that
        // column.
        if (!r[5].isEmpty())
            ds.SetFieldValue(QStringLiteral("Code"), r[5]);
        ds.Post();
    }
    return ds;
}

TClientDataSet users()
{
    TClientDataSet ds;
    for (const char *f : {"ID", "Code", "Name", "OwnerOrgID", "OwnerOrgIDValues", "Mobel"})
        ds.AddFieldDef(QString::fromLatin1(f), ftString, 200);
    ds.CreateDataSet();
    const QList<QStringList> rows{{"{U0}", "000", "王总", "{T}", "总部", "139"},
                                  {"{U1}", "001", "张三", "{S}", "销售部", ""},
                                  {"{U2}", "002", "李四", "{S1}", "销售一组", "137"},
                                  {"{U3}", "003", "王五, 小王", "{S2}", "华东,华南组", "136"},
                                  {"{U4}", "004", "赵六", "{F}", "财务部", "135"}};
    for (const QStringList &r : rows) {
        ds.Append();
        // Here the row order equals the field order, so values can be set by index. Empty ones
        // stay unset, which leaves {U1} without a number.
        for (int i = 0; i < r.size(); ++i)
            if (!r[i].isEmpty())
                ds.SetFieldValue(i, r[i]);
        ds.Post();
    }
    return ds;
}

// The message of a refusal, or an empty string when the call goes through. Other exceptions are
// not caught and fail the test.
QString refusal(const std::function<void()> &answer)
{
    try {
        answer();
    } catch (const TMhRegError &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

TEST(DepChoice, TheUsersScopeOpensHisDepartmentsAndThoseBelowButNotThoseAbove)
{
    struct {
        const char *allowed;
        QList<int> states; // 总部, 销售部, 销售一组, 华东华南组, 财务部
    } const cases[] = {
        {"'{S}'", {0, 1, 1, 1, 0}},         // own department: its groups open, the head office locked
        {"'{S1}','{F}'", {0, 0, 1, 0, 1}},  // two departments, no parent above them
        {"'{t}'", {1, 1, 1, 1, 1}},         // the top opens everything (ids without letter case)
        {"", {0, 0, 0, 0, 0}},              // nothing granted
    };
    for (const auto &c : cases) {
        TDepChoice choice;
        // {S1} and {T} are preselected in each case, whether or not the case allows them.
        choice.Load(orgs(), QString::fromLatin1(c.allowed), QStringLiteral("'{S1}','{T}'"));
        QList<int> states;
        // A selected node is open as well, so 2 counts as 1 here and the comparison is about
        // access only. With '{S}' allowed, {S}, {S1} and {S2} give 1, while {T} above and {F}
        // beside it give 0.
        for (const TRightTree::TNode &n : choice.Tree().Nodes())
            states << (n.State == 2 ? 1 : n.State);
        EXPECT_EQ(states, c.states) << c.allowed;
        // The preselection holds only where the user may choose.
        EXPECT_EQ(choice.Tree().Nodes().at(0).State == 2, QString::fromLatin1(c.allowed) == "'{t}'");
    }
}

TEST(DepChoice, OneDepartmentIsPlainSeveralAreQuotedAndBracketed)
{
    TDepChoice choice;
    choice.Load(orgs(), QStringLiteral("'{S}'"), QString());
    EXPECT_EQ(refusal([&] { choice.ChooseOne(-1, QString()); }), QStringLiteral("请选择部门"));
    // Node 0 is the head office, above the granted department, so it is locked and cannot be
    // chosen even singly.
    EXPECT_EQ(refusal([&] { choice.ChooseOne(0, QString()); }), QStringLiteral("您没有足够权限选择此部门"));
    choice.ChooseOne(2, QString());
    EXPECT_EQ(choice.Ids, QStringLiteral("{S1}"));
    EXPECT_EQ(choice.Names, QStringLiteral("销售一组"));
    EXPECT_EQ(choice.ChosenParentNo, QStringLiteral("{T},{S},{S1},"));
    EXPECT_EQ(choice.ChosenTreeLevel, 2);
    // Without a column name the extra value is the caption; with one it is that column's value
    // from the chosen row.
    EXPECT_EQ(choice.ExtraValue, QVariant(QStringLiteral("销售一组")));
    choice.ChooseOne(1, QStringLiteral("Code"));
    EXPECT_EQ(choice.ExtraValue.toString(), QStringLiteral("S"));

    // Choosing one department does not check its node, so the checked set is still empty here.
    EXPECT_EQ(refusal([&] { choice.ChooseChecked(QString()); }), QStringLiteral("请选择部门"));
    for (int node : {1, 2, 3})
        choice.Tree().SetState(node, 2);
    choice.ChooseChecked(QString());
    EXPECT_EQ(choice.Ids, QStringLiteral("'{S}','{S1}','{S2}'"));
    // The caption with a comma is wrapped in double quotes around its brackets, so that
    // SplitListValues can tell this comma from the separators and give the three names back.
    EXPECT_EQ(choice.Names, QStringLiteral("[销售部],[销售一组],\"[华东,华南组]\""));
    EXPECT_EQ(SplitListValues(choice.Names),
              (QStringList{"[销售部]", "[销售一组]", "[华东,华南组]"}));
    EXPECT_EQ(choice.ExtraValue.toString(), choice.Names);
    // A department without the column's value adds nothing to the values.
    choice.ChooseChecked(QStringLiteral("Code"));
    // {S1} has no code and is skipped, leaving no empty place between the commas. These values
    // therefore cannot be matched to Ids by position.
    EXPECT_EQ(choice.ExtraValue.toString(), QStringLiteral("S,S2"));
    EXPECT_THROW(choice.ChooseChecked(QStringLiteral("NoSuchColumn")), TMhRegError);
}

TEST(DepUserChoice, ADepartmentListsTheUsersOfEveryDepartmentBelowIt)
{
    TDepUserChoice choice;
    choice.Load(orgs(), users(), QStringLiteral("'{S}'"));
    const auto shown = [&](int node) {
        QStringList names;
        TClientDataSet ds = choice.UsersOf(node);
        for (ds.First(); !ds.Eof(); ds.Next())
            names << ds.AsString(QStringLiteral("Name"));
        return names;
    };
    // The granted list does not filter this answer: only {S} is allowed, yet the locked head
    // office lists the users of the whole tree.
    EXPECT_EQ(shown(0), (QStringList{"王总", "张三", "李四", "王五, 小王", "赵六"}));
    EXPECT_EQ(shown(1), (QStringList{"张三", "李四", "王五, 小王"}));
    EXPECT_EQ(shown(2), (QStringList{"李四"}));
    EXPECT_EQ(shown(4), (QStringList{"赵六"}));
    // No node selected gives an empty data set, not a refusal.
    EXPECT_EQ(shown(-1), QStringList());
}

TEST(DepUserChoice, ChosenUsersAreKeptByIdAndAnsweredInOneOrder)
{
    TDepUserChoice choice;
    choice.Load(orgs(), users(), QStringLiteral("'{T}'"));
    EXPECT_EQ(refusal([&] { choice.ChooseChosen(QString()); }), QStringLiteral("请选择人员"));
    EXPECT_EQ(refusal([&] { choice.ChooseOne(QString(), QString()); }), QStringLiteral("请选择人员"));

    choice.ChooseOne(QStringLiteral("{u3}"), QString());
    // The id was asked for in lower case but is answered as the user list spells it. A single name
    // stays plain even with a comma in it, unlike in the list answers below.
    EXPECT_EQ(choice.Ids, QStringLiteral("{U3}"));
    EXPECT_EQ(choice.Names, QStringLiteral("王五, 小王"));
    EXPECT_EQ(choice.OrgIds, QStringLiteral("{S2}"));
    EXPECT_EQ(choice.OrgNames, QStringLiteral("华东,华南组"));
    EXPECT_EQ(choice.ExtraValue.toString(), QStringLiteral("王五, 小王"));
    choice.ChooseOne(QStringLiteral("{U3}"), QStringLiteral("Mobel"));
    EXPECT_EQ(choice.ExtraValue.toString(), QStringLiteral("136"));

    // Ticked while different departments were shown, one unticked again, one id the list does not have.
    choice.AppendIdList(QStringLiteral("{GONE}"));
    for (const char *id : {"{U4}", "{U3}", "{U1}", "{U2}"})
        choice.SetChosen(QString::fromLatin1(id), true);
    choice.SetChosen(QStringLiteral("{u2}"), false);
    EXPECT_TRUE(choice.IsChosen(QStringLiteral("{u4}")));
    EXPECT_FALSE(choice.IsChosen(QStringLiteral("{U2}")));
    choice.ChooseChosen(QString());
    // The users were ticked as U4, U3, U1, U2, but the answer follows the user list. {U2} is gone
    // because unticking also ignores letter case. {GONE} comes last although it was added first,
    // and it has no entry in Names.
    EXPECT_EQ(choice.Ids, QStringLiteral("'{U1}','{U3}','{U4}','{GONE}'"));
    EXPECT_EQ(choice.Names, QStringLiteral("张三,\"王五, 小王\",赵六"));
    EXPECT_EQ(SplitListValues(choice.Names), (QStringList{"张三", "王五, 小王", "赵六"}));
    EXPECT_EQ(choice.ExtraValue.toString(), choice.Names);
    choice.ChooseChosen(QStringLiteral("Mobel"));
    EXPECT_EQ(choice.ExtraValue.toString(), QStringLiteral("136,135")); // 张三 has no number

    // Clears the previous answer, so an empty choice is a valid result here, whereas ChooseChosen
    // refuses one.
    choice.ChooseNone();
    EXPECT_TRUE(choice.Ids.isEmpty() && choice.Names.isEmpty() && choice.OrgIds.isEmpty());
    EXPECT_TRUE(choice.ExtraValue.toString().isEmpty());
}
