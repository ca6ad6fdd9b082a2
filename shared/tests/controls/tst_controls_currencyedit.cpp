/*
 * Checks how TmhCurrencyEdit turns typed text into a money value and back as focus comes and goes.
 * The fixture places it beside a plain line edit in one active window; moving the focus between
 * them switches formats and takes over the typed text. Values are compared through units(), which
 * keeps null apart from zero.
 */
#include "TmhCurrencyEdit.h"
#include "umhInfo.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

class CurrencyEdit : public testing::Test
{
protected:
    // The window owns both edits, so they are never deleted here. It must be active before the
    // tests start, because focus changes reach the edits only in an active window.
    void SetUp() override
    {
        edit = new TmhCurrencyEdit(&window);
        other = new QLineEdit(&window);
        other->move(0, 40);
        TCurrencyEditProperties money;
        money.DisplayFormat = QStringLiteral("¥,0.00;-¥,0.00");
        money.EditFormat = QStringLiteral(",0.00;-,0.00");
        edit->SetProperties(money);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus();
    }

    // ToString drops trailing zeros, so 5.00 compares as "5".
    QString units() const
    {
        return edit->Value().isValid() ? edit->Value().value<TCurrency>().ToString() : "null";
    }

    QWidget window;
    TmhCurrencyEdit *edit = nullptr;
    QLineEdit *other = nullptr;
};

TEST_F(CurrencyEdit, ShowsTheDisplayFormatAwayAndTheEditFormatWhileEditing)
{
    edit->SetValue(QVariant::fromValue(TCurrency::FromString("-1234.5")));
    EXPECT_EQ(edit->text(), QStringLiteral("-¥1,234.50"));
    edit->setFocus();
    EXPECT_EQ(edit->text(), QStringLiteral("-1,234.50"));
    other->setFocus();
    EXPECT_EQ(edit->text(), QStringLiteral("-¥1,234.50"));
}

TEST_F(CurrencyEdit, NullShowsTheNullStringAndAnEmptyBoxGivesNull)
{
    edit->SetNullString(QStringLiteral("Credit"));
    EXPECT_EQ(edit->text(), QStringLiteral("Credit"));
    // Starts from a real value, so the null at the end must come from emptying the box, not from
    // the initial state.
    edit->SetValue(7);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    other->setFocus();
    EXPECT_EQ(units(), "null");
    EXPECT_EQ(edit->text(), QStringLiteral("Credit"));
}

struct TypedCase {
    const char *keys;
    const char *value;
};

class CurrencyEditTyping : public CurrencyEdit, public testing::WithParamInterface<TypedCase>
{
};

TEST_P(CurrencyEditTyping, TypedTextBecomesARoundedValueWhenTheBoxIsLeft)
{
    edit->setFocus();
    QTest::keyClicks(edit, QString::fromUtf8(GetParam().keys));
    other->setFocus();
    EXPECT_EQ(units(), GetParam().value);
}

// 12.345 rounds up to 12.35, and -0.004 becomes 0 without a sign. Letters and a second decimal
// point are dropped while typing, so 1.2.3 reads as 1.23. A lone minus is no number and gives
// null.
INSTANTIATE_TEST_SUITE_P(Cases, CurrencyEditTyping,
                         testing::Values(TypedCase{"12.345", "12.35"}, TypedCase{"-0.004", "0"},
                                         TypedCase{"1,234", "1234"}, TypedCase{"a1b2", "12"},
                                         TypedCase{"-", "null"}, TypedCase{"1.2.3", "1.23"}));

TEST_F(CurrencyEdit, AnAmountBeingTypedIsTheValueAlready)
{
    edit->SetValue(100);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "500.5");
    EXPECT_EQ(units(), "500.5") << "a save from a toolbar button leaves the focus here";
    other->setFocus();
    EXPECT_EQ(units(), "500.5");
}

TEST_F(CurrencyEdit, EnterTakesTheValueAndSignalsOnlyAChange)
{
    QSignalSpy changed(edit, &TmhCurrencyEdit::ValueChanged);
    edit->setFocus();
    QTest::keyClicks(edit, "5");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(units(), "5");
    // Enter keeps the focus in the box, so the text takes the edit format. The second Enter finds
    // the same value and must not signal again.
    EXPECT_EQ(edit->text(), QStringLiteral("5.00"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(CurrencyEdit, ATextThatIsNoMoneyValueIsRefused)
{
    edit->SetValue(3);
    EXPECT_THROW(edit->SetValue(QStringLiteral("abc")), TMhRegError);
    EXPECT_EQ(units(), "3");
}

// The held value itself rounds, 2.5 to 3, not just the text shown.
TEST_F(CurrencyEdit, FewerDecimalsRoundTheValueHeld)
{
    edit->SetValue(QVariant::fromValue(TCurrency::FromString("2.5")));
    TCurrencyEditProperties whole;
    whole.DisplayFormat = whole.EditFormat = QStringLiteral(",0.;-,0.");
    whole.DecimalPlaces = 0;
    edit->SetProperties(whole);
    EXPECT_EQ(units(), "3");
    EXPECT_EQ(edit->text(), QStringLiteral("3"));
}

} // namespace
