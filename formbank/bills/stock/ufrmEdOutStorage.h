#pragma once

#include "ufrmEdCountBalanceBase.h"

// The sales out-storage bill: settles the open lines of its customer's approved sales orders and takes the
// real stock out when passed; keeps the consignee (收货人, phone, address). With the system option
// StorCountByOutStorageCtr on, a line above the real stock of its goods and storage is refused when saved
// and again when passed.
class MH_EXPORT TfrmEdOutStorage : public TfrmEdCountBalanceBase
{
    Q_OBJECT
public:
    explicit TfrmEdOutStorage(QWidget *owner = nullptr);
    ~TfrmEdOutStorage() override;

    void AfterInit() override;
    void ShowRecord() override;
    void ReadMasterEditors() override;
    void CreateAuditHd() override;
    void SetAuditActions(quint8 state) override;

    TOutStorageBill &OutBill() const;

    // --- designed controls ---
    QLabel *lblLinkman = nullptr;
    QLineEdit *edtLinkman = nullptr;
    QLabel *lblLinkmanPhone = nullptr;
    QLineEdit *edtLinkmanPhone = nullptr;
    QLabel *lblConsignAdd = nullptr;
    QLineEdit *edtConsignAdd = nullptr;

private:
    void showConsignee();
};
