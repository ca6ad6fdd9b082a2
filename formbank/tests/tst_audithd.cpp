// One audit step is one transaction: the events' posts, the s_audit row and the states of the record and
// its detail rows; a step starts from the state the record is stored in, or from none at all.
#include "TFakeSession.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "mhDataSet.h"
#include "mhModal.h"
#include "tstBackendExec.h"
#include "uAuditHd.h"
#include "ufrmAuditRemark.h"
#include "umhInfo.h"
#include "umhUtils.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace
{

const QString SheetID = QStringLiteral("{11111111-AAAA-4BBB-8CCC-000000000001}");
const QString BillID = QStringLiteral("{11111111-AAAA-4BBB-8CCC-000000000002}");

// One row of the step table: what is stored, what the form believes, the action, and what must be
// found afterwards. Keeping stored and from apart lets a case name both the text in the table and
// the number passed to DoAudit.
struct TStep {
    const char *name;
    QVariant stored; // AuditState before the step
    quint8 from;     // the state the form believes
    quint8 action;
    quint8 to;
    const char *text;
    const char *readOnly; // RcReadOnly / Protected after, "" when untouched (stored as 1/1)
    bool auditorSet;      // auditor and time stamped
    bool auditorCleared;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TStep.
// Without it a failing case is printed as raw bytes.
void PrintTo(const TStep &s, std::ostream *os)
{
    *os << s.name;
}

} // namespace

// Builds the tables anew for each test and supplies a bill with two detail rows. The parameter
// pairs an engine with a step, and SetUp uses just the engine.
class AuditStep : public ::testing::TestWithParam<std::tuple<TBackend, TStep>>
{
protected:
    void SetUp() override
    {
        MHTEST_BACKEND_EXEC(std::get<0>(GetParam()), pool, exec);
        dialect = std::make_unique<mhtest::TDialectScope>(dbTypeOf(std::get<0>(GetParam())), 20);
        execScope = std::make_unique<mhtest::TExecScope>(exec);
        // The handler takes the auditor and the creator of the audit row from the session, so
        // these two values reappear in the expected columns.
        mhtest::fakeSession().User.ID = QStringLiteral("{USER-1}");
        mhtest::fakeSession().User.Name = QStringLiteral("审核员");
        // The tables are dropped first because a database that persists between tests would still
        // hold the rows of the previous one. These statements report no useful row count, so any
        // result from 0 up counts as success.
        for (const char *sql :
             {"drop table if exists t_bill", "drop table if exists t_bill_dt", "drop table if exists s_audit",
              "create table t_bill (ID varchar(38) primary key, AuditState varchar(20), AuditUserID "
              "varchar(38), "
              "AuditUserIdValues varchar(50), AuditDateTime datetime, RcReadOnly int, Protected int)",
              "create table t_bill_dt (ID varchar(38) primary key, MstBillId varchar(38), AuditState "
              "varchar(20), "
              "AuditUserID varchar(38), AuditUserIdValues varchar(50), AuditDateTime datetime)",
              "create table s_audit (ID varchar(38) primary key, MstRcMdSheetID varchar(38), MstRCID "
              "varchar(38), "
              "RcRule int, AuditType varchar(20), Remark varchar(200), RcCreateUserId varchar(38), "
              "RcCreateUserIdValues varchar(50), CreateDate varchar(19))"})
            ASSERT_GE(exec->ExecSql(TSqlInfo(QString::fromLatin1(sql))), 0) << sql;
        sheet = std::make_unique<TMdSheet>(SheetID, "t_bill", QStringLiteral("单据"), QString());
    }

    // Stores the bill locked, both flags 1, so a step that unlocks it and a step that leaves the
    // flags alone give different results.
    void store(const QVariant &state, const QString &auditor = QString())
    {
        TSqlInfo s("insert into t_bill (ID, AuditState, AuditUserID, AuditDateTime, RcReadOnly, Protected) "
                   "values (:ID, :S, :U, :T, 1, 1)");
        s.GetParams()->Add(":ID", BillID);
        s.GetParams()->Add(":S", state);
        s.GetParams()->Add(":U", auditor);
        // The time goes with the auditor: both are set or the time is null, which gives un-audit
        // something to clear.
        s.GetParams()->Add(":T", auditor.isEmpty() ? QVariant() : QVariant("2024-01-02 03:04:05"));
        ASSERT_EQ(exec->ExecSql(s), 1);
        // The details start in the same state as the bill. There are two of them so that a step
        // that reached a single row would be noticed.
        for (const char *id : {"{D1}", "{D2}"}) {
            TSqlInfo d("insert into t_bill_dt (ID, MstBillId, AuditState) values (:ID, :M, :S)");
            d.GetParams()->Add(":ID", QString::fromLatin1(id));
            d.GetParams()->Add(":M", BillID);
            d.GetParams()->Add(":S", state);
            ASSERT_EQ(exec->ExecSql(d), 1);
        }
    }

    TClientDataSet query(const QString &sql)
    {
        QVariant data;
        exec->OpenQuery(TSqlInfo(sql), data);
        TClientDataSet ds;
        ds.SetData(data);
        return ds;
    }

    // With automatic 1 the step uses a fixed remark and opens no dialog; with 0 it asks through
    // the remark dialog. The handler gets a plain pointer to the fixture's sheet, so it must not
    // outlive the fixture.
    std::unique_ptr<TAuditHdBase> handler(quint8 automatic = 1)
    {
        return std::make_unique<TAuditHdBase>(sheet.get(), BillID, QStringLiteral("t_bill_dt"), automatic);
    }

    int audits() { return int(query("select count(*) as N from s_audit").FieldValue("N").toInt()); }
    QString stored() { return query("select AuditState from t_bill").AsString("AuditState"); }

    // Members are destroyed in reverse order, so the sheet and the two scopes go before the
    // executor, and the executor before the pool. Keep this order when adding members.
    std::shared_ptr<IReservoir> pool;
    std::shared_ptr<IDBExec> exec;
    std::unique_ptr<mhtest::TDialectScope> dialect;
    std::unique_ptr<mhtest::TExecScope> execScope;
    std::unique_ptr<TMdSheet> sheet;
};

TEST_P(AuditStep, MovesTheRecordItsDetailsAndLeavesOneAuditRow)
{
    const TStep c = std::get<1>(GetParam());
    // An old auditor is stored for the un-audit case, since clearing a column that was empty from
    // the start would prove nothing.
    store(c.stored, c.auditorCleared ? QStringLiteral("{OLD}") : QString());
    auto hd = handler();
    EXPECT_EQ(hd->DoAudit(c.action, c.from), c.to);

    const TClientDataSet bill = query("select * from t_bill");
    EXPECT_EQ(bill.AsString("AuditState"), QString::fromUtf8(c.text));
    // Tests the first character: an empty string means that the step leaves the flags alone, and
    // then the stored 1 is expected.
    if (*c.readOnly) {
        EXPECT_EQ(bill.AsString("RcReadOnly"), QString::fromLatin1(c.readOnly));
        EXPECT_EQ(bill.AsString("Protected"), QString::fromLatin1(c.readOnly));
    } else {
        EXPECT_EQ(bill.AsString("RcReadOnly"), "1");
        EXPECT_EQ(bill.AsString("Protected"), "1");
    }
    if (c.auditorSet) {
        EXPECT_EQ(bill.AsString("AuditUserID"), "{USER-1}");
        EXPECT_EQ(bill.AsString("AuditUserIdValues"), QStringLiteral("审核员"));
        EXPECT_FALSE(bill.IsNull("AuditDateTime"));
    }
    if (c.auditorCleared) {
        EXPECT_EQ(bill.AsString("AuditUserID"), "");
        EXPECT_TRUE(bill.IsNull("AuditDateTime"));
    }
    // Selects by the new state's text, so a count of 2 means that both details moved along with
    // the bill.
    const TClientDataSet details =
        query("select AuditState from t_bill_dt where AuditState = '" + QString::fromUtf8(c.text) + "'");
    EXPECT_EQ(details.RecordCount(), 2);
    const TClientDataSet audit = query("select * from s_audit");
    ASSERT_EQ(audit.RecordCount(), 1);
    QString actionText;
    AuditActionText(c.action, actionText);
    EXPECT_EQ(audit.AsString("AuditType"), actionText);
    EXPECT_EQ(audit.AsString("Remark"), QStringLiteral("系统自动审核"));
    EXPECT_EQ(audit.AsString("MstRCID"), BillID);
    EXPECT_EQ(audit.AsString("RcCreateUserIdValues"), QStringLiteral("审核员"));
    // 19 characters is the length of a date and time to the second, as in 2024-01-02 03:04:05, and
    // also the width of the column.
    EXPECT_EQ(audit.AsString("CreateDate").size(), 19);
}

// Two engines times six steps give twelve tests, with names such as sqlite_PassWaiting. GoogleTest
// accepts letters, digits and underscores in these names, so the step names must keep to them.
INSTANTIATE_TEST_SUITE_P(
    Steps, AuditStep,
    ::testing::Combine(
        ::testing::Values(TBackend::Sqlite, TBackend::Maria),
        ::testing::Values(
            TStep{"SubmitNew", QVariant(), 0, aaSubmit, 1, "等待审核", "1", false, false},
            TStep{"SubmitOverruled", QStringLiteral("驳回"), 4, aaSubmit, 1, "等待审核", "1", false, false},
            TStep{"PassWaiting", QStringLiteral("等待审核"), 1, aaPass, 3, "审核通过", "1", true, false},
            TStep{"PassInProgress", QStringLiteral("审核过程中"), 2, aaPass, 3, "审核通过", "1", true, false},
            TStep{"Overrule", QStringLiteral("等待审核"), 1, aaOverrule, 4, "驳回", "0", false, false},
            TStep{"UnAudit", QStringLiteral("审核通过"), 3, aaUnAudit, 1, "等待审核", "", false, true})),
    [](const auto &info) {
        return std::string(std::get<0>(info.param) == TBackend::Sqlite ? "sqlite_" : "mariadb_") +
               std::get<1>(info.param).name;
    });

// A suite of its own on the same fixture. Tests added to AuditStep would run once for each step of
// its table; here they run once per engine.
class AuditGuard : public AuditStep
{
};

TEST_P(AuditGuard, AFailingPostOfAnEventLeavesNothingOfTheStep)
{
    store(QStringLiteral("等待审核"));
    auto hd = handler();
    // The event runs inside the step and adds to the handler's posts, which are written together
    // with the step. An update of a missing table therefore makes the whole transaction fail.
    hd->OnPassed = [&](const QString &) {
        auto *broken = new TUpdateInfoBase("t_no_such_table");
        broken->UpdateValues().Add("X", 1);
        broken->Where().Filters().AddStrItem("ID", 2, BillID, 0);
        hd->Posts.Add(broken);
    };
    EXPECT_THROW(hd->DoAudit(aaPass, 1), TMhRegError);
    EXPECT_EQ(audits(), 0);
    EXPECT_EQ(stored(), QStringLiteral("等待审核"));
    // The posts are emptied after a failure as well, so another attempt with this handler does not
    // repeat them.
    EXPECT_EQ(hd->Posts.Count(), 0);
}

TEST_P(AuditGuard, ARefusedPassOrACancelledRemarkWritesNothing)
{
    store(QStringLiteral("等待审核"));
    auto hd = handler();
    // A refusal by the event is no error: DoAudit returns the state it was given, 1, and throws
    // nothing.
    hd->OnBeforePass = [](bool &allow) { allow = false; };
    EXPECT_EQ(hd->DoAudit(aaPass, 1), 1);
    EXPECT_EQ(audits(), 0);

    // Asks for the remark, so the rejected dialog is what stops this step. The same handler is
    // used again below to show that a cancelled step can be repeated.
    auto asking = handler(0);
    SetModalHook([](QDialog *) { return int(QDialog::Rejected); });
    EXPECT_EQ(asking->DoAudit(aaOverrule, 1), 1);
    EXPECT_EQ(audits(), 0);
    EXPECT_EQ(stored(), QStringLiteral("等待审核"));

    // OK without typing keeps the preset remark.
    SetModalHook([](QDialog *d) {
        EXPECT_EQ(qobject_cast<TfrmAuditRemark *>(d)->GetRemark(), QStringLiteral("(无)"));
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(asking->DoAudit(aaOverrule, 1), 4);
    // The hook is global and would answer the dialogs of later tests.
    SetModalHook(nullptr);
    EXPECT_EQ(query("select Remark from s_audit").AsString("Remark"), QStringLiteral("(无)"));
}

TEST_P(AuditGuard, TwoFormsPassingOneRecordApplyTheStepOnce)
{
    store(QStringLiteral("等待审核"));
    // Both handlers are told state 1, as two forms would be that opened the bill before either
    // passed it.
    auto first = handler();
    auto second = handler();
    int secondEffects = 0;
    // Counts how often the event runs and queues a visible change to the details, so the test can
    // tell an event that ran from a write that lasted.
    second->OnPassed = [&](const QString &) {
        ++secondEffects;
        auto *effect = new TUpdateInfoBase("t_bill_dt");
        effect->UpdateValues().Add("AuditUserIdValues", QStringLiteral("不该出现"));
        effect->Where().Filters().AddStrItem("MstBillId", 2, BillID, 0);
        second->Posts.Add(effect);
    };
    EXPECT_EQ(first->DoAudit(aaPass, 1), 3);
    // Caught by hand and not with EXPECT_THROW, because the code and the message are checked too.
    // ADD_FAILURE is reached when nothing is thrown.
    try {
        second->DoAudit(aaPass, 1);
        ADD_FAILURE() << "passed twice";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 302);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("已被其他用户修改"))) << e.what();
    }
    // The event did run, so the refusal comes later, when the step finds the stored state changed;
    // what the event had queued is given up with it.
    EXPECT_EQ(secondEffects, 1);
    EXPECT_EQ(audits(), 1);
    EXPECT_EQ(query("select count(*) as N from t_bill_dt where AuditUserIdValues = '不该出现'")
                  .FieldValue("N")
                  .toInt(),
              0);
    // A stale form that still believes the record unsubmitted cannot submit it again either.
    EXPECT_THROW(first->DoAudit(aaSubmit, 0), TMhRegError);
    // The handler was told state 0 while the bill is stored as passed, so the submit is refused
    // and must not turn the bill back to waiting.
    EXPECT_EQ(stored(), QStringLiteral("审核通过"));
}

// The step here is a filler that gives the fixture its parameter type; these tests and SetUp read
// just the engine from it.
INSTANTIATE_TEST_SUITE_P(
    Engines, AuditGuard,
    ::testing::Combine(::testing::Values(TBackend::Sqlite, TBackend::Maria),
                       ::testing::Values(TStep{"Guard", QVariant(), 0, 0, 0, "", "", false, false})),
    [](const auto &info) {
        return std::string(std::get<0>(info.param) == TBackend::Sqlite ? "sqlite" : "mariadb");
    });
