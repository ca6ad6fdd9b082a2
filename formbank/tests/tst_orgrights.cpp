// Right groups, departments and users as the administration dialogs store them, on both engines: the
// right-group XML from tree states read back by the rule handler, who may edit a group, the subtree move of
// a department, login-name uniqueness, and a user made here logging in with exactly his groups' rights.
#include "ISessionServices.h"
#include "business.h"
#include "mhGbk.h"
#include "mhPassword.h"
#include "tstSystemSession.h"
#include "tstXmlText.h"
#include "uGrantLimit.h"
#include "uOpRuleGroup.h"
#include "uOrgRecord.h"
#include "uRuleHandler.h"
#include "uRuleTree.h"
#include "uUserRecord.h"
#include "umhScramble.h"

#include <functional>

// googletest finds this by argument-dependent lookup, so it has to stand in the global namespace
// where QString lives, not in the unnamed one below. A failed comparison then prints the Chinese
// text as quoted UTF-8.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace tstsystem;

namespace
{

// A, grey over B (records, query) and C; D over E; F without an MdID.
const char *SmallModules = "<SysMd><A MdID=\"1\" OpCtr=\"1,2\"><B MdID=\"2\" MDSheetID=\"S\" OpCtr=\"1,2,3\" "
                           "CanQuery=\"1\"/><C MdID=\"3\" OpCtr=\"1\"/></A><D MdID=\"4\"><E MdID=\"5\" "
                           "OpCtr=\"1\"/></D><F/></SysMd>";

QDomDocument xml(const QString &text)
{
    QDomDocument doc;
    doc.setContent(text);
    return doc;
}

// Expected and actual documents both go through the same canonical text, so a mismatch prints as
// two comparable strings.
QString serialized(const QDomDocument &doc)
{
    return tstxml::canonical(doc);
}

// Null when no node has the id. ForEach has no early exit here, so the test on found keeps the
// first match in walk order. The pointer refers to a node held by the tree and is good only while
// that tree stands as built.
TRuleNode *nodeOf(const TRuleTree &tree, int mdId)
{
    TRuleNode *found = nullptr;
    tree.ForEach([&](TRuleNode &n) {
        if (!found && n.MdID() == mdId)
            found = &n;
    });
    return found;
}

// Sets the states as a user leaves them and fills the cells as the check changes do.
void setStates(TRuleTree &tree, const TOperations &ops, const std::map<int, int> &states)
{
    // A module missing from the map is unticked explicitly. The state is set before
    // FillAllOperations because that call goes by it: a ticked node gets all operations of its
    // module, an unticked one loses them.
    tree.ForEach([&](TRuleNode &n) {
        const auto it = states.find(n.MdID());
        n.State = it == states.end() ? rsUnticked : it->second;
        TRuleTree::FillAllOperations(n, ops);
    });
}

// Ticks the module with those operations (all of them when none are given); its ancestors go grey.
void tick(TRuleTree &tree, const TOperations &ops, int mdId, const QString &opIds = QString())
{
    // The assertion leaves only this helper when the module is missing; the calling test runs on
    // with the failure recorded.
    TRuleNode *node = nodeOf(tree, mdId);
    ASSERT_NE(node, nullptr) << mdId;
    node->State = rsTicked;
    TRuleTree::FillAllOperations(*node, ops);
    // Narrows the ids after the full fill; the other order would let the fill overwrite them.
    // OpNames keeps the names of the full set.
    if (!opIds.isEmpty())
        node->OpIds = opIds;
    // RuleXml drops the whole subtree of an unticked node, so without grey ancestors the ticked
    // module would not reach the XML at all.
    for (TRuleNode *p = node->Parent; p; p = p->Parent)
        p->State = rsGrey;
}

// Reads the module tree of whoever is logged in, so it needs a running session and its result
// changes after a login. EXPECT is used because an ASSERT cannot return from a function with a
// value.
QDomDocument userModules()
{
    QDomDocument doc;
    EXPECT_TRUE(mhgbk::readXml(*ag_CurrUsMdStrm(), doc));
    return doc;
}

QString quoted(const QString &id)
{
    return QLatin1Char('\'') + id + QLatin1Char('\'');
}

// A department under Parent, saved as its editor saves it; its id.
QString newDepartment(const QString &caption, const QString &parent, const TGrantLimit &limit)
{
    // Braces, because with round brackets this line would declare a function. The empty id marks a
    // new record; Save gives it the id returned below.
    TOrgRecord org{QString()};
    org.Caption = caption;
    org.ParentID = parent;
    TRuleTree tree;
    tree.Build(userModules(), QDomElement());
    // No module is ticked, so the department starts without rights of its own. Save takes the
    // document by pointer, and a null pointer there means that the stored rights are left alone.
    const QDomDocument rule = tree.RuleXml(TRuleXmlForm::Department);
    org.Save(&rule, limit);
    return org.ID;
}

} // namespace

// Parameterised by the database backend, so each test of this fixture runs once for SQLite and
// once for MariaDB.
class OrgRights : public TSessionTest
{
protected:
    void SetUp() override
    {
        TSessionTest::SetUp();
        ops = ReadOperations(*exec());
    }
    void TearDown() override
    {
        // Back to the administrator for the next test's session.
        TSessionTest::TearDown();
    }
    // The operations with their ids and names, read anew for each test. FillAllOperations and
    // Maximum take them to turn a module's OpCtr list such as "1,2,3" into 新建,编辑,删除.
    TOperations ops;
};

TEST_P(OrgRights, RuleXmlKeepsTickedAndGreyModulesNestedAndDropsUntickedSubtrees)
{
    struct TCase {
        const char *what;
        TRuleXmlForm form;
        std::map<int, int> states;
        const char *expected;
    };
    // In the first case module 5 is ticked but its parent 4 is not in the map, so 4 is unticked
    // and takes 5 with it. Module 3 is unticked and vanishes alone. The element without an MdID
    // counts as -1 and is written like any other ticked module. Grey module 1 stays as a wrapper
    // without operations.
    const TCase cases[] = {
        {"grey parent, ticked child, ticked child of an unticked parent, node without MdID",
         TRuleXmlForm::Group,
         {{1, rsGrey}, {2, rsTicked}, {5, rsTicked}, {-1, rsTicked}},
         "<MdRule><MdID_1 MdID=\"1\"><MdID_2 MdID=\"2\" MDSheetID=\"S\" OPCtrIDs=\"1,2,3\" "
         "OPCtrNames=\"新建,编辑,删除\"/></MdID_1><MdID_-1 MdID=\"-1\"/></MdRule>"},
        {"the department form: grey items carry the module only, query modules an empty scope",
         TRuleXmlForm::Department,
         {{1, rsGrey}, {2, rsTicked}},
         "<MdRule><MdID_1 MdID=\"1\" MDSheetID=\"\"><MdID_2 MdID=\"2\" MDSheetID=\"S\" OPCtrIDs=\"1,2,3\" "
         "OPCtrNames=\"新建,编辑,删除\" QryDeptIDs=\"\" QryUserIDs=\"\" DepUsNames=\"\"/></MdID_1></MdRule>"},
        {"nothing ticked", TRuleXmlForm::Group, {}, "<MdRule/>"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tree for each case, so no operations or scope filled by the case before can leak
        // into the XML.
        TRuleTree tree;
        tree.Build(xml(QString::fromUtf8(SmallModules)), QDomElement());
        setStates(tree, ops, c.states);
        EXPECT_EQ(serialized(tree.RuleXml(c.form)), serialized(xml(QString::fromUtf8(c.expected))));
    }
}

TEST_P(OrgRights, AStoredGroupOpensWithParentsShowingTheirChildren)
{
    // Module 1 is stored with an operation and module 4 without its child 5, to show that a
    // parent's state on opening follows from its children and not from its own stored element.
    const QDomDocument rule = xml(QStringLiteral(
        "<MdRule><MdID_1 MdID=\"1\" OPCtrIDs=\"1\"><MdID_2 MdID=\"2\" OPCtrIDs=\"2\" OPCtrNames=\"编辑\" "
        "QryDeptIDs=\"'{X}'\" DepUsNames=\"[X]\"/></MdID_1><MdID_4 MdID=\"4\"/></MdRule>"));
    TRuleTree tree;
    tree.Build(xml(QString::fromUtf8(SmallModules)), rule.documentElement());
    // A: B ticked, C not gives grey; D saved but its only child not: unticked.
    EXPECT_EQ(nodeOf(tree, 1)->State, rsGrey);
    EXPECT_EQ(nodeOf(tree, 2)->State, rsTicked);
    // Names and scope come from the stored attributes: the module offers three operations, but
    // only the saved one is shown.
    EXPECT_EQ(nodeOf(tree, 2)->OpNames, QStringLiteral("编辑"));
    EXPECT_EQ(nodeOf(tree, 2)->DeptIds, QStringLiteral("'{X}'"));
    EXPECT_EQ(nodeOf(tree, 3)->State, rsUnticked);
    EXPECT_EQ(nodeOf(tree, 4)->State, rsUnticked);

    // Unticking keeps the scope, so ticking again brings it back with all operations.
    TRuleNode &b = *nodeOf(tree, 2);
    b.State = rsUnticked;
    TRuleTree::FillAllOperations(b, ops);
    EXPECT_EQ(b.OpIds, QString());
    b.State = rsTicked;
    TRuleTree::FillAllOperations(b, ops);
    // The stored choice was only "2". The round trip does not bring it back; the ids are rebuilt
    // from the module's whole OpCtr list.
    EXPECT_EQ(b.OpIds, QStringLiteral("1,2,3"));
    EXPECT_EQ(b.ScopeText, QStringLiteral("[X]"));
    EXPECT_EQ(b.DeptIds, QStringLiteral("'{X}'"));
}

// Each module gets just the operations its OpCtr lists: two for module 1, three for module 2, none
// for module 4. The scope passed in lands only on module 2, the one with CanQuery.
TEST_P(OrgRights, MaximumGrantsEveryOperationAndTheOwnScopeAndClearTakesAllBack)
{
    TRuleTree tree;
    tree.Build(xml(QString::fromUtf8(SmallModules)), QDomElement());
    tree.Maximum(ops, QStringLiteral("'{D}'"), QStringLiteral("'{U}'"), QStringLiteral("[D],u"));
    EXPECT_EQ(serialized(tree.RuleXml(TRuleXmlForm::Group)),
              serialized(xml("<MdRule><MdID_1 MdID=\"1\" OPCtrIDs=\"1,2\" OPCtrNames=\"新建,编辑\"><MdID_2 MdID=\"2\" "
                             "MDSheetID=\"S\" OPCtrIDs=\"1,2,3\" OPCtrNames=\"新建,编辑,删除\" QryDeptIDs=\"'{D}'\" "
                             "QryUserIDs=\"'{U}'\" DepUsNames=\"[D],u\"/><MdID_3 MdID=\"3\" OPCtrIDs=\"1\" "
                             "OPCtrNames=\"新建\"/></MdID_1><MdID_4 MdID=\"4\"><MdID_5 MdID=\"5\" OPCtrIDs=\"1\" "
                             "OPCtrNames=\"新建\"/></MdID_4><MdID_-1 MdID=\"-1\"/></MdRule>")));
    // Clear goes further than unticking a node: the scope text is emptied too, where an untick
    // would have kept it for the next tick.
    tree.Clear();
    EXPECT_EQ(serialized(tree.RuleXml(TRuleXmlForm::Group)), QStringLiteral("<MdRule/>"));
    EXPECT_EQ(nodeOf(tree, 2)->ScopeText, QString());
}

TEST_P(OrgRights, WhoMayEditAGroupsRights)
{
    const QString me = QStringLiteral("{ME}"), other = QStringLiteral("{OTHER}");
    // Quoted, because the managed departments come as a comma-separated list of quoted ids and
    // this one is looked for among them.
    const QString dep = QStringLiteral("'{DEP}'");
    struct TCase {
        const char *what;
        bool existing, departmentGroup, canModify;
        QString creator, managed;
        bool may;
    };
    // The table fixes the precedence. A new group is open to its maker. For a stored department
    // group only the managed list counts: neither canModify nor being the creator helps, as the
    // last two rows show. For other stored groups either canModify or being the creator is enough.
    const TCase cases[] = {
        {"a new group", false, false, false, other, QString(), true},
        {"others may change it", true, false, true, other, QString(), true},
        {"made by the user", true, false, false, me, QString(), true},
        {"made by someone else, locked", true, false, false, other, QString(), false},
        {"department group, manager", true, true, true, QStringLiteral("-1"), QStringLiteral("'{A}',") + dep, true},
        {"department group, not the manager", true, true, true, QStringLiteral("-1"), QStringLiteral("'{A}'"),
         false},
        {"department group made by the user, not the manager", true, true, true, me, QString(), false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TOpRuleGroup::MayEditRights(c.existing, c.departmentGroup, c.canModify, c.creator, me, dep,
                                              c.managed),
                  c.may);
    }
}

TEST_P(OrgRights, AGroupIsValidatedStoredOnceByItsCreatorAndReadBack)
{
    TOpRuleGroup group{QString()};
    // Missing inputs are collected, not reported one at a time, and each message ends with a
    // carriage return.
    EXPECT_EQ(group.Validate(), QStringLiteral("请输入名称\r请至少选择一个适用部门\r"));
    group.Name = QStringLiteral("销售组");
    group.ApplyDepIds = quoted(TOrgRecord::TopOrgId);
    group.ApplyDepNames = QStringLiteral("[公司总部]");
    TRuleTree tree;
    tree.Build(userModules(), QDomElement());
    // No operation list is given, so module 23 gets all of its operations; the long id list
    // further down is that full set.
    tick(tree, ops, 23);
    group.Save(tree.RuleXml(TRuleXmlForm::Group), TGrantLimit::OfCurrentUser());
    ASSERT_TRUE(group.Existing());

    // Another save by whoever edits it keeps the recorded creator.
    execSql("update s_md_rule_group set CreateUserID = :P0, CreateUserName = :P1 where ID = :P2",
            {QStringLiteral("{SOMEONE}"), QStringLiteral("某人"), group.ID});
    TOpRuleGroup again(group.ID);
    // After the update the administrator is no longer the recorded creator, and by the
    // MayEditRights table a group made by someone else is open to him only with this flag.
    again.CanModify = true;
    again.Save(again.Rule, TGrantLimit::OfCurrentUser());
    const TClientDataSet row = query("select * from s_md_rule_group where ID = :P0", {group.ID});
    EXPECT_EQ(row.AsString("CreateUserID"), QStringLiteral("{SOMEONE}"));
    EXPECT_EQ(row.AsString("CreateUserName"), QStringLiteral("某人"));
    // Ordinary groups are stored with type 1; a department's default group has type 0.
    EXPECT_EQ(row.AsInteger("GroupType"), 1);
    QDomDocument stored;
    // The column holds scrambled text, not XML, so it has to go through this loader. The checks
    // after it need the document, hence ASSERT.
    ASSERT_TRUE(LoadXmlFromScrambled(row.AsString("RuleXml"), stored));
    // Only module 23 was ticked, so the stored tree is a single chain: its grey parent 2 outside,
    // module 23 inside. Taking first children is therefore enough to reach it.
    EXPECT_EQ(stored.documentElement().firstChildElement().tagName(), QStringLiteral("MdID_2"));
    EXPECT_EQ(stored.documentElement().firstChildElement().firstChildElement().attribute("OPCtrIDs"),
              QStringLiteral("1,2,3,13,14,15,17,19,20,21,22,27,30,31"));

    // A group removed meanwhile is not reported as saved.
    execSql("delete from s_md_rule_group where ID = :P0", {group.ID});
    // The object still carries the id of the deleted row, so the save finds nothing to update and
    // has to end in an exception.
    EXPECT_THROW(again.Save(again.Rule, TGrantLimit::OfCurrentUser()), TMhRegError);
}

TEST_P(OrgRights, IdsThatWouldReachSqlMustBeQuotedGuids)
{
    TOpRuleGroup group{QString()};
    group.Name = QStringLiteral("组");
    group.ApplyDepNames = QStringLiteral("[x]");
    group.ApplyDepIds = QStringLiteral("'a') or (1=1");
    // The rule is empty here, so the list of departments is the only thing Save can object to.
    EXPECT_THROW(group.Save(xml("<MdRule/>"), TGrantLimit::OfCurrentUser()), TMhRegError);
    // With a valid department list the second attempt turns on the scope inside the rule XML: ids
    // in QryUserIDs are held to the same form as those in ApplyDepIds.
    group.ApplyDepIds = quoted(TOrgRecord::TopOrgId);
    EXPECT_THROW(group.Save(xml("<MdRule><MdID_23 MdID=\"23\" QryUserIDs=\"'x' or 1=1\"/></MdRule>"),
                            TGrantLimit::OfCurrentUser()),
                 TMhRegError);
    // Neither refused save may leave a row behind.
    EXPECT_TRUE(query("select ID from s_md_rule_group where Name = :P0", {group.Name}).IsEmpty());
}

TEST_P(OrgRights, MovingADepartmentRewritesItsWholeSubtree)
{
    const TGrantLimit limit = TGrantLimit::OfCurrentUser();
    const QString top = TOrgRecord::TopOrgId;
    // A chain of three, a over b over c, with x beside a under the top department. Moving a below
    // x later has to carry b and c along.
    const QString a = newDepartment(QStringLiteral("甲"), top, limit);
    const QString b = newDepartment(QStringLiteral("乙"), a, limit);
    const QString c = newDepartment(QStringLiteral("丙"), b, limit);
    const QString x = newDepartment(QStringLiteral("戊"), top, limit);
    // ParentNo is the path of ids from the top down to the department itself, each id followed by
    // a comma, the last one included.
    EXPECT_EQ(query("select ParentNo from s_org where ID = :P0", {c}).AsString("ParentNo"),
              top + "," + a + "," + b + "," + c + ",");

    // At or below itself is refused, before and at the save.
    TOrgRecord org(a);
    EXPECT_TRUE(org.ParentRefused(a));
    EXPECT_TRUE(org.ParentRefused(c));
    EXPECT_FALSE(org.ParentRefused(x));
    org.ParentID = c;
    // Setting ParentID does not check anything by itself; Save has to refuse it, and the row must
    // still name the old parent afterwards.
    EXPECT_THROW(org.Save(nullptr, limit), TMhRegError);
    EXPECT_EQ(query("select ParentID from s_org where ID = :P0", {a}).AsString("ParentID"), top);

    org.ParentID = x;
    org.Save(nullptr, limit);
    // Only a gets a new ParentID, but the paths of b and c contain a's path and so gain x as well.
    // Each level goes up by one: a from 1 to 2, b from 2 to 3, c from 3 to 4. The level is the
    // number of ids in the path less one. The last row checks that the new parent itself is
    // unchanged.
    const struct {
        QString id;
        QString path;
        int level;
    } expected[] = {{a, top + "," + x + "," + a + ",", 2},
                    {b, top + "," + x + "," + a + "," + b + ",", 3},
                    {c, top + "," + x + "," + a + "," + b + "," + c + ",", 4},
                    {x, top + "," + x + ",", 1}};
    for (const auto &e : expected) {
        const TClientDataSet row = query("select ParentNo,TreeLevel from s_org where ID = :P0", {e.id});
        EXPECT_EQ(row.AsString("ParentNo"), e.path);
        EXPECT_EQ(row.AsInteger("TreeLevel"), e.level);
    }
    EXPECT_EQ(query("select ParentID from s_org where ID = :P0", {a}).AsString("ParentID"), x);
}

TEST_P(OrgRights, ANewDepartmentGetsItsDefaultGroupAndARenameCarriesOver)
{
    const TGrantLimit limit = TGrantLimit::OfCurrentUser();
    const QString id = newDepartment(QStringLiteral("市场部"), TOrgRecord::TopOrgId, limit);
    // Loaded again from the database, since the id of the default group is made during the save
    // and the helper returns only the department's id.
    TOrgRecord org(id);
    ASSERT_FALSE(org.DefGroupId.isEmpty());
    TClientDataSet group = query("select * from s_md_rule_group where ID = :P0", {org.DefGroupId});
    EXPECT_EQ(group.AsString("Name"), QStringLiteral("市场部默认权限组"));
    EXPECT_EQ(group.AsString("ApplyDepIds"), quoted(id));
    EXPECT_EQ(group.AsString("ApplyDepNames"), QStringLiteral("[市场部]"));
    // The same "-1" appears as creator in the department cases of the MayEditRights table: no user
    // owns such a group, so only managing the department opens it.
    EXPECT_EQ(group.AsString("CreateUserID"), QStringLiteral("-1"));
    EXPECT_EQ(group.AsString("CreateUserName"), QStringLiteral("系统自动生成"));
    EXPECT_EQ(group.AsInteger("GroupType"), 0);
    const QString ruleBefore = group.AsString("RuleXml");

    // A user row keeps a copy of his department's caption next to its id, so a rename has to
    // rewrite that copy too.
    TUserRecord user{QString()};
    user.Name = QStringLiteral("小王");
    user.OwnerOrgID = id;
    user.OwnerOrgIDValues = QStringLiteral("市场部");
    user.Save(QString(), limit);

    org.Caption = QStringLiteral("市场一部");
    // Null instead of a rule: the save changes names only. Name, Remark and ApplyDepNames of the
    // default group are derived from the caption, while RuleXml must stay the same text.
    org.Save(nullptr, limit);
    group = query("select * from s_md_rule_group where ID = :P0", {org.DefGroupId});
    EXPECT_EQ(group.AsString("Name"), QStringLiteral("市场一部默认权限组"));
    EXPECT_EQ(group.AsString("Remark"), QStringLiteral("市场一部默认权限组，不可删除。"));
    EXPECT_EQ(group.AsString("ApplyDepNames"), QStringLiteral("[市场一部]"));
    // The rights tree was not touched.
    EXPECT_EQ(group.AsString("RuleXml"), ruleBefore);
    EXPECT_EQ(query("select OwnerOrgIDValues from s_user where ID = :P0", {user.ID}).AsString("OwnerOrgIDValues"),
              QStringLiteral("市场一部"));
}

TEST_P(OrgRights, TheTopDepartmentKeepsTheMainWarehouseFirst)
{
    struct TCase {
        QString ids, names, expectedIds, expectedNames;
    };
    const QString main = quoted(TOrgRecord::MainStorageId);
    // The main warehouse is put in front only when the list lacks it: '{S}' becomes the main id
    // followed by '{S}'. In the third case it is already there in second place, and both lists
    // stay as they are. Ids and names have to be changed in step, as they match by position.
    const TCase cases[] = {
        {QString(), QString(), main, QStringLiteral("[总仓库]")},
        {QStringLiteral("'{S}'"), QStringLiteral("[分仓]"), main + ",'{S}'", QStringLiteral("[总仓库],[分仓]")},
        {QStringLiteral("'{S}',") + main, QStringLiteral("[分仓],[总仓库]"), QStringLiteral("'{S}',") + main,
         QStringLiteral("[分仓],[总仓库]")},
    };
    for (const TCase &c : cases) {
        // Copies, because KeepMainStorage changes both arguments in place.
        QString ids = c.ids, names = c.names;
        TOrgRecord::KeepMainStorage(ids, names);
        EXPECT_EQ(ids, c.expectedIds);
        EXPECT_EQ(names, c.expectedNames);
    }
}

TEST_P(OrgRights, LoginNamesAreUnique)
{
    const TGrantLimit limit = TGrantLimit::OfCurrentUser();
    TUserRecord zhang{QString()};
    zhang.Name = QStringLiteral("张三");
    zhang.OwnerOrgID = TOrgRecord::TopOrgId;
    zhang.OwnerOrgIDValues = QStringLiteral("公司总部");
    zhang.LoginName = QStringLiteral("zhang");
    zhang.Actived = true;
    zhang.Save(QStringLiteral("pw"), limit);

    struct TCase {
        const char *what;
        QString id;
        QString loginName;
        bool actived;
        QString message;
    };
    const QString taken = QStringLiteral("登录名已存在，请重新输入登录名称！");
    // An empty message means the input is accepted. The user's own row is left out of the search,
    // so he may keep his name. "ZHANG " collides with "zhang" because letter case and the trailing
    // blank do not count, and it is refused even though that user is inactive.
    const TCase cases[] = {
        {"an existing user keeps his own name", zhang.ID, QStringLiteral("zhang"), true, QString()},
        {"another user's name", QString(), QStringLiteral("zhang"), true, taken},
        {"another user's name in other letter case", QString(), QStringLiteral("ZHANG "), false, taken},
        {"the administrator's name for an existing user", zhang.ID, QStringLiteral("admin"), true, taken},
        {"a free name", QString(), QStringLiteral("li"), true, QString()},
        {"an active user needs one", QString(), QString(), true, QStringLiteral("登录姓名不能为空")},
        {"an inactive one does not", QString(), QString(), false, QString()},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        // An empty id gives a new user, zhang's id loads the stored one. Nothing is saved in this
        // loop, so the cases do not influence each other.
        TUserRecord user(c.id);
        user.Name = QStringLiteral("某人");
        user.OwnerOrgID = TOrgRecord::TopOrgId;
        user.OwnerOrgIDValues = QStringLiteral("公司总部");
        user.LoginName = c.loginName;
        user.Actived = c.actived;
        EXPECT_EQ(user.CheckInput(), c.message);
    }
    TUserRecord twin{QString()};
    twin.Name = QStringLiteral("张三二");
    twin.OwnerOrgID = TOrgRecord::TopOrgId;
    twin.OwnerOrgIDValues = QStringLiteral("公司总部");
    twin.LoginName = QStringLiteral("Zhang");
    // CheckInput is not called here: Save must refuse the taken name by itself, again without
    // regard to letter case, and leave no row.
    EXPECT_THROW(twin.Save(QString(), limit), TMhRegError);
    EXPECT_TRUE(query("select ID from s_user where Name = :P0", {twin.Name}).IsEmpty());
}

// What the administrator gives here is what the new user has after his login: the operations of his group
// and of his department's default group, nothing more; and what he may hand out is limited by that.
TEST_P(OrgRights, AUserMadeHereLogsInWithExactlyTheRightsOfHisGroups)
{
    const TGrantLimit admin = TGrantLimit::OfCurrentUser();
    const QString dep = newDepartment(QStringLiteral("销售部"), TOrgRecord::TopOrgId, admin);

    // The department's default group: contacts (21) with new only.
    TOrgRecord org(dep);
    TRuleTree depTree;
    // Starts from the rights the default group has stored, so the save below replaces them with
    // the edited tree.
    depTree.Build(userModules(), org.GroupRule.documentElement());
    tick(depTree, ops, 21, QStringLiteral("1"));
    const QDomDocument depRule = depTree.RuleXml(TRuleXmlForm::Department);
    org.Save(&depRule, admin);

    // An ordinary group: customers (23) with new and edit, seeing the department.
    TOpRuleGroup group{QString()};
    group.Name = QStringLiteral("客户组");
    group.ApplyDepIds = quoted(dep);
    group.ApplyDepNames = QStringLiteral("[销售部]");
    TRuleTree tree;
    tree.Build(userModules(), QDomElement());
    tick(tree, ops, 23, QStringLiteral("1,2"));
    // The scope is set after the tick and becomes QryDeptIDs in the XML. After the login it
    // decides which departments the user may query.
    nodeOf(tree, 23)->DeptIds = quoted(dep);
    group.Save(tree.RuleXml(TRuleXmlForm::Group), admin);
    // A group the user is not given.
    TOpRuleGroup other{QString()};
    other.Name = QStringLiteral("商品组");
    other.ApplyDepIds = quoted(dep);
    other.ApplyDepNames = QStringLiteral("[销售部]");
    // The tree is reused, so module 23 with its operations and scope must be cleared first or it
    // would end up in this group too.
    tree.Clear();
    tick(tree, ops, 31);
    other.Save(tree.RuleXml(TRuleXmlForm::Group), admin);

    TUserRecord user{QString()};
    user.Name = QStringLiteral("李四");
    user.OwnerOrgID = dep;
    user.OwnerOrgIDValues = QStringLiteral("销售部");
    user.LoginName = QStringLiteral("lisi");
    user.Actived = true;
    // Only the ordinary group is listed. The rights of the default group have to reach the user
    // through his department.
    user.GroupIds = {group.ID};
    user.GroupsChanged = true;
    user.Save(QStringLiteral("李四的密码"), admin);
    const TClientDataSet row = query("select Pwd from s_user where ID = :P0", {user.ID});
    EXPECT_NE(row.AsString("Pwd"), QStringLiteral("李四的密码"));
    EXPECT_TRUE(PwdMatches(QStringLiteral("李四的密码"), row.AsString("Pwd")));

    // The wrong password is tried first, while the administrator is still logged in. The second
    // call switches the session to the new user, and everything below runs as him.
    ASSERT_FALSE(ag_Login(QStringLiteral("lisi"), QStringLiteral("wrong")));
    ASSERT_TRUE(ag_Login(QStringLiteral("lisi"), QStringLiteral("李四的密码")));
    // Operations 1 and 2 of module 23 come from his group, operation 1 of module 21 from the
    // department's default group. Module 31 belongs to the group he was not given, and the other
    // pairs are granted by neither.
    const struct {
        int md, op;
        bool granted;
    } rights[] = {{23, 1, true}, {23, 2, true}, {23, 3, false}, {21, 1, true}, {21, 2, false},
                  {22, 1, false}, {31, 1, false}, {205, 251, false}};
    for (const auto &r : rights)
        EXPECT_EQ(bs_VerifyOpCtr(r.md, r.op), r.granted) << r.md << "/" << r.op;
    QString depts;
    ag_CurrUsQueryDepIds(depts);
    EXPECT_EQ(depts, quoted(dep));

    // What he may hand out is what he has.
    const TGrantLimit his = TGrantLimit::OfCurrentUser();
    // Taken after his login, so this limit is built from his rights, while the one named admin
    // still stands for the administrator.
    EXPECT_FALSE(his.Unlimited());
    // Excess answers with an empty text when the rule stays within the limit. The next three go
    // beyond it in one respect each: operation 3 of a module he has, a module he lacks, and a
    // department outside his scope.
    EXPECT_EQ(his.Excess(xml("<MdRule><MdID_23 MdID=\"23\" OPCtrIDs=\"1,2\"/></MdRule>")), QString());
    EXPECT_NE(his.Excess(xml("<MdRule><MdID_23 MdID=\"23\" OPCtrIDs=\"1,3\"/></MdRule>")), QString());
    EXPECT_NE(his.Excess(xml("<MdRule><MdID_31 MdID=\"31\" OPCtrIDs=\"1\"/></MdRule>")), QString());
    EXPECT_NE(his.Excess(xml("<MdRule><MdID_23 MdID=\"23\" QryDeptIDs=\"'" + TOrgRecord::TopOrgId +
                             "'\"/></MdRule>")),
              QString());
    // Rights a group held already may stay when he saves it.
    const QDomDocument held = xml("<MdRule><MdID_31 MdID=\"31\" OPCtrIDs=\"1\"/></MdRule>");
    // The second argument is what the group held before. Module 31 is still not his, but as it was
    // there already it does not count as excess.
    EXPECT_EQ(his.Excess(held, held), QString());

    // He cannot put himself into the group that has more.
    TOpRuleGroup goods(other.ID);
    goods.CanModify = true;
    // The same gain is tried from both sides, first by adding a member to the group, then by
    // adding the group to his own user record. Both have to measure the group's rights against his
    // limit.
    EXPECT_THROW(goods.AddMember(user.ID, his), TMhRegError);
    TUserRecord self(user.ID);
    self.GroupIds << other.ID;
    self.GroupsChanged = true;
    EXPECT_THROW(self.Save(QString(), his), TMhRegError);
    EXPECT_TRUE(query("select ID from s_mdgroup_user where MdGroupID = :P0", {other.ID}).IsEmpty());
}

TEST_P(OrgRights, MembershipsAreRewrittenInOneTransactionOnlyWhenChanged)
{
    const TGrantLimit limit = TGrantLimit::OfCurrentUser();
    // Groups with an empty rule: only the memberships matter in this test.
    auto makeGroup = [&](const QString &name) {
        TOpRuleGroup g{QString()};
        g.Name = name;
        g.ApplyDepIds = quoted(TOrgRecord::TopOrgId);
        g.ApplyDepNames = QStringLiteral("[公司总部]");
        g.Save(xml("<MdRule/>"), limit);
        return g.ID;
    };
    const QString g1 = makeGroup(QStringLiteral("一组")), g2 = makeGroup(QStringLiteral("二组"));
    TUserRecord user{QString()};
    user.Name = QStringLiteral("王五");
    user.OwnerOrgID = TOrgRecord::TopOrgId;
    user.OwnerOrgIDValues = QStringLiteral("公司总部");
    user.GroupIds = {g1};
    user.GroupsChanged = true;
    user.Save(QString(), limit);
    EXPECT_EQ(user.GroupIds, QStringList{g1});

    // A vanished group stops the whole save: the old memberships and the row stay.
    user.GroupIds = {g2, QStringLiteral("{00000000-0000-0000-0000-000000000000}")};
    user.GroupsChanged = true;
    user.Name = QStringLiteral("王五改");
    EXPECT_THROW(user.Save(QString(), limit), TMhRegError);
    // Read through new records, because user itself still holds the refused groups and name in
    // memory.
    EXPECT_EQ(TUserRecord(user.ID).GroupIds, QStringList{g1});
    EXPECT_EQ(TUserRecord(user.ID).Name, QStringLiteral("王五"));

    // The groups listed for his department: the built-in department group first.
    TClientDataSet listed = TUserRecord::RightGroupsFor(TOrgRecord::TopOrgId, user.ID);
    // At least three: the top department's own group and the two made above. More may exist in the
    // database, so the count is only a lower bound.
    ASSERT_GE(listed.RecordCount(), 3);
    EXPECT_EQ(listed.AsInteger("GroupType"), 0);

    // Members of a group: added once, removed again.
    TOpRuleGroup group(g2);
    // The failed save left him out of g2, so the first call succeeds and only the repeated one is
    // refused.
    group.AddMember(user.ID, limit);
    EXPECT_THROW(group.AddMember(user.ID, limit), TMhRegError);
    EXPECT_EQ(group.Members().AsString("ID"), user.ID);
    group.RemoveMember(user.ID);
    EXPECT_TRUE(group.Members().IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(, OrgRights, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
