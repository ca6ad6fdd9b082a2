// A bill of 50 lines with its stock rows, posted as the bill forms post it (one write list through the
// record handler, the stock routine adding the stock and goods counts), against the minimal transaction
// written by hand: the same rows with statements prepared once. Half the lines' goods have no stock row yet.
#include "IDBExec.h"
#include "ISessionServices.h"
#include "ledger.h"
#include "mhBench.h"
#include "mhDataSet.h"
#include "umhGlobalRoutines.h"
#include "umhInfo.h"
#include "umhNudInfo.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <exception>

using namespace mhbench;

namespace
{

// Every second line loses its stock row before a bill is posted, hence 25 new rows out of 50.
constexpr int Lines = 50;
// Last number handed out. Bills and lines, on both sides of the comparison, draw from this one
// counter.
qint64 g_next = 0;

// The bills' IDs: a counter in the last twelve digits.
QString idOf(qint64 n)
{
    // The result has 38 characters, the number as twelve upper-case hex digits: 26 gives
    // {00000005-0000-4000-8000-00000000001A}.
    return QString::asprintf("{%08X-0000-4000-8000-%012llX}", 5u, static_cast<long long>(n));
}

QString newId()
{
    return idOf(++g_next);
}

// A home already holding bills of an earlier run: its IDs go on after the highest one stored.
void continueIds()
{
    // The first ten characters, {00000005-, mark this benchmark's IDs; others in the tables are
    // ignored.
    const QString prefix = idOf(0).left(10) + u'%';
    for (const QString &table : {QStringLiteral("s_consign"), QStringLiteral("s_consign_detail")}) {
        // MAX compares text, which agrees with the numeric order because the digits are fixed in
        // width and padded with zeros.
        const std::vector<QVariant> top =
            RawRows(QStringLiteral("SELECT MAX(ID) FROM %1 WHERE ID LIKE ?").arg(table), {prefix});
        const QString id = top.empty() ? QString() : top.front().toString();
        bool ok = false;
        // Takes the twelve digits before the closing brace, from position 38 - 13 = 25. When
        // nothing matches, MAX is null, the text is empty, the conversion fails and the counter
        // stays as it is.
        const qint64 n = id.mid(idOf(0).size() - 13, 12).toLongLong(&ok, 16);
        if (ok)
            g_next = std::max(g_next, n);
    }
}

int goodsOf(int bill, int line)
{
    return (bill * Lines + line) % GoodsCount;
}

// Untimed: the stock rows of every other line's goods are removed, so each bill makes 25 new ones. Each
// side removes them on the connection it posts on: a connection keeps the pages it has read only while
// no other connection writes, and the program that posted the last bill is the one that posts the next.
void prepareBill(int bill, bool onSession)
{
    QSqlDatabase db = RawDatabase();
    for (int l = 0; l < Lines; l += 2) {
        if (!onSession) {
            RawExec(db, QStringLiteral("DELETE FROM s_storage_stocks WHERE GoodsID = ? AND StorageID = ?"),
                    {GoodsId(goodsOf(bill, l)), StorageId()});
            continue;
        }
        TSqlInfo statement(
            QStringLiteral("DELETE FROM s_storage_stocks WHERE GoodsID = :GoodsID AND StorageID = :StorageID"));
        statement.GetParams()->Add(QStringLiteral(":GoodsID"), GoodsId(goodsOf(bill, l)));
        statement.GetParams()->Add(QStringLiteral(":StorageID"), StorageId());
        SessionServices()->DbExec()->ExecSql(statement);
    }
}

// Gathers the master row, the 50 detail rows and the stock changes in one list and posts that list
// with a single call, so nothing is written until the end.
void projectBill(int bill)
{
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString billId = newId();
    TNUDInfoList list;
    auto master = std::make_unique<TNewInfoBase>(QStringLiteral("s_consign"));
    master->SetName(billId);
    TParameList &m = master->InsertValues();
    // The code carries the bill's own number, so it must be read here: the lines below move the
    // counter on.
    m.Add(QStringLiteral("Code"), QStringLiteral("CK%1").arg(g_next));
    m.Add(QStringLiteral("Topic"), QStringLiteral("出库单%1").arg(bill));
    m.Add(QStringLiteral("OccurDate"), now);
    m.Add(QStringLiteral("OwnerUserID"), OwnerId(0));
    // release() ends this function's ownership; the raw pointer belongs with the list from here
    // on.
    list.Add(master.release());

    // A second copy of the lines, as a data set, which is the form UpdateStorageStock takes them
    // in.
    TClientDataSet lines;
    lines.AddFieldDef(QStringLiteral("GoodsID"), ftString, 38);
    lines.AddFieldDef(QStringLiteral("GoodsIDValues"), ftString, 200);
    lines.AddFieldDef(QStringLiteral("StorageID"), ftString, 38);
    lines.AddFieldDef(QStringLiteral("StorageIDValues"), ftString, 200);
    lines.AddFieldDef(QStringLiteral("GoodsCount"), ftFloat);
    lines.CreateDataSet();
    for (int l = 0; l < Lines; ++l) {
        const int g = goodsOf(bill, l);
        auto line = std::make_unique<TNewInfoBase>(QStringLiteral("s_consign_detail"));
        line->SetName(newId());
        TParameList &v = line->InsertValues();
        v.Add(QStringLiteral("MstBillId"), billId);
        v.Add(QStringLiteral("GoodsID"), GoodsId(g));
        v.Add(QStringLiteral("GoodsIDValues"), QStringLiteral("商品%1").arg(g));
        v.Add(QStringLiteral("StorageID"), StorageId());
        v.Add(QStringLiteral("StorageIDValues"), QStringLiteral("主仓库"));
        // Count, rate and money agree: 2 x 12.5 = 25. rawBill writes the same figures.
        v.Add(QStringLiteral("CurrBalanceCount"), 2.0);
        v.Add(QStringLiteral("CurrBalanceRate"), QStringLiteral("12.5"));
        v.Add(QStringLiteral("CurrBalanceMoney"), QStringLiteral("25"));
        v.Add(QStringLiteral("OccurDate"), now);
        list.Add(line.release());
        // Values go by position, in the order of the field definitions above.
        lines.AppendRecord(
            {GoodsId(g), QStringLiteral("商品%1").arg(g), StorageId(), QStringLiteral("主仓库"), 2.0});
    }
    // Called after the loop, when the data set holds all 50 lines. It gets the same list, so the
    // stock changes are posted together with the bill.
    UpdateStorageStock(lines, list, QStringLiteral("GoodsCount"), false, 2);
    // Any result other than 1 ends the benchmark, so a bill that was not posted cannot pass as a
    // fast one.
    if (Nud_TransactionExec(list) != 1)
        throw std::runtime_error("bill not posted");
}

// The four statements of one bill, prepared once and run again with new values for every bill.
struct TRawBill {
    QSqlQuery Master, Line, Stock, Goods;
};

// Called before the timing begins, so the hand-written figure holds no prepare time. After the
// first failure the remaining prepares are skipped and the function throws.
TRawBill prepareRaw(bool maria)
{
    QSqlDatabase db = RawDatabase();
    TRawBill r{QSqlQuery(db), QSqlQuery(db), QSqlQuery(db), QSqlQuery(db)};
    bool ok = r.Master.prepare(
        QStringLiteral("INSERT INTO s_consign (ID,Code,Topic,OccurDate,OwnerUserID) VALUES (?,?,?,?,?)"));
    ok = ok &&
         r.Line.prepare(QStringLiteral(
             "INSERT INTO s_consign_detail (ID,MstBillId,GoodsID,GoodsIDValues,StorageID,StorageIDValues,"
             "CurrBalanceCount,CurrBalanceRate,CurrBalanceMoney,OccurDate) VALUES (?,?,?,?,?,?,?,?,?,?)"));
    const QString stock =
        QStringLiteral("INSERT INTO s_storage_stocks (StorageID,StorageIDValues,GoodsID,GoodsIDValues,"
                       "StorageCount,BookCount) VALUES (?,?,?,?,?,?) ");
    // Inserts the stock row or, where the goods already have one, adds to it. With -2 a missing
    // row starts at -2 and a count of 10 becomes 8. The two engines differ in the clause and in
    // how it names the new values; ON CONFLICT also needs a unique key over GoodsID and StorageID.
    ok = ok && r.Stock.prepare(
                   stock + (maria ? QStringLiteral("ON DUPLICATE KEY UPDATE BookCount = BookCount + "
                                                   "VALUES(BookCount), StorageCount = StorageCount + "
                                                   "VALUES(StorageCount)")
                                  : QStringLiteral("ON CONFLICT (GoodsID,StorageID) DO UPDATE SET "
                                                   "BookCount = BookCount + excluded.BookCount, "
                                                   "StorageCount = StorageCount + excluded.StorageCount")));
    ok = ok &&
         r.Goods.prepare(QStringLiteral(
             "UPDATE s_goods SET BookCount = BookCount + ?, StorageCount = StorageCount + ? WHERE ID = ?"));
    if (!ok)
        throw std::runtime_error("cannot prepare the hand-written bill");
    return r;
}

// Binds by position, so the values must come in the order of the statement's question marks. Each
// run replaces the values left by the one before.
void run(QSqlQuery &q, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
}

void rawBill(TRawBill &r, int bill)
{
    QSqlDatabase db = RawDatabase();
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString billId = newId();
    // One transaction spans the whole bill: 1 master statement and 3 for each of the 50 lines, 151
    // in all.
    db.transaction();
    run(r.Master,
        {billId, QStringLiteral("CK%1").arg(g_next), QStringLiteral("出库单%1").arg(bill), now, OwnerId(0)});
    for (int l = 0; l < Lines; ++l) {
        const int g = goodsOf(bill, l);
        run(r.Line, {newId(), billId, GoodsId(g), QStringLiteral("商品%1").arg(g), StorageId(),
                     QStringLiteral("主仓库"), 2.0, QStringLiteral("12.5"), QStringLiteral("25"), now});
        // Minus 2 in both counts takes out the quantity written on the line; the goods totals
        // below get the same change.
        run(r.Stock,
            {StorageId(), QStringLiteral("主仓库"), GoodsId(g), QStringLiteral("商品%1").arg(g), -2.0, -2.0});
        run(r.Goods, {-2.0, -2.0, GoodsId(g)});
    }
    if (!db.commit())
        throw std::runtime_error("commit failed");
}

// Posts runs + 1 bills with rising numbers, so each takes the next block of goods. Removing the
// stock rows happens before the clock starts. With 15 runs, 16 bills are posted, the first is
// dropped and the result is element 7 of the sorted times.
template <typename F> double medianOfBills(int runs, int firstBill, bool onSession, F &&post)
{
    std::vector<double> times;
    for (int i = 0; i <= runs; ++i) {
        const int bill = firstBill + i;
        prepareBill(bill, onSession);
        QElapsedTimer t;
        t.start();
        post(bill);
        if (i > 0) // the first is the warm-up
            times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    // Raises the number of runs to at least 15; a higher request is kept.
    return RunBenchmark(
        argc, argv, "bench_bill", [](TOptions &o) { o.Runs = std::max(o.Runs, 15); },
        [](const TOptions &o) {
            // Has to precede the first new ID, or a home that already holds bills would see its
            // IDs used again.
            continueIds();
            const double project = medianOfBills(o.Runs, 0, true, [](int bill) { projectBill(bill); });
            TRawBill raw = prepareRaw(o.Engine == TEngine::Maria);
            // Starts at bill 0 again, so both sides post the same goods, and the stock rows the
            // project side made are removed afresh for each bill.
            const double hand = medianOfBills(o.Runs, 0, false, [&raw](int bill) { rawBill(raw, bill); });
            PrintTable(
                QStringLiteral("Bill of 50 lines with stock rows"), o,
                {TLine{QStringLiteral("post one bill (1 + 50 rows, 50 stock rows, 50 goods counts)"), project,
                       hand, QStringLiteral("within 2x"), QStringLiteral("25 stock rows new per bill")}});
        });
}
