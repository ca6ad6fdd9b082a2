/*
 * Drives a search panel through its widgets and checks the filter condition that comes out. The
 * fixture shows the panel in a window, fixes both clocks at one moment and records the sender of
 * each OnQuery signal. Choosing a field fills the operator box and preselects an entry, choosing
 * an operator builds the value editor, and the getters then report kind, code, range type and
 * values. Parameterised tests turn field and operator pairs into filter items; the single tests
 * cover user edits, Enter and enabling. A test must load a sheet before it can choose a field.
 */
#include "TQuickSearch.h"
#include "mhCurrency.h"
#include "mhQuickSearch.h"
#include "tstKeys.h"
#include "tst_quicksearch_sheet.h"
#include "umhFilter.h"
#include "umhFilterFields.h"
#include "umhPeriod.h"
#include "umhUtils.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <ostream>

namespace
{

// A Friday in the first quarter. The expected days, weeks, months and quarters below are worked
// out from this date, so changing it means changing them too.
const QDateTime Now(QDate(2023, 2, 10), QTime(14, 30, 15));

// Builds midnight as a QDateTime, not a QDate, because that is the type the date editors are
// expected to return.
QVariant day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// A record page with the panel on it, fixed clocks and the test sheet loaded.
class QuickSearch : public testing::Test
{
protected:
    void SetUp() override
    {
        // The C locale gives numbers a decimal point, so typing 12.5 means the same on a machine
        // with other regional settings.
        QLocale::setDefault(QLocale::c());
        // Both clocks are replaced before the panel exists, so nothing it computes while being
        // built can pick up the real date.
        SetSearchClock([] { return Now; });
        SetPeriodClock([] { return Now; });
        panel = new TQuickSearch(&window);
        other = new QLineEdit(&window);
        other->move(0, 40);
        window.resize(900, 100);
        window.show();
        window.activateWindow();
        // Focus is given only within an active window, and several tests depend on hasFocus. A
        // failed assertion here makes the framework skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QObject::connect(panel, &TQuickSearch::OnQuery, panel,
                         [this](QObject *sender) { queries << sender; });
    }
    void TearDown() override
    {
        // The clocks are set for the whole process, so they are put back here to keep the fixed
        // time out of other tests.
        SetSearchClock(nullptr);
        SetPeriodClock(nullptr);
    }

    // Without an argument the column document is null and the sheet's visible fields are offered
    // unrestricted; a document with elements narrows them.
    void load(const QDomDocument &columns = QDomDocument()) { panel->LoadFields(sheet->XmlDoc, columns); }

    // The parts are found by object name. Renaming one inside the panel makes its lookup return
    // nullptr here.
    QComboBox *fieldBox() const { return panel->findChild<QComboBox *>("FieldBox"); }
    QComboBox *operatorBox() const { return panel->findChild<QComboBox *>("OperatorBox"); }
    QWidget *valueArea() const { return panel->findChild<QWidget *>("ValueArea"); }
    QPushButton *searchButton() const { return panel->findChild<QPushButton *>("btnSearch"); }
    // The editor is known only through its interface, so the widget is reached by a dynamic_cast.
    // The result is nullptr when the panel has no editor, and a pointer fetched before an operator
    // change must not be reused.
    QWidget *editor() const { return dynamic_cast<QWidget *>(panel->ValueEditor()); }
    QString editorClass() const { return editor() ? editor()->metaObject()->className() : QString(); }

    // Chooses from a box as the user does.
    static void choose(QComboBox *box, const QString &text)
    {
        const int index = box->findText(text);
        // Stops before setCurrentIndex(-1), which would silently clear the choice. The assertion
        // leaves only this helper; the calling test carries on with the failure recorded.
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
    }
    void chooseField(const QString &caption) { choose(fieldBox(), caption); }
    void chooseOperator(const QString &op) { choose(operatorBox(), op); }

    QWidget window;
    TQuickSearch *panel = nullptr;
    QLineEdit *other = nullptr;
    // Each test gets its own sheet, so a test may change field attributes without affecting the
    // others.
    std::unique_ptr<TMdSheet> sheet = QuickSearchSheet();
    QList<QObject *> queries;
};

TEST_F(QuickSearch, OffersTheVisibleFieldsAndPreselectsCodeInAnyCase)
{
    load();
    EXPECT_EQ(itemsOf(fieldBox()),
              (QStringList{"名称", "编号", "备注", "等级", "数量", "单价", "金额", "结案", "开始时间",
                           "单据日期", "下次日期", "创建时间", "生日", "打卡时间", "客户"}));
    EXPECT_EQ(fieldBox()->currentText(), "编号");
    // The stored name is in upper case, which shows that the search for the code field ignores
    // case. It is the second entry, so it was not picked merely for being first.
    EXPECT_EQ(panel->GetFieldNode().attribute("DBFieldName"), "CODE");
}

TEST_F(QuickSearch, ColumnLayoutLimitsTheFields)
{
    QDomDocument columns;
    // Qty is named before Name here, yet the box lists Name's caption first. The hidden Secret and
    // the element RltDt_X add no entry.
    columns.setContent(QStringLiteral("<GridColXml><Qty/><Name/><Secret/><RltDt_X/></GridColXml>"));
    load(columns);
    // Document order of the sheet; the hidden field stays hidden; no Code field, so the first is chosen.
    EXPECT_EQ(itemsOf(fieldBox()), (QStringList{"名称", "数量"}));
    EXPECT_EQ(fieldBox()->currentText(), "名称");
}

TEST_F(QuickSearch, EmptySheetGivesNoFieldNode)
{
    // A sheet that was just constructed has no fields to offer. The panel must accept it and
    // answer with a null node and no editor.
    TMdSheet empty("{E}", "t_e", "空", QString());
    panel->LoadFields(empty.XmlDoc);
    EXPECT_EQ(fieldBox()->count(), 0);
    EXPECT_TRUE(panel->GetFieldNode().isNull());
    EXPECT_EQ(panel->ValueEditor(), nullptr);
}

// The full operator list expected for one field, in display order, and the entry that is selected
// as soon as the field is chosen.
struct OperatorsCase {
    const char *field;
    QStringList operators;
    const char *chosen;
};

// GoogleTest uses this to print the parameter in test listings and failures; without it the struct
// would appear as raw bytes.
std::ostream &operator<<(std::ostream &os, const OperatorsCase &c)
{
    return os << c.field;
}

class FieldOperators : public QuickSearch, public testing::WithParamInterface<OperatorsCase>
{
};

TEST_P(FieldOperators, DependOnTheFieldKind)
{
    load();
    chooseField(QString::fromUtf8(GetParam().field));
    // Choosing the field alone must fill the box and select the default; no operator has been
    // touched yet.
    EXPECT_EQ(itemsOf(operatorBox()), GetParam().operators);
    EXPECT_EQ(operatorBox()->currentText(), QString::fromUtf8(GetParam().chosen));
}

// These lists are compared as a whole, so an operator added, removed or moved in the panel needs
// the same change here.
const QStringList TextOps{"包含", "不包含", "等于（精确）", "不等于（精确）", "为空", "不为空"};
const QStringList NumberOps{"等于", "大于", "小于", "大于等于", "小于等于", "介于"};
const QStringList TimeOps{"不早于", "不晚于", "介于"};
const QStringList DateOps{"昨天",         "今天",   "明天",   "上周",   "本周", "下周",       "上月",
                          "本月",         "下月",   "上季度", "本季度", "去年", "本年",       "小于等于今天",
                          "大于等于今天", "不早于", "不晚于", "等于",   "介于", "大于[天数]", "小于[天数]"};
const QStringList AnniversaryOps{"今天", "本周", "本月", "等于", "介于年", "介于年月", "介于月日"};

// The default is not always the first entry. Time fields start on 不晚于, date fields on 今天 and the
// birthday on 本周, each second in its list, while text, number and yes/no fields start on the
// first. 创建时间 holds date and time but offers the short time list.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FieldOperators,
    testing::Values(OperatorsCase{"名称", TextOps, "包含"}, OperatorsCase{"备注", TextOps, "包含"},
                    OperatorsCase{"客户", TextOps, "包含"}, OperatorsCase{"数量", NumberOps, "等于"},
                    OperatorsCase{"金额", NumberOps, "等于"}, OperatorsCase{"结案", {"是", "否"}, "是"},
                    OperatorsCase{"开始时间", TimeOps, "不晚于"},
                    OperatorsCase{"创建时间", TimeOps, "不晚于"}, OperatorsCase{"单据日期", DateOps, "今天"},
                    OperatorsCase{"下次日期", DateOps, "今天"}, OperatorsCase{"生日", AnniversaryOps, "本周"},
                    OperatorsCase{"打卡时间", {}, ""}));

// One operator of one field: the editor, whether a value is asked for, and the condition it makes.
struct ConditionCase {
    const char *field;
    const char *op;
    const char *editor; // class of the value editor, "" for none
    bool valueShown;
    // Expected FilterItemType. In the tables below, numbers use 1, yes/no fields 2, times 3, dates
    // 4 and anniversaries 7; a free range uses 8 whatever the field, and a related field 10.
    quint8 kind;
    int code;                     // the operator code, or for ranges the BetweenType
    const char *column = nullptr; // the filter item's field when it is not the sheet field's DBFieldName
};

std::ostream &operator<<(std::ostream &os, const ConditionCase &c)
{
    return os << c.field << " " << c.op;
}

class Conditions : public QuickSearch, public testing::WithParamInterface<ConditionCase>
{
};

TEST_P(Conditions, GiveTheEditorAndTheFilterItem)
{
    // The test has two halves: first the panel's own answers are checked, then they are passed on
    // to build a filter item, which must agree with them.
    const ConditionCase &c = GetParam();
    load();
    chooseField(QString::fromUtf8(c.field));
    chooseOperator(QString::fromUtf8(c.op));

    EXPECT_EQ(editorClass(), QString::fromUtf8(c.editor));
    // isHidden reports whether the area itself was hidden, which is what the panel controls.
    EXPECT_EQ(!valueArea()->isHidden(), c.valueShown);
    // The anniversary presets hide their values but leave NotValue as it was.
    if (c.kind != 7 || c.valueShown) {
        // For example, 生日 with 今天 has kind 7 and no visible value, so this check is skipped; 生日
        // with 等于 also has kind 7 but shows its value and is checked.
        EXPECT_EQ(panel->NotValue(), !c.valueShown);
    }
    EXPECT_EQ(panel->FilterItemType(), c.kind);
    const int code = panel->GetFilterType();
    // For a range the operator is identified by BetweenType. GetFilterType is still passed on
    // below, but its value is not checked.
    if (c.kind == 8) {
        EXPECT_EQ(panel->BetweenType(), c.code);
    } else {
        EXPECT_EQ(code, c.code);
    }
    // When no value is asked for, both getters must give invalid variants even if a hidden editor
    // exists, as it does for 备注 with 为空.
    if (panel->NotValue()) {
        EXPECT_FALSE(panel->GetValue1().isValid());
        EXPECT_FALSE(panel->GetValue2().isValid());
    }

    TRcFilter filter("t_qs");
    AddFilterItemForField(panel->GetFieldNode(), panel->FilterItemType(), panel->BetweenType(), code,
                          panel->GetOperatorText(), panel->GetValue1(), panel->GetValue2(), filter, 0);
    // Fatal on purpose, because the first item is read on the next line.
    ASSERT_EQ(filter.Filters().Count(), 1);
    const TFilterItemBase &item = *filter.Filters().GetItem(0);
    // A related field has kind 10 in the panel but becomes an ordinary text condition. 客户 with
    // 等于（精确） gives an item of type 0 with code 2 on the column CustomerIDValues.
    EXPECT_EQ(item.FilterItemType(), c.kind == 10 ? 0 : c.kind);
    if (c.kind == 8) {
        EXPECT_EQ(item.BetweenType(), c.code);
    } else {
        EXPECT_EQ(item.FilterTypeIntValue(), c.code);
    }
    // Without an explicit column in the case, the item must name the field's own DBFieldName.
    EXPECT_EQ(item.FieldName(),
              c.column ? QString::fromLatin1(c.column) : panel->GetFieldNode().attribute("DBFieldName"));
    EXPECT_EQ(item.FilterTypeStrValue(), QString::fromUtf8(c.op));
    // Every condition the panel makes has a meaning in SQL.
    EXPECT_NO_THROW(RequireFilterOperator(item));
}

// The emptiness operators still build a text editor but hide it, so a class name goes together
// with false. 等级 gets a combo box because the field brings its own options.
INSTANTIATE_TEST_SUITE_P(
    Text, Conditions,
    testing::Values(ConditionCase{"名称", "包含", "TTxtEdtCtr", true, 0, 4},
                    ConditionCase{"名称", "不包含", "TTxtEdtCtr", true, 0, 5},
                    ConditionCase{"名称", "等于（精确）", "TTxtEdtCtr", true, 0, 2},
                    ConditionCase{"名称", "不等于（精确）", "TTxtEdtCtr", true, 0, 3},
                    ConditionCase{"备注", "为空", "TTxtEdtCtr", false, 0, 0},
                    ConditionCase{"备注", "不为空", "TTxtEdtCtr", false, 0, 1},
                    ConditionCase{"等级", "包含", "TComboBoxCtr", true, 0, 4},
                    // A related field is searched on the column holding its shown text.
                    ConditionCase{"客户", "等于（精确）", "TTxtEdtCtr", true, 10, 2, "CustomerIDValues"},
                    ConditionCase{"客户", "为空", "TTxtEdtCtr", false, 10, 0, "CustomerIDValues"}));

// Whole numbers and money differ in the editor but share kind and codes: 等于 is 2 for both 数量 and
// 单价. Their ranges share BetweenType 0. The yes/no field has no editor, so its operator alone
// carries the answer, 2 for 是 and 3 for 否.
INSTANTIATE_TEST_SUITE_P(Number, Conditions,
                         testing::Values(ConditionCase{"数量", "等于", "TSpinEdtCtr", true, 1, 2},
                                         ConditionCase{"数量", "大于", "TSpinEdtCtr", true, 1, 6},
                                         ConditionCase{"数量", "小于", "TSpinEdtCtr", true, 1, 4},
                                         ConditionCase{"数量", "大于等于", "TSpinEdtCtr", true, 1, 7},
                                         ConditionCase{"数量", "小于等于", "TSpinEdtCtr", true, 1, 5},
                                         ConditionCase{"数量", "介于", "TBwIntCtr", true, 8, 0},
                                         ConditionCase{"单价", "等于", "TCurrencyEdtCtr", true, 1, 2},
                                         ConditionCase{"金额", "大于等于", "TCurrencyEdtCtr", true, 1, 7},
                                         ConditionCase{"金额", "介于", "TBwCurrencyCtr", true, 8, 0},
                                         ConditionCase{"结案", "是", "", false, 2, 2},
                                         ConditionCase{"结案", "否", "", false, 2, 3}));

INSTANTIATE_TEST_SUITE_P(
    Time, Conditions,
    // The inclusive codes of the filter model, the ones every search dialog uses.
    testing::Values(ConditionCase{"开始时间", "不晚于", "TTimeEdtCtr", true, 3, FilterOp::TimeNotLater},
                    ConditionCase{"开始时间", "不早于", "TTimeEdtCtr", true, 3, FilterOp::TimeNotEarlier},
                    ConditionCase{"开始时间", "介于", "TBwTimeCtr", true, 8, 1},
                    // A date-time field is searched by whole days, boundary days included.
                    ConditionCase{"创建时间", "不晚于", "TDateEdtCtr", true, 4, 5},
                    ConditionCase{"创建时间", "不早于", "TDateEdtCtr", true, 4, 7},
                    ConditionCase{"创建时间", "介于", "TBwDateCtr", true, 8, 2}));

// Named periods such as 上月 show two dates yet stay kind 4 with a code of their own; only the plain
// 介于 becomes kind 8. The two day-count operators are kind 4 as well but take a number, hence the
// spin box. The codes do not follow the list without gaps: 本季度 is 20 and 去年 is 22.
INSTANTIATE_TEST_SUITE_P(
    Date, Conditions,
    testing::Values(ConditionCase{"单据日期", "昨天", "TDateEdtCtr", true, 4, 8},
                    ConditionCase{"单据日期", "今天", "TDateEdtCtr", true, 4, 9},
                    ConditionCase{"单据日期", "明天", "TDateEdtCtr", true, 4, 12},
                    ConditionCase{"单据日期", "上周", "TBwDateCtr", true, 4, 13},
                    ConditionCase{"单据日期", "本周", "TBwDateCtr", true, 4, 14},
                    ConditionCase{"单据日期", "下周", "TBwDateCtr", true, 4, 15},
                    ConditionCase{"单据日期", "上月", "TBwDateCtr", true, 4, 16},
                    ConditionCase{"单据日期", "本月", "TBwDateCtr", true, 4, 17},
                    ConditionCase{"单据日期", "下月", "TBwDateCtr", true, 4, 18},
                    ConditionCase{"单据日期", "上季度", "TBwDateCtr", true, 4, 19},
                    ConditionCase{"单据日期", "本季度", "TBwDateCtr", true, 4, 20},
                    ConditionCase{"单据日期", "去年", "TBwDateCtr", true, 4, 22},
                    ConditionCase{"单据日期", "本年", "TBwDateCtr", true, 4, 23},
                    ConditionCase{"单据日期", "小于等于今天", "TDateEdtCtr", true, 4, 10},
                    ConditionCase{"单据日期", "大于等于今天", "TDateEdtCtr", true, 4, 11},
                    ConditionCase{"单据日期", "不早于", "TDateEdtCtr", true, 4, 7},
                    ConditionCase{"单据日期", "不晚于", "TDateEdtCtr", true, 4, 5},
                    ConditionCase{"单据日期", "等于", "TDateEdtCtr", true, 4, 2},
                    ConditionCase{"单据日期", "介于", "TBwDateCtr", true, 8, 2},
                    ConditionCase{"下次日期", "大于[天数]", "TSpinEdtCtr", true, 4, 25},
                    ConditionCase{"下次日期", "小于[天数]", "TSpinEdtCtr", true, 4, 26}));

// The first three build an editor and keep it hidden. The three ranges differ in BetweenType, 4 to
// 6, as well as in their editor.
INSTANTIATE_TEST_SUITE_P(Anniversary, Conditions,
                         testing::Values(ConditionCase{"生日", "今天", "TDateEdtCtr", false, 7, 3},
                                         ConditionCase{"生日", "本周", "TBwDateCtr", false, 7, 4},
                                         ConditionCase{"生日", "本月", "TBwDateCtr", false, 7, 5},
                                         ConditionCase{"生日", "等于", "TDateEdtCtr", true, 7, 2},
                                         ConditionCase{"生日", "介于年", "TBwYearCtr", true, 8, 4},
                                         ConditionCase{"生日", "介于年月", "TBwYearMonthCtr", true, 8, 5},
                                         ConditionCase{"生日", "介于月日", "TBwMonthDayCtr", true, 8, 6}));

// Covers the state right after the field is chosen: the default operator must already have built
// and filled its editor, with no operator chosen by hand.
TEST_F(QuickSearch, DateFieldOpensOnTodayWithASingleDate)
{
    load();
    chooseField("单据日期");
    EXPECT_EQ(operatorBox()->currentText(), "今天");
    EXPECT_EQ(editorClass(), "TDateEdtCtr");
    EXPECT_EQ(panel->GetValue1(), day(2023, 2, 10));
}

// The dates an operator puts into its editor. value2 stays invalid for operators that show a
// single date.
struct PresetCase {
    const char *op;
    QVariant value1, value2;
};

std::ostream &operator<<(std::ostream &os, const PresetCase &c)
{
    return os << c.op;
}

class DatePresets : public QuickSearch, public testing::WithParamInterface<PresetCase>
{
};

TEST_P(DatePresets, FillTheEditor)
{
    load();
    chooseField("单据日期");
    chooseOperator(QString::fromUtf8(GetParam().op));
    // The types count as well as the dates: a single-date editor has to return an invalid second
    // value, not a copy of the first.
    EXPECT_EQ(panel->GetValue1(), GetParam().value1);
    EXPECT_EQ(panel->GetValue2(), GetParam().value2);
    // Presets are no edits of the user.
    EXPECT_EQ(operatorBox()->currentText(), QString::fromUtf8(GetParam().op));
}

// Counted from Friday 10 February 2023. The week runs from Monday the 6th to Sunday the 12th, so
// weeks start on Monday. The previous quarter falls in the year before, from 1 October to 31
// December 2022.
INSTANTIATE_TEST_SUITE_P(Operators, DatePresets,
                         testing::Values(PresetCase{"昨天", day(2023, 2, 9), {}},
                                         PresetCase{"明天", day(2023, 2, 11), {}},
                                         PresetCase{"小于等于今天", day(2023, 2, 10), {}},
                                         PresetCase{"上月", day(2023, 1, 1), day(2023, 1, 31)},
                                         PresetCase{"本周", day(2023, 2, 6), day(2023, 2, 12)},
                                         PresetCase{"上季度", day(2022, 10, 1), day(2022, 12, 31)},
                                         PresetCase{"本年", day(2023, 1, 1), day(2023, 12, 31)},
                                         // A plain range starts on today.
                                         PresetCase{"介于", day(2023, 2, 10), day(2023, 2, 10)}));

// 上月 fills in 1 to 31 January. Once the user moves a boundary the dates are no longer last month,
// so the condition has to turn into a plain range that keeps both dates.
TEST_F(QuickSearch, AdjustedPeriodBecomesARange)
{
    load();
    chooseField("单据日期");
    chooseOperator("上月");
    EXPECT_EQ(panel->FilterItemType(), 4);
    EXPECT_EQ(panel->GetFilterType(), 16);
    // Kept to show that the operator changes without a new editor. A rebuilt one would start again
    // on today and lose the edit.
    ISearchValueCtr *before = panel->ValueEditor();

    auto *first = editor()->findChild<QDateTimeEdit *>("edt1");
    first->setFocus();
    // Up steps the current section, so the day is made current first. 1 January then becomes 2
    // January.
    first->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(first, Qt::Key_Up);

    EXPECT_EQ(operatorBox()->currentText(), "介于");
    EXPECT_EQ(panel->ValueEditor(), before);
    EXPECT_EQ(panel->FilterItemType(), 8);
    EXPECT_EQ(panel->BetweenType(), 2);
    EXPECT_EQ(panel->GetValue1(), day(2023, 1, 2));
    EXPECT_EQ(panel->GetValue2(), day(2023, 1, 31));
}

// The single-date counterpart of the adjusted period. The kind stays 4 while the code changes from
// 8 to 2.
TEST_F(QuickSearch, EditedDayOfARelativeOperatorBecomesEquals)
{
    load();
    chooseField("单据日期");
    chooseOperator("昨天");
    auto *date = qobject_cast<QDateTimeEdit *>(editor());
    ASSERT_NE(date, nullptr);
    date->setFocus();
    date->setCurrentSection(QDateTimeEdit::DaySection);
    // 昨天 had filled in 9 February; one step down gives the 8th, which is no longer yesterday.
    QTest::keyClick(date, Qt::Key_Down);

    EXPECT_EQ(operatorBox()->currentText(), "等于");
    EXPECT_FALSE(panel->NotValue());
    EXPECT_EQ(panel->FilterItemType(), 4);
    EXPECT_EQ(panel->GetFilterType(), 2);
    EXPECT_EQ(panel->GetValue1(), day(2023, 2, 8));
}

TEST_F(QuickSearch, ValuesFollowTheEditorTheOperatorBuilt)
{
    load();
    chooseField("数量");
    chooseOperator("介于");
    // Set through the interface, as a program would do it. Unlike a user's edit of a date preset,
    // this leaves the operator alone.
    panel->ValueEditor()->SetValue1(3);
    panel->ValueEditor()->SetValue2(8);
    EXPECT_EQ(panel->GetValue1(), QVariant(3));
    EXPECT_EQ(panel->GetValue2(), QVariant(8));

    // Every operator change builds a new editor: the values are gone.
    chooseOperator("等于");
    EXPECT_EQ(editorClass(), "TSpinEdtCtr");
    EXPECT_EQ(panel->GetValue1(), QVariant(0));
    EXPECT_FALSE(panel->GetValue2().isValid());
    // The area is fitted to the new editor with 5 pixels to spare, so a narrower editor must also
    // shrink it.
    EXPECT_EQ(valueArea()->width(), panel->ValueEditor()->GetCtrWidth() + 5);
}

TEST_F(QuickSearch, CurrencyFieldAfterABooleanOneAsksForAValueAgain)
{
    // A yes/no field hides the value area and sets NotValue. Both have to be undone for the next
    // field, or its value would be invisible and left out of the condition.
    load();
    chooseField("结案");
    EXPECT_TRUE(panel->NotValue());
    EXPECT_TRUE(valueArea()->isHidden());

    chooseField("金额");
    EXPECT_FALSE(panel->NotValue());
    EXPECT_FALSE(valueArea()->isHidden());
    editor()->setFocus();
    // Clears the starting content so that it does not mix with the digits typed next.
    QTest::keyClick(editor(), Qt::Key_Backspace);
    QTest::keyClicks(editor(), "12.5");
    // The value must arrive as TCurrency and not as a floating-point number.
    EXPECT_EQ(panel->GetValue1(), QVariant::fromValue(TCurrency::FromString("12.5")));
}

// A field with an empty operator list removes the editor but does not reset the condition. Kind 0
// and code 5 are what 名称 with 不包含 left behind.
TEST_F(QuickSearch, FieldWithoutOperatorsKeepsThePreviousCondition)
{
    load();
    chooseField("名称");
    chooseOperator("不包含");
    EXPECT_EQ(panel->GetFilterType(), 5);

    chooseField("打卡时间");
    EXPECT_EQ(operatorBox()->count(), 0);
    EXPECT_EQ(panel->ValueEditor(), nullptr);
    EXPECT_EQ(panel->FilterItemType(), 0);
    EXPECT_EQ(panel->GetFilterType(), 5);
}

TEST_F(QuickSearch, DateTimeFieldOfAnUnknownTimeTypeGetsTheDateRangeEditor)
{
    // Changed before load(), so that the panel meets the unknown type when it reads the sheet.
    sheet->FindFieldNode("NextDate").setAttribute("TimeType", QStringLiteral("季节"));
    load();
    chooseField("名称");
    chooseOperator("不包含");
    EXPECT_EQ(panel->GetFilterType(), 5);
    chooseField("下次日期");
    EXPECT_EQ(operatorBox()->count(), 0);
    // Differs from 打卡时间, which also has no operators but gets no editor at all.
    EXPECT_EQ(editorClass(), "TBwDateCtr");
    // Without operators the condition stays as it was.
    EXPECT_EQ(panel->FilterItemType(), 0);
    EXPECT_EQ(panel->GetFilterType(), 5);
}

TEST_F(QuickSearch, TextOptionsComeFromTheField)
{
    load();
    chooseField("等级");
    auto *combo = qobject_cast<QComboBox *>(editor());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(itemsOf(combo), (QStringList{"甲", "乙"}));
    // Filling in the options must not select one; otherwise a search would use the first grade
    // without the user having chosen it.
    EXPECT_FALSE(panel->GetValue1().isValid());

    chooseField("名称");
    EXPECT_EQ(editor()->toolTip(), "请输入查询值");
    editor()->setFocus();
    // These characters have no key of their own, so the helper delivers them the way an input
    // method does.
    tstkeys::typeKeys(editor(), "张三");
    EXPECT_EQ(panel->GetValue1(), QVariant("张三"));
}

// Enter in a single editor counts as pressing the button: the signal names the button as sender
// and the focus moves there.
TEST_F(QuickSearch, EnterInTheValueEditorSearchesFromTheButton)
{
    load();
    chooseField("名称");
    editor()->setFocus();
    QTest::keyClick(editor(), Qt::Key_Return);
    ASSERT_EQ(queries.size(), 1);
    EXPECT_EQ(queries.first(), searchButton());
    EXPECT_TRUE(searchButton()->hasFocus());

    // A real click adds a second entry, so clicking and Enter lead to the same signal once each.
    QTest::mouseClick(searchButton(), Qt::LeftButton);
    EXPECT_EQ(queries.size(), 2);
}

TEST_F(QuickSearch, CurtlyPanelSearchesOnEnterWithoutItsButton)
{
    // Set before loading, so the panel is already compact when its first field is shown.
    panel->SetIsCurtly(true);
    load();
    chooseField("数量");
    EXPECT_TRUE(searchButton()->isHidden());
    editor()->setFocus();
    // Uses the keypad key, while the test above uses Return; both start a search.
    QTest::keyClick(editor(), Qt::Key_Enter);
    ASSERT_EQ(queries.size(), 1);
    EXPECT_EQ(queries.first(), searchButton());
    // The hidden button is still the sender but cannot take the focus, so the user stays in the
    // editor.
    EXPECT_TRUE(editor()->hasFocus());
}

// A range has two boxes, and Enter in one of them must not start a search. It is pressed in edt2,
// the second date, where one might expect it to.
TEST_F(QuickSearch, EnterInsideARangeDoesNotSearch)
{
    load();
    chooseField("单据日期");
    chooseOperator("介于");
    QWidget *inner = editor()->findChild<QWidget *>("edt2");
    inner->setFocus();
    QTest::keyClick(inner, Qt::Key_Return);
    EXPECT_TRUE(queries.isEmpty());
}

// The switch reaches the current editor as well as the boxes; a field is chosen first so that an
// editor exists.
TEST_F(QuickSearch, CtrEnabledSwitchesTheBoxesAndTheEditor)
{
    load();
    chooseField("数量");
    panel->SetCtrEnabled(false);
    EXPECT_FALSE(panel->CtrEnabled());
    EXPECT_FALSE(fieldBox()->isEnabled());
    EXPECT_FALSE(operatorBox()->isEnabled());
    EXPECT_FALSE(editor()->isEnabled());
    panel->SetCtrEnabled(true);
    EXPECT_TRUE(panel->CtrEnabled());
    EXPECT_TRUE(fieldBox()->isEnabled());
    EXPECT_TRUE(editor()->isEnabled());
}

} // namespace
