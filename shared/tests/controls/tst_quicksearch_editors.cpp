/*
 * Tests the value editors behind the search panel one by one, through the interface they share. A
 * table holds, for each editor class, its starting values, what its setters are given and what its
 * getters must return, and four parameterised tests run over that table. Further tests type into
 * the widgets to check parsing, change notification, day limits, enabling and key handling. The
 * fixture supplies an active window and a fixed clock, which must be set before an editor is made
 * because some editors start from the current date or time.
 */
#include "mhCurrency.h"
#include "mhQuickSearch.h"
#include "tstKeys.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace
{

const QDateTime Now(QDate(2023, 2, 10), QTime(14, 30, 15));

QVariant money(const char *text)
{
    return QVariant::fromValue(TCurrency::FromString(QString::fromLatin1(text)));
}

QVariant day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Includes the type name, since two values can print alike and still differ in type. TCurrency
// gets its own branch so that its text does not depend on a registered conversion.
std::string show(const QVariant &v)
{
    if (!v.isValid())
        return "Null";
    if (v.metaType() == QMetaType::fromType<TCurrency>())
        return "TCurrency " + v.value<TCurrency>().ToString().toStdString();
    return std::string(v.typeName()) + " " + v.toString().toStdString();
}

// Null is only an invalid QVariant; the types must match as well.
void expectValue(const QVariant &got, const QVariant &want, const char *what)
{
    // Numbers of different types can compare equal as variants, so the metaType is compared too. A
    // valid variant holding an empty string does not pass for null.
    EXPECT_TRUE(got.isValid() == want.isValid() &&
                (!want.isValid() || (got.metaType() == want.metaType() && got == want)))
        << what << ": got " << show(got) << ", want " << show(want);
}

// Hides the concrete class behind one function type, so a single table can create any editor. Each
// call makes a new object.
template <class T> std::function<ISearchValueCtr *(QWidget *)> maker()
{
    return [](QWidget *owner) -> ISearchValueCtr * { return new T(owner); };
}

// One editor: what it holds when made, what the setters give and whether they run the value-changed
// handler.
struct EditorCase {
    const char *name;
    std::function<ISearchValueCtr *(QWidget *)> make;
    QVariant fresh1, fresh2;
    QVariant set1, set2;
    QVariant want1, want2;
    // True where the setters run the handler just as typing does. For the others only a user's
    // edit is reported.
    bool setterNotifies;
};

std::ostream &operator<<(std::ostream &os, const EditorCase &c)
{
    return os << c.name;
}

// Has to stand above the table: objects in one source file are initialised in order, and the table
// copies this one.
const QVariant Null;

// Editors with one value ignore the second setter: 7 given to TSpinEdtCtr leaves value 2 null. For
// the text box and the combo box, value 1 is a hint or a list of choices, so reading it back gives
// null. The others keep the part they need: TBwYearCtr turns 6 May 2001 into 1 January 2001 and
// the number 2010 into 1 January 2010, while TBwYearMonthCtr takes July from 20 July 1999 and puts
// it in 2023.
const EditorCase EditorCases[] = {
    {"TTxtEdtCtr", maker<TTxtEdtCtr>(), Null, Null, "请输入查询值", "x", Null, Null, false},
    {"TComboBoxCtr", maker<TComboBoxCtr>(), Null, Null, "甲\n乙", "x", Null, Null, false},
    {"TSpinEdtCtr", maker<TSpinEdtCtr>(), 0, Null, 42, 7, 42, Null, true},
    {"TCurrencyEdtCtr", maker<TCurrencyEdtCtr>(), money("0"), Null, money("12.3456"), money("1"),
     money("12.3456"), Null, true},
    {"TTimeEdtCtr", maker<TTimeEdtCtr>(), Null, Null, QDateTime(QDate(2023, 1, 5), QTime(8, 9, 10)),
     QTime(9, 0), QTime(8, 9, 10), Null, false},
    {"TDateEdtCtr", maker<TDateEdtCtr>(), Null, Null, QDateTime(QDate(2023, 1, 5), QTime(8, 9, 10)),
     QDate(2023, 1, 6), day(2023, 1, 5), Null, false},
    {"TBwIntCtr", maker<TBwIntCtr>(), 0, 0, 3, 9, 3, 9, true},
    {"TBwCurrencyCtr", maker<TBwCurrencyCtr>(), money("0"), money("0"), money("-1.5"), money("99999.9999"),
     money("-1.5"), money("99999.9999"), true},
    {"TBwDateCtr", maker<TBwDateCtr>(), day(2023, 2, 10), day(2023, 2, 10),
     QDateTime(QDate(2023, 1, 1), QTime(10, 0)), QDate(2023, 1, 31), day(2023, 1, 1), day(2023, 1, 31),
     false},
    {"TBwTimeCtr", maker<TBwTimeCtr>(), QTime(14, 30, 15), QTime(14, 30, 15), QTime(8, 0),
     QDateTime(QDate(2023, 1, 1), QTime(17, 30)), QTime(8, 0), QTime(17, 30), false},
    {"TBwYearCtr", maker<TBwYearCtr>(), day(2023, 1, 1), day(2023, 1, 1), QDate(2001, 5, 6), 2010,
     day(2001, 1, 1), day(2010, 1, 1), true},
    // The months of the current year.
    {"TBwYearMonthCtr", maker<TBwYearMonthCtr>(), day(2023, 1, 1), day(2023, 12, 1), 3, QDate(1999, 7, 20),
     day(2023, 3, 1), day(2023, 7, 1), true},
    // February of the leap year 2000 has 29 days whatever the current year.
    {"TBwMonthDayCtr", maker<TBwMonthDayCtr>(), day(2000, 2, 1), day(2000, 2, 29), 5, QDate(1999, 2, 20),
     day(2000, 2, 5), day(2000, 2, 20), true},
};

// A window to put the editors on, and a fixed clock.
class EditorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        SetSearchClock([] { return Now; });
        other = new QLineEdit(&window);
        other->move(0, 40);
        window.resize(400, 100);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override { SetSearchClock(nullptr); }

    template <class T> T *make()
    {
        // The window is the owner as well as the parent, so it deletes the editor at the end
        // unless Free does so earlier.
        auto *editor = new T(&window);
        editor->SetParent(&window);
        return editor;
    }

    template <class T = QWidget> T *inner(QWidget *editor, const char *name)
    {
        T *w = editor->findChild<T *>(QString::fromLatin1(name));
        // Only reports the missing name; a fatal assertion is not possible in a function that
        // returns a value.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Selects what the box holds and types over it, as a user would; beyond Latin-1 as an input method
    // sends it.
    void typeOver(QWidget *edit, const QString &text)
    {
        edit->setFocus();
        EXPECT_TRUE(edit->hasFocus());
        // Select and delete first, so the result does not depend on the old content. With an empty
        // text the helper just clears the box.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        tstkeys::typeKeys(edit, text);
    }

    QWidget window;
    QLineEdit *other = nullptr;
};

class EditorValues : public EditorTest, public testing::WithParamInterface<EditorCase>
{
protected:
    ISearchValueCtr *makeEditor()
    {
        ISearchValueCtr *editor = GetParam().make(&window);
        editor->SetParent(&window);
        return editor;
    }
};

TEST_P(EditorValues, HoldsItsStartValues)
{
    ISearchValueCtr *editor = makeEditor();
    // Read before any setter runs. Number boxes start at zero while single date and time boxes
    // start empty.
    expectValue(editor->GetValue1(), GetParam().fresh1, "value 1");
    expectValue(editor->GetValue2(), GetParam().fresh2, "value 2");
}

TEST_P(EditorValues, GivesWhatTheSettersSet)
{
    ISearchValueCtr *editor = makeEditor();
    int changes = 0;
    // Attached before the setters run, so a notification from either of them is counted.
    editor->SetOnValueChanged([&](QObject *) { ++changes; });
    editor->SetValue1(GetParam().set1);
    editor->SetValue2(GetParam().set2);
    expectValue(editor->GetValue1(), GetParam().want1, "value 1");
    expectValue(editor->GetValue2(), GetParam().want2, "value 2");
    // Only whether the handler ran matters, not how often, since one setter may cause several
    // notifications.
    EXPECT_EQ(changes > 0, GetParam().setterNotifies) << changes;
}

TEST_P(EditorValues, NullEmptiesIt)
{
    ISearchValueCtr *editor = makeEditor();
    // Real values go in first so that null has something to clear. Afterwards a number box must
    // give null and not the 0 it started with.
    editor->SetValue1(GetParam().set1);
    editor->SetValue2(GetParam().set2);
    editor->SetValue1(QVariant());
    editor->SetValue2(QVariant());
    expectValue(editor->GetValue1(), Null, "value 1");
    expectValue(editor->GetValue2(), Null, "value 2");
}

TEST_P(EditorValues, FreeTakesItOffItsParentAtOnce)
{
    ISearchValueCtr *editor = makeEditor();
    // A QPointer turns null when its object is destroyed, which lets the test tell detaching from
    // deleting.
    QPointer<QWidget> widget = dynamic_cast<QWidget *>(editor);
    ASSERT_TRUE(widget);
    editor->Free();
    EXPECT_FALSE(window.findChildren<QWidget *>().contains(widget.data()));
    // Deletion is deferred, and no event loop runs here that would carry it out. Sending the
    // pending delete events by hand does so.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(widget);
}

// Uses the class name as the test name, so a failure shows the editor and not just an index. The
// names must be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(All, EditorValues, testing::ValuesIn(EditorCases),
                         [](const testing::TestParamInfo<EditorCase> &info) { return info.param.name; });

TEST_F(EditorTest, TextHintLeavesTheTextEmpty)
{
    auto *edit = make<TTxtEdtCtr>();
    edit->SetValue1(QStringLiteral("请输入查询值"));
    // The hint must not become the text, or it would be searched for when the user types nothing.
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(edit->toolTip(), "请输入查询值");

    QList<QObject *> senders;
    edit->SetOnValueChanged([&](QObject *sender) { senders << sender; });
    typeOver(edit, "张三");
    EXPECT_EQ(edit->GetValue1(), QVariant("张三"));
    ASSERT_FALSE(senders.isEmpty());
    EXPECT_EQ(senders.last(), edit);
}

struct SplitCase {
    const char *text;
    QStringList added;
};

class ComboChoices : public EditorTest, public testing::WithParamInterface<SplitCase>
{
};

TEST_P(ComboChoices, AppendsTheLinesAfterTheChoicesItHad)
{
    auto *combo = make<TComboBoxCtr>();
    combo->addItem(QStringLiteral("旧"));
    // Adding the first item to an empty combo box selects it, so the selection is taken back
    // before the test starts.
    combo->setCurrentIndex(-1);
    int changes = 0;
    combo->SetOnValueChanged([&](QObject *) { ++changes; });

    combo->SetValue1(QString::fromUtf8(GetParam().text));

    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    EXPECT_EQ(items, QStringList{"旧"} + GetParam().added);
    EXPECT_EQ(combo->toolTip(), "请选择查询值");
    // The new choices must leave the box without a value and without a notification.
    EXPECT_EQ(combo->GetValue1(), QVariant());
    EXPECT_EQ(changes, 0);
}

// A line break at the end adds no empty choice, but an empty line in the middle does: 甲, a blank
// and 乙 make three entries. An empty text adds nothing.
INSTANTIATE_TEST_SUITE_P(Texts, ComboChoices,
                         testing::Values(SplitCase{"", {}}, SplitCase{"甲", {"甲"}},
                                         SplitCase{"甲\n乙", {"甲", "乙"}}, SplitCase{"甲\n", {"甲"}},
                                         SplitCase{"甲\n\n乙", {"甲", "", "乙"}}));

TEST_F(EditorTest, ComboGivesTheChosenOrTypedText)
{
    auto *combo = make<TComboBoxCtr>();
    combo->SetValue1(QStringLiteral("甲\n乙"));
    int changes = 0;
    combo->SetOnValueChanged([&](QObject *) { ++changes; });
    combo->setFocus();
    // Nothing is selected yet, so one step down lands on the first choice.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->GetValue1(), QVariant("甲"));
    // This text is not among the choices; the box accepts free input as well.
    typeOver(combo, "丙");
    EXPECT_EQ(combo->GetValue1(), QVariant("丙"));
    EXPECT_GT(changes, 0);
}

TEST_F(EditorTest, NumberBoxesGiveNullWhenClearedByTheUser)
{
    auto *spin = make<TSpinEdtCtr>();
    typeOver(spin, "12");
    EXPECT_EQ(spin->GetValue1(), QVariant(12));
    typeOver(spin, "");
    EXPECT_EQ(spin->GetValue1(), QVariant());

    auto *money = make<TCurrencyEdtCtr>();
    typeOver(money, "1.23456");
    // Money keeps four decimals, so 1.23456 is rounded to 1.2346.
    EXPECT_EQ(money->GetValue1(), QVariant::fromValue(TCurrency::FromString("1.2346")));
    typeOver(money, "");
    EXPECT_EQ(money->GetValue1(), QVariant());

    // Text that is no number searches for nothing, not for 0.
    for (const char *text : {"-", "3000000000"}) {
        // A lone minus is an unfinished number, and 3000000000 is above 2147483647, the largest
        // int.
        typeOver(spin, text);
        EXPECT_EQ(spin->GetValue1(), QVariant()) << text;
    }
    typeOver(money, "-");
    EXPECT_EQ(money->GetValue1(), QVariant());
}

TEST_F(EditorTest, DateSetterIsQuietButTheUsersEditIsNot)
{
    auto *date = make<TDateEdtCtr>();
    QList<QObject *> senders;
    date->SetOnValueChanged([&](QObject *sender) { senders << sender; });
    date->SetValue1(Now);
    EXPECT_TRUE(senders.isEmpty());

    date->setFocus();
    date->setCurrentSection(QDateTimeEdit::DaySection);
    // The single step from 10 to 11 February must cause exactly one notification, with the editor
    // itself as sender.
    QTest::keyClick(date, Qt::Key_Up);
    EXPECT_EQ(date->GetValue1(), day(2023, 2, 11));
    ASSERT_EQ(senders.size(), 1);
    EXPECT_EQ(senders.first(), date);
}

TEST_F(EditorTest, DateRangeReportsTheInnerEditorTheUserChanged)
{
    auto *range = make<TBwDateCtr>();
    QList<QObject *> senders;
    range->SetOnValueChanged([&](QObject *sender) { senders << sender; });
    range->SetValue1(day(2023, 1, 1));
    range->SetValue2(day(2023, 1, 31));
    // Quiet setters let a range be filled by a program without looking like an edit by the user.
    EXPECT_TRUE(senders.isEmpty());

    auto *second = inner<QDateTimeEdit>(range, "edt2");
    second->setFocus();
    second->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(second, Qt::Key_Down);
    EXPECT_EQ(range->GetValue2(), day(2023, 1, 30));
    ASSERT_EQ(senders.size(), 1);
    // A range names the box that changed, not itself, unlike the single editors.
    EXPECT_EQ(senders.first(), second);
}

struct MonthCase {
    const char *month;
    int lastDay;
};

class MonthDayRange : public EditorTest, public testing::WithParamInterface<MonthCase>
{
};

TEST_P(MonthDayRange, NewMonthSpansItsDays)
{
    auto *range = make<TBwMonthDayCtr>();
    auto *first = inner<TmhSpinEdit>(range, "edt2");
    auto *last = inner<TmhSpinEdit>(range, "edt3");
    // Both days are moved off their defaults first, so that the reset to the full month can be
    // seen.
    typeOver(first, "9");
    typeOver(last, "10");

    // Typing 12 passes through 1, so the limits must follow the finished number and not the first
    // digit.
    typeOver(inner(range, "edt1"), QString::fromLatin1(GetParam().month));

    EXPECT_EQ(first->text(), "1");
    EXPECT_EQ(last->text(), QString::number(GetParam().lastDay));
    // Both boxes take the new upper limit, since either day may be the last of the month.
    EXPECT_EQ(first->MaxValue().toInt(), GetParam().lastDay);
    EXPECT_EQ(last->MaxValue().toInt(), GetParam().lastDay);
    const int month = QString::fromLatin1(GetParam().month).toInt();
    EXPECT_EQ(range->GetValue1(), day(2000, month, 1));
    EXPECT_EQ(range->GetValue2(), day(2000, month, GetParam().lastDay));

    // A day past the month's end is brought back when the box is left.
    typeOver(last, "31");
    // Losing the focus triggers the correction. In February the typed 31 becomes 29, whereas in
    // December it is valid and stays.
    other->setFocus();
    EXPECT_EQ(last->text(), QString::number(GetParam().lastDay));
}

// One month of each length; February counts 29 days because the range uses the year 2000.
INSTANTIATE_TEST_SUITE_P(Months, MonthDayRange,
                         testing::Values(MonthCase{"2", 29}, MonthCase{"4", 30}, MonthCase{"12", 31}));

struct EnableCase {
    const char *name;
    std::function<ISearchValueCtr *(QWidget *)> make;
    QList<bool> enabledAfterDisable; // edt1, edt2, edt3 where there is one
};

std::ostream &operator<<(std::ostream &os, const EnableCase &c)
{
    return os << c.name;
}

class RangeEnabling : public EditorTest, public testing::WithParamInterface<EnableCase>
{
};

TEST_P(RangeEnabling, DisablesTheEditorsOfItsValues)
{
    ISearchValueCtr *editor = GetParam().make(&window);
    editor->SetParent(&window);
    auto *widget = dynamic_cast<QWidget *>(editor);
    editor->SetCtrEnabled(false);
    const char *names[] = {"edt1", "edt2", "edt3"};
    // The length of the expected list sets how many boxes are looked up, so edt3 is not asked for
    // where it does not exist.
    for (int i = 0; i < GetParam().enabledAfterDisable.size(); ++i)
        EXPECT_EQ(inner(widget, names[i])->isEnabled(), GetParam().enabledAfterDisable.at(i)) << names[i];
    editor->SetCtrEnabled(true);
    // After enabling, the boxes must be usable again, including those that were never disabled.
    for (int i = 0; i < GetParam().enabledAfterDisable.size(); ++i)
        EXPECT_TRUE(inner(widget, names[i])->isEnabled()) << names[i];
}

INSTANTIATE_TEST_SUITE_P(
    All, RangeEnabling,
    testing::Values(EnableCase{"TBwIntCtr", maker<TBwIntCtr>(), {false, false}},
                    EnableCase{"TBwCurrencyCtr", maker<TBwCurrencyCtr>(), {false, false}},
                    EnableCase{"TBwDateCtr", maker<TBwDateCtr>(), {false, false}},
                    EnableCase{"TBwTimeCtr", maker<TBwTimeCtr>(), {false, false}},
                    EnableCase{"TBwYearCtr", maker<TBwYearCtr>(), {false, false}},
                    // The year and the month stay open.
                    EnableCase{"TBwYearMonthCtr", maker<TBwYearMonthCtr>(), {true, false, false}},
                    EnableCase{"TBwMonthDayCtr", maker<TBwMonthDayCtr>(), {true, false, false}}),
    [](const testing::TestParamInfo<EnableCase> &info) { return info.param.name; });

TEST_F(EditorTest, SingleEditorKeyEventSeesTheKeyAndMayEatIt)
{
    auto *edit = make<TTxtEdtCtr>();
    QList<int> keys;
    QObject *from = nullptr;
    // The key is passed by reference. Setting it to 0 keeps it from the editor.
    edit->SetOnKeyDown([&](QObject *sender, int &key, Qt::KeyboardModifiers) {
        from = sender;
        keys << key;
        if (key == Qt::Key_X)
            key = 0;
    });
    edit->setFocus();
    QTest::keyClicks(edit, "axb");
    QTest::keyClick(edit, Qt::Key_Return);
    // X is in the list but not in the text, so the handler runs before the editor acts on a key.
    EXPECT_EQ(keys, (QList<int>{Qt::Key_A, Qt::Key_X, Qt::Key_B, Qt::Key_Return}));
    EXPECT_EQ(from, edit);
    EXPECT_EQ(edit->text(), "ab");
}

TEST_F(EditorTest, RangeKeyEventIsTheCompositesOwnOnly)
{
    // Date boxes leave Enter to their parent.
    auto *range = make<TBwDateCtr>();
    // Counts only Enter that reaches the handler of the range itself.
    int enters = 0;
    range->SetOnKeyDown([&](QObject *sender, int &key, Qt::KeyboardModifiers) {
        EXPECT_EQ(sender, range);
        if (key == Qt::Key_Return)
            ++enters;
    });
    for (const char *name : {"edt1", "edt2"}) {
        QWidget *edit = inner(range, name);
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        // An ignored key goes on to the parent widget, yet pressing Enter in a date box must not
        // run the handler of the range. This is why the search panel does not search from inside a
        // range.
        QTest::keyClick(edit, Qt::Key_Return);
    }
    EXPECT_EQ(enters, 0);

    // With the focus on the range itself the same key does reach the handler, so the silence above
    // is not due to a missing connection.
    range->setFocus();
    ASSERT_TRUE(range->hasFocus());
    QTest::keyClick(range, Qt::Key_Return);
    EXPECT_EQ(enters, 1);
}

} // namespace
