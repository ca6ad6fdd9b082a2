#pragma once

#include "mhExport.h"

#include "mhDataSet.h"
#include "uDllfrmDlgBase.h"
#include "uRltRcList.h"

#include <QDomDocument>
#include <memory>

class QLabel;
class QProgressBar;
class QToolButton;
class TDataSetModel;
class TFilters;
class TMdSheet;
class TQuickSearch;
class TmhGridView;
class TmhRcPageNav;

// "请选择" + the sheet's caption: one record or several of a sheet, from a paged list of those the current
// user may see, within the caller's conditions and one quick search at a time. Several records may be
// picked on several pages: the picked ones are kept by id. After OK read SelectedIDs (one bare id, or
// 'a','b') and SelectedValues (the return field's texts, JoinListValues).
class MH_EXPORT TfrmSelRltRc : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    // Filters may be null; it is copied. A sheet the cache does not have raises.
    TfrmSelRltRc(QWidget *owner, const QString &mdSheetId, const QString &returnFieldName, bool multiSelect,
                 const TFilters *filters);
    ~TfrmSelRltRc() override;

    QString SelectedIDs;
    QString SelectedValues;

    QWidget *pnlSearch = nullptr;
    TQuickSearch *qcksrch1 = nullptr;
    TmhGridView *gridTvRc = nullptr;
    TmhRcPageNav *PgRcNavRc = nullptr;
    QWidget *pnlProcess = nullptr;
    QToolButton *imgClose = nullptr;
    QProgressBar *Pb1 = nullptr;
    QLabel *cxLabel1 = nullptr;

    TClientDataSet CDSRc;
    const TRltRcList &List() const { return *m_list; }

signals:
    // After each picked record was gathered on OK (1-based), while the message queue runs.
    void RecordGathered(int index, int count);

protected:
    void showEvent(QShowEvent *event) override;
    void btnOkBaseClick() override;

private:
    void LoadFirstPage();
    void PgRcNavRcPageIndexChange();
    void qcksrch1Query();
    void imgCloseClick();
    void selectionChanged();
    void showPicked();
    QString rowText(int row, const QString &field) const;

    const TMdSheet &m_sheet;
    const bool m_multiSelect;
    QDomDocument m_layout;
    std::unique_ptr<TRltRcList> m_list;
    TDataSetModel *m_model = nullptr;
    bool m_showingPicked = false;
};
