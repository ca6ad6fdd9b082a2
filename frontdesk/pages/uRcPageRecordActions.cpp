/*
 * Adds the extra actions of a record page to its list menu and toolbar and runs them on the
 * selected or current rows. Errors thrown by an action are shown through RunShowingErrors.
 * Visibility comes from ApplyRights and enabling from UpdateActions, so an action is usable only
 * when both allow it. Owner change and sharing each turn a dialog into a TChangeRequest for
 * runRequest, which collects the IDs, runs the change inside RunChange, refreshes the list and
 * reports failures. RunChange and stopClick meet in m_running, the flag that ends a run early.
 * Several other actions call dialogs fetched by name from formbank.dll.
 */
#include "uRcPageRecordActions.h"

#include "IDBExec.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhCkTreeList.h"
#include "TmhGridView.h"
#include "formbank.h"
#include "mhLoader.h"
#include "mhMessage.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "mhOpenDataSet.h"
#include "uChangeUser.h"
#include "uChildRcQuery.h"
#include "uPageMessages.h"
#include "uRcPageActions.h"
#include "uShareUser.h"
#include "ufrmCallOut.h"
#include "ufrmRcPage.h"
#include "ufrmSearchSame.h"
#include "umhFilter.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace
{

// An entry of a dialog's tree goes into a request only when its image index equals this value; any
// other index leaves it out.
constexpr int Ticked = 2;

// The owner passed in is the page, so the action lives as long as the page and can be found among
// its children by object name. The name is read as Latin-1, so keep it plain ASCII.
QAction *action(QObject *owner, const char *name, const QString &caption)
{
    auto *a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

} // namespace

TRcPageRecordActions::TRcPageRecordActions(TfrmRcPage *page)
    : QObject(page), actChangeUser(action(page, "actChangeUser", QStringLiteral("所属人员变更"))),
      actEditCounts(action(page, "actEditCounts", QStringLiteral("批量修改"))),
      actSameRecord(action(page, "actSameRecord", QStringLiteral("记录查重"))),
      actShowBill(action(page, "actShowBill", QStringLiteral("查看单据"))),
      actShare(action(page, "actShare", QStringLiteral("新建数据共享"))),
      actMyTo(action(page, "actMyTo", QStringLiteral("我共享的数据"))),
      actToMy(action(page, "actToMy", QStringLiteral("共享给我的数据"))),
      actExportExcel(action(page, "actExportExcel", QStringLiteral("导出为Excel文档"))),
      actExortMailAdds(action(page, "actExortMailAdds", QStringLiteral("导出邮件列表"))),
      actCallOut(action(page, "actCallOut", QStringLiteral("拨打电话"))),
      actSendSMS(action(page, "actSendSMS", QStringLiteral("发送短信"))),
      actPrintRcList(action(page, "actPrintRcList", QStringLiteral("打印(&P)"))), ShareMenu(new QMenu(page)),
      pnlProcess(new QFrame(page)), ProcessBar(new QProgressBar(pnlProcess)),
      imgClose(new QToolButton(pnlProcess)), m_page(page)
{
    // The list menu: the record actions after delete, the sharing and the tools at the end.
    QMenu *menu = page->pmuMst;
    // Each insert lands directly before actRefashRc, so the order of these calls is the order in
    // the menu: three actions, a separator, then the next two, then refresh. actRefashRc must
    // already be in the menu, because Qt appends at the end when it cannot find the action to
    // insert before.
    menu->insertActions(page->actRefashRc, {actChangeUser, actEditCounts, actSameRecord});
    menu->insertSeparator(page->actRefashRc);
    menu->insertActions(page->actRefashRc, {page->brbtnShowAllRc, actShowBill});
    ShareMenu->setTitle(QStringLiteral("数据共享"));
    ShareMenu->setObjectName(QStringLiteral("ShareMenu"));
    ShareMenu->addActions({actShare, actToMy, actMyTo});
    menu->addMenu(ShareMenu);
    menu->addSeparator();
    menu->addActions({actExportExcel, actExortMailAdds, actCallOut, actSendSMS, actPrintRcList});

    // The toolbar's "数据共享" runs a new sharing; its drop-down holds the three.
    auto *shareButton = new QToolButton(page);
    shareButton->setObjectName(QStringLiteral("btnShare"));
    shareButton->setText(QStringLiteral("数据共享"));
    shareButton->setPopupMode(QToolButton::MenuButtonPopup);
    auto *shareDrop = new QMenu(shareButton);
    shareDrop->addActions({actShare, actMyTo, actToMy});
    shareButton->setMenu(shareDrop);
    // The button has its own enabled state and does not follow actShare. The test keeps a click
    // from starting a share while the action is hidden or disabled.
    connect(shareButton, &QToolButton::clicked, actShare, [this] {
        if (actShare->isVisible() && actShare->isEnabled())
            actShare->trigger();
    });
    page->dxbrRegPage->addWidget(shareButton);

    // The panel is a child of the page, not of the central widget. RunChange disables the central
    // widget, and the close button must still take clicks then.
    pnlProcess->setObjectName(QStringLiteral("pnlProcess"));
    pnlProcess->setFrameShape(QFrame::Box);
    pnlProcess->setAutoFillBackground(true);
    // A range of 0 to 0 makes the bar a busy indicator, since no record count is passed to it.
    ProcessBar->setRange(0, 0);
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->setText(QStringLiteral("×"));
    auto *layout = new QHBoxLayout(pnlProcess);
    layout->addWidget(ProcessBar);
    layout->addWidget(new QLabel(QStringLiteral("正在更改,请稍候..."), pnlProcess));
    layout->addWidget(imgClose);
    pnlProcess->hide();
    connect(imgClose, &QToolButton::clicked, this,
            [this] { RunShowingErrors(m_page, [this] { stopClick(); }); });

    const std::pair<QAction *, void (TRcPageRecordActions::*)()> handlers[] = {
        {actChangeUser, &TRcPageRecordActions::changeUser},
        {actShare, &TRcPageRecordActions::share},
        {actSameRecord, &TRcPageRecordActions::sameRecord},
        {actEditCounts, &TRcPageRecordActions::editCounts},
        {actExportExcel, &TRcPageRecordActions::exportExcel},
        {actExortMailAdds, &TRcPageRecordActions::exportMailAdds},
        {actPrintRcList, &TRcPageRecordActions::printList},
        {actShowBill, &TRcPageRecordActions::showBill},
        {actCallOut, &TRcPageRecordActions::callOut},
        {actSendSMS, &TRcPageRecordActions::sendSms}};
    // The init capture copies the handler into a variable of its own, because a structured binding
    // cannot be captured by name before C++20.
    for (const auto &[a, handler] : handlers)
        connect(a, &QAction::triggered, this, [this, handler = handler] {
            RunShowingErrors(m_page, [this, handler] { (this->*handler)(); });
        });
    // The filter belongs to this lambda and is destroyed when it ends, so ApplyFilter is handed a
    // pointer that is valid during the call only. The view of records shared to the user goes
    // through ShowFilterAsIs instead.
    connect(actMyTo, &QAction::triggered, this, [this] {
        RunShowingErrors(m_page, [this] {
            const std::unique_ptr<TRcFilter> filter =
                MySharedFilter(*m_page->MdSheet, SessionServices()->CurrUser().ID);
            m_page->ApplyFilter(filter.get());
        });
    });
    connect(actToMy, &QAction::triggered, this, [this] {
        RunShowingErrors(m_page, [this] {
            m_page->ShowFilterAsIs(SharedToMeFilter(*m_page->MdSheet, SessionServices()->CurrUser().ID));
        });
    });
}

void TRcPageRecordActions::ApplyRights()
{
    // Only visibility is set here. The duplicate search and the two sharing views have no right of
    // their own and are left as they are.
    const TRcPageActionRights &rights = m_page->ActionRights;
    actExportExcel->setVisible(rights.ExportExcel);
    actEditCounts->setVisible(rights.EditCounts);
    actExortMailAdds->setVisible(rights.ExportMailAdds);
    actPrintRcList->setVisible(rights.PrintRcList);
    actShowBill->setVisible(rights.ShowBill);
    actCallOut->setVisible(rights.CallOut);
    actSendSMS->setVisible(rights.SendSMS);
    actChangeUser->setVisible(rights.ChangeUser);
    actShare->setVisible(rights.Share);
}

void TRcPageRecordActions::UpdateActions(const TRcPageActionEnabled &enabled)
{
    // These four follow the one Edit flag, while SMS and calling have a flag each. The remaining
    // actions are enabled whatever the flags say.
    for (QAction *a : {actEditCounts, actShowBill, actChangeUser, actShare})
        a->setEnabled(enabled.Edit);
    for (QAction *a : {actExportExcel, actExortMailAdds, actPrintRcList, actSameRecord})
        a->setEnabled(true);
    actSendSMS->setEnabled(enabled.SendSMS);
    actCallOut->setEnabled(enabled.CallOut);
    actMyTo->setEnabled(true);
    actToMy->setEnabled(true);
}

// View row numbers are used directly as record numbers of CDSMst, so the grid must show the
// records in data set order. Qt's selectedRows gives only rows selected across all columns and
// promises no order, hence the sort: picking row 5 and then row 2 yields 2, 5. Without a selection
// model the row list stays empty.
QStringList TRcPageRecordActions::SelectedIds(bool deletableOnly) const
{
    QList<int> rows;
    if (const QItemSelectionModel *selection = m_page->gridTvMst->Table()->selectionModel())
        for (const QModelIndex &index : selection->selectedRows())
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    return deletableOnly ? DeletableRowIds(m_page->CDSMst, rows) : RowIds(m_page->CDSMst, rows);
}

void TRcPageRecordActions::DeleteSelected()
{
    if (ShowMsgBox(m_page, QStringLiteral("您确定要删除选中的记录吗"), mkInfo,
                   QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // Only TMhRegError becomes a message here, and the list is then refreshed just as after a
    // success. Any other exception leaves before the refresh and reaches the caller.
    try {
        DeleteRecords(*m_page->MdSheet, SelectedIds(true), true);
    } catch (const TMhRegError &e) {
        ShowMsgBox(m_page, QStringLiteral("所选记录删除失败！\n") + e.Message(), mkInfo);
    }
    m_page->actRefashRcExecute();
}

bool TRcPageRecordActions::RunChange(
    const std::function<bool(const std::function<bool()> &keepGoing)> &change)
{
    // The page is locked for the run because keepGoing processes events: without this the user
    // could start another action or change the selection in the middle of it. Everything switched
    // off here has to be switched on again on both ways out below.
    QWidget *work = m_page->centralWidget();
    m_page->gridTvMst->setUpdatesEnabled(false);
    work->setEnabled(false);
    m_page->dxbrRegPage->setEnabled(false);
    pnlProcess->adjustSize();
    // Centres the panel, so adjustSize has to come first: with a page 1000 wide and a panel 300
    // wide, x becomes 350. raise then puts it above its sibling widgets.
    pnlProcess->move((m_page->width() - pnlProcess->width()) / 2,
                     (m_page->height() - pnlProcess->height()) / 2);
    pnlProcess->raise();
    pnlProcess->show();
    m_running = true;
    bool finished = false;
    try {
        // The change calls this between its steps. processEvents delivers a waiting click on the
        // close button, so stopClick has already run when m_running is read. The less often it is
        // called, the later a stop takes effect and the longer the window stays unpainted.
        finished = change([this] {
            QCoreApplication::processEvents();
            return m_running;
        });
    } catch (...) {
        // The same clean-up as after a normal end, done before rethrowing. Otherwise an error
        // would leave the page disabled and the grid frozen behind the panel.
        m_running = false;
        pnlProcess->hide();
        work->setEnabled(true);
        m_page->dxbrRegPage->setEnabled(true);
        m_page->gridTvMst->setUpdatesEnabled(true);
        throw;
    }
    m_running = false;
    pnlProcess->hide();
    work->setEnabled(true);
    m_page->dxbrRegPage->setEnabled(true);
    m_page->gridTvMst->setUpdatesEnabled(true);
    return finished;
}

// Runs from within the processEvents call of keepGoing, so the change stands still while the
// question is open. "No" lets it go on. "Yes" makes the next result of keepGoing false; nothing
// here takes back changes already made.
void TRcPageRecordActions::stopClick()
{
    if (ShowMsgBox(m_page, QStringLiteral("您确定要终止变更吗？"), mkInfo,
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        m_running = false;
        pnlProcess->hide();
    }
}

void TRcPageRecordActions::ReportFailures(const TRcChangeRun::TResult &result)
{
    // Silent when nothing failed. The error text is put in last, so a "%1" inside it is not
    // mistaken for a placeholder.
    if (!result.Failed.isEmpty())
        ShowMsgBox(m_page,
                   QStringLiteral("%1条记录变更失败：%2").arg(result.Failed.size()).arg(result.FirstError),
                   mkInfo);
}

void TRcPageRecordActions::runRequest(const TChangeRequest &request)
{
    // The IDs are taken before the run, because the refresh afterwards reloads the list they come
    // from. The result lives outside the lambda since RunChange hands back only a bool. A stopped
    // run still refreshes and reports the failures collected so far; an exception skips both.
    const QStringList ids = SelectedIds(false);
    TRcChangeRun::TResult result;
    RunChange([&](const std::function<bool()> &keepGoing) {
        result = TRcChangeRun(*m_page->MdSheet, request).Run(ids, keepGoing);
        return !result.Stopped;
    });
    m_page->actRefashRcExecute();
    ReportFailures(result);
}

void TRcPageRecordActions::changeUser()
{
    TChangeUser dialog(m_page, m_page->MdSheet);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;
    TChangeRequest request;
    request.NewIds = dialog.ChosenUserID;
    request.NewNames = dialog.ChosenUserName;
    request.Reason = dialog.GetReason();
    // The request also carries the organisation of the new owner, looked up by the chosen user ID.
    // If the user is not found, both organisation values stay empty and the change still runs.
    const TClientDataSet org =
        OpenDataSet(*SessionServices()->DbExec(),
                    QStringLiteral("Select OwnerOrgID,OwnerOrgIDValues from s_user  where Id = :ID"),
                    {{QStringLiteral(":ID"), request.NewIds}});
    request.NewOrgID = org.IsEmpty() ? QString() : org.AsString(QStringLiteral("OwnerOrgID"));
    request.NewOrgName = org.IsEmpty() ? QString() : org.AsString(QStringLiteral("OwnerOrgIDValues"));
    // A dialog without a root entry adds no related data. A ticked entry counts only with text in
    // column 2, and its flag is true only when column 1 matches the caption exactly, so changing
    // that caption in the dialog must be matched here.
    for (int i = 0; dialog.RootEntry && i < dialog.RootEntry->childCount(); ++i) {
        QTreeWidgetItem *entry = dialog.RootEntry->child(i);
        if (TmhCkTreeList::ImageIndex(entry) == Ticked && !entry->text(2).isEmpty())
            request.Related << TRelatedChange{entry->text(2),
                                              entry->text(1) == QStringLiteral("所属人员相关资料")};
    }
    runRequest(request);
}

void TRcPageRecordActions::share()
{
    const TClientDataSet &rows = m_page->CDSMst;
    const int current = m_page->gridTvMst->Table()->currentIndex().row();
    // Gives an empty text when the field is absent or no valid row is current. With 20 records,
    // rows 0 to 19 are read and -1 or 20 gives the empty text.
    const auto text = [&](const char *field) {
        const int index = rows.FieldIndex(QString::fromLatin1(field));
        return index < 0 || current < 0 || current >= rows.RecordCount()
                   ? QString()
                   : rows.RowValue(current, index).toString();
    };
    // The dialog starts with the sharing of the current row, but runRequest later works on all
    // selected rows, so the chosen users also go to rows that were shared differently.
    TShareUser dialog(m_page, text("ShareIDs"), text("ShareIDsValues"), *m_page->MdSheet);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;
    TChangeRequest request;
    request.Share = true;
    request.NewIds = dialog.ShareIds;
    request.NewNames = dialog.ShareNames;
    request.Reason = dialog.GetReason();
    for (int i = 0; dialog.RootNode && i < dialog.RootNode->childCount(); ++i) {
        QTreeWidgetItem *node = dialog.RootNode->child(i);
        // Same selection of entries as in changeUser, except that the flag is true when
        // ShareContent returns 0 for the node.
        if (TmhCkTreeList::ImageIndex(node) == Ticked && !node->text(2).isEmpty())
            request.Related << TRelatedChange{node->text(2), dialog.ShareContent(node) == 0};
    }
    runRequest(request);
}

void TRcPageRecordActions::sameRecord()
{
    TfrmSearchSame dialog(m_page, m_page->MdSheet);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;
    // Built only after the dialog is accepted, so cancelling leaves the present list as it is.
    const std::unique_ptr<TRcFilter> filter = DuplicateFilter(*m_page->MdSheet, dialog.Fields);
    m_page->ApplyFilter(filter.get());
}

void TRcPageRecordActions::editCounts()
{
    // Declared outside the block so that the result outlives the library guard. The guard's scope
    // ends before the page reloads its list.
    bool changed = false;
    {
        void *handle = nullptr;
        // The function is found by name, so the compiler cannot compare its signature with the
        // type given here. The two must be changed together. The guard comes after this call
        // because it is built from the handle the call fills.
        const auto edit =
            RequireDllProcAs<TPfrmSmEditCountsRcProc>("formbank.dll", "Pfrm_SmEditCountsRc", handle);
        const TDllHandleGuard guard(handle);
        changed =
            edit(m_page, *m_page->MdSheet, m_page->gridTvMst, m_page->CDSMst, m_page->Query->PageFilter());
    }
    if (changed)
        m_page->ApplyFilter(nullptr);
}

void TRcPageRecordActions::exportExcel()
{
    void *handle = nullptr;
    const auto exportRc = RequireDllProcAs<TPfrmSmExportRcProc>("formbank.dll", "Pfrm_SmExportRc", handle);
    const TDllHandleGuard guard(handle);
    // Unlike editCounts, nothing is returned and the list is not reloaded.
    exportRc(m_page, *m_page->MdSheet, m_page->gridTvMst, m_page->CDSMst, m_page->Query->PageFilter());
}

void TRcPageRecordActions::exportMailAdds()
{
    void *handle = nullptr;
    const auto exportMail =
        RequireDllProcAs<TPfrmSmExportMailAddsProc>("formbank.dll", "Pfrm_SmExportMailAdds", handle);
    const TDllHandleGuard guard(handle);
    exportMail(m_page, *m_page->MdSheet, m_page->gridTvMst, m_page->CDSMst, m_page->Query->PageFilter());
}

void TRcPageRecordActions::printList()
{
    // Login type 1 is turned away with a message before formbank.dll is asked for anything.
    if (SessionServices()->LoginType() == 1) {
        ShowMsgBox(m_page, QStringLiteral("单机版不支持打印功能"), mkInfo);
        return;
    }
    void *handle = nullptr;
    const auto print = RequireDllProcAs<TPfrmSmPrintRcListProc>("formbank.dll", "Pfrm_SmPrintRcList", handle);
    const TDllHandleGuard guard(handle);
    // The grid comes last here, whereas the export calls pass it third.
    print(m_page, *m_page->MdSheet, m_page->CDSMst, m_page->Query->PageFilter(), m_page->gridTvMst);
}

void TRcPageRecordActions::showBill()
{
    const QString sheetId = MasterBillSheetID(*m_page->MdSheet);
    const TClientDataSet &rows = m_page->CDSMst;
    const int current = m_page->gridTvMst->Table()->currentIndex().row();
    const int field = rows.FieldIndex(QStringLiteral("MstBillId"));
    const QString billId = field < 0 || current < 0 || current >= rows.RecordCount()
                               ? QString()
                               : rows.RowValue(current, field).toString();
    // Without a bill sheet, a MstBillId field, a current row or a bill number there is nothing to
    // open, and the action ends without a message.
    if (sheetId.isEmpty() || billId.isEmpty())
        return;
    void *handle = nullptr;
    const auto modify = RequireDllProcAs<TPfrmSmModifyFrmProc>("formbank.dll", "Pfrm_SmModifyFrm", handle);
    const TDllHandleGuard guard(handle);
    modify(m_page, sheetId, billId, nullptr);
}

void TRcPageRecordActions::callOut()
{
    const TClientDataSet &rows = m_page->CDSMst;
    const int current = m_page->gridTvMst->Table()->currentIndex().row();
    // This test also covers the read of the quick query field further down, which checks only the
    // field index and not the row.
    if (current < 0 || current >= rows.RecordCount())
        return;
    TfrmCallOut dialog(m_page);
    // Walks the field definitions of the master table and offers each non-empty value whose FtType
    // is 6, 7 or 8. A missing FtType reads as 0 and is skipped, as is a field the data set does
    // not contain. The dialog opens even if no number was added.
    for (QDomElement e = m_page->MdSheet->MstTbNode.firstChildElement(); !e.isNull();
         e = e.nextSiblingElement()) {
        const int type = e.attribute(QStringLiteral("FtType")).toInt();
        const int field = rows.FieldIndex(e.attribute(QStringLiteral("DBFieldName")));
        if ((type < 6 || type > 8) || field < 0)
            continue;
        const QString number = rows.RowValue(current, field).toString();
        if (!number.isEmpty())
            dialog.AddNumber(e.attribute(QStringLiteral("Caption")), number);
    }
    const int quick = rows.FieldIndex(m_page->QuickQryField);
    dialog.lblCustomer->setText(quick < 0 ? QString() : rows.RowValue(current, quick).toString());
    dialog.CustomerType = m_page->MdSheet->GetCaption();
    ExecModal(&dialog);
}

void TRcPageRecordActions::sendSms()
{
    // Leaves before the SMS module is opened when the page has no mobile field to send to.
    if (m_page->MobileField.isEmpty())
        return;
    const QStringList ids = SelectedIds(false);
    // The main window opens or activates the SMS module (17); its page takes the records as recipients.
    mhSendMessage(m_page->MainHandle, WM_OPEN_MODULE, 17, 0);
    const std::unique_ptr<TRcFilter> filter =
        SmsRecipientsFilter(*m_page->MdSheet, m_page->MobileField, m_page->QuickQryField, ids);
    bool handed = false;
    // Searched only after the open message, so that a page just created by it can be found.
    // Without a main window the list is empty and the user gets the message below.
    for (TfrmRegMainPage *page : m_page->MainHandle ? m_page->MainHandle->findChildren<TfrmRegMainPage *>()
                                                    : QList<TfrmRegMainPage *>()) {
        // There is no break: every open page with this module number gets the same filter object,
        // which stays alive until the function returns.
        if (page->MdID == 17) {
            page->ApplyFilter(filter.get());
            handed = true;
        }
    }
    if (!handed)
        ShowMsgBox(m_page, QStringLiteral("短信群发模块没有打开，短信未能发送"), mkInfo);
}
