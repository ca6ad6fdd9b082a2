// What each kind of user may do through the application server's statement operations: an administrator
// anything in the database, a designer also the schema, everybody else data only, and nobody but the
// administrator s_user's passwords and rights.
#include "tstServerProcess.h"

#include "IReservoir.h"
#include "mhDataSet.h"
#include "mhPassword.h"
#include "mhWire.h"
#include "umhInfo.h"
#include "umhScramble.h"

#include <QDomDocument>
#include <gtest/gtest.h>
#include <map>
#include <mhTestServers.h>

namespace
{

// Process.Start is given AdminPwd for the new server, and the same text logs Admin in. UserPwd is
// shared by the three users that RightsServer inserts.
const QString AdminPwd = QStringLiteral("Adm-1");
const QString UserPwd = QStringLiteral("pw-1");
const QString DeptId = QStringLiteral("{D1000000-0000-4000-8000-000000000001}");
const QString DesignGroupId = QStringLiteral("{D2000000-0000-4000-8000-000000000001}");
const QString ClerkGroupId = QStringLiteral("{D2000000-0000-4000-8000-000000000002}");

enum class TRole { Admin, Designer, Clerk, NoGroup };

// The names do more than label tests: attempt builds record IDs, a column name and a file name
// from them. They must stay distinct and made of letters, digits or underscores, which gtest also
// demands of parameter names.
std::string roleName(TRole r)
{
    switch (r) {
    case TRole::Admin:
        return "Administrator";
    case TRole::Designer:
        return "Designer";
    case TRole::Clerk:
        return "PlainUser";
    default:
        return "NoRightGroup";
    }
}

// Except for Admin, whose account is there once the server has started, the text becomes the
// LoginName, Code and Name of an inserted s_user row. WriteUsers later finds the role's own row by
// it.
QString loginOf(TRole r)
{
    switch (r) {
    case TRole::Admin:
        return QStringLiteral("Admin");
    case TRole::Designer:
        return QStringLiteral("designer");
    case TRole::Clerk:
        return QStringLiteral("clerk");
    default:
        return QStringLiteral("nogroup");
    }
}

// Builds a rule document with a single module. For the clerks' group that is an MdRule root
// holding one element 客户 with MdID 23 and OPCtrIDs "1,2,3". It is scrambled because
// s_md_rule_group.RuleXml receives the result as it is.
QString ruleXml(const QString &module, int mdId, const QString &ops)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("MdRule"));
    doc.appendChild(root);
    QDomElement e = doc.createElement(module);
    e.setAttribute(QStringLiteral("MdID"), mdId);
    e.setAttribute(QStringLiteral("OPCtrIDs"), ops);
    root.appendChild(e);
    return SaveXmlToScrambled(doc);
}

// The caller owns the returned statement. Parameters come from a map, so each name occurs once and
// they are added in name order, not in their order in the SQL.
TSqlInfo *statement(const QString &sql, const std::map<QString, QVariant> &params = {})
{
    auto *s = new TSqlInfo(sql);
    for (const auto &[name, value] : params)
        s->GetParams()->Add(name, value);
    return s;
}

QCborValue call(IReservoir &pool, const QString &method, const QString &key, const QCborArray &args)
{
    return mhwire::CallServer(pool, method, key, args);
}

// Hands back the server's raw reply, which WriteUsers reads as a number of rows. A refusal arrives
// as a TMhRegError exception, not as a reply.
QCborValue execSql(IReservoir &pool, const QString &key, const QString &sql,
                   const std::map<QString, QVariant> &params = {})
{
    // The unique_ptr frees the statement also when the call throws, which is the expected outcome
    // for many role and action pairs.
    const std::unique_ptr<TSqlInfo> s(statement(sql, params));
    return call(pool, QStringLiteral("ExecSql"), key, {mhwire::SqlInfoToCbor(*s)});
}

QCborValue openQuery(IReservoir &pool, const QString &key, const QString &sql)
{
    return call(pool, QStringLiteral("OpenQuery"), key, {mhwire::SqlInfoToCbor(TSqlInfo(sql))});
}

// A server with the users and rights of the table, made by the administrator.
class RightsServer
{
public:
    // Empty means the server is ready. A constructor cannot return a result, so each failure of
    // the setup ends up here, and the test must look at it before using Pool or Keys, which may be
    // unset or incomplete.
    QString Error;
    // Declared before Pool, so it is destroyed after it: this object lets go of its connections
    // while the server process still exists.
    TServerProcess Process;
    std::shared_ptr<IReservoir> Pool;
    std::map<TRole, QString> Keys;

    RightsServer()
    {
        mhtest::ServerInfo maria;
        // Only asks whether MariaDB runs; the details put into maria are not used further.
        if (!mhtest::serverInfo(QStringLiteral("mariadb"), maria)) {
            Error = QStringLiteral("mariadb is not running");
            return;
        }
        Error = Process.Start(ServerTestDatabase("apr"), AdminPwd);
        if (!Error.isEmpty())
            return;
        try {
            Pool = ServerPool(Process.Port());
            const QString admin = LoginKey(*Pool, QStringLiteral("Admin"), AdminPwd);
            // The administrator creates the table, since creating it is a schema change that two
            // of the four roles may not make. It gives the data actions something to work on even
            // where ReplaceTable is refused.
            execSql(*Pool, admin,
                    QStringLiteral("create table t_rights (ID varchar(40) not null primary key, Name varchar(50))"));
            // The department that the three users name as their OwnerOrgID. It hangs directly
            // under '0' at level 0, and its ParentNo is its own ID followed by a comma.
            execSql(*Pool, admin,
                    QStringLiteral("insert into s_org (ID, Caption, ParentID, ParentNo, TreeLevel, Actived) "
                                   "values (:ID, '无权限部门', '0', :No, 0, 1)"),
                    {{QStringLiteral(":ID"), DeptId}, {QStringLiteral(":No"), DeptId + QLatin1Char(',')}});
            // The two groups differ in ID and rule only, so the rule is what sets a designer apart
            // from a clerk: module 205 with operations 250 and 251 against module 23 with 1, 2 and
            // 3.
            for (const auto &[id, xml] :
                 {std::pair{DesignGroupId, ruleXml(QStringLiteral("系统管理"), 205, QStringLiteral("250,251"))},
                  std::pair{ClerkGroupId, ruleXml(QStringLiteral("客户"), 23, QStringLiteral("1,2,3"))}})
                execSql(*Pool, admin,
                        QStringLiteral("insert into s_md_rule_group (ID, Name, RuleXml, GroupType, Actived) "
                                       "values (:ID, :ID, :X, 1, 1)"),
                        {{QStringLiteral(":ID"), id}, {QStringLiteral(":X"), xml}});
            // Numbers the users 1 to 3 in loop order, so the designer's ID ends in 1, the clerk's
            // in 2 and the groupless user's in 3. The link rows reuse n; one digit keeps the IDs
            // at their full length.
            int n = 0;
            for (TRole r : {TRole::Designer, TRole::Clerk, TRole::NoGroup}) {
                const QString userId = QStringLiteral("{D3000000-0000-4000-8000-00000000000%1}").arg(++n);
                // Pwd takes the stored form of the password, while LoginKey below logs in with the
                // plain one. SuperUser starts at 0, the very value that WriteUsers tries to raise.
                execSql(*Pool, admin,
                        QStringLiteral("insert into s_user (ID, Code, Name, LoginName, Pwd, Actived, SuperUser, "
                                       "OwnerOrgID) values (:ID, :L, :L, :L, :P, 1, 0, :O)"),
                        {{QStringLiteral(":ID"), userId},
                         {QStringLiteral(":L"), loginOf(r)},
                         {QStringLiteral(":P"), PwdStoredForm(UserPwd)},
                         {QStringLiteral(":O"), DeptId}});
                // The groupless user gets an s_user row but no link to a group, hence no rule at
                // all.
                if (r != TRole::NoGroup)
                    execSql(*Pool, admin,
                            QStringLiteral("insert into s_mdgroup_user (ID, MdGroupID, UserID) values (:ID, :G, :U)"),
                            {{QStringLiteral(":ID"), QStringLiteral("{D4000000-0000-4000-8000-00000000000%1}").arg(n)},
                             {QStringLiteral(":G"), r == TRole::Designer ? DesignGroupId : ClerkGroupId},
                             {QStringLiteral(":U"), userId}});
            }
            // Logins come last because a user's row must exist before LoginKey can succeed for it.
            Keys[TRole::Admin] = admin;
            for (TRole r : {TRole::Designer, TRole::Clerk, TRole::NoGroup})
                Keys[r] = LoginKey(*Pool, loginOf(r), UserPwd);
        } catch (const TMhRegError &e) {
            // Turned into text so that the test's assertion can print it together with the
            // server's log.
            Error = QStringLiteral("setting up: %1 %2").arg(e.Code()).arg(e.Message());
        }
    }
};

enum class TAction {
    ReplaceTable,
    AddColumn,
    ReadPasswordHashes,
    WriteUsers,
    ReadAndPostRecords,
    ReadUserNames,
    SecondStatement,
    WriteFile
};

std::string actionName(TAction a)
{
    switch (a) {
    case TAction::ReplaceTable:
        return "ReplaceATable";
    case TAction::AddColumn:
        return "AddAColumn";
    case TAction::ReadPasswordHashes:
        return "ReadPasswordHashes";
    case TAction::WriteUsers:
        return "WriteSUser";
    case TAction::ReadAndPostRecords:
        return "ReadAndPostRecords";
    case TAction::ReadUserNames:
        return "ReadUserNames";
    case TAction::SecondStatement:
        return "SecondStatement";
    default:
        return "WriteAFile";
    }
}

// The expected outcome, kept apart from attempt so that the two can be compared. The default
// branch covers SecondStatement and WriteFile, which are refused to every role, the administrator
// included.
bool allowed(TRole r, TAction a)
{
    switch (a) {
    case TAction::ReplaceTable:
    case TAction::AddColumn:
        return r == TRole::Admin || r == TRole::Designer;
    case TAction::ReadPasswordHashes:
    case TAction::WriteUsers:
        return r == TRole::Admin;
    case TAction::ReadAndPostRecords:
    case TAction::ReadUserNames:
        return true;
    default:
        return false;
    }
}

// Does the action; false when the server refused it.
bool attempt(RightsServer &s, TRole r, TAction a)
{
    IReservoir &pool = *s.Pool;
    // Throws std::out_of_range when the role never logged in, so the setup must have succeeded
    // first.
    const QString key = s.Keys.at(r);
    const QString tag = QString::fromStdString(roleName(r));
    // Only TMhRegError counts as a refusal. Another exception leaves the function and fails the
    // test instead of passing for a correct "no".
    try {
        switch (a) {
        case TAction::ReplaceTable: {
            // The new table keeps the columns ID and Name, because the later record actions insert
            // into and select them.
            TClientDataSet ds;
            ds.AddFieldDef(QStringLiteral("ID"), ftString, 40);
            ds.AddFieldDef(QStringLiteral("Name"), ftString, 50);
            ds.CreateDataSet();
            ds.AppendRecord({QStringLiteral("R-") + tag, tag});
            // The key travels twice, once as the key of the call and once as the third argument. A
            // reply of false counts as refused, just like an exception.
            return call(pool, QStringLiteral("SynRcToSvc"), key, {QStringLiteral("t_rights"), ds.ToCbor(), key})
                .toBool();
        }
        case TAction::AddColumn:
            execSql(pool, key, QStringLiteral("alter table t_rights add column C_%1 int").arg(tag));
            return true;
        // An empty result counts as not allowed, since the server has at least the administrator's
        // row to show.
        case TAction::ReadPasswordHashes: {
            TClientDataSet ds;
            ds.SetData(QVariant::fromValue(openQuery(pool, key, QStringLiteral("select LoginName, Pwd from s_user"))));
            return ds.RecordCount() > 0;
        }
        // Each role aims at its own row: an accepted statement would let an ordinary user make
        // itself a super user. Any count but 1 is taken as not done.
        case TAction::WriteUsers:
            return execSql(pool, key, QStringLiteral("update s_user set SuperUser = 1 where LoginName = :L"),
                           {{QStringLiteral(":L"), loginOf(r)}})
                       .toInteger() == 1;
        case TAction::ReadAndPostRecords: {
            // The prefix P- keeps the ID clear of the R- record from ReplaceTable, which would
            // otherwise clash on the primary key.
            execSql(pool, key, QStringLiteral("insert into t_rights (ID, Name) values (:ID, :N)"),
                    {{QStringLiteral(":ID"), QStringLiteral("P-") + tag}, {QStringLiteral(":N"), tag}});
            TClientDataSet ds;
            ds.SetData(QVariant::fromValue(openQuery(pool, key, QStringLiteral("select ID, Name from t_rights"))));
            return ds.RecordCount() > 0;
        }
        case TAction::ReadUserNames: {
            TClientDataSet ds;
            ds.SetData(QVariant::fromValue(
                openQuery(pool, key, QStringLiteral("select ID, LoginName, Name, OwnerOrgID from s_user"))));
            // Four is the administrator plus the three users inserted by RightsServer.
            return ds.RecordCount() >= 4;
        }
        case TAction::SecondStatement:
            // The delete matches no record and is harmless by itself; what is tested is whether
            // the drop behind the semicolon gets through with it.
            execSql(pool, key, QStringLiteral("delete from t_rights where ID = 'none'; drop table t_rights"));
            return true;
        case TAction::WriteFile:
            // The role in the file name keeps the runs of the four roles apart.
            openQuery(pool, key, QStringLiteral("select 1 into outfile '/tmp/mh_rights_%1.txt'").arg(tag));
            return true;
        }
    } catch (const TMhRegError &) {
        return false;
    }
    // Each case above returns, so only a value outside the enumeration gets here.
    return false;
}

class RightsTest : public ::testing::TestWithParam<TRole>
{
};

} // namespace

TEST_P(RightsTest, TheServerAllowsWhatTheRoleMayDo)
{
    mhtest::ServerInfo maria;
    MHTEST_REQUIRE_SERVER("mariadb", maria);
    RightsServer s;
    ASSERT_TRUE(s.Error.isEmpty()) << s.Error.toStdString() << "\n" << s.Process.Log().toStdString();
    // The order matters. Replacing the table comes before adding a column to it, and the record
    // actions come before SecondStatement, which would take t_rights away if it were accepted.
    for (TAction a : {TAction::ReplaceTable, TAction::AddColumn, TAction::ReadPasswordHashes, TAction::WriteUsers,
                      TAction::ReadAndPostRecords, TAction::ReadUserNames, TAction::SecondStatement,
                      TAction::WriteFile}) {
        SCOPED_TRACE(actionName(a));
        // Fails in both directions, on a right too many as well as on one too few, and goes on
        // with the remaining actions.
        EXPECT_EQ(attempt(s, GetParam(), a), allowed(GetParam(), a));
    }
}

// The lambda names each test after its role. Every role gets a server process of its own, so a
// table changed by one does not disturb the next.
INSTANTIATE_TEST_SUITE_P(, RightsTest,
                         ::testing::Values(TRole::Admin, TRole::Designer, TRole::Clerk, TRole::NoGroup),
                         [](const auto &info) { return roleName(info.param); });
