/*
 * Checks how tick states spread through a TmhCkTreeList, both after mouse clicks and after direct
 * calls of CheckChildren and UpdateParents. The fixture builds a tree from text lines, and each
 * test compares the states of the whole tree, so an unwanted change elsewhere shows too. The
 * states are 0 for no box, 1 for unticked, 2 for ticked and 3 for grey; a parent's state is the
 * bitwise or of its children's. OnCheckedChange signals are collected in events, in the order they
 * fire.
 */
#include "TmhCkTreeList.h"

#include <QMap>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include <ostream>

namespace
{

// Builds a tree from lines "name parent state" (parent "-" for a top node) and reads the states back as
// "name=state" words in the same order.
class CkTree : public testing::Test
{
protected:
    // Connected before any node exists. Setting the states in build adds no events, as
    // SingleClicksEachToggleOnce relies on when it compares events without clearing them first.
    void SetUp() override
    {
        tree.resize(400, 400);
        QObject::connect(&tree, &TmhCkTreeList::OnCheckedChange, &tree,
                         [this](QTreeWidgetItem *node) { events.append(node->text(0)); });
    }

    // A parent's line must come before its children's: an unknown parent name looks up as null and
    // would leave the node outside the tree. Names must be unique and free of spaces. The tree is
    // expanded and shown because the click helpers need rows with a place on screen.
    void build(const QStringList &lines)
    {
        for (const QString &line : lines) {
            const QStringList w = line.split(' ');
            auto *node = w[1] == "-" ? new QTreeWidgetItem(&tree) : new QTreeWidgetItem(nodes.value(w[1]));
            node->setText(0, w[0]);
            TmhCkTreeList::SetImageIndex(node, w[2].toInt());
            nodes.insert(w[0], node);
            order.append(w[0]);
        }
        tree.expandAll();
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    }

    // Follows the order of the build lines, not the tree's own, so expected texts can be written
    // alongside the input.
    QString states() const
    {
        QStringList words;
        for (const QString &name : order)
            words.append(QString("%1=%2").arg(name).arg(TmhCkTreeList::ImageIndex(nodes.value(name))));
        return words.join(' ');
    }

    void clickImage(const QString &name)
    {
        // An empty rectangle means there is no image to click, so the helper fails instead of
        // clicking at a meaningless point.
        const QRect r = tree.CheckRect(nodes.value(name));
        ASSERT_FALSE(r.isEmpty()) << name.toStdString();
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, r.center());
    }

    // Clicks 40 pixels in from the left edge of the row, which has to lie beyond the image.
    void clickText(const QString &name)
    {
        const QRect r = tree.visualItemRect(nodes.value(name));
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(r.left() + 40, r.center().y()));
    }

    TmhCkTreeList tree;
    QMap<QString, QTreeWidgetItem *> nodes;
    QStringList order;
    QStringList events;
};

// Two top nodes: root holds a (with a1 and a2) and b, all ticked; free has no box but holds the
// ticked f1 and f2.
const QStringList Sample = {"root - 2", "a root 2", "a1 a 2",    "a2 a 2",
                            "b root 2", "free - 0", "f1 free 2", "f2 free 2"};

struct ClickCase {
    const char *name;
    bool autoChecked;
    const char *clicks; // names; "!x" clicks x's text instead of its image
    const char *states;
    const char *events; // of the last click
};

// Lets GoogleTest print a failing case by its name instead of its raw bytes.
std::ostream &operator<<(std::ostream &os, const ClickCase &c)
{
    return os << c.name;
}

class CkTreeClick : public CkTree, public testing::WithParamInterface<ClickCase>
{
};

TEST_P(CkTreeClick, ClickOnTheImageTogglesAndPropagates)
{
    const ClickCase &c = GetParam();
    build(Sample);
    tree.SetAutoChecked(c.autoChecked);
    for (const QString &click : QString::fromLatin1(c.clicks).split(' ')) {
        events.clear();
        if (click.startsWith('!'))
            clickText(click.mid(1));
        else
            clickImage(click);
    }
    EXPECT_EQ(states(), QLatin1String(c.states));
    EXPECT_EQ(events.join(' '), QLatin1String(c.events));
}

// GoogleTest accepts only letters, digits and underscores here, and each name must be unique
// within the suite.
std::string clickName(const testing::TestParamInfo<ClickCase> &info)
{
    return info.param.name;
}

// In the first case a1 goes from 2 to 1, a becomes 1|2 = 3 and root 3|2 = 3. A click on a sets its
// children before root is worked out, hence the event order "a a1 a2 root". A grey node turns
// ticked on a click, not unticked.
INSTANTIATE_TEST_SUITE_P(
    Sample, CkTreeClick,
    testing::Values(ClickCase{"UntickOneOfTwoGreysParentAndGrandparent", true, "a1",
                              "root=3 a=3 a1=1 a2=2 b=2 free=0 f1=2 f2=2", "a1 a root"},
                    ClickCase{"TickingAgainTicksThemBoth", true, "a1 a1",
                              "root=2 a=2 a1=2 a2=2 b=2 free=0 f1=2 f2=2", "a1 a root"},
                    ClickCase{"UntickParentUnticksChildren", true, "a",
                              "root=3 a=1 a1=1 a2=1 b=2 free=0 f1=2 f2=2", "a a1 a2 root"},
                    ClickCase{"UntickAllLeavesUnticksRoot", true, "a1 a2 b",
                              "root=1 a=1 a1=1 a2=1 b=1 free=0 f1=2 f2=2", "b root"},
                    ClickCase{"GreyParentBecomesTicked", true, "a1 a",
                              "root=2 a=2 a1=2 a2=2 b=2 free=0 f1=2 f2=2", "a a1 a2 root"},
                    ClickCase{"UnticksRootAndAllBelow", true, "root",
                              "root=1 a=1 a1=1 a2=1 b=1 free=0 f1=2 f2=2", "root a a1 a2 b"},
                    ClickCase{"AncestorWithoutBoxIsUntouched", true, "f1",
                              "root=2 a=2 a1=2 a2=2 b=2 free=0 f1=1 f2=2", "f1"},
                    ClickCase{"WithoutAutoCheckedOnlyTheNode", false, "a1",
                              "root=2 a=2 a1=1 a2=2 b=2 free=0 f1=2 f2=2", "a1"},
                    ClickCase{"ClickOnTheTextDoesNothing", true, "!a1",
                              "root=2 a=2 a1=2 a2=2 b=2 free=0 f1=2 f2=2", ""}),
    clickName);

TEST_F(CkTree, NodeWithoutBoxHasNoImageAndIgnoresClicks)
{
    build(Sample);
    tree.SetAutoChecked(true);
    EXPECT_TRUE(tree.CheckRect(nodes["free"]).isEmpty());
    // Clicks each of the first 24 pixels, where an image would be, so no leftover hot spot goes
    // unnoticed.
    const QRect r = tree.visualItemRect(nodes["free"]);
    for (int x = r.left(); x < r.left() + 24; ++x)
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(x, r.center().y()));
    EXPECT_EQ(states(), "root=2 a=2 a1=2 a2=2 b=2 free=0 f1=2 f2=2");
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(CkTree, ShowCheckOffIgnoresClicksAndPropagation)
{
    build(Sample);
    tree.SetAutoChecked(true);
    // CheckRect must still give a place with the boxes off, or clickImage fails. SetImageIndex is
    // static and still works, so a becomes 1 while its children and root keep 2.
    tree.SetShowCheck(false);
    clickImage("a1");
    TmhCkTreeList::SetImageIndex(nodes["a"], 1);
    tree.CheckChildren(nodes["a"]);
    tree.UpdateParents(nodes["a"]);
    EXPECT_EQ(states(), "root=2 a=1 a1=2 a2=2 b=2 free=0 f1=2 f2=2");
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(CkTree, SingleClicksEachToggleOnce)
{
    build(Sample);
    // Three toggles take b through 1, 2 and 1. The odd number makes a lost or doubled toggle show
    // in the final state or in the event count.
    for (int i = 0; i < 3; ++i)
        clickImage("b");
    EXPECT_EQ(TmhCkTreeList::ImageIndex(nodes["b"]), 1);
    EXPECT_EQ(events, QStringList({"b", "b", "b"}));
}

// The loaded states may contradict each other, such as a ticked parent over unticked children,
// because the call under test has to settle them.
struct CallCase {
    const char *name;
    QStringList tree;
    bool down; // CheckChildren, else UpdateParents
    const char *node;
    const char *states;
};

std::ostream &operator<<(std::ostream &os, const CallCase &c)
{
    return os << c.name;
}

class CkTreeCall : public CkTree, public testing::WithParamInterface<CallCase>
{
};

TEST_P(CkTreeCall, FillingFormsPropagateLoadedStates)
{
    const CallCase &c = GetParam();
    build(c.tree);
    QTreeWidgetItem *node = nodes.value(c.node);
    if (c.down)
        tree.CheckChildren(node);
    else
        tree.UpdateParents(node);
    EXPECT_EQ(states(), QLatin1String(c.states));
}

std::string callName(const testing::TestParamInfo<CallCase> &info)
{
    return info.param.name;
}

// Going up, children 2 and 1 give p = 3, and r then takes 3 from p. Going down, a node without a
// box keeps 0 but hands the state on, unless it is the starting node, which has none to give. When
// the or is 0, as for r over p = 0, the old state stays.
INSTANTIATE_TEST_SUITE_P(
    Trees, CkTreeCall,
    testing::Values(
        CallCase{"DownGivesTheStateToAllBelow",
                 {"r - 2", "c r 1", "g c 3", "d r 1"},
                 true,
                 "r",
                 "r=2 c=2 g=2 d=2"},
        CallCase{"DownPassesThroughANodeWithoutBox",
                 {"r - 2", "x r 0", "y x 1", "z y 1"},
                 true,
                 "r",
                 "r=2 x=0 y=2 z=2"},
        CallCase{
            "DownFromANodeWithoutBoxChangesNothing", {"x - 0", "y x 1", "z x 2"}, true, "x", "x=0 y=1 z=2"},
        CallCase{
            "UpIsTheOrOfTheChildren", {"r - 1", "p r 1", "n p 2", "m p 1"}, false, "n", "r=3 p=3 n=2 m=1"},
        CallCase{"UpAllTickedIsTicked", {"r - 1", "p r 1", "n p 2", "m p 2"}, false, "n", "r=2 p=2 n=2 m=2"},
        CallCase{"UpFromGreyGreysEveryAncestor",
                 {"r - 2", "p r 2", "n p 3", "m p 2", "s r 2"},
                 false,
                 "n",
                 "r=3 p=3 n=3 m=2 s=2"},
        CallCase{"UpLeavesAncestorsWithoutBox", {"r - 0", "p r 2", "n p 3"}, false, "n", "r=0 p=3 n=3"},
        CallCase{"UpSkipsAnOrOfNothing", {"r - 2", "p r 0", "n p 0"}, false, "n", "r=2 p=0 n=0"}),
    callName);

// The starting node itself fires nothing. Upwards the nearest ancestor comes first; downwards each
// node comes before its children. n is already 2 when CheckChildren sets it to 2 and is still
// reported.
TEST_F(CkTree, PropagationFiresForEveryNodeItSets)
{
    build({"r - 1", "p r 1", "n p 2", "m p 1"});
    tree.UpdateParents(nodes["n"]);
    EXPECT_EQ(events, QStringList({"p", "r"}));
    events.clear();
    TmhCkTreeList::SetImageIndex(nodes["r"], 2);
    tree.CheckChildren(nodes["r"]);
    EXPECT_EQ(events, QStringList({"p", "n", "m"}));
}

} // namespace
