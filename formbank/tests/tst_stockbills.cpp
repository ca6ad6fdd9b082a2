// Stock bills without widgets: settlement against order lines, transfers and other in- and out-storage, the
// stock writes of their audit steps read from the stored lines in the step's own transaction, and the
// import of lines from a workbook; on both engines, with a client killed in the middle of a pass.
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "corehub.h"
#include "mhOpenDataSet.h"
#include "tstBill.h"
#include "tstBillDriver.h"
#include "tstSheets.h"
#include "tstSystemSession.h"
#include "uAuditHd.h"
#include "uCountBalanceBill.h"
#include "uEdRecordPost.h"
#include "uStockLineBill.h"
#include "umhNudInfo.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <iostream>
#include <string>
#include <sqlite3.h>

using namespace tstsystem;
using namespace tstbill;
using namespace tstsheets;

namespace
{

// Fixed IDs let the expectations name rows directly. The order and its two line IDs are inserted
// into the purchase as well as the sales order table, which works because each kind of bill
// settles against a table of its own.
const QString Supplier = QStringLiteral("{5C000000-0000-4000-8000-000000000001}");
const QString Customer = QStringLiteral("{5C000000-0000-4000-8000-000000000002}");
const QString PenPiece = QStringLiteral("{5C000000-0000-4000-8000-0000000000B1}");
const QString PenBox = QStringLiteral("{5C000000-0000-4000-8000-0000000000B2}");
const QString Ink = QStringLiteral("{5C000000-0000-4000-8000-0000000000A2}");
const QString InkBottle = QStringLiteral("{5C000000-0000-4000-8000-0000000000B4}");
const QString Order = QStringLiteral("{5C000000-0000-4000-8000-0000000000C0}");
const QString PenLine = QStringLiteral("{5C000000-0000-4000-8000-0000000000C1}");
const QString InkLine = QStringLiteral("{5C000000-0000-4000-8000-0000000000C2}");

// Passed wherever Validate wants a way to ask the user. A question fails the test and is answered
// with no, so a check that starts asking instead of refusing shows up here.
const TBillAsk NoQuestion = [](const QString &q) {
    ADD_FAILURE() << "unexpected question: " << q.toStdString();
    return false;
};

// Needs a running session, because the sheet comes from the session's app cache. The tests use the
// plain pointer without deleting it.
TMdSheet *sheetOf(const QString &id)
{
    return SessionServices()->AppCache()->GetMdSheet(id, false);
}

// The totals over all storages that the goods row itself carries, as opposed to stock(), which is
// asked for one storage. First is the real count, second the book count.
std::pair<double, double> goodsTotals(const QString &goods)
{
    const TClientDataSet row = query("select StorageCount, BookCount from s_Goods where ID = :P0", {goods});
    return {row.AsFloat("StorageCount"), row.AsFloat("BookCount")};
}

// First is the settled count, second the open one, both in the base unit: an order of 2 boxes of
// 12 reads 0/24 before a pass and 24/0 after it. The table name is put in as text because a
// parameter cannot stand for a table, so pass only fixed names.
std::pair<double, double> orderLine(const QString &table, const QString &id)
{
    const TClientDataSet row =
        query(QStringLiteral("select BalanceCount, NotBalanceCount from %1 where ID = :P0").arg(table), {id});
    return {row.AsFloat("BalanceCount"), row.AsFloat("NotBalanceCount")};
}

// Every count the stock bills of these tests move.
struct TCounts {
    // Stock and goods pairs hold the real and the book count, order pairs the settled and the open
    // one. The defaulted comparison is exact on doubles, which holds here because the counts are
    // whole numbers. The braced lists in counts() and in the expectations follow this order of
    // declaration, so a new field must be added there and in the output operator too.
    std::pair<double, double> PenMain, PenOther, InkMain, PenTotal, InkTotal, PenOrder, InkOrder;
    bool operator==(const TCounts &) const = default;
};

// A snapshot taken before and after an audit step shows in one comparison both what the step
// changed and what it left alone. orderTable picks which kind of order the last two pairs are read
// from.
TCounts counts(const QString &orderTable)
{
    return {stock(Pen, MainStore),     stock(Pen, OtherStore),        stock(Ink, MainStore),
            goodsTotals(Pen),          goodsTotals(Ink),              orderLine(orderTable, PenLine),
            orderLine(orderTable, InkLine)};
}

// Lets gtest print a failed comparison as names and numbers, such as PenMain=24/0, instead of raw
// bytes. It has to stay in the namespace of TCounts to be found by the lookup.
std::ostream &operator<<(std::ostream &os, const TCounts &c)
{
    const auto p = [&](const char *n, const std::pair<double, double> &v) {
        os << n << "=" << v.first << "/" << v.second << " ";
    };
    p("PenMain", c.PenMain);
    p("PenOther", c.PenOther);
    p("InkMain", c.InkMain);
    p("PenTotal", c.PenTotal);
    p("InkTotal", c.InkTotal);
    p("PenOrder", c.PenOrder);
    p("InkOrder", c.InkOrder);
    return os;
}

// Fills the head fields a bill needs before it validates: without a code or an owner Validate
// refuses it, as the transfer checks below show. The date is fixed so that no result depends on
// the day of the run.
void owner(TBillObject &bill, const QString &code)
{
    const TUserInfo &user = SessionServices()->CurrUser();
    bill.Code = code;
    bill.OwnerUserID = user.ID;
    bill.OwnerUserName = user.Name;
    bill.OccurDate = QDate(2026, 4, 1);
}

// ---- a workbook of one worksheet as Excel 97-2003 writes it: BIFF8 records in a compound file

class TBiff
{
public:
    // Appends one record: type, body length, body. The length is a 16-bit field and long bodies
    // are not split into several records, so keep the texts short.
    void record(quint16 type, const QByteArray &body)
    {
        u16(m_data, type);
        u16(m_data, quint16(body.size()));
        m_data += body;
    }
    QByteArray &data() { return m_data; }
    // Both writers put the low byte first whatever the host's byte order: 0x0600 becomes the bytes
    // 00 06.
    static void u16(QByteArray &b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); }
    static void u32(QByteArray &b, quint32 v)
    {
        u16(b, quint16(v & 0xFFFF));
        u16(b, quint16(v >> 16));
    }

private:
    QByteArray m_data;
};

// Opens a substream. The workbook stream is made of two, the globals and the sheet, which differ
// here only in kind.
QByteArray bof(quint16 kind)
{
    QByteArray b;
    TBiff::u16(b, 0x0600);
    TBiff::u16(b, kind);
    TBiff::u16(b, 0x0DBB);
    TBiff::u16(b, 0x07CC);
    TBiff::u32(b, 0);
    TBiff::u32(b, 0x06);
    return b;
}

// The start shared by number and text cells: row, column and format index, the first two counted
// from 0. The 15 points at the last of the 16 format records written in the globals, the only one
// that is a cell format and not a style.
QByteArray cellHead(int row, int col)
{
    QByteArray b;
    TBiff::u16(b, quint16(row));
    TBiff::u16(b, quint16(col));
    TBiff::u16(b, 15);
    return b;
}

// Rows of texts and numbers (a QVariant of type double) as the Workbook stream.
QByteArray workbookStream(const QList<QVariantList> &rows)
{
    // The sheet is built first but placed last: the globals have to name its byte offset, and they
    // are built once its content is done.
    TBiff sheet;
    sheet.record(0x0809, bof(0x0010));
    QByteArray dim;
    TBiff::u32(dim, 0);
    TBiff::u32(dim, quint32(rows.size()));
    TBiff::u16(dim, 0);
    // The declared range is rows 0 up to rows.size() and columns 0 up to 4, the upper bounds being
    // exclusive. The 4 fits the four columns of the import test; wider rows would lie outside the
    // declared range.
    TBiff::u16(dim, 4);
    TBiff::u16(dim, 0);
    sheet.record(0x0200, dim);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QVariant v = rows.at(r).at(c);
            QByteArray cell = cellHead(r, c);
            // Only a QVariant holding a double becomes a number cell. A count given as a string
            // stays a text cell, which lets a test check that the import reads numbers typed as
            // text as well.
            if (v.typeId() == QMetaType::Double) {
                const double d = v.toDouble();
                // The eight bytes are copied as they lie in memory, which gives the order the
                // format wants on a little-endian host.
                cell.append(reinterpret_cast<const char *>(&d), sizeof d);
                sheet.record(0x0203, cell);
            } else if (!v.toString().isEmpty()) { // Excel writes no empty texts
                const QString text = v.toString();
                TBiff::u16(cell, quint16(text.size()));
                // This flag marks the characters as 16-bit units, which the Chinese texts need.
                // The length written before it counts characters, not bytes.
                cell.append(char(1));
                for (const QChar ch : text)
                    TBiff::u16(cell, ch.unicode());
                sheet.record(0x0204, cell);
            }
        }
    }
    sheet.record(0x000A, {});

    // Globals: the code page, the fonts and formats freexl reads the cells' formats from, the sheet.
    TBiff globals;
    globals.record(0x0809, bof(0x0005));
    QByteArray codepage;
    TBiff::u16(codepage, 1200);
    globals.record(0x0042, codepage);
    for (int i = 0; i < 16; ++i) {
        QByteArray xf;
        TBiff::u16(xf, 0);                             // font
        TBiff::u16(xf, 0);                             // format: General
        // Indexes 0 to 14 are style formats and index 15 is the cell format that cellHead refers
        // to. Changing the number of rounds means changing the index there.
        TBiff::u16(xf, i < 15 ? 0xFFF5 : 0x0001);      // style xfs, then one cell xf
        xf.append(QByteArray(14, '\0'));
        globals.record(0x00E0, xf);
    }
    // The size of the record written next: 4 bytes of record head, 8 of fixed fields and 6 for the
    // name Sheet1. A longer name changes both this sum and the length byte in front of the name.
    const int boundSheetSize = 4 + 8 + 6;
    // Where the sheet's first record will start, counted from the start of the stream. The globals
    // hold 20 + 6 + 16 * 24 = 410 bytes so far; the 18 of the sheet entry and the 4 of the empty
    // closing record make it 432.
    const quint32 sheetOffset = quint32(globals.data().size() + boundSheetSize + 4);
    QByteArray bound;
    TBiff::u32(bound, sheetOffset);
    TBiff::u16(bound, 0);
    bound.append(char(6)).append(char(0)).append("Sheet1");
    globals.record(0x0085, bound);
    globals.record(0x000A, {});
    // The offset computed above holds only if the sheet follows the globals directly, with nothing
    // in between.
    QByteArray stream = globals.data() + sheet.data();
    return stream;
}

// The stream as the only one of a compound file; padded out of the mini stream.
QByteArray compoundFile(QByteArray stream)
{
    // The header below sets the cut-off at 0x1000 = 4096 bytes, and shorter streams would have to
    // lie in the mini stream, which this file lacks. Padding to at least 4097 bytes keeps the
    // stream in ordinary sectors.
    stream.append(QByteArray(std::max(0, 4097 - int(stream.size())), '\0'));
    // Taken before the padding to whole sectors, because the directory records the stream's length
    // and not the room it occupies: 4097 bytes are recorded while 9 sectors, 4608 bytes, are
    // written.
    const quint32 size = quint32(stream.size());
    stream.append(QByteArray((512 - stream.size() % 512) % 512, '\0'));
    const int sectors = int(stream.size() / 512);
    constexpr quint32 endOfChain = 0xFFFFFFFE, free = 0xFFFFFFFF;

    // The header has to come out at exactly 512 bytes, since sector 0 starts right behind it: 80
    // bytes up to and including the first FAT location, then 108 free slots of 4 bytes each.
    QByteArray header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8).append(QByteArray(16, '\0'));
    TBiff::u16(header, 0x003E);
    TBiff::u16(header, 0x0003);
    TBiff::u16(header, 0xFFFE);
    TBiff::u16(header, 9);
    TBiff::u16(header, 6);
    header.append(QByteArray(6, '\0'));
    TBiff::u32(header, 0);          // directory sectors (version 3)
    TBiff::u32(header, 1);          // FAT sectors
    TBiff::u32(header, 1);          // first directory sector
    TBiff::u32(header, 0);          // transaction
    TBiff::u32(header, 0x1000);     // mini stream cut-off
    TBiff::u32(header, endOfChain); // mini FAT
    TBiff::u32(header, 0);
    TBiff::u32(header, endOfChain); // DIFAT
    TBiff::u32(header, 0);
    TBiff::u32(header, 0); // the FAT is sector 0
    for (int i = 1; i < 109; ++i)
        TBiff::u32(header, free);

    // One 4-byte entry for each sector: sector 0 is this table itself, sector 1 the directory, and
    // the stream starts at 2. The single sector has 128 entries, so the stream can take at most
    // 126 sectors, or 64512 bytes.
    QByteArray fat;
    TBiff::u32(fat, 0xFFFFFFFD);
    TBiff::u32(fat, endOfChain);
    // Stream sector s lies in file sector s + 2, so its entry names s + 3 as the next one. With 9
    // sectors the entries 2 to 9 point to 3 to 10, and entry 10 ends the chain.
    for (int s = 0; s < sectors; ++s)
        TBiff::u32(fat, s + 1 < sectors ? quint32(s + 3) : endOfChain);
    while (fat.size() < 512)
        TBiff::u32(fat, free);

    // Builds one directory entry of 128 bytes, four of which fill the directory sector. The name
    // field is 64 bytes wide; the length behind it counts bytes including the closing zero, so
    // Workbook gives 18, and an unused entry has 0.
    const auto entry = [](const QString &name, quint8 type, quint32 child, quint32 start, quint32 length) {
        QByteArray e;
        for (const QChar ch : name)
            TBiff::u16(e, ch.unicode());
        e.append(QByteArray(64 - e.size(), '\0'));
        TBiff::u16(e, quint16(name.isEmpty() ? 0 : (name.size() + 1) * 2));
        e.append(char(type)).append(char(1));
        TBiff::u32(e, 0xFFFFFFFF);
        TBiff::u32(e, 0xFFFFFFFF);
        TBiff::u32(e, child);
        e.append(QByteArray(16 + 4 + 16, '\0'));
        TBiff::u32(e, start);
        TBiff::u32(e, length);
        TBiff::u32(e, 0);
        return e;
    };
    // The root's child is 1, the index of the Workbook entry right behind it, and the stream
    // starts in sector 2, as the table above assumes.
    QByteArray dir = entry(QStringLiteral("Root Entry"), 5, 1, endOfChain, 0) +
                     entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 2, size);
    while (dir.size() < 512)
        dir += entry(QString(), 0, 0xFFFFFFFF, 0, 0);
    // The order is fixed by the sector numbers used above: table in sector 0, directory in 1,
    // stream from 2 on.
    return header + fat + dir + stream;
}

// ---- the pass a child process runs

const char *const ChildBill = "MH_STOCK_CHILD_BILL";
// These environment variables carry the parent's choices into the child process. The bill variable
// also tells a child from an ordinary run, in which the child test skips itself.
const char *const ChildLogin = "MH_STOCK_CHILD_LOGIN";
const char *const ChildDie = "MH_STOCK_CHILD_DIE";

// Called from inside an SQL statement on SQLite. SIGKILL cannot be caught, so no destructor,
// rollback or closing of the connection runs, just as when a client is killed from outside.
void dieNow(sqlite3_context *, int, sqlite3_value **)
{
    std::raise(SIGKILL);
}

} // namespace

// Each test gets the goods, units and second storage made in SetUp and drives bills through load,
// edit, save and audit. Orders are not part of the set-up, because some tests need a database
// without them.
class StockBills : public TSessionTest
{
protected:
    void SetUp() override
    {
        // The base set-up may fail or skip, and gtest would still carry on with the rest of this
        // function. Hence the check before anything is written.
        TSessionTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // Pens count in pieces and come in boxes of 12, the box being their default unit; ink in bottles.
        ASSERT_EQ(execSql("insert into s_goods (ID, Code, Name, Specs, UnitageName, DefUnitageId, DefUnitageName, "
                          "DefUnitageRootNum, Actived, Protected) values (:P0, 'P', '钢笔', 'S-1', '支', :P1, '盒', "
                          "12, 1, 0)",
                          {Pen, PenBox}),
                  1);
        ASSERT_EQ(execSql("insert into s_goods (ID, Code, Name, Specs, UnitageName, DefUnitageId, DefUnitageName, "
                          "DefUnitageRootNum, Actived, Protected) values (:P0, 'I', '墨水', 'S-2', '瓶', :P1, '瓶', "
                          "1, 1, 0)",
                          {Ink, InkBottle}),
                  1);
        // The factors turn a shown count into the stored one: 2 boxes of pens are stored as 24
        // pieces, while ink has the factor 1. That makes pens the goods whose numbers reveal a
        // forgotten conversion.
        ASSERT_NO_FATAL_FAILURE(insertUnits({{PenPiece, Pen, "支", 1}, {PenBox, Pen, "盒", 12}, {InkBottle, Ink, "瓶", 1}}));
        ASSERT_EQ(execSql("insert into s_storage (ID, ParentID, Name, TreeLevel) values (:P0, :P1, '分仓', 1)",
                          {OtherStore, MainStore}),
                  1);
    }

    // An approved order of Object with 2 boxes of pens (24) and 5 bottles of ink, nothing settled yet.
    void addOrder(const QString &table, const QString &object)
    {
        // The goods counts are in the base unit although the line's unit is the box. The same
        // value goes into the ordered and the open count with 0 settled, so settled plus open
        // equals ordered from the start. An ASSERT only leaves this function, which is why callers
        // wrap it in ASSERT_NO_FATAL_FAILURE.
        for (const auto &[id, goods, goodsName, unit, unitName, count] :
             {std::tuple{PenLine, Pen, "钢笔", PenBox, "盒", 24}, std::tuple{InkLine, Ink, "墨水", InkBottle, "瓶", 5}})
            ASSERT_EQ(execSql(QStringLiteral(
                                  "insert into %1 (ID, MstBillId, MstBillIdValues, MstRCID, GoodsID, GoodsIDValues, "
                                  "GoodsSpecs, UnitageID, UnitageIDValues, BaseUnitage, StorageID, StorageIDValues, "
                                  "GoodsCount, BalanceCount, NotBalanceCount, AuditState, OwnerUserID, RcRule) values "
                                  "(:P0, :P1, 'D-1', :P2, :P3, :P4, 'S', :P5, :P6, 'b', :P7, '总仓库', :P8, 0, :P8, "
                                  "'审核通过', :P9, 2)")
                                  .arg(table),
                              {id, Order, object, goods, QString::fromUtf8(goodsName), unit, QString::fromUtf8(unitName),
                               MainStore, count, SessionServices()->CurrUser().ID}),
                      1);
    }

    // Gives a bill that has its object and owner but no lines yet. The object has to match the one
    // addOrder was given, or LoadBalanceItems finds none of its lines.
    std::unique_ptr<TCountBalanceBill> countBill(quint8 kind)
    {
        std::unique_ptr<TCountBalanceBill> bill;
        if (kind == bkInStorage)
            bill = std::make_unique<TInStorageBill>(sheetOf(InStorage), sheetOf(InStorageLines),
                                                    sheetOf(PurchaseLines));
        else
            bill = std::make_unique<TOutStorageBill>(sheetOf(OutStorage), sheetOf(OutStorageLines),
                                                     sheetOf(SalesOrderLines));
        // Supplier and customer share one name on purpose of these tests' data only; the bills are
        // told apart by object ID and kind.
        const bool in = kind == bkInStorage;
        bill->SetObjectKind(in ? Suppliers : Customers, in ? QStringLiteral("供应商") : QStringLiteral("客户"));
        bill->SetObject(in ? Supplier : Customer, QStringLiteral("东方公司"));
        owner(*bill, QStringLiteral("RK-1"));
        return bill;
    }

    // Saves a new settlement bill taking 2 boxes of pens and all the ink, submitted.
    QString savedCountBill(TCountBalanceBill &bill)
    {
        // The ID -1 stands for no stored bill here, so the lines come from the open order lines of
        // the object and not from an earlier save.
        bill.LoadBalanceItems(*exec(), bill.ObjectID(), QStringLiteral("-1"));
        EXPECT_EQ(bill.Lines().RecordCount(), 2);
        bill.Lines().First();
        // Relies on the pen line being loaded first. The count is entered in the line's unit, so 2
        // means 2 boxes and is stored as 24, while ticking the ink line takes its whole open count
        // of 5.
        bill.SetCurrCount(QVariant::fromValue(cur("2")));
        bill.Lines().Next();
        bill.SetSelected(true);
        QString refusal;
        // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a
        // value. After a failure here the helper goes on and still saves.
        EXPECT_TRUE(bill.Validate(NoQuestion, refusal)) << refusal.toStdString();
        const QString id = TEdRecordPost::NewRecordID();
        saveBill(bill, *sheetOf(bill.BillKind() == bkInStorage ? InStorage : OutStorage), id, true);
        return id;
    }

    // One audit step of a stored bill; the state after it.
    quint8 audit(TBillObject &bill, const QString &sheetID, const QString &id, quint8 action, quint8 from,
                 bool checkFirst = false, QString *refusal = nullptr)
    {
        // Runs a step the way a form would: build it for the stored bill, let the bill attach its
        // stock writes, then write the state. Attaching has to come before WriteAudit, or the
        // state would change without the counts.
        TMdSheet *sheet = sheetOf(sheetID);
        const QString details = sheet->GetDtName() + QStringLiteral("_detail");
        TAuditHdBase step(sheet, id, details, 1);
        auto *counting = dynamic_cast<TCountBalanceBill *>(&bill);
        // checkFirst asks for the check of open counts ahead of the writes and affects settlement
        // bills only; other bills are attached the plain way. A refused check gives no exception:
        // the returned state is still the old one and the reason lands in refusal, if given.
        if (checkFirst && counting)
            counting->AttachStockAudit(step, *exec(), [&](const QString &r) {
                if (refusal)
                    *refusal = r;
            });
        else
            bill.AttachAudit(step);
        step.Remark = QStringLiteral("同意");
        // Returns the state after the step, so a refusal can be told by its being equal to from.
        // Errors during the writes come out as exceptions.
        return step.WriteAudit(action, from);
    }
};

TEST_P(StockBills, APassThenUnauditRestoresEveryCount)
{
    // Both kinds run one after the other on the same database, so the second one starts with stock
    // rows the first has left at zero.
    for (const quint8 kind : {bkInStorage, bkOutStorage}) {
        const bool in = kind == bkInStorage;
        const QString orders = in ? QStringLiteral("s_purchase_detail") : QStringLiteral("s_sellorder_detail");
        ASSERT_NO_FATAL_FAILURE(addOrder(orders, in ? Supplier : Customer));
        auto bill = countBill(kind);
        const QString id = savedCountBill(*bill);
        const TClientDataSet stored =
            query(QStringLiteral("select * from %1 where MstBillId = :P0 order by Serial")
                      .arg(in ? QStringLiteral("s_instorage_detail") : QStringLiteral("s_consign_detail")),
                  {id});
        ASSERT_EQ(stored.RecordCount(), 2);
        // The bill was entered as 2 boxes and is stored as 24 pieces. The link column is called
        // SellOrderDetailID in the in-storage lines as well, where it holds the ID of a purchase
        // line.
        EXPECT_EQ(stored.AsFloat("CurrBalanceCount"), 24);
        EXPECT_EQ(stored.AsString("SellOrderDetailID"), PenLine);
        EXPECT_EQ(stored.AsString("BalanceObjOrderID"), Order);

        // Taken after saving and before the first step, so it is the state the withdrawal of the
        // approval has to bring back.
        const TCounts before = counts(orders);
        const QString sheet = in ? InStorage : OutStorage;
        ASSERT_EQ(audit(*bill, sheet, id, aaSubmit, asNotSubmitted), asWaiting);
        ASSERT_EQ(audit(*bill, sheet, id, aaPass, asWaiting, true), asPassed);
        // In-storage adds to the stock and out-storage takes from it, but the order lines move the
        // same way for both: 24 settled and 0 open.
        const double s = in ? 1 : -1;
        // Settlement bills move only the real count; the book count stays 0, unlike with the other
        // in-storage bills and transfers below. The other store is touched by no line and keeps
        // the pair -999/-999. Out-storage here goes down to -24, as the pass does not demand
        // enough stock.
        const TCounts passed{{24 * s, 0}, {-999, -999}, {5 * s, 0}, {24 * s, 0}, {5 * s, 0}, {24, 0}, {5, 0}};
        EXPECT_EQ(counts(orders), passed) << (in ? "in" : "out");
        // The counter rows the pass made carry their own ID.
        EXPECT_TRUE(query("select ID from s_storage_stocks where GoodsID = :P0", {Pen})
                        .AsString("ID")
                        .startsWith(QLatin1Char('{')));

        // Withdrawing an approval leads back to waiting and not to the unsubmitted state, and
        // undoes the pass by the same amounts with the sign turned.
        ASSERT_EQ(audit(*bill, sheet, id, aaUnAudit, asPassed), asWaiting);
        TCounts restored = before;
        restored.PenMain = restored.InkMain = {0, 0}; // the rows stay, at zero
        EXPECT_EQ(counts(orders), restored) << (in ? "in" : "out");
    }
}

TEST_P(StockBills, AnApprovedBillShowsTheCountsFromBeforeIt)
{
    // What must hold: an approved bill, reopened, shows the order as it stood before the bill's
    // own pass, although the order line itself has changed by then.
    ASSERT_NO_FATAL_FAILURE(addOrder(QStringLiteral("s_purchase_detail"), Supplier));
    auto bill = countBill(bkInStorage);
    bill->LoadBalanceItems(*exec(), Supplier, QStringLiteral("-1"));
    bill->Lines().First();
    bill->SetCurrCount(QVariant::fromValue(cur("1"))); // one box of the two
    const QString id = TEdRecordPost::NewRecordID();
    saveBill(*bill, *sheetOf(InStorage), id, true);
    ASSERT_EQ(audit(*bill, InStorage, id, aaSubmit, asNotSubmitted), asWaiting);

    // Submitted: only its own line, with the order's open count.
    bill->AuditState = asWaiting;
    bill->LoadBalanceItems(*exec(), Supplier, id);
    ASSERT_EQ(bill->Lines().RecordCount(), 1);
    // Shown in boxes: the 24 open pieces divided by 12. The saved bill has not touched the order
    // line yet.
    EXPECT_EQ(bill->Lines().AsCurrency("AggNotBalanceCount"), cur("2"));

    ASSERT_EQ(audit(*bill, InStorage, id, aaPass, asWaiting, true), asPassed);
    // The object is given its new state before the lines are loaded again, since an approved bill
    // has its own count worked out of the order's counts.
    bill->AuditState = asPassed;
    bill->LoadBalanceItems(*exec(), Supplier, id);
    ASSERT_EQ(bill->Lines().RecordCount(), 1);
    const TClientDataSet &line = bill->Lines();
    // The stored line reads 12 settled and 12 open. The bill's own 12 are taken back out for
    // display: (12 - 12) / 12 = 0 settled and (12 + 12) / 12 = 2 open, next to its own count of 1
    // box.
    EXPECT_EQ(orderLine("s_purchase_detail", PenLine), std::make_pair(12.0, 12.0));
    EXPECT_EQ(line.AsCurrency("AggBalanceCount"), cur("0"));
    EXPECT_EQ(line.AsCurrency("AggNotBalanceCount"), cur("2"));
    EXPECT_EQ(line.AsCurrency("AggCurrBalanceCount"), cur("1"));
    EXPECT_EQ(line.AsString("AggUnit"), QStringLiteral("盒"));
    EXPECT_EQ(line.AsInteger("SelRow"), 1);
}

TEST_P(StockBills, TheSecondBillForTheSameOpenCountIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(addOrder(QStringLiteral("s_purchase_detail"), Supplier));
    auto first = countBill(bkInStorage), second = countBill(bkInStorage);
    // Both bills are loaded while all 24 pens and 5 ink are open, so each one is valid by itself.
    // Only the first pass makes the second bill too large.
    const QString a = savedCountBill(*first), b = savedCountBill(*second);
    ASSERT_EQ(audit(*first, InStorage, a, aaSubmit, asNotSubmitted), asWaiting);
    ASSERT_EQ(audit(*second, InStorage, b, aaSubmit, asNotSubmitted), asWaiting);
    ASSERT_EQ(audit(*first, InStorage, a, aaPass, asWaiting, true), asPassed);
    // The state after the first pass is the one to compare with, because the second bill must not
    // move a single count, neither when refused nor when it fails.
    const TCounts afterFirst = counts(QStringLiteral("s_purchase_detail"));

    // The check before the pass reads the open counts as stored now.
    QString refusal;
    EXPECT_EQ(audit(*second, InStorage, b, aaPass, asWaiting, true, &refusal), asWaiting);
    EXPECT_EQ(refusal, QStringLiteral("明细第1行本次入库数量不能大于待入库数量"));
    // Checked before the first one committed: the pass itself finds the line over-settled.
    EXPECT_THROW(audit(*second, InStorage, b, aaPass, asWaiting), TMhRegError);
    // The failed pass ran without the check in front, so equality here means that whatever it
    // wrote before the error was rolled back with its transaction, the audit state included.
    EXPECT_EQ(counts(QStringLiteral("s_purchase_detail")), afterFirst);
    EXPECT_EQ(query("select AuditState from s_instorage where ID = :P0", {b}).AsString("AuditState"),
              QStringLiteral("等待审核"));
}

TEST_P(StockBills, SettlementChecksComeInTheirOrder)
{
    auto bill = countBill(bkInStorage);
    QString refusal;
    // No order exists yet, so the load gives no lines, which is the first thing Validate refuses.
    bill->LoadBalanceItems(*exec(), Supplier, QStringLiteral("-1"));
    EXPECT_FALSE(bill->Validate(NoQuestion, refusal));
    EXPECT_EQ(refusal, QStringLiteral("没有可供操作明细，请选择其它对象"));

    ASSERT_NO_FATAL_FAILURE(addOrder(QStringLiteral("s_purchase_detail"), Supplier));
    bill->LoadBalanceItems(*exec(), Supplier, QStringLiteral("-1"));
    EXPECT_FALSE(bill->Validate(NoQuestion, refusal));
    EXPECT_EQ(refusal, QStringLiteral("请输入本次入库数量"));
    bill->Lines().First();
    // 3 boxes are 36 pieces against 24 open ones. The comparison has to be made in one unit: 3
    // against 24 would pass.
    bill->SetCurrCount(QVariant::fromValue(cur("3")));
    EXPECT_FALSE(bill->Validate(NoQuestion, refusal));
    EXPECT_EQ(refusal, QStringLiteral("明细第1行本次入库数量不能大于待入库数量"));
    // Ticking takes the open count, unticking clears it.
    bill->SetSelected(true);
    // Ticking sets the stored count in pieces, replacing the 36 refused before. Unticking leaves
    // null and not 0, and clears the mark on the row.
    EXPECT_EQ(bill->Lines().AsCurrency("CurrBalanceCount"), cur("24"));
    bill->SetSelected(false);
    EXPECT_TRUE(bill->Lines().IsNull("CurrBalanceCount"));
    EXPECT_EQ(bill->Lines().AsInteger("SelRow"), 0);

    // Out-storage with the stock option: not above the real stock.
    ASSERT_NO_FATAL_FAILURE(addOrder(QStringLiteral("s_sellorder_detail"), Customer));
    auto out = countBill(bkOutStorage);
    // The stock option belongs to the out-storage class alone, hence the cast. It is valid because
    // countBill builds that class for this kind.
    auto *outBill = static_cast<TOutStorageBill *>(out.get());
    out->LoadBalanceItems(*exec(), Customer, QStringLiteral("-1"));
    out->Lines().First();
    // One box, that is 12 pieces, well within the 24 open ones, so only the stock option can make
    // the difference below.
    out->SetCurrCount(QVariant::fromValue(cur("1")));
    outBill->StockChecked = false;
    EXPECT_TRUE(out->Validate(NoQuestion, refusal)) << refusal.toStdString();
    // With the option on, a missing stock row counts as too little stock.
    outBill->StockChecked = true;
    EXPECT_FALSE(out->Validate(NoQuestion, refusal));
    EXPECT_EQ(refusal, QStringLiteral("明细第1行商品数量不能大于实存数量"));
    // Exactly the 12 pieces needed, with a book count of 0: the limit itself is allowed, and the
    // real count decides. The bill is not loaded again, so Validate has to read the stock anew at
    // each call.
    ASSERT_EQ(execSql("insert into s_storage_stocks (ID, GoodsID, StorageID, StorageCount, BookCount) values "
                      "('{5C000000-0000-4000-8000-00000000D001}', :P0, :P1, 12, 0)",
                      {Pen, MainStore}),
              1);
    EXPECT_TRUE(out->Validate(NoQuestion, refusal)) << refusal.toStdString();
}

TEST_P(StockBills, AMissingCounterRowIsMadeOnceForTwoLinesOfOneGoodsAndStorage)
{
    TOtherStorageBill bill(bkOtherInStorage, sheetOf(OtherIn), QStringLiteral("s_otherinstorage_detail"));
    // The storages the user may use. New lines take their storage from here, and in this test both
    // lines end up in the main store.
    bill.SetQueryStorageIds(*exec(), {MainStore, OtherStore});
    bill.LoadLines(*exec(), QStringLiteral("-1"));
    owner(bill, QStringLiteral("QTRK-1"));
    bill.SetGoodsByID(*exec(), Pen, QStringLiteral("钢笔"));
    bill.SetCount(QVariant::fromValue(cur("1"))); // a box
    // Choosing goods on the last line leaves a new empty line behind it, and Last moves there.
    // Without the move the next call would change the goods of the first line.
    bill.Lines().Last();
    bill.SetGoodsByID(*exec(), Pen, QStringLiteral("钢笔"));
    QString refusal;
    TClientDataSet piece = OpenDataSet(*exec(), "select * from s_goods_unititem where ID = :ID", {{":ID", PenPiece}});
    // The second line is switched from the default box to single pieces, so the two lines have
    // different factors: 1 * 12 + 3 * 1 = 15.
    ASSERT_TRUE(bill.SetUnit(piece, refusal));
    bill.SetCount(QVariant::fromValue(cur("3")));
    ASSERT_TRUE(bill.Validate(NoQuestion, refusal)) << refusal.toStdString();
    const QString id = TEdRecordPost::NewRecordID();
    saveBill(bill, *sheetOf(OtherIn), id, true);
    ASSERT_EQ(audit(bill, OtherIn, id, aaSubmit, asNotSubmitted), asWaiting);
    ASSERT_EQ(audit(bill, OtherIn, id, aaPass, asWaiting), asPassed);

    const TClientDataSet rows = query("select * from s_storage_stocks where GoodsID = :P0", {Pen});
    // Both lines need the same counter row and neither finds it at first. The second must add to
    // the row the first has made; two rows would split the stock of one goods and storage.
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.AsString("StorageID"), MainStore);
    EXPECT_EQ(rows.AsString("GoodsIDValues"), QStringLiteral("钢笔"));
    // A GUID of 36 characters with its two braces.
    EXPECT_EQ(rows.AsString("ID").size(), 38);
    // This kind of bill moves the real and the book count together, in the stock row and in the
    // goods totals alike.
    EXPECT_EQ(stock(Pen, MainStore), std::make_pair(15.0, 15.0));
    EXPECT_EQ(goodsTotals(Pen), std::make_pair(15.0, 15.0));

    // The other out-storage bill takes it off again.
    TOtherStorageBill out(bkOtherOutStorage, sheetOf(OtherOut), QStringLiteral("s_otheroutstorage_detail"));
    out.SetQueryStorageIds(*exec(), {MainStore});
    out.LoadLines(*exec(), QStringLiteral("-1"));
    owner(out, QStringLiteral("QTCK-1"));
    out.SetGoodsByID(*exec(), Pen, QStringLiteral("钢笔"));
    // One box in the default unit, so 15 - 12 leaves 3.
    out.SetCount(QVariant::fromValue(cur("1")));
    const QString outID = TEdRecordPost::NewRecordID();
    saveBill(out, *sheetOf(OtherOut), outID, true);
    ASSERT_EQ(audit(out, OtherOut, outID, aaSubmit, asNotSubmitted), asWaiting);
    ASSERT_EQ(audit(out, OtherOut, outID, aaPass, asWaiting), asPassed);
    EXPECT_EQ(stock(Pen, MainStore), std::make_pair(3.0, 3.0));
    EXPECT_EQ(goodsTotals(Pen), std::make_pair(3.0, 3.0));
}

TEST_P(StockBills, ThreeInAUnitOfTwelveStore36AndReadBack3)
{
    TOtherStorageBill bill(bkOtherInStorage, sheetOf(OtherIn), QStringLiteral("s_otherinstorage_detail"));
    bill.SetQueryStorageIds(*exec(), {MainStore});
    bill.LoadLines(*exec(), QStringLiteral("-1"));
    owner(bill, QStringLiteral("QTRK-2"));
    bill.SetGoodsByID(*exec(), Pen, QStringLiteral("钢笔"));
    bill.SetCount(QVariant::fromValue(cur("3")));
    bill.SetRemark(QStringLiteral("样品"));
    // With a single permitted storage the line has it without any call to SetStorage.
    EXPECT_EQ(bill.Lines().AsString("StorageID"), MainStore);
    const QString id = TEdRecordPost::NewRecordID();
    saveBill(bill, *sheetOf(OtherIn), id, true);
    const TClientDataSet stored = query("select * from s_otherinstorage_detail where MstBillId = :P0", {id});
    // Only the line with goods is stored; the empty line at the end is not.
    ASSERT_EQ(stored.RecordCount(), 1);
    EXPECT_EQ(stored.AsFloat("CurrBalanceCount"), 36);
    EXPECT_EQ(stored.AsString("Remark"), QStringLiteral("样品"));
    // The line in memory carries the same ID as the stored row after saving, so a later save can
    // find it again.
    EXPECT_EQ(stored.AsString("ID"), bill.Lines().AsString("ID"));

    TOtherStorageBill again(bkOtherInStorage, sheetOf(OtherIn), QStringLiteral("s_otherinstorage_detail"));
    again.LoadLines(*exec(), id);
    // The stored line and the empty one for further input. The shown count comes from dividing
    // back: 36 / 12 = 3.
    ASSERT_EQ(again.Lines().RecordCount(), 2);
    again.Lines().First();
    EXPECT_EQ(again.Lines().AsCurrency("AggGoodsCount"), cur("3"));
    EXPECT_EQ(again.Lines().AsInteger("AggUnitRootNum"), 12);
}

TEST_P(StockBills, OtherStorageChecks)
{
    TOtherStorageBill bill(bkOtherInStorage, sheetOf(OtherIn), QStringLiteral("s_otherinstorage_detail"));
    // SetQueryStorageIds is left out at first, so the user has no storage at all and the storage
    // checks further down can be reached.
    bill.LoadLines(*exec(), QStringLiteral("-1"));
    QString refusal;
    // The empty line every new bill has does not count as a line.
    EXPECT_FALSE(bill.Validate(NoQuestion, refusal));
    EXPECT_EQ(refusal, QStringLiteral("请输入明细"));
    bill.SetGoodsByID(*exec(), Ink, QStringLiteral("墨水"));
    EXPECT_FALSE(bill.Validate(NoQuestion, refusal));
    EXPECT_EQ(refusal, QStringLiteral("明细第1行数量不能为0"));
    bill.SetCount(QVariant::fromValue(cur("2")));
    // Without a storage the user may use, a line has none and is refused.
    EXPECT_FALSE(bill.Validate(NoQuestion, refusal));
    EXPECT_EQ(refusal, QStringLiteral("请选择明细第1行商品货位"));
    // SetStorage checks the right by itself and returns false with a reason, ahead of and apart
    // from Validate.
    EXPECT_FALSE(bill.SetStorage(QStringLiteral("StorageID"), MainStore, QStringLiteral("总仓库"), refusal));
    EXPECT_EQ(refusal, QStringLiteral("您没有足够的权限选择此货位"));
    bill.SetQueryStorageIds(*exec(), {MainStore});
    ASSERT_TRUE(bill.SetStorage(QStringLiteral("StorageID"), MainStore, QStringLiteral("总仓库"), refusal));
    EXPECT_TRUE(bill.Validate(NoQuestion, refusal)) << refusal.toStdString();
}

TEST_P(StockBills, ATransferMovesBothCountsBetweenTwoStoragesAndBack)
{
    TGoodsTransferBill bill(sheetOf(Transfer));
    bill.SetQueryStorageIds(*exec(), {MainStore, OtherStore});
    bill.LoadLines(*exec(), QStringLiteral("-1"));
    owner(bill, QStringLiteral("DBD-1"));
    QString refusal;
    bill.SetGoodsByID(*exec(), Pen, QStringLiteral("钢笔"));
    // 2 boxes, kept as 24 pieces in TransferCount.
    bill.SetCount(QVariant::fromValue(cur("2")));
    EXPECT_EQ(bill.Lines().AsCurrency("TransferCount"), cur("24"));
    // A unit change recomputes the stored count from the shown one.
    const TClientDataSet piece = OpenDataSet(*exec(), "select * from s_goods_unititem where ID = :ID", {{":ID", PenPiece}});
    ASSERT_TRUE(bill.SetUnit(piece, refusal));
    // The shown 2 stays while its meaning changes: 2 pieces are stored now, and 24 again once the
    // box is back. Converting the stored count instead would keep 24 and alter what the user
    // typed.
    EXPECT_EQ(bill.Lines().AsCurrency("TransferCount"), cur("2"));
    const TClientDataSet box = OpenDataSet(*exec(), "select * from s_goods_unititem where ID = :ID", {{":ID", PenBox}});
    ASSERT_TRUE(bill.SetUnit(box, refusal));
    EXPECT_EQ(bill.Lines().AsCurrency("TransferCount"), cur("24"));
    ASSERT_TRUE(bill.SetStorage(QStringLiteral("OutStorageID"), MainStore, QStringLiteral("总仓库"), refusal));
    ASSERT_TRUE(bill.SetStorage(QStringLiteral("InStorageID"), OtherStore, QStringLiteral("分仓"), refusal));
    ASSERT_TRUE(bill.Validate(NoQuestion, refusal)) << refusal.toStdString();
    const QString id = TEdRecordPost::NewRecordID();
    saveBill(bill, *sheetOf(Transfer), id, true);

    ASSERT_EQ(audit(bill, Transfer, id, aaSubmit, asNotSubmitted), asWaiting);
    ASSERT_EQ(audit(bill, Transfer, id, aaPass, asWaiting), asPassed);
    // The storage given up goes to -24, since no stock was there and the pass does not ask for
    // any. The goods totals stay at 0 because the two sides cancel out.
    EXPECT_EQ(stock(Pen, MainStore), std::make_pair(-24.0, -24.0));
    EXPECT_EQ(stock(Pen, OtherStore), std::make_pair(24.0, 24.0));
    EXPECT_EQ(goodsTotals(Pen), std::make_pair(0.0, 0.0));
    // Both rows made by the pass remain with zero counts once the approval is withdrawn.
    ASSERT_EQ(audit(bill, Transfer, id, aaUnAudit, asPassed), asWaiting);
    EXPECT_EQ(stock(Pen, MainStore), std::make_pair(0.0, 0.0));
    EXPECT_EQ(stock(Pen, OtherStore), std::make_pair(0.0, 0.0));

    TGoodsTransferBill again(sheetOf(Transfer));
    // No permitted storages are set on this object: reading a stored bill back, names included,
    // works without them.
    again.LoadLines(*exec(), id);
    again.Lines().First();
    EXPECT_EQ(again.Lines().AsCurrency("AggGoodsCount"), cur("2"));
    EXPECT_EQ(again.Lines().AsString("InStorageIDValues"), QStringLiteral("分仓"));
}

TEST_P(StockBills, TransferChecksComeInTheirOrder)
{
    TGoodsTransferBill bill(sheetOf(Transfer));
    bill.SetQueryStorageIds(*exec(), {MainStore, OtherStore});
    bill.LoadLines(*exec(), QStringLiteral("-1"));
    QString refusal;
    // Each call expects a refusal and returns its reason. Between two calls just enough is
    // repaired to reach the next check, so the sequence pins the order of the checks as well as
    // their texts.
    const auto refused = [&] {
        EXPECT_FALSE(bill.Validate(NoQuestion, refusal));
        return refusal;
    };
    EXPECT_EQ(refused(), QStringLiteral("编码不能为空"));
    bill.Code = QStringLiteral("DBD-2");
    EXPECT_EQ(refused(), QStringLiteral("经手人不能为空"));
    owner(bill, QStringLiteral("DBD-2"));
    EXPECT_EQ(refused(), QStringLiteral("请输入明细"));
    bill.SetGoodsByID(*exec(), Ink, QStringLiteral("墨水"));
    bill.SetCount(QVariant::fromValue(cur("1")));
    bill.SetStorage(QStringLiteral("OutStorageID"), MainStore, QStringLiteral("总仓库"), refusal);
    bill.SetStorage(QStringLiteral("InStorageID"), OtherStore, QStringLiteral("分仓"), refusal);
    bill.Lines().Last();
    bill.SetGoodsByID(*exec(), Pen, QStringLiteral("钢笔"));
    // Unlike in the other in-storage bill, the storages of a new transfer line are empty and have
    // to be chosen, although two are permitted.
    EXPECT_EQ(refused(), QStringLiteral("请选择明细第2行调出货位"));
    bill.SetStorage(QStringLiteral("OutStorageID"), MainStore, QStringLiteral("总仓库"), refusal);
    EXPECT_EQ(refused(), QStringLiteral("请选择明细第2行调入货位"));
    bill.SetStorage(QStringLiteral("InStorageID"), MainStore, QStringLiteral("总仓库"), refusal);
    EXPECT_EQ(refused(), QStringLiteral("明细第2行调出货位不能与调入货位相同"));
    bill.SetStorage(QStringLiteral("InStorageID"), OtherStore, QStringLiteral("分仓"), refusal);
    // The missing count has been there since the goods were chosen, yet it is reported last, after
    // everything about the storages.
    EXPECT_EQ(refused(), QStringLiteral("明细第2行调拨数量不能为空或者为0"));
    bill.SetCount(QVariant::fromValue(cur("1")));
    EXPECT_TRUE(bill.Validate(NoQuestion, refusal)) << refusal.toStdString();
}

TEST_P(StockBills, AWorkbookRowOfUnknownGoodsIsReportedAndTheOthersImported)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("goods.xls"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The heading is row 0, the unknown goods row 2. The count of the pens is a number cell and
    // that of the ink a text cell, so both ways of reading a count are covered.
    file.write(compoundFile(workbookStream({
        {QStringLiteral("名称"), QStringLiteral("规格"), QStringLiteral("数量"), QStringLiteral("备注")},
        {QStringLiteral("钢笔"), QStringLiteral("S-9"), 3.0, QStringLiteral("赠品")},
        {QStringLiteral("不存在的商品"), QStringLiteral(""), 5.0, QStringLiteral("")},
        {QStringLiteral("墨水"), QStringLiteral(""), QStringLiteral("2"), QStringLiteral("")},
    })));
    // Closing writes out what is still buffered; the import opens the file anew by its path.
    file.close();

    TOtherStorageBill bill(bkOtherInStorage, sheetOf(OtherIn), QStringLiteral("s_otherinstorage_detail"));
    bill.SetQueryStorageIds(*exec(), {MainStore});
    bill.LoadLines(*exec(), QStringLiteral("-1"));
    QList<TSkippedRow> skipped;
    // An unknown name must not end the import: it is returned as a skipped row while the rows
    // around it become lines.
    ASSERT_NO_THROW(skipped = bill.ImportXls(*exec(), path));
    ASSERT_EQ(skipped.size(), 1);
    // The row number counts from 0 with the heading included, so the third row of the sheet is 2.
    EXPECT_EQ(skipped.at(0).Row, 2);
    EXPECT_EQ(skipped.at(0).Name, QStringLiteral("不存在的商品"));

    TClientDataSet &lines = bill.Lines();
    ASSERT_EQ(lines.RecordCount(), 3); // two goods and the empty line
    lines.First();
    EXPECT_EQ(lines.AsString("GoodsID"), Pen);
    // The specification in the sheet wins over the S-1 of the goods record.
    EXPECT_EQ(lines.AsString("GoodsSpecs"), QStringLiteral("S-9"));
    EXPECT_EQ(lines.AsCurrency("AggGoodsCount"), cur("3"));
    EXPECT_EQ(lines.AsCurrency("CurrBalanceCount"), cur("36")); // in boxes, the pens' default unit
    EXPECT_EQ(lines.AsString("Remark"), QStringLiteral("赠品"));
    EXPECT_EQ(lines.AsString("StorageID"), MainStore);
    // The lines follow the order of the sheet, with no gap for the skipped row.
    lines.Next();
    EXPECT_EQ(lines.AsString("GoodsID"), Ink);
    EXPECT_EQ(lines.AsCurrency("CurrBalanceCount"), cur("2"));

    // A file that is no workbook is refused with freexl's reason.
    QFile broken(dir.filePath(QStringLiteral("broken.xls")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Any content that is not a compound file will do. Unlike an unknown name, an unreadable file
    // ends the import with an exception.
    broken.write("not a workbook");
    broken.close();
    EXPECT_THROW(bill.ImportXls(*exec(), broken.fileName()), TMhRegError);
}

// A child process runs the pass of a stored in-storage bill and is killed in its middle: after the stock rows
// and the order lines changed, while the goods totals are being written.
TEST_P(StockBills, AClientKilledInTheMiddleOfAPassLeavesTheCountsOfBefore)
{
    ASSERT_NO_FATAL_FAILURE(addOrder(QStringLiteral("s_purchase_detail"), Supplier));
    auto bill = countBill(bkInStorage);
    const QString id = savedCountBill(*bill);
    ASSERT_EQ(audit(*bill, InStorage, id, aaSubmit, asNotSubmitted), asWaiting);
    // Taken with the bill submitted and waiting, which is the state the killed pass has to leave
    // behind.
    const TCounts before = counts(QStringLiteral("s_purchase_detail"));
    const bool maria = GetParam() == TBackend::Maria;

    // On MariaDB the goods row is held by another connection, so the child waits inside its transaction;
    // on SQLite the child's own connection kills it at that write.
    // (The child's start changes the schema, so the row is taken only once it has started.)
    QSqlDatabase holder;
    mhtest::ServerInfo server;
    const QString holderName = QStringLiteral("stock_holder");
    if (maria) {
        MHTEST_REQUIRE_SERVER("mariadb", server);
        holder = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), holderName);
        holder.setHostName(server.host);
        holder.setPort(server.port);
        holder.setUserName(server.user);
        holder.setPassword(server.password);
        // The second connection has to use the very database of this test, so its name is asked of
        // the session's connection.
        holder.setDatabaseName(query("select database() as Db").AsString("Db"));
        ASSERT_TRUE(holder.open()) << holder.lastError().text().toStdString();
    }
    // The transaction is left open on purpose: the row lock taken by the select lasts until the
    // rollback further down. A false result means that a statement failed and nothing can be
    // relied on to stop the child.
    const auto holdGoodsRow = [&] {
        QSqlQuery q(holder);
        if (!q.exec(QStringLiteral("start transaction")) ||
            !q.prepare(QStringLiteral("select * from s_goods where ID = ? for update")))
            return false;
        q.addBindValue(Pen);
        return q.exec();
    };

    // Starts this same test program again, limited to the child test, and returns once the child
    // has reported that it is ready. At that point it is logged in and waits for input, with no
    // pass begun.
    const auto runChild = [&](bool die) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(ChildBill), id);
        env.insert(QString::fromLatin1(ChildLogin), maria ? QStringLiteral("3") : QStringLiteral("1"));
        env.insert(QString::fromLatin1(ChildDie), die ? QStringLiteral("1") : QStringLiteral("0"));
        child->setProcessEnvironment(env);
        // Errors of the child go straight to the test's output, while its standard output is kept
        // for reading, since READY arrives there.
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=StockBillsChild.RunsThePassOfTheBillNamed")});
        EXPECT_TRUE(child->waitForStarted());
        bool ready = false;
        // gtest prints lines of its own before READY, and these are skipped. The loop also ends if
        // the child exits or stays silent for two minutes, which the expectation behind it
        // reports.
        while (!ready && child->waitForReadyRead(120000))
            while (child->canReadLine())
                ready = ready || child->readLine().startsWith("READY");
        EXPECT_TRUE(ready);
        return child;
    };
    // The child reads a line before it starts the pass. The write is waited for because no event
    // loop runs here to send it.
    const auto letGo = [](QProcess &child) {
        child.write("GO\n");
        child.waitForBytesWritten();
        child.closeWriteChannel();
    };

    // The order matters: the child gets ready first, then the row is locked, and only then is the
    // child let go, so its pass is certain to meet the lock.
    auto child = runChild(true);
    if (maria) {
        ASSERT_TRUE(holdGoodsRow());
    }
    letGo(*child);
    if (maria) {
        QSqlQuery q(holder);
        // Set once the server lists a running update of the goods totals. The polling statement
        // begins with select, so it does not match its own pattern.
        bool waiting = false;
        // Wait until the child's transaction is at the goods totals, which the held row stops; then kill it.
        for (QDeadlineTimer deadline(60000); !waiting && !deadline.hasExpired(); QThread::msleep(50))
            waiting = q.exec(QStringLiteral("select count(*) from information_schema.processlist where info like "
                                            "'update s_Goods set%'")) &&
                      q.next() && q.value(0).toInt() > 0;
        ASSERT_TRUE(waiting) << q.lastError().text().toStdString();
        // Killed while its update waits for the row, so the writes before it are done but not
        // committed.
        child->kill();
        child->waitForFinished();
        // Gives the row free, so that the dead client's statement is no longer held up by it and
        // the server can finish with that connection.
        ASSERT_TRUE(q.exec(QStringLiteral("rollback")));
        // The server ends the dead client's statement; its transaction can no longer commit.
        bool gone = false;
        for (QDeadlineTimer deadline(60000); !gone && !deadline.hasExpired(); QThread::msleep(50))
            gone = q.exec(QStringLiteral("select count(*) from information_schema.processlist where info like "
                                         "'update s_Goods set%'")) &&
                   q.next() && q.value(0).toInt() == 0;
        // The counts may be read only after this point; earlier, the child's statement could still
        // be under way on the server.
        ASSERT_TRUE(gone);
    } else {
        // Nothing to kill from here: the child ends itself at its first update of the goods
        // totals.
        ASSERT_TRUE(child->waitForFinished(120000));
    }
    // Guards against a pass that simply finished or failed by itself, in which case the comparison
    // of the counts would prove nothing about a kill.
    EXPECT_EQ(child->exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(counts(QStringLiteral("s_purchase_detail")), before);
    EXPECT_EQ(query("select AuditState from s_instorage where ID = :P0", {id}).AsString("AuditState"),
              QStringLiteral("等待审核"));

    // Let through, the same pass writes everything.
    child = runChild(false);
    // No row is held this time and the child sets no trap. That the same bill passes now also
    // shows that the killed run left no lock and no half-changed state behind.
    letGo(*child);
    ASSERT_TRUE(child->waitForFinished(120000));
    EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child->exitCode(), 0);
    const TCounts passed{{24, 0}, {-999, -999}, {5, 0}, {24, 0}, {5, 0}, {24, 0}, {5, 0}};
    EXPECT_EQ(counts(QStringLiteral("s_purchase_detail")), passed);
    if (maria) {
        // Qt wants no copy of a connection left when it is removed, so the variable is emptied
        // first. The queries on it have already gone out of scope.
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase(holderName);
    }
}

// Runs every StockBills test once on each engine; the engine's name becomes part of the test's
// name.
INSTANTIATE_TEST_SUITE_P(, StockBills, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);

// Run only by the test above, in a process of its own on the database of the parent's home.
TEST(StockBillsChild, RunsThePassOfTheBillNamed)
{
    // Set by the parent only. In an ordinary run of the whole program it is empty and the test is
    // skipped.
    const QString id = qEnvironmentVariable(ChildBill);
    if (id.isEmpty())
        GTEST_SKIP() << "only as the child of a pass test";
    mhhome::setProgramDir(mhtest::binDir());
    // Nobody is there to press a button in the child, so every message box is answered with OK and
    // cannot block the run.
    SetMsgBoxHook([](QWidget *, const QString &, const QString &, int, QMessageBox::StandardButtons) {
        return int(QMessageBox::Ok);
    });
    ag_InitGlobal(nullptr, quint8(qEnvironmentVariableIntValue(ChildLogin)), 0);
    ASSERT_TRUE(ag_Login(QStringLiteral("Admin"), QString()));
    // Only on the local database does the child arrange its own end; on MariaDB the parent kills
    // it from outside while it waits for the locked row.
    if (qEnvironmentVariableIntValue(ChildDie) == 1 && SessionServices()->DBType() == dbtLocal) {
        // The first write of the goods totals ends the process, in the middle of the transaction.
        exec()->GetServerTime(); // the session's connection of this thread is open now
        // The function and the temporary trigger belong to a single connection, so they are set on
        // every open SQLite connection of the process, the one the pass will use among them.
        for (const QString &name : QSqlDatabase::connectionNames()) {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.driverName() != QLatin1String("QSQLITE") || !db.isOpen())
                continue;
            // Qt hands out the driver's native handle as a QVariant that holds a sqlite3 pointer;
            // data() gives the address of that pointer, hence the extra dereference.
            auto *handle = *static_cast<sqlite3 *const *>(db.driver()->handle().data());
            ASSERT_EQ(sqlite3_create_function_v2(handle, "mh_die", 0, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr, dieNow, nullptr, nullptr,
                                                 nullptr),
                      SQLITE_OK);
            // Being temporary, the trigger is visible to this connection alone and ends with it,
            // so neither the parent nor the second child ever meets it.
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral(
                "create temp trigger mh_die_mid before update on s_Goods begin select mh_die(); end")));
        }
    }
    // Started: the parent now holds what it holds and lets the pass go.
    fputs("READY\n", stdout);
    // Standard output is buffered when it goes to a pipe. Without the flush READY would stay in
    // the buffer while both processes wait for each other until the parent's time runs out.
    fflush(stdout);
    std::string go;
    // Blocks until the parent sends its line or closes the channel; what the line says is not
    // looked at.
    std::getline(std::cin, go);
    // The bill gets no object and loads no lines. The pass reads the stored lines by the bill's ID
    // inside its own transaction, so an empty object is enough.
    TInStorageBill bill(sheetOf(InStorage), sheetOf(InStorageLines), sheetOf(PurchaseLines));
    TAuditHdBase step(sheetOf(InStorage), id, QStringLiteral("s_instorage_detail"), 1);
    // No function for a refusal is given. A refused check would still show, because the state
    // returned below would then not be the approved one.
    bill.AttachStockAudit(step, *exec(), nullptr);
    step.Remark = QStringLiteral("同意");
    ASSERT_EQ(step.WriteAudit(aaPass, asWaiting), asPassed);
}
