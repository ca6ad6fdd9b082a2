#pragma once

#include "mhDataSet.h"
#include "uRcPageQuery.h"
#include "ufrmRegMainPage.h"

#include <QDomDocument>
#include <memory>

class QDockWidget;
class QMenu;
class QSplitter;
class TDataSetModel;
class TmhGridColumn;
class TmhGridView;
class TmhRcPageNav;
class TRcPageRecordActions;
class TGroupPanel;
class TSearchPanel;
class TSortPanel;

// The page that lists the records of one module sheet: a grid of one page of rows with the sheet's (or
// the user's) columns and a "保护" column, the pager, footer totals over every matching record, the quick
// query, the advanced query bar and server-side order on header clicks. Its query state is a
// TRcPageQuery; the count and the totals arrive from a worker, so the first page is shown at once.
// The record actions (delete, share, export ...) hang their actions on the toolbar and pmuMst and read
// ActionRights and RcPageActionEnabled in UpdateActions.
class TfrmRcPage : public TfrmRegMainPage
{
    Q_OBJECT
public:
    explicit TfrmRcPage(QWidget *owner = nullptr);
    ~TfrmRcPage() override;

    QString MobileField;
    QString TableName;
    QDomDocument GridLayout;
    // Null until InitPage.
    std::unique_ptr<TRcPageQuery> Query;
    TClientDataSet AggData;
    TRcPageActionRights ActionRights;

    TmhGridView *gridTvMst;
    TClientDataSet CDSMst;
    TDataSetModel *dsMst;
    TmhRcPageNav *PgRcNavMst;
    QSplitter *splChild;
    QTabWidget *PgChild;
    QMenu *pmuMst;
    QDockWidget *dxdckpnCustom;
    QDockWidget *dxdckpnSort;
    QDockWidget *dxdckpnGroup;
    QAction *actGridSet;
    QAction *actChildPgSet;
    QAction *actShowCustomQry;
    QAction *actShowSortQry;
    QAction *actShowGroupQry;
    // Owner change, sharing, duplicates, export, batch modify, printing, calls and SMS.
    TRcPageRecordActions *RcActions = nullptr;
    // The saved searches, classification and record groups in the three panels, made by InitPage.
    TSearchPanel *SearchPanel = nullptr;
    TSortPanel *SortPanel = nullptr;
    TGroupPanel *GroupPanel = nullptr;

    void PostQueryState() override;
    void ApplyRights() override;
    void InitPage(const QDomElement &moduleNode, QObject *mainHandle) override;
    void ApplyFilter(TFilterBase *filter) override;
    // The list of Filter as it stands, its own rule flag included (ApplyFilter gives a filter the page's).
    void ShowFilterAsIs(std::unique_ptr<TRcFilter> filter);
    void RefreshPage() override;

    virtual void actNewExecute();
    virtual void actEditExecute();
    virtual void actDeleteExecute();
    virtual void actRefashRcExecute();
    virtual void actGridSetExecute();
    // "从属分页设置": the user's child tabs, rebuilt when he stored another choice.
    void actChildPgSetExecute();
    virtual void InitData();
    virtual void SetupGrid();
    virtual void BindActions();
    virtual void UpdateActions();

    // The page whose ApplyFilter the search dialogs run (the one last initialised or activated).
    static TfrmRcPage *CurrentRcPage();

protected:
    void PageActivated() override;
    bool event(QEvent *e) override;
    void QuickQueryClick() override;

private:
    // After every rebuild of the list: page 1 now, the count and the totals when the worker has them.
    void showNewList();
    // Shows Page; with Recount the worker counts and totals the list again.
    void loadPage(int page, bool recount);
    void pageIndexChanged();
    void countsReady(const TRcPageQuery::TCounts &counts);
    void sortRequested(TmhGridColumn *column, EOrderType order);
    void advancedQuery();
    void showPanel(QDockWidget *panel, bool show);
    void setupQueryPanels();
    // A panel shown for the first time, or since a change, fills itself.
    void fillPanel(QDockWidget *panel);
    void blankTotals();
    QString focusedID() const;
    // The list's record follows the grid's focused row, and the visible child tab lists its children.
    void followFocusedRow();

    TRcPageCounter *m_counter;
    int m_shownPage = 0; // the page the grid holds
    bool m_syncingPager = false;
};

// The search dialogs' callback: runs Filter on the current record page; the caller keeps the filter.
void RunFilterOnCurrentPage(quint16 unused, TRcFilter *filter);
