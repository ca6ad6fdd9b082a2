// The record page driven as a user drives it, on both engines: the first page at once and the count and
// totals when they arrive, the pager, the quick query box, header clicks, the list-columns dialog, the
// record form that is not there yet, and the query state posted to the main window.
#include "ISessionServices.h"
#include "TQuickSearch.h"
#include "TmhCkTreeList.h"
#include "TmhGridView.h"
#include "TmhRcPageNav.h"
#include "mhMessage.h"
#include "mhModal.h"
#include "tstRcPageSession.h"
#include "uPageMessages.h"
#include "uPageRegistry.h"
#include "ufrmRcPage.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QThread>

using namespace tstrcpage;

namespace
{

// The main window's side of the page messages.
class TMainSide : public QObject
{
public:
    // Page messages are kept in order of arrival as message number, WParam and LParam, and are
    // never cleared during a test. A check therefore has to look at the newest entry of its kind,
    // which Last finds.
    QList<std::tuple<int, qintptr, qintptr>> Messages;
    bool event(QEvent *e) override
    {
        // The cast below is valid only after this check; other events keep QObject's normal
        // handling.
        if (!TMhMessage::IsMhMessage(e))
            return QObject::event(e);
        const auto *m = static_cast<TMhMessage *>(e);
        Messages << std::tuple{m->Msg(), m->WParam(), m->LParam()};
        return true;
    }
    // Searches from the back, so an older state cannot hide a newer one. The result is empty until
    // such a message has arrived, so a caller must test it before dereferencing.
    std::optional<std::pair<qintptr, qintptr>> Last(int msg) const
    {
        for (auto i = Messages.crbegin(); i != Messages.crend(); ++i) {
            if (std::get<0>(*i) == msg)
                return std::pair{std::get<1>(*i), std::get<2>(*i)};
        }
        return std::nullopt;
    }
};

// Chinese text arrives from the input method as a committed string.
void typeText(QWidget *editor, const QString &text)
{
    // sendEvent delivers the commit before it returns, so the editor already holds the text when
    // the next key is pressed.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(editor, &commit);
}

class RcPage : public TRcPageTest
{
protected:
    // A customer page, opened by its class name as the main window opens it.
    void open() { openCustomerPage(page, module, &main, QSize(900, 600)); }
    // The count arrives after the rows, so this polls the pager and prints its last value on a
    // timeout. The ASSERT leaves only this helper; callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    void waitForCounts(int count)
    {
        ASSERT_TRUE(waitFor([&] { return page->PgRcNavMst->TotalRecord() == count; }))
            << page->PgRcNavMst->TotalRecord();
    }
    // Gives the grid's own column index, or -1 when the field is not shown. The -1 is used both as
    // a guard and as the proof that a column was hidden.
    int columnOf(const QString &field) const
    {
        for (int i = 0; i < page->gridTvMst->ColumnCount(); ++i) {
            if (page->gridTvMst->Column(i)->FieldName() == field)
                return i;
        }
        return -1;
    }
    // Reads the names in dataset order and only for the loaded page, so comparing the list also
    // checks the sort order.
    QStringList names() const { return column(page->CDSMst.Data(), "Name"); }
    void clickLink(const char *name)
    {
        auto *link = page->PgRcNavMst->findChild<QLabel *>(name);
        ASSERT_NE(link, nullptr) << name;
        QTest::mouseClick(link, Qt::LeftButton);
    }
    void search(const QString &text)
    {
        // The committed text is inserted into what the box holds, so without the clear a second
        // search would extend the first query.
        page->brdtmQuery->clear();
        typeText(page->brdtmQuery, text);
        QTest::keyClick(page->brdtmQuery, Qt::Key_Return);
    }

    QDomElement module;
    TMainSide main;
};

} // namespace

TEST_P(RcPage, ShowsThePageAtOnceAndCountAndTotalsWhenTheyArrive)
{
    // One record more than a page of 80, with the amounts 1 to 81, so that the second page holds
    // exactly one row.
    QList<TCustomer> rows;
    for (int i = 1; i <= 81; ++i)
        rows << TCustomer{QStringLiteral("客户%1").arg(i), QString(), double(i)};
    ASSERT_NO_FATAL_FAILURE(addCustomers(rows));
    ASSERT_NO_FATAL_FAILURE(open());
    // Checked without waiting: the rows must be there when the page opens, before the count is
    // known.
    EXPECT_EQ(page->CDSMst.RecordCount(), 80);
    EXPECT_EQ(page->gridTvMst->Column(0)->Caption(), "保护");
    ASSERT_NO_FATAL_FAILURE(waitForCounts(81));
    EXPECT_EQ(page->PgRcNavMst->PageCount(), 2);
    const int money = columnOf("TotalSellMoney");
    ASSERT_GE(money, 0);
    // 81 * 82 / 2 is 3321. The first page lacks 客户1, so adding up only its rows would give 3320,
    // and only the second page's row would give 1.
    EXPECT_DOUBLE_EQ(page->gridTvMst->GridModel()->FooterValue(money).toDouble(), 81 * 82 / 2);

    ASSERT_NO_FATAL_FAILURE(clickLink("lnkNext"));
    // The newest record comes first, so the first one added is alone on the last page.
    EXPECT_EQ(names(), QStringList{"客户1"});
    EXPECT_EQ(page->PgRcNavMst->PageIndex(), 2);
    // The footer keeps the totals of every record on every page.
    EXPECT_DOUBLE_EQ(page->gridTvMst->GridModel()->FooterValue(money).toDouble(), 81 * 82 / 2);

    // A refresh keeps the page while it exists.
    page->actRefashRc->trigger();
    ASSERT_NO_FATAL_FAILURE(waitForCounts(81));
    EXPECT_EQ(page->PgRcNavMst->PageIndex(), 2);
    EXPECT_EQ(names(), QStringList{"客户1"});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_P(RcPage, QuickQueryBoxSearchesAndAnEmptyBoxShowsAll)
{
    ASSERT_NO_FATAL_FAILURE(
        addCustomers({{"北京华联", "BJHL", 1}, {"上海华联", "SHHL", 2}, {"天津百货", "TJBH", 3}}));
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(waitForCounts(3));
    // The letters occur in no name, so the hit comes from the code BJHL and shows that case is
    // ignored.
    search("bj");
    EXPECT_EQ(names(), QStringList{"北京华联"});
    ASSERT_NO_FATAL_FAILURE(waitForCounts(1));
    // A new quick query replaces the one before it. Narrowing the "bj" result would leave only
    // 北京华联.
    search("华联");
    EXPECT_EQ(names(), QStringList({"上海华联", "北京华联"}));
    search("");
    EXPECT_EQ(names().size(), 3);
    ASSERT_NO_FATAL_FAILURE(waitForCounts(3));
    EXPECT_EQ(page->PgRcNavMst->PageIndex(), 1);
}

TEST_P(RcPage, HeaderClicksAlternateTheServerOrder)
{
    // Added as 2, 1, 3, so neither the ascending nor the descending result equals the order of
    // entry or its reverse.
    ASSERT_NO_FATAL_FAILURE(addCustomers({{"乙", "", 2}, {"甲", "", 1}, {"丙", "", 3}}));
    ASSERT_NO_FATAL_FAILURE(open());
    const int money = columnOf("TotalSellMoney");
    ASSERT_GE(money, 0);
    QHeaderView *header = page->gridTvMst->Table()->horizontalHeader();
    // The viewport position allows for scrolling, and five pixels in puts the click inside the
    // section instead of on its border.
    const QPoint at(header->sectionViewportPosition(money) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(names(), QStringList({"甲", "乙", "丙"}));
    // The order belongs to the page's filter, not to the grid. The first click leaves one entry,
    // and the second turns that entry from ascending to descending.
    ASSERT_EQ(page->Query->PageFilter().OrderBys().Count(), 1);
    EXPECT_EQ(page->Query->PageFilter().OrderBys().GetItem(0)->OrderType(), otAsc);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(names(), QStringList({"丙", "乙", "甲"}));
    EXPECT_EQ(page->Query->PageFilter().OrderBys().GetItem(0)->OrderType(), otDesc);
}

TEST_P(RcPage, AdvancedQueryBarNarrowsOrReplaces)
{
    ASSERT_NO_FATAL_FAILURE(
        addCustomers({{"北京华联", "BJHL", 1}, {"上海华联", "SHHL", 2}, {"北京百货", "BJBH", 3}}));
    ASSERT_NO_FATAL_FAILURE(open());
    search("华联");
    page->dxBarAdvQuery->setChecked(true);
    TQuickSearch *bar = page->mhCtrAdvQuery;
    auto *fields = bar->findChild<QComboBox *>("FieldBox");
    auto *operators = bar->findChild<QComboBox *>("OperatorBox");
    auto *within = bar->findChild<QCheckBox *>("chkResultQuery");
    ASSERT_TRUE(fields && operators && within);
    EXPECT_TRUE(within->isVisible());
    fields->setCurrentIndex(fields->findText("客户名称"));
    operators->setCurrentIndex(operators->findText("包含"));
    auto *value = bar->findChild<QWidget *>("ValueArea")->findChild<QLineEdit *>();
    ASSERT_NE(value, nullptr);
    // Narrowing keeps what matches both 华联 and 北京, which is one record. Replacing drops 华联 and
    // finds both 北京 records, the newest first.
    for (const auto &[narrow, expected] :
         {std::pair{true, QStringList{"北京华联"}}, std::pair{false, QStringList{"北京百货", "北京华联"}}}) {
        // Each round starts from the 华联 result again, because the bar's search in the round before
        // has changed it.
        search("华联");
        within->setChecked(narrow);
        value->clear();
        typeText(value, "北京");
        bar->findChild<QPushButton *>("btnSearch")->click();
        EXPECT_EQ(names(), expected) << (narrow ? "within" : "replace");
    }
}

TEST_P(RcPage, ListColumnsDialogStoresTheUsersColumnsAndThePageRereadsThem)
{
    ASSERT_NO_FATAL_FAILURE(addCustomers({{"北京华联", "BJHL", 5}}));
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_GE(columnOf("Mobile"), 0);
    // The second round edits a layout that is already stored, which the row count at the end
    // depends on.
    for (const int width : {250, 260}) {
        // The hook must return an int, so it uses EXPECT and explicit returns; a gtest ASSERT
        // works only in a function returning void.
        SetModalHook([&](QDialog *dialog) {
            auto *tree = dialog->findChild<TmhCkTreeList *>("cklstGridCol");
            EXPECT_NE(tree, nullptr);
            if (!tree)
                return int(QDialog::Rejected);
            QTreeWidgetItem *root = tree->topLevelItem(0);
            for (int i = 0; i < root->childCount(); ++i) {
                QTreeWidgetItem *row = root->child(i);
                // Clicked only in this image state, so that the second round does not switch the
                // hidden column on again.
                if (row->text(4) == "Mobile" && TmhCkTreeList::ImageIndex(row) == 2)
                    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->CheckRect(row).center());
                if (row->text(4) == "Name") {
                    tree->setCurrentItem(row, 2);
                    tree->editItem(row, 2);
                    auto *spin = tree->findChild<QSpinBox *>();
                    EXPECT_NE(spin, nullptr);
                    if (spin) {
                        // Selecting first makes the typed digits replace the old width instead of
                        // being added to it.
                        spin->selectAll();
                        QTest::keyClicks(spin, QString::number(width));
                        QTest::keyClick(spin, Qt::Key_Return);
                    }
                }
            }
            for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                if (button->text() == "确定")
                    QTest::mouseClick(button, Qt::LeftButton);
            }
            return dialog->result();
        });
        page->actGridSet->trigger();
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
        EXPECT_EQ(columnOf("Mobile"), -1);
        const int name = columnOf("Name");
        ASSERT_GE(name, 0);
        EXPECT_EQ(page->gridTvMst->Column(name)->Width(), width);
        EXPECT_EQ(page->gridTvMst->Column(0)->Caption(), "保护");
        EXPECT_EQ(names(), QStringList{"北京华联"});
    }
    // Two saves with different widths must leave a single row for this sheet and user, so the
    // second save may not add another.
    const TClientDataSet rows =
        tstsystem::query("select ID from s_user_md_config where MdSheetID = :P0 and UserID = :P1",
                         {CustomerSheetGuid, ag_CurrUser()->ID});
    EXPECT_EQ(rows.RecordCount(), 1);
}

TEST_P(RcPage, EditRereadsTheSavedRowInPlaceOrShowsWhyTheFormCannotOpen)
{
    ASSERT_NO_FATAL_FAILURE(addCustomers({{"北京华联", "BJHL", 5}, {"上海华联", "SHHL", 6}}));
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(page->actEdit->isEnabled());
    // Row 0 is the newest record, 上海华联, and is the one the edit action is expected to open.
    const QString id = page->CDSMst.RowValue(0, page->CDSMst.FieldIndex("ID")).toString();
    // Records which way the action went, since the test accepts both a form that opens and a
    // message that it cannot.
    bool formShown = false;
    // The user saves the record in its form: another name.
    SetModalHook([&](QDialog *) {
        formShown = true;
        // The name is changed straight in the database, so the page can show it only by reading
        // the row again.
        tstsystem::execSql("update s_customer set Name = '上海华联总店' where ID = :P0", {id});
        return int(QDialog::Accepted);
    });
    page->actEdit->trigger();
    if (formShown) {
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
        // In place: same rows, same page, the saved values in the edited row.
        EXPECT_EQ(names(), QStringList({"上海华联总店", "北京华联"}));
    } else {
        // The sheet's form class is not there: the user is told, nothing changes.
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(names(), QStringList({"上海华联", "北京华联"}));
    }
}

TEST_P(RcPage, PanelsAndTheAdvancedBarArePostedAsTheQueryState)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // The state is posted, so the event queue has to run before the main side can have it.
    QCoreApplication::processEvents();
    ASSERT_TRUE(main.Last(WM_PAGE_QUERY_STATE));
    EXPECT_EQ(*main.Last(WM_PAGE_QUERY_STATE), (std::pair<qintptr, qintptr>{15, 0}));
    // The bits build up from step to step: 1 for the advanced bar, 8 more for the group panel
    // makes 9, 2 more for the custom search makes 11. Switching off the bar leaves 10 and the
    // group panel 2, so a step must not disturb the other bits.
    for (const auto &[msg, wParam, bits] :
         {std::tuple{WM_PAGE_ADVQUERY, 1, 1}, std::tuple{WM_PAGE_GROUP, 1, 9},
          std::tuple{WM_PAGE_CUSTOMSEARCH, 1, 11}, std::tuple{WM_PAGE_ADVQUERY, 0, 10},
          std::tuple{WM_PAGE_GROUP, 0, 2}}) {
        // A message on the stack may be sent, because sendEvent returns after delivery; a posted
        // one would have to live on the heap.
        TMhMessage m(msg, wParam, 0);
        QCoreApplication::sendEvent(page.get(), &m);
        QCoreApplication::processEvents();
        EXPECT_EQ(*main.Last(WM_PAGE_QUERY_STATE), (std::pair<qintptr, qintptr>{15, bits}))
            << msg << "/" << wParam;
    }
}

TEST_P(RcPage, SearchDialogsRunTheirFilterOnTheCurrentPage)
{
    ASSERT_NO_FATAL_FAILURE(addCustomers({{"北京华联", "BJHL", 1}, {"上海华联", "SHHL", 2}}));
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(TfrmRcPage::CurrentRcPage(), page.get());
    TRcFilter filter("s_customer");
    filter.Filters().AddStrItem("Name", FilterOp::StrEqual, "上海华联", FilterRel::And);
    RunFilterOnCurrentPage(0, &filter);
    EXPECT_EQ(names(), QStringList{"上海华联"});
    EXPECT_EQ(filter.Filters().Count(), 1); // the dialog's filter is its own
}

// Every test above runs once for each engine, with engineName supplying the suffix of the test
// name.
INSTANTIATE_TEST_SUITE_P(Engines, RcPage, ::testing::Values(TBackend::Sqlite, TBackend::Maria), engineName);
