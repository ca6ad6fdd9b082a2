// Saved searches and classifications of the record page on both engines: who may use them, a search
// stored by one user and run by another, stored searches holding hostile values, classification counts,
// and the page's two panels that list, run and keep them.
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TRcGroupBox.h"
#include "TRcSortTree.h"
#include "URcGroupHd.h"
#include "business.h"
#include "tstPanelUsers.h"
#include "tstRcPageSession.h"
#include "tstSheets.h"
#include "uDesk.h"
#include "uGroupFields.h"
#include "uRcQueryPanels.h"
#include "uSavedSearches.h"
#include "umhGlobalRoutines.h"
#include "umhScramble.h"

#include <QDomDocument>
#include <QTest>
#include <QToolButton>

using namespace tstrcpage;
using namespace tstpanel;
using namespace tstsheets;

namespace
{

// Gives a filter the form in which the FtStream column keeps it, so tests can store it without
// going through the program's own saving code.
QString scrambledFilter(const TFilterBase &filter)
{
    QDomDocument doc;
    filter.SaveToXml(doc);
    return SaveXmlToScrambled(doc);
}

// Inserts the row by SQL, so owner, department and rule are whatever the caller names, no matter
// who is logged in. It uses EXPECT because ASSERT cannot be used in a function that returns a
// value. The result is the new row's ID.
QString storeSearch(const QString &name, const QString &owner, const QString &org, int rule,
                    const QString &ftStream, const QString &sheet = CustomerSheetGuid)
{
    const QString id = newId();
    EXPECT_EQ(tstsystem::execSql("insert into s_customsearch (ID, Name, Remark, OwnerUserID, OwnerOrgID, MsID, "
                                 "FtStream, RcRule, ReadOnly) values (:P0, :P1, '', :P2, :P3, :P4, :P5, :P6, 0)",
                                 {id, name, owner, org, sheet, ftStream, rule}),
              1);
    return id;
}

// Keeps the order of the list, so a comparison with the result checks the order as well.
QStringList names(const QList<TSavedQuery> &list)
{
    QStringList out;
    for (const TSavedQuery &q : list)
        out << q.Name;
    return out;
}

// A new query on every call, so the filter of one listing does not carry over into the next.
TRcPageQuery customers()
{
    return TRcPageQuery(CustomerSheetGuid, CustomerKind, "s_customer", false);
}

// Sorted, since the engines may return the rows in different orders. Expected lists must be in the
// same text order.
QStringList namesListed(const TRcFilter &filter)
{
    TRcPageQuery q = customers();
    q.ApplyFilter(filter);
    QStringList out = column(q.ReadPage(), "Name");
    out.sort();
    return out;
}

// The customer list's panels; each filter a panel applies leaves the names it lists in Applied.
TRcPanelContext customerPanel(QStringList &applied)
{
    // The callback keeps a reference to the caller's list, which must outlive the panel. Each run
    // replaces the names of the run before. The cast relies on the panels handing over a
    // TRcFilter.
    return {CustomerSheetGuid, 23, CustomerKind, "s_customer", false, [&applied](TFilterBase *f) {
                applied = namesListed(*static_cast<TRcFilter *>(f));
            }};
}

// Both conditions must hold: the name contains the text and TotalSellMoney is above 10. A customer
// with a fitting name and a total of 5 is left out, so a stored search that lost its second
// condition would show.
std::unique_ptr<TRcFilter> nameContains(const QString &text)
{
    auto f = std::make_unique<TRcFilter>(CustomerSheetGuid, CustomerKind, "s_customer", -1, false);
    f->Filters().AddStrItem("Name", FilterOp::StrContains, text, FilterRel::And);
    f->Filters().AddNumItem("TotalSellMoney", FilterOp::NumMore, 10, FilterRel::And);
    return f;
}

} // namespace

class SavedSearches : public TRcPageSessionTest
{
protected:
    void SetUp() override
    {
        TRcPageSessionTest::SetUp();
        // Departments and users go into the database, so they are added only when the base class
        // has set it up. ann and bob share a department and cai sits in the other, which gives the
        // visibility tests a colleague and an outsider.
        if (HasFatalFailure() || IsSkipped())
            return;
        sales = addOrg("销售部");
        service = addOrg("服务部");
        ann = addUser("ann", sales);
        bob = addUser("bob", sales);
        cai = addUser("cai", service);
    }

    // Six customers by type and source: VIP客户 甲 乙 (展会) and 丙 (电话营销), 普通客户 丁 (展会) and 戊 (no
    // source), 己 with neither.
    void addClassifiedCustomers()
    {
        QList<TCustomer> rows;
        for (const char *name : {"甲", "乙", "丙", "丁", "戊", "己"})
            rows << TCustomer{QString::fromUtf8(name), QString(), 0};
        ASSERT_NO_FATAL_FAILURE(addCustomers(rows));
        const struct {
            const char *Name;
            const char *Type;
            const char *Source;
        } kinds[] = {{"甲", "VIP客户", "展会"}, {"乙", "VIP客户", "展会"}, {"丙", "VIP客户", "电话营销"},
                     {"丁", "普通客户", "展会"}, {"戊", "普通客户", nullptr}, {"己", nullptr, nullptr}};
        // A null pointer becomes an empty QVariant, so the column is stored as NULL and not as an
        // empty text. Each update must hit exactly one row, which holds because the six names
        // differ.
        for (const auto &k : kinds)
            ASSERT_EQ(tstsystem::execSql("update s_customer set CusType = :P0, CusSource = :P1 where Name = :P2",
                                         {k.Type ? QVariant(QString::fromUtf8(k.Type)) : QVariant(),
                                          k.Source ? QVariant(QString::fromUtf8(k.Source)) : QVariant(),
                                          QString::fromUtf8(k.Name)}),
                      1);
    }

    // These are the ids that addOrg and addUser return, as the owner columns need them. loginAs
    // takes the login name instead.
    QString sales, service, ann, bob, cai;
};

// The fourth argument of storeSearch is the rule under test. With 1 the search is listed for its
// owner, with 4 also for his department and with 8 for everyone. With 2 it shows up here for the
// owner alone.
TEST_P(SavedSearches, EachUserSeesHisOwnHisDepartmentsAndThePublicSearchesOfTheSheet)
{
    const QString f = scrambledFilter(*nameContains("a"));
    storeSearch("ann私有", ann, sales, 1, f);
    storeSearch("ann部门", ann, sales, 4, f);
    storeSearch("ann公共", ann, sales, 8, f);
    storeSearch("ann其它", ann, sales, 2, f);
    // Public and owned by ann, but kept for another sheet, so it must be missing even from her own
    // list.
    storeSearch("别的模块", ann, sales, 8, f, Prospects);
    storeSearch("cai部门", cai, service, 4, f);

    // The lists are compared in order, and ann's follows the order in which the searches were
    // stored.
    const struct {
        const char *Login;
        QStringList Seen;
    } cases[] = {
        {"ann", {"ann私有", "ann部门", "ann公共", "ann其它"}},
        {"bob", {"ann部门", "ann公共"}},
        {"cai", {"ann公共", "cai部门"}},
    };
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(loginAs(c.Login));
        EXPECT_EQ(names(VisibleSavedQueries(ESavedQueryKind::Search, CustomerSheetGuid)), c.Seen) << c.Login;
        // Listing a search and opening it by its ID must follow the same rule, so everything
        // listed has to open as well.
        for (const TSavedQuery &q : VisibleSavedQueries(ESavedQueryKind::Search, CustomerSheetGuid))
            EXPECT_NO_THROW(SavedSearchFilter(q.ID, CustomerSheetGuid, CustomerKind, "s_customer"));
    }
    // A search the user may not use does not run for him, whatever id he names.
    ASSERT_NO_FATAL_FAILURE(loginAs("cai"));
    // The owner columns come from the arguments, so a search of bob's can be stored while cai is
    // logged in. It is private and bob is in the other department, so cai has no claim to it on
    // either count.
    const QString hidden = storeSearch("bob私有", bob, sales, 1, f);
    EXPECT_THROW(SavedSearchFilter(hidden, CustomerSheetGuid, CustomerKind, "s_customer"), TMhRegError);
}

TEST_P(SavedSearches, ClassificationsFollowTheSameRule)
{
    // Classifications live in a table of their own and hold a comma-separated list of field names
    // instead of a stored filter. The rule column has the same meaning as for searches.
    const auto store = [](const QString &name, const QString &owner, const QString &org, int rule) {
        EXPECT_EQ(tstsystem::execSql("insert into s_customsort (ID, Name, OwnerUserID, OwnerOrgID, MsID, "
                                     "FtSortSpStr, RcRule) values (:P0, :P1, :P2, :P3, :P4, 'CusType,Name', :P5)",
                                     {newId(), name, owner, org, CustomerSheetGuid, rule}),
                  1);
    };
    store("ann部门", ann, sales, 4);
    store("cai私有", cai, service, 1);
    store("cai公共", cai, service, 8);
    ASSERT_NO_FATAL_FAILURE(loginAs("bob"));
    const QList<TSavedQuery> seen = VisibleSavedQueries(ESavedQueryKind::Sort, CustomerSheetGuid);
    // bob gets ann's through their common department and cai's public one. cai's private one stays
    // hidden.
    EXPECT_EQ(names(seen), (QStringList{"ann部门", "cai公共"}));
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(SplitGroupFieldNames(seen.first().FtSortSpStr), (QStringList{"CusType", "Name"}));
    EXPECT_TRUE(DeleteSavedQuery(ESavedQueryKind::Sort, seen.first().ID));
    // The row is already gone, so the second delete reports false and does not throw. The ID is
    // still at hand because the list was read before the first delete.
    EXPECT_FALSE(DeleteSavedQuery(ESavedQueryKind::Sort, seen.first().ID));
    EXPECT_EQ(names(VisibleSavedQueries(ESavedQueryKind::Sort, CustomerSheetGuid)), (QStringList{"cai公共"}));
}

TEST_P(SavedSearches, ASearchStoredByOneUserListsTheSameRecordsForAnother)
{
    // Only two rows pass. 安达物流 has the name but a total of 5, 东方科技 has the total but not the name,
    // and 潜在的安 meets both conditions but is of the other record kind.
    ASSERT_NO_FATAL_FAILURE(addCustomers({{"华安贸易", "", 50},
                                          {"安达物流", "", 5},
                                          {"安平电子", "", 80},
                                          {"东方科技", "", 90},
                                          {"潜在的安", "", 99, ProspectKind}}));
    ASSERT_NO_FATAL_FAILURE(loginAs("ann"));
    const std::unique_ptr<TRcFilter> made = nameContains("安");
    const QStringList annSaw = namesListed(*made);
    ASSERT_EQ(annSaw, (QStringList{"华安贸易", "安平电子"}));
    const QString id = storeSearch("安字号", ann, sales, 8, scrambledFilter(*made));

    ASSERT_NO_FATAL_FAILURE(loginAs("cai"));
    const std::unique_ptr<TRcFilter> read =
        SavedSearchFilter(id, CustomerSheetGuid, CustomerKind, "s_customer");
    // The reader puts the stored conditions into one group, so the filter has a single item at the
    // top and the two conditions beneath it. Code that looks for them at the top level would miss
    // them.
    ASSERT_EQ(read->Filters().Count(), 1);
    EXPECT_EQ(read->Filters().GetItem(0)->FilterItemType(), FilterKind::Group);
    EXPECT_EQ(read->Filters().GetItem(0)->SubFilters().Count(), 2);
    EXPECT_EQ(namesListed(*read), annSaw);
}

TEST_P(SavedSearches, StoredSearchesHoldingHostileValuesChangeNoStatement)
{
    ASSERT_NO_FATAL_FAILURE(addCustomers({{"甲", "", 1}, {"乙", "", 2}}));
    // Each search as a writer could store it; the reader must make data of it.
    const auto one = [](const QString &table, const QString &field, int op, const QString &value) {
        // Table, field, operator and value are taken as given and nothing is checked here, so each
        // case reaches the reader exactly as written.
        auto f = std::make_unique<TRcFilter>(table);
        f->Filters().AddStrItem(field, op, value, FilterRel::And);
        return scrambledFilter(*f);
    };
    // The outer filter names the customer table while the group inside it names s_user. The
    // expected result is the customer 乙, so the reader has to set the table of nested groups as
    // well as that of the outer filter.
    TRcFilter nested("s_customer");
    TFilterGroupItem *group = nested.Filters().AddGroupItem(FilterRel::And);
    group->SubFilters().SetDbTableName("s_user");
    group->SubFilters().SetAliasTableName("s_user");
    group->SubFilters().AddStrItem("Name", FilterOp::StrEqual, "乙", FilterRel::And);
    // The flag is set on the writer's side and saved with the filter. The case expects a refusal
    // all the same, so a stored search cannot vouch for its own sub-select.
    TRcFilter trusted("s_customer");
    trusted.Filters().AddStrItem("ID", FilterOp::StrInList, "select ID from s_customer", 0)->SetTrustedSqlValue(true);

    // Refused means that reading the search throws; otherwise it must list exactly these names. A
    // quote inside an equal value is part of the text searched for, and no customer bears that
    // name. The accepted in list consists of two literals, 甲 and x') or ('1, since a doubled quote
    // stands for one quote, so only 甲 is found.
    const struct {
        const char *Name;
        QString Stored;
        bool Refused;
        QStringList Listed;
    } cases[] = {
        {"quote in an equal value", one("s_customer", "Name", FilterOp::StrEqual, "甲' or '1'='1"), false, {}},
        {"quote in a contains value", one("s_customer", "Name", FilterOp::StrContains, "x%' or 1=1 --"), false, {}},
        {"in list closing its bracket", one("s_customer", "Name", FilterOp::StrInList, "'甲') or (1=1"), true, {}},
        {"in list as a sub-select", one("s_customer", "ID", FilterOp::StrInList, "select ID from s_customer"), true,
         {}},
        {"a sub-select the writer trusted", scrambledFilter(trusted), true, {}},
        {"in list of literals", one("s_customer", "Name", FilterOp::StrInList, "'甲','x'') or (''1'"), false, {"甲"}},
        {"a field name with SQL", one("s_customer", "Name) or (1=1", FilterOp::StrEqual, "x"), true, {}},
        {"another table", one("s_user", "Name", FilterOp::StrEqual, "乙"), false, {"乙"}},
        {"a nested group on another table", scrambledFilter(nested), false, {"乙"}},
    };
    for (const auto &c : cases) {
        // Stored as public and under the current user, so a refusal can only come from the content
        // and not from the visibility rule.
        const QString id = storeSearch(c.Name, ag_CurrUser()->ID, ag_CurrUser()->OrgID, 8, c.Stored);
        if (c.Refused) {
            EXPECT_THROW(SavedSearchFilter(id, CustomerSheetGuid, CustomerKind, "s_customer"), TMhRegError)
                << c.Name;
            continue;
        }
        // Declared outside the macro, because the assignment inside it runs in a block of its own
        // and the filter is needed afterwards.
        std::unique_ptr<TRcFilter> filter;
        ASSERT_NO_THROW(filter = SavedSearchFilter(id, CustomerSheetGuid, CustomerKind, "s_customer"))
            << c.Name;
        EXPECT_EQ(namesListed(*filter), c.Listed) << c.Name;
    }
    // After all cases the customer table still has its two rows and the user table is not empty,
    // so no value ran as a statement of its own.
    EXPECT_EQ(tstsystem::query("select count(*) from s_customer").RowValue(0, 0).toInt(), 2);
    EXPECT_GT(tstsystem::query("select count(*) from s_user").RowValue(0, 0).toInt(), 0);
}

TEST_P(SavedSearches, ClassificationNodesCountWhatTheirConditionsSelect)
{
    ASSERT_NO_FATAL_FAILURE(addClassifiedCustomers());
    TMdSheet &sheet = RequireMdSheet(CustomerSheetGuid);
    QStringList offered;
    // An empty document stands for the grid layout, so the two fields have to come from the sheet
    // itself.
    for (const TGroupFieldInfo &f : GroupFieldsOf(sheet, QDomDocument()))
        offered << f.FieldName;
    ASSERT_TRUE(offered.contains("CusType") && offered.contains("CusSource")) << offered.join(',').toStdString();

    TRcGroups groups(CustomerSheetGuid, {"CusType", "CusSource"}, "s_customer", CustomerKind);
    // Counts one level only. The children of a node are counted by a call of their own, as is done
    // for the VIP node further down.
    TRcGroupHd::LoadRcGroupCounts(groups, true);
    QStringList top;
    TRcGroupItem *vip = nullptr;
    for (int i = 0; i < groups.Count(); ++i) {
        top << SortNodeText(*groups.GetItem(i));
        if (groups.GetItem(i)->GroupValue() == QStringLiteral("VIP客户"))
            vip = groups.GetItem(i);
    }
    top.sort();
    // VIP客户 has 甲, 乙 and 丙, 普通客户 has 丁 and 戊, and 己 without a type falls under 未定义. Sorted,
    // because the order of the nodes is not what is tested.
    EXPECT_EQ(top, (QStringList{"VIP客户【3】", "普通客户【2】", "未定义【1】"}));
    ASSERT_NE(vip, nullptr);
    TRcGroupHd::LoadRcGroupCounts(vip->Children(), true);
    QStringList second;
    for (int i = 0; i < vip->Children().Count(); ++i) {
        TRcGroupItem *item = vip->Children().GetItem(i);
        second << SortNodeText(*item);
        TRcFilter f(CustomerSheetGuid, CustomerKind, "s_customer", -1, false);
        // Loads the conditions of the node together with those of its parent. For 展会 under VIP客户
        // that selects 甲 and 乙, which matches the count of 2; the source alone would bring in 丁 as
        // well and give 3.
        TRcGroupHd::LoadFilters(f.Filters(), *item);
        EXPECT_EQ(namesListed(f).size(), item->Count()) << SortNodeText(*item).toStdString();
    }
    second.sort();
    EXPECT_EQ(second, (QStringList{"展会【2】", "电话营销【1】"}));
}

TEST_P(SavedSearches, ASearchGoesToTheDeskAndItsShortcutRunsIt)
{
    ASSERT_NO_FATAL_FAILURE(addCustomers({{"华安贸易", "", 50}, {"东方科技", "", 90}}));
    const QString id = storeSearch("安字号", ag_CurrUser()->ID, ag_CurrUser()->OrgID, 1,
                                   scrambledFilter(*nameContains("安")));
    // The desk entry refers to the search by its ID, and the filter is read from the stored search
    // when the shortcut is resolved.
    AddSavedSearchToDesk(23, CustomerSheetGuid, "安字号", id);
    const QList<TDeskItem> desk = ReadDeskItems();
    ASSERT_EQ(desk.size(), 1);
    EXPECT_EQ(desk.first().ItemType, DeskItemType::SavedSearch);
    EXPECT_EQ(desk.first().ObjID, id);
    // The callback tells whether a module may be opened. When it agrees, the action carries the
    // module to open and the filter to run there.
    const TDeskAction action = DeskItemAction(desk.first(), [](int mdId) { return mdId == 23; });
    EXPECT_EQ(action.OpenMdID, 23);
    ASSERT_NE(action.Filter, nullptr);
    EXPECT_EQ(namesListed(*action.Filter), (QStringList{"华安贸易"}));
    // When the callback declines, the same entry yields -1 and no filter, so the caller has
    // nothing to open or run.
    const TDeskAction outside = DeskItemAction(desk.first(), [](int) { return false; });
    EXPECT_EQ(outside.OpenMdID, -1);
    EXPECT_EQ(outside.Filter, nullptr);
}

namespace
{

// The texts of a menu's entries, each with "-" behind it when disabled.
QStringList entriesOf(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << a->text() + (a->isEnabled() ? QString() : QStringLiteral("-"));
    return out;
}

// A missing entry is recorded as a failure and null comes back. Callers trigger the result
// directly, so compare the menu's entries first, as the tests below do.
QAction *entryOf(const QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    ADD_FAILURE() << text.toStdString();
    return nullptr;
}

// Top level and first column only, in the order shown on screen, so callers that do not care about
// the order have to sort.
QStringList topTexts(const QTreeWidget *tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

void doubleClickRow(QTreeWidget *tree, QTreeWidgetItem *row)
{
    // A row scrolled out of view has no place inside the viewport to click on. The panel must be
    // shown beforehand as well, or the rows have no layout.
    tree->scrollToItem(row);
    const QPoint at = tree->visualItemRect(row).center();
    // A real double click starts with a single one, so handlers that react to the first click get
    // their turn as well.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
}

// The popup of a panel's list or tree as a right click opens it.
void openPopup(QTreeWidget *on, QMenu *menu)
{
    // The signal is emitted by hand in place of a right click. The menu is hidden again so that it
    // does not catch later mouse events; its actions can still be read and triggered.
    emit on->customContextMenuRequested(QPoint(2, 2));
    menu->hide();
}

} // namespace

TEST_P(SavedSearches, TheSearchPanelListsRunsDeletesAndSendsTheSearchesTheUserMayUse)
{
    ASSERT_NO_FATAL_FAILURE(addCustomers({{"华安贸易", "", 50}, {"东方科技", "", 90}}));
    const QString own = storeSearch("ann私有", ann, sales, 1, scrambledFilter(*nameContains("安")));
    storeSearch("cai私有", cai, service, 1, scrambledFilter(*nameContains("安")));
    storeSearch("cai公共", cai, service, 8, scrambledFilter(*nameContains("东方")));
    ASSERT_NO_FATAL_FAILURE(loginAs("ann"));
    QStringList applied;
    TSearchPanel panel(nullptr, customerPanel(applied));
    panel.resize(300, 300);
    panel.show();
    panel.Fill();
    // cai's private search is left out, so row 0 is ann's own and row 1 the public one. The steps
    // below address the rows by these numbers.
    ASSERT_EQ(topTexts(panel.lstSearch), (QStringList{"ann私有", "cai公共"}));

    doubleClickRow(panel.lstSearch, panel.lstSearch->topLevelItem(1));
    EXPECT_EQ(applied, QStringList{"东方科技"});
    // The toolbar's drop-down runs them too.
    emit panel.dxbrpmnSearch->aboutToShow();
    // The menu is never really opened here, so its aboutToShow signal is emitted by hand before
    // the entries are read.
    EXPECT_EQ(entriesOf(panel.dxbrpmnSearch), (QStringList{"ann私有", "cai公共"}));
    entryOf(panel.dxbrpmnSearch, "ann私有")->trigger();
    EXPECT_EQ(applied, QStringList{"华安贸易"});

    // Without a selected row, the three entries that act on a search must be disabled, while new
    // and refresh stay available.
    panel.lstSearch->clearSelection();
    openPopup(panel.lstSearch, panel.pmSearch);
    EXPECT_EQ(entriesOf(panel.pmSearch),
              (QStringList{"新建查询", "编辑查询-", "删除-", "发送到桌面快捷方式-", "刷新"}));
    // Row 0 is ann's own search. It stays current for the desk and delete entries triggered
    // further down.
    panel.lstSearch->setCurrentItem(panel.lstSearch->topLevelItem(0));
    openPopup(panel.lstSearch, panel.pmSearch);
    EXPECT_EQ(entriesOf(panel.pmSearch), (QStringList{"新建查询", "编辑查询", "删除", "发送到桌面快捷方式", "刷新"}));
    entryOf(panel.pmSearch, "发送到桌面快捷方式")->trigger();
    const QList<TDeskItem> desk = ReadDeskItems();
    ASSERT_EQ(desk.size(), 1);
    EXPECT_EQ(desk.first().Caption, "ann私有");
    EXPECT_EQ(desk.first().ItemType, DeskItemType::SavedSearch);
    // The desk entry must carry the ID of the stored search and, as MDID, the 23 given in the
    // panel's context.
    EXPECT_EQ(desk.first().ObjID, own);
    EXPECT_EQ(desk.first().MDID, 23);
    entryOf(panel.pmSearch, "删除")->trigger();
    // Checked twice: the row leaves the list at once, and the stored search can no longer be found
    // by its ID.
    EXPECT_EQ(topTexts(panel.lstSearch), QStringList{"cai公共"});
    EXPECT_EQ(ReadStoredQuery(ESavedQueryKind::Search, own).Found, false);
}

TEST_P(SavedSearches, ASavedClassificationTicksExactlyItsFieldsAndGroupsByTheFirst)
{
    ASSERT_NO_FATAL_FAILURE(addClassifiedCustomers());
    // The page offers the fields of its grid layout; the province stands in for the source there.
    ASSERT_EQ(tstsystem::execSql("update s_customer set Province = CusSource"), 6);
    // Province comes before CusType on purpose. In alphabetical order it would be second, so a
    // panel that sorted the fields or took them in menu order would group wrongly and fail below.
    ASSERT_EQ(tstsystem::execSql("insert into s_customsort (ID, Name, Remark, OwnerUserID, OwnerOrgID, MsID, "
                                 "FtSortSpStr, RcRule) values (:P0, '按来源', '', :P1, :P2, :P3, "
                                 "'Province,CusType', 1)",
                                 {newId(), ann, sales, CustomerSheetGuid}),
              1);
    ASSERT_NO_FATAL_FAILURE(loginAs("ann"));
    QStringList applied;
    TSortPanel panel(nullptr, customerPanel(applied));
    panel.resize(300, 500);
    panel.show();
    panel.Fill();
    ASSERT_EQ(topTexts(panel.lstSort), QStringList{"按来源"});

    doubleClickRow(panel.lstSort, panel.lstSort->topLevelItem(0));
    QStringList ticked;
    QString captions;
    // Each action carries the field name as its data and the caption as its text. The edit box is
    // expected to show the captions of the ticked fields in menu order, each followed by a
    // semicolon.
    for (const QAction *a : panel.chklstSort->actions())
        if (a->isChecked()) {
            ticked << a->data().toString();
            captions += a->text() + ";";
        }
    ticked.sort();
    EXPECT_EQ(ticked, (QStringList{"CusType", "Province"}));
    EXPECT_EQ(panel.cxpdtSort->text(), captions);
    EXPECT_EQ(panel.rcgrpbx1->FieldNames(), (QStringList{"Province", "CusType"})) << "the saved order";
    QStringList top = topTexts(panel.tvSort);
    top.sort();
    // Province was copied from the source: 甲, 乙 and 丁 have 展会, 丙 has 电话营销, and 戊 and 己 have none,
    // which makes 3, 1 and 2.
    QStringList bySource{"展会【3】", "电话营销【1】", "未定义【2】"};
    bySource.sort();
    EXPECT_EQ(top, bySource) << "grouped by the first saved field";

    QTreeWidgetItem *fair = nullptr;
    for (int i = 0; i < panel.tvSort->topLevelItemCount(); ++i)
        if (panel.tvSort->topLevelItem(i)->text(0) == QStringLiteral("展会【3】"))
            fair = panel.tvSort->topLevelItem(i);
    ASSERT_NE(fair, nullptr);
    // The level below is expected once the node is clicked: a single click has to bring in its two
    // children and leave it expanded.
    QTest::mouseClick(panel.tvSort->viewport(), Qt::LeftButton, {}, panel.tvSort->visualItemRect(fair).center());
    ASSERT_EQ(fair->childCount(), 2);
    EXPECT_TRUE(fair->isExpanded());
    QStringList second{fair->child(0)->text(0), fair->child(1)->text(0)};
    second.sort();
    // Of the three at 展会, 甲 and 乙 are VIP客户 and 丁 is 普通客户.
    QStringList byType{"VIP客户【2】", "普通客户【1】"};
    byType.sort();
    EXPECT_EQ(second, byType);
    // Picked by its text, since the order of the two children is not fixed.
    QTreeWidgetItem *vip = fair->child(fair->child(0)->text(0) == QStringLiteral("VIP客户【2】") ? 0 : 1);
    doubleClickRow(panel.tvSort, vip);
    QStringList vipAtFairs{"甲", "乙"};
    vipAtFairs.sort();
    // Running the inner node applies both levels. The type alone would bring in 丙 too, who came by
    // 电话营销.
    EXPECT_EQ(applied, vipAtFairs);

    openPopup(panel.tvSort, panel.pmSearch);
    EXPECT_EQ(entriesOf(panel.pmSearch), (QStringList{"新增分类", "清除分类", "刷新"}));
    entryOf(panel.pmSearch, "清除分类")->trigger();
    // Clearing must reset all three places that show the classification: the tree, the field box
    // and the text of the edit box, which goes back to its prompt.
    EXPECT_EQ(panel.tvSort->topLevelItemCount(), 0);
    EXPECT_TRUE(panel.rcgrpbx1->FieldNames().isEmpty());
    EXPECT_EQ(panel.cxpdtSort->text(), "请选择分类字段");
}

// Runs every test once on each engine. Each run adds its own users and searches in SetUp or in the
// test body.
INSTANTIATE_TEST_SUITE_P(Engines, SavedSearches, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         engineName);
