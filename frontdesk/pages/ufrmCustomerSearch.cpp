/*
 * Adds a claim workflow to the generic record page: a record is applied for, then approved or
 * rejected, and the derived page also releases and converts records. Each menu action goes through
 * RunShowingErrors to a short handler that hands the work to Pool and then reloads the list.
 * UpdateActions enables actions from the focused row, while ApplyRights decides which are visible.
 * Pool exists only once InitPage has run, so the handlers return early without it.
 */
#include "ufrmCustomerSearch.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhGridView.h"
#include "business.h"
#include "mhMsgBox.h"
#include "uCustomerPool.h"
#include "uPageRegistry.h"
#include "uRcPageRecordActions.h"

#include <QAction>
#include <QMenu>
#include <QTableView>

namespace
{

TPageRegistration<TFrmCustomerSearch> searchRegistration(QStringLiteral("TFrmCustomerSearch"));
TPageRegistration<TFrmCustomer> customerRegistration(QStringLiteral("TFrmCustomer"));

QAction *poolAction(QObject *owner, const char *name, const QString &caption)
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

TFrmCustomerSearch::TFrmCustomerSearch(QWidget *owner)
    : TfrmRcPage(owner), ApplyForCustomer(poolAction(this, "ApplyForCustomer", QStringLiteral("申请客户"))),
      ApproveRequisition(poolAction(this, "ApproveRequisition", QStringLiteral("批准申请"))),
      RejectRequisition(poolAction(this, "RejectRequisition", QStringLiteral("驳回")))
{
    // After the separator that follows the record actions.
    const QList<QAction *> items = pmuMst->actions();
    // Looks for the action right after the first separator: with A, separator, B it stops at B. If
    // no separator has a successor, before stays null and Qt appends the new actions at the end of
    // the menu.
    QAction *before = nullptr;
    for (int i = 0; i + 1 < items.size() && !before; ++i)
        if (items.at(i)->isSeparator())
            before = items.at(i + 1);
    pmuMst->insertActions(before, {ApplyForCustomer, ApproveRequisition, RejectRequisition});
    pmuMst->insertSeparator(before);
}

TFrmCustomerSearch::~TFrmCustomerSearch() = default;

void TFrmCustomerSearch::ApplyRights()
{
    TfrmRcPage::ApplyRights();
    const bool approver = MdID >= 0 && bs_VerifyOpCtr(MdID, 15);
    ApproveRequisition->setVisible(approver);
    RejectRequisition->setVisible(approver);
}

void TFrmCustomerSearch::InitPage(const QDomElement &moduleNode, QObject *mainHandle)
{
    TfrmRcPage::InitPage(moduleNode, mainHandle);
    // The base call has to come first, since the pool is built on *MdSheet.
    Pool = std::make_unique<TCustomerPool>(*MdSheet);
}

void TFrmCustomerSearch::BindActions()
{
    TfrmRcPage::BindActions();
    connect(ApplyForCustomer, &QAction::triggered, this,
            [this] { RunShowingErrors(this, [this] { apply(); }); });
    connect(ApproveRequisition, &QAction::triggered, this,
            [this] { RunShowingErrors(this, [this] { decide(true); }); });
    connect(RejectRequisition, &QAction::triggered, this,
            [this] { RunShowingErrors(this, [this] { decide(false); }); });
}

// Uses the grid's current row number directly as a row of CDSMst, so both must keep the same
// order. A closed data set, an unknown field or a row outside 0 to RecordCount() - 1 gives an
// empty string, which a caller can't tell from an empty field.
QString TFrmCustomerSearch::focusedText(const QString &field) const
{
    const int row = gridTvMst->Table()->currentIndex().row();
    const int index = CDSMst.FieldIndex(field);
    return !CDSMst.Active() || index < 0 || row < 0 || row >= CDSMst.RecordCount()
               ? QString()
               : CDSMst.RowValue(row, index).toString();
}

int TFrmCustomerSearch::selectedCount() const
{
    return int(gridTvMst->Table()->selectionModel()->selectedRows().size());
}

void TFrmCustomerSearch::UpdateActions()
{
    TfrmRcPage::UpdateActions();
    const bool edit = actEdit->isEnabled();
    ApplyForCustomer->setEnabled(edit && focusedText(QStringLiteral("OwnerUserID")).isEmpty() &&
                                 focusedText(QStringLiteral("RequisitionUserID")).isEmpty());
    // A decision acts on the focused record alone, so with two rows selected both actions are
    // disabled even if the focused one has an applicant.
    const bool decidable =
        edit && !focusedText(QStringLiteral("RequisitionUserID")).isEmpty() && selectedCount() == 1;
    ApproveRequisition->setEnabled(decidable);
    RejectRequisition->setEnabled(decidable);
}

void TFrmCustomerSearch::apply()
{
    const QString id = focusedText(QStringLiteral("ID"));
    if (id.isEmpty() || !Pool)
        return;
    if (!Pool->Apply(id, SessionServices()->CurrUser()))
        ShowMsgBox(this, QStringLiteral("该客户已有所属人员或已被他人申请"), mkInfo);
    // Reloads after a refusal too, so that the list catches up with the state that blocked the
    // application.
    actRefashRcExecute();
}

void TFrmCustomerSearch::decide(bool approve)
{
    const QString id = focusedText(QStringLiteral("ID"));
    if (id.isEmpty() || !Pool)
        return;
    const TRcChangeRun::TResult result = approve ? Pool->Approve(id) : Pool->Reject(id);
    actRefashRcExecute();
    RcActions->ReportFailures(result);
}

TFrmCustomer::TFrmCustomer(QWidget *owner)
    : TFrmCustomerSearch(owner),
      ReleaseCustomer(poolAction(this, "ReleaseCustomer", QStringLiteral("释放客户"))),
      ConvertToCustomer(poolAction(this, "ConvertToCustomer", QStringLiteral("转为客户")))
{
    const QList<QAction *> items = pmuMst->actions();
    // The base constructor has already put ApplyForCustomer in the menu with ApproveRequisition
    // behind it, so the two new actions land between them.
    const int at = int(items.indexOf(ApplyForCustomer));
    pmuMst->insertActions(items.value(at + 1), {ReleaseCustomer, ConvertToCustomer});
}

void TFrmCustomer::ApplyRights()
{
    TFrmCustomerSearch::ApplyRights();
    ReleaseCustomer->setVisible(MdID >= 0 && bs_VerifyOpCtr(MdID, 16));
    ConvertToCustomer->setVisible(MdID >= 0 && bs_VerifyOpCtr(MdID, 18));
}

void TFrmCustomer::BindActions()
{
    TFrmCustomerSearch::BindActions();
    connect(ReleaseCustomer, &QAction::triggered, this,
            [this] { RunShowingErrors(this, [this] { release(); }); });
    connect(ConvertToCustomer, &QAction::triggered, this,
            [this] { RunShowingErrors(this, [this] { convert(); }); });
}

void TFrmCustomer::UpdateActions()
{
    TFrmCustomerSearch::UpdateActions();
    ReleaseCustomer->setEnabled(actEdit->isEnabled() &&
                                !focusedText(QStringLiteral("OwnerUserID")).isEmpty());
    ConvertToCustomer->setEnabled(actEdit->isEnabled());
}

void TFrmCustomer::release()
{
    if (!Pool)
        return;
    const QStringList ids = RcActions->SelectedIds(false);
    TRcChangeRun::TResult result;
    // The callback fills result by reference and returns false when the run was stopped. keepGoing
    // is handed on to Pool->Release, and the ids are collected before the run starts.
    RcActions->RunChange([&](const std::function<bool()> &keepGoing) {
        result = Pool->Release(ids, keepGoing);
        return !result.Stopped;
    });
    actRefashRcExecute();
    RcActions->ReportFailures(result);
}

void TFrmCustomer::convert()
{
    if (!Pool)
        return;
    Pool->Convert(RcActions->SelectedIds(true));
    actRefashRcExecute();
}
