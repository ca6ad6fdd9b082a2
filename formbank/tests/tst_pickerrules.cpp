// The warehouse choice and the option list without their dialogs.
#include "uEdCtrRules.h"
#include "uOptionList.h"
#include "uStorageChoice.h"

#include <gtest/gtest.h>

namespace
{

TClientDataSet storages(const QList<QStringList> &rows)
{
    TClientDataSet ds;
    for (const char *f : {"ID", "ParentID", "Name", "ParentNo"})
        ds.AddFieldDef(QString::fromLatin1(f), ftString, 200);
    ds.AddFieldDef(QStringLiteral("TreeLevel"), ftInteger);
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
    c.Load(storages({{"{T}", "", "总仓库", "0"},
                     {"{A}", "{T}", "东区", "1"},
                     {"{A1}", "{a}", "东区一号", "2"}, // parent ids compare without letter case
                     {"{X}", "", "外协", "0"},
                     {"{X1}", "{X}", "外协一号", "1"}}),
           QStringLiteral("'{T}'"), QStringLiteral("'{A1}','{X1}'"));
    const auto &n = c.Nodes();
    ASSERT_EQ(n.size(), 5);
    EXPECT_EQ(n[2].Parent, 1);
    EXPECT_EQ(n[0].State, 1);
    EXPECT_EQ(n[1].State, 1);
    EXPECT_EQ(n[2].State, 2); // preselected and allowed
    EXPECT_EQ(n[3].State, 0);
    EXPECT_EQ(n[4].State, 0); // preselected but not allowed
    QString ids, names;
    c.MultiResult(ids, names);
    EXPECT_EQ(ids, QStringLiteral("'{A1}'"));
    EXPECT_EQ(names, QStringLiteral("[东区一号]"));
    c.SetState(0, 2);
    c.MultiResult(ids, names);
    EXPECT_EQ(ids, QStringLiteral("'{T}','{A1}'"));
    EXPECT_EQ(names, QStringLiteral("[总仓库],[东区一号]"));
}

TEST(OptionList, StoredAsLinesAndMovedWithinTheirEnds)
{
    EXPECT_EQ(optionlist::Join({"A", "B", "C"}), QStringLiteral("A\nB\nC"));
    EXPECT_EQ(optionlist::Join({}), QString());
    EXPECT_EQ(SplitDropDownItems(QStringLiteral("A\r\nB\nC")), (QStringList{"A", "B", "C"}));
    EXPECT_TRUE(SplitDropDownItems(QString()).isEmpty());
    EXPECT_EQ(optionlist::UnstorableOption({"甲", "乙,丙"}), QStringLiteral("乙,丙"));
    EXPECT_TRUE(optionlist::UnstorableOption({"甲", "乙"}).isNull());
    QStringList o{"A", "B", "C"};
    EXPECT_FALSE(optionlist::MoveUp(o, 0));
    EXPECT_FALSE(optionlist::MoveDown(o, 2));
    EXPECT_TRUE(optionlist::MoveDown(o, 0));
    EXPECT_EQ(o, (QStringList{"B", "A", "C"}));
    EXPECT_TRUE(optionlist::MoveUp(o, 2));
    EXPECT_EQ(o, (QStringList{"B", "C", "A"}));
}
