/*
 * Splits the money of one sales or purchase order into dated instalments, keeps the edits in
 * memory and turns them into database writes. The last entry of m_items is the blank entry row, so
 * the totals, Validate and QueueItemRows stop one row before the end. Loading a stored plan means
 * LoadOrder first, because it empties the items, then LoadItems, then a blank row and RecalcItems.
 * The amount setters refuse more than is left to allocate. Nothing is written at once:
 * QueueItemRows adds the item writes to the caller's list.
 */
#include "uInstalmentPlan.h"

#include "IDBExec.h"
#include "TMhRegError.h"
#include "mhOpenDataSet.h"
#include "uEdRecordPost.h"
#include "umhNudInfo.h"

namespace
{

// Half a unit of the money's last decimal: what REAL columns may be off by.
constexpr double Slack = 0.00005;

QVariant bound(const TCurrency &value)
{
    return QVariant::fromValue(value);
}

// An entered amount: null, blank text or anything but a number gives false.
bool amountOf(const QVariant &value, TCurrency &amount)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (value.metaType() == QMetaType::fromType<TCurrency>()) {
        amount = value.value<TCurrency>();
        return true;
    }
    return TCurrency::TryParse(value.toString(), amount);
}

// The stored item is still as it was read: no bill settled on it since.
void expectSettled(TNudInfoBase &write, const TInstalmentItem &item)
{
    // The row is matched by ID and by the settled amount read at load, within Slack: 100 matches
    // 99.99995 to 100.00005, while a further settlement of 0.01 makes it match nothing. With at
    // least one row required, that write then fails instead of overwriting the newer amount.
    TFilters &where = write.Where().Filters();
    where.AddStrItem(QStringLiteral("ID"), FilterOp::StrEqual, item.ID, FilterRel::And);
    where.AddNumItem(QStringLiteral("BanalceMoney"), FilterOp::NumNotLess,
                     item.StoredSettled.ToDouble() - Slack, FilterRel::And);
    where.AddNumItem(QStringLiteral("BanalceMoney"), FilterOp::NumNotMore,
                     item.StoredSettled.ToDouble() + Slack, FilterRel::And);
    write.SetMinRowsAffected(1);
}

} // namespace

// Both entries fill TInstalmentKindInfo by position, so their values must keep the order of its
// fields. They are built on first use and live until the program ends, which keeps the returned
// reference valid. An unknown kind throws, and so stops the TInstalmentPlan constructor.
const TInstalmentKindInfo &InstalmentKindOf(quint8 kind)
{
    static const TInstalmentKindInfo gathering{ikGathering,
                                               QStringLiteral("{715A5879-EEE9-4FA5-A06E-D160FB80361B}"),
                                               QStringLiteral("s_installmentgathering"),
                                               QStringLiteral("{8AA0BC07-A78B-40BA-8803-7E63DB947D3A}"),
                                               QStringLiteral("s_installmentgathering_detail"),
                                               QStringLiteral("{66F9EE7D-2296-48A4-A0D9-8733DF742D8B}"),
                                               QStringLiteral("s_sellorder"),
                                               QStringLiteral("s_SellOrder"),
                                               QStringLiteral("s_gathering_detail_im"),
                                               QStringLiteral("分期收款"),
                                               QStringLiteral("请选择需分期收款的销售单"),
                                               QStringLiteral("客户名称"),
                                               QStringLiteral("应收款金额"),
                                               QStringLiteral("已收款金额"),
                                               QStringLiteral("未收款金额"),
                                               QStringLiteral("分期收款期数"),
                                               QStringLiteral("分期收款金额合计"),
                                               QStringLiteral("待分期应收款金额"),
                                               QStringLiteral("待核销已收款金额"),
                                               QStringLiteral("待收款金额"),
                                               QStringLiteral("最近收款时间"),
                                               QStringLiteral("预计收款时间")};
    static const TInstalmentKindInfo payment{ikPayment,
                                             QStringLiteral("{60141E3D-1B3E-45C0-B115-49715CA89EFB}"),
                                             QStringLiteral("s_installmentpayment"),
                                             QStringLiteral("{21F44EA3-ED95-45A1-A367-DA9B25A738F8}"),
                                             QStringLiteral("s_installmentpayment_detail"),
                                             QStringLiteral("{39C20437-11F5-45A4-92E4-1962B3DCE1FF}"),
                                             QStringLiteral("s_purchase"),
                                             QStringLiteral("s_purchase"),
                                             QStringLiteral("s_Payment_detail_im"),
                                             QStringLiteral("分期付款"),
                                             QStringLiteral("请选择需分期付款的采购单"),
                                             QStringLiteral("供应商名称"),
                                             QStringLiteral("应付款金额"),
                                             QStringLiteral("已付款金额"),
                                             QStringLiteral("未付款金额"),
                                             QStringLiteral("分期付款期数"),
                                             QStringLiteral("分期付款金额合计"),
                                             QStringLiteral("待分期应付款金额"),
                                             QStringLiteral("待核销已付款金额"),
                                             QStringLiteral("待付款金额"),
                                             QStringLiteral("最近付款时间"),
                                             QStringLiteral("预计付款时间")};
    if (kind == ikGathering)
        return gathering;
    if (kind == ikPayment)
        return payment;
    throw TMhRegError(904, 2, QStringLiteral("分期类型[%1]不存在").arg(kind));
}

TInstalmentPlan::TInstalmentPlan(quint8 kind) : m_kind(InstalmentKindOf(kind))
{
}

// Only the table name from the fixed kind entry goes into the SQL text, since a name can't be a
// bound parameter; the order ID is bound. planID and orderCode are left alone when the result is
// false.
bool TInstalmentPlan::FindPlanOfOrder(IDBExec &exec, const QString &orderID, QString &planID,
                                      QString &orderCode) const
{
    const TClientDataSet plan = OpenDataSet(
        exec,
        QStringLiteral("Select ID,ImObjBillIDValues from %1 where ImObjBillID = :O").arg(m_kind.PlanTable),
        {{QStringLiteral(":O"), orderID}});
    if (plan.IsEmpty())
        return false;
    planID = plan.AsString(QStringLiteral("ID"));
    orderCode = plan.AsString(QStringLiteral("ImObjBillIDValues"));
    return true;
}

void TInstalmentPlan::LoadOrder(IDBExec &exec, const QString &orderID)
{
    if (orderID.isEmpty())
        return;
    m_items.clear();
    m_removed.clear();
    const TClientDataSet order =
        OpenDataSet(exec, QStringLiteral("Select * from %1 where ID = :ID").arg(m_kind.OrderTable),
                    {{QStringLiteral(":ID"), orderID}});
    if (order.IsEmpty())
        throw TMhRegError(904, 2, QStringLiteral("单据[%1]不存在").arg(orderID));
    m_orderID = order.AsString(QStringLiteral("ID"));
    m_orderCode = order.AsString(QStringLiteral("Code"));
    m_ownerCusID = order.AsString(QStringLiteral("MstRCID"));
    m_ownerCusName = order.AsString(QStringLiteral("MstRCIDValue"));
    m_orderMoney = order.AsCurrency(QStringLiteral("OccurMoney"));
    m_orderBalance = order.AsCurrency(QStringLiteral("BalanceMoney"));
    m_orderNotBalance = order.AsCurrency(QStringLiteral("NotBalanceMoney"));
}

// Replaces the items with the stored ones in ImNo order. Neither the blank row nor the totals are
// made here: AppendBlankItem and then RecalcItems have to follow. Without the blank row, three
// loaded items would count as two, because RecalcItems leaves out the last entry.
void TInstalmentPlan::LoadItems(IDBExec &exec, const QString &planID)
{
    m_items.clear();
    m_removed.clear();
    TClientDataSet stored = OpenDataSet(
        exec, QStringLiteral("select * from %1 where MstBillId = :P order by ImNo").arg(m_kind.ItemTable),
        {{QStringLiteral(":P"), planID}});
    for (stored.First(); !stored.Eof(); stored.Next()) {
        TInstalmentItem item;
        item.ID = stored.AsString(QStringLiteral("ID"));
        item.ImNo = int(stored.AsInteger(QStringLiteral("ImNo")));
        item.ImName = stored.AsString(QStringLiteral("ImName"));
        item.Money = stored.AsCurrency(QStringLiteral("OccurMoney"));
        item.Settled = stored.AsCurrency(QStringLiteral("BanalceMoney"));
        // Settled may be edited later; StoredSettled keeps the value as read, which expectSettled
        // compares with the database on saving.
        item.StoredSettled = item.Settled;
        updateOpen(item);
        item.LastBalanceDate = stored.FieldValue(QStringLiteral("LastBalanceDate")).toDateTime();
        item.EndDate = stored.FieldValue(QStringLiteral("EndDate")).toDateTime();
        m_items.append(item);
    }
}

void TInstalmentPlan::AppendBlankItem()
{
    TInstalmentItem item;
    item.ImNo = int(m_items.size()) + 1;
    item.ImName = QStringLiteral("第%1期").arg(item.ImNo);
    m_items.append(item);
}

void TInstalmentPlan::RecalcItems()
{
    // max keeps an empty list at 0 instead of -1; with four entries, the last one blank, the count
    // is 3.
    m_itemCount = std::max(0, int(m_items.size()) - 1);
    m_itemSum = TCurrency();
    m_settledSum = TCurrency();
    for (int row = 0; row < m_itemCount; ++row) {
        m_itemSum += m_items.at(row).Money;
        m_settledSum += m_items.at(row).Settled;
    }
}

bool TInstalmentPlan::SetItemMoney(int row, const QVariant &value, QString &refusal)
{
    TCurrency amount;
    if (!amountOf(value, amount)) {
        refusal = QStringLiteral("请输入金额");
        return false;
    }
    TInstalmentItem &item = m_items[row];
    // The row's present amount counts as free, since the new one replaces it: with 300 unallocated
    // and 400 in this row, 700 passes and 700.01 is refused.
    if (amount > NotImMoney() + item.Money) {
        refusal = QStringLiteral("本期收付款金额不能大于未分配应收付金额");
        return false;
    }
    item.Money = amount;
    updateOpen(item);
    // Money in the blank row makes it a real instalment, so a new blank row is added first.
    // RecalcItems skips the last entry and would leave this amount out if it ran before the
    // append.
    if (amount != 0 && isBlank(row))
        AppendBlankItem();
    RecalcItems();
    return true;
}

bool TInstalmentPlan::SetItemSettled(int row, const QVariant &value, QString &refusal)
{
    TCurrency amount;
    // A cleared cell passes here with the default amount, while SetItemMoney refuses it; only text
    // that isn't a number is turned down.
    if (!amountOf(value, amount) && value.isValid() && !value.isNull() &&
        !value.toString().trimmed().isEmpty()) {
        refusal = QStringLiteral("请输入金额");
        return false;
    }
    TInstalmentItem &item = m_items[row];
    // Two limits apply: the settled money not yet allocated, with this row's old share given back,
    // and the instalment's own money. With 50 unallocated, 100 settled here and 120 as the row's
    // money, 140 passes the first and fails the second.
    if (amount > NotImBalance() + item.Settled) {
        refusal = QStringLiteral("本期已收付金额不能大于未分配已收付款金额");
        return false;
    }
    if (amount > item.Money) {
        refusal = QStringLiteral("本次已收付款金额不能大于当期分期收付款金额");
        return false;
    }
    item.Settled = amount;
    updateOpen(item);
    RecalcItems();
    return true;
}

void TInstalmentPlan::SetItemName(int row, const QString &name)
{
    m_items[row].ImName = name;
}

void TInstalmentPlan::SetItemEndDate(int row, const QDateTime &date)
{
    m_items[row].EndDate = date;
}

// Removes a row in memory; a stored one is also kept in m_removed, so that QueueItemRows can queue
// its delete on saving. A row outside the list or the blank one returns false with refusal
// unchanged, while a delete blocked by settlements sets the text.
bool TInstalmentPlan::DeleteItem(IDBExec &exec, int row, QString &refusal)
{
    if (row < 0 || row >= m_items.size() || isBlank(row))
        return false;
    const TInstalmentItem &item = m_items.at(row);
    if (!item.ID.isEmpty()) {
        // An instalment that settlement rows refer to must stay, or those rows would point to
        // nothing.
        const TClientDataSet settled = OpenDataSet(
            exec,
            QStringLiteral("Select count(*) as N from %1 where ImBillDetailID = :I").arg(m_kind.SettleTable),
            {{QStringLiteral(":I"), item.ID}});
        if (settled.AsInteger(QStringLiteral("N")) > 0) {
            refusal = QStringLiteral("第%1期已有收付款核销，不能删除").arg(item.ImNo);
            return false;
        }
        m_removed.append(item);
    }
    // Later rows move up by one, the blank row too: deleting 2 from 1, 2, 3, 4 leaves 1, 2, 3, so
    // the next AppendBlankItem continues without a gap.
    for (int later = row + 1; later < m_items.size(); ++later)
        --m_items[later].ImNo;
    m_items.removeAt(row);
    RecalcItems();
    return true;
}

bool TInstalmentPlan::Validate(QString &refusal) const
{
    if (m_orderID.isEmpty()) {
        refusal = QStringLiteral("请选择单据");
        return false;
    }
    // The condition leaves out the blank last row and runs zero times for an empty list. Rows with
    // zero money still need a name and an end date here.
    for (int row = 0; row + 1 < m_items.size(); ++row) {
        const TInstalmentItem &item = m_items.at(row);
        if (item.ImName.trimmed().isEmpty()) {
            refusal = QStringLiteral("请输入分期%1分期名称").arg(item.ImNo);
            return false;
        }
        if (!item.EndDate.isValid()) {
            refusal = QStringLiteral("请设定") + item.ImName + m_kind.ColEndDate;
            return false;
        }
    }
    if (NotImMoney() != 0) {
        refusal = QStringLiteral("分期合计金额与单据合计金额不符，请重新设定分期金额");
        return false;
    }
    if (NotImBalance() != 0) {
        refusal = QStringLiteral("分期已收付金额合计与单据已收付金额不符，请重新设定分期已收付金额");
        return false;
    }
    return true;
}

void TInstalmentPlan::CollectMasterValues(TParameList &values) const
{
    TEdRecordPost::SetValue(values, QStringLiteral("Code"), Code);
    TEdRecordPost::SetValue(values, QStringLiteral("Topic"), Topic);
    TEdRecordPost::SetValue(values, QStringLiteral("OwnerCusId"), m_ownerCusID);
    TEdRecordPost::SetValue(values, QStringLiteral("OwnerCusIdValues"), m_ownerCusName);
    TEdRecordPost::SetValue(values, QStringLiteral("ImObjBillID"), m_orderID);
    TEdRecordPost::SetValue(values, QStringLiteral("ImObjBillIDValues"), m_orderCode);
    // Count and sum come from the last RecalcItems, which each accepted amount change and delete
    // runs.
    TEdRecordPost::SetValue(values, QStringLiteral("ImItemCount"), m_itemCount);
    TEdRecordPost::SetValue(values, QStringLiteral("TotalImMoney"), bound(m_itemSum));
    TEdRecordPost::SetValue(values, QStringLiteral("Closed"), Closed ? 1 : 0);
}

// Queues deletes of the removed items first, then at most one insert, update or delete for each
// row before the blank one. planID goes into each item, so a new plan needs its ID before this
// runs. Amounts aren't checked again here; that is the work of Validate.
void TInstalmentPlan::QueueItemRows(TNUDInfoList &posts, const QString &planID) const
{
    const auto remove = [&](const TInstalmentItem &item) {
        auto *gone = new TDeleteInfoBase(m_kind.ItemTable);
        gone->Where().Filters().AddStrItem(QStringLiteral("MstBillId"), FilterOp::StrEqual, planID,
                                           FilterRel::And);
        expectSettled(*gone, item);
        posts.Add(gone);
    };
    for (const TInstalmentItem &item : m_removed)
        remove(item);
    // Stored numbers are counted anew: amounts of 500, 0 and 500 in rows 1 to 3 are saved as
    // numbers 1 and 2.
    int number = 0;
    for (int row = 0; row + 1 < m_items.size(); ++row) {
        const TInstalmentItem &item = m_items.at(row);
        // An instalment without money isn't kept: a stored row is deleted, a new one is left out.
        if (item.Money == 0) {
            if (!item.ID.isEmpty())
                remove(item);
            continue;
        }
        // Items not stored leave no gap in the numbers.
        ++number;
        // An empty ID marks an item not yet stored. Only the update gets the settled guard, since
        // an insert has no earlier amount to protect.
        TNudInfoBase *write = nullptr;
        if (item.ID.isEmpty()) {
            write = new TNewInfoBase(m_kind.ItemTable);
        } else {
            write = new TUpdateInfoBase(m_kind.ItemTable);
            expectSettled(*write, item);
        }
        TParameList &v = item.ID.isEmpty() ? write->InsertValues() : write->UpdateValues();
        v.Add(QStringLiteral("ImObjBillID"), m_orderID);
        v.Add(QStringLiteral("ImObjBillIDValues"), m_orderCode);
        v.Add(QStringLiteral("OwnerCusId"), m_ownerCusID);
        v.Add(QStringLiteral("OwnerCusIdValues"), m_ownerCusName);
        v.Add(QStringLiteral("ImNo"), number);
        v.Add(QStringLiteral("ImName"), item.ImName);
        v.Add(QStringLiteral("OccurMoney"), bound(item.Money));
        v.Add(QStringLiteral("EndDate"), item.EndDate);
        v.Add(QStringLiteral("MstBillId"), planID);
        v.Add(QStringLiteral("BanalceMoney"), bound(item.Settled));
        v.Add(QStringLiteral("NotBanalceMoney"), bound(item.Open));
        v.Add(QStringLiteral("Closed"), item.Open <= 0 ? 1 : 0);
        v.Add(QStringLiteral("RcRule"), 2);
        v.Add(QStringLiteral("OwnerUserID"), OwnerUserID);
        v.Add(QStringLiteral("OwnerUserIDValues"), OwnerUserName);
        v.Add(QStringLiteral("OwnerOrgId"), OwnerOrgID);
        v.Add(QStringLiteral("OwnerOrgIdValues"), OwnerOrgName);
        posts.Add(write);
    }
}
