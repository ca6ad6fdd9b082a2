// The child tabs below a record page's list, driven as a user drives them, on both engines: the visible tab
// lists the children of the row the user clicks, a hidden tab loads when it is shown, and the user's
// child-tab setting made in its dialog rebuilds the tabs.
#include "IAppCache.h"
#include "ISessionServices.h"
#include "TmhCkTreeList.h"
#include "TmhGridView.h"
#include "mhModal.h"
#include "tstRcPageSession.h"
#include "tstSessionOverlay.h"
#include "tstSheets.h"
#include "uChildTabSheet.h"
#include "ufrmChildRcPage.h"

#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>

using namespace tstrcpage;
using namespace tstsheets;

namespace
{

// Drives one customer page over a small fixed set of customers, contacts and documents. SetUp
// inserts the rows and puts the module overlay in place, open() then builds the page, clickRow and
// clickTab send it real mouse clicks, and listed() reads what a tab's child page holds afterwards.
// The overlay has to stand before open(), because the set in scope->Overlay->Modules decides which
// child tabs the page gets; a test that wants other tabs replaces the set first.
class RcPageChildTabs : public TRcPageTest
{
protected:
    void SetUp() override
    {
        TRcPageTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns only from that function, so it is
        // checked here before any row is inserted.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Three customers listed newest first: 丙, 乙, 甲.
        ASSERT_NO_FATAL_FAILURE(addCustomers({{"甲", "", 1}, {"乙", "", 2}, {"丙", "", 3}}));
        // The IDs are read back by name so that the links below can be written by name. Names must
        // differ, since a second customer of the same name would replace the first in the hash.
        const TClientDataSet rows = tstsystem::query("select ID, Name from s_customer");
        for (int r = 0; r < rows.RecordCount(); ++r)
            customer[rows.RowValue(r, rows.FieldIndex("Name")).toString()] =
                rows.RowValue(r, rows.FieldIndex("ID")).toString();
        // 甲 gets two contacts, 乙 and 丙 one each, so the contacts tab shows a different list for
        // each customer.
        for (const auto &[name, master] : {std::pair{"张三", "甲"}, std::pair{"李四", "乙"},
                                           std::pair{"王五", "甲"}, std::pair{"赵六", "丙"}})
            ASSERT_EQ(tstsystem::execSql("insert into s_linkman (ID, Name, MstRcID, RcReadOnly, Protected, RcRule, "
                                         "OwnerUserID) values (:P0, :P1, :P2, 0, 0, 2, :P3)",
                                         {QUuid::createUuid().toString(), QString::fromUtf8(name),
                                          customer.value(QString::fromUtf8(master)), ag_CurrUser()->ID}),
                      1);
        // 丙 gets no document on purpose: its empty documents tab is one of the cases tested.
        for (const auto &[file, master] : {std::pair{"甲.txt", "甲"}, std::pair{"乙.txt", "乙"}}) {
            const QString id = QUuid::createUuid().toString();
            ASSERT_EQ(tstsystem::execSql("insert into s_doc (ID, FileName, RcReadOnly, Protected, RcRule, "
                                         "OwnerUserID) values (:P0, :P1, 0, 0, 2, :P2)",
                                         {id, QString::fromUtf8(file), ag_CurrUser()->ID}),
                      1);
            // A document carries no customer in its own row; this link row ties it to one, so both
            // inserts need the same id.
            ASSERT_EQ(tstsystem::execSql("insert into s_doc_MultiRlt (MultiRcID, RltMdSheetID, RltRcID) "
                                         "values (:P0, :P1, :P2)",
                                         {id, CustomerSheetGuid, customer.value(QString::fromUtf8(master))}),
                      1);
        }
        // The user may open the contacts and the documents, and no other child of the customers.
        scope = std::make_unique<TOverlayScope>();
        // QSet<QString> compares case exactly, so the three ids are all entered in upper case.
        scope->Overlay->Modules =
            QSet<QString>{CustomerSheetGuid.toUpper(), Linkmen.toUpper(), Documents.toUpper()};
    }
    void TearDown() override
    {
        // The overlay goes last, so the base still tears down under the modules the test ran with.
        TRcPageTest::TearDown();
        scope.reset();
    }

    void open() { openCustomerPage(page, module, &main, QSize(900, 700)); }
    // The cast is unchecked and the tab widget gives null for an index out of range, so tab must
    // be below PgChild->count(). The result is null for a tab that has not loaded yet.
    TfrmChildRcPage *childPage(int tab) const
    {
        return static_cast<TmhChildTabSheet *>(page->PgChild->widget(tab))->ChildPage;
    }
    // The children a tab lists, by their field, sorted.
    QStringList listed(int tab, const QString &field) const
    {
        const TfrmChildRcPage *child = childPage(tab);
        // The marker keeps a tab that never loaded apart from one that loaded no children, which
        // gives an empty list.
        if (!child)
            return {"<not loaded>"};
        QStringList out = column(child->CDSChildRc.Data(), field);
        // Sorting frees the expectations from the order the engine returns rows in. Expected lists
        // must be written in QString order, as 张三 (U+5F20) before 王五 (U+738B).
        out.sort();
        return out;
    }
    void clickRow(const QString &name)
    {
        // The position in the dataset is used as the row in the view, so both must be in the same
        // order. An unknown name gives -1 and stops at the next check.
        const int row = column(page->CDSMst.Data(), "Name").indexOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        QTableView *table = page->gridTvMst->Table();
        // visualRect is in viewport coordinates, so the click has to go to the viewport and not to
        // the table itself.
        const QRect cell = table->visualRect(table->model()->index(row, 2));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        // A failed assertion leaves only this helper, which is why the tests wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(table->currentIndex().row(), row);
    }
    void clickTab(int index)
    {
        QTabBar *bar = page->PgChild->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        ASSERT_EQ(page->PgChild->currentIndex(), index);
    }

    QHash<QString, QString> customer;
    std::unique_ptr<TOverlayScope> scope;
    QDomElement module;
    QObject main;
};

TEST_P(RcPageChildTabs, TheVisibleTabListsTheChildrenOfTheRowTheUserClicks)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(column(page->CDSMst.Data(), "Name"), (QStringList{"丙", "乙", "甲"}));
    ASSERT_TRUE(page->PgChild->isVisible());
    ASSERT_EQ(page->PgChild->count(), 2);
    EXPECT_EQ(page->PgChild->tabText(0), "联系人");
    EXPECT_EQ(page->PgChild->tabText(1), "相关文档");
    // The first row is focused when the list is shown.
    EXPECT_EQ(listed(0, "Name"), QStringList{"赵六"});
    // The tab is there but its child page is not created before it is first shown.
    EXPECT_EQ(childPage(1), nullptr);

    ASSERT_NO_FATAL_FAILURE(clickRow("甲"));
    EXPECT_EQ(listed(0, "Name"), (QStringList{"张三", "王五"}));
    EXPECT_EQ(childPage(1), nullptr) << "a hidden tab loads nothing";

    // Shown, the documents tab lists the focused row's documents; from then on only it follows the rows.
    ASSERT_NO_FATAL_FAILURE(clickTab(1));
    // 甲 was clicked while this tab was hidden, so the first load must take the row focused now and
    // not the first row.
    EXPECT_EQ(listed(1, "FileName"), QStringList{"甲.txt"});
    ASSERT_NO_FATAL_FAILURE(clickRow("乙"));
    EXPECT_EQ(listed(1, "FileName"), QStringList{"乙.txt"});
    EXPECT_EQ(listed(0, "Name"), (QStringList{"张三", "王五"})) << "the hidden tab keeps what it had";
    ASSERT_NO_FATAL_FAILURE(clickRow("丙"));
    EXPECT_EQ(listed(1, "FileName"), QStringList());
    ASSERT_NO_FATAL_FAILURE(clickTab(0));
    // The contacts tab still held those of 甲; showing it again has to reload it for 丙.
    EXPECT_EQ(listed(0, "Name"), QStringList{"赵六"});

    // A new list focuses its first row again, and the visible tab follows it.
    ASSERT_NO_FATAL_FAILURE(clickRow("乙"));
    // 乙 is focused first so that the filter below, which leaves only 甲, must move the focus
    // without a click.
    EXPECT_EQ(listed(0, "Name"), QStringList{"李四"});
    TRcFilter filter("s_customer");
    filter.Filters().AddStrItem("Name", FilterOp::StrEqual, "甲", FilterRel::And);
    page->ApplyFilter(&filter);
    EXPECT_EQ(listed(0, "Name"), (QStringList{"张三", "王五"}));
    filter.Filters().Clear();
    filter.Filters().AddStrItem("Name", FilterOp::StrEqual, "无此客户", FilterRel::And);
    page->ApplyFilter(&filter);
    EXPECT_EQ(listed(0, "Name"), QStringList()) << "no master row, no children";
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_P(RcPageChildTabs, TheChildTabSettingMadeInItsDialogRebuildsTheTabs)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(page->PgChild->count(), 2);
    // The menu is not opened: the action is checked to be in it and is triggered directly below.
    ASSERT_TRUE(page->pmuMst->actions().contains(page->actChildPgSet));
    // The user unticks the contacts and keeps the documents.
    QStringList offered;
    // The hook has to be set before the action is triggered, as it plays the user while the modal
    // dialog is up. Its return value stands for the dialog's result.
    SetModalHook([&](QDialog *dialog) {
        auto *tree = dialog->findChild<TmhCkTreeList *>();
        // EXPECT is used because ASSERT returns no value and the lambda must return an int.
        EXPECT_NE(tree, nullptr);
        if (!tree)
            return int(QDialog::Rejected);
        QTreeWidgetItem *root = tree->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            offered << root->child(i)->text(0);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->CheckRect(root->child(0)).center());
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == "确定") {
                QTest::mouseClick(button, Qt::LeftButton);
                break;
            }
        }
        return dialog->result();
    });
    // 丙, the row focused at first, has no document; 乙 has one, so the rebuilt tab can be seen to
    // keep following the focused row.
    ASSERT_NO_FATAL_FAILURE(clickRow("乙"));
    page->actChildPgSet->trigger();
    EXPECT_EQ(offered, (QStringList{"联系人", "相关文档"}));
    EXPECT_EQ(boxes, QStringList{"从属分页设置保存成功"});
    // With the contacts gone the documents tab moves from index 1 to 0, and the checks below read
    // tab 0.
    ASSERT_EQ(page->PgChild->count(), 1);
    EXPECT_EQ(page->PgChild->tabText(0), "相关文档");
    EXPECT_EQ(listed(0, "FileName"), QStringList{"乙.txt"});
    ASSERT_NO_FATAL_FAILURE(clickRow("甲"));
    EXPECT_EQ(listed(0, "FileName"), QStringList{"甲.txt"});

    // Cancelled, the dialog leaves the tabs as they are; a page opened later shows the stored choice.
    boxes.clear();
    SetModalHook([](QDialog *) { return int(QDialog::Rejected); });
    page->actChildPgSet->trigger();
    EXPECT_EQ(page->PgChild->count(), 1);
    EXPECT_EQ(listed(0, "FileName"), QStringList{"甲.txt"});
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(page->PgChild->count(), 1);
    EXPECT_EQ(page->PgChild->tabText(0), "相关文档");
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_P(RcPageChildTabs, WithoutAChildTheUserMayOpenTheTabsStayHidden)
{
    // This must come before open(). The customers stay allowed and both children go.
    scope->Overlay->Modules = QSet<QString>{CustomerSheetGuid.toUpper()};
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(page->PgChild->count(), 0);
    EXPECT_FALSE(page->PgChild->isVisible());
    ASSERT_NO_FATAL_FAILURE(clickRow("甲"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, RcPageChildTabs, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         engineName);

} // namespace
