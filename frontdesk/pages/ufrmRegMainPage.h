#pragma once

#include <QDomElement>
#include <QMainWindow>
#include <QPointer>

class QAction;
class QLineEdit;
class QTabWidget;
class QToolBar;
class TFilterBase;
class TMdSheet;
class TQuickSearch;

// The base of every module page in a main-window tab. The main window makes a page by its registered class
// name, calls InitPage once, and from then on only exchanges page messages with it: the page posts the
// state of its actions, the main window posts new, edit, delete, refresh and activation.
class TfrmRegMainPage : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmRegMainPage(QWidget *owner = nullptr);
    ~TfrmRegMainPage() override;

    QString QuickQryPrompt;
    QString QuickQryField;
    QDomElement ModuleNode;
    int MdID = -1;
    QString MdSheetID;
    TMdSheet *MdSheet = nullptr;
    QPointer<QObject> MainHandle;

    QAction *actNew;
    QAction *actEdit;
    QAction *actDelete;
    QAction *actRefashRc;
    QToolBar *dxbrRegPage;
    QToolBar *BarAdvQuery;
    QAction *dxBarAdvQuery;
    QLineEdit *brdtmQuery;
    QAction *brbtnShowAllRc;
    QAction *brbtnRefash;
    TQuickSearch *mhCtrAdvQuery;
    QTabWidget *PgFrmBorderBase;

    virtual void PageActivated();
    virtual void PostActionState();
    virtual void PostQueryState();
    virtual void ApplyRights();
    virtual void InitPage(const QDomElement &moduleNode, QObject *mainHandle);
    // A TRcFilter runs that filter, nullptr reloads everything; the base lists nothing.
    virtual void ApplyFilter(TFilterBase *filter);
    virtual void RefreshPage();

    // Pages with a quick query box call it from their InitPage.
    void SetupQuickQuery();

protected:
    bool event(QEvent *e) override;
    // The quick query box's button and Enter; the pages that list records search with it.
    virtual void QuickQueryClick();

private:
    // Runs an action that a page message asks for, when the user still has the right to it.
    void runPageAction(QAction *action, int opCtr);
};
