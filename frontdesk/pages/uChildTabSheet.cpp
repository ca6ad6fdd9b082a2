/*
 * Fills a tab widget with child tabs that create their page on first show. BuildChildTabs clears
 * the old tabs, adds the new ones with loading switched off, switches it on and makes sure the
 * first is loaded. Later loads come from showEvent or ReloadActiveChildTab, and both read the
 * shared master list, so the tabs have to go before that list does.
 */
#include "uChildTabSheet.h"

#include "mhMsgBox.h"
#include "ufrmChildRcPage.h"

#include <QTabWidget>
#include <QVBoxLayout>

TmhChildTabSheet::TmhChildTabSheet(const TChildTabInfo &tab, TClientDataSet *masterDataSet,
                                   QWidget *recordPage, QWidget *parent)
    : QWidget(parent), MstMdId(tab.MstMdId), MasterDataSet(masterDataSet), RecordPage(recordPage),
      RltType(tab.RltType), ChildMdId(tab.ChildMdId), DBFieldName(tab.DBFieldName),
      RltDtMappingFtName(tab.RltDtMappingFtName), RltDtMappingValuesFtName(tab.RltDtMappingValuesFtName)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

TmhChildTabSheet::~TmhChildTabSheet() = default;

void TmhChildTabSheet::TabShow()
{
    if (!ChildPage) {
        auto page = std::make_unique<TfrmChildRcPage>(this);
        // ChildPage is set only after Init succeeds. If Init throws, the unique_ptr frees the page
        // and the next show starts afresh.
        page->Init(RecordPage, MstMdId, ChildMdId, DBFieldName, RltDtMappingFtName, RltDtMappingValuesFtName,
                   RltType);
        ChildPage = page.release();
        layout()->addWidget(ChildPage);
    }
    ChildPage->LoadRecords(MasterDataSet);
}

void TmhChildTabSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Loading can throw, and an exception must not leave a Qt event handler.
    if (m_showHandler)
        RunShowingErrors(this, [this] { TabShow(); });
}

void ClearChildTabs(QTabWidget *tabs)
{
    // No tab may load while the old ones go.
    for (int i = 0; i < tabs->count(); ++i) {
        if (auto *sheet = qobject_cast<TmhChildTabSheet *>(tabs->widget(i)))
            sheet->SetShowHandlerEnabled(false);
    }
    while (tabs->count() > 0) {
        QWidget *old = tabs->widget(0);
        // removeTab does not delete the page widget, hence the delete. The remaining tabs move
        // down, so index 0 is always the next one.
        tabs->removeTab(0);
        delete old;
    }
}

bool BuildChildTabs(QTabWidget *tabs, const QString &mdSheetId, TClientDataSet *masterDataSet,
                    QWidget *recordPage)
{
    // Read before anything is cleared, so an exception here leaves the old tabs in place.
    const QList<TChildTabInfo> list = ChildTabsOf(mdSheetId);
    tabs->setUpdatesEnabled(false);
    ClearChildTabs(tabs);
    for (const TChildTabInfo &tab : list) {
        auto *sheet = new TmhChildTabSheet(tab, masterDataSet, recordPage);
        // Adding the first tab to a visible widget can show it at once, which would load it in the
        // middle of the rebuild.
        sheet->SetShowHandlerEnabled(false);
        tabs->addTab(sheet, tab.Caption);
    }
    // The cast holds because ClearChildTabs emptied the widget and only sheets made above were
    // added.
    for (int i = 0; i < tabs->count(); ++i)
        static_cast<TmhChildTabSheet *>(tabs->widget(i))->SetShowHandlerEnabled(true);
    tabs->setUpdatesEnabled(true);
    tabs->setVisible(!list.isEmpty());
    if (list.isEmpty())
        return false;
    tabs->setCurrentIndex(0);
    auto *first = static_cast<TmhChildTabSheet *>(tabs->widget(0));
    // A tab shown already before the rebuild was not shown again, so it is loaded here.
    if (!first->ChildPage)
        RunShowingErrors(first, [first] { first->TabShow(); });
    return true;
}

void ReloadActiveChildTab(QTabWidget *tabs)
{
    auto *sheet = qobject_cast<TmhChildTabSheet *>(tabs->currentWidget());
    // A sheet that is current but not visible is skipped, as showEvent loads it when it appears.
    if (sheet && sheet->ChildPage && sheet->isVisible())
        RunShowingErrors(sheet, [sheet] { sheet->ChildPage->LoadRecords(sheet->MasterDataSet); });
}
