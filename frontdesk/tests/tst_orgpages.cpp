// The departments-and-users page and the right-groups page over a session on both engines: the marked tree,
// whose users a department lists, what may be deleted, moving a user, and which groups each view lists.
#include "ISessionServices.h"
#include "mhDataSet.h"
#include "mhModal.h"
#include "mhPassword.h"
#include "tstBoxes.h"
#include "tstSheets.h"
#include "tstSystemSession.h"
#include "uMarkedTree.h"
#include "uOrgPageRules.h"
#include "uPageRegistry.h"
#include "ufrmOrgUser.h"
#include "ufrmRuleGroup.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <memory>

// Lets GoogleTest print a QString as readable text when a comparison fails. It is found through
// argument-dependent lookup in the namespace of QString, the global one, so it would be missed
// inside the anonymous namespace below.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace tstsystem;
using namespace tstsheets;

namespace
{

// Makes a fixed id from a small number by padding it to twelve decimal digits: g(12) ends in
// 000000000012. The result has 38 characters, braces included. Each number must be used once per
// table, or rows would share an id.
QString g(int n)
{
    return QStringLiteral("{00000000-0000-0000-0000-%1}").arg(n, 12, 10, QChar('0'));
}

// A department under Parent (the top one when empty); its path.
QString addOrg(int id, const QString &caption, const QString &parent, const QString &parentPath)
{
    // A path lists the ids from the top down, each followed by a comma, so parentPath must already
    // end in one. The level is the number of commas less one: 销售部 has two ids in its path and gets
    // level 1, 华东 below it gets level 2.
    const QString path = parentPath + g(id) + ",";
    // A failed insert is recorded but does not stop the test: the ASSERT macros return without a
    // value, which a function returning a string does not allow.
    EXPECT_EQ(execSql("insert into s_org (ID, Caption, ParentID, ParentNo, TreeLevel, Actived) values (:P0, :P1, "
                      ":P2, :P3, :P4, 1)",
                      {g(id), caption, parent, path, path.count(',') - 1}),
              1);
    return path;
}

// The department goes in twice, as id and as caption, because s_user stores both. The password is
// the stored form of an empty one, so a user added with a login name can sign in with an empty
// password.
void addUser(int id, const QString &name, int org, const QString &orgName, const QString &login = QString())
{
    EXPECT_EQ(execSql("insert into s_user (ID, Name, OwnerOrgID, OwnerOrgIDValues, LoginName, Actived, Pwd) values "
                      "(:P0, :P1, :P2, :P3, :P4, 1, :P5)",
                      {g(id), name, g(org), orgName, login, PwdStoredForm(QString())}),
              1);
}

// The element is created but never inserted into the document. That document is static, so it
// outlives the elements handed to the pages. MDSheetID is left out altogether when there is no
// sheet.
QDomElement moduleNode(int mdId, const QString &sheetId)
{
    static QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("Module"));
    e.setAttribute(QStringLiteral("MdID"), mdId);
    if (!sheetId.isEmpty())
        e.setAttribute(QStringLiteral("MDSheetID"), sheetId);
    return e;
}

// Finds the column by its header caption, not by a database field name, and returns an empty list
// if no header matches. The values are sorted, so callers compare which rows are shown and not
// their order. Sorting goes by character code, which is why the expected lists put 乙 before 甲 and
// 系统管理员 last.
QStringList column(const QTableView *grid, const char *field)
{
    const auto *model = grid->model();
    int c = -1;
    for (int i = 0; i < model->columnCount(); ++i)
        if (model->headerData(i, Qt::Horizontal).toString() == QString::fromUtf8(field))
            c = i;
    QStringList values;
    for (int r = 0; c >= 0 && r < model->rowCount(); ++r)
        values << model->index(r, c).data().toString();
    values.sort();
    return values;
}

// Searches all levels for the exact text and takes the first hit, or returns a null pointer when
// there is none. Captions used with it should therefore be unique in the tree.
QTreeWidgetItem *findItem(QTreeWidget *tree, const QString &text, int column)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive, column);
    return found.isEmpty() ? nullptr : found.first();
}

// Makes the first row with this value the current one. A missing column or row is reported as a
// failure, but the test goes on with whatever row was current before.
void selectRow(QTableView *grid, const char *captionOfColumn, const QString &value)
{
    const auto *model = grid->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal).toString() != QString::fromUtf8(captionOfColumn))
            continue;
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, c).data().toString() == value) {
                grid->setCurrentIndex(model->index(r, c));
                return;
            }
        }
    }
    ADD_FAILURE() << "no row " << value.toStdString();
}

} // namespace

// Rows keep the order of the data set and Parent is an index into that same list: {E} is row 2 and
// its parent {S} is row 1. Marking {S} therefore marks rows 1 and 2, while {T} marks everything
// except {X}, whose parent is missing and which no mark can reach from above.
TEST(MarkedTree, AMarkFlowsDownToEveryDepartmentBelow)
{
    TClientDataSet ds;
    ds.AddFieldDef("ID", ftString, 38);
    ds.AddFieldDef("ParentID", ftString, 38);
    ds.CreateDataSet();
    for (const auto &[id, parent] : std::vector<std::pair<const char *, const char *>>{
             {"{T}", ""}, {"{S}", "{T}"}, {"{E}", "{S}"}, {"{P}", "{T}"}, {"{X}", "{missing}"}})
        ds.AppendRecord({id, parent});
    struct TCase {
        const char *marks;
        std::vector<bool> expected;
    } cases[] = {{"'{S}'", {false, true, true, false, false}},
                 {"'{T}'", {true, true, true, true, false}},
                 // Ids count whole: a part of an id marks nothing.
                 {"'{S}x'", {false, false, false, false, false}},
                 {"", {false, false, false, false, false}}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.marks);
        const std::vector<TMarkedRow> rows = MarkedRows(ds, QString::fromLatin1(c.marks));
        std::vector<bool> marked;
        for (const TMarkedRow &r : rows)
            marked.push_back(r.Marked);
        EXPECT_EQ(marked, c.expected);
        EXPECT_EQ(rows.at(2).Parent, 1);
        // A row whose parent is not there is a top node.
        EXPECT_EQ(rows.at(4).Parent, -1);
    }
}

// Each test starts with the same two nested departments and their users, and with box texts being
// collected, so a test can compare exactly which messages and questions came up.
class OrgPages : public TSessionTest
{
protected:
    // The base set-up comes first because the inserts need its session. The users come after the
    // departments whose ids and captions they carry.
    void SetUp() override
    {
        TSessionTest::SetUp();
        tstboxes::KeepBoxTexts(boxes);
        // Sales > East under the top department, with a user in each.
        salesPath = addOrg(1, QStringLiteral("销售部"), TopOrg, TopOrg + ",");
        addOrg(2, QStringLiteral("华东"), g(1), salesPath);
        addUser(11, QStringLiteral("甲"), 1, QStringLiteral("销售部"));
        addUser(12, QStringLiteral("乙"), 2, QStringLiteral("华东"));
        // The rows above went in through plain SQL, past the session's cache, so the cached
        // departments and users are fetched again before a page is built on them.
        SessionServices()->AppCache()->GetOrgs(true);
        SessionServices()->AppCache()->GetUsers(true);
        SessionServices()->AppCache()->GetQueryUsers(true);
    }
    // Creates the page by its class name through the registry, as its concrete type, and
    // initialises it with a module element. It has no parent widget, so the returned pointer is
    // its sole owner and the page goes away when the test body ends.
    template <typename TPage> std::unique_ptr<TPage> page(const QString &className, int mdId, const QString &sheet)
    {
        std::unique_ptr<TPage> p(dynamic_cast<TPage *>(CreatePage(className, nullptr)));
        EXPECT_NE(p, nullptr);
        p->InitPage(moduleNode(mdId, sheet), nullptr);
        return p;
    }
    // Texts in the order they appeared. An expected list therefore checks the sequence too, and an
    // empty one proves that nothing was asked.
    QStringList boxes;
    QString salesPath;
};

TEST_P(OrgPages, ADepartmentListsItsUsersAndThoseBelowIt)
{
    auto p = page<TfrmOrgUser>(QStringLiteral("TfrmOrgUser"), 91, TfrmOrgUser::UserSheetId);
    EXPECT_TRUE(p->actRefashRc->isVisible());
    EXPECT_EQ(column(p->gridTvUser, "姓名"), (QStringList{QStringLiteral("乙"), QStringLiteral("甲"),
                                                          QStringLiteral("系统管理员")}));
    QTreeWidgetItem *sales = findItem(p->lstOrg, QStringLiteral("销售部"), TfrmOrgUser::colCaption);
    ASSERT_NE(sales, nullptr);
    // Setting the current item only moves the selection. The click handler is called by hand to
    // make the grid list that department's users.
    p->lstOrg->setCurrentItem(sales);
    p->lstOrgClick();
    // 甲 belongs to 销售部 itself and 乙 to 华东 below it, so both are listed here, while 华东 alone gives
    // just 乙.
    EXPECT_EQ(column(p->gridTvUser, "姓名"), (QStringList{QStringLiteral("乙"), QStringLiteral("甲")}));
    p->lstOrg->setCurrentItem(findItem(p->lstOrg, QStringLiteral("华东"), TfrmOrgUser::colCaption));
    p->lstOrgClick();
    EXPECT_EQ(column(p->gridTvUser, "姓名"), QStringList{QStringLiteral("乙")});
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_P(OrgPages, DepartmentsWithSubDepartmentsOrUsersAndSomeUsersAreNotDeleted)
{
    // The delete functions return the reason for refusing. 销售部 has both a sub-department and a
    // user, so this also pins that the sub-department is reported first. 华东 has only a user and
    // gets the other text.
    EXPECT_EQ(orgpage::DeleteOrg(g(1)), QStringLiteral("此部门包含下级部门不能删除"));
    EXPECT_EQ(orgpage::DeleteOrg(g(2)), QStringLiteral("此部门下包含人员不能删除"));
    EXPECT_EQ(orgpage::DeleteUser(AdminId, QStringLiteral("系统管理员")),
              QStringLiteral("系统管理员不能删除"));
    // One customer owned by 甲 is enough to block deleting that user.
    ASSERT_EQ(execSql("insert into s_customer (ID, Name, OwnerUserID) values (:P0, :P1, :P2)",
                      {g(50), QStringLiteral("客户一"), g(11)}),
              1);
    EXPECT_EQ(orgpage::DeleteUser(g(11), QStringLiteral("甲")), QStringLiteral("[甲]名下有客户,无法删除!"));

    // Through the page: the user of East goes, then East itself.
    auto p = page<TfrmOrgUser>(QStringLiteral("TfrmOrgUser"), 91, TfrmOrgUser::UserSheetId);
    p->lstOrg->setCurrentItem(findItem(p->lstOrg, QStringLiteral("华东"), TfrmOrgUser::colCaption));
    p->lstOrgClick();
    // The page remembers whether the tree or the grid was entered last, and the shared delete
    // action depends on it. The focus events are sent directly, so the test does not rely on real
    // window focus.
    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(p->gridTvUser, &focusIn);
    EXPECT_FALSE(p->TreeIsLastEntered());
    selectRow(p->gridTvUser, "姓名", QStringLiteral("乙"));
    // Refreshes the enabled state for the row just selected, before it is checked.
    p->UpdateActions();
    EXPECT_TRUE(p->actDelete->isEnabled());
    p->actDelUserExecute();
    EXPECT_TRUE(query("select ID from s_user where ID = :P0", {g(12)}).IsEmpty());
    QApplication::sendEvent(p->lstOrg, &focusIn);
    EXPECT_TRUE(p->TreeIsLastEntered());
    p->lstOrg->setCurrentItem(findItem(p->lstOrg, QStringLiteral("华东"), TfrmOrgUser::colCaption));
    // This goes through the shared action, not a handler of its own, so it shows that the action
    // deletes the department once the tree was entered last. It can succeed only because 乙 is
    // already gone; a department that still has users is refused.
    p->actDelete->trigger();
    EXPECT_TRUE(query("select ID from s_org where ID = :P0", {g(2)}).IsEmpty());
    EXPECT_EQ(findItem(p->lstOrg, QStringLiteral("华东"), TfrmOrgUser::colCaption), nullptr);
    // One question per deletion, in order, and no refusal in between.
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("您确定要删除[乙]"), QStringLiteral("您确定要删除[华东]")}));

    // The built-in administrator cannot even be chosen for deleting.
    p->lstOrg->setCurrentItem(p->lstOrg->topLevelItem(0));
    p->lstOrgClick();
    selectRow(p->gridTvUser, "姓名", QStringLiteral("系统管理员"));
    p->UpdateActions();
    EXPECT_FALSE(p->actDelete->isEnabled());
}

TEST_P(OrgPages, AUserDroppedOnADepartmentMovesThere)
{
    auto p = page<TfrmOrgUser>(QStringLiteral("TfrmOrgUser"), 91, TfrmOrgUser::UserSheetId);
    p->lstOrg->setCurrentItem(findItem(p->lstOrg, QStringLiteral("华东"), TfrmOrgUser::colCaption));
    p->lstOrgClick();
    // The drop takes the user from the grid's current row, so the row has to be selected first.
    selectRow(p->gridTvUser, "姓名", QStringLiteral("乙"));
    p->DropUserOn(findItem(p->lstOrg, QStringLiteral("销售部"), TfrmOrgUser::colCaption));
    // Both the id and the stored caption of the department must change, or the user would sit in
    // one department and show the name of another. The tree selection follows the user to the
    // target.
    const TClientDataSet row = query("select OwnerOrgID,OwnerOrgIDValues from s_user where ID = :P0", {g(12)});
    EXPECT_EQ(row.AsString("OwnerOrgID"), g(1));
    EXPECT_EQ(row.AsString("OwnerOrgIDValues"), QStringLiteral("销售部"));
    EXPECT_EQ(p->lstOrg->currentItem()->text(TfrmOrgUser::colCaption), QStringLiteral("销售部"));
}

TEST_P(OrgPages, TheGroupViewsListWhatLiesInScope)
{
    // ApplyDepIds holds quoted ids, the same form as the scope passed in below. 华东组 applies to
    // department 2. 外部组 applies to 99, for which no department exists.
    ASSERT_EQ(execSql("insert into s_md_rule_group (ID, Name, ApplyDepIds, ApplyDepNames, Actived, CanModify, "
                      "GroupType) values (:P0, :P1, :P2, :P3, 1, 1, 1)",
                      {g(201), QStringLiteral("华东组"), "'" + g(2) + "'", QStringLiteral("[华东]")}),
              1);
    ASSERT_EQ(execSql("insert into s_md_rule_group (ID, Name, ApplyDepIds, ApplyDepNames, Actived, CanModify, "
                      "GroupType) values (:P0, :P1, :P2, :P3, 1, 1, 1)",
                      {g(202), QStringLiteral("外部组"), "'" + g(99) + "'", QStringLiteral("[外部]")}),
              1);
    // Only Sales in scope: East's group is listed, the top department's and the outside one are not.
    TClientDataSet sales = orgpage::RuleGroupsInScope("'" + g(1) + "'");
    EXPECT_EQ(sales.RecordCount(), 1);
    EXPECT_EQ(sales.AsString("Name"), QStringLiteral("华东组"));
    // The department view lists a department's groups.
    EXPECT_EQ(orgpage::RuleGroupsOfDept(g(99)).AsString("Name"), QStringLiteral("外部组"));

    auto p = page<TfrmRuleGroup>(QStringLiteral("TfrmRuleGroup"), 92, QString());
    EXPECT_TRUE(p->rbAll->isChecked());
    EXPECT_TRUE(p->lstDep->isHidden());
    // The two are the built-in group and 华东组. 外部组 is left out because its department is not among
    // those the signed-in user can see.
    EXPECT_EQ(p->Groups().RecordCount(), 2);
    // The built-in group comes first and cannot be deleted.
    EXPECT_EQ(p->Groups().RowValue(0, p->Groups().FieldIndex("ID")).toString(), DefaultGroup);
    p->gridTvGroup->selectRow(0);
    p->UpdateActions();
    EXPECT_TRUE(p->actEdit->isEnabled());
    EXPECT_FALSE(p->actDelete->isEnabled());
    p->gridTvGroup->selectRow(1);
    p->UpdateActions();
    EXPECT_TRUE(p->actDelete->isEnabled());
    // Puts 乙 into 华东组, so that the deletion below has a membership row to remove along with the
    // group.
    ASSERT_EQ(execSql("insert into s_mdgroup_user (ID, MdGroupID, UserID) values (:P0, :P1, :P2)",
                      {g(300), g(201), g(12)}),
              1);
    p->actDeleteExecute();
    EXPECT_TRUE(query("select ID from s_md_rule_group where ID = :P0", {g(201)}).IsEmpty());
    EXPECT_TRUE(query("select ID from s_mdgroup_user where MdGroupID = :P0", {g(201)}).IsEmpty());
    EXPECT_EQ(p->Groups().RecordCount(), 1);

    // By department: the tree is built once and kept.
    p->rbDep->setChecked(true);
    p->rbClick();
    EXPECT_FALSE(p->lstDep->isHidden());
    QTreeWidgetItem *outside = findItem(p->lstDep, QStringLiteral("公司总部"), 1);
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(p->Groups().AsString("ID"), DefaultGroup);
    // The item's address stands for the tree's identity: rebuilding the tree would create new
    // items, so finding the same pointer after switching away and back shows that it was kept.
    QTreeWidgetItem *first = p->lstDep->topLevelItem(0);
    p->rbAll->setChecked(true);
    p->rbClick();
    p->rbDep->setChecked(true);
    p->rbClick();
    EXPECT_EQ(p->lstDep->topLevelItem(0), first);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("您确定要删除选定的权限组吗？")});
}

TEST_P(OrgPages, AUserWithoutQueryDepartmentsIsToldSoOnTheGroupsPage)
{
    addUser(13, QStringLiteral("丙"), 2, QStringLiteral("华东"), QStringLiteral("bing"));
    // The login comes before the page is created, because the page looks at the current user's
    // departments while it is being set up. 丙 was given no query departments, so the message
    // appears once and both New and Edit stay disabled.
    ASSERT_TRUE(ag_Login(QStringLiteral("bing"), QString()));
    auto p = page<TfrmRuleGroup>(QStringLiteral("TfrmRuleGroup"), 92, QString());
    EXPECT_EQ(boxes, QStringList{QStringLiteral("当前用户不具备任何部门级权限，不能执行权限组设置相关操作")});
    EXPECT_FALSE(p->actNew->isEnabled());
    EXPECT_FALSE(p->actEdit->isEnabled());
}

// Runs each OrgPages test once per engine, with the engine's name in the test name. The MarkedTree
// test is a plain TEST without a session and runs once.
INSTANTIATE_TEST_SUITE_P(, OrgPages, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
