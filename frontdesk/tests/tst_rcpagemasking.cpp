// The goods page for a user who may not see purchase prices, on both engines: its list reads no
// purchase price or provider at all, the grid still shows those columns as password characters; a
// user with the right reads them unchanged, and a condition on one of them is refused for a user without it.
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "TQuickSearch.h"
#include "TRcGroupBox.h"
#include "TRcSortTree.h"
#include "TmhGridView.h"
#include "URcGroupHd.h"
#include "business.h"
#include "mhMessage.h"
#include "tstBoxes.h"
#include "tstRcPageSession.h"
#include "tstSheets.h"
#include "uGridHd.h"
#include "uPageMessages.h"
#include "uRcQueryPanels.h"
#include "ufrmSearchSame.h"
#include "umhGlobalRoutines.h"
#include "umhScramble.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QUuid>
#include <map>

using namespace tstrcpage;
using namespace tstsheets;

namespace
{

// Compares what an administrator and a clerk without the right get from the same steps. The loops
// run the administrator first and log the clerk in for the second pass; nothing logs back, so that
// order cannot be swapped. The tests of the list, its conditions and the query tools open a page
// through openGoods, while the tests of counting and of customers use TRcGroups, TRcPageQuery or
// TSortPanel directly. The expected values rest on a few rows chosen so that a masked and an
// unmasked result differ.
class RcPageMasking : public TRcPageSessionTest
{
protected:
    void TearDown() override
    {
        // As a member the page would outlive TearDown, so it is destroyed here while the session
        // it was opened in still stands.
        page.reset();
        TRcPageSessionTest::TearDown();
    }
    void openGoods()
    {
        QDomDocument doc;
        QDomElement module = doc.createElement("Module");
        module.setAttribute("MdID", 31);
        module.setAttribute("MDSheetID", TGridHd::GoodsSheetID);
        // The argument is evaluated first, so an old page still exists while the new one is
        // created; callers that change the user reset page beforehand. The cast is unchecked and
        // relies on the class name passed.
        page.reset(static_cast<TfrmRcPage *>(CreatePage("TfrmRcPage", nullptr)));
        page->resize(900, 600);
        page->show();
        page->InitPage(module, &main);
    }
    // Opens the goods page anew, as a clerk without the right from then on when Clerk.
    void openGoodsAs(bool clerk)
    {
        // The administrator's page is destroyed before the login, so that it does not live on into
        // the clerk's session.
        if (clerk) {
            page.reset();
            ASSERT_TRUE(tstsystem::loginAsClerk());
        }
        openGoods();
    }

    // 订书机 changed first, 文件夹 after it.
    void addTwoGoods()
    {
        // All six prices differ, so a group "8" can only come from the standard purchase price and
        // a group "4" only from the highest one. The goods that sell for more are also the ones
        // bought for less.
        const struct {
            const char *Name;
            int Sell;
            int Purchase;
            int MaxPurchase;
            const char *Provider;
            int Day;
        } goods[] = {{"订书机", 20, 3, 4, "某文具厂", 1}, {"文件夹", 10, 8, 9, "另一纸品厂", 2}};
        for (const auto &g : goods)
            ASSERT_EQ(tstsystem::execSql(
                          "insert into s_goods (ID, Name, UnitageName, StandardSellRate, StandardPurchRate, "
                          "MaxPurchRate, ProviderIDValues, RcRule, RcLastModifyDate) values (:P0, :P1, :P2, "
                          ":P3, :P4, :P5, :P6, 8, :P7)",
                          {QUuid::createUuid().toString().toUpper(), QString(g.Name), QString("台"), g.Sell,
                           g.Purchase, g.MaxPurchase, QString(g.Provider),
                           QDateTime(QDate(2024, 1, g.Day), QTime(8, 0))}),
                      1);
    }

    QObject main;
    std::unique_ptr<TfrmRcPage> page;
};

using TGroupCounts = std::map<QString, int>;

// Each group's shown value, numbers as their shortest text, with its count.
TGroupCounts countsOf(const TRcGroups &groups)
{
    // Counts are added up, so two groups with the same shown text become one entry with their sum
    // and none is lost.
    TGroupCounts counts;
    for (int i = 0; i < groups.Count(); ++i) {
        const QString text = groups.GetItem(i)->DisplayText();
        bool number = false;
        const double d = text.toDouble(&number);
        // A value read as "3.00" on one engine and "3" on the other gets the key "3" on both. Text
        // that is no number, such as a name or an empty string, stays as it is.
        counts[number ? QString::number(d) : text] += groups.GetItem(i)->Count();
    }
    return counts;
}

QStringList captionsOf(const QList<QAction *> &actions)
{
    QStringList captions;
    for (const QAction *a : actions)
        captions << a->text();
    return captions;
}

TEST_P(RcPageMasking, TheGoodsListReadsPurchasePricesAndTheProviderOnlyForAUserWithTheRight)
{
    ASSERT_EQ(tstsystem::execSql(
                  "insert into s_goods (ID, Name, UnitageName, StandardSellRate, StandardPurchRate, "
                  "MaxPurchRate, ProviderIDValues, RcRule, RcLastModifyDate) values (:P0, :P1, :P2, 5, 8, 9, "
                  ":P3, 8, :P4)",
                  {QUuid::createUuid().toString().toUpper(), QString("订书机"), QString("台"),
                   QString("某文具厂"), QDateTime::currentDateTime()}),
              1);
    const struct {
        const char *User;
        bool Clerk;
        QStringList Values; // StandardSellRate and the three purchase fields
    } cases[] = {{"administrator", false, {"5", "8", "9", "某文具厂"}},
                 {"clerk without the right", true, {"5", "", "", ""}}};
    // The session starts as the administrator, and the clerk's pass reads the same row again after
    // the login.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.User);
        if (c.Clerk) {
            page.reset();
            ASSERT_TRUE(tstsystem::loginAsClerk());
            // Makes sure the clerk really lacks the right; with it, the empty values expected
            // below would have no ground.
            ASSERT_FALSE(bs_VerifyOpCtr(31, 29));
        }
        openGoods();
        ASSERT_EQ(column(page->CDSMst.Data(), "Name"), QStringList{"订书机"});
        QStringList values;
        for (const char *field :
             {"StandardSellRate", "StandardPurchRate", "MaxPurchRate", "ProviderIDValues"}) {
            const QStringList read = column(page->CDSMst.Data(), field);
            // The row must still give one value for a masked field, an empty one, so the column
            // itself stays in the dataset.
            EXPECT_EQ(read.size(), 1) << field;
            // Numbers as the shortest text, whatever scale the engine reads them with.
            bool number = false;
            const double d = read.value(0).toDouble(&number);
            // An empty string does not convert to a number, so a masked price stays "" and does
            // not turn into "0".
            values << (number ? QString::number(d) : read.value(0));
        }
        EXPECT_EQ(values, c.Values);
        for (const char *field : {"StandardPurchRate", "ProviderIDValues"}) {
            // The column has to be found for the clerk as well: masking changes how it is shown
            // and does not remove it.
            const TmhGridColumn *shown = page->gridTvMst->FindColumnByFieldName(field);
            ASSERT_NE(shown, nullptr) << field;
            EXPECT_EQ(shown->PasswordEcho(), c.Clerk) << field;
        }
        // A header click orders the list by the column; the price is still not read.
        page->Query->SortBy("StandardPurchRate", otAsc);
        const QStringList sorted = column(page->Query->ReadPage(), "StandardPurchRate");
        // value(0) of an empty list is an empty string too, so without this check a read that
        // found no row would pass for the clerk.
        EXPECT_EQ(sorted.size(), 1);
        EXPECT_EQ(sorted.value(0).isEmpty(), c.Clerk);
    }
}

TEST_P(RcPageMasking, TheGoodsListIsOrderedByAPurchasePriceOnlyForAUserWithTheRight)
{
    // The cheaper goods changed first, so the newest change comes first without an order.
    const struct {
        const char *Name;
        int Purchase;
        int Sell;
        int Day;
    } goods[] = {{"订书机", 3, 20, 1}, {"文件夹", 8, 10, 2}};
    for (const auto &g : goods)
        ASSERT_EQ(
            tstsystem::execSql("insert into s_goods (ID, Name, UnitageName, StandardPurchRate, "
                               "StandardSellRate, RcRule, RcLastModifyDate) values (:P0, :P1, :P2, :P3, "
                               ":P4, 8, :P5)",
                               {QUuid::createUuid().toString().toUpper(), QString(g.Name), QString("台"),
                                g.Purchase, g.Sell, QDateTime(QDate(2024, 1, g.Day), QTime(8, 0))}),
            1);
    // Only the ascending order tells the two users apart. By price it is 订书机 (3), 文件夹 (8), while
    // the default, newest first, is 文件夹, 订书机. The descending order by price equals the default, so
    // the clerk's two equal lists show that his sort has no effect.
    const struct {
        const char *User;
        bool Clerk;
        QStringList Ascending;
        QStringList Descending;
    } cases[] = {{"administrator", false, {"订书机", "文件夹"}, {"文件夹", "订书机"}},
                 {"clerk without the right", true, {"文件夹", "订书机"}, {"文件夹", "订书机"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.User);
        ASSERT_NO_FATAL_FAILURE(openGoodsAs(c.Clerk));
        // Sorting by a masked field is not refused like a condition on it: the clerk gets the
        // default order and no error.
        page->Query->SortBy("StandardPurchRate", otAsc);
        EXPECT_EQ(column(page->Query->ReadPage(), "Name"), c.Ascending);
        page->Query->SortBy("StandardPurchRate", otDesc);
        EXPECT_EQ(column(page->Query->ReadPage(), "Name"), c.Descending);
        // Any other column still orders the list.
        page->Query->SortBy("StandardSellRate", otDesc);
        // 20 before 10 puts 订书机 first, the reverse of the default order, so this result can only
        // come from the sort.
        EXPECT_EQ(column(page->Query->ReadPage(), "Name"), (QStringList{"订书机", "文件夹"}));
    }
}

TEST_P(RcPageMasking, AConditionOnAPurchaseFieldIsRefusedForAUserWithoutTheRight)
{
    // Newest change first: 文件夹, then 订书机.
    const struct {
        const char *Name;
        int Purchase;
        int MaxPurchase;
        const char *Provider;
        int Day;
    } goods[] = {{"订书机", 3, 4, "某文具厂", 1}, {"文件夹", 8, 9, "另一纸品厂", 2}};
    // StandardSellRate is left out of the insert. The advanced query for a sell price below 5
    // expects both goods, so it counts on the column's default being below 5.
    for (const auto &g : goods)
        ASSERT_EQ(
            tstsystem::execSql(
                "insert into s_goods (ID, Name, UnitageName, StandardPurchRate, MaxPurchRate, "
                "ProviderIDValues, RcRule, RcLastModifyDate) values (:P0, :P1, :P2, :P3, :P4, :P5, 8, :P6)",
                {QUuid::createUuid().toString().toUpper(), QString(g.Name), QString("台"), g.Purchase,
                 g.MaxPurchase, QString(g.Provider), QDateTime(QDate(2024, 1, g.Day), QTime(8, 0))}),
            1);
    // The provider's name equals the text stored in ProviderIDValues of 订书机, which the join case
    // below matches on. 另一纸品厂 gets no provider row, so that join can find only 订书机.
    ASSERT_EQ(
        tstsystem::execSql("insert into s_provider (ID, Code, Name, RcRule) values (:P0, 'GYS1', :P1, 8)",
                           {QUuid::createUuid().toString().toUpper(), QString("某文具厂")}),
        1);
    QStringList boxes;
    tstboxes::KeepBoxTexts(boxes);
    // The field is set on the page directly, so the clerk's query names the provider whether or
    // not the page would offer it to him.
    const auto quickQuery = [this](const char *field, const QString &text) {
        page->QuickQryField = field;
        page->brdtmQuery->clear();
        page->brdtmQuery->setFocus();
        // Chinese text arrives from the input method as a committed string.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(page->brdtmQuery, &commit);
        QTest::keyClick(page->brdtmQuery, Qt::Key_Return);
    };
    const auto advancedQuery = [this](const QString &caption, const QString &op, const QString &value) {
        page->dxBarAdvQuery->setChecked(true);
        TQuickSearch *bar = page->mhCtrAdvQuery;
        auto *fields = bar->findChild<QComboBox *>("FieldBox");
        auto *operators = bar->findChild<QComboBox *>("OperatorBox");
        ASSERT_TRUE(fields && operators);
        bar->findChild<QCheckBox *>("chkResultQuery")->setChecked(false);
        ASSERT_GE(fields->findText(caption), 0) << caption.toStdString();
        fields->setCurrentIndex(fields->findText(caption));
        operators->setCurrentIndex(operators->findText(op));
        // The editor is looked up after the field and the operator are chosen, so that it is the
        // one standing for that choice.
        auto *editor = bar->findChild<QWidget *>("ValueArea")->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        // The typed text replaces whatever the editor already holds.
        editor->selectAll();
        QTest::keyClicks(editor, value);
        bar->findChild<QPushButton *>("btnSearch")->click();
    };
    const struct {
        const char *Case;
        // The same closures run for both users. They reach the page through this and the two
        // lambdas above, so they act on whichever page is open at the time.
        std::function<void()> Run;
        QStringList Found;   // by a user with the right, and by every user when nothing is refused
        const char *Refused; // the caption the clerk is told he may not query by; null: runs for him too
    } cases[] = {
        {"quick query on the provider",
         [&] { quickQuery("ProviderIDValues", "某文具"); },
         {"订书机"},
         "供应商"},
        {"nested level of a search run on the page",
         [] {
             TRcFilter filter("s_goods");
             filter.Filters().AddStrItem("Name", FilterOp::StrContains, "书", FilterRel::And);
             // The purchase price stands only in this nested group, so a check of the first level
             // alone would miss it. For the administrator 订书机 passes with 书 in its name and then
             // either 机 or 4 < 5; 文件夹 already fails on 书.
             TFilterGroupItem *group = filter.Filters().AddGroupItem(FilterRel::And);
             group->SubFilters().AddStrItem("Name", FilterOp::StrContains, "机", FilterRel::And);
             group->SubFilters().AddNumItem("MaxPurchRate", FilterOp::NumLess, 5, FilterRel::Or);
             RunFilterOnCurrentPage(0, &filter);
         },
         {"订书机"},
         "最高采购价"},
        {"goods joined to themselves by a purchase price",
         [] {
             TRcFilter filter("s_goods");
             // The filter's own conditions stay empty and the masked field is used only inside the
             // joined table. Joining on ID pairs each row with itself, so the price above 5 keeps
             // 文件夹 (8) and drops 订书机 (3).
             filter.JoinFilters()
                 .Add("s_goods", "ID", "ID", 0)
                 ->Filters()
                 .AddNumItem("StandardPurchRate", FilterOp::NumMore, 5, FilterRel::And);
             RunFilterOnCurrentPage(0, &filter);
         },
         {"文件夹"},
         "标准采购价"},
        {"providers joined on the provider",
         [] {
             TRcFilter filter("s_goods");
             // Here the masked field is the join's key, while the condition itself is on the
             // provider's Code. It must be refused all the same, as the result would tell which
             // goods belong to GYS1.
             filter.JoinFilters()
                 .Add("s_provider", "ProviderIDValues", "Name", 0)
                 ->Filters()
                 .AddStrItem("Code", FilterOp::StrEqual, "GYS1", FilterRel::And);
             RunFilterOnCurrentPage(0, &filter);
         },
         {"订书机"},
         "供应商"},
        {"quick query on an unmasked field", [&] { quickQuery("Name", "文件"); }, {"文件夹"}, nullptr},
        {"advanced query on an unmasked price",
         [&] { advancedQuery("标准销售价", "小于", "5"); },
         {"文件夹", "订书机"},
         nullptr},
    };
    for (const bool clerk : {false, true}) {
        if (clerk) {
            page.reset();
            ASSERT_TRUE(tstsystem::loginAsClerk());
        }
        openGoods();
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.Case) + (clerk ? " / clerk without the right" : " / administrator"));
            // Drops the filter the case before left, so that each case starts from the full list,
            // which the next check confirms.
            page->ApplyFilter(nullptr);
            ASSERT_EQ(column(page->CDSMst.Data(), "Name"), (QStringList{"文件夹", "订书机"}));
            // Taken after the reset above, so that only what the case itself does can change it.
            const quint64 generation = page->Query->Generation();
            boxes.clear();
            // The advanced query asserts inside a lambda, and a failure there would otherwise not
            // stop the test.
            ASSERT_NO_FATAL_FAILURE(c.Run());
            if (clerk && c.Refused) {
                // Exactly one message is expected, and it names the field by its caption, for the
                // provider 您无权按字段[供应商]查询.
                EXPECT_EQ(boxes, QStringList{QStringLiteral("您无权按字段[%1]查询").arg(c.Refused)});
                // No list was built: the one shown stands, its count unasked again.
                EXPECT_EQ(page->Query->Generation(), generation);
                // The refused filter is not kept on the query either, so a later reload cannot
                // bring its conditions back.
                EXPECT_EQ(page->Query->PageFilter().Filters().Count(), 0);
                EXPECT_EQ(column(page->CDSMst.Data(), "Name"), (QStringList{"文件夹", "订书机"}));
            } else {
                EXPECT_EQ(boxes, QStringList());
                EXPECT_EQ(column(page->CDSMst.Data(), "Name"), c.Found);
            }
        }
    }
}

TEST_P(RcPageMasking, GoodsAreCountedByAPurchaseFieldOnlyForAUserWithTheRight)
{
    ASSERT_NO_FATAL_FAILURE(addTwoGoods());
    const struct {
        const char *Case;
        // The levels run from the outer to the inner one: Name and then MaxPurchRate means prices
        // counted inside each name.
        QStringList Fields;
        const char *Within; // the first level's group whose next level is counted; null: the first level
        TGroupCounts Counts;
        const char *Refused; // the caption the clerk is told he may not query by; null: counted for him too
    } cases[] = {
        {"by the purchase price", {"StandardPurchRate"}, nullptr, {{"3", 1}, {"8", 1}}, "标准采购价"},
        {"by the provider", {"ProviderIDValues"}, nullptr, {{"某文具厂", 1}, {"另一纸品厂", 1}}, "供应商"},
        {"by the highest purchase price within a name", {"Name", "MaxPurchRate"}, "订书机", {{"4", 1}},
         "最高采购价"},
        {"by the sell price", {"StandardSellRate"}, nullptr, {{"10", 1}, {"20", 1}}, nullptr},
        {"by the sell price within a name", {"Name", "StandardSellRate"}, "文件夹", {{"10", 1}}, nullptr},
    };
    for (const bool clerk : {false, true}) {
        if (clerk) {
            ASSERT_TRUE(tstsystem::loginAsClerk());
        }
        // Looked up in each pass after the login, so that no reference is carried over from the
        // administrator's session.
        const TMdSheet &goods = RequireMdSheet(TGridHd::GoodsSheetID);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.Case) + (clerk ? " / clerk without the right" : " / administrator"));
            // Built anew for each case, so that groups loaded for an earlier case or for the other
            // user cannot answer for this one.
            TRcGroups groups(goods.ID, c.Fields, goods.GetDtName(), goods.GetRcIdentifier());
            TRcGroups *counted = &groups;
            if (c.Within) {
                // The inner level hangs on a group of the first one, so the names have to be
                // loaded first. Name is open to both users, so this call stands outside the try.
                // For 订书机 the inner level then gives the single group "4" with count 1.
                TRcGroupHd::LoadRcGroupCounts(groups, true);
                // Set to null so that a group that is not found fails at the assertion and the
                // first level is not counted in its place. The pointer set in the loop points into
                // groups.
                counted = nullptr;
                for (int i = 0; i < groups.Count(); ++i)
                    if (groups.GetItem(i)->GroupValue() == QString(c.Within))
                        counted = &groups.GetItem(i)->Children();
                ASSERT_NE(counted, nullptr);
            }
            QString refusal;
            try {
                // A refusal arrives as an exception here, with the same text the page shows in a
                // message box. An empty refusal means that the count ran.
                TRcGroupHd::LoadRcGroupCounts(*counted, true);
            } catch (const TMhRegError &e) {
                refusal = e.Message();
            }
            if (clerk && c.Refused) {
                EXPECT_EQ(refusal, QStringLiteral("您无权按字段[%1]查询").arg(c.Refused));
                // A refused load must leave no groups behind, not even partly filled ones.
                EXPECT_EQ(counted->Count(), 0);
            } else {
                EXPECT_EQ(refusal, QString());
                EXPECT_EQ(countsOf(*counted), c.Counts);
            }
        }
    }
}

TEST_P(RcPageMasking, TheQueryToolsOfferAPurchaseFieldOnlyToAUserWithTheRight)
{
    ASSERT_NO_FATAL_FAILURE(addTwoGoods());
    // A classification the administrator shared, by the purchase price and then the name.
    ASSERT_EQ(tstsystem::execSql("insert into s_customsort (ID, Name, Remark, OwnerUserID, OwnerOrgID, MsID, "
                                 "FtSortSpStr, RcRule) values (:P0, '按采购价', '', :P1, '', :P2, "
                                 "'StandardPurchRate,Name', 8)",
                                 {QUuid::createUuid().toString().toUpper(), ag_CurrUser()->ID,
                                  TGridHd::GoodsSheetID}),
              1);
    QStringList boxes;
    tstboxes::KeepBoxTexts(boxes);
    // The purchase fields of the goods list's columns.
    const QStringList purchase = {"标准采购价", "供应商"};
    // The saved classification has two levels. For the clerk the price level drops out and Name
    // moves up to be the first, so his tree starts with the names where the administrator's starts
    // with the prices 3 and 8.
    const struct {
        const char *User;
        bool Clerk;
        QStringList SavedFields; // the group bar's fields after a double click on the saved classification
        QStringList Groups;      // the tree's first level then, without the counts
    } cases[] = {{"administrator", false, {"StandardPurchRate", "Name"}, {"3", "8"}},
                 {"clerk without the right", true, {"Name"}, {"文件夹", "订书机"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.User);
        // Each user gets a new page, so its field lists and panels are filled under that user's
        // rights.
        ASSERT_NO_FATAL_FAILURE(openGoodsAs(c.Clerk));
        boxes.clear();
        auto *fields = page->mhCtrAdvQuery->findChild<QComboBox *>("FieldBox");
        ASSERT_NE(fields, nullptr);
        QStringList searched;
        for (int i = 0; i < fields->count(); ++i)
            searched << fields->itemText(i);
        // The main window's "分类" button shows the panel, which fills itself.
        TMhMessage show(WM_PAGE_SORT, 1);
        // sendEvent delivers at once, so Loaded can be checked on the next line without waiting
        // for the event loop.
        QCoreApplication::sendEvent(page.get(), &show);
        ASSERT_TRUE(page->SortPanel->Loaded);
        const QStringList grouped = captionsOf(page->SortPanel->chklstSort->actions());
        // It is on the stack although the page is its parent. It is destroyed at the end of each
        // pass, before the page is replaced, so the page never deletes it.
        TfrmSearchSame same(page.get(), page->MdSheet);
        same.show();
        QStringList compared;
        for (int i = 0; i < same.RootEntry->childCount(); ++i)
            compared << same.RootEntry->child(i)->text(0);
        same.hide();
        // The duplicate search compares main-table fields only.
        for (const auto &[offered, masked] : {std::pair{searched, purchase}, std::pair{grouped, purchase},
                                              std::pair{compared, QStringList{"标准采购价", "最高采购价"}}}) {
            // A field open to both users has to be in each list; otherwise an empty list would
            // pass as properly masked for the clerk.
            EXPECT_TRUE(offered.contains("标准销售价")) << offered.join(",").toStdString();
            for (const QString &field : masked)
                EXPECT_EQ(offered.contains(field), !c.Clerk) << field.toStdString() << " in "
                                                             << offered.join(",").toStdString();
        }

        QTreeWidget *saved = page->SortPanel->lstSort;
        // The clerk sees the saved classification too, although one of its fields is masked for
        // him.
        ASSERT_EQ(saved->topLevelItemCount(), 1);
        QTreeWidgetItem *row = saved->topLevelItem(0);
        const QPoint at = saved->visualItemRect(row).center();
        // A user's double click begins with a single one, so both are sent, at the same point in
        // viewport coordinates.
        QTest::mouseClick(saved->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(saved->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(page->SortPanel->rcgrpbx1->FieldNames(), c.SavedFields);
        QStringList groups;
        for (int i = 0; i < page->SortPanel->tvSort->topLevelItemCount(); ++i) {
            const QString text = page->SortPanel->tvSort->topLevelItem(i)->text(0);
            // Cuts the count off the node's text: "3.00【1】" gives "3.00", which becomes "3" below.
            // Without the bracket indexOf gives -1 and left(-1) keeps the whole text.
            const QString value = text.left(text.indexOf(QStringLiteral("【")));
            bool number = false;
            const double d = value.toDouble(&number);
            groups << (number ? QString::number(d) : value);
        }
        // Both lists are sorted, so only the set of groups is compared and not the order the tree
        // shows them in.
        groups.sort();
        QStringList expected = c.Groups;
        expected.sort();
        EXPECT_EQ(groups, expected);
        // For the clerk the masked level is left out silently; no refusal is shown for a
        // classification someone else saved.
        EXPECT_EQ(boxes, QStringList());
    }
}

TEST_P(RcPageMasking, ACustomerListIsNotOrderedByAFieldTheUsersSettingsMask)
{
    QDomDocument settings;
    // An entry with FtVisible="1" is what masks the field for the clerk in this test, however the
    // attribute's name reads.
    settings.setContent(QStringLiteral("<CustomerField><TotalSellMoney FtVisible=\"1\"/></CustomerField>"));
    // The money is 3 for 甲, 1 for 乙 and 2 for 丙, so ascending gives 乙, 丙, 甲. The clerk gets the
    // newest first instead: 丙, 乙, 甲.
    const struct {
        const char *User;
        bool Clerk;
        QStringList ByMoney;
    } cases[] = {{"administrator", false, {"乙", "丙", "甲"}},
                 {"clerk with the money masked", true, {"丙", "乙", "甲"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.User);
        if (c.Clerk) {
            ASSERT_TRUE(tstsystem::loginAsClerk(SaveXmlToScrambled(settings)));
        }
        // The second pass adds the same three customers again and would otherwise list six. The
        // first pass may delete none, so 0 is accepted.
        ASSERT_GE(tstsystem::execSql("delete from s_customer"), 0);
        // Each changed after the one before, so the newest change comes first without an order.
        ASSERT_NO_FATAL_FAILURE(addCustomers({{"甲", "", 3}, {"乙", "", 1}, {"丙", "", 2}}));
        // Built after the login and without a page, so the order comes from the query alone.
        TRcPageQuery query(CustomerSheetGuid, CustomerKind, "s_customer", false);
        query.SortBy("TotalSellMoney", otAsc);
        EXPECT_EQ(column(query.ReadPage(), "Name"), c.ByMoney);
        // Any other column still orders the list.
        query.SortBy("Code", otDesc);
        EXPECT_EQ(column(query.ReadPage(), "Name"), (QStringList{"丙", "乙", "甲"}));
        // The descending order by Code equals the default order, so this ascending one is what
        // shows that the sort took effect.
        query.SortBy("Code", otAsc);
        EXPECT_EQ(column(query.ReadPage(), "Name"), (QStringList{"甲", "乙", "丙"}));
    }
}

TEST_P(RcPageMasking, CustomersAreNotClassifiedByAFieldTheUsersSettingsMask)
{
    QDomDocument settings;
    settings.setContent(QStringLiteral("<CustomerField><Mobile FtVisible=\"1\"/></CustomerField>"));
    ASSERT_NO_FATAL_FAILURE(addCustomers({{"甲", "", 0}, {"乙", "", 0}, {"丙", "", 0}}));
    // 甲 gets 139 and the other two 138, so the groups have counts of 1 and 2 and cannot be
    // mistaken for one another. The returned row counts confirm that each update hit the rows
    // meant.
    ASSERT_EQ(tstsystem::execSql("update s_customer set Mobile = '139' where Name = :P0", {QString("甲")}), 1);
    ASSERT_EQ(tstsystem::execSql("update s_customer set Mobile = '138' where Name <> :P0", {QString("甲")}), 2);
    const struct {
        const char *Field;
        TGroupCounts Counts;
        const char *Refused; // the caption the clerk is told he may not query by; null: counted for him too
    } cases[] = {{"Mobile", {{"138", 2}, {"139", 1}}, "手机"}, {"Name", {{"甲", 1}, {"乙", 1}, {"丙", 1}}, nullptr}};
    for (const bool clerk : {false, true}) {
        if (clerk) {
            ASSERT_TRUE(tstsystem::loginAsClerk(SaveXmlToScrambled(settings)));
        }
        SCOPED_TRACE(clerk ? "clerk with the mobile masked" : "administrator");
        // The panel is given its context by hand in place of a page. The callback ignores its
        // filter, as the test only reads the offered fields.
        const TRcPanelContext context{CustomerSheetGuid, 23, CustomerKind, "s_customer", false,
                                      [](TFilterBase *) {}};
        TSortPanel panel(nullptr, context);
        panel.Fill();
        QStringList offered;
        // An action's data holds the field name and its text the caption; the names are collected
        // because the cases are given by field name.
        for (const QAction *a : panel.chklstSort->actions())
            offered << a->data().toString();
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Field);
            // The administrator is offered both fields, the clerk only Name: for him Mobile has a
            // refusal caption, so the right side is false.
            EXPECT_EQ(offered.contains(c.Field), !clerk || !c.Refused) << offered.join(",").toStdString();
            TRcGroups groups(CustomerSheetGuid, {c.Field}, "s_customer", CustomerKind);
            QString refusal;
            try {
                // The count is asked for directly and not through the panel, so the refusal has to
                // hold even for a field the panel does not offer.
                TRcGroupHd::LoadRcGroupCounts(groups, false);
            } catch (const TMhRegError &e) {
                refusal = e.Message();
            }
            if (clerk && c.Refused) {
                EXPECT_EQ(refusal, QStringLiteral("您无权按字段[%1]查询").arg(c.Refused));
                // The refused grouping leaves no group, so neither a number nor how many customers
                // share it can be read.
                EXPECT_EQ(groups.Count(), 0);
            } else {
                EXPECT_EQ(refusal, QString());
                EXPECT_EQ(countsOf(groups), c.Counts);
            }
        }
    }
}

} // namespace

// Runs each test above once per engine; engineName supplies the suffix that tells the two runs
// apart in the test names.
INSTANTIATE_TEST_SUITE_P(Engines, RcPageMasking, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         engineName);
