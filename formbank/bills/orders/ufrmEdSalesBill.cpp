/*
 * Runs the sales order form: it adds the delivery address to the shared form, takes over lines of
 * approved quotations and opens the bills that follow an approved order. The address is loaded
 * from the customer when the object changes, can be edited, and goes into the bill through
 * ReadMasterEditors. Quotation lines come from the opening values or from the user's selection and
 * pass through ImportQuotationLines. The follow-up actions prepare their own starting values and
 * share openFollowUp, which reads the order's row again afterwards.
 */
#include "ufrmEdSalesBill.h"

#include "IDBExec.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "business.h"
#include "mhMsgBox.h"
#include "mhOpenDataSet.h"
#include "uEdFormRegistry.h"
#include "uOrderForms.h"
#include "umhFilter.h"
#include "umhGlobalRoutines.h"
#include "umhUtils.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

MH_REGISTER_EDFORM(TfrmEdSalseBill);

TfrmEdSalseBill::TfrmEdSalseBill(QWidget *owner) : TfrmEdSellBillBase(owner)
{
    setObjectName(QStringLiteral("frmEdSalseBill"));
    setWindowTitle(QStringLiteral("销售单"));
    BillKind = bkSalesOrder;
    SetDetailSheet(TSalesOrderBill::LineSheetID);

    lblConsignAdd = FieldLabel(pgTabBillInfoBase, "lblConsignAdd", "ConsignAdd");
    edtConsignAdd = new QLineEdit(pgTabBillInfoBase);
    edtConsignAdd->setObjectName(QStringLiteral("edtConsignAdd"));
    // Read once before anything is added, because adding the label makes the row count grow and
    // the editor would land one row lower. The editor takes the columns beside the label: in a
    // layout of four it covers the last three.
    const int row = lytBillMaster->rowCount();
    lytBillMaster->addWidget(lblConsignAdd, row, 0);
    lytBillMaster->addWidget(edtConsignAdd, row, 1, 1, lytBillMaster->columnCount() - 1);

    // Creates an action owned by the form and connected to the given member function, so the ones
    // below differ just in name, caption and method.
    const auto action = [this](const char *name, const char *caption, void (TfrmEdSalseBill::*run)()) {
        auto *a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
        return a;
    };
    actSelQuotationBill =
        action("actSelQuotationBill", "选择报价单", &TfrmEdSalseBill::actSelQuotationBillExecute);
    actGathering = action("actGathering", "收款", &TfrmEdSalseBill::actGatheringExecute);
    actOutStorage = action("actOutStorage", "销售出库", &TfrmEdSalseBill::actOutStorageExecute);
    actGatheringIm = action("actGatheringIm", "设置分期收款", &TfrmEdSalseBill::actGatheringImExecute);
    // Before the spacer that keeps "关闭" at the end.
    QAction *spacer = dxbrTools->actions().at(dxbrTools->actions().size() - 2);
    for (QAction *a : {actSelQuotationBill, actGatheringIm, actGathering, actOutStorage})
        dxbrTools->insertAction(spacer, a);
    // The base's entries are dropped before the order's own are added. The menu lists the payment
    // first among the follow-up bills, the toolbar the instalment plan.
    brsubOp->clear();
    for (QAction *a : {actSelQuotationBill, actGathering, actOutStorage, actGatheringIm})
        brsubOp->addAction(a);
    brsubNew = dxbrmngr1->addMenu(QStringLiteral("快速新增(&N)"));
    brsubNew->setObjectName(QStringLiteral("brsubNew"));
    brsubNew->addAction(actCustomerNew);
    brsubNew->addAction(actGoodsNew);
}

std::unique_ptr<TSellBill> TfrmEdSalseBill::CreateSellBill()
{
    // SalesBill relies on this type for its unchecked cast, so a replacement must derive from
    // TSalesOrderBill.
    return std::make_unique<TSalesOrderBill>(Sheet, DetailTableName(), DetailLayout(false));
}

TSalesOrderBill &TfrmEdSalseBill::SalesBill() const
{
    // CreateSellBill gives a TSalesOrderBill.
    return static_cast<TSalesOrderBill &>(SellBill());
}

void TfrmEdSalseBill::UpdateFollowUpActions()
{
    // Read from the form's current state, so the method can be called without a state at hand.
    const bool approved = CurrentAuditState == asPassed;
    for (QAction *a : {actGathering, actOutStorage, actGatheringIm})
        a->setEnabled(approved);
}

void TfrmEdSalseBill::AfterInit()
{
    TfrmEdSellBillBase::AfterInit();
    // Opening values may be missing altogether, or lack this entry, or hold it empty; in these
    // cases no lines are imported.
    const TParame *ids = InitValues ? InitValues->FindParam(QStringLiteral("DetailBillIds")) : nullptr;
    if (ids && !ids->Value().toString().isEmpty())
        ImportQuotationLines(ids->Value().toString());
    if (!btnEdtBillObj->text().trimmed().isEmpty())
        LoadConsignAdd();
}

void TfrmEdSalseBill::ShowRecord()
{
    TfrmEdSellBillBase::ShowRecord();
    // The stored address, not the customer's present one (the linkman is the base's).
    LoadConsignAdd();
    edtConsignAdd->setText(RowData.AsString(QStringLiteral("ConsignAdd")));
}

// From here the address reaches both the order's row and its lines, because CollectMasterValues
// and NewDetailInfo read it from the bill and not from the editor.
void TfrmEdSalseBill::ReadMasterEditors()
{
    TfrmEdSellBillBase::ReadMasterEditors();
    SalesBill().ConsignAdd = edtConsignAdd->text();
}

void TfrmEdSalseBill::btnEdtBillObjPropertiesEditValueChanged()
{
    TfrmEdSellBillBase::btnEdtBillObjPropertiesEditValueChanged();
    // Comes after the base's handling because the address is looked up by the bill's ObjectID. It
    // replaces whatever address was typed for the previous object.
    LoadConsignAdd();
}

void TfrmEdSalseBill::LoadConsignAdd()
{
    // With the object's name cleared the address is emptied as well, without asking the database,
    // whatever ID the bill may still hold.
    const bool chosen = !btnEdtBillObj->text().trimmed().isEmpty();
    edtConsignAdd->setText(
        chosen ? TSalesOrderBill::CustomerConsignAdd(*SessionServices()->DbExec(), Bill().ObjectID())
               : QString());
}

void TfrmEdSalseBill::SetPrintActions()
{
    TfrmEdSellBillBase::SetPrintActions();
    const std::pair<QAction *, const QString *> followUps[] = {
        {actGathering, &TSalesOrderBill::GatheringSheetID},
        {actOutStorage, &TSalesOrderBill::OutStorageSheetID},
        {actGatheringIm, &TSalesOrderBill::GatheringPlanSheetID},
        {actSelQuotationBill, &TSalesOrderBill::QuotationSheetID}};
    // An action stays hidden without the right to the sheet it leads to, even on an approved order
    // where it would be enabled.
    for (const auto &[a, sheet] : followUps)
        a->setVisible(bs_VerifyOpCtr(SheetModuleNo(*sheet, -1), 1));
}

void TfrmEdSalseBill::CreateAuditHd()
{
    // AuditHd is used in the next statement, so the base has to go first. The callback lets the
    // bill, which has no widgets, show its refusals in a message box over this form.
    TfrmEdSellBillBase::CreateAuditHd();
    SalesBill().AttachOrderAudit(*AuditHd,
                                 [this](const QString &refusal) { ShowMsgBox(this, refusal, mkInfo); });
}

void TfrmEdSalseBill::SetAuditActions(quint8 state)
{
    TfrmEdSellBillBase::SetAuditActions(state);
    // Quotation lines can be added while the order is not submitted or was overruled; the
    // follow-up actions need the opposite, an approved order.
    actSelQuotationBill->setEnabled(state == asNotSubmitted || state == asOverruled);
    edtConsignAdd->setEnabled(Editable());
    UpdateFollowUpActions();
}

void TfrmEdSalseBill::actSelQuotationBillExecute()
{
    RunShowingErrors(this, [this] {
        // The name and the ID must both be present, because the quotation lines offered are
        // narrowed to this customer by ID.
        if (btnEdtBillObj->text().trimmed().isEmpty() || Bill().ObjectID().isEmpty()) {
            ShowMsgBox(this, QStringLiteral("请先选择客户"), mkInfo);
            return;
        }
        TFilters filters(QStringLiteral("s_quotation_detail"));
        filters.AddStrItem(QStringLiteral("MstRcId"), FilterOp::StrEqual, Bill().ObjectID(), FilterRel::And);
        QString passed;
        // The filter compares with the stored text of the state, so the constant is turned into
        // that text first.
        AuditStateText(asPassed, passed);
        filters.AddStrItem(QStringLiteral("AuditState"), FilterOp::StrEqual, passed, FilterRel::And);
        QString ids, names;
        // Lines are imported only if the selection was confirmed. The filter limits it to approved
        // quotation lines of the order's customer.
        if (SelectRelatedRecords(TSalesOrderBill::QuotationLineSheetID, QStringLiteral("GoodsIDValues"), ids,
                                 &filters, true, names))
            ImportQuotationLines(ids);
    });
}

void TfrmEdSalseBill::ImportQuotationLines(const QString &ids)
{
    SalesBill().ImportOfferLines(*SessionServices()->DbExec(), ids);
    // The order's sums have to be taken again once the imported lines are among the others.
    SumDetail();
}

void TfrmEdSalseBill::openFollowUp(const QString &className, const QString &sheetID,
                                   const TParameList &values, const QString &settledBillId)
{
    RunShowingErrors(this, [&] {
        // When the follow-up bill is not completed, the row in hand is left as it is and nothing
        // is read.
        if (!OpenFollowUpBill(this, className, sheetID, values, settledBillId))
            return;
        // The follow-up bill changed the order's balances: a later save must not write the old ones.
        RowData = OpenDataSet(*SessionServices()->DbExec(),
                              QStringLiteral("Select * from %1 where Id = :ID").arg(Sheet->GetDtName()),
                              {{QStringLiteral(":ID"), RecordID}});
    });
}

// Shared by the payment and the out-storage bill, which settle the order. The instalment plan does
// without it and receives the order's ID instead.
void TfrmEdSalseBill::followUpValues(TParameList &values) const
{
    // From the bill: a form that saved the order itself holds the row it read before.
    Bill().AddLineObject(values);
    values.Add(QStringLiteral("Topic"), edtTopic->text());
}

void TfrmEdSalseBill::actGatheringExecute()
{
    TParameList values(Sheet->GetDtName());
    followUpValues(values);
    openFollowUp(QStringLiteral("TfrmEdGathering"), TSalesOrderBill::GatheringSheetID, values, RecordID);
}

void TfrmEdSalseBill::actGatheringImExecute()
{
    TParameList values(Sheet->GetDtName());
    // The plan finds its order through this value, the same column that SalesOrderKind names for
    // the check against withdrawing an approval. The settled bill stays empty, because a plan
    // divides the amount and settles nothing.
    values.Add(QStringLiteral("ImObjBillID"), RecordID);
    openFollowUp(QStringLiteral("TfrmEdImGathering"), TSalesOrderBill::GatheringPlanSheetID, values,
                 QString());
}

void TfrmEdSalseBill::actOutStorageExecute()
{
    TParameList values(Sheet->GetDtName());
    followUpValues(values);
    // Goods leaving the storage need a contact and a destination, so these are passed along with
    // the common values. They are taken from the editors as they stand on the form.
    values.Add(QStringLiteral("Linkman"), cbbLinkman->currentText());
    values.Add(QStringLiteral("LinkmanPhone"), edtLinkmanPhone->text());
    values.Add(QStringLiteral("ConsignAdd"), edtConsignAdd->text());
    openFollowUp(QStringLiteral("TfrmEdOutStorage"), TSalesOrderBill::OutStorageSheetID, values, RecordID);
}
