#pragma once

#include "uPurchaseBill.h"
#include "ufrmEdSellBillBase.h"

// The purchase: goods bought of a supplier, its lines typed in or taken from approved inquiries. Approved,
// it books the purchase on the supplier and the book stock (TPurchaseBill) and opens its follow-up bills:
// the payment, the instalment plan and the in-storage bill; it cannot be un-audited while in-storage or
// payment lines settle it. Opened with DetailBillIds (quoted inquiry-line IDs) it starts with those lines.
class MH_EXPORT TfrmEdPurchase : public TfrmEdSellBillBase
{
    Q_OBJECT
public:
    explicit TfrmEdPurchase(QWidget *owner = nullptr);

    std::unique_ptr<TSellBill> CreateSellBill() override;
    void AfterInit() override;
    void SetPrintActions() override;
    void CreateAuditHd() override;
    void SetAuditActions(quint8 state) override;

    // The follow-up bills can be opened exactly while the purchase is approved.
    virtual void UpdateFollowUpActions();

    TPurchaseBill &PurchaseBill() const;

    QAction *actSelAskrate = nullptr;
    QAction *actPayment = nullptr;
    QAction *actInStorage = nullptr;
    QAction *actPaymentIm = nullptr;

    void actInStorageExecute();
    void actPaymentExecute();
    void actPaymentImExecute();
    void actSelAskrateExecute();

private:
    void ImportInquiryLines(const QString &ids);
    // The follow-up bill of ClassName on SheetID: one that Settles the purchase gets its object and topic,
    // the instalment plan the purchase itself. Once it was saved the purchase's row is read again (the bill
    // changed its balances).
    void openFollowUp(const QString &className, const QString &sheetID, bool settles,
                      const QString &settledBillId);
};
