// The group bar: the staircase layout, where drops insert, moves that change nothing, removal by dragging
// off, the highlighted level.
#include "TRcGroupBox.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace
{

QList<TGroupFieldInfo> fields(const QStringList &names)
{
    // The caption is built from the name, so a field "A" is shown as "字段A".
    QList<TGroupFieldInfo> out;
    for (const QString &n : names)
        out << TGroupFieldInfo(n, QStringLiteral("字段") + n);
    return out;
}

// The X in the bar's coordinates just past the middle (+5) of item I.
int pastMiddleOf(const TRcGroupBox &box, int i)
{
    const TGroupItem *item = box.Item(i);
    return item->x() + item->width() / 2 + 6;
}

} // namespace

TEST(RcGroupBox, ItemsStandAsAStaircaseAndTheBarGrows)
{
    TRcGroupBox box;
    EXPECT_EQ(box.height(), 40);
    // The spy counts one signal for the whole list, not one for each field added.
    QSignalSpy changed(&box, &TRcGroupBox::OnGroupsChange);
    box.SetGroupFields(fields({"A", "B", "C"}));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(box.Count(), 3);
    EXPECT_EQ(box.FieldNames(), (QStringList{"A", "B", "C"}));
    for (int i = 0; i < 3; ++i) {
        // The tops are 10, 20 and 30. The last item ends at 30 + 20 = 50, and a margin of 10 gives
        // the bar height of 60 checked below.
        EXPECT_EQ(box.Item(i)->y(), 10 + 10 * i);
        EXPECT_EQ(box.Item(i)->height(), 20);
    }
    EXPECT_EQ(box.Item(0)->x(), 10);
    // Widths are read from the items, not written as numbers, because only the gap of 10 is fixed
    // here.
    EXPECT_EQ(box.Item(1)->x(), box.Item(0)->x() + box.Item(0)->width() + 10);
    EXPECT_EQ(box.height(), 60);
}

TEST(RcGroupBox, ADropInsertsAfterTheLastItemWhoseMiddleItPassed)
{
    TRcGroupBox box;
    box.SetGroupFields(fields({"A", "B", "C"}));
    const struct {
        const char *Where;
        int X;
        int Index;
    } cases[] = {{"left of everything", 0, 0},
                 {"just before A's middle", box.Item(0)->x() + box.Item(0)->width() / 2 - 3, 0},
                 {"past A's middle", pastMiddleOf(box, 0), 1},
                 {"past B's middle", pastMiddleOf(box, 1), 2},
                 {"far right", 5000, 3}};
    // The index is the place the new item would take: 0 puts it first, 3 puts it after the three
    // items present.
    for (const auto &c : cases)
        EXPECT_EQ(box.InsertIndexAt(c.X), c.Index) << c.Where;

    EXPECT_TRUE(box.DropField("D", "字段D", pastMiddleOf(box, 0)));
    EXPECT_EQ(box.FieldNames(), (QStringList{"A", "D", "B", "C"}));
    EXPECT_FALSE(box.DropField("B", "字段B", 0)) << "a field already on the bar is refused";
    EXPECT_EQ(box.Count(), 4);
}

TEST(RcGroupBox, MovingAnItemOntoItsOwnPlaceChangesNothing)
{
    TRcGroupBox box;
    box.SetGroupFields(fields({"A", "B", "C"}));
    QSignalSpy changed(&box, &TRcGroupBox::OnGroupsChange);
    // The insert index is counted with the moved item still in place. For B at index 1, both 1
    // (before itself) and 2 (after itself) leave the order as it is, so no signal may come.
    EXPECT_FALSE(box.MoveItem(1, pastMiddleOf(box, 0))) << "insert index 1 = its own";
    EXPECT_FALSE(box.MoveItem(1, pastMiddleOf(box, 1))) << "insert index 2 = right after itself";
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(box.MoveItem(0, 5000));
    EXPECT_EQ(box.FieldNames(), (QStringList{"B", "C", "A"}));
    // A now stands last at index 2, and X 0 takes it back to the front. The two real moves account
    // for the two signals.
    EXPECT_TRUE(box.MoveItem(2, 0));
    EXPECT_EQ(box.FieldNames(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(changed.count(), 2);
}

TEST(RcGroupBox, DraggingTheOnlyItemOffEmptiesTheBar)
{
    TRcGroupBox box;
    box.SetGroupFields(fields({"A"}));
    QStringList events;
    // Connected after the bar is filled, so the signal from SetGroupFields is not among the
    // events. The order matters too: the change is reported before the removed field.
    QObject::connect(&box, &TRcGroupBox::OnGroupsChange, [&] { events << "change"; });
    QObject::connect(&box, &TRcGroupBox::OnRemoveField, [&](const QString &name) { events << "remove " + name; });
    box.RemoveItem("A");
    EXPECT_EQ(events, (QStringList{"change", "remove A"}));
    EXPECT_EQ(box.Count(), 0);
    EXPECT_EQ(box.height(), 40);
    // No event loop runs here, so pending deferred deletes are carried out now, while the bar
    // still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(RcGroupBox, TheActiveLevelIsClampedToTheLastItem)
{
    TRcGroupBox box;
    box.SetActiveIndex(2);
    EXPECT_EQ(box.ActiveIndex(), 2) << "without items only the index is kept";
    box.SetGroupFields(fields({"A", "B", "C"}));
    // Three items have indexes 0 to 2, so 5 becomes 2.
    box.SetActiveIndex(5);
    EXPECT_EQ(box.ActiveIndex(), 2);
    // The highlight is checked by comparison, with no fixed colour: the active item differs from
    // the others, and those two match.
    const QColor lit = box.Item(2)->palette().color(QPalette::Window);
    EXPECT_NE(lit, box.Item(0)->palette().color(QPalette::Window));
    EXPECT_EQ(box.Item(0)->palette().color(QPalette::Window), box.Item(1)->palette().color(QPalette::Window));
}
