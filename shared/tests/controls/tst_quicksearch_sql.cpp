// A quick search as a user makes it, turned into a filter item, compiled and run on both engines: each field
// kind of the panel returns the rows it describes.
#include "TFakeSession.h"
#include "TQuickSearch.h"
#include "mhCurrency.h"
#include "mhDataSet.h"
#include "mhQuickSearch.h"
#include "querysmith.h"
#include "tablegate.h"
#include "tstBackendExec.h"
#include "tstKeys.h"
#include "tst_quicksearch_sheet.h"
#include "umhFilter.h"
#include "umhFilterFields.h"
#include "umhInfo.h"
#include "umhUtils.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

// Gives gtest a readable name for the backend in its messages; whatever isn't Sqlite prints as
// mariadb.
static void PrintTo(TBackend backend, std::ostream *os)
{
    *os << (backend == TBackend::Sqlite ? "sqlite" : "mariadb");
}

namespace
{

using D = const QDate &;

// Four records; dates lean on today where the operators compare with today.
struct TRow {
    // The search sorts by ID and the results are compared as ordered lists, so expected ids must
    // be listed in ascending order.
    QString ID;
    QVariant Name, Remark, Grade, Qty, Price, Amount, Closed, StartTime;
    // An invalid date stands for a NULL column, as in r4's NextDate; dateValue() makes the change.
    QDate BillDate, NextDate;
    QDateTime CreateDate;
    QDate Birthday;
    QVariant CustomerValues;
};

// An invalid QVariant, stored as NULL. It differs from the empty text in r2's Remark, and the two
// "为空" cases need both kinds of row.
const QVariant Null;

// Takes text rather than a double, so that an amount such as 300.25 doesn't pass through binary
// rounding on its way to TCurrency.
QVariant money(const char *text)
{
    return QVariant::fromValue(TCurrency::FromString(QString::fromLatin1(text)));
}

// The rows sit on the edges the operators must get right. The CreateDate values are the first and
// last second of today (r1, r3), the last second of yesterday (r2) and the first of tomorrow (r4).
// r4 also holds NULL in Qty, Price, Closed and StartTime, so comparisons on those columns must
// leave it out. Its birthday takes today's month and day in 1980, a leap year, so the date is
// valid even when the test runs on 29 February.
QList<TRow> fixtureRows(D t)
{
    // Going through the 15th avoids a month that is too short: 31 March becomes 15 March, then 15
    // February. The result is at least 14 days before today, so it can't be mistaken for
    // yesterday.
    const QDate midLastMonth = QDate(t.year(), t.month(), 15).addMonths(-1);
    return {
        {"r1", "苹果", "红富士", "甲", 5, 2.5, money("100.5"), 1, "08:30:00", t, t, QDateTime(t, QTime(0, 0)),
         QDate(1988, 2, 29), "华为"},
        {"r2", "香蕉", "", "乙", 10, 3.0, money("200"), 0, "12:00:00", t.addDays(-1), t.addDays(-5),
         QDateTime(t.addDays(-1), QTime(23, 59, 59)), QDate(1995, 2, 1), "小米"},
        {"r3", "橙子", Null, Null, 15, 4.25, money("300.25"), 0, "18:45:10", midLastMonth, t.addDays(10),
         QDateTime(t, QTime(23, 59, 59)), QDate(2001, 7, 15), Null},
        {"r4", "100%果汁", "鲜榨", "甲", Null, Null, money("0"), Null, Null, t.addDays(40), QDate(),
         QDateTime(t.addDays(1), QTime(0, 0)), QDate(1980, t.month(), t.day()), "华为终端"},
    };
}

// Stores the day at 09:00 instead of midnight, so a date condition that compared the column with
// bare midnight would miss the row. Birthdays get the same time of day.
QVariant dateValue(const QDate &d)
{
    // The null value still has the QDateTime type, so the parameter is a date-time whether or not
    // the row has a date.
    return d.isValid() ? QVariant(QDateTime(d, QTime(9, 0))) : QVariant(QMetaType::fromType<QDateTime>());
}

// SQLite keeps StartTime as text here, which sorts like a time because the fixture writes hours,
// minutes and seconds with two digits each. Amount is REAL here but DECIMAL(18,4) on MariaDB, so
// the currency cases run against both ways of storing it.
const char *SqliteTable =
    "CREATE TABLE t_qs (Serial INTEGER PRIMARY KEY AUTOINCREMENT, ID VARCHAR(38) NOT NULL UNIQUE, "
    "Name VARCHAR(50), CODE VARCHAR(50), Remark TEXT, Grade VARCHAR(50), Qty INTEGER, Price REAL, Amount "
    "REAL, "
    "Closed INTEGER, StartTime VARCHAR(8), BillDate DATETIME, NextDate DATETIME, CreateDate DATETIME, "
    "Birthday DATETIME, CustomerID VARCHAR(38), CustomerIDValues VARCHAR(200))";
const char *MariaTable =
    "CREATE TABLE t_qs (Serial INT NOT NULL AUTO_INCREMENT UNIQUE, ID VARCHAR(38) NOT NULL PRIMARY KEY, "
    "Name VARCHAR(50), CODE VARCHAR(50), Remark TEXT, Grade VARCHAR(50), Qty INT, Price DOUBLE, "
    "Amount DECIMAL(18,4), Closed TINYINT, StartTime TIME, BillDate DATETIME, NextDate DATETIME, "
    "CreateDate DATETIME, Birthday DATETIME, CustomerID VARCHAR(38), CustomerIDValues VARCHAR(200)) "
    "ENGINE=InnoDB";

// Rows with these ids, plus those of Extra whose condition holds.
using TExpected = std::function<QStringList(const QList<TRow> &rows, D today)>;

// For conditions whose result doesn't depend on the day the test runs.
TExpected rows(const QStringList &ids)
{
    return [ids](const QList<TRow> &, D) { return ids; };
}

// For results that change with the calendar. The predicate sees the same rows and the same day as
// the fixture, and the ids come out in row order, which is also the order of the search.
TExpected rowsWhere(const std::function<bool(const TRow &, D today)> &predicate)
{
    return [predicate](const QList<TRow> &all, D today) {
        QStringList ids;
        for (const TRow &r : all) {
            if (predicate(r, today))
                ids << r.ID;
        }
        return ids;
    };
}

// Ignores the year, as an anniversary does.
bool sameDayOfYear(const QDate &a, const QDate &b)
{
    return a.month() == b.month() && a.day() == b.day();
}

// What the user does in the value editor after choosing the operator.
using TFill = std::function<void(ISearchValueCtr *editor, D today)>;

// A cross cast: it goes from the value interface to the widget side of the same object, which a
// static cast couldn't do between unrelated bases.
QWidget *widgetOf(ISearchValueCtr *editor)
{
    return dynamic_cast<QWidget *>(editor);
}

// Finds a part of a composite editor by its object name, at any depth, and reports the name when
// there is no such child of type T.
template <class T = QWidget> T *innerOf(ISearchValueCtr *editor, const char *name)
{
    T *w = widgetOf(editor)->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Types into a box, beyond Latin-1 as an input method sends it.
void typeInto(QWidget *w, const QString &text)
{
    w->setFocus();
    tstkeys::typeKeys(w, text);
}

// The lambda keeps the pointer, not the characters, so the text must outlive the case table;
// string literals do.
TFill typed(const char *text)
{
    return [text](ISearchValueCtr *editor, D) {
        QWidget *w = widgetOf(editor);
        // An editor that is itself a line edit is emptied first, so that the typed text replaces
        // its content instead of being added to it.
        if (auto *line = qobject_cast<QLineEdit *>(w))
            line->clear();
        typeInto(w, QString::fromUtf8(text));
    };
}

// Sets the values directly, without keystrokes. The second one is set only if given, so operators
// with one operand leave the other side of the editor alone.
TFill values(const QVariant &v1, const QVariant &v2 = QVariant())
{
    return [v1, v2](ISearchValueCtr *editor, D) {
        editor->SetValue1(v1);
        if (v2.isValid())
            editor->SetValue2(v2);
    };
}

// Offsets count from today and both ends belong to the range: days(-1, 0) is yesterday and today,
// days(0, 0) is today alone.
TFill days(int from, int to)
{
    return [from, to](ISearchValueCtr *editor, D t) {
        editor->SetValue1(QDateTime(t.addDays(from), QTime(0, 0)));
        editor->SetValue2(QDateTime(t.addDays(to), QTime(0, 0)));
    };
}

TFill day(int offset)
{
    return [offset](ISearchValueCtr *editor, D t) {
        editor->SetValue1(QDateTime(t.addDays(offset), QTime(0, 0)));
    };
}

// For operators that need no operand, such as "为空" or "今天".
const TFill Untouched = [](ISearchValueCtr *, D) {};

// One search: the caption to pick in the field box, the operator text to pick next, what to enter,
// and the rows to expect. Name becomes part of the test name, so it must be unique and made of
// letters, digits and underscores.
struct TSearchCase {
    const char *Name;
    const char *Field;
    // Must equal the text in the operator box in full, including the full-width brackets of
    // "等于（精确）".
    const char *Op;
    TFill Fill;
    TExpected Expected;
    friend void PrintTo(const TSearchCase &c, std::ostream *os) { *os << c.Name; }
};

// A row with NULL belongs to neither a condition nor its opposite: r4 has no Closed value and is
// missing from both the yes and the no case. For the day counts, NextDate is today for r1, five
// days ago for r2, ten days ahead for r3 and NULL for r4. With 3 typed, "大于[天数]" finds r2, while
// "小于[天数]" finds r1 and the future date of r3.
const TSearchCase SearchCases[] = {
    // text
    {"TextContains", "名称", "包含", typed("果"), rows({"r1", "r4"})},
    {"TextContainsWildcard", "名称", "包含", typed("%"), rows({"r4"})},
    {"TextNotContains", "名称", "不包含", typed("果"), rows({"r2", "r3"})},
    {"TextEquals", "名称", "等于（精确）", typed("香蕉"), rows({"r2"})},
    {"TextNotEquals", "名称", "不等于（精确）", typed("香蕉"), rows({"r1", "r3", "r4"})},
    {"MemoEmpty", "备注", "为空", Untouched, rows({"r2", "r3"})},
    {"MemoNotEmpty", "备注", "不为空", Untouched, rows({"r1", "r4"})},
    {"OptionChosen", "等级", "等于（精确）",
     [](ISearchValueCtr *editor, D) {
         auto *combo = qobject_cast<QComboBox *>(widgetOf(editor));
         combo->setFocus();
         // One press has to land on 甲, the first of the two items the sheet lists for this field.
         QTest::keyClick(combo, Qt::Key_Down);
         // A failure here leaves only this lambda; the test body goes on and compares the rows as
         // well.
         ASSERT_EQ(combo->currentText(), "甲");
     },
     rows({"r1", "r4"})},
    {"RelatedContains", "客户", "包含", typed("华为"), rows({"r1", "r4"})},
    {"RelatedEmpty", "客户", "为空", Untouched, rows({"r3"})},
    // numbers
    {"IntegerEquals", "数量", "等于", typed("10"), rows({"r2"})},
    {"IntegerGreater", "数量", "大于", typed("5"), rows({"r2", "r3"})},
    {"IntegerAtMost", "数量", "小于等于", typed("10"), rows({"r1", "r2"})},
    {"IntegerBetween", "数量", "介于", values(5, 10), rows({"r1", "r2"})},
    {"DecimalAtLeast", "单价", "大于等于", typed("3"), rows({"r2", "r3"})},
    {"CurrencyBetween", "金额", "介于", values(money("100.5"), money("200")), rows({"r1", "r2"})},
    {"CurrencyLess", "金额", "小于", typed("100.5"), rows({"r4"})},
    {"CurrencyEquals", "金额", "等于", typed("300.25"), rows({"r3"})},
    // Boolean
    {"BooleanYes", "结案", "是", Untouched, rows({"r1"})},
    {"BooleanNo", "结案", "否", Untouched, rows({"r2", "r3"})},
    // time of day
    {"TimeNotLater", "开始时间", "不晚于", values(QTime(12, 30)), rows({"r1", "r2"})},
    {"TimeNotEarlier", "开始时间", "不早于", values(QTime(10, 0)), rows({"r2", "r3"})},
    // the time given is included, as the day is for dates
    {"TimeNotLaterThanItsOwn", "开始时间", "不晚于", values(QTime(12, 0)), rows({"r1", "r2"})},
    {"TimeNotEarlierThanItsOwn", "开始时间", "不早于", values(QTime(12, 0)), rows({"r2", "r3"})},
    {"TimeBetween", "开始时间", "介于", values(QTime(8, 30), QTime(12, 0)), rows({"r1", "r2"})},
    // date: boundary days are included
    {"DateToday", "单据日期", "今天", Untouched, rows({"r1"})},
    {"DateYesterday", "单据日期", "昨天", Untouched, rows({"r2"})},
    {"DateNotLater", "单据日期", "不晚于", day(-1), rows({"r2", "r3"})},
    {"DateNotEarlier", "单据日期", "不早于", day(0), rows({"r1", "r4"})},
    {"DateEquals", "单据日期", "等于", day(-1), rows({"r2"})},
    {"DateBetween", "单据日期", "介于", days(-1, 0), rows({"r1", "r2"})},
    {"DateUpToToday", "单据日期", "小于等于今天", Untouched, rows({"r1", "r2", "r3"})},
    {"DateFromToday", "单据日期", "大于等于今天", Untouched, rows({"r1", "r4"})},
    // Yesterday is in last month on the first of a month.
    {"DateLastMonth", "单据日期", "上月", Untouched,
     rowsWhere([](const TRow &r, D t) { return r.ID == "r3" || (r.ID == "r2" && t.day() == 1); })},
    {"DateMoreDaysAgo", "下次日期", "大于[天数]", typed("3"), rows({"r2"})},
    {"DateFewerDaysAgo", "下次日期", "小于[天数]", typed("3"), rows({"r1", "r3"})},
    // date-time: a day is the whole day
    {"DateTimeNotLater", "创建时间", "不晚于", day(0), rows({"r1", "r2", "r3"})},
    {"DateTimeNotEarlier", "创建时间", "不早于", day(0), rows({"r1", "r3", "r4"})},
    {"DateTimeBetween", "创建时间", "介于", days(0, 0), rows({"r1", "r3"})},
    // anniversary
    {"AnniversaryToday", "生日", "今天", Untouched,
     rowsWhere([](const TRow &r, D t) { return sameDayOfYear(r.Birthday, t); })},
    {"AnniversaryEquals", "生日", "等于", values(QDate(2001, 7, 15)), rowsWhere([](const TRow &r, D t) {
         // r3 was born on 15 July. r4's birthday follows the current date, so it joins the result
         // only when the test runs on that day.
         return r.ID == "r3" || (r.ID == "r4" && sameDayOfYear(t, {2001, 7, 15}));
     })},
    {"AnniversaryYears", "生日", "介于年", values(QDate(1988, 1, 1), QDate(1995, 1, 1)), rows({"r1", "r2"})},
    {"AnniversaryYearMonths", "生日", "介于年月",
     [](ISearchValueCtr *editor, D) {
         // This editor takes the year in its inner box and the months as its two values. January
         // to February 1995 finds r2, born on 1 February 1995, but not r1, whose February was in
         // 1988.
         innerOf<TSearchSpinEdit>(editor, "edt1")->SetEditValue(1995);
         editor->SetValue1(1);
         editor->SetValue2(2);
     },
     rows({"r2"})},
    {"AnniversaryMonthDays", "生日", "介于月日",
     [](ISearchValueCtr *editor, D) {
         // Here the inner box holds the month and the two values are days. The range 1 to 29
         // covers the whole of February, the leap day of r1 included.
         innerOf<TSearchSpinEdit>(editor, "edt1")->SetEditValue(2);
         editor->SetValue1(1);
         editor->SetValue2(29);
     },
     rowsWhere([](const TRow &r, D t) {
         // r4 counts as a February birthday whenever the test runs in February.
         return r.ID == "r1" || r.ID == "r2" || (r.ID == "r4" && t.month() == 2);
     })},
};

// Each test is one search on one engine. SetUp makes the table afresh and loads the panel, the
// test body operates the panel, and search() runs the condition the panel then describes.
class QuickSearchSql : public testing::TestWithParam<std::tuple<TBackend, TSearchCase>>
{
protected:
    void SetUp() override
    {
        // The number texts in the cases, such as 100.5, are written with this locale's decimal
        // point.
        QLocale::setDefault(QLocale::c());
        const TBackend backend = std::get<0>(GetParam());
        MHTEST_BACKEND_EXEC(backend, pool, exec);
        // The SQL has to be compiled for the engine that exec talks to, so the session's dialect
        // must be set before search() runs.
        mhtest::fakeSession().Dialect = dbTypeOf(backend);
        // Removes a table left by an earlier test, since the create statement would fail on an
        // existing one.
        ASSERT_NE(exec->ExecSql(TSqlInfo("DROP TABLE IF EXISTS t_qs")), -1);
        ASSERT_NE(exec->ExecSql(TSqlInfo(backend == TBackend::Sqlite ? SqliteTable : MariaTable)), -1);
        // The date is read once, so that the rows, the values entered and the expected ids all use
        // the same day.
        today = QDate::currentDate();
        data = fixtureRows(today);
        for (const TRow &r : data) {
            TSqlInfo insert(
                "insert into t_qs (ID, Name, Remark, Grade, Qty, Price, Amount, Closed, StartTime, "
                "BillDate, NextDate, CreateDate, Birthday, CustomerIDValues) values (:ID, :Name, "
                ":Remark, :Grade, :Qty, :Price, :Amount, :Closed, :StartTime, :BillDate, :NextDate, "
                ":CreateDate, :Birthday, :CustomerIDValues)");
            // A reference to the statement's own list, so the values added below go out with
            // insert. CODE and CustomerID aren't in the statement and stay NULL.
            TParameList &p = *insert.GetParams();
            p.Add(":ID", r.ID);
            p.Add(":Name", r.Name);
            p.Add(":Remark", r.Remark);
            p.Add(":Grade", r.Grade);
            p.Add(":Qty", r.Qty);
            p.Add(":Price", r.Price);
            p.Add(":Amount", r.Amount);
            p.Add(":Closed", r.Closed);
            p.Add(":StartTime", r.StartTime);
            p.Add(":BillDate", dateValue(r.BillDate));
            p.Add(":NextDate", dateValue(r.NextDate));
            p.Add(":CreateDate", r.CreateDate);
            p.Add(":Birthday", dateValue(r.Birthday));
            p.Add(":CustomerIDValues", r.CustomerValues);
            // Exactly one row must be reported as inserted; on failure the message names the
            // fixture row.
            ASSERT_EQ(exec->ExecSql(insert), 1) << r.ID.toStdString();
        }

        // The window is the parent and deletes the panel with itself.
        panel = new TQuickSearch(&window);
        window.resize(900, 60);
        window.show();
        window.activateWindow();
        // Focus and key events need an active window, and many cases type into the editor.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        panel->LoadFields(sheet->XmlDoc);
    }

    // The fake session is shared, so the dialect mustn't carry over into the next test.
    void TearDown() override { mhtest::fakeSession().Dialect = dbtNone; }

    // The ids of the rows the panel's condition selects.
    QStringList search()
    {
        TRcFilter filter("t_qs");
        filter.SetPageIndex(-1);
        // Fixes the order of the result, which the test compares as a list.
        filter.OrderBys().Add("ID", otAsc);
        const int code = panel->GetFilterType();
        // Builds the condition from what the panel reports at this moment, so field, operator and
        // values must be set before search() is called.
        AddFilterItemForField(panel->GetFieldNode(), panel->FilterItemType(), panel->BetweenType(), code,
                              panel->GetOperatorText(), panel->GetValue1(), panel->GetValue2(), filter, 0);
        const std::unique_ptr<TSqlInfo> sql = sc_SelectCp(filter);
        QVariant packet;
        exec->OpenQuery(*sql, packet);
        TClientDataSet ds;
        ds.SetData(packet);
        QStringList ids;
        for (ds.First(); !ds.Eof(); ds.Next())
            ids << ds.AsString("ID");
        return ids;
    }

    // findText() matches the whole text with its case by default. A missing entry fails with the
    // text that was looked for.
    static void choose(QComboBox *box, const QString &text)
    {
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
    }

    // Declared before exec, so it is destroyed after it.
    std::shared_ptr<IReservoir> pool;
    std::shared_ptr<IDBExec> exec;
    QDate today;
    QList<TRow> data;
    QWidget window;
    TQuickSearch *panel = nullptr;
    std::unique_ptr<TMdSheet> sheet = QuickSearchSheet();
};

TEST_P(QuickSearchSql, FindsTheRowsTheConditionDescribes)
{
    const TSearchCase &c = std::get<1>(GetParam());
    // The field comes first because the operators on offer belong to its kind. The editor is asked
    // for after both choices, when it is the one that fits them.
    choose(panel->findChild<QComboBox *>("FieldBox"), QString::fromUtf8(c.Field));
    choose(panel->findChild<QComboBox *>("OperatorBox"), QString::fromUtf8(c.Op));
    c.Fill(panel->ValueEditor(), today);
    // search() takes the operator from the panel again, so if entering values had switched it, the
    // rows would be those of a different condition.
    ASSERT_EQ(panel->GetOperatorText(), QString::fromUtf8(c.Op)) << "the values changed the operator";

    const QStringList got = search();
    const QStringList want = c.Expected(data, today);
    EXPECT_EQ(got, want) << "got " << got.join(' ').toStdString() << ", want "
                         << want.join(' ').toStdString();
}

// Runs the whole case table once for each engine.
INSTANTIATE_TEST_SUITE_P(Fields, QuickSearchSql,
                         testing::Combine(testing::Values(TBackend::Sqlite, TBackend::Maria),
                                          testing::ValuesIn(SearchCases)),
                         [](const testing::TestParamInfo<std::tuple<TBackend, TSearchCase>> &info) {
                             // Gives names such as sqlite_TextContains. The prefix keeps the names
                             // unique, since each case occurs twice.
                             return std::string(std::get<0>(info.param) == TBackend::Sqlite ? "sqlite_"
                                                                                            : "mariadb_") +
                                    std::get<1>(info.param).Name;
                         });

} // namespace
