/*
 * Adds three consignee editors to the settlement form and keeps them in step with the bill. Record
 * data enters the bill through LoadConsignee, showConsignee copies it to the editors, and
 * ReadMasterEditors brings the typed text back, so the bill's three strings are the exchange point
 * between record and screen. The check before an audit pass is extended by chaining a second step
 * behind the handler already set.
 */
#include "ufrmEdOutStorage.h"

#include "uEdFormRegistry.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

MH_REGISTER_EDFORM(TfrmEdOutStorage);

TfrmEdOutStorage::TfrmEdOutStorage(QWidget *owner) : TfrmEdCountBalanceBase(owner)
{
    setObjectName(QStringLiteral("frmEdOutStorage"));
    BillKind = bkOutStorage;
    SetDetailSheet(QStringLiteral("{0707C145-C494-4848-846A-DF0CED7B70EB}"));
    QWidget *p = pgTabBillInfoBase;
    lblLinkman = FieldLabel(p, "lblLinkman", "Linkman");
    edtLinkman = new QLineEdit(p);
    edtLinkman->setObjectName(QStringLiteral("edtLinkman"));
    lblLinkmanPhone = FieldLabel(p, "lblLinkmanPhone", "LinkmanPhone");
    edtLinkmanPhone = new QLineEdit(p);
    edtLinkmanPhone->setObjectName(QStringLiteral("edtLinkmanPhone"));
    lblConsignAdd = FieldLabel(p, "lblConsignAdd", "ConsignAdd");
    edtConsignAdd = new QLineEdit(p);
    edtConsignAdd->setObjectName(QStringLiteral("edtConsignAdd"));
    // Contact and phone share row 0. The address in row 1 spans the three columns right of its
    // label, and columns 1 and 3 take the spare width.
    lytBillFoot->addWidget(lblLinkman, 0, 0);
    lytBillFoot->addWidget(edtLinkman, 0, 1);
    lytBillFoot->addWidget(lblLinkmanPhone, 0, 2);
    lytBillFoot->addWidget(edtLinkmanPhone, 0, 3);
    lytBillFoot->addWidget(lblConsignAdd, 1, 0);
    lytBillFoot->addWidget(edtConsignAdd, 1, 1, 1, 3);
    lytBillFoot->setColumnStretch(1, 1);
    lytBillFoot->setColumnStretch(3, 1);
}

TfrmEdOutStorage::~TfrmEdOutStorage() = default;

TOutStorageBill &TfrmEdOutStorage::OutBill() const
{
    // Kind 6 makes an out-storage bill.
    return static_cast<TOutStorageBill &>(CountBill());
}

// Fills the editors from the bill and completes the labels. A label that still reads its bare
// field name, such as "Linkman", becomes 收货人; one with any other text is left alone, so repeated
// calls do no harm to the sheet's captions.
void TfrmEdOutStorage::showConsignee()
{
    TOutStorageBill &bill = OutBill();
    edtLinkman->setText(bill.Linkman);
    edtLinkmanPhone->setText(bill.LinkmanPhone);
    edtConsignAdd->setText(bill.ConsignAdd);
    // A sheet without these captions keeps the consignee's own.
    for (const auto &[label, field, caption] :
         {std::tuple{lblLinkman, "Linkman", "收货人"}, std::tuple{lblLinkmanPhone, "LinkmanPhone", "收货人电话"},
          std::tuple{lblConsignAdd, "ConsignAdd", "收货地址"}})
        if (label->text() == QLatin1String(field))
            label->setText(QString::fromUtf8(caption));
}

void TfrmEdOutStorage::AfterInit()
{
    TfrmEdCountBalanceBase::AfterInit();
    // A new bill shows the consignee the sales order that opened it passed on.
    if (!RowData.IsEmpty() && RowData.FieldIndex(QStringLiteral("Linkman")) >= 0)
        OutBill().LoadConsignee(RowData);
    // Runs even when no consignee was loaded, because the labels are completed here too.
    showConsignee();
}

void TfrmEdOutStorage::ShowRecord()
{
    TfrmEdCountBalanceBase::ShowRecord();
    // Must precede showConsignee, which reads the bill only and would otherwise show the consignee
    // of the record before.
    OutBill().LoadConsignee(RowData);
    showConsignee();
}

void TfrmEdOutStorage::ReadMasterEditors()
{
    TfrmEdCountBalanceBase::ReadMasterEditors();
    TOutStorageBill &bill = OutBill();
    bill.Linkman = edtLinkman->text();
    bill.LinkmanPhone = edtLinkmanPhone->text();
    bill.ConsignAdd = edtConsignAdd->text();
}

void TfrmEdOutStorage::CreateAuditHd()
{
    TfrmEdCountBalanceBase::CreateAuditHd();
    // Before a pass the bill is checked as a save checks it (the stock too) after the open counts.
    TAuditHdBase::TQueryEvent openCounts = AuditHd->OnBeforePass;
    // The earlier handler is captured as a copy. Calling AuditHd->OnBeforePass from inside the
    // lambda would call the lambda itself.
    AuditHd->OnBeforePass = [this, openCounts](bool &allow) {
        if (openCounts)
            openCounts(allow);
        // A refusal from the open counts stands and ValidateRecord is not run; it decides only
        // while allow is still true.
        if (allow)
            allow = ValidateRecord();
    };
}

void TfrmEdOutStorage::SetAuditActions(quint8 state)
{
    TfrmEdCountBalanceBase::SetAuditActions(state);
    // Read after the base call, so that whatever the base changes for the new state already counts
    // for these editors.
    const bool editable = Editable();
    for (QWidget *w : std::initializer_list<QWidget *>{edtLinkman, edtLinkmanPhone, edtConsignAdd})
        w->setEnabled(editable);
}
