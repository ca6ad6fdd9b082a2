#pragma once

#include "uCountBalanceBill.h"
#include "ufrmEdBillBase.h"

class TCountBalanceGrid;

// The editor of the quantity settlement bills (out-storage against sales orders, in-storage against
// purchases): the bill's object chosen, its open approved order lines fill the grid (only those of
// SettledBillId when an order opened the bill), and per line the user types the count this bill moves or
// ticks "选择" to take the whole open count. Only lines with a count are stored. The rules, the stored
// lines and the audit effects are the TCountBalanceBill's. Not registered: the out- and in-storage bills
// set BillKind (6 or 7) and their detail sheet in their constructors.
class MH_EXPORT TfrmEdCountBalanceBase : public TfrmEdBillBase
{
    Q_OBJECT
public:
    explicit TfrmEdCountBalanceBase(QWidget *owner = nullptr);
    ~TfrmEdCountBalanceBase() override;

    // A TOutStorageBill for kind 6, a TInStorageBill for kind 7, on the order lines they settle.
    std::unique_ptr<TBillObject> CreateBillObject() override;
    TmhGridView *CreateDetailGrid(QWidget *parent) override;
    TClientDataSet &DetailRows() override;
    void LoadBalanceItems(const QString &objectID) override;
    void btnEdtBillObjPropertiesEditValueChanged() override;

    void CreateAuditHd() override;

    TCountBalanceBill &CountBill() const;
    TCountBalanceGrid *CountGrid() const;

    void pmBillBasePopup();

protected:
    // The lines are the order lines: the detail layout has no columns to give them, only the captions.
    void LoadDetailGridColumns() override;
};
