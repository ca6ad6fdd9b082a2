/*
 * Settles open order lines by quantity. LoadBalanceItems merges the approved order lines with the
 * counts stored for the bill into one set in memory, SetCurrCount and SetSelected edit its current
 * line, and Validate and QueuePosts turn it into stored bill lines. The audit effects work from
 * the stored lines instead, so a save has to come before a pass. AuditState and SettledBillId
 * steer the loading and must be set before it. Counts run in two scales, the line's own unit for
 * display and base units for storage, and both are written together.
 */
#include "uCountBalanceBill.h"

#include "IDBExec.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "business.h"
#include "mhOpenDataSet.h"
#include "mhSqlNames.h"
#include "uAuditHd.h"
#include "uBillLines.h"
#include "uEdRecordPost.h"
#include "umhFilter.h"
#include "umhGlobalRoutines.h"
#include "umhUtils.h"

#include <QDateTime>
#include <QHash>

namespace
{

// Columns of an order line the bill shows as they are.
const char *const SourceColumns[] = {"ID",        "MstBillId",       "MstBillIdValues", "GoodsId",
                                     "GoodsIdValues", "BaseUnitage", "UnitageID",       "UnitageIDValues",
                                     "OccurDate", "StorageID",       "StorageIDValues", "GoodsSpecs"};

// The variant holds the TCurrency itself, so a count isn't turned into a double on its way into
// the data set.
QVariant bound(const TCurrency &value)
{
    return QVariant::fromValue(value);
}

TCurrency money(const TClientDataSet &ds, const QString &field)
{
    return ds.AsCurrency(field);
}

// Root is how many base units one of this unit holds. It starts at 1, so it can divide and
// multiply even when no unit row was found.
struct TUnit {
    QString Name;
    qint64 Root = 1;
};

// The unit of every order line, read once per unit.
TUnit unitOf(IDBExec &exec, QHash<QString, TUnit> &units, const QString &unitID)
{
    // The caller owns the cache and makes a new one for each load, so a changed unit is seen by
    // the next load.
    const auto found = units.constFind(unitID);
    if (found != units.constEnd())
        return *found;
    const TClientDataSet row =
        OpenDataSet(exec, QStringLiteral("select Name, RootBaseNumber from s_goods_unititem where ID = :ID"),
                    {{QStringLiteral(":ID"), unitID}});
    TUnit unit;
    // A unit that is gone counts in base units, so the line still shows and settles.
    if (!row.IsEmpty()) {
        unit.Name = row.AsString(QStringLiteral("Name"));
        // A stored 0 or a negative number becomes 1, because LoadBalanceItems divides by Root and
        // SetCurrCount multiplies by it.
        unit.Root = std::max<qint64>(row.AsInteger(QStringLiteral("RootBaseNumber")), 1);
    }
    // The fallback for a missing unit is kept as well, so its other lines don't query again.
    units.insert(unitID, unit);
    return unit;
}

QString stateText(quint8 state)
{
    QString text;
    AuditStateText(state, text);
    return text;
}

} // namespace

// All three sheets are used here or later without a test and must not be null. The table names go
// through RequireSqlName because they are put into the SQL text, where a parameter can't stand for
// a table. Whether the detail sheet has CurrBalanceRate is settled once, here, and then decides
// which columns are loaded and written.
TCountBalanceBill::TCountBalanceBill(quint8 billKind, const TMdSheet *sheet, const TMdSheet *detailSheet,
                                     const TMdSheet *sourceSheet)
    : TBillObject(billKind, sheet), m_detailSheet(detailSheet), m_sourceSheet(sourceSheet),
      m_detailTable(RequireSqlName(detailSheet->GetDtName())),
      m_sourceTable(RequireSqlName(sourceSheet->GetDtName())),
      m_hasRate(!detailSheet->FindFieldNode(QStringLiteral("CurrBalanceRate")).isNull())
{
}

// The grid's headers and the refusals share these captions, so a message names the column as the
// user sees it. A kind other than bkOutStorage reads as in-storage.
QString TCountBalanceBill::CurrCountCaption() const
{
    return BillKind() == bkOutStorage ? QStringLiteral("本次出库数量") : QStringLiteral("本次入库数量");
}

QString TCountBalanceBill::OpenCountCaption() const
{
    return BillKind() == bkOutStorage ? QStringLiteral("待出库数量") : QStringLiteral("待入库数量");
}

void TCountBalanceBill::LoadBalanceItems(IDBExec &exec, const QString &objectID, const QString &recordID)
{
    // The order lines come through the rights of their sheet; the bill's own lines and the units are read
    // apart by their keys, so no joined column can stand for another.
    TRcFilter filter(m_sourceSheet->ID, QString(), m_sourceTable, -1, true);
    for (const char *column : SourceColumns)
        filter.SelectFields().Add(QString::fromLatin1(column), QString(), 0);
    for (const char *column : {"GoodsCount", "BalanceCount", "NotBalanceCount"})
        filter.SelectFields().Add(QString::fromLatin1(column), QString(), 0);
    // The audit state is compared by its display text, so the filter takes the text of asPassed
    // and not its number.
    filter.Filters().AddStrItem(QStringLiteral("AuditState"), FilterOp::StrEqual, stateText(asPassed),
                                FilterRel::And);
    filter.Filters().AddStrItem(QStringLiteral("MstRCID"), FilterOp::StrEqual, objectID, FilterRel::And);
    // A passed bill may have settled its order lines completely, which leaves NotBalanceCount at
    // 0. With this condition such lines would vanish from the bill, so it is left out after the
    // pass.
    if (AuditState != asPassed)
        filter.Filters().AddNumItem(QStringLiteral("NotBalanceCount"), FilterOp::NumNotEqual, 0, FilterRel::And);
    if (!SettledBillId.isEmpty())
        filter.Filters().AddStrItem(QStringLiteral("MstBillID"), FilterOp::StrEqual, SettledBillId,
                                    FilterRel::And);
    filter.OrderBys().Add(QStringLiteral("Serial"), otAsc);
    QVariant data;
    bs_GetCDS(data, filter, false);
    TClientDataSet source;
    source.SetData(data);

    // CurrBalanceMoney is taken to exist wherever CurrBalanceRate does.
    const QString rateColumns =
        m_hasRate ? QStringLiteral(", CurrBalanceRate, CurrBalanceMoney") : QString();
    // An empty recordID, as with a bill not stored yet, is looked up as -1.
    TClientDataSet own = OpenDataSet(
        exec,
        QStringLiteral("select SellOrderDetailID, CurrBalanceCount%1 from %2 where MstBillId = :MstBillId")
            .arg(rateColumns, m_detailTable),
        {{QStringLiteral(":MstBillId"), recordID.isEmpty() ? QStringLiteral("-1") : recordID}});

    // The order of the fields is bound to the values built in the loop below: AppendRecord fills
    // them by position, so a column added, moved or dropped here has to follow there.
    TClientDataSet lines;
    for (const char *column : SourceColumns)
        lines.AddFieldDef(QString::fromLatin1(column), QString::fromLatin1(column) == QLatin1String("OccurDate")
                                                           ? ftDateTime
                                                           : ftString,
                          200);
    lines.AddFieldDef(QStringLiteral("SelRow"), ftInteger);
    for (const char *column : {"AggCount", "AggBalanceCount", "AggNotBalanceCount", "AggCurrBalanceCount"})
        lines.AddFieldDef(QString::fromLatin1(column), ftCurrency);
    lines.AddFieldDef(QStringLiteral("AggUnit"), ftString, 50);
    lines.AddFieldDef(QStringLiteral("AggRootBaseNumber"), ftInteger);
    lines.AddFieldDef(QStringLiteral("CurrBalanceCount"), ftCurrency);
    if (m_hasRate) {
        lines.AddFieldDef(QStringLiteral("CurrBalanceRate"), ftCurrency);
        lines.AddFieldDef(QStringLiteral("CurrBalanceMoney"), ftCurrency);
    }
    lines.CreateDataSet();

    const bool ownLinesOnly = AuditState != asNotSubmitted && AuditState != asOverruled;
    QHash<QString, TUnit> units;
    for (source.First(); !source.Eof(); source.Next()) {
        const QString id = source.AsString(QStringLiteral("ID"));
        // An order line is the bill's own only if a stored line points at it and has a count.
        // Locate also leaves the own set on that line, and the reads of count, rate and money
        // below rely on it.
        const bool counted = own.Locate(QStringLiteral("SellOrderDetailID"), id) &&
                             !own.IsNull(QStringLiteral("CurrBalanceCount"));
        if (ownLinesOnly && !counted)
            continue;
        const TUnit unit = unitOf(exec, units, source.AsString(QStringLiteral("UnitageID")));
        QVariantList values;
        for (const char *column : SourceColumns)
            values << source.FieldValue(QString::fromLatin1(column));
        const TCurrency count = counted ? money(own, QStringLiteral("CurrBalanceCount")) : TCurrency(0);
        // Stored counts are in base units, shown ones in the line's unit. With Root 12, counts of
        // 120, 48 and 72 show as 10 ordered, 4 settled and 6 open, and an own count of 24 shows as
        // 2. A line the bill doesn't have gets Null, not 0, and the later loops skip it by that.
        values << ((counted && count != TCurrency(0)) ? 1 : 0)
               << bound(money(source, QStringLiteral("GoodsCount")) / unit.Root)
               << bound(money(source, QStringLiteral("BalanceCount")) / unit.Root)
               << bound(money(source, QStringLiteral("NotBalanceCount")) / unit.Root)
               << (counted ? bound(count / unit.Root) : QVariant()) << unit.Name << unit.Root
               << (counted ? bound(count) : QVariant());
        if (m_hasRate) {
            values << (counted ? own.FieldValue(QStringLiteral("CurrBalanceRate")) : QVariant())
                   << (counted ? own.FieldValue(QStringLiteral("CurrBalanceMoney")) : QVariant());
        }
        lines.AppendRecord(values);
    }
    // The content is replaced inside the same member, so the pointer to Lines() held by the grid's
    // model stays valid.
    m_lines = std::move(lines);
    ApplyBalanceCounts();
    m_lines.First();
}

// An approved bill shows the order lines as they were before it: its own counts given back.
void TCountBalanceBill::ApplyBalanceCounts()
{
    // Only a pass has changed the order lines. In the other states their counts don't include this
    // bill yet, and giving them back would falsify them.
    if (AuditState != asPassed)
        return;
    for (m_lines.First(); !m_lines.Eof(); m_lines.Next()) {
        if (m_lines.IsNull(QStringLiteral("AggCurrBalanceCount")))
            continue;
        const TCurrency own = money(m_lines, QStringLiteral("AggCurrBalanceCount"));
        m_lines.Edit();
        // An order line now at 4 settled and 6 open, of which this bill settled 2, shows 2 settled
        // and 8 open. The total of 10 stays the same.
        m_lines.SetFieldValue(QStringLiteral("AggBalanceCount"),
                              bound(money(m_lines, QStringLiteral("AggBalanceCount")) - own));
        m_lines.SetFieldValue(QStringLiteral("AggNotBalanceCount"),
                              bound(money(m_lines, QStringLiteral("AggNotBalanceCount")) + own));
        m_lines.SetFieldValue(QStringLiteral("SelRow"), 1);
        m_lines.Post();
    }
}

// Works on the current line only, so the caller has to position Lines() first.
void TCountBalanceBill::SetCurrCount(const QVariant &shownCount)
{
    if (m_lines.IsEmpty())
        return;
    m_lines.Edit();
    // Null clears both counts, the tick and the money but keeps the rate, so a count entered later
    // is priced again.
    if (!shownCount.isValid() || shownCount.isNull()) {
        m_lines.SetFieldValue(QStringLiteral("AggCurrBalanceCount"), QVariant());
        m_lines.SetFieldValue(QStringLiteral("CurrBalanceCount"), QVariant());
        m_lines.SetFieldValue(QStringLiteral("SelRow"), 0);
        if (m_hasRate)
            m_lines.SetFieldValue(QStringLiteral("CurrBalanceMoney"), QVariant());
        m_lines.Post();
        return;
    }
    const TCurrency shown = TCurrency::FromVariant(shownCount);
    // The base count drives the money: 3 units of Root 12 give 36, and at a rate of 1.25 per base
    // unit that makes 45.00. An entered 0 stays in the line as 0 but unticks it, and QueuePosts
    // leaves it out.
    const TCurrency count = shown * m_lines.AsInteger(QStringLiteral("AggRootBaseNumber"));
    m_lines.SetFieldValue(QStringLiteral("AggCurrBalanceCount"), bound(shown));
    m_lines.SetFieldValue(QStringLiteral("CurrBalanceCount"), bound(count));
    m_lines.SetFieldValue(QStringLiteral("SelRow"), shown != TCurrency(0) ? 1 : 0);
    if (m_hasRate)
        m_lines.SetFieldValue(QStringLiteral("CurrBalanceMoney"),
                              bound((money(m_lines, QStringLiteral("CurrBalanceRate")) * count).Round(2)));
    m_lines.Post();
}

// AggNotBalanceCount is already in the line's unit, which is what SetCurrCount expects. Ticking
// replaces a partial count entered before.
void TCountBalanceBill::SetSelected(bool selected)
{
    SetCurrCount(selected ? m_lines.FieldValue(QStringLiteral("AggNotBalanceCount")) : QVariant());
}

// The next save writes only what is still in the set, so the stored row of a dropped line goes
// then. A row without goods isn't dropped.
void TCountBalanceBill::DeleteLine()
{
    if (!m_lines.IsEmpty() && !m_lines.AsString(QStringLiteral("GoodsId")).isEmpty())
        m_lines.Delete();
}

// Checks against the open counts as they were loaded. These can be older than the database, which
// is why CheckPass asks again before a pass.
bool TCountBalanceBill::Validate(const TBillAsk &ask, QString &refusal) const
{
    if (!TBillObject::Validate(ask, refusal))
        return false;
    if (m_lines.IsEmpty()) {
        refusal = QStringLiteral("没有可供操作明细，请选择其它对象");
        return false;
    }
    // Moving through the records isn't possible on the const member, so a copy is walked.
    TClientDataSet lines = m_lines;
    TCurrency sum;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        if (lines.IsNull(QStringLiteral("AggCurrBalanceCount")))
            continue;
        const TCurrency count = money(lines, QStringLiteral("AggCurrBalanceCount"));
        // Both counts are in the line's unit and may be equal: with 6 open, 6 is accepted and 7 is
        // refused.
        if (count > money(lines, QStringLiteral("AggNotBalanceCount"))) {
            refusal = QStringLiteral("明细第%1行").arg(lines.RecNo()) + CurrCountCaption() +
                      QStringLiteral("不能大于") + OpenCountCaption();
            return false;
        }
        sum += count;
    }
    // Lines with Null add nothing, so a bill where no count was entered ends here with 0.
    if (sum == TCurrency(0)) {
        refusal = QStringLiteral("请输入") + CurrCountCaption();
        return false;
    }
    return true;
}

// The stored lines are replaced as a whole. The delete is queued before the inserts, so saving
// again neither doubles the lines nor removes the new ones.
void TCountBalanceBill::QueuePosts(TNUDInfoList &posts, const QString &recordID, bool isNew)
{
    TBillObject::QueuePosts(posts, recordID, isNew);
    QueueLinesDelete(posts, m_detailTable, recordID);
    TClientDataSet lines = m_lines;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        if (lines.IsNull(QStringLiteral("CurrBalanceCount")) ||
            money(lines, QStringLiteral("CurrBalanceCount")) == TCurrency(0))
            continue;
        // release gives up the pointer, and the list has it from here on.
        posts.Add(newLineInfo(lines, recordID).release());
    }
}

// Turns one row of the set into an insert. Of the counts only the base count is written; the shown
// ones are worked out again from it and the unit at the next load.
std::unique_ptr<TNewInfoBase> TCountBalanceBill::newLineInfo(const TClientDataSet &line,
                                                             const QString &recordID) const
{
    // The local pointer keeps the session services alive while user refers to them.
    const std::shared_ptr<ISessionServices> session = SessionServices();
    const TUserInfo &user = session->CurrUser();
    auto info = std::make_unique<TNewInfoBase>(m_detailTable);
    TParameList &v = info->InsertValues();
    v.Add(QStringLiteral("RcRule"), 2);
    v.Add(QStringLiteral("MstBillId"), recordID);
    v.Add(QStringLiteral("MstBillIdValues"), Code);
    AddLineObject(v);
    // In the set, ID and MstBillId belong to the order line, while in the stored line MstBillId is
    // this bill. The order's keys therefore move to other names, and SellOrderDetailID is the link
    // by which loading, settling and CheckPass find the order line again.
    v.Add(QStringLiteral("BalanceObjOrderID"), line.FieldValue(QStringLiteral("MstBillId")));
    v.Add(QStringLiteral("BalanceObjOrderIDValues"), line.FieldValue(QStringLiteral("MstBillIdValues")));
    v.Add(QStringLiteral("SellOrderDetailID"), line.FieldValue(QStringLiteral("ID")));
    v.Add(QStringLiteral("OccurDate"), line.FieldValue(QStringLiteral("OccurDate")));
    v.Add(QStringLiteral("GoodsID"), line.FieldValue(QStringLiteral("GoodsId")));
    v.Add(QStringLiteral("GoodsIDValues"), line.FieldValue(QStringLiteral("GoodsIdValues")));
    for (const char *f : {"GoodsSpecs", "StorageID", "StorageIDValues", "BaseUnitage", "UnitageID",
                          "UnitageIDValues", "CurrBalanceCount"})
        v.Add(QString::fromLatin1(f), line.FieldValue(QString::fromLatin1(f)));
    if (m_hasRate) {
        v.Add(QStringLiteral("CurrBalanceRate"), line.FieldValue(QStringLiteral("CurrBalanceRate")));
        v.Add(QStringLiteral("CurrBalanceMoney"), line.FieldValue(QStringLiteral("CurrBalanceMoney")));
    }
    v.Add(QStringLiteral("RcCreateUserId"), user.ID);
    v.Add(QStringLiteral("RcCreateUserIdValues"), user.Name);
    v.Add(QStringLiteral("CreateDate"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    AddLineStamp(v);
    return info;
}

// Carries only the table name and the bill's id; nothing is read here.
TStockLines TCountBalanceBill::StoredLines(const QString &recordID) const
{
    TStockLines lines;
    lines.Table = m_detailTable;
    lines.BillID = recordID;
    return lines;
}

// CheckPass has looked at the open counts before, but another bill can settle the same order lines
// between that read and these writes. The requirement on the open counts is therefore queued with
// the writes, behind the settlement.
void TCountBalanceBill::QueuePassEffects(TNUDInfoList &posts, const QString &recordID)
{
    const TStockLines lines = StoredLines(recordID);
    const QString link = QStringLiteral("SellOrderDetailID");
    stockeffects::SettleOrderLines(posts, lines, m_sourceTable, link, true);
    stockeffects::RequireOpenCounts(posts, lines, m_sourceTable, link, m_sheet->GetDtName());
    stockeffects::MoveStoredLines(posts, lines, BillKind() == bkInStorage, scStorage);
}

// Mirrors the pass: the settlement flag is false where it was true, and the stock flag is turned
// round, so an in-storage bill gives true at the pass and false here. An effect added to one needs
// its counterpart in the other.
void TCountBalanceBill::QueueUnauditEffects(TNUDInfoList &posts, const QString &recordID)
{
    const TStockLines lines = StoredLines(recordID);
    stockeffects::SettleOrderLines(posts, lines, m_sourceTable, QStringLiteral("SellOrderDetailID"), false);
    stockeffects::MoveStoredLines(posts, lines, BillKind() != bkInStorage, scStorage);
}

// Compares base counts on both sides, so no unit is needed. The line number in the refusal is the
// position by Serial among the stored lines; it can differ from the row on screen while lines
// without a count are listed too.
bool TCountBalanceBill::CheckPass(IDBExec &exec, const QString &recordID, QString &refusal) const
{
    TClientDataSet stored = OpenDataSet(
        exec,
        QStringLiteral("select d.CurrBalanceCount as Own, o.NotBalanceCount as Open from %1 d left join %2 o "
                       "on d.SellOrderDetailID = o.ID where d.MstBillId = :MstBillId order by d.Serial")
            .arg(m_detailTable, m_sourceTable),
        {{QStringLiteral(":MstBillId"), recordID}});
    for (stored.First(); !stored.Eof(); stored.Next()) {
        if (money(stored, QStringLiteral("Own")) > money(stored, QStringLiteral("Open"))) {
            refusal = QStringLiteral("明细第%1行").arg(stored.RecNo()) + CurrCountCaption() +
                      QStringLiteral("不能大于") + OpenCountCaption();
            return false;
        }
    }
    return true;
}

void TCountBalanceBill::AttachStockAudit(TAuditHdBase &audit, IDBExec &exec,
                                         const std::function<void(const QString &)> &refuse)
{
    AttachAudit(audit);
    TAuditHdBase *step = &audit;
    IDBExec *db = &exec;
    // RecordID is read when the pass runs, not when the handler is attached. Without a refuse
    // function the pass is still stopped, only without a message.
    audit.OnBeforePass = [this, step, db, refuse](bool &allow) {
        QString refusal;
        allow = CheckPass(*db, step->RecordID, refusal);
        if (!allow && refuse)
            refuse(refusal);
    };
}

// ---- out-storage

TOutStorageBill::TOutStorageBill(const TMdSheet *sheet, const TMdSheet *detailSheet,
                                 const TMdSheet *sourceSheet)
    : TCountBalanceBill(bkOutStorage, sheet, detailSheet, sourceSheet)
{
    // Only the value 1 turns the check on; a missing option leaves it off. A later change of the
    // option doesn't reach this bill.
    QVariant option;
    GetSysSetValue(QStringLiteral("StorCountByOutStorageCtr"), option);
    StockChecked = option.isValid() && option.toInt() == 1;
}

void TOutStorageBill::LoadConsignee(const TClientDataSet &row)
{
    Linkman = row.AsString(QStringLiteral("Linkman"));
    LinkmanPhone = row.AsString(QStringLiteral("LinkmanPhone"));
    ConsignAdd = row.AsString(QStringLiteral("ConsignAdd"));
}

bool TOutStorageBill::Validate(const TBillAsk &ask, QString &refusal) const
{
    if (!TCountBalanceBill::Validate(ask, refusal))
        return false;
    if (!StockChecked)
        return true;
    TClientDataSet lines = Lines();
    for (lines.First(); !lines.Eof(); lines.Next()) {
        if (lines.AsString(QStringLiteral("GoodsId")).isEmpty() || lines.IsNull(QStringLiteral("CurrBalanceCount")))
            continue;
        // Only the real count decides; book is filled by the same call and not used. The
        // comparison takes the base count, so with real at 24 and Root 12, 2 units are accepted
        // and 3 units, being 36, are refused.
        double book = 0, real = 0;
        GetStockCounts(lines.AsString(QStringLiteral("GoodsId")), lines.AsString(QStringLiteral("StorageID")), book,
                       real);
        if (lines.AsCurrency(QStringLiteral("CurrBalanceCount")) > TCurrency::FromDouble(real)) {
            refusal = QStringLiteral("明细第%1行商品数量不能大于实存数量").arg(lines.RecNo());
            return false;
        }
    }
    return true;
}

// The consignee joins the values the base class collects, so it is stored in the same master
// record.
void TOutStorageBill::CollectMasterValues(TParameList &values) const
{
    TCountBalanceBill::CollectMasterValues(values);
    TEdRecordPost::SetValue(values, QStringLiteral("Linkman"), Linkman);
    TEdRecordPost::SetValue(values, QStringLiteral("LinkmanPhone"), LinkmanPhone);
    TEdRecordPost::SetValue(values, QStringLiteral("ConsignAdd"), ConsignAdd);
}

// The base call comes first, because the stock requirement has to be queued behind the stock move
// it checks.
void TOutStorageBill::QueuePassEffects(TNUDInfoList &posts, const QString &recordID)
{
    TCountBalanceBill::QueuePassEffects(posts, recordID);
    // Two bills taking the last stock at once: the second finds the row below zero and stores nothing.
    if (StockChecked)
        stockeffects::RequireStock(posts, StoredLines(recordID), scStorage, m_sheet->GetDtName());
}

// ---- in-storage

TInStorageBill::TInStorageBill(const TMdSheet *sheet, const TMdSheet *detailSheet, const TMdSheet *sourceSheet)
    : TCountBalanceBill(bkInStorage, sheet, detailSheet, sourceSheet)
{
}
