/*
 * Checks how the navigation tree, the navigation bar, the button states and the server clock are
 * worked out from plain inputs, without opening a window or a database. The tree and bar tests
 * parse a small module XML, hand the root's first child element to the builder and flatten the
 * result into string lists, so that one comparison covers text, order and nesting. Tree nodes name
 * their parent, and the entry lists name their nodes, by index into the one Nodes list. The button
 * and clock tests walk tables of inputs and expected results.
 */
#include "uMainState.h"
#include "uNavTree.h"

#include <QDomDocument>
#include <gtest/gtest.h>

namespace
{

// Modules as the system module XML writes them: the element's name is its caption.
const char *Modules = R"(<SysMd>
  <客户管理 MdID="2" MDHandlerName="TfrmNavPage" ShowInNav="1" IconIndex="1">
    <客户资料 MdID="23" MDHandlerName="TfrmRcPage" ShowInNav="1" IconIndex="2" QuickNew="1"/>
    <联系人 MdID="21" MDHandlerName="TfrmRcPage" ShowInNav="1" QuickNew="1"/>
    <暗箱 MdID="29" MDHandlerName="TfrmRcPage" ShowInNav="0">
      <暗箱子项 MdID="291" MDHandlerName="TfrmRcPage" ShowInNav="1" QuickNew="1"/>
    </暗箱>
  </客户管理>
  <隐藏组 MdID="5" MDHandlerName="tfrmnavpage" ShowInNav="2">
    <不显示 MdID="51" MDHandlerName="TfrmRcPage" ShowInNav="1"/>
  </隐藏组>
  <系统管理 MdID="205" MDHandlerName="TFRMNAVPAGE" ShowInNav="1">
    <人员 MdID="61" MDHandlerName="TfrmRcPage" ShowInNav="1" QuickNew="1"/>
    <无编号 MDHandlerName="TfrmRcPage" ShowInNav="1"/>
  </系统管理>
</SysMd>)";

// Writes one line per node in list order, with a dash for each ancestor. Parent is an index into
// Nodes and a negative one ends the climb, so a top node gets no dash and its child 客户资料 becomes
// "-客户资料".
QStringList treeOf(const TNavTree &tree)
{
    QStringList out;
    for (const TNavNode &n : tree.Nodes) {
        int depth = 0;
        for (int p = n.Parent; p >= 0; p = tree.Nodes.at(p).Parent)
            ++depth;
        out << QString(depth, '-') + n.Text;
    }
    return out;
}

// The entries are positions in tree.Nodes, not module numbers, so they mean something only
// together with the tree they came from.
QStringList textsOf(const TNavTree &tree, const QList<int> &entries)
{
    QStringList out;
    for (int i : entries)
        out << tree.Nodes.at(i).Text;
    return out;
}

} // namespace

TEST(NavTree, BuildsTheTreeAndItsEntriesFromTheModulesTheChoiceAndTheRights)
{
    QDomDocument modules;
    ASSERT_TRUE(modules.setContent(QString::fromUtf8(Modules)));
    // The expected trees also pin what counts as shown: ShowInNav="2" hides 隐藏组 just as "0" hides
    // 暗箱, and both take their children along. The two jump entries spell their handler name in
    // different letter case. In the third case 291 is chosen but still missing, because 暗箱 above
    // it is hidden. 无编号 has no number a choice could name, so it drops out as soon as a choice
    // exists.
    const struct {
        const char *Name;
        const char *Choice; // nullptr: no stored choice
        QList<int> NoNewRight;
        QStringList Tree, Jumps, QuickNew;
    } cases[] = {
        {"no choice: every shown element, hidden subtrees left out",
         nullptr,
         {},
         {"客户管理", "-客户资料", "-联系人", "系统管理", "-人员", "-无编号"},
         {"客户管理", "系统管理"},
         {"客户资料", "联系人", "人员"}},
        {"quick-new only with right 1",
         nullptr,
         {21, 61},
         {"客户管理", "-客户资料", "-联系人", "系统管理", "-人员", "-无编号"},
         {"客户管理", "系统管理"},
         {"客户资料"}},
        {"a choice shows only chosen elements",
         "<ModuleSet><MdID_2/><MdID_21/><MdID_205/><MdID_61/><MdID_291/></ModuleSet>",
         {},
         {"客户管理", "-联系人", "系统管理", "-人员"},
         {"客户管理", "系统管理"},
         {"联系人", "人员"}},
        {"an unchosen element takes its children with it",
         "<ModuleSet><MdID_23/><MdID_61/><MdID_205/></ModuleSet>",
         {},
         {"系统管理", "-人员"},
         {"系统管理"},
         {"人员"}},
        {"an empty choice shows nothing", "<ModuleSet/>", {}, {}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QDomDocument choice;
        // Without a stored choice the document stays empty and documentElement() is a null
        // element, which must show everything. "<ModuleSet/>" gives a real element without
        // children, which must show nothing.
        if (c.Choice) {
            ASSERT_TRUE(choice.setContent(QString::fromUtf8(c.Choice)));
        }
        const QList<int> denied = c.NoNewRight;
        // The right check refuses operation 1 alone, and only for the listed modules. Denying 21
        // and 61 therefore takes 联系人 and 人员 out of the quick-new entries but leaves both in the
        // tree.
        const TNavTree tree =
            BuildNavTree(modules.documentElement().firstChildElement(), choice.documentElement(),
                         [&](int mdId, int op) { return op != 1 || !denied.contains(mdId); });
        EXPECT_EQ(treeOf(tree), c.Tree);
        EXPECT_EQ(textsOf(tree, tree.JumpEntries), c.Jumps);
        EXPECT_EQ(textsOf(tree, tree.QuickNewEntries), c.QuickNew);
        // Looking a node up by its number or its element must lead back to its own index. The
        // number lookup holds for 无编号 too, whose number is -1, because it is the only unnumbered
        // node in these trees.
        for (int i = 0; i < tree.Nodes.size(); ++i) {
            EXPECT_EQ(tree.NodeOfModule(tree.Nodes.at(i).MdID), i);
            EXPECT_EQ(tree.NodeOfElement(tree.Nodes.at(i).Element), i);
        }
    }
}

TEST(NavTree, AModuleWithoutANumberIsNodeMinusOneAndIconsDefaultToZero)
{
    QDomDocument modules;
    ASSERT_TRUE(modules.setContent(QString::fromUtf8(Modules)));
    // A null choice and an empty right check are both valid arguments: the first shows the whole
    // tree, the second yields no quick-new entries.
    const TNavTree tree = BuildNavTree(modules.documentElement().firstChildElement(), QDomElement(), {});
    EXPECT_EQ(tree.Nodes.last().Text, QStringLiteral("无编号"));
    EXPECT_EQ(tree.Nodes.last().MdID, -1);
    EXPECT_EQ(tree.Nodes.at(1).IconIndex, 2);
    EXPECT_EQ(tree.Nodes.at(2).IconIndex, 0);
    EXPECT_TRUE(tree.QuickNewEntries.isEmpty()) << "no right check given, no quick-new entry";
    // For a lookup -1 means not found: module 29 is in the XML but hidden, so it never became a
    // node.
    EXPECT_EQ(tree.NodeOfModule(29), -1);
}

TEST(MainButtons, PageStateBitsMapToTheirButtons)
{
    // Bits 1, 2, 4 and 8 switch the four buttons in that order. 15 sets them all, and 16 lies
    // outside the known bits and must change nothing.
    const struct {
        qintptr Flags;
        TActionButtons Buttons;
    } actions[] = {
        {0, {false, false, false, false}},  {1, {true, false, false, false}},
        {2, {false, true, false, false}},   {4, {false, false, true, false}},
        {8, {false, false, false, true}},   {15, {true, true, true, true}},
        {16, {false, false, false, false}},
    };
    for (const auto &a : actions) {
        SCOPED_TRACE(a.Flags);
        EXPECT_EQ(ActionButtonsOf(a.Flags), a.Buttons);
    }
    // The first four results follow the Enabled bits, the next two follow Enabled bit 1 again, and
    // the last four follow the Down bits. In the last row Down is 10, that is 8 + 2, so the final
    // four read false, true, false, true.
    const struct {
        qintptr Enabled, Down;
        TQueryButtons Buttons;
    } queries[] = {
        {0, 0, {}},
        {1, 1, {true, false, false, false, true, true, true, false, false, false}},
        {2, 0, {false, true, false, false, false, false, false, false, false, false}},
        {4, 4, {false, false, true, false, false, false, false, false, true, false}},
        {8, 8, {false, false, false, true, false, false, false, false, false, true}},
        {15, 10, {true, true, true, true, true, true, false, true, false, true}},
    };
    for (const auto &q : queries) {
        SCOPED_TRACE(q.Enabled);
        EXPECT_EQ(QueryButtonsOf(q.Enabled, q.Down), q.Buttons);
    }
}

TEST(MainButtons, TheServerClockAdvancesByWholeSecondsFromTheServerTime)
{
    TServerClock clock;
    EXPECT_FALSE(clock.IsStarted());
    const QDateTime server(QDate(2026, 12, 31), QTime(23, 59, 58));
    clock.Start(server);
    EXPECT_TRUE(clock.IsStarted());
    // Ms is the time since Start, not since the previous tick, and part seconds are cut off, not
    // rounded: 2500 ms adds two seconds to 23:59:58 and so crosses into the new year.
    const struct {
        qint64 Ms;
        const char *Text;
    } ticks[] = {{0, "2026-12-31 23:59:58"},
                 {999, "2026-12-31 23:59:58"},
                 {1000, "2026-12-31 23:59:59"},
                 {2500, "2027-01-01 00:00:00"},
                 {3600000, "2027-01-01 00:59:58"}};
    for (const auto &t : ticks)
        EXPECT_EQ(TServerClock::StatusText(clock.At(t.Ms)),
                  QStringLiteral("服务器时间：") + QString::fromLatin1(t.Text));
}

// An element with children becomes a group of its own even when it is nested, so 报表 is a second
// group and not an item of 客户. 单独 has no children and sits at the top, so it appears nowhere, and
// a hidden element takes its whole subtree with it. Here the text comes from the Caption
// attribute: the group reads 客户 although its element is 客户管理.
TEST(NavBar, GroupsAreTheShownElementsWithChildrenAndItemsTheirChildlessChildren)
{
    QDomDocument modules;
    ASSERT_TRUE(modules.setContent(QByteArray(R"(<SysMd>
  <单独 Caption="单独" ShowInNav="1"/>
  <客户管理 Caption="客户" ShowInNav="1" IconIndex="1">
    <客户资料 Caption="客户资料" ShowInNav="1" IconIndex="2"/>
    <暗箱 Caption="暗箱" ShowInNav="0"><暗箱子项 Caption="暗箱子项" ShowInNav="1"/></暗箱>
    <报表 Caption="报表" ShowInNav="1">
      <销售报表 Caption="销售报表" ShowInNav="1"/>
    </报表>
    <联系人 Caption="联系人" ShowInNav="1"/>
  </客户管理>
  <隐藏组 Caption="隐藏组" ShowInNav="2"><不显示 Caption="不显示" ShowInNav="1"/></隐藏组>
</SysMd>)")));
    const QList<TNavBarGroup> groups = BuildNavBar(modules.documentElement().firstChildElement());
    QStringList seen;
    for (const TNavBarGroup &g : groups) {
        QStringList items;
        for (const TNavBarItem &i : g.Items)
            items << i.Caption + QLatin1Char('/') + QString::number(i.IconIndex);
        // Each group is written as caption/icon:items, and each item as caption/icon. A missing
        // IconIndex shows up as 0.
        seen << g.Caption + QLatin1Char('/') + QString::number(g.IconIndex) + QLatin1Char(':') +
                    items.join(QLatin1Char(','));
    }
    EXPECT_EQ(seen, QStringList(
                        {QStringLiteral("客户/1:客户资料/2,联系人/0"), QStringLiteral("报表/0:销售报表/0")}));
    // An item keeps the XML element it was built from, not just its caption and icon.
    EXPECT_EQ(groups.at(0).Items.at(1).Element.tagName(), QStringLiteral("联系人"));
}
