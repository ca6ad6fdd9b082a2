// Writes through the ledger: the insert's record ID, results of single posts, and batches that commit in
// list order or leave nothing behind, on both engines; refusals that must not reach the executor.
#include "ledger.h"
#include "tstLedgerFixture.h"

#include "umhFilter.h"
#include "umhNudInfo.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

using namespace tstledger;

namespace
{

// Upper case only, because the ledger upper-cases the text of a new GUID. With 32 digits, 4 dashes
// and 2 braces it is 38 characters long, exactly the width of the ID column.
const QRegularExpression BracedGuid("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");

// Describes an insert whose Topic derives from the code, so C08 gives tC08. An empty id makes the
// ledger create a GUID. With the defaults the description holds two values, Code and Topic, and
// the tests that check Count() build on that number.
std::unique_ptr<TNudInfoBase> newRow(const QString &id, const QString &code, const QVariant &qty = QVariant(),
                                     const QString &kind = QString())
{
    auto d = std::make_unique<TNewInfoBase>("t_ledger");
    d->SetName(id);
    d->InsertValues().Add("Code", code);
    d->InsertValues().Add("Topic", "t" + code);
    // A column left out here is not named in the insert, so the table stores NULL and Snapshot
    // shows it as "-".
    if (qty.isValid())
        d->InsertValues().Add("Qty", qty);
    if (!kind.isEmpty())
        d->InsertValues().Add("Kind", kind);
    return d;
}

// With isExpression at 0 the value is written as data; with 1 its text is evaluated by the
// database, as in "Qty + 1".
std::unique_ptr<TNudInfoBase> updateWhereId(const QString &id, const QString &column, const QVariant &value,
                                            quint8 isExpression = 0)
{
    auto d = std::make_unique<TUpdateInfoBase>("t_ledger");
    d->UpdateValues().Add(column, value, isExpression);
    d->Where().Filters().AddStrItem("ID", 2, id, 0);
    return d;
}

// The condition may match several rows: Kind A removes l01 and l02 in one statement, and the post
// then reports 2.
std::unique_ptr<TNudInfoBase> deleteWhere(const QString &column, const QString &value)
{
    auto d = std::make_unique<TDeleteInfoBase>("t_ledger");
    d->Where().Filters().AddStrItem(column, 2, value, 0);
    return d;
}

// Puts an ID column among the insert's own values, which the ledger must refuse whether or not a
// Name is given. The description holds three values: Code, Topic and the ID column.
std::unique_ptr<TNudInfoBase> withIdValue(const QString &idColumn, const QString &name)
{
    auto d = newRow(name, "C09");
    d->InsertValues().Add(idColumn, "{X}");
    return d;
}

// Counts what reaches it; every call succeeds.
class TRecordingExec : public IDBExec
{
public:
    void OpenQuery(const TSqlInfo &, QVariant &) override { ++Calls; }
    int ExecSql(const TSqlInfo &sql) override
    {
        ++Calls;
        // Only single statements are remembered; a transaction raises the count but leaves LastSql
        // as it was.
        LastSql = sql.GetSql();
        return 1;
    }
    int ExecTransaction(const TSqlInfoList &) override
    {
        ++Calls;
        return 1;
    }
    void SetExecFlag(quint8) override {}
    void SetUserKey(const QString &) override {}
    QDateTime GetServerTime() override { return {}; }

    int Calls = 0;
    QString LastSql;
};

// Posts without a database: the dialect scope lets statements compile and the recorder stands
// where the executor would be. The recorder must be declared before execScope, since members are
// initialised in declaration order and the scope receives the pointer.
class RecordedPost : public ::testing::Test
{
protected:
    std::shared_ptr<TRecordingExec> recorder = std::make_shared<TRecordingExec>();
    mhtest::TDialectScope session{dbtMySql, PageRows};
    mhtest::TExecScope execScope{recorder};
};

} // namespace

// Three spellings and two names make six posts. The ledger adds its own ID to the values before it
// writes Name, so the refusal comes while the description is still untouched, even when a GUID has
// already been generated for the empty name.
TEST_F(RecordedPost, IdAlreadyInTheValuesRaises305BeforeAnythingRuns)
{
    for (const char *column : {"ID", "id", "Id"}) {
        for (const char *name : {"", "{GIVEN}"}) {
            const auto d = withIdValue(column, name);
            try {
                Nud_Post(*d);
                // Reached only if the post did not raise. It records the failure without leaving
                // the loop, so the remaining spellings are still tried.
                ADD_FAILURE() << column << " accepted";
            } catch (const TMhRegError &e) {
                EXPECT_EQ(e.Code(), 305);
                EXPECT_EQ(e.Message(), "[ID]");
            }
            // A refused insert leaves its description as it was.
            EXPECT_EQ(d->GetName(), name);
            EXPECT_EQ(d->InsertValues().Count(), 3);
        }
    }
    EXPECT_EQ(recorder->Calls, 0);
}

TEST_F(RecordedPost, AnInsertThatCannotBeCompiledStaysAsItWas)
{
    // The ID goes into the values before the compiler sees the bad column name, so this failure
    // comes after the description has been changed and the ledger has to take the change back.
    const auto bad = newRow(QString(), "C08");
    bad->InsertValues().Add("Bad Col", 1);
    // The second attempt proves the undo: had the first left its ID in the values, this one would
    // raise 305 instead of 904.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Nud_Post(*bad);
            ADD_FAILURE() << "a column name with a blank compiled";
        } catch (const TMhRegError &e) {
            EXPECT_EQ(e.Code(), 904) << "attempt " << attempt;
        }
        EXPECT_TRUE(bad->GetName().isEmpty());
        // Code, Topic and Bad Col remain; a fourth value would be the leftover ID.
        EXPECT_EQ(bad->InsertValues().Count(), 3);
    }

    // In a list, the inserts compiled before the failing one are undone too.
    TNUDInfoList list;
    // release() ends the unique_ptr's hold, so the description outlives this statement and can be
    // looked at through GetItem after the failure.
    list.Add(newRow(QString(), "C09").release());
    auto second = newRow(QString(), "C10");
    second->InsertValues().Add("Bad Col", 1);
    list.Add(second.release());
    EXPECT_THROW(Nud_TransactionExec(list), TMhRegError);
    // This insert compiled and had received a GUID. The transaction code remembers its former Name
    // and restores it when the second insert raises.
    EXPECT_TRUE(list.GetItem(0)->GetName().isEmpty());
    EXPECT_EQ(list.GetItem(0)->InsertValues().Count(), 2);
    EXPECT_EQ(recorder->Calls, 0);
}

// Kinds 5 and 7 match no branch of the ledger's statement builder. A single post reports that as
// -1, while a transaction reports 0, the value that also means not committed.
TEST_F(RecordedPost, UnknownKindRunsNothing)
{
    TNudInfoBase unknown("t_ledger", 5);
    unknown.UpdateValues().Add("Qty", 1);
    EXPECT_EQ(Nud_Post(unknown), -1);

    // Nothing of a list holding one is compiled or run.
    TNUDInfoList list;
    // The good insert stands before the unknown kind on purpose. If kinds were checked while
    // compiling, it would already have a GUID by the time the list is refused, and the check for
    // an empty Name would fail.
    list.Add(newRow(QString(), "C08").release());
    list.Add(new TNudInfoBase("t_ledger", 7));
    EXPECT_EQ(Nud_TransactionExec(list), 0);
    EXPECT_TRUE(list.GetItem(0)->GetName().isEmpty());
    EXPECT_EQ(recorder->Calls, 0);
}

TEST_F(RecordedPost, InsertColumnsStartWithTheId)
{
    const auto d = newRow(QString(), "C08");
    // The 1 comes from the recorder and is passed through unchanged; what this test really checks
    // is the generated Name and the column order in the recorded text.
    EXPECT_EQ(Nud_Post(*d), 1);
    EXPECT_TRUE(BracedGuid.match(d->GetName()).hasMatch()) << d->GetName().toStdString();
    EXPECT_TRUE(recorder->LastSql.contains("(ID,Code,Topic) values (:ID,:Code,:Topic)"))
        << recorder->LastSql.toStdString();
}

TEST(NoSession, EveryCallRaisesWithoutAnExecutor)
{
    // A dialect is needed although nothing runs: writes are compiled first and the executor is
    // asked for afterwards, so the expected code 1 must come from that later step.
    mhtest::TDialectScope session(dbtLocal, PageRows);
    mhtest::TExecScope none(nullptr);
    // Held as functions so that each call builds its own description and one failure does not keep
    // the others from being tried.
    const std::vector<std::pair<const char *, std::function<void()>>> calls = {
        {"Nud_Post", [] { Nud_Post(*updateWhereId("l01", "Qty", 1)); }},
        {"Nud_TransactionExec",
         [] {
             TNUDInfoList list;
             list.Add(deleteWhere("ID", "l01").release());
             Nud_TransactionExec(list);
         }},
        {"Rc_GetCDSData",
         [] {
             QVariant data;
             TRcFilter filter("t_ledger");
             Rc_GetCDSData(data, filter);
         }},
    };
    for (const auto &[name, call] : calls) {
        try {
            call();
            ADD_FAILURE() << name << " ran without an executor";
        } catch (const TMhRegError &e) {
            EXPECT_EQ(e.Code(), 1) << name;
        }
    }
}

namespace
{

// SetUp drops and refills t_ledger before each test, so a test may write freely without affecting
// the next one.
class NudPost : public TLedgerFixture<TBackend>
{
protected:
    TBackend Backend() const override { return GetParam(); }

    // The value of one column of the row with this ID, read through the ledger.
    QString Column(const QString &id, const QString &column)
    {
        TRcFilter filter("t_ledger");
        // Page -1 turns paging off, so the page size of the session plays no part in the lookup.
        filter.SetPageIndex(-1);
        filter.Filters().AddStrItem("ID", 2, id, 0);
        filter.SelectFields().Add(column, QString(), 0);
        QVariant data;
        Rc_GetCDSData(data, filter);
        // One row with one field gives just the cell's text: "-" for NULL, and an empty string
        // when no row has this ID.
        return RowsText(data);
    }
};

} // namespace

TEST_P(NudPost, InsertWithoutNameGetsABracedGuidTheCallerReadsBack)
{
    const auto d = newRow(QString(), "C08", 4, "N");
    ASSERT_EQ(Nud_Post(*d), 1);
    const QString id = d->GetName();
    EXPECT_TRUE(BracedGuid.match(id).hasMatch()) << id.toStdString();
    // After a successful post the ID stays at the front of the values, unlike after a failed
    // compile. That is why the second post below is refused.
    EXPECT_EQ(d->InsertValues().GetItem(0)->Name(), "ID");
    EXPECT_EQ(Column(id, "Code"), "C08");

    // Posting it again is refused: its values now hold the ID.
    const QString before = Snapshot();
    EXPECT_THROW(Nud_Post(*d), TMhRegError);
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(NudPost, InsertWithNameWritesThatId)
{
    // A given Name is taken as the ID without being checked for GUID form, which lets the tests
    // use short readable keys such as {N1}.
    const auto d = newRow("{N1}", "C08");
    ASSERT_EQ(Nud_Post(*d), 1);
    EXPECT_EQ(d->GetName(), "{N1}");
    EXPECT_EQ(Column("{N1}", "Topic"), "tC08");
}

namespace
{

// One post and what it must do to the fixture: rows replaced (an empty new row for a deleted one).
struct TPostCase {
    const char *Name;
    // A factory rather than a description: both backends use the same case, and posting an insert
    // changes its description, so each run needs a new one. A unique_ptr member would also make
    // the case impossible to copy as a test parameter.
    std::function<std::unique_ptr<TNudInfoBase>()> Make;
    // The number of rows matched, or the raised code with a minus sign, which cannot be mistaken
    // for a row count.
    int Result;
    QList<std::pair<QString, QString>> Changes;
    // GoogleTest finds this through argument-dependent lookup and prints the name in its messages
    // instead of the raw bytes of the case.
    friend void PrintTo(const TPostCase &c, std::ostream *os) { *os << c.Name; }
};

std::vector<TPostCase> postCases()
{
    // Written exactly as Snapshot prints them, since the changes are found by comparing whole
    // rows.
    const QString l01 = "l01:C01:alpha:5:A", l02 = "l02:C02:beta:3:A";
    return {
        {"update_one_row", [] { return updateWhereId("l01", "Qty", 50); }, 1, {{l01, "l01:C01:alpha:50:A"}}},
        // a matched row counts even when nothing changes
        {"update_same_value", [] { return updateWhereId("l01", "Qty", 5); }, 1, {}},
        {"update_no_row", [] { return updateWhereId("nope", "Qty", 50); }, 0, {}},
        // an editor's cleared date writes NULL instead of keeping the old value
        {"update_cleared_date",
         [] { return updateWhereId("l01", "Topic", QDateTime()); },
         1,
         {{l01, "l01:C01:-:5:A"}}},
        {"update_expression",
         [] {
             auto d = std::make_unique<TUpdateInfoBase>("t_ledger");
             // Evaluated for each matching row: l01 goes from 5 to 6 and l02 from 3 to 4, so the
             // post reports 2.
             d->UpdateValues().Add("Qty", "Qty + 1", 1);
             d->Where().Filters().AddStrItem("Kind", 2, "A", 0);
             return std::unique_ptr<TNudInfoBase>(std::move(d));
         },
         2,
         {{l01, "l01:C01:alpha:6:A"}, {l02, "l02:C02:beta:4:A"}}},
        {"update_failing", [] { return updateWhereId("l01", "NoSuch", 1); }, -302, {}},
        {"delete_no_row", [] { return deleteWhere("ID", "nope"); }, 0, {}},
        {"delete_two_rows", [] { return deleteWhere("Kind", "A"); }, 2, {{l01, ""}, {l02, ""}}},
        {"insert_duplicate_id", [] { return newRow("l01", "C08"); }, -302, {}},
    };
}

// Edits rows in place without sorting again. This holds as long as a change keeps the leading ID,
// as the cases here do: l01 with quantity 50 still stands before l02.
QString applied(const QString &snapshot, const QList<std::pair<QString, QString>> &changes)
{
    QStringList rows = snapshot.split(' ');
    for (const auto &[from, to] : changes) {
        const qsizetype i = rows.indexOf(from);
        // The returned text can never equal a real snapshot, so a mistyped row in the table fails
        // the comparison and names itself.
        if (i < 0)
            return "missing fixture row " + from;
        if (to.isEmpty())
            rows.removeAt(i);
        else
            rows[i] = to;
    }
    return rows.join(' ');
}

class PostResult : public TLedgerFixture<std::tuple<TBackend, TPostCase>>
{
protected:
    TBackend Backend() const override { return std::get<0>(GetParam()); }
};

} // namespace

TEST_P(PostResult, ReportsTheRowsMatched)
{
    const TPostCase &c = std::get<1>(GetParam());
    const QString before = Snapshot();
    // A write the database refuses raises with its reason: -302 in the table.
    int result = 0;
    // Both outcomes are folded into one number, so duplicate_id becomes -302 and a refused write
    // goes through the same snapshot comparison as a successful one.
    try {
        result = Nud_Post(*c.Make());
    } catch (const TMhRegError &e) {
        EXPECT_FALSE(e.Message().isEmpty());
        result = -e.Code();
    }
    EXPECT_EQ(result, c.Result);
    EXPECT_EQ(Snapshot(), applied(before, c.Changes));
}

TEST_P(NudPost, BatchRunsInListOrderAndCommits)
{
    TNUDInfoList list;
    list.Add(newRow("{N1}", "C08", 1, "N").release());
    list.Add(newRow("{N2}", "C09", 1, "N").release());
    list.Add(updateWhereId("{N1}", "Qty", 2).release());
    auto remove = std::make_unique<TDeleteInfoBase>("t_ledger");
    remove->Where().Filters().AddNumItem("Qty", 2, 1, 0);
    // The fixture row l07 also has quantity 1 but no kind; this second condition keeps it, leaving
    // {N2} as the one row deleted.
    remove->Where().Filters().AddStrItem("Kind", 2, "N", 0);
    list.Add(remove.release());
    list.Add(newRow(QString(), "C10").release());

    const QString before = Snapshot();
    ASSERT_EQ(Nud_TransactionExec(list), 1);
    // Only insert, insert, update, delete in that order leaves N1 updated and N2 gone.
    const QString guid = list.GetItem(4)->GetName();
    ASSERT_TRUE(BracedGuid.match(guid).hasMatch()) << guid.toStdString();
    QStringList expected = before.split(' ');
    expected << "{N1}:C08:tC08:2:N" << guid + ":C10:tC10:-:-";
    // The GUID row was appended last but sorts before {N1}, because a hex digit after the brace
    // comes before N. Sorting brings the list into Snapshot's order.
    expected.sort();
    EXPECT_EQ(Snapshot(), expected.join(' '));
}

// Insert or update on the key: a new ID makes its row, a known one takes the update expressions; both in
// one transaction, and an expression-less update value is refused before anything runs.
TEST_P(NudPost, UpsertInsertsANewKeyAndUpdatesAKnownOne)
{
    // The insert values serve a new key and the update expression a known one, so the same
    // quantity is either stored or added.
    const auto upsert = [](const QString &id, int qty) {
        auto d = std::make_unique<TUpsertInfoBase>("t_ledger", QStringList{"ID"});
        d->SetName(id);
        d->InsertValues().Add("Code", "C20");
        d->InsertValues().Add("Qty", qty);
        d->UpdateValues().Add("Qty", "Qty + " + QString::number(qty), 1);
        return d;
    };
    const QString before = Snapshot();
    TNUDInfoList list;
    list.Add(upsert("l01", 4).release());
    list.Add(upsert("{U1}", 6).release());
    // Sees the row inserted by the statement before it in the same transaction: 6 is stored first,
    // then 1 is added, giving 7. For l01 the sum is 5 + 4 = 9.
    list.Add(upsert("{U1}", 1).release());
    ASSERT_EQ(Nud_TransactionExec(list), 1);
    QString expected = before;
    // Code stays C01 although the description carries C20, because insert values are not applied
    // to a row that exists.
    expected.replace("l01:C01:alpha:5:A", "l01:C01:alpha:9:A");
    QStringList rows = expected.split(' ');
    rows << "{U1}:C20:-:7:-";
    rows.sort();
    EXPECT_EQ(Snapshot(), rows.join(' '));

    auto plain = upsert("{U2}", 1);
    plain->UpdateValues().GetItem(0)->SetIsExpression(0);
    EXPECT_THROW(Nud_Post(*plain), TMhRegError);
    EXPECT_EQ(Snapshot(), rows.join(' '));
}

INSTANTIATE_TEST_SUITE_P(Backends, NudPost, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         backendName);
// Nine cases on two backends give 18 tests with names such as sqlite_update_one_row. GoogleTest
// requires these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Posts, PostResult,
                         ::testing::Combine(::testing::Values(TBackend::Sqlite, TBackend::Maria),
                                            ::testing::ValuesIn(postCases())),
                         caseName<TPostCase>);

namespace
{

// The post that spoils a batch, and how the batch reports it: a raised code, or the result when none.
struct TFailCase {
    const char *Name;
    // Returns a raw pointer because the result goes straight into the list.
    std::function<TNudInfoBase *()> Make;
    int Code;
    friend void PrintTo(const TFailCase &c, std::ostream *os) { *os << c.Name; }
};

// The cases fail at different stages: the unknown kind before compiling, the ID among the values
// while compiling, and the duplicate key and the unknown column only in the database, after
// earlier statements of the transaction have run.
std::vector<TFailCase> failCases()
{
    return {
        {"duplicate_key", [] { return newRow("l03", "C08").release(); }, 302},
        {"unknown_column", [] { return updateWhereId("l04", "NoSuch", 1).release(); }, 302},
        {"id_in_values", [] { return withIdValue("id", "{N3}").release(); }, 305},
        {"unknown_kind", [] { return new TNudInfoBase("t_ledger", 7); }, 0},
    };
}

class FailingBatch : public TLedgerFixture<std::tuple<TBackend, TFailCase>>
{
protected:
    TBackend Backend() const override { return std::get<0>(GetParam()); }
};

} // namespace

TEST_P(FailingBatch, WritesNothing)
{
    const TFailCase &c = std::get<1>(GetParam());
    TNUDInfoList list;
    list.Add(newRow("{N1}", "C08").release());
    list.Add(updateWhereId("l01", "Qty", 50).release());
    // The spoiling post sits third, so there are two good writes that may need rolling back and
    // one after it that must not take effect.
    list.Add(c.Make());
    list.Add(deleteWhere("ID", "l02").release());

    const QString before = Snapshot();
    if (c.Code == 0) {
        EXPECT_EQ(Nud_TransactionExec(list), 0);
    } else {
        try {
            Nud_TransactionExec(list);
            ADD_FAILURE() << "the batch was committed";
        } catch (const TMhRegError &e) {
            EXPECT_EQ(e.Code(), c.Code);
        }
    }
    // One comparison covers all three good posts: {N1} is absent, l01 still has quantity 5 and l02
    // still exists.
    EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Posts, FailingBatch,
                         ::testing::Combine(::testing::Values(TBackend::Sqlite, TBackend::Maria),
                                            ::testing::ValuesIn(failCases())),
                         caseName<TFailCase>);
