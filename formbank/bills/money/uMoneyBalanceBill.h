#pragma once

#include "mhCurrency.h"
#include "uBillObject.h"

#include <QList>
#include <QString>

class IDBExec;
class TClientDataSet;
class TFilters;

// What differs between the gathering bill (money received from a customer-like object) and the payment
// bill (money paid to a supplier-like object).
struct TMoneyBalanceKind {
    quint8 BillKind;
    QString MasterSheetID;
    QString DetailSheetID; // settlement rows against orders
    QString OrderSheetID;
    QString OrderTable;    // the orders the audit updates
    QString ItemTable;     // instalment items of the orders
    QString SettleTable;   // settlement rows against instalment items
    QString PrepayCaption; // "预收款余额：" / "预付款余额："
    QString BillsCaption;  // "收款核销单据：" / "付款核销单据："
};
// The kind of bkGathering or bkPayment; raises TMhRegError 904 for another bill kind.
MH_EXPORT const TMoneyBalanceKind &MoneyBalanceKindOf(quint8 billKind);

// One node of the settlement tree: an order, or one of its instalment items.
struct TBalanceNode {
    QString ID;
    QString Code;       // the order's Code, the item's ImName
    TCurrency Money;    // amount
    TCurrency Balanced; // settled before
    TCurrency Open;     // still open
    TCurrency Now;      // settled by this bill
    quint8 Check = 1;   // 1 unchecked, 2 checked (all that is open), 3 grey (part of it)
};
struct TBalanceOrder : TBalanceNode {
    QList<TBalanceNode> Items; // in ImNo order
};

// A money settlement bill without widgets: the bill amount, the object's prepayment, the tree of the
// object's approved open orders and their instalment items with what this bill settles on each, the
// checks of a save, the settlement rows a save writes, and what a pass and an un-audit move: the object's
// totals, the gathering plans, the orders and the items, in the audit step's transaction.
class MH_EXPORT TMoneyBalanceBill : public TBillObject
{
public:
    TMoneyBalanceBill(quint8 billKind, const TMdSheet *sheet);

    const TMoneyBalanceKind &Kind() const { return m_kind; }

    // When set (a bill opened from an order), only that order is offered.
    QString SettledBillId;

    // The bill amount.
    TCurrency Amount;
    // The object's prepayment balance (without this bill's own margin once it is approved).
    TCurrency Prepay() const { return m_prepay; }
    // What the bill may settle: amount and prepayment.
    TCurrency MaxBalance() const { return Amount + m_prepay; }
    // What the bill settles on orders now.
    TCurrency CurrBalance() const { return m_currBalance; }
    // The part of the amount that becomes prepayment.
    TCurrency Margin() const { return Amount - m_currBalance; }

    // The prepayment balance of the chosen object (0 without one).
    void LoadPrepay(IDBExec &exec);
    // The tree for the chosen object and the bill RecordID (empty for a new bill). While the bill is
    // submitted or approved only the orders it settles are listed; an approved bill shows the orders and
    // items as they stood before it. Closed items are offered only where this bill settles them.
    void LoadBalanceItems(IDBExec &exec, const QString &recordID);
    // A stored bill: its master values, prepayment and tree, as the form shows it again.
    void LoadStored(IDBExec &exec, const TClientDataSet &row, const QString &recordID);
    // The stored amount, and for an approved bill the prepayment without its own margin (once the master,
    // prepayment and tree are loaded).
    void TakeStoredAmounts(const TClientDataSet &row);

    const QList<TBalanceOrder> &Orders() const { return m_orders; }
    // Item -1 names the order itself.
    const TBalanceNode &Node(int order, int item) const;

    // The user typed what the node settles now: more than is open is refused (the node then settles 0);
    // an order spreads it over its items, an item sums into its order.
    bool SetNow(int order, int item, const TCurrency &amount, QString &refusal);
    // A click on the node's box: checked settles all that is open, unchecked nothing; an order's items
    // follow it.
    void SetChecked(int order, int item, bool checked);
    void SpreadBalance(int order, int item);
    // The total settled now and every node's check state.
    void RecalcBalance();

    bool Validate(const TBillAsk &ask, QString &refusal) const override;
    void CollectMasterValues(TParameList &values) const override;
    // The settlement rows: the stored ones deleted, one row per order and per item settled now.
    void QueuePosts(TNUDInfoList &posts, const QString &recordID, bool isNew) override;
    // Read from the stored bill and its settlement rows; an order or item with less open than the bill
    // settles refuses the pass.
    void QueuePassEffects(TNUDInfoList &posts, const QString &recordID) override;
    void QueueUnauditEffects(TNUDInfoList &posts, const QString &recordID) override;

    // The gathering plans a bill counts towards: approved, for the bill's object (or any object), its
    // owner user or department among the plan's, the bill date within the plan's days.
    static void PlanConditions(TFilters &where, const QString &objectSheetID, const QString &objectID,
                               const QString &ownerUserID, const QString &ownerOrgID, const QDate &date);

private:
    void queueEffects(TNUDInfoList &posts, const QString &recordID, int sign);
    QString detailTable() const;

    const TMoneyBalanceKind &m_kind;
    TCurrency m_prepay;
    TCurrency m_currBalance;
    QList<TBalanceOrder> m_orders;
};
