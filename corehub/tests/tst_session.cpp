// Login, current user, rights and password change, on the stand-alone SQLite file (login type 1) and on
// the harness's MariaDB (login type 3, settings from mhSvc.ini).
#include "TCorehub.h"
#include "corehub.h"
#include "mhDataSet.h"
#include "mhMsgBox.h"
#include "tstBoxes.h"
#include "tstCorehubFixture.h"
#include "tstSheets.h"
#include "umhInfo.h"

#include <gtest/gtest.h>
#include <optional>

using namespace corehubtest;
using namespace tstsheets;

// Runs each test on both backends, with the database prepared and the session initialised but
// nobody logged in.
class SessionTest : public ::testing::TestWithParam<TBackend>
{
protected:
    void SetUp() override
    {
        // The order matters: old settings go first, then the database is prepared, and the session
        // starts last, since it needs both.
        removeIniFiles();
        mhtest::ServerInfo maria;
        if (GetParam() == TBackend::Maria)
            MHTEST_REQUIRE_SERVER("mariadb", maria);
        ASSERT_EQ(prepareDatabase(GetParam(), maria), QString());
        tstboxes::KeepBoxTexts(boxes);
        useProgramDir(true);
    }

    void TearDown() override
    {
        // The hook goes before the fixture's members do, so no later message box can reach a list
        // that no longer exists.
        SetMsgBoxHook(nullptr);
        // The environment belongs to the whole process, so a value left by one test would change
        // the logins of the next.
        qunsetenv("MHTEST_RULES");
    }

    // Swaps the program directory and starts the session again on it, so a test can change its
    // mind about the business part after SetUp.
    void useProgramDir(bool business)
    {
        programDir.reset();
        programDir.emplace(business, false);
        init();
    }

    // Also called in the middle of a test to stand for a new program start, after which nobody is
    // logged in.
    void init() { ag_InitGlobal(&window, loginTypeOf(GetParam()), 0); }

    // Reads the column directly, past the login functions, so a test can see the form in which a
    // password is kept.
    QString storedPwd(const QString &userId)
    {
        std::shared_ptr<IDBExec> exec;
        ag_DbExec(exec);
        TSqlInfo sql("select Pwd from s_user where ID = :ID");
        sql.GetParams()->Add(":ID", userId);
        QVariant data;
        exec->OpenQuery(sql, data);
        TClientDataSet ds;
        ds.SetData(data);
        return ds.AsString("Pwd");
    }

    // Optional so that useProgramDir can replace the directory during a test.
    std::optional<TProgramDir> programDir;
    TWindowProbe window;
    QStringList boxes;
};

TEST_P(SessionTest, TheSessionFollowsItsLoginType)
{
    // The local session has login type 1 on database type 2, the server session login type 3 on
    // database type 1.
    const bool local = GetParam() == TBackend::Sqlite;
    EXPECT_EQ(ag_LoginType(), local ? 1 : 3);
    EXPECT_EQ(ag_DBType(), local ? 2 : 1);
    QString caption;
    ag_AppCaption(caption);
    EXPECT_EQ(caption, local ? "沐禾M5 CRM软件 单机版1.26" : "沐禾M5应用服务器");
    EXPECT_EQ(ag_AppIni()->FileName(), mhhome::homePath(local ? "mhClient.ini" : "mhSvc.ini"));
    std::shared_ptr<IDBExec> exec;
    ag_DbExec(exec);
    ASSERT_NE(exec, nullptr);
    // The absolute value accepts a server clock that is ahead or behind, by less than a minute.
    EXPECT_LT(qAbs(exec->GetServerTime().secsTo(QDateTime::currentDateTime())), 60);
}

TEST_P(SessionTest, EverySessionPagesByTheSettingOfItsKind)
{
    // The stand-alone session by the count of the options' stand-alone page, the server by the network one.
    const bool local = GetParam() == TBackend::Sqlite;
    // These are the values written as defaults for LcPageRowCount (80) and RmPageRowCount (50).
    EXPECT_EQ(ag_PgRowCount(), local ? 80 : 50);
    // Both keys get values that differ from each other and from the defaults, so reading the wrong
    // one shows: the local session must give 40 and the server 30.
    ag_AppIni()->WriteInteger("DataBase", "RmPageRowCount", 30);
    ag_AppIni()->WriteInteger("DataBase", "LcPageRowCount", 40);
    // The new counts are expected only after another start.
    init();
    EXPECT_EQ(ag_PgRowCount(), local ? 40 : 30);
    if (GetParam() == TBackend::Maria) {
        // A server ini without the key, as earlier builds wrote it.
        const QString file = ag_AppIni()->FileName();
        QFile ini(file);
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = ini.readAll().split('\n');
        ini.close();
        // Only this key's line goes. The version stamp stays, so the start has no reason to write
        // the defaults again and the 50 has to come from the reading side.
        lines.removeIf([](const QByteArray &l) { return l.startsWith("RmPageRowCount="); });
        // Truncation matters because the new text is shorter than the old; without it the end of
        // the old file would remain.
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(lines.join('\n'));
        ini.close();
        init();
        EXPECT_EQ(ag_PgRowCount(), 50);
    }
}

struct TLoginCase {
    const char *Name;
    const char *LoginName;
    const char *Pwd;
    bool Accepted;
};

TEST_P(SessionTest, OnlyTheRightPasswordOfAnActiveUserLogsIn)
{
    // The cases cover three states of the stored password: a hash, nothing at all and clear text.
    // The last must be refused even when the typed text equals it.
    const TLoginCase cases[] = {
        {"right password", "zhang", "旧密码1", true},
        {"wrong password", "zhang", "旧密码", false},
        {"empty password of a user with one", "zhang", "", false},
        {"empty initial password", "Admin", "", true},
        {"password for an empty one", "Admin", "x", false},
        {"no password stored, none typed", "blank", "", true},
        {"no password stored, one typed", "blank", "x", false},
        {"password stored in the clear is never accepted", "clear", "plain-text", false},
        {"inactive user", "li", "li-pass", false},
        {"user without a department", "orphan", "x", false},
        {"unknown user", "nobody", "", false},
        {"typed name as SQL", "' or '1'='1", "", false},
    };
    for (const TLoginCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh start for each case, so that a user accepted by an earlier one cannot fill the
        // record that a refusal must leave empty.
        init();
        EXPECT_EQ(ag_Login(c.LoginName, c.Pwd), c.Accepted);
        const TUserInfo *user = ag_CurrUser();
        if (c.Accepted) {
            EXPECT_EQ(user->LoginName, c.LoginName);
            EXPECT_EQ(user->Password, c.Pwd);
        } else {
            // Neither the refused user's row nor the typed password stays in the record.
            EXPECT_EQ(user->ID, "");
            EXPECT_EQ(user->Password, "");
        }
    }
    EXPECT_EQ(boxes, QStringList()) << "a local login shows no message of its own";
}

TEST_P(SessionTest, TheCurrentUserIsFilledFromTheUserAndItsDepartment)
{
    // The second of slack keeps the bound valid if LoginTime is held without its milliseconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(ag_Login("zhang", "旧密码1"));
    // Taken once and read again after the second login below, so the test also fails if the record
    // moves to another address.
    const TUserInfo *user = ag_CurrUser();
    EXPECT_EQ(user->ID, ZhangID);
    EXPECT_EQ(user->Name, "张三");
    EXPECT_EQ(user->LoginName, "zhang");
    EXPECT_EQ(user->OrgID, SalesOrgID);
    EXPECT_EQ(user->OrgName, "销售部");
    EXPECT_EQ(user->LoginType, loginTypeOf(GetParam()));
    EXPECT_EQ(user->UserKey, "");
    EXPECT_FALSE(user->SuperUser);
    EXPECT_TRUE(user->IsMsgItem);
    EXPECT_TRUE(user->IsSMSItem);
    EXPECT_EQ(user->SMSServer, "SN-7");
    EXPECT_EQ(user->LastProductWebVersion, "1.26");
    EXPECT_EQ(user->CustomerField.documentElement().firstChildElement("Mobile").attribute("ReadOnly"), "1");
    EXPECT_GE(user->LoginTime, before);
    EXPECT_LE(user->LoginTime, QDateTime::currentDateTime());

    ASSERT_TRUE(ag_Login("Admin", ""));
    EXPECT_EQ(user->ID, AdminId) << "a second login replaces the record in place";
    EXPECT_TRUE(user->SuperUser);
    EXPECT_EQ(user->OrgName, "总公司");
    // The first user had field settings and this one has none, so a null document shows that
    // nothing of the earlier login is left.
    EXPECT_TRUE(user->CustomerField.isNull());
}

TEST_P(SessionTest, RightsAndModulesComeFromTheRuleHandlerAfterTheUserIsKnown)
{
    ASSERT_TRUE(ag_Login("zhang", "旧密码1"));
    QString ids;
    ag_CurrUsQueryDepIds(ids);
    // The lists hold IDs in single quotes, separated by commas, as in 'M1','M2' below.
    EXPECT_EQ(ids, "'" + SalesOrgID + "'");
    ag_CurrUsQueryUserIds(ids);
    EXPECT_EQ(ids, "'" + ZhangID + "'");
    ag_CurrUsQueryStorageIds(ids);
    EXPECT_EQ(ids, "'{35AD2E17-6976-4882-9768-FD580881DF00}'");
    ag_CurrUsMgrDepIds(ids);
    EXPECT_EQ(ids, "'M1','M2'");
    // The documents are compared by content, not by pointer: here the user's modules equal those
    // of the system.
    EXPECT_EQ(*ag_CurrUsMdStrm(), *ag_SysMdStrm());

    // The first two entries are one ID in upper and lower case and must find the same module. An
    // unknown or empty ID must give a null element, not an error.
    const struct {
        const char *SheetId;
        const char *MdID; // nullptr: no element
    } lookups[] = {
        {"{7D7ED0F7-4059-457E-A45C-5172EC78803A}", "23"},
        {"{7d7ed0f7-4059-457e-a45c-5172ec78803a}", "23"},
        {"{C0C0C0C0-0000-4000-8000-000000000021}", "21"},
        {"{00000000-0000-0000-0000-000000000000}", nullptr},
        {"", nullptr},
    };
    for (const auto &l : lookups) {
        SCOPED_TRACE(l.SheetId);
        QDomElement node;
        // Declared inside the loop, so a lookup that finds nothing cannot pass on the element of
        // the previous one.
        ag_GetModuleXmlNd(node, l.SheetId);
        if (l.MdID)
            EXPECT_EQ(node.attribute("MdID"), l.MdID);
        else
            EXPECT_TRUE(node.isNull());
    }
}

TEST_P(SessionTest, WithoutBusinessTheUserHasNoModulesAndNoRights)
{
    useProgramDir(false);
    ASSERT_TRUE(ag_Login("zhang", "旧密码1"));
    // Starts non-empty, so the check proves that the call clears the text and does not merely
    // leave it alone.
    QString ids = "x";
    ag_CurrUsQueryDepIds(ids);
    EXPECT_EQ(ids, "");
    EXPECT_TRUE(ag_CurrUsMdStrm()->isEmpty());
    QDomElement node;
    ag_GetModuleXmlNd(node, Customers);
    EXPECT_TRUE(node.isNull());
}

// The row is damaged behind the session's back, after the start and before the login, so it is the
// login that meets the unreadable value.
TEST_P(SessionTest, DamagedCustomerFieldSettingsFailTheLoginAndSaySo)
{
    std::shared_ptr<IDBExec> exec;
    ag_DbExec(exec);
    TSqlInfo damage("update s_user set CustomerField = :F where ID = :ID");
    damage.GetParams()->Add(":F", "ZZ01");
    damage.GetParams()->Add(":ID", ZhangID);
    ASSERT_EQ(exec->ExecSql(damage), 1);

    try {
        ag_Login("zhang", "旧密码1");
        // ADD_FAILURE records the failure without leaving the test, so the check of the current
        // user still runs.
        ADD_FAILURE() << "a login with unreadable settings succeeded";
    } catch (const TMhRegError &e) {
        EXPECT_TRUE(e.Message().startsWith("用户[zhang]的客户字段设置已损坏，无法读取："))
            << e.Message().toStdString();
    }
    // The error arises while the user is being filled, and the record must not stay half filled.
    EXPECT_EQ(ag_CurrUser()->ID, "");
}

TEST_P(SessionTest, RulesThatCannotBeReadFailTheLogin)
{
    // Set after SetUp has started the session, so the start succeeds and only the login meets the
    // failing rules.
    qputenv("MHTEST_RULES", "fail");
    try {
        ag_Login("zhang", "旧密码1");
        ADD_FAILURE() << "a login without its rights succeeded";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Message(), "权限读取失败");
    }
    EXPECT_EQ(boxes, QStringList()) << "the program shows what a login raises";
    EXPECT_EQ(ag_CurrUser()->ID, "");
    // The old password is the right one, so the 0 can only come from the missing login.
    EXPECT_EQ(ag_ChangePwe("旧密码1", "新密码2"), 0) << "no user is logged in";
}

TEST_P(SessionTest, APasswordChangeIsVerifiedByANewLogin)
{
    ASSERT_TRUE(ag_Login("zhang", "旧密码1"));
    // The refused change comes first: it must leave the stored password alone, or the right old
    // password on the next line would fail.
    EXPECT_EQ(ag_ChangePwe("旧密码", "新密码2"), 0);
    EXPECT_EQ(ag_ChangePwe("旧密码1", "新密码2"), 1);
    // The session's copy has to follow the change, since the record keeps the password that was
    // typed.
    EXPECT_EQ(ag_CurrUser()->Password, "新密码2");
    const QString stored = storedPwd(ZhangID);
    // The prefix shows that an Argon2 hash is stored; the next check makes sure the typed text is
    // not kept beside it.
    EXPECT_TRUE(stored.startsWith("$argon2")) << stored.toStdString();
    EXPECT_FALSE(stored.contains("新密码2"));

    // Starting again drops the session's copy, so both logins are decided by what the database
    // holds.
    init();
    EXPECT_FALSE(ag_Login("zhang", "旧密码1"));
    EXPECT_TRUE(ag_Login("zhang", "新密码2"));
}

// Unlike ag_ChangePwe, this function is given the user's ID and needs no login. It returns 1 for a
// change and 0 for a refusal, whether the user is unknown or the old password does not fit.
TEST_P(SessionTest, TheServerSideChangeChecksTheStoredForm)
{
    const struct {
        const char *Name;
        QString UserId;
        const char *Old;
        const char *New;
        int Result;
        const char *LoginName; // the user whose new password logs in after a change
    } cases[] = {
        {"wrong old password", ZhangID, "x", "neu", 0, nullptr},
        {"no password stored yet", "{B1C2D3E4-0000-4000-8000-000000000004}", "", "neu", 1, "blank"},
        {"password stored in the clear", "{B1C2D3E4-0000-4000-8000-000000000003}", "plain-text", "neu", 0,
         nullptr},
        {"unknown user", "{00000000-0000-0000-0000-00000000AAAA}", "", "neu", 0, nullptr},
        {"right old password", ZhangID, "旧密码1", "neu", 1, "zhang"},
    };
    // The cases share one database, so the order counts: the wrong old password is tried on the
    // first user before the last case really changes it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ag_SvcIdalChangePwe(c.Old, c.New, c.UserId), c.Result);
        // Cases with a login name are the successful ones; a login with the new password proves
        // that the change reached the row.
        if (c.LoginName) {
            // Filled by the login below in place of the session's record, which the check after
            // the loop expects to be untouched.
            TUserInfo user;
            EXPECT_EQ(ag_SvcIdalLogin(c.LoginName, "neu", user), 1);
            EXPECT_EQ(user.ID, c.UserId);
        }
    }
    EXPECT_EQ(ag_CurrUser()->ID, "") << "the server side fills the caller's record only";
}

TEST_P(SessionTest, LogoutEndsTheLogin)
{
    ASSERT_TRUE(ag_Login("zhang", "旧密码1"));
    // A local user's key is empty, and the logout has to work with that.
    EXPECT_EQ(ag_Logout(ag_CurrUser()->UserKey), 1);
    // The state falls back to initialised, not further, so the login at the end succeeds without
    // another start.
    EXPECT_EQ(TCorehub::Instance().State(), TCorehub::csInitialised);
    EXPECT_EQ(ag_ChangePwe("旧密码1", "新密码2"), 0);
    EXPECT_TRUE(ag_Login("zhang", "旧密码1"));
}

INSTANTIATE_TEST_SUITE_P(Backends, SessionTest, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         backendName);
