/*
 * Shows one module sheet's records page by page. A filter, quick search, advanced query or header
 * click changes Query; showNewList then reads page 1 and has m_counter count and total the list in
 * the background. When countsReady accepts the result, the pager and footer follow, while a page
 * turn reads rows only. The grid row, the current record of CDSMst and the active child tab are
 * kept in step by followFocusedRow. InitPage has to run first, as it makes Query, the columns and
 * the panels.
 */
#include "ufrmRcPage.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TQuickSearch.h"
#include "TmhGridView.h"
#include "TmhRcPageNav.h"
#include "business.h"
#include "formbank.h"
#include "mhDataSetModel.h"
#include "mhLoader.h"
#include "mhMessage.h"
#include "mhMsgBox.h"
#include "mhSqlNames.h"
#include "uGridHd.h"
#include "uPageMessages.h"
#include "uPageRegistry.h"
#include "uRcQueryPanels.h"
#include "uChildTabSheet.h"
#include "uRcPageRecordActions.h"
#include "uShellRoutines.h"
#include "umhFilterFields.h"
#include "umhGlobalRoutines.h"
#include "umhInfo.h"

#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace
{

// Constructed during static initialisation, so the class is registered under its name without any
// call from this code.
TPageRegistration<TfrmRcPage> registration(QStringLiteral("TfrmRcPage"));

// A QPointer turns null when its page is destroyed, so CurrentRcPage returns null and not a
// dangling page after the last one used is closed.
QPointer<TfrmRcPage> g_currentRcPage;

// Delphi colours are 0x00BBGGRR.
QColor delphiColor(int bgr)
{
    // The lowest byte is red and the third is blue. 16766935 is 0xFFD7D7, which gives red 215,
    // green 215, blue 255: a light blue, where reading it as RGB would give a pink.
    return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff);
}

QAction *pageAction(QObject *owner, const char *name, const QString &caption)
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// The bare QWidget only holds the place until setupQueryPanels swaps in the real panel. The dock
// starts hidden, so the page opens with the list alone.
QDockWidget *dockPanel(QMainWindow *page, const char *name, const QString &caption)
{
    auto *panel = new QDockWidget(caption, page);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setWidget(new QWidget(panel));
    page->addDockWidget(Qt::RightDockWidgetArea, panel);
    panel->hide();
    return panel;
}

} // namespace

// Members are initialised in the order the class declares them, not in the order written here.
// CDSMst is declared before dsMst, so the data set already exists when the model takes its
// address; keep that order. The base constructor has already built the toolbars, the tab widget
// and the standard actions that the body extends.
TfrmRcPage::TfrmRcPage(QWidget *owner)
    : TfrmRegMainPage(owner), gridTvMst(new TmhGridView(this)), dsMst(new TDataSetModel(&CDSMst, this)),
      PgRcNavMst(new TmhRcPageNav(this)), splChild(new QSplitter(Qt::Vertical, this)),
      PgChild(new QTabWidget(this)), pmuMst(new QMenu(this)),
      dxdckpnCustom(dockPanel(this, "dxdckpnCustom", QStringLiteral("常用查询"))),
      dxdckpnSort(dockPanel(this, "dxdckpnSort", QStringLiteral("分类"))),
      dxdckpnGroup(dockPanel(this, "dxdckpnGroup", QStringLiteral("分组"))),
      actGridSet(pageAction(this, "actGridSet", QStringLiteral("列表字段设置"))),
      actChildPgSet(pageAction(this, "actChildPgSet", QStringLiteral("从属分页设置"))),
      actShowCustomQry(pageAction(this, "actShowCustomQry", QStringLiteral("常用查询"))),
      actShowSortQry(pageAction(this, "actShowSortQry", QStringLiteral("分类"))),
      actShowGroupQry(pageAction(this, "actShowGroupQry", QStringLiteral("分组"))),
      m_counter(new TRcPageCounter(this))
{
    gridTvMst->setObjectName(QStringLiteral("gridTvMst"));
    PgRcNavMst->setObjectName(QStringLiteral("PgRcNavMst"));
    PgChild->setObjectName(QStringLiteral("PgChild"));
    pmuMst->setObjectName(QStringLiteral("pmuMst"));

    // The grid never edits in place: changes go through the edit dialog of actEditExecute. Several
    // rows can be selected for the actions that work on a selection.
    gridTvMst->SetReadOnly(true);
    gridTvMst->SetMultiSelect(true);
    gridTvMst->SetShowRowNumbers(true);
    gridTvMst->SetDataModel(dsMst);
    QTableView *table = gridTvMst->Table();
    table->verticalHeader()->setFixedWidth(27);
    table->setAlternatingRowColors(true);
    QPalette colours = table->palette();
    colours.setColor(QPalette::Base, delphiColor(15921906)); // first, third ... rows
    colours.setColor(QPalette::AlternateBase, Qt::white);
    colours.setColor(QPalette::Highlight, delphiColor(16766935));
    colours.setColor(QPalette::HighlightedText, Qt::black);
    table->setPalette(colours);
    table->setStyleSheet(
        QStringLiteral("QTableView { gridline-color: %1; }").arg(delphiColor(16768991).name()));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    table->setFont(font);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    mhCtrAdvQuery->SetIsResultQueryVisble(true);

    // The grid and its pager above the child tabs.
    auto *listPanel = new QWidget(splChild);
    auto *listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    listLayout->addWidget(gridTvMst, 1);
    listLayout->addWidget(PgRcNavMst);
    splChild->addWidget(listPanel);
    splChild->addWidget(PgChild);
    PgChild->hide(); // until a child tab is added
    PgFrmBorderBase->addTab(splChild, QString());
    // The tab widget comes from the base class and holds a single tab here, so its bar would offer
    // nothing to choose.
    PgFrmBorderBase->tabBar()->hide();

    // The toolbar row: new, edit, delete | the query tools | the panels.
    QAction *first = dxbrRegPage->actions().value(0);
    // The base constructor added dxBarAdvQuery first, so first is that button, and new, edit,
    // delete and a separator land to the left of the query tools. Actions added later with
    // addAction go to the right end.
    dxbrRegPage->insertActions(first, {actNew, actEdit, actDelete});
    dxbrRegPage->insertSeparator(first);
    brdtmQuery->setFixedWidth(140);
    dxbrRegPage->addSeparator();
    for (QAction *a : {actShowCustomQry, actShowSortQry, actShowGroupQry}) {
        a->setCheckable(true);
        dxbrRegPage->addAction(a);
    }
    pmuMst->addActions({actNew, actEdit, actDelete, actRefashRc});
    pmuMst->addSeparator();
    pmuMst->addActions({actGridSet, actChildPgSet});

    // Handlers that can throw run inside RunShowingErrors, because Qt does not support exceptions
    // leaving a slot and passing through its signal and event code.
    connect(PgRcNavMst, &TmhRcPageNav::OnPageIndexChange, this,
            [this] { RunShowingErrors(this, [this] { pageIndexChanged(); }); });
    connect(gridTvMst, &TmhGridView::SortRequested, this, [this](TmhGridColumn *column, EOrderType order) {
        RunShowingErrors(this, [&] { sortRequested(column, order); });
    });
    connect(m_counter, &TRcPageCounter::CountsReady, this, [this](const TRcPageQuery::TCounts &counts) {
        RunShowingErrors(this, [&] { countsReady(counts); });
    });
    // The worker's exception comes as a pointer and is thrown again here, so it is reported the
    // same way as an error raised in the page itself.
    connect(m_counter, &TRcPageCounter::CountsFailed, this, [this](quint64, std::exception_ptr error) {
        RunShowingErrors(this, [&] { std::rethrow_exception(error); });
    });
    // A double click does no more than the edit button would: without the right to edit, or with
    // edit disabled for the current selection, nothing opens.
    connect(table, &QAbstractItemView::doubleClicked, this, [this] {
        if (actEdit->isVisible() && actEdit->isEnabled())
            actEdit->trigger();
    });
    // The actions are brought up to date before the menu opens, so its entries match the selection
    // at that moment.
    connect(table, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        RunShowingErrors(this, [this] { UpdateActions(); });
        pmuMst->popup(gridTvMst->Table()->viewport()->mapToGlobal(at));
    });
    // Two signals are needed. Selecting more rows changes only which actions are enabled, while
    // moving the current row also moves the data set's record and reloads the child tab.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { RunShowingErrors(this, [this] { UpdateActions(); }); });
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        RunShowingErrors(this, [this] {
            followFocusedRow();
            UpdateActions();
        });
    });
    connect(brbtnShowAllRc, &QAction::triggered, this,
            [this] { RunShowingErrors(this, [this] { ApplyFilter(nullptr); }); });
    connect(brbtnRefash, &QAction::triggered, actRefashRc, &QAction::trigger);
    connect(mhCtrAdvQuery, &TQuickSearch::OnQuery, this,
            [this] { RunShowingErrors(this, [this] { advancedQuery(); }); });
    // The base constructor connected to this signal first, and Qt calls slots in the order of
    // connection. The bar has therefore been shown or hidden by the time PostQueryState looks at
    // it.
    connect(dxBarAdvQuery, &QAction::toggled, this,
            [this] { RunShowingErrors(this, [this] { PostQueryState(); }); });
    const std::pair<QAction *, QDockWidget *> panels[] = {
        {actShowCustomQry, dxdckpnCustom}, {actShowSortQry, dxdckpnSort}, {actShowGroupQry, dxdckpnGroup}};
    for (const auto &[action, panel] : panels) {
        // Action and dock drive each other: the action shows the dock, and the dock's signal sets
        // the action again. This ends by itself, since setChecked emits toggled only when the
        // state really changes.
        connect(action, &QAction::toggled, panel, &QWidget::setVisible);
        connect(panel, &QDockWidget::visibilityChanged, this, [this, action = action, panel = panel] {
            // The signal's own argument is not used, because it is also false when the dock merely
            // lies behind another tab. isHidden tells whether the panel was really closed.
            action->setChecked(!panel->isHidden());
            RunShowingErrors(this, [this, panel = panel] {
                fillPanel(panel);
                PostQueryState();
            });
        });
    }
    RcActions = new TRcPageRecordActions(this);
}

// Members such as CDSMst are destroyed before the base classes delete the child widgets. A
// selection or visibility signal sent during that deletion would otherwise run handlers on a data
// set and a query that are gone.
TfrmRcPage::~TfrmRcPage()
{
    // The children go after this body: what they signal then must not reach the page.
    for (QObject *sender : std::initializer_list<QObject *>{dxdckpnCustom, dxdckpnSort, dxdckpnGroup,
                                                            gridTvMst->Table()->selectionModel()})
        disconnect(sender, nullptr, this, nullptr);
    // The child tabs hold the list, which goes before them.
    ClearChildTabs(PgChild);
}

TfrmRcPage *TfrmRcPage::CurrentRcPage()
{
    return g_currentRcPage;
}

// Runs from the base InitPage, once MdID and MdSheet are set. A page without a sheet gets default
// rights. RcActions comes last because it works from ActionRights, and refresh, which the base
// class hides, is shown on this page.
void TfrmRcPage::ApplyRights()
{
    TfrmRegMainPage::ApplyRights();
    ActionRights = MdSheet ? RcPageActionRights(*MdSheet, MdID, bs_VerifyOpCtr) : TRcPageActionRights();
    MobileField = ActionRights.MobileField;
    actRefashRc->setVisible(true);
    RcActions->ApplyRights();
}

// The order matters. The base call loads MdSheet, Query needs the sheet, the panels need Query for
// its rule flag, and SetupGrid hands Query the totals before InitData starts the first count. Run
// it once per page: BindActions adds its connections again on each call.
void TfrmRcPage::InitPage(const QDomElement &moduleNode, QObject *mainHandle)
{
    TfrmRegMainPage::InitPage(moduleNode, mainHandle);
    // Thrown before Query is made. ApplyFilter, QuickQueryClick and the pager's handler test for a
    // null Query and do nothing in that state.
    if (!MdSheet)
        throw TMhRegError(904, 2,
                          "模块[" + moduleNode.attribute(QStringLiteral("MdCaption")) + "]没有记录表单[" +
                              MdSheetID + "]");
    dxbrRegPage->setVisible(true);
    g_currentRcPage = this;
    // Query is still null here, so if the pager signals a page change while taking the new size,
    // pageIndexChanged ignores it.
    PgRcNavMst->SetPageRcCount(SessionServices()->PageRowCount());
    TableName = MdSheet->GetDtName();
    Query = std::make_unique<TRcPageQuery>(MdSheetID, MdSheet->GetRcIdentifier(), TableName,
                                           MdSheet->GetMdRcQryByRule());
    setupQueryPanels();
    SetupGrid();
    InitData();
    BindActions();
    SetupQuickQuery();
    for (QDockWidget *panel : {dxdckpnCustom, dxdckpnSort, dxdckpnGroup})
        panel->hide();
    UpdateActions();
    PostQueryState();
    BuildChildTabs(PgChild, MdSheetID, &CDSMst, this);
    QVariant cellHeight;
    GetSysSetValue(QStringLiteral("CellHeight"), cellHeight);
    if (cellHeight.toString() == QLatin1String("1"))
        gridTvMst->Table()->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

// The page becomes the current one before the states are posted, so a search dialog used from then
// on filters this page.
void TfrmRcPage::PageActivated()
{
    g_currentRcPage = this;
    TfrmRegMainPage::PageActivated();
}

// Builds the columns from the user's stored layout, or from the sheet's own layout if the user has
// none. It runs again after the column dialog, so everything that depends on column positions has
// to be redone here.
void TfrmRcPage::SetupGrid()
{
    const std::shared_ptr<IAppCache> cache = SessionServices()->AppCache();
    GridLayout = QDomDocument();
    cache->GetUserGridColFmt(MdSheetID, false, GridLayout);
    if (GridLayout.documentElement().isNull())
        cache->GetGridColXml(MdSheetID, false, GridLayout);
    gridTvMst->BeginUpdate();
    TGridHd::BuildColumnsEx(gridTvMst, MdSheet, false, GridLayout);
    TmhGridColumn *protection = gridTvMst->CreateColumn(QStringLiteral("Protected"));
    protection->SetCaption(QStringLiteral("保护"));
    protection->SetWidth(30);
    protection->SetFieldName(QStringLiteral("Protected"));
    protection->SetKind(TGridColKind::Image);
    protection->SetImageItems({{QStringLiteral("1"), style()->standardIcon(QStyle::SP_MessageBoxWarning)}});
    // Moves the column to the front although it was created after the sheet's columns. This shifts
    // the others by one, so it has to happen before the totals below take their column indexes.
    protection->SetIndex(0);
    gridTvMst->EndUpdate();
    // The totals name their columns by index, so they follow every rebuild of the columns.
    if (Query) {
        std::unique_ptr<TRcFilter> totals = TGridHd::BuildAggregateFilter(gridTvMst, MdSheet);
        const bool any = gridTvMst->FooterVisible() && totals->SelectFields().Count() > 0;
        // With the footer hidden or no field to total, the query gets no totals filter and the
        // worker has only the records to count.
        Query->SetAggFilter(any ? std::move(totals) : nullptr);
    }
}

// Goes back to the unfiltered list at page 1. Besides the first load, "显示全部" and a saved new
// record end up here, so a filter in force before is dropped.
void TfrmRcPage::InitData()
{
    Query->ShowAll();
    showNewList();
    UpdateActions();
}

void TfrmRcPage::BindActions()
{
    const auto bind = [this](QAction *action, void (TfrmRcPage::*slot)()) {
        // Calling through the member pointer is still a virtual call, so an override in a derived
        // page runs. The base class also emits triggered directly for main window messages, and
        // that signal reaches the same handler.
        connect(action, &QAction::triggered, this,
                [this, slot] { RunShowingErrors(this, [this, slot] { (this->*slot)(); }); });
    };
    bind(actNew, &TfrmRcPage::actNewExecute);
    bind(actEdit, &TfrmRcPage::actEditExecute);
    bind(actDelete, &TfrmRcPage::actDeleteExecute);
    bind(actRefashRc, &TfrmRcPage::actRefashRcExecute);
    bind(actGridSet, &TfrmRcPage::actGridSetExecute);
    bind(actChildPgSet, &TfrmRcPage::actChildPgSetExecute);
    PostActionState();
}

// Edit and delete share one flag worked out from the row count and the selection; new and refresh
// do not depend on either. A closed data set counts as 0 rows. The state is posted last, so the
// main window gets the result of this call.
void TfrmRcPage::UpdateActions()
{
    const int rows = CDSMst.Active() ? CDSMst.RecordCount() : 0;
    const int selected = gridTvMst->Table()->selectionModel()->selectedRows().size();
    const TRcPageActionEnabled enabled = RcPageActionEnabled(rows, selected);
    actNew->setEnabled(true);
    actEdit->setEnabled(enabled.Edit);
    actDelete->setEnabled(enabled.Edit);
    actRefashRc->setEnabled(true);
    // RcActions stays null until the end of the constructor, and the selection signals are
    // connected before that.
    if (RcActions)
        RcActions->UpdateActions(enabled);
    PostActionState();
}

void TfrmRcPage::PostQueryState()
{
    const int shown = RcPageQueryPanels(BarAdvQuery->isVisible(), !dxdckpnCustom->isHidden(),
                                        !dxdckpnSort->isHidden(), !dxdckpnGroup->isHidden());
    mhPostMessage(MainHandle, WM_PAGE_QUERY_STATE, 15, shown);
}

// A null filter means the whole list. The filter is passed on by reference and stays with the
// caller, unlike in ShowFilterAsIs, which takes ownership.
void TfrmRcPage::ApplyFilter(TFilterBase *filter)
{
    if (!Query)
        return;
    if (!filter) {
        InitData();
        return;
    }
    Query->ApplyFilter(*filter);
    showNewList();
}

void TfrmRcPage::ShowFilterAsIs(std::unique_ptr<TRcFilter> filter)
{
    if (!Query)
        return;
    Query->ShowFilter(std::move(filter));
    showNewList();
}

void TfrmRcPage::RefreshPage()
{
    actRefashRcExecute();
}

// Reads the current page again and recounts, keeping filter, order and page. The old totals stay
// in the footer until the new ones arrive, because only showNewList blanks them.
void TfrmRcPage::actRefashRcExecute()
{
    loadPage(Query->PageIndex(), true);
    UpdateActions();
}

void TfrmRcPage::QuickQueryClick()
{
    if (!Query)
        return;
    // An empty box shows its prompt as a placeholder: that is "显示全部".
    if (brdtmQuery->text().isEmpty()) {
        ApplyFilter(nullptr);
        return;
    }
    Query->QuickSearch(QuickQryField, brdtmQuery->text());
    showNewList();
}

void TfrmRcPage::advancedQuery()
{
    const QDomElement field = mhCtrAdvQuery->GetFieldNode();
    if (field.isNull() || !Query)
        return;
    const int searchType = mhCtrAdvQuery->FilterItemType();
    const int betweenType = mhCtrAdvQuery->BetweenType();
    const int code = mhCtrAdvQuery->GetFilterType();
    const QString text = mhCtrAdvQuery->GetOperatorText();
    const QVariant value1 = mhCtrAdvQuery->GetValue1();
    const QVariant value2 = mhCtrAdvQuery->GetValue2();
    // Query supplies the filter and the callback only adds the condition to it. The lambda
    // captures local variables by reference, so it may be run only during this call and must not
    // be kept.
    Query->AdvancedQuery(mhCtrAdvQuery->IsResultQueryChecked(), [&](TFilterBase &filter) {
        AddFilterItemForField(field, searchType, betweenType, code, text, value1, value2, filter,
                              FilterRel::And);
    });
    showNewList();
}

// The order applies to the whole list and not just the rows in the grid, so the view returns to
// page 1.
void TfrmRcPage::sortRequested(TmhGridColumn *column, EOrderType order)
{
    Query->SortBy(column->FieldName(), order);
    showNewList();
}

// Empties the footer cells that carry a summary, so the totals of the previous list do not stand
// under the new rows while the worker is still counting.
void TfrmRcPage::blankTotals()
{
    TmhGridModel *grid = gridTvMst->GridModel();
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        if (grid->Column(i)->SummaryKind() != TGridSummaryKind::None)
            grid->SetFooterValue(i, QVariant());
    }
}

void TfrmRcPage::showNewList()
{
    AggData.Close();
    blankTotals();
    loadPage(1, true);
}

// Reads a page into the grid and puts the focus on its first row. The count is started only on
// request, because turning a page leaves the number of matching records as it was.
void TfrmRcPage::loadPage(int page, bool recount)
{
    Query->SetPageIndex(page);
    if (recount)
        m_counter->Start(Query->CountJob());
    QItemSelectionModel *selection = gridTvMst->Table()->selectionModel();
    // Blocks the selection signals until the method returns, so clearing, refilling and selecting
    // row 0 do not reload the child tab several times. The two calls at the end do that work once.
    const QSignalBlocker quiet(selection);
    gridTvMst->BeginUpdate();
    try {
        selection->clear();
        CDSMst.SetData(Query->ReadPage());
        // Set only after the read succeeded, so after an error it still names the page whose rows
        // were last loaded.
        m_shownPage = Query->PageIndex();
    } catch (...) {
        // BeginUpdate needs its EndUpdate on the error path too, or the grid would stay in its
        // update state.
        gridTvMst->EndUpdate();
        throw;
    }
    gridTvMst->EndUpdate();
    if (CDSMst.RecordCount() > 0)
        gridTvMst->Table()->selectRow(0);
    followFocusedRow();
    UpdateActions();
}

// Tells a user's page turn from the pager's reaction to countsReady. If page 3 is shown and the
// pager is set to 3, there is nothing to read. If the list has shrunk and the pager goes to 2,
// then 2 differs from 3 and page 2 is loaded.
void TfrmRcPage::pageIndexChanged()
{
    if (!Query || (m_syncingPager && PgRcNavMst->PageIndex() == m_shownPage))
        return;
    // A page change reads that page only; count and totals stay.
    loadPage(PgRcNavMst->PageIndex(), false);
}

void TfrmRcPage::countsReady(const TRcPageQuery::TCounts &counts)
{
    // A count can arrive after the list has changed again. If it carries generation 4 while Query
    // is already at 5, it belongs to an earlier list and is dropped.
    if (counts.Generation != Query->Generation())
        return;
    Query->SetKnownCount(counts);
    AggData.SetData(counts.Totals);
    // Without totals the footer is left as it is, which after showNewList means blank.
    if (AggData.Active())
        SetFooterSummaries(*gridTvMst->GridModel(), AggData);
    // The pager learns the count; the page shown stays unless it no longer exists.
    const int kept = TRcPageQuery::KeptPage(counts.Count, PgRcNavMst->PageRcCount(), m_shownPage);
    // Set only around SetRecordCount and reset on both ways out. Left on, it would make
    // pageIndexChanged skip later signals for the page already shown.
    m_syncingPager = true;
    try {
        PgRcNavMst->SetRecordCount(counts.Count, kept);
    } catch (...) {
        m_syncingPager = false;
        throw;
    }
    m_syncingPager = false;
}

// Grid rows and data set rows have the same index, so the current row is looked up directly. The
// result is empty without a current row, without an ID field, or when the row lies past the end of
// the data; callers take empty as nothing to act on.
QString TfrmRcPage::focusedID() const
{
    const QModelIndex current = gridTvMst->Table()->currentIndex();
    const int id = CDSMst.FieldIndex(QStringLiteral("ID"));
    if (!current.isValid() || id < 0 || current.row() >= CDSMst.RecordCount())
        return QString();
    return CDSMst.RowValue(current.row(), id).toString();
}

// Record numbers start at 1 and grid rows at 0, so row 0 is record 1. The child tab is reloaded
// even without a current row, so it also hears of a list that has become empty.
void TfrmRcPage::followFocusedRow()
{
    const QModelIndex current = gridTvMst->Table()->currentIndex();
    if (current.isValid())
        CDSMst.SetRecNo(current.row() + 1);
    ReloadActiveChildTab(PgChild);
}

void TfrmRcPage::actNewExecute()
{
    TParameList values(TableName);
    values.Add(QStringLiteral("RcRltType"), 2);
    void *handle = nullptr;
    const auto modify = RequireDllProcAs<TPfrmSmModifyFrmProc>("formbank.dll", "Pfrm_SmModifyFrm", handle);
    // The guard holds the library handle until the dialog has returned; modify is code inside that
    // library and must not outlive it.
    const TDllHandleGuard guard(handle);
    if (modify(this, MdSheetID, QString(), &values))
        InitData();
}

void TfrmRcPage::actEditExecute()
{
    const QString id = focusedID();
    if (id.isEmpty())
        return;
    // Noted before the dialog opens, because the saved values are written back to this row
    // afterwards.
    const int row = gridTvMst->Table()->currentIndex().row();
    TParameList values(TableName);
    values.Add(QStringLiteral("RcRltType"), 2);
    {
        void *handle = nullptr;
        const auto modify =
            RequireDllProcAs<TPfrmSmModifyFrmProc>("formbank.dll", "Pfrm_SmModifyFrm", handle);
        const TDllHandleGuard guard(handle);
        if (!modify(this, MdSheetID, id, &values))
            return;
    }
    // The saved row again, in place: the list is not reloaded, so the grid keeps its page.
    TSqlInfo sql("Select * from " + RequireSqlName(TableName) + " where ID = :ID");
    sql.GetParams()->Add(QStringLiteral(":ID"), id);
    QVariant data;
    SessionServices()->DbExec()->OpenQuery(sql, data);
    TClientDataSet saved;
    saved.SetData(data);
    // The record may no longer exist, or the list may have become shorter while the dialog was
    // open; the grid is then left alone.
    if (saved.RecordCount() == 0 || row >= CDSMst.RecordCount())
        return;
    CDSMst.SetRecNo(row + 1);
    try {
        CDSMst.Edit();
        // Copies by field name, not position, as the list's columns can differ from the table's.
        // ID and Serial keep the list's values, and table fields the list lacks are passed over.
        // List fields that the table lacks also stay as they were.
        for (int i = 0; i < saved.FieldCount(); ++i) {
            const QString &name = saved.FieldDef(i).Name;
            if (name.compare(QLatin1String("Serial"), Qt::CaseInsensitive) == 0 ||
                name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 || CDSMst.FieldIndex(name) < 0)
                continue;
            CDSMst.SetFieldValue(name, saved.RowValue(0, i));
        }
        CDSMst.Post();
    } catch (const TMhRegError &) {
        // A row that does not take the saved values keeps the old ones until the next load.
        CDSMst.Cancel();
    }
}

void TfrmRcPage::actDeleteExecute()
{
    RcActions->DeleteSelected();
}

void TfrmRcPage::actGridSetExecute()
{
    const std::shared_ptr<IAppCache> cache = SessionServices()->AppCache();
    QDomDocument sheetLayout, userLayout;
    cache->GetGridColXml(MdSheetID, false, sheetLayout);
    cache->GetUserGridColFmt(MdSheetID, false, userLayout);
    bool changed = false;
    {
        void *handle = nullptr;
        const auto setColumns = RequireDllProcAs<TPfrmSwSetCustomGridColFrmProc>(
            "formbank.dll", "Pfrm_SwSetCustomGridColFrm", handle);
        const TDllHandleGuard guard(handle);
        changed = setColumns(this, gridTvMst, *MdSheet, sheetLayout, userLayout);
    }
    if (!changed)
        return;
    QDomDocument fresh;
    // Has to come before SetupGrid, which asks the cache for the same layout with false. The
    // document received here is not used any further.
    cache->GetUserGridColFmt(MdSheetID, true, fresh);
    SetupGrid();
    // New columns can mean other totals, so the list is read and counted again from page 1.
    showNewList();
}

void TfrmRcPage::actChildPgSetExecute()
{
    const std::shared_ptr<IAppCache> cache = SessionServices()->AppCache();
    QDomDocument setting;
    cache->GetUserChildPg(MdSheetID, false, setting);
    bool changed = false;
    {
        void *handle = nullptr;
        const auto setChildPages = RequireDllProcAs<TPfrmSwSetCustomChildPgFrmProc>(
            "formbank.dll", "Pfrm_SwSetCustomChildPgFrm", handle);
        const TDllHandleGuard guard(handle);
        changed = setChildPages(this, *MdSheet, setting);
    }
    if (!changed)
        return;
    cache->GetUserChildPg(MdSheetID, true, setting);
    BuildChildTabs(PgChild, MdSheetID, &CDSMst, this);
}

// Handles the messages about the query tools, where a WParam of 1 shows the tool and any other
// value hides it. The rest, such as new, edit and delete, goes to the base class.
bool TfrmRcPage::event(QEvent *e)
{
    if (!TMhMessage::IsMhMessage(e))
        return TfrmRegMainPage::event(e);
    const auto *m = static_cast<TMhMessage *>(e);
    switch (m->Msg()) {
    case WM_PAGE_ADVQUERY:
        // The toggled signal does the rest: it shows or hides the bar and posts the new state. If
        // the button is already in the wanted state, no signal follows and nothing is posted.
        dxBarAdvQuery->setChecked(m->WParam() == 1);
        return true;
    case WM_PAGE_CUSTOMSEARCH:
        showPanel(dxdckpnCustom, m->WParam() == 1);
        return true;
    case WM_PAGE_SORT:
        showPanel(dxdckpnSort, m->WParam() == 1);
        return true;
    case WM_PAGE_GROUP:
        showPanel(dxdckpnGroup, m->WParam() == 1);
        return true;
    default:
        return TfrmRegMainPage::event(e);
    }
}

// Raising brings the panel forward when it shares its place with others as tabs. The state is
// posted even if the panel was already as asked, so the sender gets an answer either way.
void TfrmRcPage::showPanel(QDockWidget *panel, bool show)
{
    panel->setVisible(show);
    if (show)
        panel->raise();
    RunShowingErrors(this, [this] { PostQueryState(); });
}

// Needs Query, whose rule flag goes into the shared context. The panels apply their filters
// through the callback, so they end up in this page's ApplyFilter. The group panel gets a function
// and not a list of IDs, so it reads the selection at the time it needs it.
void TfrmRcPage::setupQueryPanels()
{
    TRcPanelContext context{MdSheetID, MdID, MdSheet->GetRcIdentifier(), TableName, Query->RuleFlag(),
                            [this](TFilterBase *filter) { ApplyFilter(filter); }};
    SearchPanel = new TSearchPanel(dxdckpnCustom, context);
    SortPanel = new TSortPanel(dxdckpnSort, context);
    GroupPanel = new TGroupPanel(dxdckpnGroup, context, gridTvMst->Table(), [this] {
        QStringList ids;
        for (const QVariant &id : gridTvMst->SelectedValues(QStringLiteral("ID")))
            ids << id.toString();
        return ids;
    });
    for (const auto &[dock, panel] : {std::pair<QDockWidget *, QWidget *>{dxdckpnCustom, SearchPanel},
                                      {dxdckpnSort, SortPanel},
                                      {dxdckpnGroup, GroupPanel}}) {
        // Removes the empty widget that dockPanel put in, which setWidget would not delete.
        delete dock->widget();
        dock->setWidget(panel);
    }
    actShowCustomQry->setMenu(SearchPanel->dxbrpmnSearch);
}

// Runs on every visibility change of a dock, including hiding, which is sorted out first. The null
// tests cover a dock shown before InitPage has made the panels, and Loaded keeps a filled panel
// from being read again.
void TfrmRcPage::fillPanel(QDockWidget *panel)
{
    if (panel->isHidden())
        return;
    if (panel == dxdckpnCustom && SearchPanel && !SearchPanel->Loaded)
        SearchPanel->Fill();
    else if (panel == dxdckpnSort && SortPanel && !SortPanel->Loaded)
        SortPanel->Fill();
    else if (panel == dxdckpnGroup && GroupPanel && !GroupPanel->Loaded)
        GroupPanel->Load();
}

// Does nothing when no record page is open. A null filter shows the whole list, as in ApplyFilter.
void RunFilterOnCurrentPage(quint16, TRcFilter *filter)
{
    if (TfrmRcPage *page = TfrmRcPage::CurrentRcPage())
        RunShowingErrors(page, [&] { page->ApplyFilter(filter); });
}
