/*
 * Runs the purchase form: it takes over lines of approved inquiries and opens the bills that
 * follow an approved purchase. Inquiry lines arrive either through the opening values in AfterInit
 * or through the user's selection, and both ways end in ImportInquiryLines. The follow-up actions
 * share openFollowUp, which fills the new bill's starting values and then refreshes this form's
 * row. Rights decide which actions are visible, the audit state which are enabled.
 */
#include "ufrmEdPurchase.h"

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "business.h"
#include "mhMsgBox.h"
#include "uBillLinesGrid.h"
#include "uEdFormRegistry.h"
#include "uEdRecordPost.h"
#include "uOrderForms.h"
#include "umhFilter.h"
#include "umhGlobalRoutines.h"
#include "umhUtils.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>

MH_REGISTER_EDFORM(TfrmEdPurchase);

TfrmEdPurchase::TfrmEdPurchase(QWidget *owner) : TfrmEdSellBillBase(owner)
{
    setObjectName(QStringLiteral("frmEdPurchase"));
    setWindowTitle(QStringLiteral("采购单"));
    BillKind = bkPurchase;
    SetDetailSheet(TPurchaseBill::LineSheetID);
    // Creates an action owned by the form and ties it to a member function. Captions hold Chinese
    // text and are decoded as UTF-8, while the object names are plain Latin.
    const auto action = [this](const char *name, const char *caption, void (TfrmEdPurchase::*run)()) {
        auto *a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
        return a;
    };
    actSelAskrate = action("actSelAskrate", "选择询价单", &TfrmEdPurchase::actSelAskrateExecute);
    actPayment = action("actPayment", "采购付款", &TfrmEdPurchase::actPaymentExecute);
    actInStorage = action("actInStorage", "采购入库", &TfrmEdPurchase::actInStorageExecute);
    actPaymentIm = action("actPaymentIm", "设置分期付款", &TfrmEdPurchase::actPaymentImExecute);
    // Taken before anything is inserted. Each new action goes in front of this same one, so they
    // keep the order of the list, and the separator lands between them and the older entries.
    QAction *first = brsubOp->actions().value(0);
    for (QAction *a : {actSelAskrate, actPayment, actInStorage, actPaymentIm})
        brsubOp->insertAction(first, a);
    brsubOp->insertSeparator(first);
    // Before the spacer that keeps "关闭" at the end.
    QAction *spacer = dxbrTools->actions().at(dxbrTools->actions().size() - 2);
    // The toolbar shows the instalment plan before the payment, unlike the menu.
    for (QAction *a : {actSelAskrate, actPaymentIm, actPayment, actInStorage})
        dxbrTools->insertAction(spacer, a);
}

std::unique_ptr<TSellBill> TfrmEdPurchase::CreateSellBill()
{
    // PurchaseBill casts to this type without a check, so a replacement must still be a
    // TPurchaseBill.
    return std::make_unique<TPurchaseBill>(Sheet, DetailTableName(), DetailLayout(false));
}

TPurchaseBill &TfrmEdPurchase::PurchaseBill() const
{
    // CreateSellBill gives a TPurchaseBill.
    return static_cast<TPurchaseBill &>(SellBill());
}

void TfrmEdPurchase::AfterInit()
{
    TfrmEdSellBillBase::AfterInit();
    // A stored purchase already has its lines, so only a new one takes lines from its opening
    // values.
    if (IsExisting || !InitValues)
        return;
    const TParame *ids = InitValues->FindParam(QStringLiteral("DetailBillIds"));
    if (ids && !ids->Value().toString().isEmpty())
        ImportInquiryLines(ids->Value().toString());
}

void TfrmEdPurchase::ImportInquiryLines(const QString &ids)
{
    // The grid's current line is synchronised before the bill's lines change beneath it, and the
    // sums follow once the new lines are in.
    LinesGrid()->SyncCurrentLine();
    PurchaseBill().ImportOfferLines(*SessionServices()->DbExec(), ids);
    SumDetail();
}

void TfrmEdPurchase::SetPrintActions()
{
    TfrmEdSellBillBase::SetPrintActions();
    // A purchase is bought of suppliers, not customers.
    actCustomerNew->setVisible(false);
    // Points at the static sheet IDs instead of copying them. Each action is shown by the right to
    // the sheet it opens or selects from.
    const std::pair<QAction *, const QString *> rights[] = {
        {actPayment, &TPurchaseBill::PaymentSheetID},
        {actInStorage, &TPurchaseBill::InStorageSheetID},
        {actPaymentIm, &TPurchaseBill::PaymentPlanSheetID},
        {actSelAskrate, &TPurchaseBill::InquirySheetID}};
    for (const auto &[a, sheet] : rights)
        a->setVisible(bs_VerifyOpCtr(SheetModuleNo(*sheet, -1), 1));
}

void TfrmEdPurchase::CreateAuditHd()
{
    // The base must run first, because AuditHd is dereferenced right after it.
    TfrmEdSellBillBase::CreateAuditHd();
    PurchaseBill().AttachOrderAudit(*AuditHd,
                                    [this](const QString &refusal) { ShowMsgBox(this, refusal, mkInfo); });
}

void TfrmEdPurchase::SetAuditActions(quint8 state)
{
    TfrmEdSellBillBase::SetAuditActions(state);
    // Lines can be taken over while the purchase is not submitted or was overruled, that is,
    // before approval is under way or after it was refused.
    actSelAskrate->setEnabled(state == asNotSubmitted || state == asOverruled);
    // Looks at CurrentAuditState and not at the state passed in, so it comes after the base call.
    UpdateFollowUpActions();
}

void TfrmEdPurchase::UpdateFollowUpActions()
{
    const bool approved = CurrentAuditState == asPassed;
    for (QAction *a : {actPayment, actInStorage, actPaymentIm})
        a->setEnabled(approved);
}

void TfrmEdPurchase::actSelAskrateExecute()
{
    RunShowingErrors(this, [this] {
        // Both the shown name and the ID are required: the selection below is filtered by the ID,
        // and without one it would not be tied to a supplier.
        if (btnEdtBillObj->text().trimmed().isEmpty() || Bill().ObjectID().isEmpty()) {
            ShowMsgBox(this, QStringLiteral("请先选择") + lblObjType->text(), mkInfo);
            return;
        }
        TFilters filters(QStringLiteral("s_askrate_detail"));
        filters.AddStrItem(QStringLiteral("MstRcId"), FilterOp::StrEqual, Bill().ObjectID(), FilterRel::And);
        QString passed;
        // The column stores the state as text, so the constant is translated before it goes into
        // the filter.
        AuditStateText(asPassed, passed);
        filters.AddStrItem(QStringLiteral("AuditState"), FilterOp::StrEqual, passed, FilterRel::And);
        QString ids, names;
        // A selection that is cancelled leaves the lines untouched. The IDs have the same form as
        // those in DetailBillIds, since the same import reads them.
        if (SelectRelatedRecords(TPurchaseBill::InquiryLineSheetID, QStringLiteral("GoodsIDValues"), ids,
                                 &filters, true, names))
            ImportInquiryLines(ids);
    });
}

// The flag settles picks the starting values, while settledBillId is handed on separately. The
// payment and the in-storage bill use both; the instalment plan passes false and an empty ID.
void TfrmEdPurchase::openFollowUp(const QString &className, const QString &sheetID, bool settles,
                                  const QString &settledBillId)
{
    RunShowingErrors(this, [&] {
        TParameList values(Sheet->GetDtName());
        if (settles) {
            // From the bill: a purchase saved in this form still holds the row it opened with.
            Bill().AddLineObject(values);
            values.Add(QStringLiteral("Topic"), edtTopic->text());
        } else {
            values.Add(QStringLiteral("ImObjBillID"), RecordID);
        }
        // The row is replaced only when the follow-up bill reports success; otherwise the form
        // keeps the one it holds.
        if (OpenFollowUpBill(this, className, sheetID, values, settledBillId))
            RowData = RecordPost().ReadRow(RecordID);
    });
}

void TfrmEdPurchase::actPaymentExecute()
{
    openFollowUp(QStringLiteral("TfrmEdPayment"), TPurchaseBill::PaymentSheetID, true, RecordID);
}

void TfrmEdPurchase::actPaymentImExecute()
{
    // The plan refers to the purchase through ImObjBillID instead of settling it, so no settled
    // bill is named.
    openFollowUp(QStringLiteral("TfrmEdImPayment"), TPurchaseBill::PaymentPlanSheetID, false, QString());
}

void TfrmEdPurchase::actInStorageExecute()
{
    openFollowUp(QStringLiteral("TfrmEdInStorage"), TPurchaseBill::InStorageSheetID, true, RecordID);
}
