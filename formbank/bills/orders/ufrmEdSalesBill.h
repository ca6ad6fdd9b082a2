#pragma once

#include "uSalesOrderBill.h"
#include "ufrmEdSellBillBase.h"

// The sales order: goods sold to a customer, delivered to his address. It takes lines from his approved
// quotations while it may be edited; once approved it opens its follow-up bills (gathering, instalment plan,
// out-storage) and reads its row again after each one saved; its approval books it on the customer, the
// booked stock and the sell plans, and its un-audit is refused while a follow-up bill settles it. The
// rules are the TSalesOrderBill's.
class MH_EXPORT TfrmEdSalseBill : public TfrmEdSellBillBase
{
    Q_OBJECT
public:
    explicit TfrmEdSalseBill(QWidget *owner = nullptr);

    std::unique_ptr<TSellBill> CreateSellBill() override;
    TSalesOrderBill &SalesBill() const;

    // The follow-up bills may be opened exactly while the order is approved.
    virtual void UpdateFollowUpActions();

    void AfterInit() override;
    void ShowRecord() override;
    void ReadMasterEditors() override;
    void SetPrintActions() override;
    void CreateAuditHd() override;
    void SetAuditActions(quint8 state) override;
    void btnEdtBillObjPropertiesEditValueChanged() override;

    // --- designed controls ---
    QLabel *lblConsignAdd = nullptr;
    QLineEdit *edtConsignAdd = nullptr;
    QAction *actSelQuotationBill = nullptr;
    QAction *actGathering = nullptr;
    QAction *actOutStorage = nullptr;
    QAction *actGatheringIm = nullptr;
    QMenu *brsubNew = nullptr;

    // --- handlers ---
    void actGatheringExecute();
    void actGatheringImExecute();
    void actOutStorageExecute();
    void actSelQuotationBillExecute();

private:
    void LoadConsignAdd();
    void ImportQuotationLines(const QString &ids);
    // The initial values of a gathering or out-storage bill: the order's object and topic.
    void followUpValues(TParameList &values) const;
    // Opens a follow-up bill on a new record; when it is saved the order's row is read again.
    void openFollowUp(const QString &className, const QString &sheetID, const TParameList &values,
                      const QString &settledBillId);
};
