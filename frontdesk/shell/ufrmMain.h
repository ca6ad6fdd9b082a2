#pragma once

#include "uMainState.h"
#include "uNavTree.h"

#include <QDomDocument>
#include <QMainWindow>

class QAction;
class QDockWidget;
class QLabel;
class QLineEdit;
class QMenu;
class QNetworkAccessManager;
class QTabWidget;
class QTextBrowser;
class QTimer;
class QToolBox;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TCallInHandler;
class TDeskView;
class TfrmRegMainPage;
class TFilterBase;
class TMdSheet;
class TmhTabSheet;

// The main window of the client: the navigation tree of the user's modules, the desk and one tab per open
// module under the news strip, the record and query buttons relayed to the active page, the quick search,
// the system commands and the status bar with the user and the server clock.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    QTabWidget *pgcMain;
    QWidget *tabDesk;
    // The user's shortcuts over the desk picture, in the desk tab.
    TDeskView *Desk = nullptr;
    // "发送到桌面快捷方式" in the navigation tree's popup.
    QAction *actCreatDeskItem = nullptr;
    QMenu *pmNav = nullptr;
    QTextBrowser *tabNews;
    QDockWidget *dpNav;
    QTreeWidget *cxtvNav;
    // The side navigation bar (hidden): a group per module element with children.
    QToolBox *NavMd;
    QToolBar *barMain;
    QAction *dxbrbtnNew, *dxbrbtnEdit, *dxbrbtnDelete, *dxbrbtnRefash;
    QAction *brbtnAdvQuery, *brbtnFtSearch, *brbtnRcSort, *brbtnRcGroup, *brbtnShowAll;
    QLineEdit *edtQuickSearch;
    QAction *btnQuickSearch;
    QAction *dxbrbtnReturnParent, *brbtnDesk, *brbtnNavView, *NAllEx, *NAllColl, *NModuleSet;
    QAction *actChangePassword, *actOption, *actCompany, *actRcInfoFmt, *actAppDesigner, *actReportCenter;
    QAction *actClearDB, *actReDB, *actCloseCurrPg, *actCloseAllPage, *actTeacher;
    QAction *actInPut, *actXiaoyan, *actHot, *dxBarBtnCalc, *brbtnCloseApp;
    QAction *brbtnHomePage, *actUpdate, *actProducterInfo, *actQQQun, *actTouchMe;
    // "QQ空间", "人人网", "腾讯微博", "新浪微博", "百度贴吧".
    QList<QAction *> ShareButtons;
    QMenu *brsbtmQuickNew, *dxbrsbtmJmpNav, *dxbrpmnNav;
    // The five looks, by kind: 0 flat, 1 standard, 2 ultra flat, 3 Office, 4 system.
    QList<QAction *> LookButtons;
    // formbank's look window, kept (with the library) while the window lives; nullptr without formbank.
    QObject *LookWindow = nullptr;
    QLabel *lblUser, *lblServerTime;
    QTimer *TimerApp;
    // The first-run notice, 5 s after the window is made.
    QTimer *tmrShowMsg;
    // "来电": enabled by the first incoming call; opens the last caller's records.
    QAction *dxBarbtnCallIn;
    // Incoming calls: the window is the call-in listener once shown.
    TCallInHandler *CallIn;

    QDomDocument ModuleXml;
    TNavTree Nav;
    TMdSheet *QuickSheet = nullptr;
    QString QuickFieldName;
    QString QuickPrompt;
    TServerClock ServerClock;

    // Splash stage 4: caption, modules, user, rights, server clock.
    void SetupEnvironment();
    // Reads the user's module XML and choice and rebuilds the navigation from empty menus; open tabs
    // keep their modules' new nodes.
    void LoadModules();
    // The tab of the module of the node: an open one is activated, otherwise the page class of the
    // module is made in a new tab. An unknown class shows "模块加载错误" and keeps the active tab.
    TmhTabSheet *OpenModule(int node);
    void SetupQuickSearch();
    void SetActionButtons(qintptr flags);
    void SetQueryButtons(qintptr enabled, qintptr down);
    // Selects the node that holds the module element and opens it.
    void SelectNavNode(const QDomElement &element);
    void WMOpenModule(qintptr wParam, qintptr lParam);
    void LogoutAndExit();
    void QuickNew(int node);
    void JumpToNavNode(int node);
    void TickServerClock();
    // Chooses the look of the program and of formbank's forms, and stores it.
    void SetLookAndFeel(int kind);
    // Posts the adapter address to the product's news page ([AppOption] NewsHost, none by default) and
    // shows the page in the news strip once it has loaded.
    void ShowNewsPage(const QString &mac);

    // The module tab shown, nullptr for the desk.
    TmhTabSheet *ActiveTab() const;
    QTreeWidgetItem *NavItem(int node) const;
    int NodeOfItem(const QTreeWidgetItem *item) const;

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *event) override;
    // Closing never proceeds by itself: the close prompt or the stored choice hides the window or asks to
    // end the program.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildActions();
    void buildDesk();
    void createDeskItem();
    // The page of the module, opened as a click on its navigation node opens it; nullptr when it is not
    // in the navigation or did not open.
    TfrmRegMainPage *openModuleById(int mdId);
    void buildHelpActions(QMenu *help);
    void fillNavBar();
    void showFirstRunNotice();
    void closeQuery();
    void navClick();
    void tabChanged(int index);
    void closeTab(int index);
    void closeAllPages();
    void postToPage(int msg, QAction *button);
    void quickSearch();
    void clearDatabase();
    void backupDatabase();
    void moduleSet();
    void showReportCenter();
    QAction *sysAction(QMenu *menu, const char *name, const QString &caption,
                       const std::function<void()> &work);

    QNetworkAccessManager *m_net = nullptr;
    // Libraries kept loaded while the window lives: insight for each analysis call, the number format.
    QList<void *> m_libraries;
};
