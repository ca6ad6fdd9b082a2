/*
 * Settles the money of a gathering or payment bill against the approved orders of the bill's
 * object and their instalments, and carries the result into the running totals when the bill
 * passes. Loading builds m_orders, a tree of orders with their items. An entry changes a Now
 * amount in it, then SpreadBalance brings order and items into line and RecalcBalance refreshes
 * the total. Saving writes the tree as settlement rows. Passing and unauditing work from those
 * stored rows and not from the tree, so a bill has to be saved before its effects are queued.
 */
#include "uMoneyBalanceBill.h"

#include "IDBExec.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "business.h"
#include "mhOpenDataSet.h"
#include "uAuditHd.h"
#include "uCounterUpdate.h"
#include "uEdRecordPost.h"
#include "umhGlobalRoutines.h"
#include "umhUtils.h"

#include <QDateTime>
#include <QHash>

namespace
{

// Shared by SetNow and Validate, so a refused cell entry and a refused save name the columns
// alike.
const QString NowCaption = QStringLiteral("本次核销金额");
const QString OpenCaption = QStringLiteral("未核销金额");
// Half a unit of the money's last decimal: what REAL columns may be off by.
constexpr double Slack = 0.00005;

// Wraps the amount as a TCurrency, so it does not pass through a double on its way into the
// parameter list.
QVariant bound(const TCurrency &value)
{
    return QVariant::fromValue(value);
}

// The filters compare AuditState as text, so the state's text is looked up here and not written
// out in each query.
QString passedText()
{
    QString text;
    AuditStateText(asPassed, text);
    return text;
}

// Builds the value of an SQL IN list, doubling quotes inside an ID: a and b'c become 'a','b''c'.
// An empty list gives an empty string, which is no valid IN list, so callers must rule that out
// first.
QString quotedList(const QStringList &ids)
{
    QStringList quoted;
    for (const QString &id : ids)
        quoted << QLatin1Char('\'') + QString(id).replace(QLatin1Char('\''), QStringLiteral("''")) +
                      QLatin1Char('\'');
    return quoted.join(QLatin1Char(','));
}

QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

// The two records are function-local statics, so the returned reference stays valid for the rest
// of the run. They are filled by position and nearly all fields are strings: a value in the wrong
// place would still compile, so keep both lists in the order of the struct's fields.
const TMoneyBalanceKind &MoneyBalanceKindOf(quint8 billKind)
{
    static const TMoneyBalanceKind gathering{bkGathering,
                                             QStringLiteral("{AF761418-DFDB-4B1C-8823-12EA8F59499A}"),
                                             QStringLiteral("{0C20E0D6-C042-4590-9203-BC1AAFE256D9}"),
                                             QStringLiteral("{66F9EE7D-2296-48A4-A0D9-8733DF742D8B}"),
                                             QStringLiteral("s_sellorder"),
                                             QStringLiteral("s_installmentgathering_detail"),
                                             QStringLiteral("s_gathering_detail_im"),
                                             QStringLiteral("预收款余额："),
                                             QStringLiteral("收款核销单据：")};
    static const TMoneyBalanceKind payment{bkPayment,
                                           QStringLiteral("{2321B941-B13B-4C1E-B28A-81B7C810B9BA}"),
                                           QStringLiteral("{585CF987-F826-427C-84A8-90990B8747CA}"),
                                           QStringLiteral("{39C20437-11F5-45A4-92E4-1962B3DCE1FF}"),
                                           QStringLiteral("s_purchase"),
                                           QStringLiteral("s_installmentPayment_detail"),
                                           QStringLiteral("s_Payment_detail_im"),
                                           QStringLiteral("预付款余额："),
                                           QStringLiteral("付款核销单据：")};
    if (billKind == bkGathering)
        return gathering;
    if (billKind == bkPayment)
        return payment;
    // The constructor fetches its kind through here, so a bill of another kind cannot be
    // constructed at all.
    throw TMhRegError(904, 2, QStringLiteral("单据类型[%1]不是收付款单").arg(billKind));
}

TMoneyBalanceBill::TMoneyBalanceBill(quint8 billKind, const TMdSheet *sheet)
    : TBillObject(billKind, sheet), m_kind(MoneyBalanceKindOf(billKind))
{
}

QString TMoneyBalanceBill::detailTable() const
{
    return RequireMdSheet(m_kind.DetailSheetID).GetDtName();
}

// Starts from zero and leaves it there when no object is chosen, when the object's sheet is
// neither a selling nor a purchasing one, or when its row is gone. For an approved bill the figure
// still contains the bill's own margin until TakeStoredAmounts removes it.
void TMoneyBalanceBill::LoadPrepay(IDBExec &exec)
{
    m_prepay = TCurrency();
    if (ObjectSheetID().isEmpty() || ObjectID().isEmpty())
        return;
    const TMdSheet &objects = RequireMdSheet(ObjectSheetID());
    QString column;
    if (objects.GetIsSellObj())
        column = QStringLiteral("TotalSalePrepay");
    else if (objects.GetIsPurchaseObj())
        column = QStringLiteral("TotalPurPrepay");
    else
        return;
    const TClientDataSet row =
        OpenDataSet(exec, QStringLiteral("Select %1 from %2 where ID = :ID").arg(column, objects.GetDtName()),
                    {{QStringLiteral(":ID"), ObjectID()}});
    if (!row.IsEmpty())
        m_prepay = row.AsCurrency(column);
}

// Rebuilds the tree in three reads: what this bill settles per order, the orders to list, and the
// instalments of the object with this bill's share of each. AuditState decides which orders are
// listed and whether the bill's own amounts are taken back out, so it must be set before the call.
void TMoneyBalanceBill::LoadBalanceItems(IDBExec &exec, const QString &recordID)
{
    m_orders.clear();
    // A new bill has no ID yet. IDs are GUIDs, so -1 matches no settlement row and the same
    // queries serve new and stored bills.
    const QString billID = recordID.isEmpty() ? QStringLiteral("-1") : recordID;
    const bool submitted = AuditState == asWaiting || AuditState == asInProgress || AuditState == asPassed;
    const bool approved = AuditState == asPassed;

    QHash<QString, TCurrency> settled;
    TClientDataSet own =
        OpenDataSet(exec,
                    QStringLiteral("Select BalanceObjOrderID, CurrOccurMoney from %1 where MstBillId = :B")
                        .arg(detailTable()),
                    {{QStringLiteral(":B"), billID}});
    // Keyed by order ID. If an order had two rows on the bill, the later one would replace the
    // earlier, not add to it.
    for (own.First(); !own.Eof(); own.Next())
        settled.insert(own.AsString(QStringLiteral("BalanceObjOrderID")),
                       own.AsCurrency(QStringLiteral("CurrOccurMoney")));
    // A submitted or approved bill lists what it settles, whatever else happened to the orders since.
    if (ObjectID().isEmpty() || (submitted && settled.isEmpty()))
        return;

    const TMdSheet &orderSheet = RequireMdSheet(m_kind.OrderSheetID);
    TRcFilter filter(orderSheet.ID, QString(), orderSheet.GetDtName(), -1, false);
    TFilters &where = filter.Filters();
    where.AddStrItem(QStringLiteral("AuditState"), FilterOp::StrEqual, passedText(), FilterRel::And);
    where.AddStrItem(QStringLiteral("MstRCID"), FilterOp::StrEqual, ObjectID(), FilterRel::And);
    QString open;
    VerifyStateText(0, open);
    where.AddStrItem(QStringLiteral("MoneyBalanceState"), FilterOp::StrEqual, open, FilterRel::And);
    // The return above has already handled a submitted bill without settlements, so the ID list is
    // never empty here. A bill still being edited is offered the orders with money left open
    // instead.
    if (submitted)
        where.AddStrItem(QStringLiteral("ID"), FilterOp::StrInList, quotedList(settled.keys()),
                         FilterRel::And);
    else
        where.AddNumItem(QStringLiteral("NotBalanceMoney"), FilterOp::NumNotEqual, 0, FilterRel::And);
    // Narrows the list to a single order. It is joined by And, so an order the conditions above
    // exclude stays out even when it is named here.
    if (!SettledBillId.isEmpty())
        where.AddStrItem(QStringLiteral("ID"), FilterOp::StrEqual, SettledBillId, FilterRel::And);
    QVariant data;
    bs_GetCDS(data, filter, true);
    TClientDataSet orders;
    orders.SetData(data);

    // One query fetches the instalments of the whole object, and the loop below picks each order's
    // own by ImObjBillID. The bill's ID belongs in the join condition: in the where clause it
    // would drop the instalments this bill does not settle. The sort by ImNo also fixes the order
    // in which SpreadBalance fills them.
    TClientDataSet items = OpenDataSet(
        exec,
        QStringLiteral(
            "Select %1.*, %2.CurrOccurMoney from %1 left join %2 on ((%2.ImBillDetailID = %1.ID) and "
            "(%2.BalanaceMoneyBillId = :B)) where %1.OwnerCusId = :O order by %1.ImNo")
            .arg(m_kind.ItemTable, m_kind.SettleTable),
        {{QStringLiteral(":B"), billID}, {QStringLiteral(":O"), ObjectID()}});

    for (orders.First(); !orders.Eof(); orders.Next()) {
        TBalanceOrder order;
        order.ID = orders.AsString(QStringLiteral("ID"));
        order.Code = orders.AsString(QStringLiteral("Code"));
        order.Money = orders.AsCurrency(QStringLiteral("OccurMoney"));
        order.Balanced = orders.AsCurrency(QStringLiteral("BalanceMoney"));
        order.Open = orders.AsCurrency(QStringLiteral("NotBalanceMoney"));
        // An order the bill does not settle is missing from the hash and gets a default amount,
        // that is zero.
        order.Now = settled.value(order.ID);
        // An approved bill's amounts are already in the order's totals, so they are taken back out
        // to show the state before it. With 300 settled by this bill, a stored 300 balanced and
        // 700 open become 0 and 1000, and Now stays within Open.
        if (approved) {
            order.Balanced -= order.Now;
            order.Open += order.Now;
        }
        for (items.First(); !items.Eof(); items.Next()) {
            if (items.AsString(QStringLiteral("ImObjBillID")) != order.ID)
                continue;
            // The left join leaves the amount null where this bill has no row for the item. A
            // closed item is skipped only then: passing a bill can itself close an item, and that
            // item must still show on the bill.
            const bool settles = !items.IsNull(QStringLiteral("CurrOccurMoney"));
            if (items.AsBoolean(QStringLiteral("Closed")) && !settles)
                continue;
            TBalanceNode item;
            item.ID = items.AsString(QStringLiteral("ID"));
            item.Code = items.AsString(QStringLiteral("ImName"));
            item.Money = items.AsCurrency(QStringLiteral("OccurMoney"));
            item.Balanced = items.AsCurrency(QStringLiteral("BanalceMoney"));
            item.Open = items.AsCurrency(QStringLiteral("NotBanalceMoney"));
            item.Now = items.AsCurrency(QStringLiteral("CurrOccurMoney"));
            // The same correction as for the order, so that order and items describe the same
            // moment.
            if (approved) {
                item.Balanced -= item.Now;
                item.Open += item.Now;
            }
            order.Items.append(item);
        }
        m_orders.append(order);
    }
    RecalcBalance();
}

// The order of the calls matters. The two loads depend on the object and the audit state of the
// master row, and TakeStoredAmounts subtracts from the prepayment that LoadPrepay has just set;
// run before it, the correction would be overwritten.
void TMoneyBalanceBill::LoadStored(IDBExec &exec, const TClientDataSet &row, const QString &recordID)
{
    LoadMaster(row);
    LoadPrepay(exec);
    LoadBalanceItems(exec, recordID);
    TakeStoredAmounts(row);
}

// Must run once after each LoadPrepay, since every call on an approved bill subtracts the margin
// again. With a prepayment of 800 and a margin of 300, the bill shows the 500 there was without
// it.
void TMoneyBalanceBill::TakeStoredAmounts(const TClientDataSet &row)
{
    Amount = row.AsCurrency(QStringLiteral("OccurMoney"));
    // The approved bill's own margin is already in the object's prepayment.
    if (AuditState == asPassed)
        m_prepay -= row.AsCurrency(QStringLiteral("MarginMoney"));
}

// A negative item means the order itself, as in SetNow, SetChecked and SpreadBalance. The
// reference points into m_orders, so it must not be kept across a reload.
const TBalanceNode &TMoneyBalanceBill::Node(int order, int item) const
{
    const TBalanceOrder &o = m_orders.at(order);
    return item < 0 ? o : o.Items.at(item);
}

// Enters an amount on an order or, with item at 0 or above, on one of its instalments. An amount
// above Open is not cut down to it but set to zero, and the rest of the tree follows: 600 on an
// open 500 gives 0 and a refusal. A negative amount gets through here and is stopped by Validate.
bool TMoneyBalanceBill::SetNow(int order, int item, const TCurrency &amount, QString &refusal)
{
    TBalanceOrder &o = m_orders[order];
    TBalanceNode &node = item < 0 ? o : o.Items[item];
    const bool fits = amount <= node.Open;
    node.Now = fits ? amount : TCurrency();
    if (!fits)
        refusal = NowCaption + QStringLiteral("不能大于") + OpenCaption;
    SpreadBalance(order, item);
    RecalcBalance();
    return fits;
}

// Checking settles all that is open, unchecking settles nothing.
void TMoneyBalanceBill::SetChecked(int order, int item, bool checked)
{
    TBalanceOrder &o = m_orders[order];
    const auto settle = [checked](TBalanceNode &node) { node.Now = checked ? node.Open : TCurrency(); };
    if (item < 0) {
        settle(o);
        // For an order with items SpreadBalance then divides the order's amount anew, so the items
        // end up within it. With 100 open on the order and 60 on each of two items, checking gives
        // them 60 and 40.
        for (TBalanceNode &i : o.Items)
            settle(i);
    } else {
        settle(o.Items[item]);
    }
    SpreadBalance(order, item);
    RecalcBalance();
}

// Keeps an order and its items consistent after a change to one of them: a changed item makes the
// order the sum of its items, a changed order is handed down to the items. Call RecalcBalance
// afterwards, as the total and the check states are not touched here.
void TMoneyBalanceBill::SpreadBalance(int order, int item)
{
    TBalanceOrder &o = m_orders[order];
    if (item >= 0) {
        TCurrency sum;
        for (const TBalanceNode &i : o.Items)
            sum += i.Now;
        // This also drops any part the order held alone. If 100 was spread as 60 and 30 and the
        // second item is changed to 20, the order becomes 80, not 90.
        o.Now = sum;
        return;
    }
    if (o.Items.isEmpty())
        return;
    // Zero clears the items. A negative amount is put whole on the first item, so the items still
    // add up to the order; the loop below would not divide it.
    if (o.Now <= 0) {
        for (int i = 0; i < o.Items.size(); ++i)
            o.Items[i].Now = i == 0 ? o.Now : TCurrency();
        return;
    }
    // What the items cannot take stays on the order alone.
    TCurrency rest = o.Now;
    // Fills the items in their listed order, each up to its open amount. An order amount of 100
    // over items with 60 and 30 open gives 60 and 30, and 10 stays on the order.
    for (TBalanceNode &i : o.Items) {
        const TCurrency share = rest == 0 ? TCurrency() : (i.Open > rest ? rest : i.Open);
        i.Now = share;
        rest -= share;
    }
}

// Derives the total and the check states from the Now amounts, so it has to follow every change to
// them. Only the orders are summed, because the items repeat the same money.
void TMoneyBalanceBill::RecalcBalance()
{
    const auto state = [](TBalanceNode &node) {
        // 1 is nothing settled, 2 all that is open, 3 a part of it. Zero is tested first, so a
        // node with nothing open and nothing settled gets 1 and not 2.
        node.Check = node.Now == 0 ? 1 : (node.Now == node.Open ? 2 : 3);
    };
    TCurrency total;
    for (TBalanceOrder &o : m_orders) {
        total += o.Now;
        state(o);
        for (TBalanceNode &i : o.Items)
            state(i);
    }
    m_currBalance = total;
}

// Runs the base checks first and stops at the first refusal, so refusal holds one message.
bool TMoneyBalanceBill::Validate(const TBillAsk &ask, QString &refusal) const
{
    if (!TBillObject::Validate(ask, refusal))
        return false;
    if (m_currBalance > MaxBalance()) {
        refusal = FieldCaption(QStringLiteral("BalanceMoney")) + QStringLiteral("不能大于可用核销金额");
        return false;
    }
    // A bill without money of its own is accepted as long as it settles something; its margin is
    // then negative and draws on the object's prepayment.
    if (Amount == 0 && m_currBalance == 0) {
        refusal = QStringLiteral("请输入") + FieldCaption(QStringLiteral("OccurMoney")) +
                  QStringLiteral("或核销单据");
        return false;
    }
    for (int row = 0; row < m_orders.size(); ++row) {
        const TBalanceOrder &o = m_orders.at(row);
        const QString line = QStringLiteral("明细第%1行").arg(row + 1);
        // SetNow has tested single entries, but the sum of the items can still exceed the order:
        // two items with 60 open each, both settled in full, put 120 on an order with 100 open.
        if (o.Now > o.Open) {
            refusal = line + NowCaption + QStringLiteral("不能大于") + OpenCaption;
            return false;
        }
        // A negative settlement would reopen money another bill settled.
        bool negative = o.Now < 0;
        for (const TBalanceNode &i : o.Items)
            negative = negative || i.Now < 0;
        if (negative) {
            refusal = line + NowCaption + QStringLiteral("不能小于0");
            return false;
        }
    }
    return true;
}

// OccurMoney and BalanceMoney are the columns queueEffects reads back when the bill passes, and
// TakeStoredAmounts needs MarginMoney, so the three must be stored together.
void TMoneyBalanceBill::CollectMasterValues(TParameList &values) const
{
    TBillObject::CollectMasterValues(values);
    TEdRecordPost::SetValue(values, QStringLiteral("OccurMoney"), bound(Amount));
    TEdRecordPost::SetValue(values, QStringLiteral("BalanceMoney"), bound(m_currBalance));
    TEdRecordPost::SetValue(values, QStringLiteral("MarginMoney"), bound(Margin()));
}

// Replaces the bill's settlement rows as a whole instead of comparing old with new. The deletes
// are queued before the inserts because their conditions would match the new rows too. The orders'
// and instalments' own totals are not changed by a save; that waits for QueuePassEffects.
void TMoneyBalanceBill::QueuePosts(TNUDInfoList &posts, const QString &recordID, bool isNew)
{
    TBillObject::QueuePosts(posts, recordID, isNew);
    const QString details = detailTable();
    auto *storedOrders = new TDeleteInfoBase(details);
    storedOrders->Where().Filters().AddStrItem(QStringLiteral("MstBillId"), FilterOp::StrEqual, recordID,
                                               FilterRel::And);
    posts.Add(storedOrders);
    auto *storedItems = new TDeleteInfoBase(m_kind.SettleTable);
    storedItems->Where().Filters().AddStrItem(QStringLiteral("BalanaceMoneyBillId"), FilterOp::StrEqual,
                                              recordID, FilterRel::And);
    posts.Add(storedItems);

    const TUserInfo &user = SessionServices()->CurrUser();
    const QString now = nowText();
    for (const TBalanceOrder &o : m_orders) {
        // An order's row carries its whole amount and the item rows below carry the division of
        // it, so the two tables must not be added together. Zero amounts leave no row, which is
        // how loading tells that a closed item is not settled by this bill.
        if (o.Now != 0) {
            auto *row = new TNewInfoBase(details);
            TParameList &v = row->InsertValues();
            v.Add(QStringLiteral("RcRule"), 2);
            v.Add(QStringLiteral("MstBillId"), recordID);
            v.Add(QStringLiteral("MstBillIdValues"), Code);
            v.Add(QStringLiteral("MstRcMdSheetID"), ObjectSheetID());
            v.Add(QStringLiteral("MstRcMdSheetIDValues"), ObjectSheetCaption());
            v.Add(QStringLiteral("MstRCID"), ObjectID());
            v.Add(QStringLiteral("MstRCIDValue"), ObjectText());
            v.Add(QStringLiteral("BalanceObjOrderID"), o.ID);
            v.Add(QStringLiteral("BalanceObjOrderIDValues"), o.Code);
            v.Add(QStringLiteral("OccurDate"), OccurDate);
            v.Add(QStringLiteral("CurrOccurMoney"), bound(o.Now));
            v.Add(QStringLiteral("RcCreateUserId"), user.ID);
            v.Add(QStringLiteral("RcCreateUserIdValues"), user.Name);
            v.Add(QStringLiteral("RcLastModifyUserId"), user.ID);
            v.Add(QStringLiteral("RcLastModifyUserIdValues"), user.Name);
            v.Add(QStringLiteral("CreateDate"), now);
            v.Add(QStringLiteral("RcLastModifyDate"), now);
            v.Add(QStringLiteral("OwnerUserID"), OwnerUserID);
            v.Add(QStringLiteral("OwnerUserIDValues"), OwnerUserName);
            v.Add(QStringLiteral("OwnerOrgId"), OwnerOrgID);
            v.Add(QStringLiteral("OwnerOrgIdValues"), OwnerOrgName);
            posts.Add(row);
        }
        for (const TBalanceNode &i : o.Items) {
            if (i.Now == 0)
                continue;
            auto *row = new TNewInfoBase(m_kind.SettleTable);
            TParameList &v = row->InsertValues();
            v.Add(QStringLiteral("OccurDate"), OccurDate);
            v.Add(QStringLiteral("CurrOccurMoney"), bound(i.Now));
            v.Add(QStringLiteral("BalanaceMoneyBillId"), recordID);
            v.Add(QStringLiteral("ImBillDetailID"), i.ID);
            posts.Add(row);
        }
    }
}

void TMoneyBalanceBill::QueuePassEffects(TNUDInfoList &posts, const QString &recordID)
{
    TBillObject::QueuePassEffects(posts, recordID);
    queueEffects(posts, recordID, 1);
}

// Queues the same movements with the opposite sign, so whatever is added to the pass effects is
// undone here as well, provided it is multiplied by sign.
void TMoneyBalanceBill::QueueUnauditEffects(TNUDInfoList &posts, const QString &recordID)
{
    TBillObject::QueueUnauditEffects(posts, recordID);
    queueEffects(posts, recordID, -1);
}

// Queues the changes to the object's totals, the gathering plans, the orders and the instalments;
// sign is 1 for passing and -1 for taking that back. Everything is read from the database, so
// amounts entered but not saved have no influence.
void TMoneyBalanceBill::queueEffects(TNUDInfoList &posts, const QString &recordID, int sign)
{
    const std::shared_ptr<IDBExec> exec = SessionServices()->DbExec();
    const QList<QPair<QString, QVariant>> bill = {{QStringLiteral(":B"), recordID}};
    const TClientDataSet master =
        OpenDataSet(*exec, QStringLiteral("Select * from %1 where ID = :B").arg(m_sheet->GetDtName()), bill);
    if (master.IsEmpty())
        throw TMhRegError(302, 2, QStringLiteral("记录已被其他用户修改，请刷新后重试"));
    const TCurrency settled = master.AsCurrency(QStringLiteral("BalanceMoney"));
    const TCurrency amount = master.AsCurrency(QStringLiteral("OccurMoney"));
    // What the settlements do not use goes to the prepayment. An amount of 1000 with 700 settled
    // adds 300; with 1200 settled the margin is -200 and the prepayment shrinks.
    const TCurrency margin = amount - settled;
    const QDate date = master.FieldValue(QStringLiteral("OccurDate")).toDate();
    const bool pass = sign > 0;

    // What the stored bill settles, beside what is open on each order and item now.
    TClientDataSet orders = OpenDataSet(
        *exec,
        QStringLiteral(
            "Select d.BalanceObjOrderID, d.BalanceObjOrderIDValues, d.CurrOccurMoney, o.ID as OrderID, "
            "o.NotBalanceMoney from %1 d left join %2 o on o.ID = d.BalanceObjOrderID "
            "where d.MstBillId = :B order by d.Serial")
            .arg(detailTable(), m_kind.OrderTable),
        bill);
    TClientDataSet items = OpenDataSet(
        *exec,
        QStringLiteral(
            "Select s.ImBillDetailID, s.CurrOccurMoney, i.ID as ItemID, i.ImName, i.NotBanalceMoney "
            "from %1 s left join %2 i on i.ID = s.ImBillDetailID where s.BalanaceMoneyBillId = :B "
            "order by s.Serial")
            .arg(m_kind.SettleTable, m_kind.ItemTable),
        bill);
    // Refused before anything is queued, so nothing of the step is left behind.
    for (orders.First(); !orders.Eof(); orders.Next()) {
        const QString code = orders.AsString(QStringLiteral("BalanceObjOrderIDValues"));
        // The left join keeps a settlement whose order is gone and shows it with a null OrderID.
        // An inner join would drop the row, and its money would go missing without a word.
        if (orders.IsNull(QStringLiteral("OrderID")))
            throw TMhRegError(302, 2, QStringLiteral("核销的单据[%1]已不存在").arg(code));
        const TCurrency now = orders.AsCurrency(QStringLiteral("CurrOccurMoney"));
        // Only passing takes open money away, so taking a pass back skips this test. The update
        // further down repeats the condition; this one is here to name the order and the amount in
        // the message.
        if (pass && now > orders.AsCurrency(QStringLiteral("NotBalanceMoney")))
            throw TMhRegError(302, 2,
                              QStringLiteral("单据[%1]的未核销金额已不足本次核销金额%2，请刷新后重新核销")
                                  .arg(code, now.ToString()));
    }
    for (items.First(); !items.Eof(); items.Next()) {
        if (items.IsNull(QStringLiteral("ItemID")))
            throw TMhRegError(302, 2, QStringLiteral("核销的分期明细已不存在"));
        const TCurrency now = items.AsCurrency(QStringLiteral("CurrOccurMoney"));
        if (pass && now > items.AsCurrency(QStringLiteral("NotBanalceMoney")))
            throw TMhRegError(302, 2,
                              QStringLiteral("分期[%1]的未核销金额已不足本次核销金额%2，请刷新后重新核销")
                                  .arg(items.AsString(QStringLiteral("ImName")), now.ToString()));
    }

    const TMdSheet &objects = RequireMdSheet(master.AsString(QStringLiteral("MstRcMdSheetID")));
    TCounterUpdate object(objects.GetDtName());
    // Passing a gathering bill of 1000 with 700 settled moves TotalGathering by 700,
    // TotalReceivables by -700 and TotalSalePrepay by 300. A payment bill does the same on the
    // purchase columns but has no credit to recompute.
    if (BillKind() == bkGathering) {
        object.Move(QStringLiteral("TotalGathering"), settled * sign);
        object.Move(QStringLiteral("TotalReceivables"), -settled * sign);
        // FreeCredit depends on the receivables as they are after this update, hence After and not
        // the bare column. A missing credit counts as 0.
        object.Derive(QStringLiteral("FreeCredit"),
                      QStringLiteral("ROUND(COALESCE(Credit, 0) - %1, 4)")
                          .arg(object.After(QStringLiteral("TotalReceivables"))));
        object.Move(QStringLiteral("TotalSalePrepay"), margin * sign);
    } else {
        object.Move(QStringLiteral("TotalPayment"), settled * sign);
        object.Move(QStringLiteral("TotalPayable"), -settled * sign);
        object.Move(QStringLiteral("TotalPurPrepay"), margin * sign);
    }
    object.Where().AddStrItem(QStringLiteral("ID"), FilterOp::StrEqual,
                              master.AsString(QStringLiteral("MstRCID")), FilterRel::And);
    // An update that finds no object row must fail; otherwise the orders would be settled while
    // the object's totals stayed as they were.
    object.SetMinRowsAffected(1);
    posts.Add(object.Release());

    const QString ownerUser = master.AsString(QStringLiteral("OwnerUserID"));
    const QString ownerOrg = master.AsString(QStringLiteral("OwnerOrgId"));
    // The plan counts the whole amount received, settled or prepaid. At least one owner is
    // required because PlanConditions adds an owner condition only for an ID that is given; with
    // neither, plans of any owner would match.
    if (BillKind() == bkGathering && amount != 0 && !(ownerUser.isEmpty() && ownerOrg.isEmpty())) {
        TCounterUpdate plan(QStringLiteral("s_gatheringplan"));
        plan.Move(QStringLiteral("BalanceMoney"), amount * sign);
        plan.Move(QStringLiteral("NotBalanceMoney"), -amount * sign);
        // With a plan of 2000 and 500 reached after the update this gives 25. NULLIF turns a plan
        // amount of 0 into null, and COALESCE then keeps the old percentage instead of dividing by
        // zero.
        plan.Derive(QStringLiteral("CompletePercent"),
                    QStringLiteral("COALESCE(%1 * 100 / NULLIF(PlanMoney, 0), CompletePercent)")
                        .arg(plan.After(QStringLiteral("BalanceMoney"))));
        PlanConditions(plan.Where(), master.AsString(QStringLiteral("MstRcMdSheetID")),
                       master.AsString(QStringLiteral("MstRCID")), ownerUser, ownerOrg, date);
        // No minimum of rows is set here, unlike for the object, the orders and the items: there
        // need not be a plan that covers the bill.
        posts.Add(plan.Release());
    }

    // The open amounts are named again in the updates, so a bill passed meanwhile cannot be overtaken.
    for (orders.First(); !orders.Eof(); orders.Next()) {
        const TCurrency now = orders.AsCurrency(QStringLiteral("CurrOccurMoney"));
        if (now == 0)
            continue;
        TCounterUpdate order(m_kind.OrderTable);
        order.Move(QStringLiteral("BalanceMoney"), now * sign);
        order.Move(QStringLiteral("NotBalanceMoney"), -now * sign);
        order.Where().AddStrItem(QStringLiteral("ID"), FilterOp::StrEqual,
                                 orders.AsString(QStringLiteral("BalanceObjOrderID")), FilterRel::And);
        // For 100 to settle, the row must still have at least 99.99995 open. If another bill took
        // the money after the check above, no row matches and the minimum of one row makes the
        // update fail.
        if (pass && now > 0)
            order.Where().AddNumItem(QStringLiteral("NotBalanceMoney"), FilterOp::NumNotLess,
                                     now.ToDouble() - Slack, FilterRel::And);
        order.SetMinRowsAffected(1);
        posts.Add(order.Release());
    }
    for (items.First(); !items.Eof(); items.Next()) {
        const TCurrency now = items.AsCurrency(QStringLiteral("CurrOccurMoney"));
        if (now == 0)
            continue;
        TCounterUpdate item(m_kind.ItemTable);
        item.Move(QStringLiteral("BanalceMoney"), now * sign);
        item.Move(QStringLiteral("NotBanalceMoney"), -now * sign);
        // Worked out from the open amount after the update in both directions: settling the last
        // 200 closes the item, and taking that back opens it again.
        item.Derive(QStringLiteral("closed"),
                    TCounterUpdate::NotPositive(item.After(QStringLiteral("NotBanalceMoney"))));
        item.Set(QStringLiteral("LastBalanceDate"), date);
        item.Where().AddStrItem(QStringLiteral("ID"), FilterOp::StrEqual,
                                items.AsString(QStringLiteral("ImBillDetailID")), FilterRel::And);
        if (pass && now > 0)
            item.Where().AddNumItem(QStringLiteral("NotBanalceMoney"), FilterOp::NumNotLess,
                                    now.ToDouble() - Slack, FilterRel::And);
        item.SetMinRowsAffected(1);
        posts.Add(item.Release());
    }
}

// Selects the approved plans that cover the object, one of the owners and the date, with both end
// dates included. Each alternative sits in a group of its own, so that its Or cannot loosen the
// conditions beside it.
void TMoneyBalanceBill::PlanConditions(TFilters &where, const QString &objectSheetID, const QString &objectID,
                                       const QString &ownerUserID, const QString &ownerOrgID,
                                       const QDate &date)
{
    where.AddStrItem(QStringLiteral("AuditState"), FilterOp::StrEqual, passedText(), FilterRel::And);
    // A plan that names no sheet applies to all sheets, and the same holds for the object below.
    TFilters &sheet = where.AddGroupItem(FilterRel::And)->SubFilters();
    sheet.AddStrItem(QStringLiteral("MstRcMdSheetID"), FilterOp::StrEqual, objectSheetID, FilterRel::And);
    sheet.AddStrItem(QStringLiteral("MstRcMdSheetID"), FilterOp::StrEmpty, QString(), FilterRel::Or);
    // A plan may name several records; an ID is a GUID, so containing it is naming it.
    TFilters &object = where.AddGroupItem(FilterRel::And)->SubFilters();
    object.AddStrItem(QStringLiteral("MstRCID"), FilterOp::StrContains, objectID, FilterRel::And);
    object.AddStrItem(QStringLiteral("MstRCID"), FilterOp::StrEmpty, QString(), FilterRel::Or);
    TFilters &owners = where.AddGroupItem(FilterRel::And)->SubFilters();
    // Unlike the sheet and the object, an empty owner column does not mean everyone: the column
    // must be filled and contain the ID. The first group is joined by And and a second by Or, so a
    // match on user or organisation is enough.
    const auto among = [&owners](const char *column, const QString &id) {
        if (id.isEmpty())
            return;
        TFilters &one =
            owners.AddGroupItem(owners.Count() == 0 ? FilterRel::And : FilterRel::Or)->SubFilters();
        one.AddStrItem(QString::fromLatin1(column), FilterOp::StrNotEmpty, QString(), FilterRel::And);
        one.AddStrItem(QString::fromLatin1(column), FilterOp::StrContains, id, FilterRel::And);
    };
    among("PlanInUserIDs", ownerUserID);
    among("PlanInOrgIDs", ownerOrgID);
    where.AddDateItem(QStringLiteral("BeginDate"), FilterOp::DateNotLater, date, FilterRel::And);
    where.AddDateItem(QStringLiteral("EndDate"), FilterOp::DateNotEarlier, date, FilterRel::And);
}
