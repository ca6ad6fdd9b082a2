// corehub's session as the libraries below it reach it: registered once a start-up succeeds, the same
// objects as the exports hand out, and gone when a start-up gives the session up and fails.
#include "ISessionServices.h"
#include "TCorehub.h"
#include "TMdSheet.h"
#include "corehub.h"
#include "mhMsgBox.h"
#include "tstCorehubFixture.h"
#include "tstSheets.h"
#include "umhGlobalRoutines.h"
#include "umhInfo.h"

#include <gtest/gtest.h>
#include <optional>

using namespace corehubtest;
using namespace tstsheets;

namespace
{

// Follows one session through the registry that lower libraries use: absent before the first
// start-up, the same objects as the ag_ exports while it runs, kept over login and logout, and
// absent again after a failed start-up. The steps form a single test because each builds on the
// state left by the one before. Errors are turned into text by errorOf, so code and message are
// compared together.
QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const TMhRegError &e) {
        return QString::number(e.Code()) + " " + e.Message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    }
    return QStringLiteral("<no error>");
}

} // namespace

class HubServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        removeIniFiles();
        ASSERT_EQ(prepareDatabase(TBackend::Sqlite, {}), QString());
        // Answers Ok at once, since a real message box would wait for a user. The hook is global,
        // so TearDown has to take it out again.
        SetMsgBoxHook([](QWidget *, const QString &, const QString &, int, QMessageBox::StandardButtons) {
            return int(QMessageBox::Ok);
        });
        programDir.emplace(true, false);
    }

    void TearDown() override { SetMsgBoxHook(nullptr); }

    std::optional<TProgramDir> programDir;
    TWindowProbe window;
};

TEST_F(HubServicesTest, TheSessionIsRegisteredFromStartUpUntilAStartUpFails)
{
    const QString none = QStringLiteral("1 系统未初始化");
    // csLoaded holds only until a start-up runs, so an earlier test in the same process would
    // spoil the checks that follow.
    ASSERT_EQ(TCorehub::Instance().State(), TCorehub::csLoaded) << "run in a process of its own";
    EXPECT_EQ(SessionServicesOrNull(), nullptr);
    EXPECT_EQ(errorOf([] { LoadMdSheet(QStringLiteral("{S}")); }), none);

    ag_InitGlobal(&window, 1, 0);
    std::shared_ptr<ISessionServices> session = SessionServices();
    std::shared_ptr<IDBExec> exec;
    ag_DbExec(exec);
    std::shared_ptr<IReservoir> pool;
    ag_GetPool(pool);
    EXPECT_EQ(session->DbExec(), exec);
    EXPECT_EQ(session->Pool(), pool);
    EXPECT_EQ(session->LoginType(), 1);
    EXPECT_EQ(session->DBType(), dbtLocal);
    EXPECT_EQ(session->PageRowCount(), ag_PgRowCount());
    EXPECT_EQ(&session->AppIni(), ag_AppIni());
    EXPECT_EQ(session->MainWindow(), &window);
    const std::shared_ptr<IReservoir> another = session->CreateReservoir(1);
    // Fatal, because the pointer is dereferenced below.
    ASSERT_TRUE(another);
    EXPECT_NE(another, pool);
    EXPECT_EQ(another->GetDBType(), dbtLocal);

    ASSERT_TRUE(ag_Login("zhang", "旧密码1"));
    // A login must fill in the registered session and not put a new one in its place, or holders
    // of the old pointer would miss the user.
    EXPECT_EQ(SessionServices(), session);
    EXPECT_EQ(&session->CurrUser(), ag_CurrUser());
    EXPECT_EQ(session->CurrUser().ID, ZhangID);
    EXPECT_EQ(session->SystemModules(), *ag_SysMdStrm());
    EXPECT_FALSE(session->SystemModules().isEmpty());
    QDomElement module;
    ag_GetModuleXmlNd(module, Customers);
    EXPECT_EQ(session->ModuleXmlNd("{7d7ed0f7-4059-457e-a45c-5172ec78803a}"), module);

    // A logout leaves the database session of the start-up.
    EXPECT_EQ(ag_Logout(ag_CurrUser()->UserKey), 1);
    EXPECT_EQ(SessionServicesOrNull(), session);

    // The next start-up gives this session up first; when it fails, nothing is left registered.
    const QString db = mhhome::homePath("data/SingleDB.db");
    ASSERT_TRUE(QFile::remove(db));
    // A missing database file would simply be created. A folder of that name cannot be opened as
    // one, so the start-up is sure to fail.
    ASSERT_TRUE(QDir().mkpath(db));
    EXPECT_NE(errorOf([this] { ag_InitGlobal(&window, 1, 0); }), QStringLiteral("<no error>"));
    QDir().rmdir(db);
    // The test still holds session here, so a null result shows that the registration itself was
    // withdrawn, whoever keeps the object alive.
    EXPECT_EQ(SessionServicesOrNull(), nullptr);
    EXPECT_EQ(errorOf([] { SessionServices(); }), none);
    EXPECT_EQ(errorOf([] { LoadMdSheet(QStringLiteral("{S}")); }), none);
    session.reset();
}
