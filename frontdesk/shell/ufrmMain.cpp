/*
 * The main window: a navigation tree and menus built from the user's module XML, with one tab per
 * opened module beside a fixed desk tab. LoadModules turns the XML into Nav, and tree items, menu
 * entries and tabs refer to modules by their index in Nav.Nodes. Clicks, jumps and posted messages
 * end in OpenModule, which reuses or creates a tab. Pages report their button states through
 * messages handled in event(), and tool buttons act on the page of the active tab.
 * SetupEnvironment has to run after login, since it reads the user and the rights.
 */
#include "ufrmMain.h"

#include "HttpDM.h"
#include "ISessionServices.h"
#include "TCallInHandler.h"
#include "TIniFile.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "TUserInfo.h"
#include "TmhTabSheet.h"
#include "business.h"
#include "corehub.h"
#include "formbank.h"
#include "mhAppHome.h"
#include "mhLoader.h"
#include "mhMessage.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "uDeskView.h"
#include "uMainCommands.h"
#include "uMainModule.h"
#include "uPageMessages.h"
#include "uPageRegistry.h"
#include "uShellRoutines.h"
#include "uToolForms.h"
#include "uWebLinks.h"
#include "ufrmCloseOption.h"
#include "ufrmModuleSet.h"
#include "ufrmRegMainPage.h"
#include "umhFilter.h"
#include "umhGlobalRoutines.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace
{

// The analysis centre of insight, shown without a modal loop.
using TInsShowInsightProc = void (*)(qintptr applicationHandle);

// Holds the item's index in Nav.Nodes, the link between the tree and the module data.
constexpr int NodeRole = Qt::UserRole + 1;

// Opens the node and then its children, recursively, down to the leaves.
void expandAll(QTreeWidgetItem *node)
{
    node->setExpanded(true);
    for (int i = 0; i < node->childCount(); ++i)
        expandAll(node->child(i));
}

// Buttons start disabled. Those that belong to a page are enabled later by SetActionButtons and
// SetQueryButtons; the ones that work without a page are enabled where they are made.
QAction *toolAction(QToolBar *bar, const char *name, const QString &caption, bool checkable = false)
{
    QAction *action = bar->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(checkable);
    action->setEnabled(false);
    return action;
}

// The client ini; the main window exists only after the start-up opened it.
TIniFile &clientIni()
{
    TIniFile *ini = ag_AppIni();
    // Throwing lets callers use the reference without a test; they run inside RunShowingErrors,
    // which shows the text.
    if (!ini)
        throw TMhRegError(1, 2, QStringLiteral("客户端配置文件mhClient.ini不可用"));
    return *ini;
}

} // namespace

// Builds the frame without user data, which SetupEnvironment adds later. buildActions must come
// before the closing tabChanged(0), because that call sets the states of the buttons it makes.
TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent), pgcMain(new QTabWidget(this)), tabDesk(new QWidget(pgcMain)),
      tabNews(new QTextBrowser(this)), dpNav(new QDockWidget(QStringLiteral("功能导航"), this)),
      cxtvNav(new QTreeWidget(dpNav)), NavMd(new QToolBox(this)),
      barMain(new QToolBar(QStringLiteral("BarMain"), this)), lblUser(new QLabel(this)),
      lblServerTime(new QLabel(this)), TimerApp(new QTimer(this)), tmrShowMsg(new QTimer(this)),
      dxBarbtnCallIn(new QAction(QStringLiteral("来电"), this)), CallIn(new TCallInHandler(this))
{
    setObjectName(QStringLiteral("frmMain"));
    resize(1024, 700);
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    pgcMain->setTabsClosable(true);
    tabDesk->setObjectName(QStringLiteral("tabDesk"));
    pgcMain->addTab(tabDesk, QStringLiteral("桌面"));
    // Takes the close button off the desk tab. Which side carries it depends on the style, so both
    // are cleared.
    pgcMain->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    pgcMain->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
    tabNews->setObjectName(QStringLiteral("tabNews"));
    tabNews->setMaximumHeight(60);
    tabNews->setVisible(false);
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabNews);
    layout->addWidget(pgcMain, 1);
    setCentralWidget(central);

    dpNav->setObjectName(QStringLiteral("dpNav"));
    cxtvNav->setObjectName(QStringLiteral("cxtvNav"));
    cxtvNav->setHeaderHidden(true);
    dpNav->setWidget(cxtvNav);
    addDockWidget(Qt::LeftDockWidgetArea, dpNav);
    NavMd->setObjectName(QStringLiteral("NavMd"));
    NavMd->setVisible(false);

    buildActions();
    buildDesk();

    lblUser->setObjectName(QStringLiteral("lblUser"));
    lblServerTime->setObjectName(QStringLiteral("lblServerTime"));
    statusBar()->addWidget(lblUser);
    statusBar()->addWidget(lblServerTime);
    TimerApp->setInterval(1000);
    connect(TimerApp, &QTimer::timeout, this, [this] { TickServerClock(); });
    tmrShowMsg->setObjectName(QStringLiteral("tmrShowMsg"));
    tmrShowMsg->setSingleShot(true);
    // The first-run notice is checked once, five seconds after the window is built.
    tmrShowMsg->setInterval(5000);
    connect(tmrShowMsg, &QTimer::timeout, this,
            [this] { RunShowingErrors(this, [this] { showFirstRunNotice(); }); });
    tmrShowMsg->start();

    // A click and an activation may both arrive for one gesture. That opens no second tab, because
    // OpenModule finds the one that is already there.
    connect(cxtvNav, &QTreeWidget::itemClicked, this,
            [this] { RunShowingErrors(this, [this] { navClick(); }); });
    connect(cxtvNav, &QTreeWidget::itemActivated, this,
            [this] { RunShowingErrors(this, [this] { navClick(); }); });
    connect(pgcMain, &QTabWidget::currentChanged, this, [this](int index) { tabChanged(index); });
    connect(pgcMain, &QTabWidget::tabCloseRequested, this, [this](int index) { closeTab(index); });
    connect(pgcMain->tabBar(), &QTabBar::tabBarDoubleClicked, this,
            [this] { closeTab(pgcMain->currentIndex()); });
    // formbank's look window; without the library the forms keep their look.
    void *lookLibrary = nullptr;
    if (const auto look =
            LoadDllProcAs<TPfrmSwDllFrmLookStelyProc>("formbank.dll", "Pfrm_SwDllFrmLookStely", lookLibrary))
        LookWindow = look(this);
    m_libraries << lookLibrary;
    dxBarbtnCallIn->setObjectName(QStringLiteral("dxBarbtnCallIn"));
    dxBarbtnCallIn->setEnabled(false);
    barMain->addAction(dxBarbtnCallIn);
    // The button becomes usable with the first call and is not disabled again here.
    connect(CallIn, &TCallInHandler::CallArrived, dxBarbtnCallIn,
            [this] { dxBarbtnCallIn->setEnabled(true); });
    // The pair 23, 23 is the mark by which WMOpenModule knows a call from a plain request for a
    // module.
    connect(dxBarbtnCallIn, &QAction::triggered, this,
            [this] { mhPostMessage(this, WM_OPEN_MODULE, 23, 23); });
    // The desk tab was added before currentChanged was connected, so its button states are set by
    // hand.
    tabChanged(0);
}

void TfrmMain::showEvent(QShowEvent *event)
{
    // The handler is registered on each show, not in the constructor, and just when the HTTP
    // module exists.
    QMainWindow::showEvent(event);
    if (THttpDataModule *http = THttpDataModule::Instance())
        http->SetListener(CallIn);
}

TfrmMain::~TfrmMain()
{
    // Module tabs close their pages before the window goes.
    while (pgcMain->count() > 1)
        delete pgcMain->widget(1);
    // LookWindow was made by code in formbank, so it has to go before the libraries are released.
    delete LookWindow;
    for (void *handle : m_libraries)
        FreeDllHandle(handle);
}

// Adds a menu entry whose work runs inside RunShowingErrors, so the callers can let their lambdas
// throw.
QAction *TfrmMain::sysAction(QMenu *menu, const char *name, const QString &caption,
                             const std::function<void()> &work)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, work] { RunShowingErrors(this, work); });
    return action;
}

// Makes the tool bar and the menus and connects them. Entries that depend on rights are set later
// in SetupEnvironment, and the quick-new and jump menus stay empty until LoadModules fills them.
void TfrmMain::buildActions()
{
    barMain->setObjectName(QStringLiteral("barMain"));
    barMain->setMovable(false);
    addToolBar(Qt::TopToolBarArea, barMain);
    dxbrbtnNew = toolAction(barMain, "dxbrbtnNew", QStringLiteral("新增(&N)"));
    dxbrbtnEdit = toolAction(barMain, "dxbrbtnEdit", QStringLiteral("编辑(&U)"));
    dxbrbtnDelete = toolAction(barMain, "dxbrbtnDelete", QStringLiteral("删除(&D)"));
    dxbrbtnRefash = toolAction(barMain, "dxbrbtnRefash", QStringLiteral("刷新(&R)"));
    barMain->addSeparator();
    brbtnAdvQuery = toolAction(barMain, "brbtnAdvQuery", QStringLiteral("高级查询"), true);
    brbtnFtSearch = toolAction(barMain, "brbtnFtSearch", QStringLiteral("常用查询"), true);
    brbtnRcSort = toolAction(barMain, "brbtnRcSort", QStringLiteral("分类"), true);
    brbtnRcGroup = toolAction(barMain, "brbtnRcGroup", QStringLiteral("分组"), true);
    brbtnShowAll = toolAction(barMain, "brbtnShowAll", QStringLiteral("显示全部"));
    edtQuickSearch = new QLineEdit(barMain);
    edtQuickSearch->setObjectName(QStringLiteral("edtQuickSearch"));
    edtQuickSearch->setFixedWidth(160);
    edtQuickSearch->setEnabled(false);
    btnQuickSearch = edtQuickSearch->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                               QLineEdit::TrailingPosition);
    btnQuickSearch->setObjectName(QStringLiteral("btnQuickSearch"));
    barMain->addWidget(edtQuickSearch);
    barMain->addSeparator();
    dxbrbtnReturnParent = toolAction(barMain, "dxbrbtnReturnParent", QStringLiteral("上一步(&B)"));
    brbtnDesk = toolAction(barMain, "brbtnDesk", QStringLiteral("桌面(&S)"));
    brbtnDesk->setEnabled(true);
    brbtnNavView = toolAction(barMain, "brbtnNavView", QStringLiteral("导航菜单(&N)"), true);
    brbtnNavView->setEnabled(true);
    brbtnNavView->setChecked(true);
    dxBarBtnCalc = toolAction(barMain, "dxBarBtnCalc", QStringLiteral("计算器"));
    dxBarBtnCalc->setEnabled(true);
    connect(dxBarBtnCalc, &QAction::triggered, this,
            [this] { RunShowingErrors(this, [] { StartCalculator(clientIni()); }); });

    // These commands are not carried out here; postToPage sends them to the page of the active tab
    // as messages.
    const std::pair<QAction *, int> posted[] = {{dxbrbtnNew, WM_PAGE_NEW},
                                                {dxbrbtnEdit, WM_PAGE_EDIT},
                                                {dxbrbtnDelete, WM_PAGE_DELETE},
                                                {brbtnAdvQuery, WM_PAGE_ADVQUERY},
                                                {brbtnFtSearch, WM_PAGE_CUSTOMSEARCH},
                                                {brbtnRcSort, WM_PAGE_SORT},
                                                {brbtnRcGroup, WM_PAGE_GROUP}};
    // The init captures copy the pointer and the message number into each lambda, as the table is
    // gone when this method returns.
    for (const auto &[button, msg] : posted)
        connect(button, &QAction::triggered, this,
                [this, button = button, msg = msg] { postToPage(msg, button); });
    connect(dxbrbtnRefash, &QAction::triggered, this, [this] {
        RunShowingErrors(this, [this] {
            if (TmhTabSheet *tab = ActiveTab(); tab && tab->PageForm)
                tab->PageForm->RefreshPage();
        });
    });
    // A null filter makes the page show all its records, the same call quickSearch uses for an
    // empty box.
    connect(brbtnShowAll, &QAction::triggered, this, [this] {
        RunShowingErrors(this, [this] {
            if (TmhTabSheet *tab = ActiveTab(); tab && tab->PageForm)
                tab->PageForm->ApplyFilter(nullptr);
        });
    });
    connect(btnQuickSearch, &QAction::triggered, this,
            [this] { RunShowingErrors(this, [this] { quickSearch(); }); });
    connect(edtQuickSearch, &QLineEdit::returnPressed, this,
            [this] { RunShowingErrors(this, [this] { quickSearch(); }); });
    connect(dxbrbtnReturnParent, &QAction::triggered, this, [this] {
        RunShowingErrors(this, [this] {
            QTreeWidgetItem *current = cxtvNav->currentItem();
            // Goes one level up; from a top-level item, or with nothing selected, it goes to the
            // first item of the tree.
            QTreeWidgetItem *target =
                current && current->parent() ? current->parent() : cxtvNav->topLevelItem(0);
            if (!target)
                return;
            cxtvNav->setCurrentItem(target);
            navClick();
        });
    });
    connect(brbtnDesk, &QAction::triggered, this, [this] { pgcMain->setCurrentIndex(0); });
    // The button and the panel follow each other. This does not loop, because setChecked sends no
    // signal when the state stays the same.
    connect(brbtnNavView, &QAction::toggled, dpNav, &QDockWidget::setVisible);
    connect(dpNav, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        // Closing the panel raises the button; a minimised window hides it without that.
        if (!visible && !isMinimized() && isVisible())
            brbtnNavView->setChecked(false);
    });

    QMenu *system = menuBar()->addMenu(QStringLiteral("系统(&F)"));
    system->setObjectName(QStringLiteral("mnuSystem"));
    actChangePassword = sysAction(system, "actChangePassword", QStringLiteral("更改登录密码"), [this] {
        void *handle = nullptr;
        // The guard is set up on the still empty handle before the library is loaded, so it also
        // covers an exception thrown by the lookup or the form.
        const TDllHandleGuard guard(handle);
        RequireDllProcAs<TPfrmChangePweProc>("formbank.dll", "Pfrm_ChangePwe", handle)(this);
    });
    // Shared by two menu entries, "选项" and "本单位信息", which open the same form.
    const auto sysOption = [this] {
        void *handle = nullptr;
        const TDllHandleGuard guard(handle);
        RequireDllProcAs<TPfrmSmSysOptionProc>("formbank.dll", "Pfrm_SmSysOption", handle)(this);
    };
    actOption = sysAction(system, "actOption", QStringLiteral("选项(&O)"), sysOption);
    actCompany = sysAction(system, "actCompany", QStringLiteral("本单位信息"), sysOption);
    actRcInfoFmt = sysAction(system, "actRcInfoFmt", QStringLiteral("信息格式设置"), [this] {
        // This library stays loaded until the window goes.
        void *handle = nullptr;
        const auto show =
            RequireDllProcAs<TPfrmSmSysConditionProc>("formbank.dll", "Pfrm_SmSysCondition", handle);
        // Each use adds its handle to the list, and the destructor releases them one by one.
        // Storing it before show() keeps it on the list even if the form throws.
        m_libraries << handle;
        show(this);
    });
    actAppDesigner = sysAction(system, "actAppDesigner", QStringLiteral("系统设计器"),
                               [] { StartDesigner(SessionServices()->CurrUser()); });
    actReportCenter =
        sysAction(system, "actReportCenter", QStringLiteral("报表中心"), [this] { showReportCenter(); });
    system->addSeparator();
    actClearDB = sysAction(system, "actClearDB", QStringLiteral("清空数据库"), [this] { clearDatabase(); });
    actReDB = sysAction(system, "actReDB", QStringLiteral("备份/恢复数据库"), [this] { backupDatabase(); });
    actInPut = sysAction(system, "actInPut", QStringLiteral("数据导入"),
                         [this] { ShowToolForm(QStringLiteral("TfrmInputRc"), this); });
    actXiaoyan = sysAction(system, "actXiaoyan", QStringLiteral("数据效验"),
                           [this] { ShowToolForm(QStringLiteral("TfrmXiaoYan"), this); });
    system->addSeparator();
    brbtnCloseApp = sysAction(system, "brbtnCloseApp", QStringLiteral("退出(&Q)"),
                              [this] { TMainModule::CloseApp(this); });

    QMenu *nav = menuBar()->addMenu(QStringLiteral("导航(&V)"));
    nav->setObjectName(QStringLiteral("mnuNav"));
    NModuleSet = sysAction(nav, "NModuleSet", QStringLiteral("模块设置"), [this] { moduleSet(); });
    // Opens the branch under the first top-level item; other top-level items keep their state.
    NAllEx = sysAction(nav, "NAllEx", QStringLiteral("全部展开"), [this] {
        if (QTreeWidgetItem *first = cxtvNav->topLevelItem(0))
            expandAll(first);
    });
    NAllColl = sysAction(nav, "NAllColl", QStringLiteral("全部收合"), [this] {
        cxtvNav->collapseAll();
        // The first root is opened again so that its direct children stay in view.
        if (QTreeWidgetItem *first = cxtvNav->topLevelItem(0))
            first->setExpanded(true);
    });
    brsbtmQuickNew = menuBar()->addMenu(QStringLiteral("快速新增(&A)"));
    brsbtmQuickNew->setObjectName(QStringLiteral("brsbtmQuickNew"));
    dxbrsbtmJmpNav = menuBar()->addMenu(QStringLiteral("跳至导航"));
    dxbrsbtmJmpNav->setObjectName(QStringLiteral("dxbrsbtmJmpNav"));

    QMenu *looks = menuBar()->addMenu(QStringLiteral("样式(&L)"));
    looks->setObjectName(QStringLiteral("mnuLook"));
    auto *lookGroup = new QActionGroup(this);
    // The position in this table is the look's number, 0 to 4, as SetLookAndFeel takes it and as
    // LookButtons is indexed. Moving a row would change what a stored number means.
    const std::pair<const char *, QString> lookNames[] = {{"dxbrbtnlfFlat", QStringLiteral("平坦样式")},
                                                          {"dxbrbtnlfStand", QStringLiteral("标准样式")},
                                                          {"dxbrbtnlfUltraFlat", QStringLiteral("纯平样式")},
                                                          {"dxbrbtnlfOffice", QStringLiteral("Office样式")},
                                                          {"dxbrbtnlfNative", QStringLiteral("系统样式")}};
    for (int kind = 0; kind < 5; ++kind) {
        QAction *look = looks->addAction(lookNames[kind].second);
        look->setObjectName(QString::fromLatin1(lookNames[kind].first));
        look->setCheckable(true);
        // The group is exclusive, so checking one look clears the one before.
        lookGroup->addAction(look);
        LookButtons << look;
        connect(look, &QAction::triggered, this,
                [this, kind] { RunShowingErrors(this, [=, this] { SetLookAndFeel(kind); }); });
    }

    QMenu *window = menuBar()->addMenu(QStringLiteral("窗口(&W)"));
    window->setObjectName(QStringLiteral("mnuWindow"));
    actCloseCurrPg = sysAction(window, "actCloseCurrPg", QStringLiteral("关闭当前窗口"),
                               [this] { closeTab(pgcMain->currentIndex()); });
    actCloseAllPage =
        sysAction(window, "actCloseAllPage", QStringLiteral("关闭所有窗口"), [this] { closeAllPages(); });
    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    actTeacher = sysAction(help, "actTeacher", QStringLiteral("功能简介"),
                           [this] { ShowToolForm(QStringLiteral("TfrmPersonTeacher"), this); });
    buildHelpActions(help);
    dxbrpmnNav = new QMenu(QStringLiteral("桌面"), this);
    dxbrpmnNav->setObjectName(QStringLiteral("dxbrpmnNav"));
    // Must stay the first entry: LoadModules keeps entry 0 and removes everything after it.
    dxbrpmnNav->addAction(actCloseAllPage);
    brbtnDesk->setMenu(dxbrpmnNav);
}

// Each row names the member that receives the action, so one loop fills all five. The addresses
// are built from the ini at the click, so a change to the ini takes effect without a restart.
void TfrmMain::buildHelpActions(QMenu *help)
{
    actHot = sysAction(help, "actHot", QStringLiteral("我要推荐"),
                       [this] { ShowToolForm(QStringLiteral("TfrmTuiJian"), this); });
    help->addSeparator();
    const std::tuple<QAction **, const char *, QString, TWebLink> links[] = {
        {&brbtnHomePage, "brbtnHomePage", QStringLiteral("沐禾首页"), TWebLink::HomePage},
        {&actUpdate, "actUpdate", QStringLiteral("产品下载"), TWebLink::Download},
        {&actProducterInfo, "actProducterInfo", QStringLiteral("产品新闻"), TWebLink::ProductNews},
        {&actQQQun, "actQQQun", QStringLiteral("沐禾M5交流群"), TWebLink::QQGroup},
        {&actTouchMe, "actTouchMe", QStringLiteral("与我联系"), TWebLink::TouchMe}};
    for (const auto &[action, name, caption, link] : links)
        *action =
            sysAction(help, name, caption, [link = link] { OpenWebAddress(WebLinkUrl(clientIni(), link)); });
    QMenu *share = help->addMenu(QStringLiteral("分享"));
    share->setObjectName(QStringLiteral("mnuShare"));
    const QString services[] = {QStringLiteral("QQ空间"), QStringLiteral("人人网"),
                                QStringLiteral("腾讯微博"), QStringLiteral("新浪微博"),
                                QStringLiteral("百度贴吧")};
    // ShareUrl counts the services from 1 while the array starts at 0, hence i - 1: "brbntShare3"
    // belongs to services[2].
    for (int i = 1; i <= 5; ++i) {
        const QByteArray name = "brbntShare" + QByteArray::number(i);
        ShareButtons << sysAction(share, name.constData(), services[i - 1],
                                  [i] { OpenWebAddress(ShareUrl(clientIni(), i)); });
    }
}

void TfrmMain::showFirstRunNotice()
{
    // The form is placed 770 pixels right of and 60 below the window's own position.
    if (FirstRunNoticeDue(clientIni()))
        ShowToolForm(QStringLiteral("TfrmShowMsg"), this, pos() + QPoint(770, 60));
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // The event is refused whatever the user picks. Ending the program goes through
    // TMainModule::CloseApp, so Qt must not close the window by itself.
    event->ignore();
    RunShowingErrors(this, [this] { closeQuery(); });
}

// Asks through CloseChoice, which may take the stored answer without showing the prompt. A
// cancelled prompt gives nullopt, which equals neither 0 nor 1, so the window stays as it is; the
// same goes for a stored number such as 2.
void TfrmMain::closeQuery()
{
    TIniFile &ini = clientIni();
    const std::optional<int> choice = CloseChoice(ini, [this, &ini]() -> std::optional<int> {
        TfrmCloseOption prompt(ini, this);
        if (ExecModal(&prompt) != QDialog::Accepted)
            return std::nullopt;
        return prompt.Choice;
    });
    // The tray icon cannot bring a hidden window back yet, so "hide" keeps it on the task bar.
    if (choice == 0)
        showMinimized();
    else if (choice == 1)
        TMainModule::CloseApp(this);
}

// Rebuilds the grouped link lists from ModuleXml. LoadModules calls it after the XML has been
// replaced, so the links hold elements of the current document.
void TfrmMain::fillNavBar()
{
    while (NavMd->count() > 0) {
        QWidget *page = NavMd->widget(0);
        NavMd->removeItem(0);
        // removeItem takes the page out of the tool box but does not delete it.
        delete page;
    }
    for (const TNavBarGroup &group : BuildNavBar(ModuleXml.documentElement().firstChildElement())) {
        auto *links = new QListWidget(NavMd);
        for (const TNavBarItem &item : group.Items)
            links->addItem(item.Caption);
        const QList<TNavBarItem> items = group.Items;
        // The lambda keeps its own copy of the items. Rows were added in the same order, so the
        // row number of the clicked entry is its index in that copy.
        connect(links, &QListWidget::itemClicked, this, [this, links, items](QListWidgetItem *clicked) {
            RunShowingErrors(this, [&] { SelectNavNode(items.at(links->row(clicked)).Element); });
        });
        NavMd->addItem(links, group.Caption);
    }
}

// Connects the desk to this window through three callbacks: opening a module, asking whether a
// module is in the navigation, and picking a picture. The callbacks read Nav at the time of the
// call, so a tree rebuilt later is seen as well.
void TfrmMain::buildDesk()
{
    TDeskView::THost host;
    host.OpenModule = [this](int mdId) { return openModuleById(mdId); };
    host.InNavigation = [this](int mdId) { return Nav.NodeOfModule(mdId) >= 0; };
    host.PickPicture = [this] {
        return QFileDialog::getOpenFileName(
            this, QStringLiteral("更新桌面图片"), QString(),
            QStringLiteral("所有支持的文件(*.jpg *.jpeg *.bmp *.ico);;图像(*.jpg *.jpeg *.bmp);;光标(*.ico)"));
    };
    Desk = new TDeskView(tabDesk, std::move(host));
    auto *layout = new QVBoxLayout(tabDesk);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Desk);

    actCreatDeskItem = new QAction(QStringLiteral("发送到桌面快捷方式"), this);
    actCreatDeskItem->setObjectName(QStringLiteral("actCreatDeskItem"));
    pmNav = new QMenu(this);
    pmNav->setObjectName(QStringLiteral("pmNav"));
    pmNav->addAction(actCreatDeskItem);
    cxtvNav->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates and has to be turned into screen coordinates
    // for the popup.
    connect(cxtvNav, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmNav->popup(cxtvNav->viewport()->mapToGlobal(at)); });
    connect(actCreatDeskItem, &QAction::triggered, this,
            [this] { RunShowingErrors(this, [this] { createDeskItem(); }); });
}

// Makes a desk shortcut of the module selected in the tree. The shortcut keeps the module's number
// and sheet ID and not its index in Nav.Nodes, which can change when the tree is rebuilt.
void TfrmMain::createDeskItem()
{
    const int node = NodeOfItem(cxtvNav->currentItem());
    if (node < 0 || node >= Nav.Nodes.size())
        return;
    const TNavNode &nav = Nav.Nodes.at(node);
    TDeskItem item;
    item.MDID = ModuleIdOf(nav.Element);
    item.MdSheetID = nav.Element.attribute(QStringLiteral("MDSheetID"));
    item.Caption = nav.Element.attribute(QStringLiteral("Caption"));
    item.ItemType = DeskItemType::Module;
    item.ImgIndex = nav.IconIndex;
    InsertDeskItem(&item);
}

// Opens a module the way a click in the tree does and returns its page. The result is nullptr when
// the module is not in the tree or when another tab is active afterwards, as happens if the page
// could not be created.
TfrmRegMainPage *TfrmMain::openModuleById(int mdId)
{
    QTreeWidgetItem *item = NavItem(Nav.NodeOfModule(mdId));
    if (!item)
        return nullptr;
    cxtvNav->setCurrentItem(item);
    navClick();
    TmhTabSheet *tab = ActiveTab();
    return tab && tab->MdID == mdId ? tab->PageForm.data() : nullptr;
}

// Fills the window for the logged-in user: title, look, modules, rights and clock. It tolerates a
// null user for the title, the label and the administrator entries, which are then disabled.
void TfrmMain::SetupEnvironment()
{
    QString caption;
    ag_AppCaption(caption);
    const TUserInfo *user = ag_CurrUser();
    setWindowTitle(user && !user->Name.isEmpty() ? caption + QStringLiteral(" - ") + user->Name : caption);
    QApplication::setApplicationDisplayName(caption);
    // The lowest seven bits are the look's number. A stored 0x82 gives 2; 0x85 gives 5, which has
    // no button, so look 1 is used.
    const int look = ag_LookAndFeel() & 0x7F;
    SetLookAndFeel(look >= 0 && look < LookButtons.size() ? look : 1);
    LoadModules();
    lblUser->setText(QStringLiteral("登录用户：") + (user ? user->Name : QString()));
    actOption->setEnabled(bs_VerifyOpCtr(205, 250));
    // Both entries open the same form, so they share one right.
    actCompany->setEnabled(actOption->isEnabled());
    actAppDesigner->setEnabled(bs_VerifyOpCtr(205, 251));
    actRcInfoFmt->setEnabled(bs_VerifyOpCtr(205, 253));
    const bool admin = user && user->SuperUser;
    actClearDB->setEnabled(admin);
    actReDB->setEnabled(admin);
    ServerClock.Start(SessionServices()->DbExec()->GetServerTime());
    // Fills the label at once; the timer's first tick comes a second later.
    TickServerClock();
    TimerApp->start();
    actReportCenter->setEnabled(bs_VerifyOpCtr(207, 249));
    // The desk as the window first shows; a desk that fails to load leaves the rest working.
    RunShowingErrors(this, [this] {
        Desk->LoadDeskItems();
        Desk->LoadDeskImage();
    });
}

// Ignores numbers without a button. For the others it checks the button, stores the number and
// tells formbank's look window, if there is one. setChecked does not send triggered, so this does
// not call itself again.
void TfrmMain::SetLookAndFeel(int kind)
{
    if (kind < 0 || kind >= LookButtons.size())
        return;
    LookButtons.at(kind)->setChecked(true);
    ag_SetLookAndFeel(quint8(kind));
    if (LookWindow)
        mhPostMessage(LookWindow, WM_FRM_LOOKKIND, kind, 0);
}

void TfrmMain::TickServerClock()
{
    // Until SetupEnvironment has given the clock a server time there is nothing to show.
    if (ServerClock.IsStarted())
        lblServerTime->setText(TServerClock::StatusText(ServerClock.Now()));
}

// Rebuilds everything that depends on the module list: the XML, Nav, the tree, the jump and
// quick-new menus and the link bar. It runs at start-up and again after the module settings are
// accepted. Indexes into Nav.Nodes taken before the call are no longer valid, so the menus that
// captured them are emptied and open tabs get new ones.
void TfrmMain::LoadModules()
{
    ModuleXml.clear();
    // Without module data the document stays empty, and so do the tree and the menus.
    if (const QByteArray *modules = ag_CurrUsMdStrm(); modules && !modules->isEmpty())
        ModuleXml.setContent(*modules);
    // The rebuild starts from empty menus; the desk drop-down keeps its first entry.
    brsbtmQuickNew->clear();
    dxbrsbtmJmpNav->clear();
    const QList<QAction *> desk = dxbrpmnNav->actions();
    for (int i = 1; i < desk.size(); ++i) {
        dxbrpmnNav->removeAction(desk.at(i));
        // removeAction does not delete, so the entries the menu owns, the separator and the jumps,
        // are deleted here. An action with another parent is just taken out.
        if (desk.at(i)->parent() == dxbrpmnNav)
            delete desk.at(i);
    }
    QDomDocument stored;
    const QDomElement choice = ReadModuleChoice(stored);
    Nav = BuildNavTree(ModuleXml.documentElement().firstChildElement(), choice,
                       [](int mdId, int op) { return bs_VerifyOpCtr(mdId, op); });

    cxtvNav->clear();
    // Runs parallel to Nav.Nodes: the item of node i is items[i]. This needs parents to come
    // before their children, since items.at(node.Parent) must already exist; node 5 with Parent 2
    // hangs under items[2].
    QList<QTreeWidgetItem *> items;
    for (int i = 0; i < Nav.Nodes.size(); ++i) {
        const TNavNode &node = Nav.Nodes.at(i);
        auto *item =
            node.Parent < 0 ? new QTreeWidgetItem(cxtvNav) : new QTreeWidgetItem(items.at(node.Parent));
        item->setText(0, node.Text);
        item->setData(0, NodeRole, i);
        items << item;
    }
    for (int index : Nav.JumpEntries) {
        QAction *jump = dxbrsbtmJmpNav->addAction(Nav.Nodes.at(index).Text);
        connect(jump, &QAction::triggered, this,
                [this, index] { RunShowingErrors(this, [=, this] { JumpToNavNode(index); }); });
        // One entry means that just "关闭所有窗口" is there, so the separator goes in before the first
        // jump and is not repeated. With no jump entries there is no separator.
        if (dxbrpmnNav->actions().size() == 1)
            dxbrpmnNav->addSeparator();
        QAction *deskJump = new QAction(Nav.Nodes.at(index).Text, dxbrpmnNav);
        connect(deskJump, &QAction::triggered, this,
                [this, index] { RunShowingErrors(this, [=, this] { JumpToNavNode(index); }); });
        dxbrpmnNav->addAction(deskJump);
    }
    for (int index : Nav.QuickNewEntries) {
        QAction *entry = brsbtmQuickNew->addAction(Nav.Nodes.at(index).Text);
        connect(entry, &QAction::triggered, this,
                [this, index] { RunShowingErrors(this, [=, this] { QuickNew(index); }); });
    }
    // Open tabs keep their modules: their nodes are found again by module number.
    for (int i = 1; i < pgcMain->count(); ++i)
        if (auto *tab = qobject_cast<TmhTabSheet *>(pgcMain->widget(i)))
            tab->NavNode = Nav.NodeOfModule(tab->MdID);
    // Comes after Nav is rebuilt, so a click on a link finds its element in the current tree.
    fillNavBar();
    if (QTreeWidgetItem *first = cxtvNav->topLevelItem(0))
        first->setExpanded(true);
}

// Searches the whole tree for the item that carries this index. An index of -1, used for "not
// found", matches no item and gives nullptr, so callers can pass on the result of NodeOfModule
// directly.
QTreeWidgetItem *TfrmMain::NavItem(int node) const
{
    for (QTreeWidgetItemIterator it(cxtvNav); *it; ++it)
        if ((*it)->data(0, NodeRole).toInt() == node)
            return *it;
    return nullptr;
}

int TfrmMain::NodeOfItem(const QTreeWidgetItem *item) const
{
    // -1 when nothing is selected; callers check the range before using the result as an index.
    return item ? item->data(0, NodeRole).toInt() : -1;
}

TmhTabSheet *TfrmMain::ActiveTab() const
{
    // Null on the desk tab at index 0 and when there is no current tab, so callers must test the
    // result.
    return pgcMain->currentIndex() > 0 ? qobject_cast<TmhTabSheet *>(pgcMain->currentWidget()) : nullptr;
}

// Shows the module's tab, creating tab and page on first use. The module number identifies the
// tab, so a module has at most one here. The result is nullptr for an index out of range, for a
// node without MDHandlerName, which has no page, and when creating the page fails with a
// TMhRegError; the current tab then stays in front.
TmhTabSheet *TfrmMain::OpenModule(int node)
{
    if (node < 0 || node >= Nav.Nodes.size())
        return nullptr;
    const QDomElement element = Nav.Nodes.at(node).Element;
    const int mdId = ModuleIdOf(element);
    const QString className = element.attribute(QStringLiteral("MDHandlerName"));
    if (className.isEmpty())
        return nullptr;
    for (int i = 1; i < pgcMain->count(); ++i) {
        auto *tab = qobject_cast<TmhTabSheet *>(pgcMain->widget(i));
        if (tab && tab->MdID == mdId) {
            pgcMain->setCurrentIndex(i);
            return tab;
        }
    }
    // Remembered so that a failed creation can return to the tab the user was on.
    QWidget *before = pgcMain->currentWidget();
    pgcMain->setUpdatesEnabled(false);
    // The sheet is a child of pgcMain but gets its tab only after the page exists, so deleting it
    // on failure leaves no empty tab behind.
    auto *tab = new TmhTabSheet(pgcMain, this);
    tab->MdID = mdId;
    tab->NavNode = node;
    TfrmRegMainPage *page = nullptr;
    try {
        page = CreatePage(className, tab);
    } catch (const TMhRegError &) {
        delete tab;
        pgcMain->setCurrentWidget(before);
        pgcMain->setUpdatesEnabled(true);
        ShowMsgBox(this, QStringLiteral("模块加载错误"), mkInfo);
        return nullptr;
    }
    const int index = pgcMain->addTab(tab, element.attribute(QStringLiteral("Caption")));
    pgcMain->setUpdatesEnabled(true);
    // A page that fails while it sets itself up stays as far as it got; the user learns why.
    RunShowingErrors(this, [&] {
        page->InitPage(element, this);
        tab->SetPage(page);
    });
    // Switching comes last, so tabChanged runs with NavNode set and the page already initialised.
    pgcMain->setCurrentIndex(index);
    return tab;
}

// The common end of clicks and jumps in the tree: opens the module of the current item, then sets
// the back button and the quick search to match. Callers select the item first. Setting the
// current item does not trigger this method, so they call it themselves.
void TfrmMain::navClick()
{
    QTreeWidgetItem *item = cxtvNav->currentItem();
    if (!item)
        return;
    OpenModule(NodeOfItem(item));
    dxbrbtnReturnParent->setEnabled(item->parent() != nullptr);
    SetupQuickSearch();
}

// Index 0 is the desk, where the page buttons and the search box are switched off. For a module
// tab it just moves the tree's selection to the tab's node; the page buttons follow from the state
// messages of the pages. Nothing is opened here, so selecting the item cannot loop back.
void TfrmMain::tabChanged(int index)
{
    if (index <= 0) {
        SetActionButtons(0);
        SetQueryButtons(0, 0);
        edtQuickSearch->setEnabled(false);
        dxbrbtnReturnParent->setEnabled(true);
        return;
    }
    auto *tab = qobject_cast<TmhTabSheet *>(pgcMain->widget(index));
    if (!tab)
        return;
    if (QTreeWidgetItem *item = NavItem(tab->NavNode)) {
        cxtvNav->setCurrentItem(item);
        dxbrbtnReturnParent->setEnabled(item->parent() != nullptr);
    }
}

void TfrmMain::closeTab(int index)
{
    // The desk stays.
    if (index <= 0 || index >= pgcMain->count())
        return;
    // Deleting the sheet is enough: the tab widget drops the tab of a destroyed page and selects
    // another.
    delete pgcMain->widget(index);
}

void TfrmMain::closeAllPages()
{
    // Blocked so that tabChanged does not run for each tab that becomes current in between. It is
    // called once at the end instead, as the blocked signals will not do it.
    const QSignalBlocker blocker(pgcMain);
    while (pgcMain->count() > 1)
        delete pgcMain->widget(1);
    pgcMain->setCurrentIndex(0);
    tabChanged(0);
}

// Sends the command to the active page as a message, and drops it when there is no page. The first
// parameter is 1 for a toggle button that is now pressed and 0 for a released or plain one; the
// action has already changed its state when triggered arrives.
void TfrmMain::postToPage(int msg, QAction *button)
{
    TmhTabSheet *tab = ActiveTab();
    if (tab && tab->PageForm)
        mhPostMessage(tab->PageForm, msg, button->isCheckable() && button->isChecked() ? 1 : 0, 0);
}

void TfrmMain::SetActionButtons(qintptr flags)
{
    // The page packs its button states into one number; ActionButtonsOf unpacks it. tabChanged
    // passes 0 for the desk.
    const TActionButtons b = ActionButtonsOf(flags);
    dxbrbtnNew->setEnabled(b.New);
    dxbrbtnEdit->setEnabled(b.Edit);
    dxbrbtnDelete->setEnabled(b.Delete);
    dxbrbtnRefash->setEnabled(b.Refresh);
}

// Applies what a page reports: which query buttons are usable and which are held down. The two
// numbers are unpacked together by QueryButtonsOf.
void TfrmMain::SetQueryButtons(qintptr enabled, qintptr down)
{
    const TQueryButtons b = QueryButtonsOf(enabled, down);
    brbtnAdvQuery->setEnabled(b.AdvQuery);
    brbtnFtSearch->setEnabled(b.CustomSearch);
    brbtnRcSort->setEnabled(b.Sort);
    brbtnRcGroup->setEnabled(b.Group);
    brbtnShowAll->setEnabled(b.ShowAll);
    edtQuickSearch->setEnabled(b.QuickBox);
    const std::pair<QAction *, bool> toggles[] = {{brbtnAdvQuery, b.AdvQueryDown},
                                                  {brbtnFtSearch, b.CustomSearchDown},
                                                  {brbtnRcSort, b.SortDown},
                                                  {brbtnRcGroup, b.GroupDown}};
    for (const auto &[button, isDown] : toggles) {
        const QSignalBlocker blocker(button);
        button->setChecked(isDown);
    }
    // The page's wish is not the last word: SetupQuickSearch disables the box again when the sheet
    // has no quick-search field. It also empties the box.
    if (b.QuickBox)
        SetupQuickSearch();
}

// Prepares the search box for the module selected in the tree. It finds the module's sheet, asks
// it for the quick-search field and builds the prompt from that field's caption. QuickSheet and
// QuickFieldName stay set for quickSearch; without a sheet or field they are cleared and the box
// is disabled.
void TfrmMain::SetupQuickSearch()
{
    const int node = NodeOfItem(cxtvNav->currentItem());
    const QDomElement element =
        node >= 0 && node < Nav.Nodes.size() ? Nav.Nodes.at(node).Element : QDomElement();
    QString sheetId = element.attribute(QStringLiteral("MDSheetID"));
    // The node "商品管理" of module 31 may come without a sheet ID and then gets this fixed one.
    if (sheetId.isEmpty() && ModuleIdOf(element) == 31 &&
        element.attribute(QStringLiteral("Caption")) == QStringLiteral("商品管理"))
        sheetId = QStringLiteral("{AD1F5C86-8E73-407B-8443-D94E5358B309}");
    // Everything is reset first, so a module without quick search does not keep the sheet and
    // field of the one before.
    edtQuickSearch->clear();
    edtQuickSearch->setEnabled(false);
    QuickSheet = nullptr;
    QuickFieldName.clear();
    QuickPrompt.clear();
    if (!sheetId.isEmpty()) {
        QuickSheet = SessionServices()->AppCache()->GetMdSheet(sheetId, false);
        QuickFieldName = QuickSheet ? QuickSheet->GetQuickQryName() : QString();
        edtQuickSearch->setEnabled(!QuickFieldName.isEmpty());
    }
    // Past this point QuickSheet is not null, because the box is enabled just when the sheet named
    // a field.
    if (!edtQuickSearch->isEnabled())
        return;
    // The field is looked up in the master table first. If it is not there, the related tables are
    // searched for the entry whose mapped value field has this name, and the first match ends the
    // loop.
    QDomElement field = QuickSheet->MstTbNode.firstChildElement(QuickFieldName);
    for (QDomElement e = QuickSheet->RltTbsNode.firstChildElement(); field.isNull() && !e.isNull();
         e = e.nextSiblingElement())
        if (e.attribute(QStringLiteral("RltDtMappingValuesFtName")) == QuickFieldName)
            field = e;
    // A field with the caption "姓名" gives the prompt "请输入姓名"; a field found in neither place
    // leaves the prompt empty.
    if (!field.isNull())
        QuickPrompt = QStringLiteral("请输入") + field.attribute(QStringLiteral("Caption"));
    // The prompt stands in the empty box without becoming its value, so a search never looks for it.
    edtQuickSearch->setPlaceholderText(QuickPrompt);
    edtQuickSearch->setToolTip(QuickPrompt);
}

// Filters the active page to the records whose quick-search field contains the typed text. An
// empty box, or a module without such a field, removes the filter instead.
void TfrmMain::quickSearch()
{
    TmhTabSheet *tab = ActiveTab();
    if (!tab || !tab->PageForm)
        return;
    const QString text = edtQuickSearch->text();
    if (text.isEmpty() || !QuickSheet || QuickFieldName.isEmpty()) {
        tab->PageForm->ApplyFilter(nullptr);
        return;
    }
    TRcFilter filter(QuickSheet->ID, QuickSheet->GetRcIdentifier(), QuickSheet->GetDtName(), -1, false);
    filter.Filters().AddStrItem(QuickFieldName, FilterOp::StrContains, text, FilterRel::And);
    // The filter lives on the stack, so the page has to take what it needs before ApplyFilter
    // returns.
    tab->PageForm->ApplyFilter(&filter);
}

void TfrmMain::SelectNavNode(const QDomElement &element)
{
    // Tries the exact element first, since the module number alone is the weaker key.
    int node = Nav.NodeOfElement(element);
    // A page made before the tree was rebuilt holds an element of the old module document.
    if (node < 0)
        node = Nav.NodeOfModule(ModuleIdOf(element));
    QTreeWidgetItem *item = NavItem(node);
    if (node < 0 || !item)
        return;
    cxtvNav->setCurrentItem(item);
    navClick();
}

// Does nothing when the index has no item; otherwise it acts like a click on it.
void TfrmMain::JumpToNavNode(int node)
{
    if (QTreeWidgetItem *item = NavItem(node)) {
        cxtvNav->setCurrentItem(item);
        navClick();
    }
}

// Opens formbank's record form for the module's sheet with an empty record text, and goes to the
// module when the form returns true. The module's tab need not be open for this.
void TfrmMain::QuickNew(int node)
{
    if (node < 0 || node >= Nav.Nodes.size())
        return;
    const QString sheetId = Nav.Nodes.at(node).Element.attribute(QStringLiteral("MDSheetID"));
    void *handle = nullptr;
    const TDllHandleGuard guard(handle);
    const auto modify = RequireDllProcAs<TPfrmSmModifyFrmProc>("formbank.dll", "Pfrm_SmModifyFrm", handle);
    if (modify(this, sheetId, QString(), nullptr))
        JumpToNavNode(node);
}

// Opens a module on request and may filter its page. The pair 23, 23 means an incoming call: the
// kind of caller picks the module and the number the filter. Otherwise wParam is the module
// number, and lParam is either 0 or a QString allocated by the sender. So 31 with 0 just opens
// module 31 and leaves its filter alone.
void TfrmMain::WMOpenModule(qintptr wParam, qintptr lParam)
{
    // The history jump hands over a text the receiver frees.
    std::unique_ptr<QString> userId(wParam != 23 || lParam != 23 ? reinterpret_cast<QString *>(lParam)
                                                                 : nullptr);
    // Comes after the text has been taken over, so the text is freed here too, as on the other
    // early returns.
    if (wParam == 0)
        return;
    const int mdId = wParam == 23 && lParam == 23 ? CallerModuleId(CallIn->CallerType()) : int(wParam);
    const int node = Nav.NodeOfModule(mdId);
    if (node < 0)
        return;
    // Selects the item without navClick, because this method opens the module itself and needs the
    // tab it gets back.
    if (QTreeWidgetItem *item = NavItem(node))
        cxtvNav->setCurrentItem(item);
    TmhTabSheet *tab = OpenModule(node);
    if (!tab || !tab->PageForm)
        return;
    const QDomElement element = Nav.Nodes.at(node).Element;
    const QString sheetId = element.attribute(QStringLiteral("MDSheetID"));
    TMdSheet *sheet = sheetId.isEmpty() ? nullptr : SessionServices()->AppCache()->GetMdSheet(sheetId, false);
    // A module without a sheet gives an empty identifier, which is passed on as it is.
    const QString rcIdentifier = sheet ? sheet->GetRcIdentifier() : QString();
    if (wParam == 23 && lParam == 23) {
        const std::unique_ptr<TRcFilter> filter =
            CallerFilter(mdId, sheetId, rcIdentifier, CallIn->CallNumber());
        // The filter stays owned here and is freed when the block ends.
        tab->PageForm->ApplyFilter(filter.get());
    } else if (userId) {
        const std::unique_ptr<TRcFilter> filter = MessageUserFilter(sheetId, *userId);
        tab->PageForm->ApplyFilter(filter.get());
    }
}

void TfrmMain::LogoutAndExit()
{
    TMainModule::ExitApp(this);
}

void TfrmMain::showReportCenter()
{
    void *handle = nullptr;
    const auto show = RequireDllProcAs<TInsShowInsightProc>("insight.dll", "INS_ShowInsight", handle);
    // The analysis centre is still open when the call returns, so its library has to stay loaded
    // until this window is destroyed.
    m_libraries << handle;
    show(0);
}

void TfrmMain::clearDatabase()
{
    if (ShowMsgBox(this, QStringLiteral("您确定要清空数据库吗"), mkInfo,
                   QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // If this throws, the message below is skipped and the error is shown by the menu action
    // instead.
    ClearDatabase();
    ShowMsgBox(this, QStringLiteral("数据库清空完毕!"), mkInfo);
}

// Hands over to the separate backup program and ends this one. The program is ended just after the
// other has started, so a failed start leaves it running and shows the error.
void TfrmMain::backupDatabase()
{
    if (!SessionServices()->CurrUser().SuperUser)
        throw TMhRegError(1, 1, QStringLiteral("只有系统管理员才能备份或恢复数据库"));
    if (!AskYesNo(this, QStringLiteral("备份/恢复数据库将先关闭应用程序,是否继续执行?")))
        return;
    const QString program = QDir(mhhome::programDir()).filePath(QStringLiteral("vaultkeeper"));
    // startDetached lets the backup program live on after this process has ended. It gets no
    // arguments and the program folder as its working directory.
    if (!QFileInfo(program).isExecutable() || !QProcess::startDetached(program, {}, mhhome::programDir()))
        throw TMhRegError(1, 2, QStringLiteral("无法启动数据库备份程序[%1]").arg(program));
    QApplication::exit(0);
}

void TfrmMain::moduleSet()
{
    TfrmModuleSet dialog(this);
    // Cancelling leaves the tree alone. After OK, open tabs survive the rebuild, since LoadModules
    // gives them their new node indexes.
    if (ExecModal(&dialog) == QDialog::Accepted)
        LoadModules();
}

// Receives the messages pages and other parts of the program send to this window. Those it handles
// return true; the rest, and ordinary Qt events, go to QMainWindow. The IsMhMessage test has to
// come before the cast, because the cast itself checks nothing.
bool TfrmMain::event(QEvent *e)
{
    if (!TMhMessage::IsMhMessage(e))
        return QMainWindow::event(e);
    const auto *m = static_cast<TMhMessage *>(e);
    switch (m->Msg()) {
    case THREAD_EXCEPTION:
        ShowMsgBox(this, QStringLiteral("运程主机已关闭，网络断开了！"), mkError);
        return true;
    case WM_FRM_CLOSE:
        // Ends the program without the question that closeEvent asks.
        LogoutAndExit();
        return true;
    case WM_PAGE_ACTION_STATE:
        SetActionButtons(m->WParam());
        return true;
    case WM_PAGE_QUERY_STATE:
        // Wrapped because it can reach SetupQuickSearch, which reads the sheet from the cache.
        RunShowingErrors(this, [&] { SetQueryButtons(m->WParam(), m->LParam()); });
        return true;
    case WM_MAIN_HIDE:
        hide();
        return true;
    case WM_MAIN_SHOW:
        show();
        return true;
    case WM_OPEN_MODULE:
        RunShowingErrors(this, [&] { WMOpenModule(m->WParam(), m->LParam()); });
        return true;
    case WM_NAV_SELECT:
        // The parameter carries the address of a QDomElement, which the sender must keep alive
        // until the message is handled. Zero is ignored.
        if (m->WParam())
            RunShowingErrors(this,
                             [&] { SelectNavNode(*reinterpret_cast<const QDomElement *>(m->WParam())); });
        return true;
    default:
        return QMainWindow::event(e);
    }
}

// Asks the news host for a page and shows the answer in the strip above the tabs. The host comes
// from the ini; without one nothing is sent. The call returns at once, and the strip stays hidden
// until an answer arrives without an error.
void TfrmMain::ShowNewsPage(const QString &mac)
{
    const TIniFile *ini = ag_AppIni();
    const QString host = ini ? ini->ReadString("AppOption", "NewsHost", QString()).trimmed() : QString();
    if (host.isEmpty())
        return;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(8080);
    url.setPath(QStringLiteral("/guest/news.jsp"));
    if (!url.isValid())
        return;
    // Made on first use and kept as a child of the window for later requests.
    if (!m_net)
        m_net = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    // For the adapter 001A2B3C4D5E the body is "&Mac=001A2B3C4D5E"; without an adapter address the
    // value is empty and the request still goes out.
    QNetworkReply *reply = m_net->post(request, QByteArrayLiteral("&Mac=") + mac.toLatin1());
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // Comes before the error test so that the reply is released on both paths. Deletion waits
        // for the event loop, so it can still be read below.
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            return;
        tabNews->setHtml(QString::fromUtf8(reply->readAll()));
        tabNews->setVisible(true);
    });
}
