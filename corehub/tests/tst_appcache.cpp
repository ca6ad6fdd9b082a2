// The application cache over a real session: what is cached, when writes become visible, and the stores
// that must stay apart.
#include "IAppCache.h"
#include "TMdSheet.h"
#include "tstSheets.h"
#include "tstSystemSession.h"
#include "umhScramble.h"

using namespace tstsystem;
using namespace tstsheets;

namespace
{

// Both IDs contain hex letters, so their lower-case form is a different text and can show whether
// a lookup ignores case.
const QString ModuleA = QStringLiteral("{0A000000-0000-4000-8000-00000000000A}");
const QString ModuleB = QStringLiteral("{0B000000-0000-4000-8000-00000000000B}");

// Upper case with braces, the same form as the fixed IDs in these tests.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// The document holds nothing but its root element, so the root name alone tells which row a getter
// read.
QString scrambled(const QString &rootName)
{
    QDomDocument doc;
    doc.appendChild(doc.createElement(rootName));
    return SaveXmlToScrambled(doc);
}

// Fetches a new access object on every call; data that survives from one call to the next must
// therefore live in the shared cache behind it.
std::shared_ptr<IAppCache> cache()
{
    std::shared_ptr<IAppCache> c;
    ag_AppCache(c);
    return c;
}

// No XML element can be called "<nil>", so a missing document cannot be mistaken for a stored one.
QString rootOf(const QDomDocument &doc)
{
    return doc.isNull() ? QStringLiteral("<nil>") : doc.documentElement().tagName();
}

// The column name is put into the text because SQL cannot bind names; the values are bound. A
// failed ASSERT_EQ leaves only this helper, so the calling test runs on, already marked as failed.
void addUserConfig(const QString &userId, const QString &module, const QString &column,
                   const QString &rootName)
{
    ASSERT_EQ(execSql(QStringLiteral("insert into s_user_md_config (ID, UserID, MdSheetID, %1) "
                                     "values (:P0, :P1, :P2, :P3)")
                          .arg(column),
                      {newId(), userId, module, scrambled(rootName)}),
              1);
}

// The per-user stores: a module without a row is remembered as "none" until a refresh.
struct TUserStore {
    // Becomes part of the generated test name, so it may hold only letters, digits and underscores
    // and must differ between the cases of one suite.
    const char *Name;
    const char *Column;
    // A member pointer lets one test body run against each getter; the bool argument asks for a
    // refresh.
    void (IAppCache::*Get)(const QString &, bool, QDomDocument &);
};

} // namespace

// For the tests without a case table; their only parameter is the engine.
class AppCacheTest : public TSessionTest
{
};

// A table of cases, each run on both engines.
template <class TCase> class TCaseTest : public ::testing::TestWithParam<std::tuple<TBackend, TCase>>
{
protected:
    // The parameter is a pair of engine and case; SetUp uses the first half, the test body the
    // second.
    const TCase &Case() const { return std::get<1>(this->GetParam()); }
    void SetUp() override { requireSession(std::get<0>(this->GetParam()), nullptr); }
    // Clears the hook so that one set during a test does not reach the next test of the process.
    void TearDown() override { SetMsgBoxHook(nullptr); }
};

// The name generator for pairs: it rewraps the engine half so that backendName can name it, then
// adds the case name after an underscore. Without the case name, two cases on one engine would get
// the same test name, which GoogleTest rejects.
template <class TCase> std::string caseName(const ::testing::TestParamInfo<std::tuple<TBackend, TCase>> &info)
{
    return backendName({std::get<0>(info.param), info.index}) + "_" + std::get<1>(info.param).Name;
}

class AppCacheUserStoreTest : public TCaseTest<TUserStore>
{
};

// Both modules are asked for before they have rows, so "none" is the remembered answer for each
// when the rows arrive.
TEST_P(AppCacheUserStoreTest, NoneIsKeptUntilARefreshOfAnyModule)
{
    const TUserStore &s = Case();
    const std::shared_ptr<IAppCache> c = cache();
    QDomDocument doc;
    (c.get()->*s.Get)(ModuleA, false, doc);
    EXPECT_EQ(rootOf(doc), "<nil>");
    (c.get()->*s.Get)(ModuleB, false, doc);

    // The rows belong to the logged-in user, since the getters take no user and answer for the
    // current one.
    const QString user = ag_CurrUser()->ID;
    addUserConfig(user, ModuleA, s.Column, "A");
    addUserConfig(user, ModuleB, s.Column, "B");
    (c.get()->*s.Get)(ModuleA, false, doc);
    EXPECT_EQ(rootOf(doc), "<nil>");

    // A refresh through one module empties the store for all of them.
    (c.get()->*s.Get)(ModuleA, true, doc);
    // Only module A was refreshed here. That B then shows its row without a refresh of its own
    // proves that the whole store was emptied, not just A's entry.
    EXPECT_EQ(rootOf(doc), "A");
    (c.get()->*s.Get)(ModuleB, false, doc);
    EXPECT_EQ(rootOf(doc), "B");
}

// The same access object is used before and after the login, so the second answer cannot come from
// a new object; the shared store itself must have been emptied.
TEST_P(AppCacheUserStoreTest, ASecondLoginReadsItAgain)
{
    const TUserStore &s = Case();
    const std::shared_ptr<IAppCache> c = cache();
    QDomDocument doc;
    (c.get()->*s.Get)(ModuleA, false, doc);
    // This read puts "none" into the store. Without it the last check would pass even if the login
    // kept the store.
    ASSERT_EQ(rootOf(doc), "<nil>");
    addUserConfig(ag_CurrUser()->ID, ModuleA, s.Column, "A");

    // The next login may be another user's: nothing of the last session's stores may answer for it.
    ASSERT_TRUE(ag_Login(QStringLiteral("Admin"), QString()));
    (c.get()->*s.Get)(ModuleA, false, doc);
    EXPECT_EQ(rootOf(doc), "A");
}

// Two engines by three stores gives six runs of each test in the suite. The prefix is left empty,
// so test names start with the suite name.
INSTANTIATE_TEST_SUITE_P(
    , AppCacheUserStoreTest,
    ::testing::Combine(::testing::Values(TBackend::Sqlite, TBackend::Maria),
                       ::testing::Values(TUserStore{"GridColFmt", "GridColFmt",
                                                    &IAppCache::GetUserGridColFmt},
                                         TUserStore{"ChildPg", "ChildPg", &IAppCache::GetUserChildPg},
                                         TUserStore{"Phrase", "Phrase", &IAppCache::GetUserPhrase})),
    caseName<TUserStore>);

namespace
{

// The layouts of the sheet itself; a sheet without a row is remembered as "none" by some of them only.
struct TSheetStore {
    const char *Name;
    // The column name as the table spells it; it also forms the root name of the stored layout, so
    // for the detail grid it differs from the case name.
    const char *Column;
    void (IAppCache::*Get)(const QString &, bool, QDomDocument &);
    // True when asking for a sheet without a row stores "none", which then hides a row written
    // later until a refresh.
    bool KeepsNone;
};

// For example, column EdFrmXml of module A in version 2 gives "EdFrmXml_A2", so column, module and
// version can all be told from the root name.
QString layoutRoot(const QString &column, const QString &module, int version)
{
    return column + (module == ModuleA ? "_A" : "_B") + QString::number(version);
}

// Every layout column holds its own text, so a getter reading another column is seen.
void writeLayouts(const QString &module, int version, bool insert)
{
    // Both statements take the three layouts as :P0 to :P2 and the ID as :P3, so one value list
    // serves either of them.
    const QString sql =
        insert
            ? QStringLiteral("insert into s_mdsheet (GridColXml, DetialGridColXml, EdFrmXml, Caption, ID) "
                             "values (:P0, :P1, :P2, 'x', :P3)")
            : QStringLiteral("update s_mdsheet set GridColXml = :P0, DetialGridColXml = :P1, EdFrmXml = :P2 "
                             "where ID = :P3");
    // The columns must come in the order of the placeholders above, because the values are bound
    // by position.
    QVariantList values;
    for (const char *column : {"GridColXml", "DetialGridColXml", "EdFrmXml"})
        values << scrambled(layoutRoot(column, module, version));
    // The ID is appended last to become :P3. Exactly one row must change, so an update of a sheet
    // that does not exist fails here.
    ASSERT_EQ(execSql(sql, values << module), 1);
}

} // namespace

class AppCacheSheetStoreTest : public TCaseTest<TSheetStore>
{
};

// Module A is asked for before its row exists and module B only afterwards, so A tests the
// handling of "none" and B the keeping of a real layout.
TEST_P(AppCacheSheetStoreTest, ALayoutIsKeptUntilARefreshOfAnyModule)
{
    const TSheetStore &s = Case();
    const std::shared_ptr<IAppCache> c = cache();
    QDomDocument doc;
    (c.get()->*s.Get)(ModuleA, false, doc);
    EXPECT_EQ(rootOf(doc), "<nil>");

    writeLayouts(ModuleA, 1, true);
    writeLayouts(ModuleB, 1, true);
    (c.get()->*s.Get)(ModuleA, false, doc);
    // The expected answer depends on the store: with KeepsNone the earlier miss still answers,
    // otherwise the new row is read, as in "EdFrmXml_A1".
    const QString a1 = s.KeepsNone ? QStringLiteral("<nil>") : layoutRoot(s.Column, ModuleA, 1);
    EXPECT_EQ(rootOf(doc), a1);
    (c.get()->*s.Get)(ModuleB, false, doc);
    EXPECT_EQ(rootOf(doc), layoutRoot(s.Column, ModuleB, 1));

    // Version 2 is now in the table, but both modules must go on giving what they gave before.
    writeLayouts(ModuleA, 2, false);
    writeLayouts(ModuleB, 2, false);
    (c.get()->*s.Get)(ModuleA, false, doc);
    EXPECT_EQ(rootOf(doc), a1);
    (c.get()->*s.Get)(ModuleB.toLower(), false, doc);
    // Asked for in lower case, B still gives version 1. A lookup that minded letter case would
    // miss the entry and read version 2 from the table.
    EXPECT_EQ(rootOf(doc), layoutRoot(s.Column, ModuleB, 1));

    // A refresh through one module empties the store for all of them.
    (c.get()->*s.Get)(ModuleA, true, doc);
    EXPECT_EQ(rootOf(doc), layoutRoot(s.Column, ModuleA, 2));
    (c.get()->*s.Get)(ModuleB, false, doc);
    // B was not refreshed itself; it shows version 2 because the refresh through A dropped its
    // entry too.
    EXPECT_EQ(rootOf(doc), layoutRoot(s.Column, ModuleB, 2));
}

// The first two stores remember a miss and EdFrmXml does not, so both paths of the test are run on
// each engine.
INSTANTIATE_TEST_SUITE_P(
    , AppCacheSheetStoreTest,
    ::testing::Combine(
        ::testing::Values(TBackend::Sqlite, TBackend::Maria),
        ::testing::Values(TSheetStore{"GridColXml", "GridColXml", &IAppCache::GetGridColXml, true},
                          TSheetStore{"DetailGridColXml", "DetialGridColXml", &IAppCache::GetDetailGridColXml,
                                      true},
                          TSheetStore{"EdFrmXml", "EdFrmXml", &IAppCache::GetEdFrmXml, false})),
    caseName<TSheetStore>);

namespace
{

// Who may see whom: the logged-in user is "viewer" of 客服部 unless the case says otherwise; the rights
// name departments and users by the keys of people().
struct TQueryUsersCase {
    const char *Name;
    // The login name for the second login of the test, whose rights decide what is seen.
    const char *Login;
    // Keys of departments whose users are visible, including those of the departments below them.
    QStringList Depts;
    QStringList Users;
    // Keys expected from the first lookup. The order does not matter, as both sides are sorted
    // before they are compared.
    QStringList Sees;
    bool SeesNewcomer; // a user added to 华东 after the first look-up
};

// A small tree below the head office: East lies under Sales, while Service stands beside Sales.
const QString SalesOrg = QStringLiteral("{C1000000-0000-4000-8000-000000000001}");
const QString EastOrg = QStringLiteral("{C1000000-0000-4000-8000-000000000002}");
const QString ServiceOrg = QStringLiteral("{C1000000-0000-4000-8000-000000000003}");
const QString NewcomerID = QStringLiteral("{C2000000-0000-4000-8000-000000000009}");

// Key -> ID of the departments and users below the built-in head office and its administrator.
QHash<QString, QString> people()
{
    // The keys keep the case table readable. The administrator is missing here because the ID is
    // known only from the running session; the test adds it.
    return {{"Sales", SalesOrg},
            {"East", EastOrg},
            {"Service", ServiceOrg},
            {"Viewer", "{C2000000-0000-4000-8000-000000000001}"},
            {"Colleague", "{C2000000-0000-4000-8000-000000000002}"},
            {"Seller", "{C2000000-0000-4000-8000-000000000003}"},
            {"Easterner", "{C2000000-0000-4000-8000-000000000004}"},
            {"Newcomer", NewcomerID}};
}

// ParentNo is the chain of IDs from the top down to the department itself, each followed by a
// comma. East is stored as head office, Sales, East, which is how it can be found as lying below
// Sales.
void addOrg(const QString &id, const QString &caption, const QString &parentId, const QString &parentNo,
            int level)
{
    ASSERT_EQ(
        execSql(QStringLiteral("insert into s_org (ID, Caption, Actived, ParentID, ParentNo, TreeLevel) "
                               "values (:P0, :P1, 1, :P2, :P3, :P4)"),
                {id, caption, parentId, parentNo + id + ",", level}),
        1);
}

// The login name also serves as the display name, so :P1 appears twice. No password is stored, and
// the test logs in with an empty one.
void addUser(const QString &id, const QString &login, const QString &orgId)
{
    ASSERT_EQ(
        execSql(QStringLiteral("insert into s_user (ID, LoginName, Name, OwnerOrgID, Actived, SuperUser) "
                               "values (:P0, :P1, :P1, :P2, 1, 0)"),
                {id, login, orgId}),
        1);
}

// Gives a comma-separated list of quoted IDs, and an empty text for no keys. A mistyped key would
// not raise an error but give an ID of empty braces-free text, so keep the case table in step with
// people().
QString quotedIds(const QStringList &keys)
{
    QStringList ids;
    for (const QString &key : keys)
        ids << "'" + people().value(key) + "'";
    return ids.join(',');
}

// A rule group of the user giving the query scope on the customer module.
void grantQueryScope(const QString &userId, const QStringList &depts, const QStringList &users)
{
    QDomDocument rules;
    QDomElement root = rules.createElement("MdRule");
    rules.appendChild(root);
    // The sheet ID ties the rule to the customer module; the two scope lists below are what the
    // cases vary.
    QDomElement module = rules.createElement("MdID_23");
    module.setAttribute("MdID", "23");
    module.setAttribute("MDSheetID", Customers);
    module.setAttribute("OPCtrIDs", "17");
    module.setAttribute("QryDeptIDs", quotedIds(depts));
    module.setAttribute("QryUserIDs", quotedIds(users));
    root.appendChild(module);
    // The group's ID is kept because the second insert needs it to link the user to the group.
    const QString group = newId();
    ASSERT_EQ(execSql(QStringLiteral("insert into s_md_rule_group (ID, Name, Actived, CanModify, RuleXml, "
                                     "GroupType) values (:P0, '查询范围', 1, 1, :P1, 1)"),
                      {group, SaveXmlToScrambled(rules)}),
              1);
    // Without this row the group would exist but apply to nobody, and each scoped case would look
    // like NoScope.
    ASSERT_EQ(execSql(QStringLiteral("insert into s_mdgroup_user (ID, MdGroupID, UserID) "
                                     "values (:P0, :P1, :P2)"),
                      {newId(), group, userId}),
              1);
}

} // namespace

class AppCacheQueryUsersTest : public TCaseTest<TQueryUsersCase>
{
};

// Builds the departments and users as the first session, logs in as the user of the case, then
// looks three times: at first, after a user was added, and after a refresh.
TEST_P(AppCacheQueryUsersTest, HimselfHisUsersAndHisDepartmentsDownwardsUntilARefresh)
{
    const TQueryUsersCase &q = Case();
    QHash<QString, QString> ids = people();
    // Admin's ID and the head office must be taken now, because the login further down replaces
    // the current user.
    ids.insert("Admin", ag_CurrUser()->ID);
    const QString top = ag_CurrUser()->OrgID;
    const QString topNo = top + ",";
    // Parents come first and pass their chain on: the path given for East is the head office's
    // plus Sales.
    addOrg(SalesOrg, "销售部", top, topNo, 1);
    addOrg(EastOrg, "华东", SalesOrg, topNo + SalesOrg + ",", 2);
    addOrg(ServiceOrg, "客服部", top, topNo, 1);
    addUser(ids["Viewer"], "viewer", ServiceOrg);
    addUser(ids["Colleague"], "colleague", ServiceOrg);
    addUser(ids["Seller"], "seller", SalesOrg);
    addUser(ids["Easterner"], "easterner", EastOrg);
    // Cases with no departments and no users get no rule group at all, rather than one with empty
    // lists.
    if (!q.Depts.isEmpty() || !q.Users.isEmpty())
        grantQueryScope(ids["Viewer"], q.Depts, q.Users);
    // The rule rows must be in place before this login, so that the new session has them when it
    // reads its rights.
    ASSERT_TRUE(ag_Login(q.Login, QString()));

    // Keys of the users in the dataset, sorted; an ID without a key stands as it is.
    const auto seen = [&ids](TClientDataSet ds) {
        // Turns rows back into keys by a reverse lookup. The ID is put in upper case first because
        // people() holds upper-case IDs. An unexpected user shows up under the raw ID and makes
        // the comparison fail with a readable text.
        QStringList keys;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const QString id = ds.AsString("ID");
            const QString key = ids.key(id.toUpper());
            keys << (key.isEmpty() ? id : key);
        }
        // Sorted because row order is not part of what is tested.
        keys.sort();
        return keys.join(' ').toStdString();
    };
    QStringList expected = q.Sees;
    expected.sort();
    const std::shared_ptr<IAppCache> c = cache();
    EXPECT_EQ(seen(c->GetQueryUsers(false)), expected.join(' ').toStdString());

    // The newcomer joins East. A scope on Sales or East covers that department, whereas UsersOnly
    // names Easterner personally and so must not pick up a colleague from the same department.
    addUser(NewcomerID, "newcomer", EastOrg);
    // The same expectation as before: the added user stays unseen while the cached list answers.
    EXPECT_EQ(seen(c->GetQueryUsers(false)), expected.join(' ').toStdString());
    if (q.SeesNewcomer)
        expected << "Newcomer";
    expected.sort();
    // For SubDepartment the list grows from "Easterner Viewer" to "Easterner Newcomer Viewer"; for
    // NoScope it stays at "Viewer".
    EXPECT_EQ(seen(c->GetQueryUsers(true)), expected.join(' ').toStdString());
}

// DepartmentAndBelow grants Sales and expects Easterner from the department beneath it.
// SubDepartment grants only East and must not reach up to Seller in Sales. SuperUser has no rule
// at all and still sees everyone.
INSTANTIATE_TEST_SUITE_P(
    , AppCacheQueryUsersTest,
    ::testing::Combine(
        ::testing::Values(TBackend::Sqlite, TBackend::Maria),
        ::testing::Values(TQueryUsersCase{"NoScope", "viewer", {}, {}, {"Viewer"}, false},
                          TQueryUsersCase{"UsersOnly",
                                          "viewer",
                                          {},
                                          {"Colleague", "Easterner"},
                                          {"Viewer", "Colleague", "Easterner"},
                                          false},
                          TQueryUsersCase{"DepartmentAndBelow",
                                          "viewer",
                                          {"Sales"},
                                          {"Colleague"},
                                          {"Viewer", "Colleague", "Seller", "Easterner"},
                                          true},
                          TQueryUsersCase{
                              "SubDepartment", "viewer", {"East"}, {}, {"Viewer", "Easterner"}, true},
                          TQueryUsersCase{"SuperUser",
                                          "Admin",
                                          {},
                                          {},
                                          {"Admin", "Viewer", "Colleague", "Seller", "Easterner"},
                                          true})),
    caseName<TQueryUsersCase>);

namespace
{

// The sell and purchase module lists.
struct TModuleListCase {
    const char *Name;
    // The column that puts a sheet on the list under test; OtherFlag is the column of the opposite
    // list, which must not matter.
    const char *Flag;
    const char *OtherFlag;
    const IAppCache::TModuleList &(IAppCache::*Get)();
};

} // namespace

class AppCacheModuleListTest : public TCaseTest<TModuleListCase>
{
};

// The whole list is compared, so the flags left on other sheets are cleared before the test rows
// go in.
TEST_P(AppCacheModuleListTest, FlaggedActiveSheetsInListOrderBuiltOnce)
{
    const TModuleListCase &m = Case();
    // The same rows on either engine: the list is built once per process, so a later test of the same
    // process meets the list the first one built.
    ASSERT_GE(execSql(QStringLiteral("update s_mdsheet set IsSellObj = 0, IsPurchaseObj = 0")), 0);
    // The rows stand out of list order and include two that must be left out: an inactive one at
    // 15 and one with only the other flag at 5. What remains is 10, 20, 30.
    const struct {
        const char *Id;
        const char *Caption;
        int ListNo;
        int Flag;
        int OtherFlag;
        int Actived;
    } sheets[] = {
        {"{5E000000-0000-4000-8000-000000000001}", "乙单", 30, 1, 0, 1},
        {"{5E000000-0000-4000-8000-000000000002}", "甲单", 10, 1, 0, 1},
        {"{5E000000-0000-4000-8000-000000000003}", "停用单", 15, 1, 0, 0},
        {"{5E000000-0000-4000-8000-000000000004}", "丙单", 20, 1, 0, 1},
        {"{5E000000-0000-4000-8000-000000000005}", "他类单", 5, 0, 1, 1},
    };
    // The two flag columns are swapped in by name, so for Purchase the same rows fill
    // IsPurchaseObj where Sell fills IsSellObj.
    for (const auto &sheet : sheets)
        ASSERT_EQ(
            execSql(QStringLiteral("insert into s_mdsheet (ID, Caption, ListNo, %1, %2, Actived) "
                                   "values (:P0, :P1, :P2, :P3, :P4, :P5)")
                        .arg(QLatin1String(m.Flag), QLatin1String(m.OtherFlag)),
                    {sheet.Id, sheet.Caption, sheet.ListNo, sheet.Flag, sheet.OtherFlag, sheet.Actived}),
            1);
    // Copies each pair into one text, "ID caption", so that a difference is printed readably and
    // the expected values stay independent of the cached list.
    const auto entries = [](const IAppCache::TModuleList &list) {
        std::vector<std::string> texts;
        for (const auto &entry : list)
            texts.push_back((entry.first + " " + entry.second).toStdString());
        return texts;
    };
    const std::vector<std::string> expected = {"{5E000000-0000-4000-8000-000000000002} 甲单",
                                               "{5E000000-0000-4000-8000-000000000004} 丙单",
                                               "{5E000000-0000-4000-8000-000000000001} 乙单"};
    // Held as a reference on purpose: the check after the login compares its address with that of
    // the second answer.
    const IAppCache::TModuleList &list = (cache().get()->*m.Get)();
    EXPECT_EQ(entries(list), expected);

    // Not even a new login reads it again.
    const QString rename = QStringLiteral("update s_mdsheet set Caption = '改名', %1 = 1");
    // Renames and flags all sheets, inactive and other-flag ones included, so a list read again
    // would differ in its captions.
    ASSERT_GT(execSql(rename.arg(QLatin1String(m.Flag))), 0);
    ASSERT_TRUE(ag_Login(QStringLiteral("Admin"), QString()));
    const IAppCache::TModuleList &again = (cache().get()->*m.Get)();
    // The same address shows that no second list was made; the next check shows that the first was
    // not refilled in place.
    EXPECT_EQ(&again, &list);
    EXPECT_EQ(entries(again), expected);
}

INSTANTIATE_TEST_SUITE_P(
    , AppCacheModuleListTest,
    ::testing::Combine(::testing::Values(TBackend::Sqlite, TBackend::Maria),
                       ::testing::Values(TModuleListCase{"Sell", "IsSellObj", "IsPurchaseObj",
                                                         &IAppCache::GetSellModules},
                                         TModuleListCase{"Purchase", "IsPurchaseObj", "IsSellObj",
                                                         &IAppCache::GetPurchaseModules})),
    caseName<TModuleListCase>);

// The last argument chooses between the public group and the current user's own, both for the same
// module.
TEST_P(AppCacheTest, PublicAndPersonalRecordGroupsStayApart)
{
    const std::shared_ptr<IAppCache> c = cache();
    QDomDocument doc;
    c->GetRcGroupXml(ModuleA, false, doc, true);
    EXPECT_EQ(rootOf(doc), "<nil>");
    // Nothing is stored without a row: the new row is seen at once.
    addUserConfig(QStringLiteral("PublicSet"), ModuleA, "RcGroupStream", "Public");
    // Same module and column as the public row; only the UserID differs, so the roots "Public" and
    // "Mine" tell which row was read.
    addUserConfig(ag_CurrUser()->ID, ModuleA, "RcGroupStream", "Mine");
    c->GetRcGroupXml(ModuleA, false, doc, true);
    EXPECT_EQ(rootOf(doc), "Public");
    c->GetRcGroupXml(ModuleA, false, doc, false);
    EXPECT_EQ(rootOf(doc), "Mine");
    // Asked again after the personal read, to show that this did not replace the public answer.
    c->GetRcGroupXml(ModuleA, false, doc, true);
    EXPECT_EQ(rootOf(doc), "Public");
}

TEST_P(AppCacheTest, DataSetsAreCopiesRefreshedOnRequest)
{
    const std::shared_ptr<IAppCache> c = cache();
    TClientDataSet users = c->GetUsers(false);
    const int before = users.RecordCount();
    ASSERT_GT(before, 0);
    // Empties only the caller's dataset. If it shared rows with the cache, the next unrefreshed
    // read would count 0 instead of the earlier number.
    users.EmptyDataSet();
    ASSERT_EQ(
        execSql(QStringLiteral("insert into s_user (ID, LoginName, Name) values (:P0, 'zhang', 'Zhang')"),
                {newId()}),
        1);
    EXPECT_EQ(c->GetUsers(false).RecordCount(), before);
    // The refresh reads the table again and finds the one inserted user.
    EXPECT_EQ(c->GetUsers(true).RecordCount(), before + 1);
    // The setting must come with each copy handed out, as filters on it would otherwise treat
    // letter case differently.
    EXPECT_TRUE(c->GetUsers(false).FilterCaseInsensitive());
}

TEST_P(AppCacheTest, RelationsOfOneMasterLoseTheSerial)
{
    // Two relations for A and one for B, so a count of 2 shows that rows of the other master are
    // filtered out.
    for (const QString &master : {ModuleA, ModuleA, ModuleB})
        ASSERT_EQ(execSql(QStringLiteral("insert into s_mdsheet_rlt (Id, MstMdId, ChildMdId, RltType) "
                                         "values (:P0, :P1, :P2, 2)"),
                          {newId(), master, newId()}),
                  1);
    // Asked for in lower case although the rows hold upper-case IDs, so the match on the master
    // must ignore case.
    TClientDataSet rlts = cache()->GetMdSheetRltsOf(ModuleA.toLower(), true);
    ASSERT_EQ(rlts.RecordCount(), 2);
    // The dataset must arrive positioned on its first row, whatever walking was done to build it.
    EXPECT_EQ(rlts.RecNo(), 1);
    for (rlts.First(); !rlts.Eof(); rlts.Next()) {
        // The field is still there but emptied in every row, while the other values remain.
        EXPECT_TRUE(rlts.IsNull("serial"));
        EXPECT_FALSE(rlts.IsNull("ChildMdId"));
    }
}

TEST_P(AppCacheTest, EveryAccessObjectSeesTheOneCache)
{
    const std::shared_ptr<IAppCache> first = cache();
    const std::shared_ptr<IAppCache> second = cache();
    EXPECT_NE(first, second);
    // Takes the ID from a sheet already in the database, so the test does not rely on a fixed one.
    const TClientDataSet sheets = query(QStringLiteral("select ID from s_mdsheet where DtName = 's_goods'"));
    ASSERT_FALSE(sheets.IsEmpty());
    const QString id = sheets.AsString("ID");
    TMdSheet *sheet = first->GetMdSheet(id, false);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetDtName().toLower(), "s_goods");
    // Equal pointers from two access objects, with the ID in another letter case, prove one shared
    // entry. An unknown ID gives null, not an empty sheet.
    EXPECT_EQ(second->GetMdSheet(id.toLower(), false), sheet);
    EXPECT_EQ(first->GetMdSheet(newId(), false), nullptr);

    // A refresh reads the sheet again; the one a caller still holds stays usable.
    TMdSheet *reread = second->GetMdSheet(id, true);
    ASSERT_NE(reread, nullptr);
    // Compares contents, not pointers: the old sheet must still be readable after the refresh,
    // whether or not the new one has another address.
    EXPECT_EQ(sheet->GetDtName(), reread->GetDtName());
}

TEST_P(AppCacheTest, OptionsFollowTheirRowAfterARefresh)
{
    const std::shared_ptr<IAppCache> c = cache();
    QDomDocument doc;
    // This first read fills the cache. Without it, the read after the update would go to the table
    // and see the change.
    c->GetSysOption(false, doc);
    ASSERT_FALSE(doc.isNull());
    // Exactly one row must be hit; a missing SysOption row would otherwise leave the later checks
    // without meaning.
    ASSERT_EQ(execSql(QStringLiteral("update s_sysconfig set XmlStm = :P0 where Name = 'SysOption'"),
                      {scrambled("Changed")}),
              1);
    c->GetSysOption(false, doc);
    EXPECT_NE(rootOf(doc), "Changed");
    c->GetSysOption(true, doc);
    EXPECT_EQ(rootOf(doc), "Changed");
}

// The parameter is the engine alone, so backendName can name the runs directly, without caseName.
INSTANTIATE_TEST_SUITE_P(, AppCacheTest, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
