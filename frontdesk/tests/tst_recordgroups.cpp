// The record page's record groups on both engines: totals over sub-groups kept through a rename, records
// moved between groups, the shared tree and who may change it, the list of a group.
#include "ISessionServices.h"
#include "business.h"
#include "tstBoxes.h"
#include "tstPanelUsers.h"
#include "tstRcPageSession.h"
#include "tstSheets.h"
#include "tstUnwrittenTable.h"
#include "uRcGroups.h"
#include "uRcQueryPanels.h"
#include "umhScramble.h"

#include <QAction>
#include <QDomDocument>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

using namespace tstrcpage;
using namespace tstpanel;
using namespace tstsheets;

namespace
{

// Replaces the whole XmlStm of the SysOption row with a document that holds GroupSetPublic alone,
// "1" for shared and "0" for not. The row must exist already, because the update has to hit
// exactly one. A failed assertion only leaves this function, so callers wrap the call in
// ASSERT_NO_FATAL_FAILURE.
void setGroupsShared(bool shared)
{
    QDomDocument option;
    option.appendChild(option.createElement("SysOption"));
    QDomElement e = option.createElement("GroupSetPublic");
    e.setAttribute("Value", shared ? "1" : "0");
    option.documentElement().appendChild(e);
    ASSERT_EQ(tstsystem::execSql("update s_sysconfig set XmlStm = :P0 where Name = 'SysOption'",
                                 {SaveXmlToScrambled(option)}),
              1);
    // The update above went to the table by SQL, past the settings cache, so the option is fetched
    // once more with the flag set to true. The document it fills is not looked at.
    QDomDocument refreshed;
    SessionServices()->AppCache()->GetSysOption(true, refreshed);
}

// Each call builds a new tree and loads it from storage, so a second call shows what was really
// stored and not what the first tree holds in memory. The nodes belong to the tree they came from,
// so keep it alive while using them. The callback decides whether a shared tree may be changed.
std::unique_ptr<TRcGroupTree> customerGroups()
{
    auto tree = std::make_unique<TRcGroupTree>(CustomerSheetGuid, CustomerKind, "s_customer",
                                               [] { return bs_VerifyOpCtr(23, 20); });
    tree->Load();
    return tree;
}

// The ids of the customers of these names, in that order.
QStringList idsOf(const QStringList &names)
{
    QStringList ids;
    // One query per name keeps the ids in the order of the names, which a single query over all of
    // them would not promise. Row 0 is read unchecked, so every name must belong to a stored
    // customer.
    for (const QString &name : names)
        ids << tstsystem::query("select ID from s_customer where Name = :P0", {name}).RowValue(0, 0).toString();
    return ids;
}

// Runs the filter through a page query, so a group is judged by the records it lists. The names
// are sorted because the two engines need not return rows in the same order.
QStringList listed(const TRcFilter &filter)
{
    TRcPageQuery q(CustomerSheetGuid, CustomerKind, "s_customer", false);
    q.ApplyFilter(filter);
    QStringList out = column(q.ReadPage(), "Name");
    out.sort();
    return out;
}

} // namespace

class RecordGroups : public TRcPageSessionTest
{
protected:
    void SetUp() override
    {
        TRcPageSessionTest::SetUp();
        // A failed assertion or a skip in the base class ends only its own SetUp, so the outcome
        // is asked here before anything is written.
        if (HasFatalFailure() || IsSkipped())
            return;
        QList<TCustomer> rows;
        // The numbers stay at one digit so that text order equals number order. A tenth customer
        // would sort between the first and the second and upset the comparisons with listed().
        for (int i = 1; i <= 9; ++i)
            rows << TCustomer{QStringLiteral("客户%1").arg(i), QString(), 0};
        ASSERT_NO_FATAL_FAILURE(addCustomers(rows));
    }

    // Keeps the numbers in the order given. For a comparison with listed(), which sorts, pass them
    // in ascending order.
    static QStringList named(std::initializer_list<int> numbers)
    {
        QStringList out;
        for (int n : numbers)
            out << QStringLiteral("客户%1").arg(n);
        return out;
    }
};

TEST_P(RecordGroups, AGroupTotalsItsOwnRecordsAndItsSubGroupsAndKeepsItThroughARename)
{
    std::unique_ptr<TRcGroupTree> tree = customerGroups();
    ASSERT_TRUE(tree->Roots().empty());
    TRcGroupNode *top = tree->AddGroup(nullptr);
    TRcGroupNode *three = tree->AddGroup(top);
    TRcGroupNode *four = tree->AddGroup(top);
    tree->AddRecords(idsOf(named({1, 2, 3})), *three);
    tree->AddRecords(idsOf(named({4, 5, 6, 7})), *four);
    tree->AddRecords(idsOf(named({8})), *top);
    // No call to Count() is needed here, since AddRecords itself brings the totals up to date,
    // those of the parent group included.
    EXPECT_EQ(three->Info.Count, 3);
    EXPECT_EQ(four->Info.Count, 4);
    // The number in the caption is the total with sub-groups: 3 + 4 from the two below and 1 of
    // its own make 8. A rename must change the name and leave that number alone.
    EXPECT_EQ(top->Text(), QStringLiteral("新建分组【8】"));
    tree->Rename(top, QStringLiteral("重点客户"));
    EXPECT_EQ(top->Text(), QStringLiteral("重点客户【8】"));

    // The stored tree, read again as the next page opening reads it.
    std::unique_ptr<TRcGroupTree> again = customerGroups();
    ASSERT_EQ(again->Roots().size(), 1u);
    const TRcGroupNode &stored = *again->Roots().front();
    EXPECT_EQ(stored.Text(), QStringLiteral("重点客户【8】"));
    // The order of the sub-groups is stored too: the one with three records was added first and
    // comes back first.
    ASSERT_EQ(stored.Children.size(), 2u);
    EXPECT_EQ(stored.Children[0]->Info.Count, 3);
    EXPECT_EQ(stored.Children[1]->Info.Count, 4);
    // A group's filter takes in its sub-groups, so the top one lists customers 1 to 8. Customer 9
    // is in no group and must be missing.
    EXPECT_EQ(listed(*again->GroupFilter(stored)), named({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(listed(*again->GroupFilter(*stored.Children[1])), named({4, 5, 6, 7}));
    const QDomElement root = again->ToXml().documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("RcGroupRoot"));
    EXPECT_EQ(root.attribute("RcMdSheetID"), CustomerSheetGuid);
    // An XML element name cannot start with a brace or a digit, so an ID cannot serve as a tag as
    // it stands. The expected tag is the ID without braces and dashes, with G_ in front.
    EXPECT_EQ(root.firstChildElement().tagName(),
              "G_" + QString(stored.Info.ID).remove('{').remove('}').remove('-'));
}

TEST_P(RecordGroups, RecordsDroppedOnAnotherGroupLeaveTheirOldOne)
{
    std::unique_ptr<TRcGroupTree> tree = customerGroups();
    TRcGroupNode *a = tree->AddGroup(nullptr);
    TRcGroupNode *b = tree->AddGroup(nullptr);
    tree->AddRecords(idsOf(named({1, 2, 3})), *a);
    tree->AddRecords(idsOf(named({1, 2})), *b);
    // Group a had three records and gave up 1 and 2 when they were added to b, which leaves it
    // with customer 3.
    EXPECT_EQ(a->Info.Count, 1);
    EXPECT_EQ(b->Info.Count, 2);
    EXPECT_EQ(listed(*tree->GroupFilter(*a)), named({3}));
    EXPECT_EQ(listed(*tree->GroupFilter(*b)), named({1, 2}));
    for (const QString &id : idsOf(named({1, 2}))) {
        TClientDataSet rows = tstsystem::query("select RcGroupID from s_rcgrouprlt where RcID = :P0", {id});
        // Exactly one row per record shows that the old membership was replaced and not joined by
        // a second one.
        ASSERT_EQ(rows.RecordCount(), 1);
        EXPECT_EQ(rows.RowValue(0, 0).toString(), b->Info.ID);
    }
    // A deleted group's records count nowhere.
    tree->Remove(b);
    // The node b is not used after its removal. The total of a stays at 1, so the two records do
    // not fall back to the group they came from.
    tree->Count();
    EXPECT_EQ(a->Info.Count, 1);
    ASSERT_EQ(customerGroups()->Roots().size(), 1u);
}

TEST_P(RecordGroups, GroupsMoveUnderOthersButNeverUnderThemselves)
{
    std::unique_ptr<TRcGroupTree> tree = customerGroups();
    TRcGroupNode *a = tree->AddGroup(nullptr);
    TRcGroupNode *b = tree->AddGroup(nullptr);
    TRcGroupNode *inA = tree->AddGroup(a);
    tree->AddRecords(idsOf(named({1, 2})), *b);
    // A group placed under itself or under its own sub-group would close a loop and cut the branch
    // off from the roots. Move answers false for both, and the tree stays usable for the real move
    // that follows.
    EXPECT_FALSE(tree->Move(a, inA));
    EXPECT_FALSE(tree->Move(a, a));
    ASSERT_TRUE(tree->Move(b, inA));
    tree->Count();
    // The chain is now a, inA, b. Only b holds records, so its 2 must come up through inA, which
    // has none of its own, to a.
    EXPECT_EQ(a->Info.Count, 2);
    std::unique_ptr<TRcGroupTree> again = customerGroups();
    ASSERT_EQ(again->Roots().size(), 1u);
    EXPECT_EQ(again->Roots().front()->Info.Count, 2);
    // The ids come from the first tree and are compared with the one read again, so a group keeps
    // its ID through a move and a reload. The list starts with the group itself and goes
    // downwards.
    EXPECT_EQ(again->Roots().front()->SubtreeIds(), (QStringList{a->Info.ID, inA->Info.ID, b->Info.ID}));
}

TEST_P(RecordGroups, ASharedTreeChangesOnlyForUsersWithRightTwenty)
{
    const QString org = addOrg("销售部");
    addUser("clerk", org);
    const struct {
        bool Shared;
        const char *Login;
        bool CanEdit;
    } cases[] = {{false, "Admin", true}, {false, "clerk", true}, {true, "Admin", true}, {true, "clerk", false}};
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(setGroupsShared(c.Shared));
        ASSERT_NO_FATAL_FAILURE(loginAs(c.Login));
        std::unique_ptr<TRcGroupTree> tree = customerGroups();
        EXPECT_EQ(tree->IsPublic(), c.Shared) << c.Login;
        EXPECT_EQ(tree->CanEdit(), c.CanEdit) << c.Login << " shared " << c.Shared;
        // Groups of earlier cases stay stored, so the check is for one more than before and not
        // for a fixed number.
        const size_t before = tree->Roots().size();
        if (c.CanEdit) {
            EXPECT_NO_THROW(tree->AddGroup(nullptr));
            EXPECT_EQ(customerGroups()->Roots().size(), before + 1);
            continue;
        }
        ASSERT_FALSE(tree->Roots().empty()) << "the administrator's shared group";
        TRcGroupNode *shared = tree->Roots().front().get();
        // All four ways to change the tree must throw. The tree read again afterwards has the same
        // number of groups and the caption AddGroup gave, so nothing was stored before the throw
        // either.
        EXPECT_THROW(tree->AddGroup(nullptr), TMhRegError);
        EXPECT_THROW(tree->Rename(shared, "改名"), TMhRegError);
        EXPECT_THROW(tree->Move(shared, nullptr), TMhRegError);
        EXPECT_THROW(tree->Remove(shared), TMhRegError);
        std::unique_ptr<TRcGroupTree> stored = customerGroups();
        EXPECT_EQ(stored->Roots().size(), before);
        EXPECT_EQ(stored->Roots().front()->Info.Caption, QStringLiteral("新建分组"));
    }
}

TEST_P(RecordGroups, EveryUserSeesTheSharedTree)
{
    const QString org = addOrg("销售部");
    addUser("clerk", org);
    ASSERT_NO_FATAL_FAILURE(setGroupsShared(true));
    std::unique_ptr<TRcGroupTree> tree = customerGroups();
    TRcGroupNode *group = tree->AddGroup(nullptr);
    tree->Rename(group, QStringLiteral("共用"));
    ASSERT_NO_FATAL_FAILURE(loginAs("clerk"));
    std::unique_ptr<TRcGroupTree> seen = customerGroups();
    ASSERT_EQ(seen->Roots().size(), 1u);
    EXPECT_EQ(seen->Roots().front()->Info.Caption, QStringLiteral("共用"));
    // His own tree is another one.
    ASSERT_NO_FATAL_FAILURE(setGroupsShared(false));
    // The login is still clerk and only the option has changed, so an empty tree here means that
    // shared and personal trees are stored apart.
    EXPECT_TRUE(customerGroups()->Roots().empty());
}

TEST_P(RecordGroups, TheGroupPopupOffersTreeChangesOnlyWhereTheyAreAllowed)
{
    const QString org = addOrg("销售部");
    addUser("clerk", org);
    // Builds the menu without opening it and returns its entries in order, with a lone "-" for a
    // separator, so that a misplaced one fails the comparison too.
    const auto entries = [](TGroupPanel &panel) {
        panel.BuildPopup();
        QStringList out;
        for (QAction *a : panel.pmSearch->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    TRcPanelContext context{CustomerSheetGuid, 23, CustomerKind, "s_customer", false, [](TFilterBase *) {}};
    const QStringList all{"新建分组", "重命名", "删除", "刷新", "-", "新建组成员"};
    // Refreshing and adding members stay on offer, since neither changes the tree itself.
    const QStringList readOnly{"刷新", "-", "新建组成员"};
    const struct {
        bool Shared;
        const char *Login;
        QStringList Entries;
    } cases[] = {{false, "clerk", all}, {true, "Admin", all}, {true, "clerk", readOnly}};
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(setGroupsShared(c.Shared));
        ASSERT_NO_FATAL_FAILURE(loginAs(c.Login));
        TGroupPanel panel(nullptr, context, nullptr, [] { return QStringList(); });
        panel.Load();
        EXPECT_EQ(entries(panel), c.Entries) << c.Login << " shared " << c.Shared;
    }
}

TEST_P(RecordGroups, RecordsDroppedOnTheGroupPanelJoinTheGroupUnderTheCursor)
{
    QStringList applied;
    // The callback writes to the list declared above it, which therefore outlives the panel. Its
    // cast relies on the panel handing over a TRcFilter.
    TRcPanelContext context{
        CustomerSheetGuid, 23,    CustomerKind,
        "s_customer",      false, [&](TFilterBase *f) { applied = listed(*static_cast<TRcFilter *>(f)); }};
    TGroupPanel panel(nullptr, context, nullptr, [] { return QStringList(); });
    panel.Load();
    panel.NewGroup();
    ASSERT_EQ(panel.topLevelItemCount(), 1);
    panel.DropRecords(idsOf(named({2, 5})), panel.topLevelItem(0));
    EXPECT_EQ(panel.topLevelItem(0)->text(0), QStringLiteral("新建分组【2】"));
    // Without a group under the cursor the drop does nothing: the count stays at 2, and customer 7
    // is absent from the list that the group's filter gives below.
    panel.DropRecords(idsOf(named({7})), nullptr);
    EXPECT_EQ(panel.topLevelItem(0)->text(0), QStringLiteral("新建分组【2】")) << "no group under the cursor";
    panel.RunGroup(*panel.NodeOf(panel.topLevelItem(0)));
    EXPECT_EQ(applied, named({2, 5}));
}

TEST_P(RecordGroups, AGroupChangeThatIsNotStoredSaysSoAndTheStoredTreeStays)
{
    std::unique_ptr<TRcGroupTree> tree = customerGroups();
    TRcGroupNode *kept = tree->AddGroup(nullptr);
    tree->Rename(kept, QStringLiteral("重点客户"));
    TRcGroupNode *inside = tree->AddGroup(kept);
    tree->AddRecords(idsOf(named({1, 2})), *inside);
    // The ids are copied because a refused change may rebuild the tree and leave old node pointers
    // invalid. Each change below looks its node up again with Find.
    const QString keptId = kept->Info.ID;
    const QString insideId = inside->Info.ID;
    // Writes the tree as text, sub-groups indented by two blanks. It goes two levels deep, which
    // is as deep as this test builds.
    const auto shape = [&](TRcGroupTree &t) {
        QStringList out;
        for (const auto &root : t.Roots()) {
            out << root->Text();
            for (const auto &child : root->Children)
                out << "  " + child->Text();
        }
        return out;
    };
    const QStringList stored{QStringLiteral("重点客户【2】"), QStringLiteral("  新建分组【2】")};
    ASSERT_EQ(shape(*tree), stored);

    const struct {
        const char *Change;
        std::function<void(TRcGroupTree &)> Run;
    } changes[] = {
        {"a new group", [](TRcGroupTree &t) { t.AddGroup(nullptr); }},
        {"a rename", [&](TRcGroupTree &t) { t.Rename(t.Find(keptId), QStringLiteral("改名")); }},
        {"a move", [&](TRcGroupTree &t) { t.Move(t.Find(insideId), nullptr); }},
        {"a delete", [&](TRcGroupTree &t) { t.Remove(t.Find(insideId)); }},
    };
    // From here to the end of the test, changes to this table are not stored, so the groups above
    // had to be made first.
    TUnwrittenTableScope unwritten(QStringLiteral("s_user_md_config"));
    for (const auto &c : changes) {
        SCOPED_TRACE(c.Change);
        QString error;
        try {
            c.Run(*tree);
        } catch (const TMhRegError &e) {
            error = e.Message();
        }
        // The text stays empty when nothing is thrown, so a change that fails silently is caught
        // here as well.
        EXPECT_EQ(error, QStringLiteral("分组保存失败"));
        // The same tree serves all four changes, so each one must put it back to the stored state
        // before the next begins.
        EXPECT_EQ(shape(*tree), stored);
        EXPECT_EQ(shape(*customerGroups()), stored);
    }

    // The page's group panel says so and shows the stored tree.
    QStringList boxes;
    tstboxes::KeepBoxTexts(boxes);
    TRcPanelContext context{CustomerSheetGuid, 23, CustomerKind, "s_customer", false, [](TFilterBase *) {}};
    TGroupPanel panel(nullptr, context, nullptr, [] { return QStringList(); });
    panel.Load();
    panel.BuildPopup();
    // The entry is triggered as a user would do it, so the failure has to arrive as a box text and
    // not as an exception.
    for (QAction *a : panel.pmSearch->actions())
        if (a->text() == QStringLiteral("新建分组"))
            a->trigger();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("分组保存失败")});
    ASSERT_EQ(panel.topLevelItemCount(), 1);
    EXPECT_EQ(panel.topLevelItem(0)->text(0), QStringLiteral("重点客户【2】"));
    // A name typed in the tree and not stored gives way to the stored one.
    panel.show();
    panel.setCurrentItem(panel.topLevelItem(0));
    panel.StartRename();
    // The editor for a name typed in place is a child of the tree's viewport and exists only while
    // editing, which is why the panel is shown and a row made current first.
    auto *editor = panel.viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("改名"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("分组保存失败"), QStringLiteral("分组保存失败")}));
    ASSERT_EQ(panel.topLevelItemCount(), 1);
    EXPECT_EQ(panel.topLevelItem(0)->text(0), QStringLiteral("重点客户【2】"));
    // What the database holds, read again past the settings cache.
    QDomDocument fresh;
    // The flag true asks for a fresh read. The document it fills is not examined; the comparison
    // is made on the tree loaded after it.
    SessionServices()->AppCache()->GetRcGroupXml(CustomerSheetGuid, true, fresh, false);
    EXPECT_EQ(shape(*customerGroups()), stored);
}

// Runs every test once on each engine, so expectations here must not lean on the row order or the
// SQL dialect of one of them.
INSTANTIATE_TEST_SUITE_P(Engines, RecordGroups, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         engineName);
