#pragma once

#include "uDllfrmDlgBase.h"
#include "uExportRc.h"

class QLineEdit;
class QRadioButton;
class QTreeWidgetItem;
class TClientDataSet;
class TMdSheet;
class TRcFilter;
class TmhCkTreeList;
class TmhGridView;

// "导出" + caption: the selected rows, the page shown or every record of a record list, with the fields
// the user ticks, into a spreadsheet file. The sheet, the grid, its dataset and the list's filter are the
// caller's.
class MH_EXPORT TfrmExportRc : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    TfrmExportRc(QWidget *owner, const TMdSheet &sheet, TmhGridView *view, const TClientDataSet &dataSet,
                 const TRcFilter &filter);

    QLineEdit *btnFileName;
    QRadioButton *rbSelRc, *rbCurrPage, *rbAll;
    TmhCkTreeList *cklstField;
    QTreeWidgetItem *RootNode;
    bool Exported = false;

    // The ticked fields in tree order.
    QList<QDomElement> CheckedFields() const;

protected:
    void btnOkBaseClick() override;

private:
    void btnFileNamePropertiesButtonClick();

    const TMdSheet &m_sheet;
    TmhGridView *m_view;
    const TClientDataSet &m_dataSet;
    const TRcFilter &m_filter;
    QList<QDomElement> m_fields;
};
