#pragma once

#include "uChildTabList.h"

#include <QPointer>
#include <QWidget>

class QTabWidget;
class TClientDataSet;
class TfrmChildRcPage;

// One child tab of a record page. Its page is made the first time the tab is shown and follows the master
// list's focused row whenever the tab is shown again.
class TmhChildTabSheet : public QWidget
{
    Q_OBJECT
public:
    TmhChildTabSheet(const TChildTabInfo &tab, TClientDataSet *masterDataSet, QWidget *recordPage,
                     QWidget *parent = nullptr);
    ~TmhChildTabSheet() override;

    QString MstMdId;
    TClientDataSet *MasterDataSet; // the record page's list, not owned
    QPointer<QWidget> RecordPage;
    TfrmChildRcPage *ChildPage = nullptr;
    quint8 RltType;
    QString ChildMdId;
    QString DBFieldName;
    QString RltDtMappingFtName;
    QString RltDtMappingValuesFtName;

    // Makes the page when there is none, then loads the children of the focused master row.
    void TabShow();
    // While off, showing the tab loads nothing (the tabs are being rebuilt).
    void SetShowHandlerEnabled(bool on) { m_showHandler = on; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_showHandler = true;
};

// Rebuilds the child tabs of the record page of sheet MdSheetId from the session's relations, the user's
// setting and modules; the tab widget is shown with its first tab loaded, or hidden when there is none.
// True when there is a tab.
bool BuildChildTabs(QTabWidget *tabs, const QString &mdSheetId, TClientDataSet *masterDataSet,
                    QWidget *recordPage);

// Frees every child tab without loading another on the way; before the master list goes.
void ClearChildTabs(QTabWidget *tabs);

// The master list's focused row changed: only the visible tab reloads; the others load when shown.
void ReloadActiveChildTab(QTabWidget *tabs);
