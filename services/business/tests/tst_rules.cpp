// The user's rights against a small organisation on both engines: module and operation rights, query
// scopes, and which records each user sees, counts and groups through the query exports.
#include "TFakeSession.h"
#include "business.h"
#include "tablegate.h"
#include "tstBackendExec.h"
#include "tstSheets.h"
#include "uRuleHandler.h"

#include "mhDataSet.h"
#include "mhGbk.h"
#include "umhFilter.h"
#include "umhInfo.h"
#include "umhScramble.h"

#include <QDomDocument>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <tuple>

using namespace tstsheets;

// Stands outside the unnamed namespace because GoogleTest finds PrintTo in the namespace of the
// printed type. A failed comparison then shows the text and not a list of characters.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

static inline void PrintTo(TBackend backend, std::ostream *os)
{
    *os << (backend == TBackend::Sqlite ? "sqlite" : "mariadb");
}

namespace
{

// Pads the number to twelve decimal digits, so g(101) ends in 000000000101. The ids are all of the
// same length, and none can be part of another.
QString g(int n)
{
    return QString("{00000000-0000-0000-0000-%1}").arg(n, 12, 10, QChar('0'));
}

QString q(int n)
{
    return "'" + g(n) + "'";
}

// Departments: Root > Sales > East, Root > Support.
enum : int { Root = 1, Sales, East, Support };
// Each kind of id has its own hundred, so a user, a group and a storage never share a GUID and
// names() can translate a mixed text. Counting up from 101, Alice is 102 and Erin 105.
enum : int { Admin = 101, Alice, Bob, Carol, Erin, Dave, Frank };
enum : int { GroupA = 201, GroupB, GroupEast, GroupBad, GroupOff };
enum : int { Store0 = 301, Store1, Store2 };
enum : int { RecSheet = 401, OtherSheet };

const std::map<int, const char *> UserNames = {{Admin, "admin"}, {Alice, "alice"}, {Bob, "bob"},
                                               {Carol, "carol"}, {Erin, "erin"},   {Dave, "dave"},
                                               {Frank, "frank"}};
// Also the source of the rows in s_user: the map is walked in key order, which gives Admin serial
// 1 and Frank serial 7.
const std::map<int, int> UserOrg = {{Admin, Root}, {Alice, Sales},  {Bob, East},     {Carol, Support},
                                    {Erin, Sales}, {Dave, Support}, {Frank, Support}};

// What the system offers, and so the upper limit for the administrator. Module 5 only holds 10 and
// 20 and has no operations; 30 has no sheet; 1 is marked as default, which shows it to everyone
// here but grants users nothing.
QString systemModuleXml()
{
    return QString("<Modules>"
                   "<MdID_1 MdID=\"1\" DefMD=\"1\" OpCtr=\"1\"/>"
                   "<MdID_5 MdID=\"5\" OpCtr=\"\">"
                   "<MdID_10 MdID=\"10\" MDSheetID=\"%1\" OpCtr=\"1,2,3,4\"/>"
                   "<MdID_20 MdID=\"20\" MDSheetID=\"%2\" OpCtr=\"5,6\"/>"
                   "</MdID_5>"
                   "<MdID_30 MdID=\"30\" OpCtr=\"1\"/>"
                   "</Modules>")
        .arg(g(RecSheet), g(OtherSheet));
}

// Rule groups are stored in scrambled form, so the fixture has to write them the way LoadRules
// reads them.
QString scrambled(const QString &xml)
{
    QDomDocument doc;
    doc.setContent(xml);
    return SaveXmlToScrambled(doc);
}

// Module 10 (records) nested in 5, as the editor writes it.
QString ruleXml(const QString &module10Attrs, const QString &more = QString())
{
    // The attributes are pasted in as they are, so the caller passes complete ones with their
    // quotes. Further modules in "more" become siblings of module 10.
    return scrambled("<MdRule><MdID_5 MdID=\"5\"><MdID_10 MdID=\"10\" MDSheetID=\"" + g(RecSheet) + "\" " +
                     module10Attrs + "/>" + more + "</MdID_5></MdRule>");
}

// Records: owner, department, RcRule, ShareIDs.
struct TRec {
    const char *ID;
    int Owner;
    int Org;
    // Bits, as the expected lists show: 1 hides the record from everybody but its owner, 4 opens
    // it to the owner's department, 8 to all users. 2 opens it to nobody by itself. r10 has 3, so
    // bit 1 hides it even from the administrator.
    int Rule;
    // 0 stands for nobody and is stored as an empty list.
    int SharedWith;
};
const TRec Records[] = {
    {"r01", Alice, Sales, 1, 0},       {"r02", Bob, East, 1, 0}, {"r03", Carol, Support, 8, 0},
    {"r04", Carol, Support, 0, Alice}, {"r05", Bob, East, 4, 0}, {"r06", Erin, Sales, 4, 0},
    {"r07", Erin, Sales, 2, 0},        {"r08", Bob, East, 2, 0}, {"r09", Carol, Support, 2, 0},
    {"r10", Carol, Support, 3, 0},
};

// Not derived from a GoogleTest class, so it can be combined with fixtures of different parameter
// types; each of them calls SetUpDb from its own SetUp.
class TRulesFixture
{
protected:
    void SetUpDb(TBackend backend)
    {
        MHTEST_BACKEND_EXEC(backend, pool, exec);
        const quint8 dbType = dbTypeOf(backend);
        session = std::make_unique<mhtest::TDialectScope>(dbType, 50);
        execScope = std::make_unique<mhtest::TExecScope>(exec);
        mhtest::fakeSession().Modules = systemModuleXml().toUtf8();

        const QString engine = backend == TBackend::Maria ? " ENGINE=InnoDB" : "";
        // The text up to the first blank is the table name, which the DROP below cuts out. The
        // column order is binding, because insert() passes values by position.
        const QStringList tables = {
            "s_org (ID VARCHAR(38) PRIMARY KEY, Serial INTEGER, ParentNo TEXT, TreeLevel INTEGER, "
            "StorageIDs TEXT, OrgDefRuleGroupID VARCHAR(38), DepMgrIDs TEXT)",
            "s_user (ID VARCHAR(38) PRIMARY KEY, Serial INTEGER, OwnerOrgID VARCHAR(38))",
            "s_storage (ID VARCHAR(38) PRIMARY KEY, Serial INTEGER)",
            "s_md_rule_group (ID VARCHAR(38) PRIMARY KEY, RuleXml TEXT, GroupType INTEGER, ApplyDepIds TEXT, "
            "Actived INTEGER)",
            "s_mdgroup_user (ID VARCHAR(38) PRIMARY KEY, MdGroupID VARCHAR(38), UserID VARCHAR(38))",
            "t_rec (ID VARCHAR(38) PRIMARY KEY, Serial INTEGER, OwnerUserId VARCHAR(38), OwnerOrgId "
            "VARCHAR(38), "
            "RcRule INTEGER, ShareIDs TEXT, RcIdentifier VARCHAR(38), RcLastModifyDate VARCHAR(19))"};
        for (const QString &t : tables) {
            // A table left by an earlier test would make the CREATE fail.
            ASSERT_NE(exec->ExecSql(TSqlInfo("DROP TABLE IF EXISTS " + t.section(' ', 0, 0))), -1);
            ASSERT_NE(exec->ExecSql(TSqlInfo("CREATE TABLE " + t + engine)), -1) << t.toStdString();
        }
        // ParentNo is the path from the root down to the department itself with a comma after each
        // id; East holds root, Sales and East. The comma at the end lets a deeper path simply be
        // appended.
        const QString path = g(Root) + ",";
        insertOrg(Root, 1, path, 0, q(Store0), QString());
        insertOrg(Sales, 2, path + g(Sales) + ",", 1, q(Store1), QString());
        insertOrg(East, 3, path + g(Sales) + "," + g(East) + ",", 2, q(Store2), g(GroupEast));
        insertOrg(Support, 4, path + g(Support) + ",", 1, QString(), QString());
        int serial = 0;
        for (const auto &[user, org] : UserOrg)
            insert("s_user", {g(user), ++serial, g(org)});
        for (int s : {Store0, Store1, Store2})
            insert("s_storage", {g(s), s});

        insert("s_md_rule_group",
               {g(GroupA),
                ruleXml("OPCtrIDs=\"1,2\" QryDeptIDs=\"" + q(East) + "\"",
                        "<MdID_20 MdID=\"20\" MDSheetID=\"" + g(OtherSheet) +
                            "\" OPCtrIDs=\"5\" QryDeptIDs=\"" + q(Sales) + "," + q(East) + "\"/>"),
                1, QString(), 1});
        // 300 lies outside the range of operations, 0 to 255, and must stay refused although the
        // group lists it.
        insert("s_md_rule_group", {g(GroupB), ruleXml("OPCtrIDs=\"2,3,300\""), 1, QString(), 1});
        // Has no row in s_mdgroup_user: it reaches its users as East's default group, through the
        // department.
        insert("s_md_rule_group",
               {g(GroupEast), ruleXml("OPCtrIDs=\"1\" QryUserIDs=\"" + q(Carol) + "\""), 0, q(East), 1});
        // The list closes its own quote and bracket and adds a condition that is true for any row.
        // Only Frank belongs to this group, so the other logins are not affected.
        insert("s_md_rule_group",
               {g(GroupBad), ruleXml("OPCtrIDs=\"1\" QryDeptIDs=\"" + q(East) + ") or ('1'='1\""), 1,
                QString(), 1});
        // Alice is a member, but the group is not active, so module 30 must stay closed to her.
        insert("s_md_rule_group",
               {g(GroupOff), scrambled("<MdRule><MdID_30 MdID=\"30\" OPCtrIDs=\"1\"/></MdRule>"), 1,
                QString(), 0});
        // Only the first entry names std::pair; the type of the whole list is taken from it.
        int link = 500;
        for (auto [group, user] :
             {std::pair{GroupA, Alice}, {GroupB, Alice}, {GroupOff, Alice}, {GroupBad, Frank}})
            insert("s_mdgroup_user", {g(++link), g(group), g(user)});

        serial = 0;
        // The serial is the position in Records, so r01 has 1 and r10 has 10. Odd serials get
        // three days more, which swaps neighbours and makes the date order differ from the serial
        // order in either direction.
        for (const TRec &r : Records) {
            ++serial;
            // Modification dates run against the serial order; r03 carries another identifier.
            insert(
                "t_rec",
                {r.ID, serial, g(r.Owner), g(r.Org), r.Rule, r.SharedWith ? g(r.SharedWith) : "",
                 QString(r.ID) == "r03" ? "K2" : "K1",
                 QString("2026-01-%1 00:00:00").arg(20 - 2 * serial + (serial % 2) * 3, 2, 10, QChar('0'))});
        }
    }

    // No department has a manager at first; the test for managers sets one with an UPDATE.
    void insertOrg(int id, int serial, const QString &parentNo, int level, const QString &storages,
                   const QString &group)
    {
        insert("s_org", {g(id), serial, parentNo, level, storages, group, QString()});
    }

    // Builds one placeholder per value, (:v0,:v1,:v2) for three, without column names. The values
    // must therefore match the CREATE TABLE text in number and order.
    void insert(const QString &table, const QVariantList &values)
    {
        TSqlInfo sql;
        QStringList names;
        for (int i = 0; i < values.size(); ++i) {
            names << ":v" + QString::number(i);
            sql.GetParams()->Add(names.last(), values.at(i));
        }
        sql.SetSql("INSERT INTO " + table + " VALUES (" + names.join(',') + ")");
        ASSERT_EQ(exec->ExecSql(sql), 1) << table.toStdString();
    }

    // Logs the user in as corehub does: a fresh handler loads the rules.
    static void login(int user)
    {
        // Starts from an empty user so that nothing of the previous login remains. The user has to
        // be complete before LoadRules runs, since the rights are loaded for the session's user.
        mhtest::fakeSession().User = TUserInfo();
        mhtest::fakeSession().User.ID = g(user);
        mhtest::fakeSession().User.OrgID = g(UserOrg.at(user));
        mhtest::fakeSession().User.SuperUser = user == Admin;
        std::shared_ptr<IRuleHandle> handler;
        bs_GetRuleHandler(handler);
        // The pointer in hand still refers to the old handler after this, which is why it is
        // fetched again before the rules are loaded.
        handler->ResetInstance();
        bs_GetRuleHandler(handler);
        handler->LoadRules();
    }

    static TRcFilter recFilter(bool rule = true)
    {
        return TRcFilter(g(RecSheet), QString(), "t_rec", -1, rule);
    }

    // First column of every row, joined by blanks; sorted unless the order matters.
    static QString column(const QVariant &data, bool sorted = true)
    {
        // Reads column 0 only, so the wanted field must be the first one selected.
        TClientDataSet ds;
        ds.SetData(data);
        QStringList values;
        for (int r = 0; r < ds.RecordCount(); ++r)
            values << ds.RowValue(r, 0).toString();
        if (sorted)
            values.sort();
        return values.join(' ');
    }

    // Adds ID to the caller's filter, so a filter should go through here once; the tests make a
    // new one for each query. Pass sorted as false where the order is what is being tested.
    static QString visibleIds(TRcFilter &filter, bool byLastModify = false, bool sorted = true)
    {
        filter.SelectFields().Add("ID", QString(), 0);
        QVariant data;
        bs_GetCDS(data, filter, byLastModify);
        return column(data, sorted);
    }

    // Ids of the fixture as the ids' names, for readable expectations.
    static QString names(QString ids)
    {
        // Works on its own copy and replaces just the ids; quotes, commas and separators stay, as
        // in 'east','sales'.
        for (const auto &[id, name] : UserNames)
            ids.replace(g(id), name);
        for (auto [id, name] : {std::pair<int, const char *>{Root, "root"},
                                {Sales, "sales"},
                                {East, "east"},
                                {Support, "support"},
                                {Store0, "st0"},
                                {Store1, "st1"},
                                {Store2, "st2"}})
            ids.replace(g(id), name);
        return ids;
    }

    // Members are destroyed in reverse order, so both scopes end before the connection and its
    // pool are released.
    std::shared_ptr<IReservoir> pool;
    std::shared_ptr<IDBExec> exec;
    std::unique_ptr<mhtest::TDialectScope> session;
    std::unique_ptr<mhtest::TExecScope> execScope;
};

std::string userCaseName(int user)
{
    return UserNames.at(user);
}

// ---- Which records each user sees.

struct TVisibleCase {
    int User;
    // The ids in ascending order with one blank between them, as column() writes them.
    const char *Expected;
    friend void PrintTo(const TVisibleCase &c, std::ostream *os) { *os << userCaseName(c.User); }
};

// r07 shows the limits: it belongs to Alice's own department but has only bit 2, so she does not
// get it, while r08 with the same bit reaches her through the right to query East. Frank is absent
// because his login raises an error, and Erin is covered by the test for managers.
const TVisibleCase VisibleCases[] = {
    // Every department, but others' private records stay private.
    {Admin, "r03 r04 r05 r06 r07 r08 r09"},
    // Own, public, shared with her, her department's bit-4 record, East by query right.
    {Alice, "r01 r03 r04 r05 r06 r08"},
    // Own, public, and Carol's non-private records through the department group's query user.
    {Bob, "r02 r03 r04 r05 r08 r09"},
    // No right group: her own records and the public one.
    {Carol, "r03 r04 r09 r10"},
    {Dave, "r03"},
};

// Every test runs for each pair of engine and user, two times five, on freshly made tables.
class RuleVisibility : public TRulesFixture,
                       public ::testing::TestWithParam<std::tuple<TBackend, TVisibleCase>>
{
protected:
    void SetUp() override { SetUpDb(std::get<0>(GetParam())); }
    const TVisibleCase &Case() const { return std::get<1>(GetParam()); }
};

TEST_P(RuleVisibility, ListShowsOnlyPermittedRecords)
{
    login(Case().User);
    TRcFilter filter = recFilter();
    EXPECT_EQ(visibleIds(filter), Case().Expected);
}

// The selected field must not disturb the count, which replaces the select list in its copy. An
// empty expectation would still split into one part, so the cases need at least one id.
TEST_P(RuleVisibility, CountMatchesListEvenWithSelectFields)
{
    login(Case().User);
    TRcFilter filter = recFilter();
    filter.SelectFields().Add("RcRule", QString(), 0);
    EXPECT_EQ(bs_GetRcCount(filter), QString(Case().Expected).split(' ').size());
}

TEST_P(RuleVisibility, TopLevelOrCannotWidenTheRights)
{
    login(Case().User);
    TRcFilter filter = recFilter();
    // Every record by a chain of "or" items: still only what the user may see.
    filter.Filters().AddStrItem("ID", 2, "r01", 0);
    // SQL binds "and" tighter than "or", so without brackets the rights would apply to the last
    // item alone and the other records would come through.
    for (const TRec &r : Records)
        filter.Filters().AddStrItem("ID", 2, r.ID, 1);
    EXPECT_EQ(visibleIds(filter), Case().Expected);
    // One starting item plus ten from the loop; the rights conditions went into the copy.
    EXPECT_EQ(filter.Filters().Count(), 11) << "the caller's filter must stay unchanged";
}

TEST_P(RuleVisibility, AnOrOnAJoinedTableCannotWidenTheRights)
{
    login(Case().User);
    TRcFilter filter = recFilter();
    // Owner missing or present: true for every record, joined by "or" as a saved search may be.
    TFilters &owner = filter.JoinFilters().Add("s_user", "OwnerUserId", "ID", 1)->Filters();
    // Even the first item is joined by "or", so this group as a whole must not end up as an
    // alternative to the rights conditions.
    owner.AddStrItem("ID", 0, QString(), 1);
    owner.AddStrItem("ID", 1, QString(), 1);
    EXPECT_EQ(visibleIds(filter), Case().Expected);
}

// The rules are still loaded when the user vanishes. The query has to raise an error, not go on
// with the rights of the former user.
TEST_P(RuleVisibility, NothingIsReadOnceTheSessionsUserIsGone)
{
    login(Case().User);
    mhtest::fakeSession().User = TUserInfo();
    TRcFilter filter = recFilter();
    EXPECT_THROW(visibleIds(filter), TMhRegError);
}

TEST_P(RuleVisibility, SqlInfoSelectsTheSameRecords)
{
    login(Case().User);
    TRcFilter filter = recFilter();
    filter.SelectFields().Add("ID", QString(), 0);
    const std::unique_ptr<TSqlInfo> sql = bs_GetSqlInfoByRcFilter(filter);
    ASSERT_TRUE(sql);
    QVariant data;
    // The statement is run directly on the connection, which proves that the returned SQL and its
    // parameters already contain the rights.
    exec->OpenQuery(*sql, data);
    EXPECT_EQ(column(data), Case().Expected);
}

INSTANTIATE_TEST_SUITE_P(Users, RuleVisibility,
                         ::testing::Combine(::testing::Values(TBackend::Sqlite, TBackend::Maria),
                                            ::testing::ValuesIn(VisibleCases)),
                         [](const auto &info) {
                             // Gives names such as sqlite_alice; GoogleTest wants them unique and
                             // made of letters, digits and underscores.
                             return std::string(std::get<0>(info.param) == TBackend::Sqlite ? "sqlite_"
                                                                                            : "mariadb_") +
                                    userCaseName(std::get<1>(info.param).User);
                         });

// ---- Rights matrix: users x operations.

struct TOpCase {
    int User;
    int MdID;
    int Op;
    bool Granted;
    friend void PrintTo(const TOpCase &c, std::ostream *os)
    {
        *os << userCaseName(c.User) << " " << c.MdID << "/" << c.Op;
    }
};

// Module 10 offers the operations 1 to 4, so the administrator gets 10/4 but not 10/5. Module 99
// does not exist, and -1 lies below the range.
const TOpCase OpCases[] = {
    // Two groups {1,2} and {2,3} for module 10; 300 is out of range even when a group lists it.
    {Alice, 10, 1, true},
    {Alice, 10, 3, true},
    {Alice, 10, 4, false},
    {Alice, 10, 300, false},
    {Alice, 20, 5, true},
    {Alice, 20, 6, false},
    {Alice, 30, 1, false},
    {Alice, 1, 1, false},
    // Department default group.
    {Bob, 10, 1, true},
    {Bob, 10, 2, false},
    {Bob, 20, 5, false},
    // No group: the default module grants nothing.
    {Carol, 10, 1, false},
    {Carol, 1, 1, false},
    // The administrator has every operation a module offers, and no more.
    {Admin, 10, 4, true},
    {Admin, 20, 6, true},
    {Admin, 30, 1, true},
    {Admin, 1, 1, true},
    {Admin, 10, 5, false},
    {Admin, 99, 1, false},
    {Admin, 10, -1, false},
};

// Loads the rules anew for every combination, so no case can profit from rights left by another.
class RuleMatrix : public TRulesFixture, public ::testing::TestWithParam<std::tuple<TBackend, TOpCase>>
{
protected:
    void SetUp() override { SetUpDb(std::get<0>(GetParam())); }
};

TEST_P(RuleMatrix, VerifyOpCtr)
{
    const TOpCase &c = std::get<1>(GetParam());
    login(c.User);
    EXPECT_EQ(bs_VerifyOpCtr(c.MdID, c.Op), c.Granted);
}

INSTANTIATE_TEST_SUITE_P(Operations, RuleMatrix,
                         ::testing::Combine(::testing::Values(TBackend::Sqlite, TBackend::Maria),
                                            ::testing::ValuesIn(OpCases)),
                         [](const auto &info) {
                             // A minus sign is not allowed in a test name, so -1 is spelled out,
                             // as in sqlite_admin_10_minus1.
                             const TOpCase &c = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param) == TBackend::Sqlite ? "sqlite_"
                                                                                            : "mariadb_") +
                                    userCaseName(c.User) + "_" + std::to_string(c.MdID) + "_" +
                                    (c.Op < 0 ? "minus" + std::to_string(-c.Op) : std::to_string(c.Op));
                         });

// ---- Scopes, modules and the other exports, per backend.

class Rules : public TRulesFixture, public ::testing::TestWithParam<TBackend>
{
protected:
    void SetUp() override { SetUpDb(GetParam()); }

    static QString moduleIds()
    {
        std::shared_ptr<IRuleHandle> handler;
        bs_GetRuleHandler(handler);
        QByteArray stream;
        handler->SaveUserModules(stream);
        QDomDocument doc;
        // Not a fatal check, because those need a function that returns void. On failure the walk
        // finds nothing and the result is empty.
        EXPECT_TRUE(mhgbk::readXml(stream, doc));
        QStringList ids;
        // Goes depth first, parent before children, so the full tree reads 1 5 10 20 30. The
        // lambda calls itself and therefore needs a named std::function.
        std::function<void(const QDomElement &)> walk = [&](const QDomElement &parent) {
            for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
                ids << e.attribute("MdID");
                walk(e);
            }
        };
        walk(doc.documentElement());
        return ids.join(' ');
    }

    // Joins the four scopes with " | ", and an empty scope leaves its place blank, so Carol's
    // result consists of separators only.
    static QString scopes()
    {
        std::shared_ptr<IRuleHandle> h;
        bs_GetRuleHandler(h);
        QString d, u, s, m;
        h->GetQueryDeptIds(d);
        h->GetQueryUserIds(u);
        h->GetQueryStorageIds(s);
        h->GetMgrDeptIds(m);
        return names(d + " | " + u + " | " + s + " | " + m);
    }
};

// A module that only holds others stays when one of its children is granted: Bob keeps 5 because
// of 10. The default module 1 is left to everyone.
TEST_P(Rules, UserModulesArePrunedToTheGrantedOnes)
{
    const std::pair<int, const char *> expected[] = {
        {Admin, "1 5 10 20 30"}, {Alice, "1 5 10 20"}, {Bob, "1 5 10"}, {Carol, "1"}};
    for (const auto &[user, modules] : expected) {
        login(user);
        EXPECT_EQ(moduleIds(), modules) << UserNames.at(user);
    }
}

TEST_P(Rules, QueryScopes)
{
    // Depts | users | storages | managed depts. Alice's module 20 lists Sales and East: only Sales stays.
    const std::pair<int, const char *> expected[] = {{Admin, "'root' |  | 'st0' | "},
                                                     {Alice, "'east','sales' |  | 'st1','st2' | "},
                                                     {Bob, " | 'carol' | 'st2' | "},
                                                     {Carol, " |  |  | "}};
    // Storages come from the user's own department and the ones she may query: Alice has st1 from
    // Sales and st2 from East. Bob has st2 from East alone, and Carol's department has none.
    for (const auto &[user, text] : expected) {
        login(user);
        EXPECT_EQ(scopes(), text) << UserNames.at(user);
    }
    // The loop ended with Carol, so Alice has to log in again. Asked per sheet, the answer holds
    // that module's departments only, not the sum of both.
    login(Alice);
    QString depts, users;
    bs_GetQryDepUserIds(g(OtherSheet), depts, users);
    EXPECT_EQ(names(depts + "|" + users), "'sales'|");
    bs_GetQryDepUserIds(g(RecSheet), depts, users);
    EXPECT_EQ(names(depts + "|" + users), "'east'|");
}

TEST_P(Rules, ManagerGetsTheGroupsOfManagedDepartments)
{
    // Erin manages East: its default group applies to her, with East as the query department.
    ASSERT_EQ(exec->ExecSql(
                  TSqlInfo("UPDATE s_org SET DepMgrIDs = '" + g(Erin) + "' WHERE ID = '" + g(East) + "'")),
              1);
    // Must follow the UPDATE, since managers are read when the rules are loaded.
    login(Erin);
    EXPECT_TRUE(bs_VerifyOpCtr(10, 1));
    EXPECT_EQ(scopes(), "'east' | 'carol' | 'st1','st2' | 'east'");
    TRcFilter filter = recFilter();
    // r06 and r07 are her own, r05 and r08 come through East, r04 and r09 through the query user
    // Carol, and r03 is public. r10 stays hidden by bit 1.
    EXPECT_EQ(visibleIds(filter), "r03 r04 r05 r06 r07 r08 r09");
}

TEST_P(Rules, StoredIdListsAreValidated)
{
    try {
        // The error has to come from the login itself, before any query is built from the stored
        // list.
        login(Frank);
        FAIL() << "a quote in a stored department list must be refused";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 904);
    }
}

TEST_P(Rules, OrderAfterTheCallersOwn)
{
    login(Admin);
    TRcFilter byDate = recFilter();
    // By the fixture's formula r03 has day 17, r05 13, r04 12, r07 9, r06 8, r09 5 and r08 4.
    EXPECT_EQ(visibleIds(byDate, true, false), "r03 r05 r04 r07 r06 r09 r08");
    TRcFilter bySerial = recFilter();
    EXPECT_EQ(visibleIds(bySerial, false, false), "r09 r08 r07 r06 r05 r04 r03");
    TRcFilter byRule = recFilter();
    byRule.OrderBys().Add("RcRule", otAsc);
    // The caller's order comes first: rule 0 is r04, rule 2 is r07, r09, r08 by falling date, rule
    // 4 is r05, r06, and rule 8 is r03.
    EXPECT_EQ(visibleIds(byRule, true, false), "r04 r07 r09 r08 r05 r06 r03");
}

TEST_P(Rules, IdentifierAloneWithoutRule)
{
    login(Dave);
    TRcFilter filter = recFilter(false);
    filter.SetRcIdentifier("K1");
    // Without rules the identifier is the only condition, so even private records appear; r03 is
    // missing because it carries K2.
    EXPECT_EQ(visibleIds(filter), "r01 r02 r04 r05 r06 r07 r08 r09 r10");
    TRcFilter ruled = recFilter();
    ruled.SetRcIdentifier("K1");
    // Both conditions must hold. The single record Dave may see is r03, and that one has the other
    // identifier.
    EXPECT_EQ(visibleIds(ruled), "");
}

TEST_P(Rules, GroupCountsArePermittedOnly)
{
    login(Alice);
    TRcGroupFilter filter(g(RecSheet), QString(), "t_rec", {"OwnerUserId"}, -1, true);
    filter.OrderBys().Add("OwnerUserId", otAsc);
    QVariant data;
    bs_GetGroupCDS(data, filter);
    TClientDataSet ds;
    ds.SetData(data);
    QStringList rows;
    for (int r = 0; r < ds.RecordCount(); ++r)
        rows << ds.RowValue(r, 0).toString() + ":" + names(ds.RowValue(r, 1).toString());
    // Column 0 is the count and column 1 the owner. The counts add up to Alice's six visible
    // records, so hidden ones such as r02 or r07 do not even show as a number.
    EXPECT_EQ(rows.join(' '), "1:alice 2:bob 2:carol 1:erin");
}

TEST_P(Rules, UserAndDepartmentSheets)
{
    const QString orgSheet = "{E2C050C3-F3BB-41C7-9A37-481E9B275D4C}";
    const std::tuple<int, const char *, const char *> expected[] = {
        {Alice, "alice bob erin", "east sales"},
        {Bob, "carol", ""},
        {Admin, "admin alice bob carol dave erin frank", "east root sales support"}};
    for (const auto &[user, users, orgs] : expected) {
        login(user);
        TRcFilter u(OrgUsers, QString(), "s_user", -1, true);
        TRcFilter o(orgSheet, QString(), "s_org", -1, true);
        // visibleIds sorts by GUID, so after the translation the names are sorted again: Sales is
        // 2 and East 3, but the expectation has "east sales". Skipping empty parts turns Bob's
        // lack of departments into an empty list.
        QStringList userNames = names(visibleIds(u)).split(' ', Qt::SkipEmptyParts);
        QStringList orgNames = names(visibleIds(o)).split(' ', Qt::SkipEmptyParts);
        userNames.sort();
        orgNames.sort();
        EXPECT_EQ(userNames.join(' '), users) << UserNames.at(user);
        EXPECT_EQ(orgNames.join(' '), orgs) << UserNames.at(user);
    }
}

TEST_P(Rules, NothingIsGrantedBeforeRulesAreLoaded)
{
    std::shared_ptr<IRuleHandle> handler;
    bs_GetRuleHandler(handler);
    // Drops rights that an earlier test may have loaded and stops short of LoadRules. The
    // operation check then answers false, while a query under rules raises an error.
    handler->ResetInstance();
    EXPECT_FALSE(bs_VerifyOpCtr(10, 1));
    TRcFilter filter = recFilter();
    EXPECT_THROW(bs_GetRcCount(filter), TMhRegError);
}

INSTANTIATE_TEST_SUITE_P(Backends, Rules, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);

} // namespace
