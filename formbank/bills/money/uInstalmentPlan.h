#pragma once

#include "mhCurrency.h"
#include "mhExport.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class IDBExec;
class TNUDInfoList;
class TParameList;

enum TInstalmentKind : quint8 { ikGathering = 0, ikPayment = 1 };

// What differs between instalments of a sales order (收款) and of a purchase (付款), texts included.
struct TInstalmentKindInfo {
    quint8 Kind;
    QString MasterSheetID;
    QString PlanTable;
    QString ItemSheetID;
    QString ItemTable;
    QString OrderSheetID;
    QString OrderTable;
    QString PickerTable;  // the table the order picker filters
    QString SettleTable;  // settlement rows of the money bills against the items
    QString PageCaption;  // "分期收款" / "分期付款"
    QString BillCode;     // lblBillCode
    QString CusName;      // lblCusName
    QString OccurMoney;   // lblOccurMoney
    QString BanalceMoney; // lblBanalceMoney and its column
    QString NotBanalceMoney;
    QString ImCount;
    QString ImMoney;
    QString NotMoney;
    QString NotBalnaceMoney;
    QString ColNotBanalceMoney;
    QString ColLastBalanceDate;
    QString ColEndDate;
};
MH_EXPORT const TInstalmentKindInfo &InstalmentKindOf(quint8 kind);

// One instalment of the plan. ID is the stored item's (kept across saves), empty for a new one.
struct TInstalmentItem {
    QString ID;
    int ImNo = 0;
    QString ImName;
    TCurrency Money;
    TCurrency Settled;
    TCurrency Open;
    QDateTime LastBalanceDate;
    QDateTime EndDate;
    TCurrency StoredSettled; // as read, so a save cannot overwrite what a bill settled meanwhile
};

// An instalment plan without widgets: one approved order divided into numbered items that must add up
// to the order's amount and to what is already settled on it. The items always end in one blank item
// where the next is entered; it is never counted, summed, checked or stored. A save updates the stored
// items by their IDs, so the money bills' settlements stay tied to them, and deletes only the plan's own
// items that were removed.
class MH_EXPORT TInstalmentPlan
{
public:
    explicit TInstalmentPlan(quint8 kind);

    const TInstalmentKindInfo &Kind() const { return m_kind; }

    QString Code;
    QString Topic;
    bool Closed = false;
    QString OwnerUserID;
    QString OwnerUserName;
    QString OwnerOrgID;
    QString OwnerOrgName;

    // The plan an order already has: false when none, else its ID and the order's code as stored on it.
    bool FindPlanOfOrder(IDBExec &exec, const QString &orderID, QString &planID, QString &orderCode) const;

    // The order (nothing for an empty ID); the items are cleared.
    void LoadOrder(IDBExec &exec, const QString &orderID);
    // The stored items of the plan, then the blank item.
    void LoadItems(IDBExec &exec, const QString &planID);
    void AppendBlankItem();
    void RecalcItems();

    const QString &OrderID() const { return m_orderID; }
    const QString &OrderCode() const { return m_orderCode; }
    const QString &OwnerCusID() const { return m_ownerCusID; }
    const QString &OwnerCusName() const { return m_ownerCusName; }
    TCurrency OrderMoney() const { return m_orderMoney; }
    TCurrency OrderBalance() const { return m_orderBalance; }
    TCurrency OrderNotBalance() const { return m_orderNotBalance; }
    // The settled columns are shown only for an order with money settled on it.
    bool ShowsSettled() const { return m_orderBalance != 0; }

    const QList<TInstalmentItem> &Items() const { return m_items; }
    int ItemCount() const { return m_itemCount; }
    TCurrency ItemSum() const { return m_itemSum; }
    TCurrency SettledSum() const { return m_settledSum; }
    // What is left to divide of the order's amount and of its settled money.
    TCurrency NotImMoney() const { return m_orderMoney - m_itemSum; }
    TCurrency NotImBalance() const { return m_orderBalance - m_settledSum; }

    // Cell entries; a refused one changes nothing. An amount entered in the blank item appends the next.
    bool SetItemMoney(int row, const QVariant &value, QString &refusal);
    bool SetItemSettled(int row, const QVariant &value, QString &refusal);
    void SetItemName(int row, const QString &name);
    void SetItemEndDate(int row, const QDateTime &date);
    // Deletes an item and renumbers the later ones (their names stay); the blank item stays. An item a
    // money bill has settled on is refused.
    bool DeleteItem(IDBExec &exec, int row, QString &refusal);

    // The checks of a save after the form's own, in order.
    bool Validate(QString &refusal) const;
    void CollectMasterValues(TParameList &values) const;
    // The item writes that go with the plan's row: stored items updated by ID (refused when a bill
    // settled on them since they were read), new ones inserted, removed ones of this plan deleted.
    void QueueItemRows(TNUDInfoList &posts, const QString &planID) const;

private:
    bool isBlank(int row) const { return row == m_items.size() - 1; }
    static void updateOpen(TInstalmentItem &item) { item.Open = item.Money - item.Settled; }

    const TInstalmentKindInfo &m_kind;
    QString m_orderID;
    QString m_orderCode;
    QString m_ownerCusID;
    QString m_ownerCusName;
    TCurrency m_orderMoney;
    TCurrency m_orderBalance;
    TCurrency m_orderNotBalance;
    QList<TInstalmentItem> m_items;
    QList<TInstalmentItem> m_removed;
    int m_itemCount = 0;
    TCurrency m_itemSum;
    TCurrency m_settledSum;
};
