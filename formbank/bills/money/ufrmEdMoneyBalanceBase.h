#pragma once

#include "uMoneyBalanceBill.h"
#include "ufrmEdBillBase.h"

#include <utility>

class QLabel;
class QTreeWidgetItem;
class TmhCkTreeList;
class TmhCurrencyEdit;

// The editor of a money settlement bill: the amount received or paid, the object's prepayment, and a tree
// of the object's approved open orders with their instalment items, where the user ticks or types what the
// bill settles on each. The rules are the bill object's; the form shows it and hands it what is typed.
// The gathering and payment bills derive from it and set its kind.
class MH_EXPORT TfrmEdMoneyBalanceBase : public TfrmEdBillBase
{
    Q_OBJECT
public:
    explicit TfrmEdMoneyBalanceBase(QWidget *owner = nullptr);
    ~TfrmEdMoneyBalanceBase() override;

    // Columns of the settlement tree.
    enum TBalanceColumn : int {
        LstColBillCode = 0,
        LstColMoney,
        LstColBalanceMoney,
        LstColNotBalanceMoney,
        LstColCurrBalanceMoney,
        LstColBillId,
        BalanceColumnCount
    };

    TMoneyBalanceBill &MoneyBill() const;

    std::unique_ptr<TBillObject> CreateBillObject() override;
    void ReadMasterEditors() override;
    void DetailDeleted() override;
    void LoadBillObjInfo(const QString &objectID) override;
    void LoadBalanceItems(const QString &objectID) override;
    void UpdateCaption() override;
    void AfterInit() override;
    void ShowRecord() override;
    void SetAuditActions(quint8 state) override;
    void btnEdtBillObjPropertiesEditValueChanged() override;

    // The total settled now and the boxes of the tree, from the bill.
    void RecalcBalance();

    // --- designed controls ---
    QLabel *lbl13 = nullptr;
    TmhCurrencyEdit *crdtPrepayMoney = nullptr;
    QLabel *lbl11 = nullptr;
    TmhCurrencyEdit *crdtGatheringMoney = nullptr;
    QLabel *lbl12 = nullptr;
    TmhCurrencyEdit *crdtMaxBalaceMoney = nullptr;
    QLabel *lbl14 = nullptr;
    TmhCurrencyEdit *crdtCurrBalace = nullptr;
    QLabel *lbl10 = nullptr;
    TmhCkTreeList *lstBill = nullptr;

    // --- handlers ---
    void crdtGatheringMoneyPropertiesEditValueChanged();
    void lstBillCheckedChange(QTreeWidgetItem *node);
    void LstColCurrBalanceMoneyPropertiesEditValueChanged(QTreeWidgetItem *node);

private:
    // Order and item of a node (item -1 for an order).
    static std::pair<int, int> position(QTreeWidgetItem *node);
    void showTree();
    void showNodes();

    bool m_filling = false;
};
