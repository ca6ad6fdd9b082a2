#pragma once

#include "TmhGridModel.h"
#include "mhExport.h"
#include "umhFilter.h"

#include <QWidget>

class QTableView;
class TmhGridFooter;

// A grid table view: a table over its own TmhGridModel showing the designed columns in their order, a row
// number header ("序号" in its corner), a footer strip with the columns' summaries under it, check-box,
// number and image cells, masked cells, single or multiple row selection. A click on a bound column's
// header does not sort the rows shown: it asks for the data in that order (SortRequested) and shows the
// order asked for, so the page can query the server again.
class MH_EXPORT TmhGridView : public QWidget
{
    Q_OBJECT
public:
    static const QString IndicatorCaption;

    explicit TmhGridView(QWidget *parent = nullptr);
    ~TmhGridView() override;

    QTableView *Table() const { return m_table; }
    TmhGridModel *GridModel() const { return m_grid; }

    void SetDataModel(TDataSetModel *model) { m_grid->SetDataModel(model); }
    TDataSetModel *DataModel() const { return m_grid->DataModel(); }
    TClientDataSet *DataSet() const { return m_grid->DataSet(); }

    TmhGridColumn *CreateColumn(const QString &name = QString()) { return m_grid->CreateColumn(name); }
    void DeleteColumn(TmhGridColumn *column) { m_grid->DeleteColumn(column); }
    void ClearColumns() { m_grid->ClearColumns(); }
    int ColumnCount() const { return m_grid->ColumnCount(); }
    TmhGridColumn *Column(int index) const { return m_grid->Column(index); }
    TmhGridColumn *FindColumnByFieldName(const QString &fieldName) const
    {
        return m_grid->FindColumnByFieldName(fieldName);
    }
    void BeginUpdate() { m_grid->BeginUpdate(); }
    void EndUpdate() { m_grid->EndUpdate(); }

    bool FooterVisible() const { return m_grid->FooterVisible(); }
    void SetFooterVisible(bool visible) { m_grid->SetFooterVisible(visible); }
    QWidget *Footer() const;

    bool ShowRowNumbers() const;
    void SetShowRowNumbers(bool on);
    bool MultiSelect() const;
    void SetMultiSelect(bool on);
    bool ReadOnly() const;
    void SetReadOnly(bool on);

    // Selected rows in ascending order; with nothing selected, the current row when there is one.
    QList<int> SelectedRows() const;
    // The field's values of the selected rows, in that order; raises TMhRegError 904 for a missing field.
    QVariantList SelectedValues(const QString &fieldName) const;

signals:
    void SortRequested(TmhGridColumn *column, EOrderType order);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyColumnLayout();
    void headerClicked(int section);

    TmhGridModel *m_grid;
    QTableView *m_table;
    TmhGridFooter *m_footer;
    bool m_applying = false;
};
