// Field panels driven as a user drives them: keys and clicks into the real editors, then the post.
#include "ISessionServices.h"
#include "TFakeSession.h"
#include "TMhRegError.h"
#include "TmhCurrencyEdit.h"
#include "TmhDateTimeEdit.h"
#include "TmhSpinEdit.h"
#include "mhMsgBox.h"
#include "tstBoxes.h"
#include "tstFieldNodes.h"
#include "uCustomEdCtrItemPnl.h"
#include "umhInfo.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using tstfields::field;

namespace
{

// Fixture shared by the panel tests. SetUp builds a visible, active form, fixes the clock and
// routes message boxes into a list. The helpers then create a panel on that form, type into its
// editor and collect what it would post. The box hook, the clock and the link opener are global,
// so TearDown resets them before the next test starts.
class FieldPanels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = std::make_unique<QWidget>();
        form->resize(600, 400);
        form->show();
        // Keyboard focus works only in an active window, and the editors are tested by gaining and
        // losing focus. If the window never becomes active, the assertion ends SetUp and the test
        // body is skipped.
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        tstboxes::KeepBoxTexts(boxes);
        // Relative defaults are worked out from this fixed moment. The last day of January is
        // useful because a week later falls in another month.
        SetEdCtrClock([] { return QDateTime(QDate(2026, 1, 31), QTime(10, 0)); });
    }
    void TearDown() override
    {
        // The hooks can refer to objects of the finished test, such as the boxes member or the
        // local list that the link test captures by reference. They are cleared here because
        // TearDown runs before the fixture's members are destroyed.
        SetMsgBoxHook(nullptr);
        SetEdCtrClock(nullptr);
        TCtrForHyperlinkHd::SetUrlOpener(nullptr);
    }

    // Creates a panel on the form for an ordinary sheet and shows it, since a hidden editor cannot
    // take focus. The tests keep the raw pointer and never delete it. Pass existing as true where
    // the rules for stored records matter.
    TCustomEdCtrItemPnl *panel(const QDomElement &node, bool existing = false)
    {
        auto *p = new TCustomEdCtrItemPnl(form.get(), existing, node, QStringLiteral("{SHEET}"));
        p->show();
        return p;
    }

    // Collects into a new list, so the count shows what this one panel posts at this moment. A
    // panel that refuses its value throws TMhRegError through here, and the unique_ptr frees the
    // list on the way out.
    static std::unique_ptr<TParameList> collect(TCustomEdCtrItemPnl *p)
    {
        auto list = std::make_unique<TParameList>();
        p->CollectValue(*list);
        return list;
    }

    // Tabs into the editor (which selects what it shows), types, then leaves it as a user does.
    void typeInto(QWidget *editor, const QString &text)
    {
        editor->setFocus(Qt::TabFocusReason);
        typeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Tab);
        // Focus has to end outside the editor, whichever widget the Tab key reached, so that any
        // work done on leaving has run before the test reads the value.
        form->setFocus();
    }

    // Letters and digits as keys; Chinese text as the input method commits it.
    static void typeText(QWidget *editor, const QString &text)
    {
        // One character outside ASCII sends the whole text down the input method path, because
        // keyClicks can only send single-byte characters. The input method commit arrives as one
        // event, so the editor gets the text in one piece instead of key by key.
        bool ascii = true;
        for (QChar ch : text)
            ascii = ascii && ch.unicode() < 0x80;
        if (ascii) {
            QTest::keyClicks(editor, text);
            return;
        }
        QWidget *target = editor;
        // In an editable combo box the text lives in the inner line edit, so the commit is sent
        // there. A fixed list has no line edit and stays the target itself.
        if (auto *combo = qobject_cast<QComboBox *>(editor); combo && combo->lineEdit())
            target = combo->lineEdit();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(target, &commit);
    }

    // Empties the editor with real keys, so it counts as a change by the user. A plain setFocus
    // does not select the content as tabbing in does, hence the Ctrl+A before Backspace.
    void clearAndLeave(QWidget *editor)
    {
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        form->setFocus();
    }

    // Declared before boxes and therefore destroyed after it. Nothing may still write to boxes
    // while the form goes down, which is why TearDown has already removed the box hook.
    std::unique_ptr<QWidget> form;
    // Texts of the message boxes raised during a test, in place of real boxes that would wait for
    // a click.
    QStringList boxes;
};

} // namespace

// Checks the mapping from the field's attributes to its editor class. DBDataType picks the basic
// control, InputType turns a text field into a list or disables it, and FtType can select a
// control by itself. qobject_cast gives null both for a wrong class and for no editor, so either
// one fails these checks.
TEST_F(FieldPanels, EachKindGetsItsControl)
{
    const TCustomEdCtrMg mg(form.get());
    const auto editor = [&](std::initializer_list<std::pair<const char *, QString>> a) {
        return mg.CreateEditor(field(QStringLiteral("K"), a));
    };
    EXPECT_NE(qobject_cast<QLineEdit *>(editor({{"DBDataType", "1"}})), nullptr);
    // The same text type as the line above, now with InputType set to a fixed list: the line edit
    // becomes a combo box that cannot be typed into. The combined setting further down gives an
    // editable one.
    auto *fixed = qobject_cast<QComboBox *>(editor({{"DBDataType", "1"}, {"InputType", "选项"}}));
    ASSERT_NE(fixed, nullptr);
    EXPECT_FALSE(fixed->isEditable());
    auto *free = qobject_cast<QComboBox *>(editor({{"FtType", "5"}, {"InputType", "输入/选项"}}));
    ASSERT_NE(free, nullptr);
    EXPECT_TRUE(free->isEditable());
    QWidget *locked = editor({{"DBDataType", "1"}, {"InputType", "禁止输入"}});
    EXPECT_FALSE(locked->isEnabled());
    EXPECT_NE(qobject_cast<TmhSpinEdit *>(editor({{"DBDataType", "3"}})), nullptr);
    EXPECT_NE(qobject_cast<QCheckBox *>(editor({{"DBDataType", "5"}})), nullptr);
    EXPECT_NE(qobject_cast<TmhCurrencyEdit *>(editor({{"DBDataType", "6"}})), nullptr);
    EXPECT_NE(qobject_cast<TmhCurrencyEdit *>(editor({{"DBDataType", "8"}})), nullptr);
    EXPECT_NE(qobject_cast<QPlainTextEdit *>(editor({{"DBDataType", "16"}})), nullptr);
    EXPECT_NE(qobject_cast<QLineEdit *>(editor({{"DBDataType", "29"}})), nullptr);
    EXPECT_NE(qobject_cast<QLineEdit *>(editor({{"FtType", "9"}})), nullptr);
    EXPECT_NE(qobject_cast<QLineEdit *>(editor({{"FtType", "1"}})), nullptr);
    struct TTime {
        const char *Type;
        TDateTimeEditKind Kind;
    };
    // Each TimeType text must give the matching edit kind. The anniversary type is handled as a
    // plain date, so it shares dekDate with the date type.
    for (const TTime &t : {TTime{"时间", dekTime}, TTime{"日期", dekDate}, TTime{"纪念日类型", dekDate},
                           TTime{"日期时间", dekDateTime}}) {
        auto *dt = qobject_cast<TmhDateTimeEdit *>(editor({{"DBDataType", "11"}, {"TimeType", t.Type}}));
        ASSERT_NE(dt, nullptr);
        EXPECT_EQ(dt->Kind(), t.Kind) << t.Type;
    }
    // Without a TimeType a date field falls back to time of day. The last test in this file relies
    // on that default.
    EXPECT_EQ(qobject_cast<TmhDateTimeEdit *>(editor({{"DBDataType", "11"}}))->Kind(), dekTime);
    // These types have no editor at all, so callers of CreateEditor have to expect null.
    for (const char *none : {"9", "10", "2"})
        EXPECT_EQ(editor({{"DBDataType", none}}), nullptr) << none;
    // FtType is stronger than DBDataType: type 1 alone gives a line edit, as checked at the start,
    // but together with FtType 11 there is no editor.
    EXPECT_EQ(editor({{"FtType", "11"}, {"DBDataType", "1"}}), nullptr);
}

// Follows one edit from the keyboard to the posted list. The typed text has nine characters and
// DBSize is 8, so the last one is dropped; the limit counts characters and not bytes. The second
// panel is never touched and must add nothing to its list.
TEST_F(FieldPanels, TypedTextIsPostedAndAnUntouchedFieldIsNot)
{
    TCustomEdCtrItemPnl *name = panel(field(QStringLiteral("Name"), {{"DBDataType", "1"}, {"DBSize", "8"}}));
    TCustomEdCtrItemPnl *other = panel(field(QStringLiteral("Other"), {{"DBDataType", "1"}}));
    int changes = 0;
    QObject::connect(name, &TCustomEdCtrItemPnl::OnValueChanged, [&] { ++changes; });
    typeInto(name->GetEditor(), QStringLiteral("上海浦东新区张江路"));
    auto list = collect(name);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetItem(0)->Name(), QStringLiteral("Name"));
    EXPECT_EQ(list->GetItem(0)->Value().toString(), QStringLiteral("上海浦东新区张江")); // DBSize 8
    // The number of signals for one edit is left open; the test requires at least one.
    EXPECT_GT(changes, 0);
    EXPECT_EQ(collect(other)->Count(), 0);
}

// InPutNULLValue set to 0 makes the field required. The test first shows a value, clears it and
// then types three blanks, so it also proves that blanks do not count as input. Collecting must
// throw code 11300 with the caption as its message, which tells the user which field to fill.
TEST_F(FieldPanels, ARequiredBlankFieldRefusesTheSaveWithItsCaption)
{
    TCustomEdCtrItemPnl *p = panel(
        field(QStringLiteral("Code"), {{"DBDataType", "1"}, {"InPutNULLValue", "0"}, {"Caption", "编号"}}));
    p->ShowValue(QStringLiteral("A-1"));
    clearAndLeave(p->GetEditor());
    typeInto(p->GetEditor(), QStringLiteral("   "));
    try {
        collect(p);
        ADD_FAILURE() << "accepted";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 11300);
        EXPECT_EQ(e.Message(), QStringLiteral("编号"));
    }
    // A required field without a default shows a red caption.
    EXPECT_EQ(p->CaptionLabel->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(p->GetCaption(), QStringLiteral("编号"));
}

// A cleared date is still a change: the list gets an entry whose value is null, unlike an
// untouched field, which adds no entry. A typed date is posted in full form, so 2026-3-5 8:15
// becomes 2026-03-05 08:15:00.
TEST_F(FieldPanels, AClearedDatePostsNullAndATypedOneItsText)
{
    TCustomEdCtrItemPnl *p =
        panel(field(QStringLiteral("Visit"), {{"DBDataType", "11"}, {"TimeType", "日期时间"}}));
    p->ShowValue(QDateTime(QDate(2025, 12, 1), QTime(8, 0)));
    clearAndLeave(p->GetEditor());
    auto list = collect(p);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_TRUE(list->GetItem(0)->Value().isNull());

    typeInto(p->GetEditor(), QStringLiteral("2026-3-5 8:15"));
    // The list is used a second time. Emptying it first means the count of 1 can come only from
    // the new collection.
    list->Clear();
    p->CollectValue(*list);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetItem(0)->Value().toString(), QStringLiteral("2026-03-05 08:15:00"));

    // Text that is no date brings back the last good value.
    clearAndLeave(p->GetEditor());
    // There is no 30 February, so the text is rejected. The field was cleared just before, which
    // makes blank the last good value, and the value read next is invalid instead of the earlier 5
    // March.
    typeInto(p->GetEditor(), QStringLiteral("2026-02-30"));
    EXPECT_FALSE(p->GetValue().isValid());
    // Eight digits without separators are read as year, month and day. The missing time becomes
    // midnight.
    typeInto(p->GetEditor(), QStringLiteral("20260228"));
    EXPECT_EQ(p->GetValue().toDateTime(), QDateTime(QDate(2026, 2, 28), QTime(0, 0)));
}

// Showing an empty value in a required field fills in its default. Here that is one week after the
// fixed clock: 31 January plus seven days gives 7 February. The value is posted although the user
// typed nothing, since otherwise a default seen on the screen would not be saved.
TEST_F(FieldPanels, ARequiredDateWithADefaultIsPostedUntouched)
{
    TCustomEdCtrItemPnl *p = panel(field(
        QStringLiteral("Due"),
        {{"DBDataType", "11"}, {"TimeType", "日期"}, {"InPutNULLValue", "0"}, {"DefInPutValue", "一周后"}}));
    p->ShowValue(QVariant());
    // The cast relies on the date editor being a QLineEdit. The screen shows the date alone, while
    // the posted text below also carries the time 00:00:00.
    EXPECT_EQ(static_cast<QLineEdit *>(p->GetEditor())->text(), QStringLiteral("2026-02-07"));
    auto list = collect(p);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetItem(0)->Value().toString(), QStringLiteral("2026-02-07 00:00:00"));
    // With a default the caption is not red.
    EXPECT_NE(p->CaptionLabel->palette().color(QPalette::WindowText), QColor(Qt::red));
}

// Amounts are held as whole ten-thousandths, so 99999999999998.9999 must arrive as
// 999999999999989999 units. That is more digits than a double can hold, so any detour through
// floating point would show up here.
TEST_F(FieldPanels, DecimalsAndMoneyStayExactAndWithinTheirRange)
{
    TCustomEdCtrItemPnl *rate =
        panel(field(QStringLiteral("Rate"), {{"DBDataType", "6"}, {"DBSize", "4"}, {"KilobitSp", "1"}}));
    typeInto(rate->GetEditor(), QStringLiteral("99999999999998.9999"));
    auto list = collect(rate);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetItem(0)->Value().value<TCurrency>().Units(), Q_INT64_C(999999999999989999));
    EXPECT_EQ(static_cast<QLineEdit *>(rate->GetEditor())->text(), QStringLiteral("99,999,999,999,998.9999"));

    clearAndLeave(rate->GetEditor());
    // This has fifteen digits, beyond the editor's range. The value is pulled back to the lower
    // limit of fourteen nines instead of being refused.
    typeInto(rate->GetEditor(), QStringLiteral("-123456789012345"));
    EXPECT_EQ(rate->GetValue().value<TCurrency>(), TCurrency(qint64(-99999999999999)));

    TCustomEdCtrItemPnl *money =
        panel(field(QStringLiteral("Amount"), {{"DBDataType", "7"}, {"Prefix", "¥"}, {"KilobitSp", "1"}}));
    // The money field keeps two decimals, and the half is rounded up: 1234.005 becomes 1234.01.
    // The prefix and the grouping commas belong to the displayed text and not to the value.
    typeInto(money->GetEditor(), QStringLiteral("1234.005"));
    EXPECT_EQ(money->GetValue().value<TCurrency>(), TCurrency::FromString(QStringLiteral("1234.01")));
    EXPECT_EQ(static_cast<QLineEdit *>(money->GetEditor())->text(), QStringLiteral("¥1,234.01"));
}

TEST_F(FieldPanels, IntegersBooleansAndMemos)
{
    TCustomEdCtrItemPnl *count = panel(field(QStringLiteral("Qty"), {{"DBDataType", "3"}}));
    // Showing an empty value is not an edit, so nothing is posted until the user types.
    count->ShowValue(QVariant());
    EXPECT_EQ(collect(count)->Count(), 0);
    typeInto(count->GetEditor(), QStringLiteral("12a34"));
    auto list = collect(count);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetItem(0)->Value().toInt(), 1234); // the letter never reaches the box

    TCustomEdCtrItemPnl *grouped =
        panel(field(QStringLiteral("Big"), {{"DBDataType", "3"}, {"KilobitSp", "1"}}));
    // Grouping changes the display only; GetValue still returns the plain number.
    typeInto(grouped->GetEditor(), QStringLiteral("1234567"));
    EXPECT_EQ(static_cast<QLineEdit *>(grouped->GetEditor())->text(), QStringLiteral("1,234,567"));
    EXPECT_EQ(grouped->GetValue().toLongLong(), 1234567);
    clearAndLeave(grouped->GetEditor());
    // Eleven digits exceed the range of the integer editor, so the value stops at 999999999.
    typeInto(grouped->GetEditor(), QStringLiteral("12345678901"));
    EXPECT_EQ(grouped->GetValue().toLongLong(), 999999999);

    TCustomEdCtrItemPnl *flag = panel(field(QStringLiteral("Actived"), {{"DBDataType", "5"}}));
    flag->ShowValue(QVariant());
    // A check box has no blank state here: null shows as unchecked and reads as 0. Modified must
    // stay false, or merely opening a record would post the 0.
    EXPECT_EQ(flag->GetValue().toInt(), 0);
    EXPECT_FALSE(flag->Modified);
    // The click is placed near the left edge, where the box is drawn. By default QTest clicks the
    // middle of the widget, which can miss the part of a wide check box that reacts.
    QTest::mouseClick(flag->GetEditor(), Qt::LeftButton, {}, QPoint(5, 5));
    list->Clear();
    flag->CollectValue(*list);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetItem(0)->Value().toInt(), 1);

    TCustomEdCtrItemPnl *memo = panel(field(QStringLiteral("Remark"), {{"DBDataType", "16"}}));
    memo->ShowValue(QStringLiteral("第一行"));
    memo->GetEditor()->setFocus();
    // The cursor is moved to the end first, so that Return and the new text follow the stored
    // line. typeInto is not used because its Tab key would by default insert a tab character into
    // a plain text edit.
    QTest::keyClick(memo->GetEditor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(memo->GetEditor(), Qt::Key_Return);
    typeText(memo->GetEditor(), QStringLiteral("第二行"));
    EXPECT_EQ(memo->GetValue().toString(), QStringLiteral("第一行\n第二行"));
}

// Compares the two list styles. A fixed list keeps to its options while the user types, but
// accepts a stored value from outside them. An open list posts free text as it was typed. The
// options come from one string split at line breaks.
TEST_F(FieldPanels, AFixedListRefusesOtherTextAndAnOpenListTakesIt)
{
    TCustomEdCtrItemPnl *fixed =
        panel(field(QStringLiteral("Grade"),
                    {{"DBDataType", "1"}, {"InputType", "选项"}, {"DropDownItems", "甲\n乙\n丙"}}));
    fixed->ShowValue(QStringLiteral("甲"));
    fixed->GetEditor()->setFocus();
    // In a fixed list letters only search the options. The test does not care which option is
    // current afterwards, as long as the value is still one of the three.
    QTest::keyClicks(fixed->GetEditor(), QStringLiteral("xyz"));
    EXPECT_TRUE((QStringList{"甲", "乙", "丙"}).contains(fixed->GetValue().toString()));
    // The End key moves to the last option, which shows that the list can still be operated by
    // keyboard.
    QTest::keyClick(fixed->GetEditor(), Qt::Key_End);
    EXPECT_EQ(fixed->GetValue().toString(), QStringLiteral("丙"));
    // A stored value that is no longer an option is kept, so saving does not lose it.
    fixed->ShowValue(QStringLiteral("丁"));
    EXPECT_EQ(fixed->GetValue().toString(), QStringLiteral("丁"));

    TCustomEdCtrItemPnl *open =
        panel(field(QStringLiteral("Source"),
                    {{"DBDataType", "1"}, {"InputType", "输入/选项"}, {"DropDownItems", "电话\n网站"}}));
    auto *combo = qobject_cast<QComboBox *>(open->GetEditor());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    typeInto(combo, QStringLiteral("朋友介绍"));
    auto list = collect(open);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetItem(0)->Value().toString(), QStringLiteral("朋友介绍"));
}

TEST_F(FieldPanels, LinksOpenWithTheirPrefix)
{
    QList<QUrl> opened;
    // The opener records each address instead of starting a browser or mail program. It returns
    // true to report success.
    TCtrForHyperlinkHd::SetUrlOpener([&](const QUrl &u) {
        opened << u;
        return true;
    });
    TCustomEdCtrItemPnl *mail = panel(field(QStringLiteral("Email"), {{"FtType", "9"}}));
    TCustomEdCtrItemPnl *web = panel(field(QStringLiteral("Web"), {{"FtType", "10"}}));
    typeInto(mail->GetEditor(), QStringLiteral("li@example.cn"));
    typeInto(web->GetEditor(), QStringLiteral("www.example.cn"));
    // The casts depend on FtType 9 and 10 both being served by the hyperlink handler. The triggers
    // run in the order mail, web, web, and the checks below index the recorded addresses in that
    // same order.
    static_cast<TCtrForHyperlinkHd *>(mail->Handler.get())->Button()->trigger();
    static_cast<TCtrForHyperlinkHd *>(web->Handler.get())->Button()->trigger();
    // This address already has a scheme, so it must be opened unchanged, without a second prefix
    // in front.
    web->ShowValue(QStringLiteral("https://secure.example.cn/a"));
    static_cast<TCtrForHyperlinkHd *>(web->Handler.get())->Button()->trigger();
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0].toString(), QStringLiteral("mailto:li@example.cn"));
    EXPECT_EQ(opened[1].toString(), QStringLiteral("http://www.example.cn"));
    EXPECT_EQ(opened[2].toString(), QStringLiteral("https://secure.example.cn/a"));
    // The address itself is posted without the prefix.
    auto list = collect(mail);
    EXPECT_EQ(list->GetItem(0)->Value().toString(), QStringLiteral("li@example.cn"));
}

// A related field stores two columns, the ids and the captions shown for them. The node describes
// the caption column, while the panel takes its FieldName from RltDtMappingFtName, so it answers
// to CusID. With nothing chosen the required field refuses to be collected; after ShowRelatedValue
// it posts both entries, ids first.
TEST_F(FieldPanels, ARelatedPanelPostsItsIdsAndCaptions)
{
    TRltEdCtrItemPnl *p = new TRltEdCtrItemPnl(
        form.get(), true,
        field(QStringLiteral("CusIDValues"), {{"DBDataType", "29"},
                                              {"Caption", "客户"},
                                              {"InPutNULLValue", "0"},
                                              {"MdSheetID", "{7D7ED0F7-4059-457E-A45C-5172EC78803A}"},
                                              {"RltDtMappingFtName", "CusID"},
                                              {"RltDtMappingValuesFtName", "CusIDValues"}}),
        QStringLiteral("{SHEET}"));
    p->show();
    EXPECT_EQ(p->FieldName, QStringLiteral("CusID"));
    EXPECT_TRUE(p->ButtonEdit->isReadOnly());
    try {
        collect(p);
        ADD_FAILURE() << "accepted";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("客户"));
    }
    p->ShowRelatedValue(QStringLiteral("{C1}"), QStringLiteral("华东贸易"));
    auto list = collect(p);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetItem(0)->Name(), QStringLiteral("CusID"));
    EXPECT_EQ(list->GetItem(0)->Value().toString(), QStringLiteral("{C1}"));
    EXPECT_EQ(list->GetItem(1)->Name(), QStringLiteral("CusIDValues"));
    EXPECT_EQ(list->GetItem(1)->Value().toString(), QStringLiteral("华东贸易"));

    // Without a session the picker cannot open: the user is told and nothing changes.
    p->PickRelated();
    // One box in the whole test also shows that the refused collection above raised only an
    // exception and no box of its own.
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(p->SelectedIds, QStringLiteral("{C1}"));
    EXPECT_EQ(p->ButtonEdit->text(), QStringLiteral("华东贸易"));
}

TEST_F(FieldPanels, TheAreaButtonWithoutItsPickerSaysSoAndChangesNothing)
{
    TCustomEdCtrItemPnl *p = panel(field(QStringLiteral("Province"), {{"FtType", "2"}}));
    p->ShowValue(QStringLiteral("江苏"));
    int changes = 0;
    // Connected after ShowValue, so the counter sees only what the button causes.
    QObject::connect(p, &TCustomEdCtrItemPnl::OnValueChanged, [&] { ++changes; });
    static_cast<TCtrForAreaInfoHd *>(p->Handler.get())->Button()->trigger();
    ASSERT_EQ(boxes.size(), 1);
    // The message has to name the picker that could not be opened, so that the user can report it.
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Pfrm_SmSelAreaInfo"))) << boxes[0].toStdString();
    EXPECT_EQ(p->GetValue().toString(), QStringLiteral("江苏"));
    EXPECT_EQ(changes, 0);
}

TEST_F(FieldPanels, ThePanelTakesItsPlaceAndLabelFromTheLayout)
{
    TCustomEdCtrItemPnl *p = panel(field(QStringLiteral("Tel"), {{"DBDataType", "1"},
                                                                 {"Caption", "电话"},
                                                                 {"Top", "40"},
                                                                 {"Left", "12"},
                                                                 {"Width", "202"},
                                                                 {"Height", "23"},
                                                                 {"CtrLblWidth", "60"},
                                                                 {"CtrLblColoer", "16711680"}}));
    // The panel comes out two pixels smaller than the layout in each direction: 202 by 23 becomes
    // 200 by 21. QRect takes the left position before the top, the reverse of the attribute order
    // above.
    EXPECT_EQ(p->geometry(), QRect(12, 40, 200, 21));
    EXPECT_EQ(p->LabelPanel->width(), 60);
    // 16711680 is FF0000 in hexadecimal. The high byte is blue in this colour order, so reading
    // the number as RGB would wrongly give red.
    EXPECT_EQ(p->CaptionLabel->palette().color(QPalette::WindowText), QColor(0, 0, 255)); // BGR blue
}

// The session's CustomerField settings restrict single fields of stored customers. Mobile, with
// FtVisible set to true, is the one that is masked; Tel, with ReadOnly set to true, is the one
// that is locked. New customers and other sheets must stay unaffected.
TEST_F(FieldPanels, CustomerFieldSettingsMaskAndLockStoredCustomers)
{
    TFakeSession &session = mhtest::fakeSession();
    ASSERT_TRUE(session.User.CustomerField.setContent(
        QStringLiteral("<CustomerField><Mobile ReadOnly=\"false\" FtVisible=\"true\"/>"
                       "<Tel ReadOnly=\"true\" FtVisible=\"false\"/></CustomerField>")));
    // Differs from the panel helper in its sheet id: the restrictions apply to CustomerMdSheetID,
    // so the usual test sheet would never show them.
    const auto customerPanel = [&](const QString &name, bool existing,
                                   std::initializer_list<std::pair<const char *, QString>> a) {
        auto *p = new TCustomEdCtrItemPnl(form.get(), existing, field(name, a), CustomerMdSheetID);
        p->show();
        return p;
    };
    TCustomEdCtrItemPnl *mobile = customerPanel(
        QStringLiteral("Mobile"), true, {{"FtType", "6"}, {"InputType", "选项"}, {"DropDownItems", "1"}});
    auto *edit = qobject_cast<QLineEdit *>(mobile->GetEditor());
    ASSERT_NE(edit, nullptr); // a masked field offers no list that would show the value
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    mobile->ShowValue(QStringLiteral("13800000000"));
    EXPECT_EQ(collect(mobile)->Count(), 0); // the hidden value is not posted again
    typeInto(edit, QStringLiteral("13900000000"));
    auto list = collect(mobile);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetItem(0)->Value().toString(), QStringLiteral("13900000000"));

    // The same field on a new customer is not masked, because there is no stored value to hide.
    TCustomEdCtrItemPnl *fresh = customerPanel(QStringLiteral("Mobile"), false, {{"FtType", "6"}});
    EXPECT_EQ(qobject_cast<QLineEdit *>(fresh->GetEditor())->echoMode(), QLineEdit::Normal);

    TCustomEdCtrItemPnl *tel = customerPanel(QStringLiteral("Tel"), true, {{"FtType", "7"}});
    tel->ShowValue(QStringLiteral("021-5555"));
    EXPECT_TRUE(qobject_cast<QLineEdit *>(tel->GetEditor())->isReadOnly());
    typeInto(tel->GetEditor(), QStringLiteral("999"));
    // This bypasses the keyboard and the read-only state of the widget. The field must still post
    // nothing, so the lock has to hold in the panel as well as in the editor.
    tel->Handler->SetEditValue(QStringLiteral("changed anyway"));
    EXPECT_EQ(collect(tel)->Count(), 0); // the stored value stays as it is

    // Another sheet is not restricted.
    auto *other = new TCustomEdCtrItemPnl(form.get(), true, field(QStringLiteral("Tel"), {{"FtType", "7"}}),
                                          QStringLiteral("{AD1F5C86-8E73-407B-8443-D94E5358B309}"));
    EXPECT_FALSE(qobject_cast<QLineEdit *>(other->GetEditor())->isReadOnly());
    // TearDown does not touch the session, so the settings and the session services are put back
    // here. The related panel test expects to run without a session.
    session.User.CustomerField = QDomDocument();
    SetSessionServices(nullptr);
}

// A time field shows only the time but its value is a full date and time. Typing 9:05 over
// 14:30:00 keeps the stored day, 5 January 2026. A field that never had a day uses 1899-12-30.
TEST_F(FieldPanels, ATimeOfDayKeepsItsDayAndTheCalendarCountsAsTheUsers)
{
    TCustomEdCtrItemPnl *time = panel(field(QStringLiteral("At"), {{"DBDataType", "11"}}));
    time->ShowValue(QStringLiteral("2026-01-05 14:30:00"));
    EXPECT_EQ(static_cast<QLineEdit *>(time->GetEditor())->text(), QStringLiteral("14:30:00"));
    typeInto(time->GetEditor(), QStringLiteral("9:05"));
    EXPECT_EQ(time->GetValue().toDateTime(), QDateTime(QDate(2026, 1, 5), QTime(9, 5)));
    TCustomEdCtrItemPnl *fresh = panel(field(QStringLiteral("At2"), {{"DBDataType", "11"}}));
    typeInto(fresh->GetEditor(), QStringLiteral("08:00"));
    EXPECT_EQ(fresh->GetValue().toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(8, 0)));

    TCustomEdCtrItemPnl *day =
        panel(field(QStringLiteral("Day"), {{"DBDataType", "11"}, {"TimeType", "日期"}}));
    day->ShowValue(QVariant());
    // Checked before the calendar is used, so that the later true can come only from the chosen
    // date.
    EXPECT_FALSE(day->Modified);
    auto *edit = qobject_cast<TmhDateTimeEdit *>(day->GetEditor());
    edit->ShowCalendar();
    ASSERT_NE(edit->Calendar(), nullptr);
    edit->Calendar()->setSelectedDate(QDate(2026, 4, 15));
    // Setting the selected date in code does not emit clicked; a mouse click does. The test emits
    // the signal itself to stand in for the user's click.
    emit edit->Calendar()->clicked(QDate(2026, 4, 15));
    EXPECT_TRUE(day->Modified);
    EXPECT_EQ(day->GetValue().toDateTime(), QDateTime(QDate(2026, 4, 15), QTime(0, 0)));
}
