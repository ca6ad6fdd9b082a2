/*
 * Checks how TCodeRuleHd turns a rule into codes and keeps its serial counters in s_codenumber. A
 * test builds the rule as XML with ruleOf, usually plants a counter row, asks GetCode or
 * GetSerialNumber for codes, and then compares both the texts and the row left behind. A rule
 * finds its counter by the guid in its serial part, so a fresh guid gives a test a counter of its
 * own. The rule clock is pinned to a fixed moment during a test, while restarts are stamped by the
 * database clock. Rule forms run on SQLite only; previews, counter creation and competing threads
 * run on both backends.
 */
#include "tstSystemSession.h"

#include "mhFormat.h"
#include "uCodeRuleHd.h"
#include "umhInfo.h"

#include <QDomDocument>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <barrier>
#include <thread>
#include <vector>

namespace
{

// In the past, so counters restarted by the database clock lie after it.
const QDateTime Fixed(QDate(2024, 3, 15), QTime(10, 30, 0));

// Handed to SetClock as a plain function, so date parts and counter ages come out the same on
// every run.
QDateTime fixedClock()
{
    return Fixed;
}

// One part of a rule. ClearType matters for serial parts only: "1" restarts daily, "2" monthly,
// "3" yearly, and left empty the counter does not restart by age.
struct TPart {
    QString Type;
    QString Value; // ConstValue, DateMask or NumLength
    QString ClearType = QString();
};

// Value goes into a different attribute for each part type, and an unknown type gets only its type
// name. Serial parts all receive the same guid and so would share one counter. The rule is a node
// of doc, so the caller keeps doc alive while using it.
QDomElement ruleOf(QDomDocument &doc, const QList<TPart> &parts, const QString &guid)
{
    QDomElement rule = doc.createElement("CodeRule");
    doc.appendChild(rule);
    for (const TPart &p : parts) {
        QDomElement e = doc.createElement("Part");
        e.setAttribute("CodeRlType", p.Type);
        if (p.Type == "常量")
            e.setAttribute("ConstValue", p.Value);
        else if (p.Type == "日期")
            e.setAttribute("DateMask", p.Value);
        else if (p.Type == "流水号") {
            e.setAttribute("NumLength", p.Value);
            e.setAttribute("NumClearType", p.ClearType);
            e.setAttribute("GuidStr", guid);
        }
        rule.appendChild(e);
    }
    return rule;
}

// Present tells a missing row from a counter standing at 0.
struct TCounterRow {
    bool Present = false;
    qint64 Number = 0;
    QString Cleared;
};

class CodeNumberTest : public ::testing::TestWithParam<TBackend>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(tstsystem::requireSession(GetParam(), &window));
        ag_GetPool(pool);
        ASSERT_NE(pool, nullptr);
        TCodeRuleHd::SetClock(&fixedClock);
    }

    // The clock is set for the whole class, not for one fixture, so it has to be given back or
    // later tests would run on the fixed time.
    void TearDown() override { TCodeRuleHd::SetClock(nullptr); }

    QSqlQuery exec(const QString &sql, const QVariantList &values = {})
    {
        return execOnPool(*pool, sql, values);
    }

    // The row gets a random ID and no CodeRuleGuid, so the code under test can find it by
    // NumberGuid alone.
    void setCounter(const QString &guid, qint64 number, const QDateTime &cleared)
    {
        exec("insert into s_codenumber (ID, NumberGuid, CodeNumber, ClearDateTime) values (?, ?, ?, ?)",
             {QUuid::createUuid().toString(), guid, number, DateTimeToSqlText(cleared)});
    }

    TCounterRow counter(const QString &guid)
    {
        QSqlQuery q = exec("select CodeNumber, ClearDateTime from s_codenumber where NumberGuid = ?", {guid});
        TCounterRow row;
        if (q.next()) {
            row.Present = true;
            row.Number = q.value(0).toLongLong();
            // The column may arrive as a date value or as text, depending on the driver. Both are
            // brought to the same text form, so one expectation serves both backends.
            const QVariant v = q.value(1);
            row.Cleared =
                v.typeId() == QMetaType::QDateTime ? DateTimeToSqlText(v.toDateTime()) : v.toString();
        }
        return row;
    }

    QObject window;
    std::shared_ptr<IReservoir> pool;
};

QString newGuid()
{
    return QUuid::createUuid().toString().toUpper();
}

} // namespace

struct TRuleCase {
    const char *Name;
    QList<TPart> Parts;
    qint64 Stored;       // -1: no counter row
    qint64 ClearedHours; // how long before the clock the counter was last restarted
    QStringList Codes;   // the codes of consecutive calls
    // -1 expects that no counter row exists afterwards.
    qint64 StoredAfter;
    // Chooses the check of ClearDateTime: close to the present after a restart, otherwise exactly
    // the text stored before.
    bool Restarted;
};

// The rule forms on the stand-alone database; the backends are compared below.
class CodeRuleFormTest : public ::testing::TestWithParam<TRuleCase>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(tstsystem::requireSession(TBackend::Sqlite, &window));
        ag_GetPool(pool);
        TCodeRuleHd::SetClock(&fixedClock);
    }
    void TearDown() override { TCodeRuleHd::SetClock(nullptr); }

    QObject window;
    std::shared_ptr<IReservoir> pool;
};

// Runs one case: plant the counter if the case has one, issue the codes in order from the same
// rule, then read the counter back. The calls are not previews, so each code depends on what the
// call before it stored.
TEST_P(CodeRuleFormTest, GivesTheCodesOfTheRuleAndAdvancesItsCounter)
{
    const TRuleCase &c = GetParam();
    const QString guid = QUuid::createUuid().toString().toUpper();
    TConnectionLock lock(*pool);
    const QSqlDatabase db = static_cast<TAdoConnection *>(lock.Connection())->Database();
    // The age is counted back from the fixed clock: 25 hours gives 2024-03-14 09:30.
    const QString cleared = DateTimeToSqlText(Fixed.addSecs(-3600 * c.ClearedHours));
    if (c.Stored >= 0) {
        QSqlQuery q(db);
        q.prepare("insert into s_codenumber (ID, NumberGuid, CodeNumber, ClearDateTime) values (?, ?, ?, ?)");
        q.addBindValue(QUuid::createUuid().toString());
        q.addBindValue(guid);
        q.addBindValue(c.Stored);
        q.addBindValue(cleared);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    QDomDocument doc;
    const QDomElement rule = ruleOf(doc, c.Parts, guid);
    for (const QString &expected : c.Codes) {
        QString code;
        TCodeRuleHd::GetCode(rule, false, code);
        EXPECT_EQ(code.toStdString(), expected.toStdString());
    }
    QSqlQuery q(db);
    q.prepare("select CodeNumber, ClearDateTime from s_codenumber where NumberGuid = ?");
    q.addBindValue(guid);
    ASSERT_TRUE(q.exec());
    // A rule without a serial part must not create a counter.
    if (c.StoredAfter < 0) {
        EXPECT_FALSE(q.next());
        return;
    }
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), c.StoredAfter);
    if (c.Restarted) // stamped by the database's own clock
        EXPECT_LT(
            qAbs(StrToDateTimeDef(q.value(1).toString(), QDateTime()).secsTo(QDateTime::currentDateTime())),
            300);
    else
        EXPECT_EQ(q.value(1).toString(), cleared);
}

const TPart Serial4{"流水号", "4"};

// Periods count elapsed time, not calendar dates: 23 hours before 10:30 is the previous day, yet 7
// goes on to 08, while 25 hours restarts at 01. The next call gives 02, because the new stamp lies
// after the fixed clock. A serial also restarts when its digits run out: with four digits 9998
// gives 9999, then 0001. In the first case 41 becomes 042 at width 3, set between "AB" and 202403.
// A created counter counts as restarted, since it too is stamped with the present time.
INSTANTIATE_TEST_SUITE_P(
    Rules, CodeRuleFormTest,
    ::testing::Values(
        TRuleCase{"ConstantSerialAndDate",
                  {{"常量", "AB"}, {"流水号", "3"}, {"日期", "yyyymm"}},
                  41,
                  1,
                  {"AB042202403", "AB043202403"},
                  43,
                  false},
        TRuleCase{"DateWithDelphiMinutes",
                  {{"日期", "yyyy-mm-dd hh:nn"}, {"常量", "#"}, Serial4},
                  0,
                  1,
                  {"2024-03-15 10:30#0001"},
                  1,
                  false},
        TRuleCase{
            "SerialRestartsAfterItsLargestNumber", {Serial4}, 9998, 1, {"9999", "0001", "0002"}, 2, true},
        TRuleCase{"UnknownPartAddsNothing",
                  {{"常量", "X"}, {"其他", "1"}, {"常量", "Y"}},
                  -1,
                  0,
                  {"XY"},
                  -1,
                  false},
        TRuleCase{"MissingCounterIsCreated", {Serial4}, -1, 0, {"0001", "0002"}, 2, true},
        TRuleCase{"DailyWithinADayContinues", {{"流水号", "2", "1"}}, 7, 23, {"08"}, 8, false},
        TRuleCase{"DailyAfterADayRestarts", {{"流水号", "2", "1"}}, 7, 25, {"01", "02"}, 2, true},
        TRuleCase{"MonthlyAfter20DaysContinues", {{"流水号", "4", "2"}}, 5, 20 * 24, {"0006"}, 6, false},
        TRuleCase{"MonthlyAfter40DaysRestarts", {{"流水号", "4", "2"}}, 5, 40 * 24, {"0001"}, 1, true},
        TRuleCase{"YearlyAfter300DaysContinues", {{"流水号", "4", "3"}}, 5, 300 * 24, {"0006"}, 6, false},
        TRuleCase{"YearlyAfter400DaysRestarts", {{"流水号", "4", "3"}}, 5, 400 * 24, {"0001"}, 1, true}),
    [](const ::testing::TestParamInfo<TRuleCase> &info) { return std::string(info.param.Name); });

// The counter stands at 41, but a preview shows the start number 001, not 042. The row is also 400
// days old under a yearly rule, so a preview that carried out the restart would show in the number
// or the stamp.
TEST_P(CodeNumberTest, PreviewGivesTheFirstNumberAndWritesNothing)
{
    const QString guid = QUuid::createUuid().toString().toUpper();
    setCounter(guid, 41, Fixed.addDays(-400));
    QDomDocument doc;
    const QDomElement rule = ruleOf(doc, {{"常量", "AB"}, {"流水号", "3", "3"}, {"日期", "yyyymm"}}, guid);
    QString code;
    TCodeRuleHd::GetCode(rule, true, code);
    EXPECT_EQ(code, "AB001202403");
    const TCounterRow row = counter(guid);
    EXPECT_EQ(row.Number, 41);
    EXPECT_EQ(row.Cleared, DateTimeToSqlText(Fixed.addDays(-400)));

    // code still holds the previous result here, so this also shows that a null rule empties it.
    TCodeRuleHd::GetCode(QDomElement(), false, code);
    EXPECT_EQ(code, "");
}

// Two threads draw 150 numbers each from one existing counter. 300 distinct texts and a final
// count of 300 together show that no number was issued twice or skipped. Six digits keep the
// serial from wrapping.
TEST_P(CodeNumberTest, ConcurrentIssuersNeverShareANumber)
{
    const QString guid = QUuid::createUuid().toString().toUpper();
    setCounter(guid, 0, Fixed);
    QDomDocument doc;
    const QDomElement part = ruleOf(doc, {{"流水号", "6"}}, guid).firstChildElement();
    constexpr int Threads = 2;
    constexpr int Issues = 150;
    // Each thread writes only to its own element, so the results need no lock; they are read after
    // the join.
    std::vector<QStringList> got(Threads);
    std::vector<QString> errors(Threads);
    {
        std::vector<std::thread> issuers;
        for (int t = 0; t < Threads; ++t)
            issuers.emplace_back([&, t] {
                // An exception leaving a thread function would end the whole program, so its text
                // is kept and checked on the main thread.
                try {
                    for (int i = 0; i < Issues; ++i) {
                        QString text;
                        TCodeRuleHd::GetSerialNumber(part, false, text);
                        got[t].append(text);
                    }
                } catch (const std::exception &e) {
                    errors[t] = QString::fromUtf8(e.what());
                }
            });
        for (std::thread &t : issuers)
            t.join();
    }
    QSet<QString> all;
    for (int t = 0; t < Threads; ++t) {
        EXPECT_EQ(errors[t], "");
        all.unite(QSet<QString>(got[t].begin(), got[t].end()));
    }
    EXPECT_EQ(all.size(), Threads * Issues);
    EXPECT_EQ(counter(guid).Number, Threads * Issues);
}

TEST_P(CodeNumberTest, CreatedCounterIsReplacedWhenTheRuleIsSaved)
{
    const QString guid = newGuid();
    const QString ruleGuid = newGuid();
    QDomDocument doc;
    QDomElement rule = ruleOf(doc, {Serial4}, guid);
    // The counter takes its CodeRuleGuid from this attribute of the rule, although only the part
    // is passed to GetSerialNumber.
    rule.setAttribute("GuidStr", ruleGuid);
    const QDomElement part = rule.firstChildElement();
    QString text;
    TCodeRuleHd::GetSerialNumber(part, false, text);
    EXPECT_EQ(text, "0001");
    QSqlQuery q = exec("select ID, NumberGuid, CodeRuleGuid from s_codenumber where NumberGuid = ?", {guid});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), guid);
    EXPECT_EQ(q.value(1).toString(), guid);
    EXPECT_EQ(q.value(2).toString(), ruleGuid);
    EXPECT_FALSE(q.next());

    // Saving the rule resets its counters to the start number (here 10, stored as 9).
    exec("delete from s_codenumber where CodeRuleGuid = ?", {ruleGuid});
    // The delete above finds the row only because creation recorded the rule's guid. The new row
    // takes the same ID and NumberGuid as the created one.
    exec("insert into s_codenumber (ID, NumberGuid, CodeRuleGuid, CodeNumber, ClearDateTime) "
         "values (?, ?, ?, ?, ?)",
         {guid, guid, ruleGuid, 9, DateTimeToSqlText(Fixed)});
    // The same part now continues from the stored 9, so the number comes from the table and not
    // from anything remembered since 0001.
    TCodeRuleHd::GetSerialNumber(part, false, text);
    EXPECT_EQ(text, "0010");
    q = exec("select count(*) from s_codenumber where NumberGuid = ?", {guid});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(counter(guid).Number, 10);
}

// No counter row exists at the start of a round, so four threads may all try to create it at once.
// Whoever comes second has to carry on with the row of the first instead of failing or adding
// another.
TEST_P(CodeNumberTest, FirstIssuersOfANewCounterAllSucceedWithDistinctNumbers)
{
    constexpr int Threads = 4;
    constexpr int Rounds = 12;
    QStringList guids;
    for (int r = 0; r < Rounds; ++r)
        guids.append(newGuid());
    std::vector<QStringList> got(Threads);
    std::vector<QString> errors(Threads);
    // Holds the threads back until all four are ready in each round; otherwise the first could
    // create the counter long before the others ask.
    std::barrier start(Threads);
    {
        std::vector<std::thread> issuers;
        for (int t = 0; t < Threads; ++t)
            issuers.emplace_back([&, t] {
                for (const QString &guid : guids) {
                    QDomDocument doc; // the DOM is not shared between threads
                    const QDomElement part = ruleOf(doc, {Serial4}, guid).firstChildElement();
                    // Every thread must arrive once per round or the others wait forever. That is
                    // why errors are caught inside the loop and do not end it.
                    start.arrive_and_wait();
                    try {
                        QString text;
                        TCodeRuleHd::GetSerialNumber(part, false, text);
                        got[t].append(text);
                    } catch (const std::exception &e) {
                        errors[t] += QString::fromUtf8(e.what()) + "\n";
                        // An empty entry keeps the list in step, so index r still means round r
                        // after a failure.
                        got[t].append(QString());
                    }
                }
            });
        for (std::thread &t : issuers)
            t.join();
    }
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(errors[t].toStdString(), "");
    for (int r = 0; r < Rounds; ++r) {
        QSet<QString> numbers;
        for (int t = 0; t < Threads; ++t)
            numbers.insert(got[t].value(r));
        // A new counter starts at 1, so the four numbers are known exactly, though not which
        // thread gets which.
        EXPECT_EQ(numbers, QSet<QString>({"0001", "0002", "0003", "0004"})) << "round " << r;
        EXPECT_EQ(counter(guids[r]).Number, Threads);
        QSqlQuery q = exec("select count(*) from s_codenumber where NumberGuid = ?", {guids[r]});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1) << "round " << r;
    }
}

// Creation and counting rest on the locking of the database, which differs between the two, so the
// whole suite runs on each.
INSTANTIATE_TEST_SUITE_P(Backends, CodeNumberTest, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         backendName);
