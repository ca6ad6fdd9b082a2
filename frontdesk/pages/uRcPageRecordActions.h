#pragma once

#include "uRcPageActions.h"

#include <QObject>
#include <QStringList>
#include <functional>

class QAction;
class QFrame;
class QMenu;
class QProgressBar;
class QToolButton;
class TfrmRcPage;
struct TRcPageActionEnabled;

// The record actions of a record page beyond new, edit and delete: owner change, sharing and the two sharing
// views, duplicate search, batch modify, export, mail addresses, printing, the master bill, calling and SMS,
// with the progress panel of a change run. It binds the widget-free routines of uRcPageActions to the page's
// list; the dialogs of other libraries are reached by name.
class TRcPageRecordActions : public QObject
{
    Q_OBJECT
public:
    explicit TRcPageRecordActions(TfrmRcPage *page);

    QAction *actChangeUser, *actEditCounts, *actSameRecord, *actShowBill, *actShare, *actMyTo, *actToMy,
        *actExportExcel, *actExortMailAdds, *actCallOut, *actSendSMS, *actPrintRcList;
    QMenu *ShareMenu;
    QFrame *pnlProcess;
    QProgressBar *ProcessBar;
    QToolButton *imgClose;

    void ApplyRights();
    void UpdateActions(const TRcPageActionEnabled &enabled);
    // The page's delete: the deletable rows of the selection, after the question.
    void DeleteSelected();

    // The change run over the selected rows with the progress panel: Change changes one record's worth of
    // rows and keeps going while the panel stays open. Returns false when the user stopped it.
    bool RunChange(const std::function<bool(const std::function<bool()> &keepGoing)> &change);
    // Tells the user which records of a run could not be changed.
    void ReportFailures(const TRcChangeRun::TResult &result);
    // The IDs of the selected rows, all of them or only those that may be deleted.
    QStringList SelectedIds(bool deletableOnly) const;

private:
    void changeUser();
    void share();
    void sameRecord();
    void editCounts();
    void exportExcel();
    void exportMailAdds();
    void printList();
    void showBill();
    void callOut();
    void sendSms();
    void stopClick();
    void runRequest(const TChangeRequest &request);

    TfrmRcPage *m_page;
    bool m_running = false;
};
