/*
 * Turns the stock effects of a bill into SQL statements appended to the caller's TNUDInfoList; the
 * statements are built here and executed by whoever posts that list. Table and column names pass
 * RequireSqlName and go into the text, while ids and amounts are bound. The stored-line functions
 * share linesOf and sumOf, so each statement reads the bill's detail lines itself through a
 * subquery on :MstBillId. Order matters: RequireStock has to follow MoveStoredLines, and
 * RequireOpenCounts has to follow SettleOrderLines, because the guards test the counts those
 * statements leave behind.
 */
#include "umhStockEffects.h"

#include "IReservoir.h"
#include "ISessionServices.h"
#include "TMhRegError.h"
#include "mhSqlNames.h"
#include "umhNudInfo.h"

#include <QUuid>
#include <memory>

namespace
{

const QString BillParam = QStringLiteral(":MstBillId");
// Quantities are floats on the stand-alone file; an open count within this of zero is zero.
const QString Tolerance = QStringLiteral("0.000001");

bool onSqlite()
{
    return SessionServices()->DBType() == dbtLocal;
}

// A new braced GUID text per row, made by the database while it inserts.
QString newIdSql()
{
    // The text is put together from random bytes: 4 bytes give the first 8 hex digits, the third
    // group is a fixed 4 plus three digits, and the fourth starts with 8, 9, A or B, since
    // random() & 3 gives 0 to 3 and substr counts from 1.
    if (onSqlite())
        return QStringLiteral(
            "'{' || upper(hex(randomblob(4))) || '-' || upper(hex(randomblob(2))) || '-4' || "
            "substr(upper(hex(randomblob(2))), 2) || '-' || substr('89AB', 1 + (random() & 3), 1) || "
            "substr(upper(hex(randomblob(2))), 2) || '-' || upper(hex(randomblob(6))) || '}'");
    return QStringLiteral("concat('{', upper(uuid()), '}')");
}

// A row the unique key already holds is left as it is.
QString keepExistingSql()
{
    // SQLite can misread "on conflict" after a select as a join condition unless the select has a
    // where clause; the one that linesOf builds always has one.
    if (onSqlite())
        return QStringLiteral(" on conflict do nothing");
    // Setting the key column to itself changes nothing. The table name is needed because the
    // selected detail table can have a GoodsID column too.
    return QStringLiteral(" on duplicate key update s_storage_stocks.GoodsID = s_storage_stocks.GoodsID");
}

// Names cannot be bound as parameters, so the ones joined into the text are taken from here after
// RequireSqlName, not from the caller's TStockLines.
struct TNames {
    QString Table, Qty, Goods, Storage;
    explicit TNames(const TStockLines &lines)
        : Table(RequireSqlName(lines.Table)), Qty(RequireSqlName(lines.QtyField)),
          Goods(RequireSqlName(lines.GoodsField)), Storage(RequireSqlName(lines.StorageField))
    {
    }
};

// The bill's lines whose Key column names the row Outer ("d" is a line).
QString linesOf(const QString &table, const QString &condition)
{
    return QStringLiteral(" from %1 d where d.MstBillId = :MstBillId and %2").arg(table, condition);
}

// Gives a scalar subquery. The coalesce matters when no line matches or all quantities are null: a
// null sum would turn the counter it is added to into null. Lines of 3 and 4 give 7.
QString sumOf(const TNames &n, const QString &condition)
{
    return QStringLiteral("(select coalesce(sum(d.%1), 0)").arg(n.Qty) + linesOf(n.Table, condition) +
           QLatin1Char(')');
}

// The bill id is bound once by name, even where the text uses :MstBillId several times. With
// minRows at 0 a statement may match nothing; the guards pass 1. The unique_ptr gives up the
// statement only in the call that adds it to posts.
void addStatement(TNUDInfoList &posts, const QString &sql, const QString &billID, int minRows = 0)
{
    auto statement = std::make_unique<TSqlNudInfo>(sql);
    statement->Statement().GetParams()->Add(BillParam, billID);
    statement->SetMinRowsAffected(minRows);
    posts.Add(statement.release());
}

// For scBoth and "+ :Change" this gives "BookCount = BookCount + :Change, StorageCount =
// StorageCount + :Change". A value outside the enum would give an empty list and a broken update,
// so callers run requireCounters first.
QString counterSet(TStockCounters counters, const QString &change)
{
    QStringList set;
    if (counters == scBook || counters == scBoth)
        set << QStringLiteral("BookCount = BookCount ") + change;
    if (counters == scStorage || counters == scBoth)
        set << QStringLiteral("StorageCount = StorageCount ") + change;
    return set.join(QStringLiteral(", "));
}

void requireCounters(TStockCounters counters)
{
    if (counters > scBoth)
        throw TMhRegError(1, 2, QStringLiteral("无效的库存类型[%1]").arg(int(counters)));
}

} // namespace

namespace stockeffects
{

void MoveStoredLines(TNUDInfoList &posts, const TStockLines &lines, bool increase, TStockCounters counters,
                     bool goodsTotals)
{
    // Checked before the first addStatement, so a refused value leaves posts as it was.
    requireCounters(counters);
    const TNames n(lines);
    const QChar op = increase ? u'+' : u'-';

    // Makes the missing counter rows at zero, so the update below adds the sum exactly once to new
    // and old rows alike. Grouping gives one row per goods and storage, and max picks one display
    // text for the group.
    addStatement(posts,
                 QStringLiteral("insert into s_storage_stocks (ID, StorageID, StorageIDValues, GoodsID, "
                                "GoodsIDValues, StorageCount, BookCount) select ") +
                     newIdSql() +
                     QStringLiteral(", d.%1, max(d.%1Values), d.%2, max(d.%2Values), 0, 0").arg(n.Storage, n.Goods) +
                     linesOf(n.Table, QStringLiteral("coalesce(d.%1, 0) <> 0 and d.%2 is not null and d.%3 is "
                                                     "not null group by d.%2, d.%3")
                                          .arg(n.Qty, n.Goods, n.Storage)) +
                     keepExistingSql(),
                 lines.BillID);

    const QString stockRow =
        QStringLiteral("d.%1 = s_storage_stocks.GoodsID and d.%2 = s_storage_stocks.StorageID").arg(n.Goods, n.Storage);
    // With lines of 3 and 4 for one pair, a counter of 10 becomes 17 on increase and 3 otherwise.
    // The exists clause keeps counter rows that no line names out of the update.
    addStatement(posts,
                 QStringLiteral("update s_storage_stocks set ") +
                     counterSet(counters, op + QLatin1Char(' ') + sumOf(n, stockRow)) +
                     QStringLiteral(" where exists (select 1") + linesOf(n.Table, stockRow) + QLatin1Char(')'),
                 lines.BillID);

    if (!goodsTotals)
        return;
    const QString goodsRow = QStringLiteral("d.%1 = s_Goods.ID").arg(n.Goods);
    // Sums over all storages: 3 in one and 4 in another move the goods by 7. Nothing is inserted
    // here, so an id without a row in s_Goods is passed over.
    addStatement(posts,
                 QStringLiteral("update s_Goods set ") +
                     counterSet(counters, op + QLatin1Char(' ') + sumOf(n, goodsRow)) +
                     QStringLiteral(" where exists (select 1") + linesOf(n.Table, goodsRow) + QLatin1Char(')'),
                 lines.BillID);
}

void MoveOne(TNUDInfoList &posts, const QString &goodsID, const QString &goodsText, const QString &storageID,
             const QString &storageText, double quantity, TStockCounters counters)
{
    requireCounters(counters);
    // These two flags only choose the starting values of a new row; counterSet makes the same
    // choice for a row that exists.
    const bool book = counters == scBook || counters == scBoth;
    const bool real = counters == scStorage || counters == scBoth;
    // The amount is bound, never written into the text: every movement runs the same prepared statements.
    const QString set = counterSet(counters, QStringLiteral("+ :Change"));

    // The unique key turns the insert into the update when the row exists, also when another bill made it
    // a moment ago; a new row starts at the change itself.
    auto stock = std::make_unique<TSqlNudInfo>(
        QStringLiteral("insert into s_storage_stocks (ID, StorageID, StorageIDValues, GoodsID, GoodsIDValues, "
                       "StorageCount, BookCount) values (:ID, :StorageID, :StorageIDValues, :GoodsID, "
                       ":GoodsIDValues, :StorageCount, :BookCount)") +
        (onSqlite() ? QStringLiteral(" on conflict (GoodsID, StorageID) do update set ")
                    : QStringLiteral(" on duplicate key update ")) +
        set);
    TParameList &row = *stock->Statement().GetParams();
    // Used only when the insert makes a row; an existing row keeps its own ID.
    row.Add(QStringLiteral(":ID"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
    row.Add(QStringLiteral(":StorageID"), storageID);
    row.Add(QStringLiteral(":StorageIDValues"), storageText);
    row.Add(QStringLiteral(":GoodsID"), goodsID);
    row.Add(QStringLiteral(":GoodsIDValues"), goodsText);
    // A change of -5 with scBook starts a new row at BookCount -5 and StorageCount 0, while an
    // existing row with BookCount 20 goes to 15 and its StorageCount stays.
    row.Add(QStringLiteral(":StorageCount"), real ? quantity : 0.0);
    row.Add(QStringLiteral(":BookCount"), book ? quantity : 0.0);
    row.Add(QStringLiteral(":Change"), quantity);
    posts.Add(stock.release());

    auto goods = std::make_unique<TSqlNudInfo>(QStringLiteral("update s_Goods set ") + set +
                                               QStringLiteral(" where ID = :GoodsID"));
    goods->Statement().GetParams()->Add(QStringLiteral(":Change"), quantity);
    goods->Statement().GetParams()->Add(QStringLiteral(":GoodsID"), goodsID);
    posts.Add(goods.release());
}

void SettleOrderLines(TNUDInfoList &posts, const TStockLines &lines, const QString &orderTable,
                      const QString &linkField, bool settle)
{
    const TNames n(lines);
    const QString order = RequireSqlName(orderTable);
    const QString link = QStringLiteral("d.%1 = %2.ID").arg(RequireSqlName(linkField), order);
    const QString sum = sumOf(n, link);
    // The two counts move by the same sum in opposite directions, so their total stays the same: 4
    // settled and 6 open become 9 and 1 after a bill of 5, and go back to 4 and 6 without settle.
    addStatement(posts,
                 QStringLiteral("update %1 set BalanceCount = BalanceCount %2 %4, NotBalanceCount = NotBalanceCount %3 %4")
                         .arg(order, settle ? QStringLiteral("+") : QStringLiteral("-"),
                              settle ? QStringLiteral("-") : QStringLiteral("+"), sum) +
                     QStringLiteral(" where exists (select 1") + linesOf(n.Table, link) + QLatin1Char(')'),
                 lines.BillID);
}

void RequireOpenCounts(TNUDInfoList &posts, const TStockLines &lines, const QString &orderTable,
                       const QString &linkField, const QString &billTable)
{
    // An open count of -0.0000004 still passes, while -1 makes the not exists false and leaves no
    // row to match. A bill id missing from billTable matches no row either. The first text leaves
    // two subqueries open, which the "))" after linesOf closes.
    const TNames n(lines);
    // The bill's own row is matched only while no line it settles is over-settled; a write that matches
    // no row ends the transaction.
    addStatement(posts,
                 QStringLiteral("update %1 set AuditState = AuditState where ID = :MstBillId and not exists "
                                "(select 1 from %2 o where o.NotBalanceCount < -%3 and exists "
                                "(select 1")
                         .arg(RequireSqlName(billTable), RequireSqlName(orderTable), Tolerance) +
                     linesOf(n.Table, QStringLiteral("d.%1 = o.ID").arg(RequireSqlName(linkField))) +
                     QStringLiteral("))"),
                 lines.BillID, 1);
}

void RequireStock(TNUDInfoList &posts, const TStockLines &lines, TStockCounters counter,
                  const QString &billTable)
{
    // scBoth is refused as well, because the guard compares a single column.
    if (counter != scBook && counter != scStorage)
        throw TMhRegError(1, 2, QStringLiteral("无效的库存类型[%1]").arg(int(counter)));
    const TNames n(lines);
    // Lines without a quantity are left out, so a counter that was already negative does not block
    // a bill that does not move it. For a pair the bill does move, the level afterwards counts,
    // not the direction: going from -5 to -4 still fails.
    addStatement(posts,
                 QStringLiteral("update %1 set AuditState = AuditState where ID = :MstBillId and not exists "
                                "(select 1 from s_storage_stocks s where s.%2 < -%3 and exists "
                                "(select 1")
                         .arg(RequireSqlName(billTable),
                              counter == scBook ? QStringLiteral("BookCount") : QStringLiteral("StorageCount"),
                              Tolerance) +
                     linesOf(n.Table, QStringLiteral("coalesce(d.%1, 0) <> 0 and d.%2 = s.GoodsID and d.%3 = "
                                                     "s.StorageID")
                                          .arg(n.Qty, n.Goods, n.Storage)) +
                     QStringLiteral("))"),
                 lines.BillID, 1);
}

} // namespace stockeffects
