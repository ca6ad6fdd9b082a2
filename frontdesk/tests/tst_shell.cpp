/*
 * Runs the shell end to end: the splash start-up, page actions driven by messages, the quick query
 * box, trees built from a dataset, the temporary folder and the sharing dialog. Tests on the Shell
 * fixture log in first, because they read the current user, the module list or the session's
 * services. A page reports to its main object by posted events, so the tests flush that object's
 * queue before they look at what TMessageSink gathered; commands to a page are sent directly and
 * take effect at once. Modal dialogs are answered through the modal hook, questions through
 * answer, and the texts shown are read back from messages.
 */
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "mhDataSet.h"
#include "mhMessage.h"
#include "mhModal.h"
#include "tstClientHome.h"
#include "tstSheets.h"
#include "uPageMessages.h"
#include "uPageRegistry.h"
#include "uShareUser.h"
#include "uShellRoutines.h"
#include "ufrmFlash.h"
#include "ufrmMain.h"
#include "ufrmRegMainPage.h"
#include "umhInfo.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <TmhCkTreeList.h>

using namespace tstsheets;

namespace
{

// Receives the page's posted messages.
class TMessageSink : public QObject
{
public:
    // Message number and WParam in order of delivery. Tests index into it, so the order is part of
    // what they check.
    QList<std::pair<int, qintptr>> Seen;

protected:
    bool event(QEvent *e) override
    {
        // This test also guards the cast below. Other events, such as a deferred delete, still
        // need QObject's own handling.
        if (!TMhMessage::IsMhMessage(e))
            return QObject::event(e);
        const auto *m = static_cast<TMhMessage *>(e);
        Seen.append({m->Msg(), m->WParam()});
        return true;
    }
};

// A record page stand-in counting what the base runs for it.
class TCountingPage : public TfrmRegMainPage
{
public:
    using TfrmRegMainPage::TfrmRegMainPage;
    // Counts the action's triggered signal, not the messages received, so it shows whether a
    // message got as far as the action.
    int Edits = 0;
    int Searches = 0;
    void InitPage(const QDomElement &node, QObject *main) override
    {
        TfrmRegMainPage::InitPage(node, main);
        dxbrRegPage->setVisible(true);
        SetupQuickQuery();
        connect(actEdit, &QAction::triggered, this, [this] { ++Edits; });
    }

protected:
    // Replaces the base handler without calling it, so a search is counted but no query runs.
    void QuickQueryClick() override { ++Searches; }
};

// A module element without a module number or sheet.
QDomElement bareModuleNode(QDomDocument &doc)
{
    return doc.createElement("Md");
}

// Each row needs five entries: ID, Name, ParentID, ParentNo and the level as text. They are
// indexed without a check and appended by position, so their order must match the field
// definitions.
TClientDataSet treeRows(const QList<QStringList> &rows)
{
    TClientDataSet ds;
    for (const char *f : {"ID", "Name", "ParentID", "ParentNo"})
        ds.AddFieldDef(QString::fromLatin1(f), ftString, 50);
    ds.AddFieldDef("TreeLevel", ftInteger);
    ds.CreateDataSet();
    for (const QStringList &r : rows)
        ds.AppendRecord({r[0], r[1], r[2], r[3], r[4].toInt()});
    return ds;
}

// Lists everything below the node, parents before their children, with one dash for each level of
// depth. The node's own text is left out: a root holding 北京 with 海淀 beneath it gives "北京", "-海淀".
QStringList treeText(QTreeWidgetItem *node, int depth = 0)
{
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i) {
        out << QString(depth, '-') + node->child(i)->text(0);
        out << treeText(node->child(i), depth + 1);
    }
    return out;
}

} // namespace

class Shell : public TClientTest
{
};

TEST_F(Shell, TheSplashRunsTheSixStagesInOrderAndLeavesTheMainWindowHidden)
{
    logInAsAdmin();
    TfrmFlash flash;
    QStringList stages;
    // Connected before exec because the stages run inside it. Number and text are joined so that
    // one list comparison covers wording, numbering and order. The label is compared here, in the
    // slot, since the next stage overwrites it.
    QObject::connect(&flash, &TfrmFlash::StageStarted, [&](int n, const QString &text) {
        stages << QString::number(n) + text;
        EXPECT_EQ(flash.lblInfo->text(), text);
    });
    EXPECT_EQ(flash.exec(), int(QDialog::Accepted));
    EXPECT_EQ(stages, QStringList({QStringLiteral("1系统模块初始化"), QStringLiteral("2创建主控窗体组件"),
                                   QStringLiteral("3创建服务信息"), QStringLiteral("4设置系统运行环境"),
                                   QStringLiteral("5加载QQ"), QStringLiteral("6启动主窗口")}));
    // The test takes ownership of the window. Being declared after the splash, it is destroyed
    // before it.
    std::unique_ptr<TfrmMain> main(flash.MainWindow());
    ASSERT_TRUE(main);
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(main->windowTitle().contains(ag_CurrUser()->Name)) << main->windowTitle().toStdString();
}

TEST_F(Shell, APageWithoutRightsOffersNoActionsAndRunsNoneByMessage)
{
    logInAsAdmin();
    // Declared before the page, so it outlives the page that posts to it.
    TMessageSink main;
    QDomDocument doc;
    std::unique_ptr<TfrmRegMainPage> page(CreatePage("TfrmRegMainPage", nullptr));
    ASSERT_TRUE(page);
    page->InitPage(bareModuleNode(doc), &main);
    // No event loop runs in the test, so posted messages stay queued until they are delivered by
    // hand.
    QApplication::sendPostedEvents(&main);
    EXPECT_EQ(page->MdID, -1);
    EXPECT_EQ(page->MdSheet, nullptr);
    ASSERT_FALSE(main.Seen.isEmpty());
    // The action state is announced first and the query state second; with no sheet behind the
    // page both carry 0.
    EXPECT_EQ(main.Seen[0], std::make_pair(int(WM_PAGE_ACTION_STATE), qintptr(0)));
    EXPECT_EQ(main.Seen[1], std::make_pair(int(WM_PAGE_QUERY_STATE), qintptr(0)));

    int edits = 0;
    QObject::connect(page->actEdit, &QAction::triggered, [&] { ++edits; });
    TMhMessage edit(WM_PAGE_EDIT);
    // sendEvent returns only after the page has handled the message, so the count can be checked
    // right away.
    QApplication::sendEvent(page.get(), &edit);
    EXPECT_EQ(edits, 0);
}

TEST_F(Shell, PageMessagesRunTheActionsTheUserHasARightTo)
{
    logInAsAdmin();
    TMessageSink main;
    TCountingPage page;
    // The administrator's own module element of the customer sheet.
    const QDomElement module = SessionServices()->ModuleXmlNd(Customers);
    ASSERT_FALSE(module.isNull());
    page.InitPage(module, &main);
    QApplication::sendPostedEvents(&main);
    ASSERT_NE(page.MdSheet, nullptr);
    EXPECT_TRUE(page.actEdit->isVisible());
    // Being administrator does not show every action: this one stays hidden on the customer sheet.
    EXPECT_FALSE(page.actRefashRc->isVisible());

    // The main window's button runs the handler even while the action itself is disabled.
    page.actEdit->setEnabled(false);
    TMhMessage edit(WM_PAGE_EDIT);
    QApplication::sendEvent(&page, &edit);
    EXPECT_EQ(page.Edits, 1);

    // InitPage has already filled the sink. Clearing it makes entries 0 and 1 belong to the
    // activation.
    main.Seen.clear();
    TMhMessage activated(WM_PAGE_ACTIVATED);
    QApplication::sendEvent(&page, &activated);
    QApplication::sendPostedEvents(&main);
    ASSERT_EQ(main.Seen.size(), 2);
    EXPECT_EQ(main.Seen[0].first, int(WM_PAGE_ACTION_STATE));
    EXPECT_EQ(main.Seen[1].first, int(WM_PAGE_QUERY_STATE));
}

TEST_F(Shell, TheQuickQueryBoxSearchesOnEnterAndShowsItsPromptWhenEmpty)
{
    logInAsAdmin();
    TCountingPage page;
    page.InitPage(SessionServices()->ModuleXmlNd(Customers), nullptr);
    // isVisible is true only while the parents are shown too, so the advanced query check at the
    // end needs a shown page.
    page.show();
    ASSERT_NE(page.MdSheet, nullptr);
    const QString quick = page.MdSheet->GetQuickQryName();
    EXPECT_EQ(page.QuickQryField, quick);
    // A sheet without a quick query field must leave the box disabled, and the rest of the test
    // has nothing to type into.
    if (quick.isEmpty()) {
        EXPECT_FALSE(page.brdtmQuery->isEnabled());
        return;
    }
    ASSERT_TRUE(page.brdtmQuery->isEnabled());
    EXPECT_TRUE(page.QuickQryPrompt.startsWith(QStringLiteral("请输入")));
    EXPECT_EQ(page.brdtmQuery->placeholderText(), page.QuickQryPrompt);
    QTest::keyClicks(page.brdtmQuery, "abc");
    QTest::keyClick(page.brdtmQuery, Qt::Key_Return);
    EXPECT_EQ(page.Searches, 1);
    // The button inside the box leads to the same handler as Enter, so the count goes from 1 to 2.
    page.brdtmQuery->findChild<QAction *>("brdtmQueryButton")->trigger();
    EXPECT_EQ(page.Searches, 2);
    page.brdtmQuery->clear();
    EXPECT_EQ(page.brdtmQuery->placeholderText(), page.QuickQryPrompt);
    EXPECT_FALSE(page.BarAdvQuery->isVisible());
    page.dxBarAdvQuery->trigger();
    EXPECT_TRUE(page.BarAdvQuery->isVisible());
}

TEST(PageRegistry, AnUnregisteredClassIsNamedInTheError)
{
    EXPECT_TRUE(RegisteredPageClasses().contains("TfrmRegMainPage"));
    try {
        CreatePage("TfrmNoSuchPage", nullptr);
        // Reached only if CreatePage returns. An exception of another type is not caught here and
        // fails the test as well.
        ADD_FAILURE();
    } catch (const TMhRegError &e) {
        EXPECT_TRUE(e.Message().contains("TfrmNoSuchPage"));
    }
}

TEST(ShellRoutines, CompactGuidTextKeepsTheDigits)
{
    // Braces and hyphens go and the letter case stays, so 38 characters become 32.
    EXPECT_EQ(CompactGuidText("{A225ADB2-162D-46A7-892C-BF87BF061B25}"), "A225ADB2162D46A7892CBF87BF061B25");
}

struct TTreeCase {
    const char *name;
    // Columns as treeRows expects them. The order of the rows matters too, as ChildFirst shows.
    QList<QStringList> rows;
    // The ID of the row to select, which need not occur among the rows.
    const char *select;
    // The expected tree in the form treeText gives, without the root.
    QStringList tree;
    const char *selected; // "" none
};

class TreeFromDataset : public ::testing::TestWithParam<TTreeCase>
{
};

TEST_P(TreeFromDataset, HangsEachRowUnderItsParent)
{
    const TTreeCase c = GetParam();
    QTreeWidget tree;
    auto *root = new QTreeWidgetItem(&tree, QStringList("全部"));
    TClientDataSet ds = treeRows(c.rows);
    BuildTreeFromDataset(ds, root, &tree, QString::fromLatin1(c.select));
    EXPECT_EQ(treeText(root), c.tree);
    // No current item and the root as current item both count as no selection. A null QString
    // equals an empty one, so both match "".
    EXPECT_EQ(tree.currentItem() && tree.currentItem() != root ? tree.currentItem()->text(0) : QString(),
              QString::fromUtf8(c.selected));
    // The build leaves the dataset on its last row.
    EXPECT_EQ(ds.RecNo(), ds.RecordCount());
    if (root->childCount() > 0) {
        // The first child is compared with the first row, so each case must start with a row that
        // ends up directly under the root.
        const TTreeNdInfo *info = TreeNdInfo(root->child(0));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->ID, c.rows[0][0]);
        EXPECT_EQ(info->TreeLevel, c.rows[0][4].toInt());
    }
}

// A row is hung under a parent that is already in the tree. In ChildFirst 海淀 comes before 北京, so
// it lands under the root and stays there when its parent follows. In MissingParent the parent 9
// never comes: the row goes under the root and selecting 9 finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Orders, TreeFromDataset,
    ::testing::Values(
        TTreeCase{"ParentFirst",
                  {{"1", "北京", "", "", "1"}, {"2", "海淀", "1", "1", "2"}, {"3", "朝阳", "1", "1", "2"}},
                  "3",
                  {"北京", "-海淀", "-朝阳"},
                  "朝阳"},
        TTreeCase{"ChildFirst",
                  {{"2", "海淀", "1", "1", "2"}, {"1", "北京", "", "", "1"}},
                  "1",
                  {"海淀", "北京"},
                  "北京"},
        TTreeCase{"MissingParent", {{"5", "孤儿", "9", "9", "2"}}, "9", {"孤儿"}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ShellRoutines, ClearingTheTemporaryFolderRemovesItsFiles)
{
    QDir dir(mhhome::homePath("TempDoc"));
    dir.mkpath(".");
    for (const char *name : {"a.doc", ".hidden"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        // The file closes at the end of each pass, so neither is open when the folder is cleared.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    dir.mkdir("sub");
    ClearTempDocFolder();
    // The Hidden filter is needed, or a leftover .hidden would go unnoticed.
    EXPECT_TRUE(dir.entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(dir.exists("sub"));
}

TEST_F(Shell, SharingListsTheRelatedModulesAndAnEmptyChoiceAsksToClear)
{
    logInAsAdmin();
    const std::shared_ptr<ISessionServices> session = SessionServices();
    // A many-to-many relation of the customer sheet to the contacts sheet of the built-in modules.
    TSqlInfo sql(
        "insert into s_mdsheet_rlt (Id, MstMdId, ChildMdId, ChildCaption, RltType) "
        "select '{99999999-0000-0000-0000-000000000001}', :M, ChildMdId, '多对多', 3 from s_mdsheet_rlt "
        "where MstMdId = :M limit 1");
    // The parameter fills both places in the statement: the new row's master and the search for
    // the relation to copy. The limit of one row keeps the fixed Id from being inserted twice.
    sql.GetParams()->Add(":M", Customers);
    session->DbExec()->ExecSql(sql);
    // Sheet and relations are requested after the insert and before the dialog is built, so that
    // the dialog can list the new relation.
    TMdSheet *sheet = session->AppCache()->GetMdSheet(Customers, true);
    ASSERT_TRUE(sheet);
    session->AppCache()->GetMdSheetRltsOf(Customers, true);

    TShareUser dialog(nullptr, QString(), QString(), *sheet);
    dialog.show();
    ASSERT_TRUE(dialog.RootNode);
    EXPECT_EQ(dialog.RootNode->text(0), QStringLiteral("全部"));
    EXPECT_EQ(TmhCkTreeList::ImageIndex(dialog.RootNode), 2);
    // Without this flag the checks inside the loop would pass unnoticed if the relation were not
    // listed.
    bool sawMany = false;
    for (int i = 0; i < dialog.RootNode->childCount(); ++i) {
        QTreeWidgetItem *node = dialog.RootNode->child(i);
        if (node->text(0) == QStringLiteral("多对多")) {
            sawMany = true;
            EXPECT_EQ(TmhCkTreeList::ImageIndex(node), 1);
            EXPECT_TRUE(node->text(3).isEmpty());
        }
    }
    EXPECT_TRUE(sawMany);
    // The root's choice goes to every child.
    auto *rootBox = qobject_cast<QComboBox *>(dialog.cklstShare->itemWidget(dialog.RootNode, 1));
    ASSERT_TRUE(rootBox);
    // A change made in code emits currentIndexChanged but not activated.
    rootBox->setCurrentIndex(1);
    for (int i = 0; i < dialog.RootNode->childCount(); ++i)
        EXPECT_EQ(dialog.ShareContent(dialog.RootNode->child(i)), 1);

    EXPECT_EQ(dialog.GetReason(), QStringLiteral("(无)"));
    QTest::mouseClick(dialog.btnMore, Qt::LeftButton);
    EXPECT_EQ(dialog.btnMore->text(), QStringLiteral("收起<<"));

    // The user picker opens; cancelled, nothing changes.
    QString picker;
    // The hook stands in for the user: it notes the title and cancels.
    SetModalHook([&](QDialog *d) {
        picker = d->windowTitle();
        d->reject();
        return int(QDialog::Rejected);
    });
    dialog.btnUsChange->findChild<QAction *>("btnUsChangeButton")->trigger();
    // The hook refers to a local variable, so it must not stay installed beyond this test.
    SetModalHook(nullptr);
    EXPECT_EQ(picker, QStringLiteral("选择人员"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_TRUE(dialog.btnUsChange->text().isEmpty());
    EXPECT_TRUE(dialog.isVisible());

    messages.clear();
    // Answering No must keep the dialog open; the same click answered with Yes accepts it with
    // both share lists empty.
    answer = QMessageBox::No;
    QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList({QStringLiteral("是否清空数据共享?")}));
    EXPECT_TRUE(dialog.isVisible());
    answer = QMessageBox::Yes;
    QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_TRUE(dialog.ShareIds.isEmpty());
    EXPECT_TRUE(dialog.ShareNames.isEmpty());
}
