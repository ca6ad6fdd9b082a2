/*
 * Lets the user page through a sheet's records, search them and pick one or several. TRltRcList
 * holds the filter and the picks, while CDSRc holds just the page on show. A new filter is
 * counted, the count goes to the page navigator, and the navigator's page signal loads the rows.
 * In multiple mode grid selection and picks are kept in step both ways: a loaded page selects its
 * picked rows again, and a selection change updates the picks. OK takes its answer from the picks,
 * or from the selected row in single mode.
 */
#include "ufrmSelRltRc.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TQuickSearch.h"
#include "TmhGridView.h"
#include "TmhRcPageNav.h"
#include "mhDataSetModel.h"
#include "mhMsgBox.h"
#include "uGridHd.h"
#include "umhFilter.h"
#include "umhFilterFields.h"
#include "umhGlobalRoutines.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TfrmSelRltRc::TfrmSelRltRc(QWidget *owner, const QString &mdSheetId, const QString &returnFieldName,
                           bool multiSelect, const TFilters *filters)
    : TDllfrmDlgBase(owner), m_sheet(RequireMdSheet(mdSheetId)), m_multiSelect(multiSelect),
      m_list(std::make_unique<TRltRcList>(m_sheet, returnFieldName, filters))
{
    setWindowTitle(QStringLiteral("查询"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(661, 409);
    setMinimumSize(550, 350);
    auto *layout = new QVBoxLayout(pnlCtrBase);
    layout->setContentsMargins(0, 0, 0, 0);
    pnlSearch = new QWidget(pnlCtrBase);
    pnlSearch->setFixedHeight(35);
    auto *searchRow = new QHBoxLayout(pnlSearch);
    searchRow->setContentsMargins(16, 0, 0, 0);
    qcksrch1 = new TQuickSearch(pnlSearch);
    searchRow->addWidget(qcksrch1);
    searchRow->addStretch(1);
    layout->addWidget(pnlSearch);

    gridTvRc = new TmhGridView(pnlCtrBase);
    gridTvRc->SetReadOnly(true);
    gridTvRc->SetMultiSelect(multiSelect);
    // The model is given the address of CDSRc, so a new page is assigned to that same member.
    m_model = new TDataSetModel(&CDSRc, this);
    gridTvRc->SetDataModel(m_model);
    gridTvRc->Table()->setStyleSheet(QStringLiteral(
        "QTableView { gridline-color: #DFDFFF; alternate-background-color: #F2F2F2; background: white;"
        " selection-background-color: #D7D7FF; selection-color: black; }"));
    gridTvRc->Table()->setAlternatingRowColors(true);
    layout->addWidget(gridTvRc, 1);

    PgRcNavRc = new TmhRcPageNav(pnlCtrBase);
    layout->addWidget(PgRcNavRc);

    // Over the list but outside the controls the loop disables: its close image stops the loop.
    pnlProcess = new QWidget(this);
    pnlProcess->setFixedSize(385, 51);
    pnlProcess->setAutoFillBackground(true);
    auto *process = new QHBoxLayout(pnlProcess);
    auto *bar = new QVBoxLayout;
    cxLabel1 = new QLabel(QStringLiteral("请稍候..."), pnlProcess);
    Pb1 = new QProgressBar(pnlProcess);
    Pb1->setTextVisible(false);
    bar->addWidget(cxLabel1);
    bar->addWidget(Pb1);
    process->addLayout(bar, 1);
    imgClose = new QToolButton(pnlProcess);
    imgClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    imgClose->setAutoRaise(true);
    process->addWidget(imgClose, 0, Qt::AlignTop);
    pnlProcess->hide();

    connect(qcksrch1, &TQuickSearch::OnQuery, this,
            [this] { RunShowingErrors(this, [this] { qcksrch1Query(); }); });
    connect(PgRcNavRc, &TmhRcPageNav::OnPageIndexChange, this,
            [this] { RunShowingErrors(this, [this] { PgRcNavRcPageIndexChange(); }); });
    connect(gridTvRc->Table(), &QAbstractItemView::doubleClicked, this,
            [this] { RunShowingErrors(this, [this] { btnOkBaseClick(); }); });
    // A table view gets a new selection model when its model is set, so this connection has to
    // follow SetDataModel.
    connect(gridTvRc->Table()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { RunShowingErrors(this, [this] { selectionChanged(); }); });
    connect(imgClose, &QToolButton::clicked, this, &TfrmSelRltRc::imgCloseClick);

    // m_layout must be read first: both the grid columns and the searchable fields are built from
    // it.
    SessionServices()->AppCache()->GetGridColXml(m_sheet.ID, false, m_layout);
    TGridHd::BuildColumnsEx(gridTvRc, &m_sheet, false, m_layout);
    // Only the list's columns are searched.
    qcksrch1->LoadFields(m_sheet.XmlDoc, m_layout, TGridHd::HiddenPurchaseFields(m_sheet.ID));
    // Comes after the connections, because the rows are read in the navigator's page handler.
    LoadFirstPage();
}

TfrmSelRltRc::~TfrmSelRltRc() = default;

void TfrmSelRltRc::showEvent(QShowEvent *event)
{
    TDllfrmDlgBase::showEvent(event);
    setWindowTitle(QStringLiteral("请选择") + m_sheet.GetCaption());
}

void TfrmSelRltRc::LoadFirstPage()
{
    m_list->NewFilter();
    const int count = m_list->Count();
    // The page size goes in before the record count, so the navigator has it when it is sent to
    // page 1.
    PgRcNavRc->SetPageRcCount(SessionServices()->PageRowCount());
    PgRcNavRc->SetRecordCount(count, 1);
}

void TfrmSelRltRc::PgRcNavRcPageIndexChange()
{
    CDSRc = m_list->Page(PgRcNavRc->PageIndex());
    showPicked();
}

void TfrmSelRltRc::qcksrch1Query()
{
    // Every search starts again from the caller's conditions.
    TRcFilter &filter = m_list->NewFilter();
    // The condition goes straight into the list's own filter, so the count below and the pages
    // that follow use it. Earlier picks stay, even those the search does not find.
    AddFilterItemForField(qcksrch1->GetFieldNode(), qcksrch1->FilterItemType(), qcksrch1->BetweenType(),
                          qcksrch1->GetFilterType(), qcksrch1->GetOperatorText(), qcksrch1->GetValue1(),
                          qcksrch1->GetValue2(), filter, 0);
    PgRcNavRc->SetRecordCount(m_list->Count(), 1);
}

QString TfrmSelRltRc::rowText(int row, const QString &field) const
{
    // A field the page lacks gives an empty text. For ID that means no pick, as SetPicked ignores
    // an empty id.
    const int index = CDSRc.FieldIndex(field);
    return index < 0 ? QString() : TClientDataSet::ValueText(CDSRc.RowValue(row, index));
}

// The flag holds selectionChanged off meanwhile. Without it, clearSelection would report the
// page's rows as unselected and their picks would be dropped before they could be shown.
void TfrmSelRltRc::showPicked()
{
    if (!m_multiSelect)
        return;
    // Rows picked on an earlier visit of this page show as selected again.
    m_showingPicked = true;
    QItemSelectionModel *selection = gridTvRc->Table()->selectionModel();
    selection->clearSelection();
    // The rows are collected first and selected in one call, so the view is updated once and not
    // row by row.
    QItemSelection picked;
    const int columns = gridTvRc->Table()->model()->columnCount();
    for (int row = 0; row < CDSRc.RecordCount(); ++row)
        if (m_list->IsPicked(rowText(row, QStringLiteral("ID"))))
            picked.select(gridTvRc->Table()->model()->index(row, 0),
                          gridTvRc->Table()->model()->index(row, qMax(0, columns - 1)));
    selection->select(picked, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_showingPicked = false;
}

void TfrmSelRltRc::selectionChanged()
{
    if (!m_multiSelect || m_showingPicked)
        return;
    const QItemSelectionModel *selection = gridTvRc->Table()->selectionModel();
    // The whole page is compared, so one pass handles both new and removed picks. Picks on other
    // pages are not touched: with two on page 1 and one on page 2, clearing page 2 leaves two.
    for (int row = 0; row < CDSRc.RecordCount(); ++row)
        m_list->SetPicked(rowText(row, QStringLiteral("ID")), rowText(row, m_list->ReturnField()),
                          selection->isRowSelected(row));
}

void TfrmSelRltRc::btnOkBaseClick()
{
    SelectedIDs.clear();
    SelectedValues.clear();
    // A return field the list does not have is an error, not an empty value.
    if (CDSRc.Active() && CDSRc.FieldIndex(m_list->ReturnField()) < 0)
        CDSRc.FieldValue(m_list->ReturnField());
    if (m_multiSelect) {
        // Taken once before the loop; the controls that could change the picks are disabled while
        // it runs.
        const int count = int(m_list->Picked().size());
        int gathered = 0;
        gridTvRc->BeginUpdate();
        // processEvents below lets user input through, so paging, selecting or pressing OK again
        // must be impossible until the loop ends.
        pnlCtrBase->setEnabled(false);
        pnlBtnBase->setEnabled(false);
        const QPoint centre = gridTvRc->mapTo(this, gridTvRc->rect().center());
        pnlProcess->move(centre - QPoint(pnlProcess->width() / 2, pnlProcess->height() / 2));
        pnlProcess->show();
        pnlProcess->raise();
        // Equal ends make the bar show a busy state; the progress itself is told by the label.
        Pb1->setRange(0, 0);
        // Hiding pnlProcess is the stop signal. With five picks and the panel closed while i is 3,
        // gathered stays 3, the test fails at 4, and the first three picks become the answer.
        for (int i = 1; i <= count && pnlProcess->isVisible(); ++i) {
            gathered = i;
            cxLabel1->setText(QStringLiteral("正在选择第%1/%2条记录").arg(i).arg(count));
            emit RecordGathered(i, count);
            QApplication::processEvents();
        }
        Pb1->setRange(0, 1);
        pnlProcess->hide();
        pnlCtrBase->setEnabled(true);
        pnlBtnBase->setEnabled(true);
        gridTvRc->EndUpdate();
        m_list->PickedResult(gathered, SelectedIDs, SelectedValues);
    } else {
        const QList<int> rows = gridTvRc->SelectedRows();
        // The row is checked against the loaded page before it is read; without a valid row both
        // answers stay empty.
        if (!rows.isEmpty() && rows.first() < CDSRc.RecordCount()) {
            SelectedIDs = rowText(rows.first(), QStringLiteral("ID"));
            SelectedValues = rowText(rows.first(), m_list->ReturnField());
        }
    }
    // With nothing picked the dialog stays open, so an accepted dialog has at least one id.
    if (SelectedIDs.isEmpty()) {
        ShowMsgBox(this, QStringLiteral("请选择记录或退出"), mkInfo);
        return;
    }
    accept();
}

void TfrmSelRltRc::imgCloseClick()
{
    // The loop in btnOkBaseClick sees the hidden panel at its next test and ends there.
    pnlProcess->hide();
    Pb1->setRange(0, 1);
}
