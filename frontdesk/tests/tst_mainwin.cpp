/*
 * Operates the real main window after an administrator login and checks navigation, tabs, page
 * messages, incoming calls, record dialogs and the closing sequence. A module is opened by
 * clicking its tree item; the window looks up the page class named in the node, creates the page
 * in a tab and talks to it through messages. To observe that traffic, moduleNode puts the name of
 * a recording page into the node before the click. Some messages are posted, so tests deliver
 * pending events before they read what the page received. Message texts, modal dialogs and the ini
 * are shared state, which is cleared or set just before the step that matters.
 */
#include "ISessionServices.h"
#include "TCallInHandler.h"
#include "TMdSheet.h"
#include "TmhCkTreeList.h"
#include "TmhTabSheet.h"
#include "mhAppHome.h"
#include "mhMessage.h"
#include "tstClientHome.h"
#include "tstSheets.h"
#include "uChangeUser.h"
#include "uPageMessages.h"
#include "uPageRegistry.h"
#include "uWebLinks.h"
#include "ufrmCloseOption.h"
#include "ufrmMain.h"
#include "ufrmNavPage.h"
#include "ufrmRegMainPage.h"
#include "ufrmSearchSame.h"
#include "umhFilter.h"
#include "umhInfo.h"
#include "umhScramble.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>

using namespace tstsheets;

namespace
{

// The same name is used to register the recording page and to write it into a module node; the two
// must agree or the page cannot be created.
const QString TestPageClass = QStringLiteral("TTestModulePage");

// One filter condition as a page received it.
struct TSeenCondition {
    // Copies of the filter item's values are kept, so a test can compare them after the filter
    // passed to the page is gone.
    QString Field;
    int Op;
    int Relation;
    QString Value;
    // The defaulted comparison is what allows whole lists of conditions to be compared with
    // EXPECT_EQ.
    bool operator==(const TSeenCondition &) const = default;
};

// A module page that records what the main window hands it.
class TTestModulePage : public TfrmRegMainPage
{
public:
    using TfrmRegMainPage::TfrmRegMainPage;
    // Static, because the count is read after the closed page and its tab are gone. It runs on
    // across tests, so a test using it sets it to 0 first.
    static inline int Closed = 0;
    QString FilterTable;
    QList<TSeenCondition> Conditions;
    // Counts the requests to show everything, which arrive as a null filter.
    int AllRecords = 0;
    int Refreshes = 0;
    QList<int> Messages;

    void ApplyFilter(TFilterBase *filter) override
    {
        // A request for all records leaves the table and conditions of the previous filter
        // standing; only the counter moves.
        if (!filter) {
            ++AllRecords;
            return;
        }
        FilterTable = filter->DBTableName();
        // The list describes the latest filter alone, not the sum of all filters received.
        Conditions.clear();
        for (int i = 0; i < filter->Filters().Count(); ++i) {
            const TFilterItemBase *item = filter->Filters().GetItem(i);
            Conditions.append({item->FieldName(), item->FilterTypeIntValue(), item->Relation(),
                               item->FilterValue1().toString()});
        }
    }
    void RefreshPage() override { ++Refreshes; }

protected:
    // Notes the message number first and then passes the event on, so the base class still reacts
    // as usual. That reaction is what leads to RefreshPage and ApplyFilter.
    bool event(QEvent *e) override
    {
        if (TMhMessage::IsMhMessage(e)) {
            const int msg = static_cast<TMhMessage *>(e)->Msg();
            Messages << msg;
            if (msg == WM_FRM_CLOSE)
                ++Closed;
        }
        return TfrmRegMainPage::event(e);
    }
};

// A namespace-level object registers the class during static initialisation, before any test
// builds a window.
TPageRegistration<TTestModulePage> testPage(TestPageClass);

QStringList topTexts(QTreeWidget *tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

// Separators become a bar, so a comparison of two menus also notices a doubled or lost separator.
QStringList menuTexts(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return out;
}

} // namespace

class MainWindow : public TClientTest
{
protected:
    void SetUp() override
    {
        TClientTest::SetUp();
        // A fatal failure inside a helper leaves only the helper. The wrapper stops SetUp as well,
        // so no window is built without a login.
        ASSERT_NO_FATAL_FAILURE(logInAsAdmin());
        main = std::make_unique<TfrmMain>();
        main->SetupEnvironment();
        main->show();
    }
    void TearDown() override
    {
        // The window uses the session, so it is destroyed before the base tears that down.
        main.reset();
        TClientTest::TearDown();
    }

    // The node of a module, its page class replaced by the test's.
    int moduleNode(int mdId, const QString &pageClass = TestPageClass)
    {
        // A negative number means that the module is not in the navigation; the callers assert on
        // it. A QDomElement is a handle to shared data, so the new attribute lands in the window's
        // own tree. It has to be set before the page is first opened.
        const int node = main->Nav.NodeOfModule(mdId);
        if (node >= 0)
            main->Nav.Nodes[node].Element.setAttribute("MDHandlerName", pageClass);
        return node;
    }
    // Looked up afresh on each call, because rebuilding the navigation can replace both node
    // numbers and tree items.
    QTreeWidgetItem *itemOf(int mdId) { return main->NavItem(main->Nav.NodeOfModule(mdId)); }
    void clickNode(QTreeWidgetItem *item)
    {
        // A click is sent to a position in the viewport, so the item must be scrolled into view
        // before its rectangle is taken.
        main->cxtvNav->scrollToItem(item);
        QTest::mouseClick(main->cxtvNav->viewport(), Qt::LeftButton, {},
                          main->cxtvNav->visualItemRect(item).center());
    }
    TTestModulePage *activePage()
    {
        // Null both when there is no active tab and when its page is of another class, such as a
        // navigation page, so callers assert before using it.
        TmhTabSheet *tab = main->ActiveTab();
        return tab ? dynamic_cast<TTestModulePage *>(tab->PageForm.data()) : nullptr;
    }

    std::unique_ptr<TfrmMain> main;
};

TEST_F(MainWindow, AfterTheLoginTheTreeShowsTheBuiltInModulesAndTheCustomerModuleOpensInATab)
{
    EXPECT_EQ(
        topTexts(main->cxtvNav).mid(0, 3),
        QStringList({QStringLiteral("客户管理"), QStringLiteral("销售管理"), QStringLiteral("采购管理")}));
    EXPECT_TRUE(main->cxtvNav->topLevelItem(0)->isExpanded());
    EXPECT_EQ(main->lblUser->text(), QStringLiteral("登录用户：") + ag_CurrUser()->Name);
    EXPECT_TRUE(main->lblServerTime->text().startsWith(QStringLiteral("服务器时间：")));
    EXPECT_TRUE(main->actClearDB->isEnabled());
    // The desk is the one tab at the start and sits at index 0, so the first module opens at index
    // 1.
    EXPECT_EQ(main->pgcMain->count(), 1);
    EXPECT_EQ(main->pgcMain->tabBar()->tabButton(0, QTabBar::RightSide), nullptr)
        << "the desk has no close button";

    // Must come before the click: it makes the customer module open the recording page.
    ASSERT_GE(moduleNode(23), 0);
    QTreeWidgetItem *customers = itemOf(23);
    ASSERT_TRUE(customers);
    EXPECT_EQ(customers->text(0), QStringLiteral("客户资料"));
    clickNode(customers);
    ASSERT_EQ(main->pgcMain->count(), 2);
    EXPECT_EQ(main->pgcMain->tabText(1), QStringLiteral("客户资料"));
    TTestModulePage *page = activePage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->MdID, 23);
    EXPECT_EQ(page->parentWidget(), main->ActiveTab());
    EXPECT_TRUE(main->dxbrbtnReturnParent->isEnabled());

    // A second click, and the module's number from elsewhere, find the same tab.
    main->pgcMain->setCurrentIndex(0);
    clickNode(customers);
    EXPECT_EQ(main->pgcMain->count(), 2);
    EXPECT_EQ(main->pgcMain->currentIndex(), 1);
    // Whatever is still queued for the window is handled first, so the tab count after the direct
    // message reflects that message.
    QApplication::sendPostedEvents(main.get());
    mhSendMessage(main.get(), WM_OPEN_MODULE, 23, 0);
    EXPECT_EQ(main->pgcMain->count(), 2);
    EXPECT_EQ(activePage(), page);
}

TEST_F(MainWindow, AnUnknownPageClassSaysSoAndKeepsTheActiveTab)
{
    ASSERT_GE(moduleNode(23), 0);
    clickNode(itemOf(23));
    ASSERT_EQ(main->pgcMain->count(), 2);
    // Module 21 gets a class name that nobody registered. The failed open must not leave an empty
    // tab behind or move the selection from module 23.
    ASSERT_GE(moduleNode(21, QStringLiteral("TNoSuchPage")), 0);
    messages.clear();
    clickNode(itemOf(21));
    EXPECT_EQ(messages, QStringList({QStringLiteral("模块加载错误")}));
    EXPECT_EQ(main->pgcMain->count(), 2);
    EXPECT_EQ(main->pgcMain->currentIndex(), 1);
    EXPECT_EQ(main->ActiveTab()->MdID, 23);
}

TEST_F(MainWindow, RebuildingTheNavigationDuplicatesNoEntryAndKeepsOpenTabs)
{
    // The menus are recorded before the rebuild and compared entry by entry afterwards, order and
    // separators included.
    const QStringList quickNew = menuTexts(main->brsbtmQuickNew);
    const QStringList jumps = menuTexts(main->dxbrsbtmJmpNav);
    const QStringList desk = menuTexts(main->dxbrpmnNav);
    EXPECT_TRUE(quickNew.contains(QStringLiteral("客户资料")));
    EXPECT_TRUE(jumps.contains(QStringLiteral("客户管理")));
    EXPECT_EQ(desk.first(), QStringLiteral("关闭所有窗口"));
    ASSERT_GE(moduleNode(23), 0);
    clickNode(itemOf(23));
    ASSERT_EQ(main->pgcMain->count(), 2);

    // Two rebuilds in a row, so entries that pile up with each run would show.
    main->LoadModules();
    main->LoadModules();
    EXPECT_EQ(menuTexts(main->brsbtmQuickNew), quickNew);
    EXPECT_EQ(menuTexts(main->dxbrsbtmJmpNav), jumps);
    EXPECT_EQ(menuTexts(main->dxbrpmnNav), desk);
    ASSERT_EQ(main->pgcMain->count(), 2);
    auto *tab = qobject_cast<TmhTabSheet *>(main->pgcMain->widget(1));
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->NavNode, main->Nav.NodeOfModule(23)) << "the tab finds its module in the new tree";
    // Leaving the tab and coming back makes the window select the tab's item in the tree, which
    // works only if its node number fits the rebuilt navigation.
    main->pgcMain->setCurrentIndex(0);
    main->pgcMain->setCurrentIndex(1);
    EXPECT_EQ(main->cxtvNav->currentItem(), itemOf(23));
}

TEST_F(MainWindow, PageStateMessagesSetTheirButtonsAndTheButtonsPostToThePage)
{
    ASSERT_GE(moduleNode(23), 0);
    clickNode(itemOf(23));
    TTestModulePage *page = activePage();
    ASSERT_TRUE(page);
    // Opening the page may have queued state messages; they are delivered now so that they cannot
    // overwrite the button states set below.
    QApplication::sendPostedEvents();
    // The flags are bits: 1 new, 2 edit, 4 delete, 8 refresh. So 5 = 1 + 4 enables new and delete,
    // 10 = 2 + 8 enables edit and refresh, and 0 disables all four.
    const struct {
        qintptr Flags;
        bool New, Edit, Delete, Refresh;
    } actions[] = {
        {5, true, false, true, false}, {10, false, true, false, true}, {0, false, false, false, false}};
    for (const auto &a : actions) {
        SCOPED_TRACE(a.Flags);
        mhSendMessage(main.get(), WM_PAGE_ACTION_STATE, a.Flags, 0);
        EXPECT_EQ(main->dxbrbtnNew->isEnabled(), a.New);
        EXPECT_EQ(main->dxbrbtnEdit->isEnabled(), a.Edit);
        EXPECT_EQ(main->dxbrbtnDelete->isEnabled(), a.Delete);
        EXPECT_EQ(main->dxbrbtnRefash->isEnabled(), a.Refresh);
    }
    // The first number says which query buttons are enabled, the second which are pressed. 1 | 4
    // enables the advanced query and sorting but neither the search nor grouping; the 4 shows
    // sorting as pressed.
    mhSendMessage(main.get(), WM_PAGE_QUERY_STATE, 1 | 4, 4);
    EXPECT_TRUE(main->brbtnAdvQuery->isEnabled());
    EXPECT_FALSE(main->brbtnFtSearch->isEnabled());
    EXPECT_TRUE(main->brbtnRcSort->isEnabled());
    EXPECT_FALSE(main->brbtnRcGroup->isEnabled());
    EXPECT_TRUE(main->brbtnShowAll->isEnabled());
    EXPECT_FALSE(main->brbtnAdvQuery->isChecked());
    EXPECT_TRUE(main->brbtnRcSort->isChecked());

    // 15 sets all four bits. The table above ended with 0, and a disabled action ignores
    // trigger().
    mhSendMessage(main.get(), WM_PAGE_ACTION_STATE, 15, 0);
    page->Messages.clear();
    main->dxbrbtnEdit->trigger();
    main->brbtnRcSort->trigger();
    main->dxbrbtnRefash->trigger();
    main->brbtnShowAll->trigger();
    // The buttons post their messages, so the page has seen nothing until its queue is delivered.
    QApplication::sendPostedEvents(page);
    EXPECT_TRUE(page->Messages.contains(WM_PAGE_EDIT));
    EXPECT_TRUE(page->Messages.contains(WM_PAGE_SORT));
    // Refresh and show all are checked by their effect on the page, one call each, instead of by
    // message number.
    EXPECT_EQ(page->Refreshes, 1);
    EXPECT_EQ(page->AllRecords, 1);

    // The desk turns both groups off.
    main->pgcMain->setCurrentIndex(0);
    EXPECT_FALSE(main->dxbrbtnEdit->isEnabled());
    EXPECT_FALSE(main->brbtnAdvQuery->isEnabled());
    EXPECT_FALSE(main->edtQuickSearch->isEnabled());
    EXPECT_TRUE(main->dxbrbtnReturnParent->isEnabled());
}

TEST_F(MainWindow, AnIncomingCallOpensTheCallersModuleFilteredOnItsTelephoneFields)
{
    std::shared_ptr<IDBExec> exec = SessionServices()->DbExec();
    // Binds the values by position: the first goes to :P0, the second to :P1 and so on, matching
    // the placeholders in the SQL.
    const auto insert = [&](const QString &sql, const QVariantList &values) {
        TSqlInfo s(sql);
        for (int i = 0; i < values.size(); ++i)
            s.GetParams()->Add(QStringLiteral(":P%1").arg(i), values.at(i));
        exec->ExecSql(s);
    };
    // Prospects and customers share the table s_customer and differ in RcIdentifier, which decides
    // between module 22 and module 23 for a caller.
    insert("insert into s_customer (ID, Name, TelWork1, RcIdentifier) values (:P0, :P1, :P2, :P3)",
           {"{C1}", QStringLiteral("潜在甲"), "0571-1111", Prospects});
    insert("insert into s_customer (ID, Name, TelWork1, RcIdentifier) values (:P0, :P1, :P2, :P3)",
           {"{C2}", QStringLiteral("客户乙"), "0571-3333", CustomerKind});
    insert("insert into s_linkman (ID, Name, TelWork) values (:P0, :P1, :P2)",
           {"{L1}", QStringLiteral("李工"), "0571-2222"});
    const struct {
        const char *Number;
        int MdID;
        const char *Table;
        QStringList Fields;
    } calls[] = {
        {"0571-1111", 22, "s_customer", {"TelWork1", "TelWork2", "Fax"}},
        {"0571-2222", 21, "s_linkman", {"TelWork", "TelHome", "Mobel"}},
        {"0571-3333", 23, "s_customer", {"TelWork1", "TelWork2", "Fax"}},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.Number);
        ASSERT_GE(moduleNode(c.MdID), 0);
        // The call as the listener hands it over, looked up at once.
        main->CallIn->IncomingCall(QString::fromLatin1(c.Number));
        // The call is handed over as a queued invocation, so only events of that kind are
        // delivered to the handler here.
        QCoreApplication::sendPostedEvents(main->CallIn, QEvent::MetaCall);
        // The timer would start the lookup later; it is stopped and the lookup is called directly,
        // which avoids waiting and a second run.
        main->CallIn->TimerCall->stop();
        main->CallIn->LookUpCaller();
        // The message carries 23 in all three rounds, yet the active page must be that of c.MdID:
        // with the second number set, the caller found by the lookup decides on the module.
        mhSendMessage(main.get(), WM_OPEN_MODULE, 23, 23);
        TTestModulePage *page = activePage();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->MdID, c.MdID);
        EXPECT_EQ(page->FilterTable, QString::fromLatin1(c.Table));
        const QString number = QString::fromLatin1(c.Number);
        // The first condition is joined with And, the other two with Or, so a record matches if
        // the number occurs in one of its three telephone fields.
        const QList<TSeenCondition> expected = {{c.Fields[0], FilterOp::StrContains, FilterRel::And, number},
                                                {c.Fields[1], FilterOp::StrContains, FilterRel::Or, number},
                                                {c.Fields[2], FilterOp::StrContains, FilterRel::Or, number}};
        EXPECT_EQ(page->Conditions, expected);
    }
    // The desk plus one tab for each of the modules 22, 21 and 23.
    EXPECT_EQ(main->pgcMain->count(), 4);
}

TEST_F(MainWindow, ClosingTabsClosesTheirPagesAndNeverTheDesk)
{
    for (int mdId : {23, 22, 21})
        ASSERT_GE(moduleNode(mdId), 0);
    for (int mdId : {23, 22, 21})
        clickNode(itemOf(mdId));
    ASSERT_EQ(main->pgcMain->count(), 4);
    // Closed keeps its value from earlier tests, so it starts at 0 here.
    TTestModulePage::Closed = 0;
    main->actCloseCurrPg->trigger();
    EXPECT_EQ(main->pgcMain->count(), 3);
    EXPECT_EQ(TTestModulePage::Closed, 1);
    main->pgcMain->setCurrentIndex(0);
    // With the desk in front the same command does nothing: still 3 tabs.
    main->actCloseCurrPg->trigger();
    EXPECT_EQ(main->pgcMain->count(), 3);
    main->actCloseAllPage->trigger();
    EXPECT_EQ(main->pgcMain->count(), 1);
    // One page was closed singly and two by the last command. Closing a tab sends its page the
    // close message exactly once.
    EXPECT_EQ(TTestModulePage::Closed, 3);
    EXPECT_EQ(main->pgcMain->currentIndex(), 0);
}

TEST_F(MainWindow, ANavigationPageShowsItsShownChildrenAndOpensTheClickedOne)
{
    // The customer group is a navigation page; its first child gets the test page.
    const int group = main->Nav.NodeOfModule(2);
    ASSERT_GE(group, 0);
    ASSERT_GE(moduleNode(23), 0);
    // Changes to these elements reach the window's navigation data, and they are made before the
    // page is opened because it builds its list from them. A child with ShowInNav set to 0 and one
    // without the attribute must both be left out.
    QDomElement node = main->Nav.Nodes[group].Element;
    QDomElement contacts = node.firstChildElement(QStringLiteral("联系人"));
    ASSERT_FALSE(contacts.isNull());
    contacts.setAttribute("ShowInNav", "0");
    QDomElement history = node.firstChildElement(QStringLiteral("历史活动"));
    ASSERT_FALSE(history.isNull());
    history.removeAttribute("ShowInNav");
    node.firstChildElement(QStringLiteral("客户资料")).setAttribute("Remark", QStringLiteral("全部客户"));

    clickNode(itemOf(2));
    TmhTabSheet *tab = main->ActiveTab();
    ASSERT_TRUE(tab);
    auto *nav = qobject_cast<TfrmNavPage *>(tab->PageForm.data());
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->lblModule->text(), QStringLiteral("客户管理"));
    QStringList shown;
    for (const QDomElement &e : nav->ChildModules())
        shown << e.tagName();
    EXPECT_FALSE(shown.contains(QStringLiteral("联系人")));
    EXPECT_FALSE(shown.contains(QStringLiteral("历史活动")));
    ASSERT_EQ(shown.first(), QStringLiteral("客户资料"));
    // The label is found by its object name, which ends in the child's position, 0 for the first.
    // It shows the module's remark, and clicking it opens the module.
    auto *text = nav->findChild<QLabel *>(QStringLiteral("lblChild0"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("全部客户"));
    QTest::mouseClick(text, Qt::LeftButton);
    TTestModulePage *page = activePage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->MdID, 23);
    EXPECT_EQ(main->cxtvNav->currentItem(), itemOf(23));
}

class RecordDialogs : public TClientTest
{
protected:
    void SetUp() override
    {
        TClientTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(logInAsAdmin());
        // The sheet comes from the application cache; the tests pass the pointer on to the dialogs
        // and do not delete it.
        sheet = SessionServices()->AppCache()->GetMdSheet(Customers, false);
        ASSERT_TRUE(sheet);
    }
    void tick(TmhCkTreeList *tree, QTreeWidgetItem *item)
    {
        // The click goes to the centre of the check box, not of the whole row, after the item was
        // scrolled into view.
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->CheckRect(item).center());
    }
    TMdSheet *sheet = nullptr;
};

TEST_F(RecordDialogs, TheDuplicateSearchOffersVisibleNonMemoFieldsAndNeedsOne)
{
    TfrmSearchSame dialog(nullptr, sheet);
    dialog.show();
    QStringList offered, expected;
    // Derives the expected list from the sheet by the dialog's own rule: fields whose FtVisible is
    // 1 and whose data type is not 16, in sheet order.
    for (QDomElement f = sheet->MstTbNode.firstChildElement(); !f.isNull(); f = f.nextSiblingElement())
        if (f.attribute("FtVisible") == "1" && f.attribute("DBDataType").toInt() != 16)
            expected << f.attribute("DBFieldName");
    for (int i = 0; i < dialog.RootEntry->childCount(); ++i)
        offered << dialog.RootEntry->child(i)->text(1);
    EXPECT_EQ(offered, expected);
    // The ticks below use the children 0 and 2, so at least three fields are needed.
    ASSERT_GE(offered.size(), 3);
    EXPECT_EQ(dialog.RootEntry->text(0), sheet->GetCaption());

    QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList({QStringLiteral("至少要选择一个字段")}));
    EXPECT_TRUE(dialog.isVisible());
    // Ticked in the order 2, then 0. The result is expected as 0, then 2: Fields follows the order
    // of the tree, not of the clicks.
    tick(dialog.cklstGridCol, dialog.RootEntry->child(2));
    tick(dialog.cklstGridCol, dialog.RootEntry->child(0));
    QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.Fields, QStringList({offered.at(0), offered.at(2)}));
}

TEST_F(RecordDialogs, TheOwnerChangeListsTheRelatedModulesAndNeedsANewOwner)
{
    TChangeUser dialog(nullptr, sheet);
    dialog.show();
    ASSERT_TRUE(dialog.RootEntry);
    EXPECT_EQ(dialog.RootEntry->text(0), QStringLiteral("全部"));
    EXPECT_EQ(TmhCkTreeList::ImageIndex(dialog.RootEntry), 2);
    EXPECT_EQ(dialog.cxmRemark->toPlainText(), QStringLiteral("(无)"));
    ASSERT_TRUE(dialog.FirstRelatedEntry());
    QStringList links;
    for (int i = 0; i < dialog.RootEntry->childCount(); ++i) {
        QTreeWidgetItem *e = dialog.RootEntry->child(i);
        // Packs an entry into caption, linking field and tick state, for example 联系人:MstRcID:2 for
        // a ticked contact link through MstRcID. A link without a single field has an empty middle
        // part and state 0.
        links << e->text(0) + ":" + e->text(3) + ":" + QString::number(TmhCkTreeList::ImageIndex(e));
    }
    EXPECT_TRUE(links.contains(QStringLiteral("联系人:MstRcID:2"))) << links.join(" ").toStdString();
    EXPECT_TRUE(links.contains(QStringLiteral("服务记录:customername:2"))) << links.join(" ").toStdString();
    for (const QString &l : links) {
        if (l.startsWith(QStringLiteral("相关文档"))) {
            EXPECT_EQ(l, QStringLiteral("相关文档::0")) << "a many-to-many link cannot be ticked";
        }
    }

    // Choosing a content on the root entry hands it down to the second column of all its children.
    dialog.ContentBox(dialog.RootEntry)->setCurrentIndex(0);
    for (int i = 0; i < dialog.RootEntry->childCount(); ++i)
        EXPECT_EQ(dialog.RootEntry->child(i)->text(1), QStringLiteral("所属人员相关资料"));

    QTest::mouseClick(dialog.btnMore, Qt::LeftButton);
    EXPECT_EQ(dialog.btnMore->text(), QStringLiteral("收起<<"));
    // The button switches between two fixed heights, 480 with the details open and 256 without.
    EXPECT_EQ(dialog.height(), 480);
    QTest::mouseClick(dialog.btnMore, Qt::LeftButton);
    EXPECT_EQ(dialog.btnMore->text(), QStringLiteral("更多>>"));
    EXPECT_EQ(dialog.height(), 256);

    // Without the user picker's answer the owner stays empty, and OK asks for one.
    SetModalHook([](QDialog *) { return int(QDialog::Rejected); });
    // The hook rejects the user picker, so this click runs the full path of choosing an owner and
    // ends without one.
    QTest::mouseClick(dialog.btnUsChangeEllipsis, Qt::LeftButton);
    EXPECT_TRUE(dialog.btnUsChange->text().isEmpty());
    messages.clear();
    QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList({QStringLiteral("请选择人员")}));
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(MainWindow, QuickNewOpensTheEditorAndASavedRecordShowsItsModule)
{
    ASSERT_GE(moduleNode(23), 0);
    // The customer sheet edited with the library's generic record form.
    std::shared_ptr<IDBExec> exec = SessionServices()->DbExec();
    // Removes the special editor class from the stored customer layout. It is read in its
    // scrambled form, changed as XML and written back scrambled, so that the window loads it the
    // usual way.
    TSqlInfo read(QStringLiteral("select EdFrmXml from s_mdsheet where ID = :ID"));
    read.GetParams()->Add(QStringLiteral(":ID"), Customers);
    QVariant data;
    exec->OpenQuery(read, data);
    TClientDataSet rows;
    rows.SetData(data);
    rows.First();
    QDomDocument layout;
    ASSERT_TRUE(LoadXmlFromScrambled(rows.AsString(QStringLiteral("EdFrmXml")), layout));
    layout.documentElement().removeAttribute(QStringLiteral("EdClassName"));
    TSqlInfo write(QStringLiteral("update s_mdsheet set EdFrmXml = :X where ID = :ID"));
    write.GetParams()->Add(QStringLiteral(":X"), SaveXmlToScrambled(layout));
    write.GetParams()->Add(QStringLiteral(":ID"), Customers);
    // Exactly one row must change; 0 would mean the sheet was not found and the test would go on
    // with the old layout.
    ASSERT_EQ(exec->ExecSql(write), 1);
    QDomDocument refreshed;
    // Called for its effect on the cache: with true the layout is read again, otherwise the cached
    // one could still be used. The returned document is not needed.
    SessionServices()->AppCache()->GetEdFrmXml(Customers, true, refreshed);

    QAction *entry = nullptr;
    for (QAction *a : main->brsbtmQuickNew->actions())
        if (a->text() == QStringLiteral("客户资料"))
            entry = a;
    ASSERT_TRUE(entry);
    // The first hook stands for a user who cancels the editor: it is shown once, and no tab is
    // opened.
    SetModalHook([this](QDialog *d) {
        modals << d->objectName();
        return int(QDialog::Rejected);
    });
    entry->trigger();
    EXPECT_EQ(modals.size(), 1) << "the record editor was shown";
    EXPECT_EQ(main->pgcMain->count(), 1) << "nothing saved, nothing opened";
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

    // The second hook reports the editor as accepted, which the window takes as a saved record, so
    // it opens the module's tab and selects its tree item.
    SetModalHook([this](QDialog *d) {
        modals << d->objectName();
        return int(QDialog::Accepted);
    });
    entry->trigger();
    ASSERT_EQ(main->pgcMain->count(), 2);
    EXPECT_EQ(main->ActiveTab()->MdID, 23);
    EXPECT_EQ(main->cxtvNav->currentItem(), itemOf(23));
}

TEST_F(MainWindow, TheLookIsStoredAndHandedToTheFormsLibrary)
{
    ASSERT_TRUE(main->LookWindow) << "formbank's look window";
    main->findChild<QAction *>(QStringLiteral("dxbrbtnlfOffice"))->trigger();
    // The mask drops bit 7 and keeps the number of the look: 0x83 and 0x03 both give 3.
    EXPECT_EQ(ag_LookAndFeel() & 0x7F, 3);
    // A second window in the same session must start with the look that the first one stored,
    // shown by its checked button.
    TfrmMain again;
    again.SetupEnvironment();
    EXPECT_TRUE(again.LookButtons.at(3)->isChecked());
    main->findChild<QAction *>(QStringLiteral("dxbrbtnlfStand"))->trigger();
    EXPECT_EQ(ag_LookAndFeel() & 0x7F, 1);
}

TEST_F(MainWindow, TheQuickSearchFiltersTheActivePageOnTheSheetsQuickField)
{
    ASSERT_GE(moduleNode(23), 0);
    clickNode(itemOf(23));
    TTestModulePage *page = activePage();
    ASSERT_TRUE(page);
    // Bit 1 allows querying; without it the search box stays off whatever the sheet says.
    mhSendMessage(main.get(), WM_PAGE_QUERY_STATE, 1, 0);
    ASSERT_TRUE(main->QuickSheet);
    const QString field = main->QuickSheet->GetQuickQryName();
    EXPECT_EQ(main->QuickFieldName, field);
    // A sheet may name no quick field. Then the box has to be disabled, and there is nothing
    // further to try.
    if (field.isEmpty()) {
        EXPECT_FALSE(main->edtQuickSearch->isEnabled());
        return;
    }
    ASSERT_TRUE(main->edtQuickSearch->isEnabled());
    EXPECT_TRUE(main->QuickPrompt.startsWith(QStringLiteral("请输入")));
    EXPECT_EQ(main->edtQuickSearch->placeholderText(), main->QuickPrompt);
    QTest::keyClicks(main->edtQuickSearch, "0571");
    QTest::keyClick(main->edtQuickSearch, Qt::Key_Return);
    EXPECT_EQ(page->FilterTable, main->QuickSheet->GetDtName());
    // Typing and Return give a single contains condition on the quick field, for the table of the
    // sheet.
    EXPECT_EQ(page->Conditions,
              QList<TSeenCondition>({{field, FilterOp::StrContains, FilterRel::And, "0571"}}));
    // An empty box shows its prompt, and searching then shows everything.
    main->edtQuickSearch->clear();
    // With the box empty the page gets a null filter, which its counter records, and not a search
    // for the prompt text.
    main->btnQuickSearch->trigger();
    EXPECT_EQ(page->AllRecords, 1);
}

TEST_F(MainWindow, TheCloseMessageLogsOutAndClearsTheHistoryWhenTheSettingSaysSo)
{
    // A file in TempDoc plays the part of a viewed document; its folder is created first, as
    // opening a file for writing does not create folders.
    QDir().mkpath(mhhome::homePath("TempDoc"));
    const QString viewed = mhhome::homePath("TempDoc/viewed.txt");
    QFile file(viewed);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Builds the option document by hand: a root SysOption with one child AutoClearHistory whose
    // Value is 1.
    QDomDocument option;
    option.appendChild(option.createElement("SysOption"));
    QDomElement clear = option.createElement("AutoClearHistory");
    clear.setAttribute("Value", "1");
    option.documentElement().appendChild(clear);
    TSqlInfo write(QStringLiteral("update s_sysconfig set XmlStm = :X where Name = 'SysOption'"));
    write.GetParams()->Add(QStringLiteral(":X"), SaveXmlToScrambled(option));
    ASSERT_EQ(SessionServices()->DbExec()->ExecSql(write), 1);
    QDomDocument refreshed;
    // The database was changed behind the cache's back, so the options are read again before the
    // window asks for them.
    SessionServices()->AppCache()->GetSysOption(true, refreshed);

    // Sent straight to the window, this runs the cleanup at the end of the program without the
    // questions that close() would ask.
    mhSendMessage(main.get(), WM_FRM_CLOSE, 0, 0);
    EXPECT_FALSE(QFile::exists(viewed));
}

TEST_F(MainWindow, TheGuideOpensFromTheHelpMenu)
{
    // Dialogs recorded while logging in are dropped, so the list holds the guide only if the menu
    // opened it.
    modals.clear();
    main->actTeacher->trigger();
    EXPECT_EQ(modals, QStringList({QStringLiteral("frmPersonTeacher")}));
}

TEST_F(MainWindow, TheRecordModulesOpenInTheGenericRecordPage)
{
    // The contacts come with the generic record page; the customers are shown in it too.
    ASSERT_GE(moduleNode(23, QStringLiteral("TfrmRcPage")), 0);
    // Module 21 is left with its own page class, which must already be the generic one; 23 was
    // switched to it above.
    for (int mdId : {21, 23}) {
        SCOPED_TRACE(mdId);
        clickNode(itemOf(mdId));
        TmhTabSheet *tab = main->ActiveTab();
        ASSERT_TRUE(tab);
        ASSERT_TRUE(tab->PageForm);
        EXPECT_STREQ(tab->PageForm->metaObject()->className(), "TfrmRcPage");
        EXPECT_EQ(tab->PageForm->MdID, mdId);
        ASSERT_TRUE(tab->PageForm->MdSheet);
        // The page must work on the sheet named in its navigation node, found through the tab's
        // node number.
        EXPECT_EQ(tab->PageForm->MdSheet->ID,
                  main->Nav.Nodes.at(tab->NavNode).Element.attribute("MDSheetID"));
        EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    }
    // The desk and the two record pages.
    EXPECT_EQ(main->pgcMain->count(), 3);
}

TEST_F(MainWindow, ClosingAsksFirstThenFollowsTheStoredChoice)
{
    // The prompt: "退出程序" and "不再提醒" chosen with the mouse, then "确定".
    SetModalHook([this](QDialog *d) {
        modals << d->objectName();
        auto *prompt = qobject_cast<TfrmCloseOption *>(d);
        if (!prompt)
            return int(QDialog::Rejected);
        // With nothing stored yet, hiding is preselected, so choosing to exit really takes a
        // click.
        EXPECT_TRUE(prompt->rbHide->isChecked());
        // On the box and its text: a stretched button takes no click right of its text.
        QTest::mouseClick(prompt->rbClose, Qt::LeftButton, {}, QPoint(8, prompt->rbClose->height() / 2));
        QTest::mouseClick(prompt->chkbxCloseQuery, Qt::LeftButton, {},
                          QPoint(8, prompt->chkbxCloseQuery->height() / 2));
        QTest::mouseClick(prompt->findChild<QPushButton *>("btnOk"), Qt::LeftButton);
        // The clicks settle the dialog, and its own result is returned as if it had been run
        // modally.
        return d->result();
    });
    // Exiting is followed by one more question. Answering it with Cancel keeps the window alive,
    // so the test can go on with it.
    answer = QMessageBox::Cancel;
    // close() returns false when the window refuses the close event. That is expected in all three
    // rounds, whether the exit was cancelled or the window was just minimised.
    const auto closeAndWait = [this] { EXPECT_FALSE(main->close()); };
    closeAndWait();
    EXPECT_EQ(modals, QStringList({"frmCloseOption"}));
    EXPECT_EQ(messages, QStringList({"您确定要退出程序吗"}));
    TIniFile &ini = *ag_AppIni();
    // The choice and the wish not to be asked again are stored before the final question, so they
    // remain although the exit was cancelled.
    EXPECT_EQ(ini.ReadInteger("AppOption", "CloseType", 0), 1);
    EXPECT_FALSE(ini.ReadBool("AppOption", "CloseQuery", true));
    EXPECT_TRUE(main->isVisible());

    // Not asked again; the stored choice 0 keeps the program running with the window out of the way.
    modals.clear();
    messages.clear();
    // Changes only the type; CloseQuery is still false from the first round, which is why no
    // prompt appears.
    ini.WriteInteger("AppOption", "CloseType", 0);
    closeAndWait();
    EXPECT_TRUE(modals.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(main->isMinimized());

    // A cancelled prompt does nothing.
    main->showNormal();
    ini.WriteBool("AppOption", "CloseQuery", true);
    ini.WriteInteger("AppOption", "CloseType", 1);
    SetModalHook([this](QDialog *d) {
        modals << d->objectName();
        // The stored type 1 is preselected in the prompt.
        EXPECT_TRUE(qobject_cast<TfrmCloseOption *>(d)->rbClose->isChecked());
        return int(QDialog::Rejected);
    });
    closeAndWait();
    EXPECT_EQ(modals, QStringList({"frmCloseOption"}));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(main->isMinimized());
}

TEST_F(MainWindow, ToolFormsThatAreNotPartOfTheProgramSaySo)
{
    // Each action must end in one message naming its form, in the order triggered, and must not
    // open a dialog.
    for (QAction *action : {main->actInPut, main->actXiaoyan, main->actHot})
        action->trigger();
    EXPECT_EQ(messages, QStringList({"程序窗体[TfrmInputRc]不可用", "程序窗体[TfrmXiaoYan]不可用",
                                     "程序窗体[TfrmTuiJian]不可用"}));
    EXPECT_TRUE(modals.isEmpty());
}

TEST_F(MainWindow, TheFirstRunNoticeIsShownOnce)
{
    TIniFile &ini = *ag_AppIni();
    // Makes the notice due again, whatever an earlier start wrote.
    ini.WriteInteger("AppOption", "Frist", 0);
    // The timer fires as soon as the event loop runs, which the short wait allows. The first round
    // shows the notice and stores 1, so the second adds no message.
    for (int run = 0; run < 2; ++run) {
        main->tmrShowMsg->start(0);
        QTest::qWait(20);
    }
    EXPECT_EQ(messages, QStringList({"程序窗体[TfrmShowMsg]不可用"}));
    EXPECT_EQ(ini.ReadInteger("AppOption", "Frist", 0), 1);
}

TEST_F(MainWindow, TheHelpAndShareCommandsOpenTheSetAddresses)
{
    QList<QUrl> opened;
    // The hook receives the address in place of a browser, and returning true reports it as
    // opened. It refers to the local list, so it is removed again before the checks and before the
    // list goes out of scope.
    SetWebOpenHook([&](const QUrl &url) {
        opened << url;
        return true;
    });
    TIniFile &ini = *ag_AppIni();
    ini.WriteString("WebLink", "HomePage", "https://crm.example.com/");
    ini.WriteString("WebLink", "Share2", "https://share.example.com/?u=%url%");
    ini.WriteString("WebLink", "ProductPage", "https://crm.example.com/p");
    main->brbtnHomePage->trigger();
    // The buttons count from 0 and the keys from 1, so the button at index 1 uses Share2.
    main->ShareButtons.at(1)->trigger();
    main->actUpdate->trigger();
    SetWebOpenHook(nullptr);
    // The product address is percent-encoded inside the share link: the colon becomes %3A and each
    // slash %2F. The update command has no Download entry, so it adds a message but no third
    // address.
    EXPECT_EQ(opened, QList<QUrl>({QUrl("https://crm.example.com/"),
                                   QUrl("https://share.example.com/?u=https%3A%2F%2Fcrm.example.com%2Fp")}));
    EXPECT_EQ(messages, QStringList({"未设置网址：mhClient.ini [WebLink] Download"}));
}

TEST_F(MainWindow, TheSideBarHoldsAGroupPerModuleWithChildrenAndStaysHidden)
{
    // The expected groups are built from the same module document that the window uses, so the
    // comparison holds for whatever modules the database contains.
    const QList<TNavBarGroup> groups = BuildNavBar(main->ModuleXml.documentElement().firstChildElement());
    ASSERT_FALSE(groups.isEmpty());
    ASSERT_EQ(main->NavMd->count(), groups.size());
    for (int i = 0; i < groups.size(); ++i)
        EXPECT_EQ(main->NavMd->itemText(i), groups.at(i).Caption);
    EXPECT_FALSE(main->NavMd->isVisible());
    // A rebuild starts from an empty bar.
    main->LoadModules();
    // The same count as before the rebuild, not twice as many.
    EXPECT_EQ(main->NavMd->count(), groups.size());
}
