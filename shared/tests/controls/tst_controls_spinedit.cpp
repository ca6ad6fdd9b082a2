/*
 * Checks TmhSpinEdit, a line edit that holds an int or a TCurrency between two bounds. Text, keys,
 * clipboard, context menu and focus changes go in, and the tests read back the text, the typed
 * Value and the signals. Reading and correcting are separate: Value falls back to MinValue for
 * text that is no number, while SetValue and leaving the box bring a number into range. Bounds
 * that are both zero mean no limit. Most checks run from tables over a shared fixture whose window
 * must be active for the focus to move.
 */
#include "TmhSpinEdit.h"
#include "mhCurrency.h"
#include "tstKeys.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <ostream>

namespace
{

// A window holding the box and a second edit to move the focus to.
class SpinEdit : public testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the edit is created, so numbers use a decimal point whatever the machine's
        // settings are.
        QLocale::setDefault(QLocale::c());
        edit = new TmhSpinEdit(&window);
        other = new QLineEdit(&window);
        other->move(0, 40);
        window.show();
        window.activateWindow();
        // The focus tests depend on this: a widget has the keyboard focus only in an active
        // window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Backspace is written '\b'; everything else is typed as it stands, beyond Latin-1 as an input method
    // would send it.
    void type(const char *keys)
    {
        // Goes by QChar, which is enough for the characters in the tables; one beyond the basic
        // plane would be sent as two halves.
        for (const QChar ch : QString::fromUtf8(keys)) {
            if (ch == '\b')
                QTest::keyClick(edit, Qt::Key_Backspace);
            else
                tstkeys::typeKeys(edit, QString(ch));
        }
    }

    QWidget window;
    TmhSpinEdit *edit = nullptr;
    QLineEdit *other = nullptr;
};

// Gives ints and TCurrency values one text form, so a table can state the expected value as a
// string for both types.
QString numberText(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<TCurrency>())
        return v.value<TCurrency>().ToString();
    return v.toString();
}

// value is the expected number as text. Where text cannot be read as a number of the given type,
// it equals minValue.
struct ReadCase {
    sValueType type;
    const char *text;
    int minValue;
    const char *value;
};

std::ostream &operator<<(std::ostream &os, const ReadCase &c)
{
    return os << (c.type == svtInt ? "int" : "float") << " \"" << c.text << "\" min " << c.minValue;
}

class SpinEditRead : public SpinEdit, public testing::WithParamInterface<ReadCase>
{
};

TEST_P(SpinEditRead, TextAsNumberElseMinValue)
{
    const ReadCase &c = GetParam();
    edit->SetValueType(c.type);
    // The bounds are passed as ints for the float type as well; Value must still come back as
    // TCurrency, which is checked below even for the fallback.
    edit->SetMinValue(c.minValue);
    edit->SetMaxValue(100);
    edit->setText(QString::fromUtf8(c.text));
    const QVariant v = edit->Value();
    EXPECT_EQ(numberText(v), QLatin1String(c.value)) << c.text;
    if (c.type == svtInt)
        EXPECT_EQ(v.typeId(), QMetaType::Int);
    else
        EXPECT_EQ(v.metaType(), QMetaType::fromType<TCurrency>());
}

// "1.5" as an int is not cut to 1 but counts as no number, so MinValue 2 comes back. Empty text
// gives 0 or 5 depending on the minimum. The numbers that can be read all lie within their bounds,
// so clamping plays no part here.
INSTANTIATE_TEST_SUITE_P(Cases, SpinEditRead,
                         testing::Values(ReadCase{svtInt, "12", 0, "12"}, ReadCase{svtInt, "-3", -10, "-3"},
                                         ReadCase{svtInt, "+7", 0, "7"}, ReadCase{svtInt, "abc", 1, "1"},
                                         ReadCase{svtInt, "", 0, "0"}, ReadCase{svtInt, "", 5, "5"},
                                         ReadCase{svtInt, "1.5", 2, "2"},
                                         ReadCase{sVtFloat, "12.5", 0, "12.5"},
                                         ReadCase{sVtFloat, "-0.25", -1, "-0.25"},
                                         ReadCase{sVtFloat, "abc", 2, "2"}, ReadCase{sVtFloat, "", 0, "0"},
                                         ReadCase{sVtFloat, "1.2.3", 3, "3"}));

// Numbers are kept as text so that one table serves both types; the test turns them into the type
// under test.
struct WriteCase {
    sValueType type;
    const char *minValue;
    const char *maxValue;
    const char *written;
    const char *text;
};

std::ostream &operator<<(std::ostream &os, const WriteCase &c)
{
    return os << (c.type == svtInt ? "int " : "float ") << c.written << " in " << c.minValue << ".."
              << c.maxValue;
}

class SpinEditWrite : public SpinEdit, public testing::WithParamInterface<WriteCase>
{
};

TEST_P(SpinEditWrite, ClampsToTheBoundsUnlessBothAreZero)
{
    const WriteCase &c = GetParam();
    edit->SetValueType(c.type);
    // The variant must carry the type the box is set to, int or TCurrency, for the bounds as well
    // as for the value.
    auto number = [&](const char *s) {
        return c.type == svtInt ? QVariant(QByteArray(s).toInt())
                                : QVariant::fromValue(TCurrency::FromString(QString::fromLatin1(s)));
    };
    edit->SetMinValue(number(c.minValue));
    edit->SetMaxValue(number(c.maxValue));
    // Written last, because the clamping uses the bounds in force at that moment.
    edit->SetValue(number(c.written));
    EXPECT_EQ(edit->text(), QLatin1String(c.text));
}

// With 0..0 both 1000000 and -5 pass unchanged, but with 0..10 the zero is a real lower bound and
// -1 becomes 0. The float 2.50 is written as "2.5", without the trailing zero.
INSTANTIATE_TEST_SUITE_P(Cases, SpinEditWrite,
                         testing::Values(WriteCase{svtInt, "0", "0", "1000000", "1000000"},
                                         WriteCase{svtInt, "0", "0", "-5", "-5"},
                                         WriteCase{svtInt, "1", "3", "99", "3"},
                                         WriteCase{svtInt, "1", "3", "0", "1"},
                                         WriteCase{svtInt, "1", "3", "2", "2"},
                                         WriteCase{svtInt, "0", "10", "-1", "0"},
                                         WriteCase{sVtFloat, "0", "0", "12.3456", "12.3456"},
                                         WriteCase{sVtFloat, "1", "10", "12.5", "10"},
                                         WriteCase{sVtFloat, "1", "10", "2.50", "2.5"},
                                         WriteCase{sVtFloat, "-1.5", "1.5", "-7", "-1.5"}));

// start is put in by setText, which the key filter does not touch; keys are then typed after it.
struct TypeCase {
    sValueType type;
    bool editorEnabled;
    const char *start;
    const char *keys;
    const char *text;
};

std::ostream &operator<<(std::ostream &os, const TypeCase &c)
{
    return os << (c.type == svtInt ? "int" : "float") << (c.editorEnabled ? "" : " editor off") << " keys \""
              << c.keys << '"';
}

class SpinEditTyping : public SpinEdit, public testing::WithParamInterface<TypeCase>
{
};

TEST_P(SpinEditTyping, OnlyNumberKeysReachTheText)
{
    const TypeCase &c = GetParam();
    edit->SetValueType(c.type);
    edit->SetEditorEnabled(c.editorEnabled);
    // setText leaves the cursor at the end, so a Backspace takes the last character: "12" becomes
    // "1".
    edit->setText(QLatin1String(c.start));
    type(c.keys);
    EXPECT_EQ(edit->text(), QLatin1String(c.text)) << c.keys;
}

// Keys are refused one by one and the rest stay, so "-4.5" typed into an int box gives "-45" and
// "1e3" in a float box gives "13". With the editor off neither digits nor Backspace change the
// text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpinEditTyping,
    testing::Values(TypeCase{svtInt, true, "", "1a2", "12"}, TypeCase{svtInt, true, "", "-4.5", "-45"},
                    TypeCase{svtInt, true, "", "+1 2", "+12"}, TypeCase{svtInt, true, "", "一2", "2"},
                    TypeCase{svtInt, true, "12", "\b", "1"}, TypeCase{sVtFloat, true, "", "-1.5x", "-1.5"},
                    TypeCase{sVtFloat, true, "", "3,5", "35"}, TypeCase{sVtFloat, true, "", "1e3", "13"},
                    TypeCase{svtInt, false, "12", "34", "12"}, TypeCase{svtInt, false, "12", "\b", "12"},
                    TypeCase{sVtFloat, false, "1.5", "\b.", "1.5"}));

TEST_F(SpinEdit, EnterIsSwallowedButReachesTheKeyDownHandler)
{
    QList<int> keys;
    // The key comes by reference, so a handler can change it before the box acts on it.
    QObject::connect(edit, &TmhSpinEdit::OnKeyDown, edit,
                     [&](TmhSpinEdit *sender, int &key, Qt::KeyboardModifiers) {
                         EXPECT_EQ(sender, edit);
                         keys.append(key);
                     });
    bool returned = false;
    // QLineEdit's own signal must stay silent: the handler above sees Enter, but the base class
    // does not act on it.
    QObject::connect(edit, &QLineEdit::returnPressed, edit, [&] { returned = true; });
    edit->setText("5");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(keys, QList<int>{Qt::Key_Return});
    EXPECT_FALSE(returned);
    EXPECT_EQ(edit->text(), "5");
}

TEST_F(SpinEdit, KeyDownHandlerThatClearsTheKeyEatsIt)
{
    QObject::connect(edit, &TmhSpinEdit::OnKeyDown, edit, [](TmhSpinEdit *, int &key, Qt::KeyboardModifiers) {
        // Zero means the key is used up. Only the 5 is dropped; the 4 and the 6 go on to the text.
        if (key == Qt::Key_5)
            key = 0;
    });
    // The box starts with "0", which would otherwise stand in the result.
    edit->clear();
    QTest::keyClicks(edit, "456");
    EXPECT_EQ(edit->text(), "46");
}

// Shared by the clipboard and the menu tests. changes is true only for an enabled editor that is
// not read only.
struct ClipCase {
    bool editorEnabled;
    bool readOnly;
    bool changes;
};

std::ostream &operator<<(std::ostream &os, const ClipCase &c)
{
    return os << "editor " << (c.editorEnabled ? "on" : "off") << (c.readOnly ? ", read only" : "");
}

class SpinEditClipboard : public SpinEdit, public testing::WithParamInterface<ClipCase>
{
};

TEST_P(SpinEditClipboard, CutAndPasteOnlyWhenTheEditorIsEnabledAndWritable)
{
    const ClipCase &c = GetParam();
    edit->SetEditorEnabled(c.editorEnabled);
    edit->setReadOnly(c.readOnly);
    // setText works on a read-only edit too, so each case starts from the same text.
    edit->setText("12");
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), c.changes ? "" : "12");
    // Filled only now, because a cut that succeeds puts "12" on the clipboard.
    QApplication::clipboard()->setText("789");
    edit->setText("12");
    // Puts the cursor at the end with nothing selected, so a paste appends to give "12789" and
    // does not replace the text.
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), c.changes ? "12789" : "12");
}

INSTANTIATE_TEST_SUITE_P(Cases, SpinEditClipboard,
                         testing::Values(ClipCase{true, false, true}, ClipCase{false, false, false},
                                         ClipCase{true, true, false}));

class SpinEditMenu : public SpinEdit, public testing::WithParamInterface<ClipCase>
{
};

// The menu's entries carry their shortcuts; the editing ones are there only while the box may change.
TEST_P(SpinEditMenu, ContextMenuEditsOnlyWhenTheEditorIsEnabledAndWritable)
{
    const ClipCase &c = GetParam();
    edit->SetEditorEnabled(c.editorEnabled);
    edit->setReadOnly(c.readOnly);
    edit->setText("12");
    edit->selectAll();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(edit, &event);
    // The menu has to be opened without blocking; if it ran its own event loop, sendEvent would
    // not return until it was closed.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList shortcuts;
    // Qt puts the shortcut after a tab in the entry's text. An entry without a tab adds an empty
    // string, which matches none of the keys asked for.
    for (QAction *a : menu->actions())
        shortcuts.append(a->text().section('\t', 1));
    menu->close();
    // Compares shortcuts instead of captions, so the check does not depend on the language of the
    // menu.
    auto offers = [&](QKeySequence::StandardKey key) {
        return shortcuts.contains(QKeySequence(key).toString(QKeySequence::NativeText));
    };
    EXPECT_EQ(offers(QKeySequence::Cut), c.changes);
    EXPECT_EQ(offers(QKeySequence::Paste), c.changes);
    EXPECT_TRUE(offers(QKeySequence::Copy));
    // Opening the menu must leave the read-only state as it was.
    EXPECT_EQ(edit->isReadOnly(), c.readOnly);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpinEditMenu,
                         testing::Values(ClipCase{true, false, true}, ClipCase{false, false, false},
                                         ClipCase{true, true, false}));

// text is what the box shows once the focus has gone.
struct ExitCase {
    int minValue;
    int maxValue;
    const char *typed;
    const char *text;
};

std::ostream &operator<<(std::ostream &os, const ExitCase &c)
{
    return os << '"' << c.typed << "\" in " << c.minValue << ".." << c.maxValue;
}

class SpinEditExit : public SpinEdit, public testing::WithParamInterface<ExitCase>
{
};

TEST_P(SpinEditExit, LeavingCorrectsAnOutOfRangeNumber)
{
    const ExitCase &c = GetParam();
    edit->SetMinValue(c.minValue);
    edit->SetMaxValue(c.maxValue);
    int exits = 0;
    QObject::connect(edit, &TmhSpinEdit::OnExit, edit, [&] { ++exits; });
    edit->setFocus();
    // Removes the starting "0", so that only the typed characters count.
    edit->clear();
    QTest::keyClicks(edit, QLatin1String(c.typed));
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(edit->text(), QLatin1String(c.text));
    // Correcting the text must not cause a second OnExit.
    EXPECT_EQ(exits, 1);
}

// In 1..3 a 7 becomes 3 and a -9 becomes 1, while 0..0 lets 7000 and -7000 stand.
INSTANTIATE_TEST_SUITE_P(Cases, SpinEditExit,
                         testing::Values(ExitCase{1, 3, "7", "3"}, ExitCase{1, 3, "0", "1"},
                                         ExitCase{1, 3, "-9", "1"}, ExitCase{1, 3, "2", "2"},
                                         ExitCase{0, 0, "7000", "7000"}, ExitCase{0, 0, "-7000", "-7000"},
                                         // Not a number reads as MinValue, which needs no correction.
                                         ExitCase{1, 3, "", ""}));

TEST_F(SpinEdit, EmptyBoxReadsAsMinValue)
{
    edit->SetMinValue(1);
    edit->SetMaxValue(3);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "");
    // The fallback applies at once, while the box still has the focus, and the minimum is not
    // written into the text.
    EXPECT_EQ(edit->Value(), QVariant(1));
}

TEST_F(SpinEdit, EnteringSelectsAllOnlyWithAutoSelect)
{
    // The focus must be elsewhere first, or the setFocus below would not count as entering.
    other->setFocus();
    edit->setText("123");
    // QLineEdit selects its text by itself when entered by Tab. This reason avoids that, so the
    // selection can only come from AutoSelect.
    edit->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(edit->selectedText(), "123");

    other->setFocus();
    edit->SetAutoSelect(false);
    // Drops any selection left from the first entry, so one found below could only come from the
    // second.
    edit->deselect();
    edit->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(edit->hasSelectedText());
}

TEST_F(SpinEdit, StartsAtZeroWithoutBounds)
{
    EXPECT_EQ(edit->text(), "0");
    EXPECT_EQ(edit->Value(), QVariant(0));
    // No bounds have been set, so CheckValue hands large numbers of either sign back unchanged.
    EXPECT_EQ(edit->CheckValue(123456), QVariant(123456));
    EXPECT_EQ(edit->CheckValue(-123456), QVariant(-123456));
}

} // namespace
