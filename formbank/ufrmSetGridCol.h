#pragma once

#include "uDllfrmDlgBase.h"

#include <QDomDocument>
#include <memory>

class QLabel;
class QTreeWidgetItem;
class TMdSheet;
class TmhCkTreeList;
class TmhGridView;

// "列表字段设置": which fields a record list shows, in which order, how wide and with which footer total.
// Design mode stores the sheet's grid layout, user mode the current user's own column format, limited to
// the fields the sheet's layout offers.
class MH_EXPORT TfrmSetGridCol : public TDllfrmDlgBase
{
    Q_OBJECT
public:
    enum TListColumn {
        LstColCaption = 0,
        LstColDataType,
        LstColWidth,
        LstColAggregate,
        LstColFtName,
        LstColNodeType,
        LstColRltFtName,
        lstColDTName,
        lstColRltMapFtName
    };
    static const QString NoTotalText;

    // Design mode.
    TfrmSetGridCol(QWidget *owner, const QDomDocument &sheetLayout, TMdSheet &sheet, TmhGridView *view);
    // User mode: the user's format (may be none) orders the rows.
    static std::unique_ptr<TfrmSetGridCol> CreateForUser(QWidget *owner, const QDomDocument &userFormat,
                                                         const QDomDocument &sheetLayout, TMdSheet &sheet,
                                                         TmhGridView *view);
    ~TfrmSetGridCol() override;

    TmhCkTreeList *cklstGridCol;
    QLabel *lblHint;
    QPushButton *btnUp;
    QPushButton *btnDown;
    QTreeWidgetItem *RootRow;

    // The ticked rows in order as a "GdCol" document.
    QDomDocument BuildLayout() const;
    // The totals a row's field can have: the five, or the single "cannot" entry.
    static QStringList TotalChoices(int dbDataType);

protected:
    // The dialog with its root row and no field rows yet (the bill detail dialog adds its own).
    TfrmSetGridCol(QWidget *owner, TMdSheet &sheet, TmhGridView *view);
    TMdSheet &Sheet() const { return m_sheet; }
    void btnOkBaseClick() override;

private:
    TfrmSetGridCol(QWidget *owner, const QDomDocument &userFormat, bool userMode,
                   const QDomDocument &sheetLayout, TMdSheet &sheet, TmhGridView *view);
    void AddFieldRows(const QDomElement &parent, int nodeType);
    void AddFieldRow(const QDomElement &field, int nodeType);
    void ApplySavedOrder();
    void MoveFocused(int step);
    bool SaveUserFormat(const QDomDocument &doc);

    TmhGridView *m_view;
    TMdSheet &m_sheet;
    QDomDocument m_sheetLayout;
    QDomDocument m_userFormat;
    bool m_userMode;
};
