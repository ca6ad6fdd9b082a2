// The session routines reach the session only through the registered session services: without one they
// raise the same clear error, with one they use its executor and the user's modules.
#include "TFakeSession.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "tstBackendExec.h"
#include "uCodeRuleHd.h"
#include "umhDocRoutines.h"
#include "umhGlobalRoutines.h"
#include "umhInfo.h"

#include <QComboBox>
#include <functional>

namespace
{

// Pairs a routine with a name that serves both as the test's suffix and in failure output.
struct TCall {
    const char *Name;
    std::function<void()> Run;
};

void PrintTo(const TCall &c, std::ostream *os)
{
    *os << c.Name;
}

// The document is static because the returned element is only a handle into its tree and must not
// outlive it. Each call parses the rule again, so an earlier element should not be kept.
QDomElement serialRule()
{
    static QDomDocument doc;
    doc.setContent(
        QStringLiteral("<Rule GuidStr='{R}'><Part CodeRlType='流水号' GuidStr='{P}' NumLength='4'/>"
                       "</Rule>"));
    return doc.documentElement();
}

// Each entry calls one routine with plausible arguments. The lambdas run only inside the test,
// after the session has been cleared, so building this table needs no session.
const TCall NoSessionCalls[] = {
    {"LoadMdSheet", [] { LoadMdSheet(QStringLiteral("{S}")); }},
    {"GetSysSetValue",
     [] {
         QVariant value;
         GetSysSetValue(QStringLiteral("Option"), value);
     }},
    {"GetStockCounts",
     [] {
         double book = 0, storage = 0;
         GetStockCounts(QStringLiteral("{G}"), QStringLiteral("{W}"), book, storage);
     }},
    {"InsertMultiRltRow",
     [] { InsertMultiRltRow(QStringLiteral("{S}"), QStringLiteral("{M}"), QStringLiteral("{R}"), "{C}"); }},
    {"GetFileHandler",
     [] {
         std::shared_ptr<IFileHandle> handler;
         GetFileHandler(false, handler);
     }},
    {"GetCode",
     [] {
         QString code;
         TCodeRuleHd::GetCode(serialRule(), false, code);
     }},
};

} // namespace

TEST(SessionRegistry, WithoutASessionTheClearErrorIsRaised)
{
    // The registration is shared by the whole process, so it is cleared first in case an earlier
    // test left one.
    SetSessionServices(nullptr);
    // This accessor reports a missing session as null, whereas SessionServices() raises the error
    // checked below.
    EXPECT_EQ(SessionServicesOrNull(), nullptr);
    try {
        SessionServices();
        ADD_FAILURE() << "no error";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 1);
        EXPECT_EQ(e.Message(), QStringLiteral("系统未初始化"));
    }
}

TEST(SessionRegistry, TheLastRegistrationHoldsUntilCleared)
{
    const auto first = std::make_shared<TFakeSession>();
    const auto second = std::make_shared<TFakeSession>();
    SetSessionServices(first);
    EXPECT_EQ(SessionServices(), first);
    SetSessionServices(second);
    EXPECT_EQ(SessionServices(), second);
    // A count of 1 means that only the test's own pointer is left. A registry still holding the
    // replaced session would give 2.
    EXPECT_EQ(first.use_count(), 1) << "the registry let the earlier session go";
    SetSessionServices(nullptr);
    EXPECT_EQ(SessionServicesOrNull(), nullptr);
    EXPECT_EQ(second.use_count(), 1);
}

class NoSession : public ::testing::TestWithParam<TCall>
{
};

// The code and message must equal those of SessionServices() itself, so a routine may not fail
// earlier with an error of its own.
TEST_P(NoSession, RoutineRaisesTheClearError)
{
    SetSessionServices(nullptr);
    try {
        GetParam().Run();
        ADD_FAILURE() << "no error";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 1);
        EXPECT_EQ(e.Message(), QStringLiteral("系统未初始化"));
    }
}

// The names become part of the test names, so they must be unique and contain only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(, NoSession, ::testing::ValuesIn(NoSessionCalls),
                         [](const auto &info) { return std::string(info.param.Name); });

// The masters offered are the rows read through the session's executor that the session's user has a
// module for.
TEST(SessionRoutines, MastersComeFromTheSessionsExecutorAndTheUsersModules)
{
    std::shared_ptr<IReservoir> pool;
    std::shared_ptr<IDBExec> exec;
    MHTEST_BACKEND_EXEC(TBackend::Sqlite, pool, exec);
    // Three masters for the child {C}: {A} and {B} have relation type 2, {D} has type 1.
    for (const char *sql : {"CREATE TABLE s_mdsheet_rlt (mstmdid VARCHAR(38), MstMdCaption VARCHAR(50), "
                            "ChildMdId VARCHAR(38), RltType INTEGER)",
                            "INSERT INTO s_mdsheet_rlt VALUES ('{A}', '客户', '{C}', 2)",
                            "INSERT INTO s_mdsheet_rlt VALUES ('{B}', '供应商', '{C}', 2)",
                            "INSERT INTO s_mdsheet_rlt VALUES ('{D}', '产品', '{C}', 1)"})
        ASSERT_NE(exec->ExecSql(TSqlInfo(QString::fromUtf8(sql))), -1) << sql;

    TFakeSession &session = mhtest::fakeSession();
    // Lends the executor to the fake session for the length of this test.
    const mhtest::TExecScope execScope(exec);
    QDomDocument modules;
    modules.setContent(QStringLiteral("<Modules><M MDSheetID='{a}'/><M MDSheetID='{D}'/></Modules>"));
    // The keys are lower case while the table holds {A} and {D}, so the lookup must not depend on
    // case. The elements are handles into the local modules document.
    session.UserModules = {{QStringLiteral("{a}"), modules.documentElement().firstChildElement()},
                           {QStringLiteral("{d}"), modules.documentElement().lastChildElement()}};

    QComboBox masters;
    FillRltMasterSheets(QStringLiteral("{C}"), &masters);
    // The session object outlives this test, so the handles are dropped before their document
    // goes.
    session.UserModules.clear();
    // Only {A} is left: {B} has no module for the user, and {D} has one but is of relation type 1.
    ASSERT_EQ(masters.count(), 1);
    EXPECT_EQ(masters.itemData(0).toString(), QStringLiteral("{A}"));
    EXPECT_EQ(masters.itemText(0), QStringLiteral("客户"));

    // The database is still open here, so the error can only come from the missing session.
    SetSessionServices(nullptr);
    EXPECT_THROW(FillRltMasterSheets(QStringLiteral("{C}"), &masters), TMhRegError);
}
