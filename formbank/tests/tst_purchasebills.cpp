// Inquiries and purchases without widgets, on both engines: the supplier's totals, counters and book stock
// moved by a pass and restored by an un-audit, the last purchase at the server's time, the un-audit refused
// while in-storage or payment lines settle the purchase, and an approved inquiry turned into a purchase.
#include "IDBExec.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "tstBill.h"
#include "tstSheets.h"
#include "tstSystemSession.h"
#include "uAuditHd.h"
#include "uCountBalanceBill.h"
#include "uPurchaseBill.h"

using namespace tstsystem;
using namespace tstbill;
using namespace tstsheets;

namespace
{

const QString Supplier = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000051A1}");
const QString Ink = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000051A2}");
const QString PenPiece = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000051B1}");
const QString PenBox = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000051B2}");
const QString InkBottle = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000051B3}");

// For bills that should validate without asking: a question fails the test, and the answer is no,
// so the bill does not go on as if the user had agreed.
const TBillAsk NoQuestion = [](const QString &q) {
    ADD_FAILURE() << "unexpected question: " << q.toStdString();
    return false;
};

// The sheet comes from the session's application cache, so callers use the pointer without
// deleting it.
TMdSheet *sheetOf(const QString &id)
{
    return SessionServices()->AppCache()->GetMdSheet(id, false);
}

// What a purchase books: the supplier's totals and counters, and the book stock.
struct TBooked {
    // Amounts are compared exactly by the defaulted operator==, which works here because the tests
    // book whole numbers. The field order matters too: booked() and the expected values fill this
    // struct by position.
    double StockMoney, Payable;
    qint64 Count, Protected;
    // Kept as ISO text in whole seconds; empty stands for a supplier whose column is null.
    QString LastPurTime;
    double PenBook, InkBook, PenGoodsBook, InkGoodsBook;
    bool operator==(const TBooked &) const = default;
};

// Lets a failed EXPECT_EQ print the figures of both sides in readable form instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const TBooked &b)
{
    return os << "money " << b.StockMoney << " payable " << b.Payable << " count " << b.Count << " protected "
              << b.Protected << " last " << b.LastPurTime.toStdString() << " book " << b.PenBook << "/"
              << b.InkBook << " goods " << b.PenGoodsBook << "/" << b.InkGoodsBook;
}

// Returns -999 when the goods have no row in the main store, so a missing row can be told from a
// row whose count is 0. The un-audit test depends on that difference.
double bookOf(const QString &goods)
{
    const TClientDataSet row = query(
        "select BookCount from s_storage_stocks where GoodsID = :P0 and StorageID = :P1", {goods, MainStore});
    return row.IsEmpty() ? -999 : row.AsFloat("BookCount");
}

// Takes a fresh snapshot from the database at each call. Tests take one before a step and one
// after it, and compare the two as a whole, so a change to a figure nobody expected to move also
// shows up.
TBooked booked()
{
    const TClientDataSet s = query("select * from s_provider where ID = :P0", {Supplier});
    const auto goodsBook = [](const QString &g) {
        return query("select BookCount from s_Goods where ID = :P0", {g}).AsFloat("BookCount");
    };
    // Positional initialisation: these values must stay in the order of the fields of TBooked.
    // Several neighbours are plain numbers, so a swapped pair would compile.
    return {s.AsFloat("TotalStockMoney"),
            s.AsFloat("TotalPayable"),
            s.AsInteger("PurchaseCount"),
            s.AsInteger("Protected"),
            s.IsNull("LastPurTime") ? QString()
                                    : s.FieldValue("LastPurTime").toDateTime().toString(Qt::ISODate),
            bookOf(Pen),
            bookOf(Ink),
            goodsBook(Pen),
            goodsBook(Ink)};
}

} // namespace

class PurchaseBills : public TSessionTest
{
protected:
    void SetUp() override
    {
        TSessionTest::SetUp();
        // A fatal failure or a skip inside the base SetUp returns only from that function, so it
        // has to be tested here before the tables are filled.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Pens in pieces and boxes of 12 (price 6 a piece, at most 7), ink in bottles (3, at most 3.5).
        for (const auto &[id, name, unit, unitName, root, price, maxPrice] :
             {std::tuple{Pen, "钢笔", PenBox, "盒", 12, "6", "7"},
              std::tuple{Ink, "墨水", InkBottle, "瓶", 1, "3", "3.5"}})
            ASSERT_EQ(
                execSql(
                    "insert into s_goods (ID, Code, Name, Specs, UnitageName, StandardPurchRate, "
                    "MaxPurchRate, RateCheck, ForciblyStandardRate, DefUnitageId, DefUnitageName, "
                    "DefUnitageRootNum, Actived, Protected) values (:P0, :P1, :P1, 'S-1', '支', :P2, :P3, "
                    "1, 0, :P4, :P5, :P6, 1, 0)",
                    {id, QString::fromUtf8(name), cur(price).ToVariant(), cur(maxPrice).ToVariant(), unit,
                     QString::fromUtf8(unitName), root}),
                1);
        // The root number is how many base pieces the unit holds. A box of pens has 12, so a count
        // of 2 boxes is stored as 24 pieces and a piece price of 6 shows as 72 a box.
        for (const auto &[id, goods, name, root] :
             {std::tuple{PenPiece, Pen, "支", 1}, std::tuple{PenBox, Pen, "盒", 12},
              std::tuple{InkBottle, Ink, "瓶", 1}})
            ASSERT_EQ(
                execSql("insert into s_goods_unititem (ID, GoodsId, Name, RootBaseNumber, ConverNum) values "
                        "(:P0, :P1, :P2, :P3, :P3)",
                        {id, goods, QString::fromUtf8(name), root}),
                1);
        // A supplier with earlier purchases: 500 bought, 200 still payable, 3 purchases.
        ASSERT_EQ(
            execSql(
                "insert into s_provider (ID, Code, Name, TotalStockMoney, TotalPayable, TotalPayment, "
                "TotalPurPrepay, PurchaseCount, Protected) values (:P0, 'GYS-1', '东方公司', 500, 200, 300, "
                "0, 3, 0)",
                {Supplier}),
            1);
    }

    // Returns an unsaved purchase with its supplier, owner and date set and one empty line to
    // start from. A test that makes several purchases passes a different code for each.
    std::unique_ptr<TPurchaseBill> newPurchase(const QString &code = QStringLiteral("CGD-1"))
    {
        auto bill = std::make_unique<TPurchaseBill>(sheetOf(TPurchaseBill::SheetID),
                                                    QStringLiteral("s_purchase_detail"));
        prepare(*bill, code);
        return bill;
    }

    // Gives a new bill its header, for inquiries and purchases alike. The kind of partner is set
    // before the partner itself, since the ID alone does not tell which kind of record it belongs
    // to.
    void prepare(TSellBill &bill, const QString &code)
    {
        bill.SetQueryStorageIds(*exec(), {MainStore});
        // No bill has the ID -1, so nothing stored is loaded and the bill starts with its single
        // empty line.
        bill.LoadLines(*exec(), QStringLiteral("-1"));
        bill.SetObjectKind(Suppliers, QStringLiteral("供应商"));
        bill.SetObject(Supplier, QStringLiteral("东方公司"));
        const TUserInfo &user = SessionServices()->CurrUser();
        bill.Code = code;
        bill.OwnerUserID = user.ID;
        bill.OwnerUserName = user.Name;
        // A fixed date, distinct from the time of the test run, so that a last purchase time taken
        // from the bill would be noticed.
        bill.OccurDate = QDate(2026, 4, 1);
    }

    // Two boxes of pens (24 at 6 = 144) and 5 bottles of ink (15), 9 off the bill: 150 to pay.
    void fill(TSellBill &bill)
    {
        // Goods and count go to the current line. Choosing goods leaves a new empty line at the
        // end, which is why Last() is called before the ink is set; without it the ink would
        // replace the pens.
        bill.SetGoodsByID(*exec(), Pen, QStringLiteral("钢笔"));
        bill.SetCount(cur("2"));
        bill.Lines().Last();
        bill.SetGoodsByID(*exec(), Ink, QStringLiteral("墨水"));
        bill.SetCount(cur("5"));
        // 144 + 15 = 159 for the lines, less 9 gives 150, the amount a pass books on the supplier.
        bill.SetBillDiscount(cur("9"));
    }

    // Validates and stores the bill as a new record and returns its ID. It uses EXPECT because
    // gtest's ASSERT macros can only be used in functions returning void; a refused bill is
    // therefore reported and still saved.
    QString saved(TBillObject &bill, const QString &sheetID)
    {
        QString refusal;
        EXPECT_TRUE(bill.Validate(NoQuestion, refusal)) << refusal.toStdString();
        const QString id = TEdRecordPost::NewRecordID();
        saveBill(bill, *sheetOf(sheetID), id, true);
        return id;
    }

    // One audit step; CheckFirst runs the check before an un-audit, whose refusal goes to Refusal.
    quint8 audit(TBillObject &bill, const QString &sheetID, const QString &id, quint8 action, quint8 from,
                 bool checkFirst = true, QString *refusal = nullptr)
    {
        // Returns the audit state the bill has after the step. A step refused by the check gives
        // back the state it came from, whereas a refusal inside the transaction is thrown as
        // TMhRegError, so tests look for one or the other depending on checkFirst.
        TMdSheet *sheet = sheetOf(sheetID);
        TAuditHdBase step(sheet, id, sheet->GetDtName() + QStringLiteral("_detail"), 1);
        // Bills that are no TOrderBill, such as a plain TSellBill inquiry, have no advance check
        // and take the AttachAudit branch whatever checkFirst says.
        auto *order = dynamic_cast<TOrderBill *>(&bill);
        if (order && checkFirst)
            order->AttachOrderAudit(step, [&](const QString &r) {
                // Called during WriteAudit below, so the string behind refusal must still exist
                // then. It is written only on a refusal; a caller reusing the string has to clear
                // it first.
                if (refusal)
                    *refusal = r;
            });
        else
            bill.AttachAudit(step);
        step.Remark = QStringLiteral("同意");
        return step.WriteAudit(action, from);
    }

    // Takes a new bill through fill, save, submit and pass, the shortest way to a purchase that
    // can be un-audited. The order is fixed, as each step starts from the state the one before it
    // left.
    QString passedPurchase(TPurchaseBill &bill)
    {
        fill(bill);
        const QString id = saved(bill, TPurchaseBill::SheetID);
        EXPECT_EQ(audit(bill, TPurchaseBill::SheetID, id, aaSubmit, asNotSubmitted), asWaiting);
        EXPECT_EQ(audit(bill, TPurchaseBill::SheetID, id, aaPass, asWaiting), asPassed);
        return id;
    }

    // Reads the stored state text, independent of what the bill object in memory holds.
    QString stateOf(const QString &id)
    {
        return query("select AuditState from s_purchase where ID = :P0", {id}).AsString("AuditState");
    }
};

TEST_P(PurchaseBills, APassBooksThePurchaseOnTheSupplierAndTheStockAndAnUnauditTakesItBack)
{
    const TBooked before = booked();
    // The starting point: no stock rows yet, hence -999 twice, while the goods' own book counts
    // are already 0.
    EXPECT_EQ(before, (TBooked{500, 200, 3, 0, QString(), -999, -999, 0, 0}));

    auto bill = newPurchase();
    fill(*bill);
    const QString id = saved(*bill, TPurchaseBill::SheetID);
    EXPECT_EQ(query("select OccurMoney from s_purchase where ID = :P0", {id}).AsCurrency("OccurMoney"),
              cur("150"));
    ASSERT_EQ(audit(*bill, TPurchaseBill::SheetID, id, aaSubmit, asNotSubmitted), asWaiting);
    // Submitting books nothing.
    EXPECT_EQ(booked(), before);

    // The last purchase is the database server's time of the pass, not the bill's date.
    const QDateTime serverBefore = exec()->GetServerTime().addSecs(-1);
    ASSERT_EQ(audit(*bill, TPurchaseBill::SheetID, id, aaPass, asWaiting), asPassed);
    const QDateTime serverAfter = exec()->GetServerTime().addSecs(1);
    const TBooked passed = booked();
    // The stored time has whole seconds only, so the bounds are widened by one second. A pass at
    // 10:00:05.7 may read back as 10:00:05, which would lie before an exact lower bound of
    // 10:00:05.6.
    const QDateTime last = QDateTime::fromString(passed.LastPurTime, Qt::ISODate);
    EXPECT_TRUE(last >= serverBefore && last <= serverAfter) << passed.LastPurTime.toStdString();
    // 500 + 150 = 650 bought, 200 + 150 = 350 payable, 3 + 1 = 4 purchases. Stock is booked in
    // base pieces, so two boxes of pens give 24. The time is taken from the snapshot because it
    // was checked just above.
    EXPECT_EQ(passed, (TBooked{650, 350, 4, 1, passed.LastPurTime, 24, 5, 24, 5}));

    ASSERT_EQ(audit(*bill, TPurchaseBill::SheetID, id, aaUnAudit, asPassed), asWaiting);
    // The last purchase time and the protection stay; the stock rows the pass made stay at zero.
    EXPECT_EQ(booked(), (TBooked{500, 200, 3, 1, passed.LastPurTime, 0, 0, 0, 0}));

    // Passed again, the same amounts are booked once more.
    ASSERT_EQ(audit(*bill, TPurchaseBill::SheetID, id, aaPass, asWaiting), asPassed);
    // The second pass has its own time, which is not checked here; the snapshot's own value is
    // used so that the comparison covers the other figures.
    const TBooked again = booked();
    EXPECT_EQ(again, (TBooked{650, 350, 4, 1, again.LastPurTime, 24, 5, 24, 5}));
}

TEST_P(PurchaseBills, AFailingPassLeavesTheSupplierAndTheStockAsTheyWere)
{
    auto bill = newPurchase();
    fill(*bill);
    const QString id = saved(*bill, TPurchaseBill::SheetID);
    ASSERT_EQ(audit(*bill, TPurchaseBill::SheetID, id, aaSubmit, asNotSubmitted), asWaiting);
    // The supplier is gone: the pass cannot book the purchase on anyone, so nothing of it stays.
    ASSERT_EQ(execSql("delete from s_provider where ID = :P0", {Supplier}), 1);
    // Booking on the supplier fails, and the exception must undo the whole step: the checks below
    // find the state still waiting, no stock row created and the goods' count at 0.
    EXPECT_THROW(audit(*bill, TPurchaseBill::SheetID, id, aaPass, asWaiting), TMhRegError);
    EXPECT_EQ(stateOf(id), QStringLiteral("等待审核"));
    EXPECT_EQ(bookOf(Pen), -999);
    EXPECT_EQ(query("select BookCount from s_Goods where ID = :P0", {Pen}).AsFloat("BookCount"), 0);
}

TEST_P(PurchaseBills, AnUnauditIsRefusedWhileInStorageOrPaymentLinesOrAnInstalmentPlanFollowThePurchase)
{
    // Which business blocks the un-audit, and the message expected for it. Where two apply, the
    // rows fix the priority: in-storage is named before payment, and payment before an instalment
    // plan.
    const struct {
        const char *name;
        bool inStorage, payment, plan;
        const char *refusal;
    } cases[] = {
        {"in-storage", true, false, false, "采购单已发生入库业务，不能取消审核！"},
        {"payment", false, true, false, "采购单已发生付款业务，不能取消审核！"},
        {"both", true, true, false, "采购单已发生入库业务，不能取消审核！"},
        // A plan dividing the purchase's amount, nothing paid on it yet.
        {"plan", false, false, true, "采购单已设置分期付款，不能取消审核！"},
        {"payment and plan", false, true, true, "采购单已发生付款业务，不能取消审核！"},
    };
    // The rounds share one supplier and one stock. Each ends with a successful un-audit, which
    // takes its booking back before the next round passes a new purchase.
    for (const auto &c : cases) {
        auto bill = newPurchase(QStringLiteral("CGD-") + QString::fromLatin1(c.name));
        const QString id = passedPurchase(*bill);
        if (c.inStorage) {
            // An in-storage bill takes one box of the pens in against the purchase.
            TInStorageBill in(sheetOf(TPurchaseBill::InStorageSheetID), sheetOf(InStorageLines),
                              sheetOf(TPurchaseBill::LineSheetID));
            in.SetObjectKind(Suppliers, QStringLiteral("供应商"));
            in.SetObject(Supplier, QStringLiteral("东方公司"));
            in.Code = QStringLiteral("RKD-") + QString::fromLatin1(c.name);
            in.OwnerUserID = bill->OwnerUserID;
            in.OwnerUserName = bill->OwnerUserName;
            // Ties the in-storage bill to this purchase before its open items are loaded; both the
            // pens and the ink are then offered as lines.
            in.SettledBillId = id;
            in.LoadBalanceItems(*exec(), Supplier, QStringLiteral("-1"));
            ASSERT_EQ(in.Lines().RecordCount(), 2);
            in.Lines().First();
            in.SetCurrCount(QVariant::fromValue(cur("1")));
            // The in-storage bill is only saved, not submitted or passed. Its stored line is
            // already enough to block the un-audit.
            saved(in, TPurchaseBill::InStorageSheetID);
        }
        if (c.payment) {
            // The line alone is inserted, with a made-up MstBillId and no payment bill behind it.
            // BalanceObjOrderID is what links it to the purchase.
            ASSERT_EQ(
                execSql(
                    "insert into s_payment_detail (ID, MstBillId, BalanceObjOrderID, CurrOccurMoney) values "
                    "(:P0, :P1, :P2, 50)",
                    {TEdRecordPost::NewRecordID(), TEdRecordPost::NewRecordID(), id}),
                1);
        }
        if (c.plan) {
            ASSERT_EQ(execSql("insert into s_installmentpayment (ID, ImObjBillID) values (:P0, :P1)",
                              {TEdRecordPost::NewRecordID(), id}),
                      1);
        }
        // Taken after the pass and the settling rows, so the comparison below shows whether the
        // two refused un-audits moved a figure.
        const TBooked before = booked();
        QString refusal;
        EXPECT_EQ(audit(*bill, TPurchaseBill::SheetID, id, aaUnAudit, asPassed, true, &refusal), asPassed)
            << c.name;
        EXPECT_EQ(refusal, QString::fromUtf8(c.refusal)) << c.name;
        // Without the check first, the un-audit's own transaction refuses it.
        EXPECT_THROW(audit(*bill, TPurchaseBill::SheetID, id, aaUnAudit, asPassed, false), TMhRegError)
            << c.name;
        EXPECT_EQ(stateOf(id), QStringLiteral("审核通过")) << c.name;
        EXPECT_EQ(booked(), before) << c.name;

        // Once the settling lines and the plan are gone the purchase can be un-audited again.
        execSql("delete from s_instorage_detail");
        execSql("delete from s_payment_detail");
        execSql("delete from s_installmentpayment");
        // The callback writes only when it refuses, so an old message would otherwise remain and
        // look like a new refusal.
        refusal.clear();
        EXPECT_EQ(audit(*bill, TPurchaseBill::SheetID, id, aaUnAudit, asPassed, true, &refusal), asWaiting)
            << c.name;
        EXPECT_EQ(refusal, QString()) << c.name;
    }
}

TEST_P(PurchaseBills, AnApprovedInquiryBecomesAPurchaseWithItsLines)
{
    TSellBill inquiry(bkInquiry, sheetOf(TPurchaseBill::InquirySheetID), QStringLiteral("s_askrate_detail"));
    prepare(inquiry, QStringLiteral("XJD-1"));
    fill(inquiry);
    // The supplier offers ink at 3.2, above the goods' standard price of 3.
    inquiry.Lines().Last();
    // Last() lands on the trailing empty line, so one step back is needed to reach the ink. The
    // new price of 3.2 still lies below the ink's limit of 3.5 at this point.
    inquiry.Lines().Prior();
    inquiry.SetShownRate(cur("3.2"));
    const QString inquiryID = saved(inquiry, TPurchaseBill::InquirySheetID);
    ASSERT_EQ(audit(inquiry, TPurchaseBill::InquirySheetID, inquiryID, aaSubmit, asNotSubmitted), asWaiting);
    ASSERT_EQ(audit(inquiry, TPurchaseBill::InquirySheetID, inquiryID, aaPass, asWaiting), asPassed);

    TParameList values;
    ASSERT_TRUE(TOrderBill::OrderValuesOfOffer(inquiry, QStringLiteral("s_askrate"), values));
    EXPECT_EQ(values.FindParam(QStringLiteral("MstRCID"))->Value().toString(), Supplier);
    // The IDs arrive as one comma-separated string with each ID in single quotes and braces, the
    // same form ImportOfferLines takes below.
    const QStringList ids = values.FindParam(QStringLiteral("DetailBillIds"))->Value().toString().split(u',');
    ASSERT_EQ(ids.size(), 2);
    EXPECT_TRUE(ids.at(0).startsWith(QLatin1String("'{")) && ids.at(0).endsWith(QLatin1String("}'")));

    // Meanwhile the highest price of ink is lowered below the offer: the purchase keeps the offer's price.
    ASSERT_EQ(execSql("update s_goods set MaxPurchRate = 3 where ID = :P0", {Ink}), 1);
    auto purchase = newPurchase();
    purchase->ImportOfferLines(*exec(),
                               values.FindParam(QStringLiteral("DetailBillIds"))->Value().toString());
    TClientDataSet &lines = purchase->Lines();
    // Two imported lines plus the empty line kept at the end for further input.
    ASSERT_EQ(lines.RecordCount(), 3);
    lines.First();
    EXPECT_EQ(lines.AsString("GoodsID"), Pen);
    EXPECT_EQ(lines.AsString("UnitageIDValues"), QStringLiteral("盒"));
    EXPECT_EQ(lines.AsCurrency("AggGoodsCount"), cur("2"));
    // 2 boxes of 12 make 24 pieces, and 6 a piece makes 72 a box: the shown count and price use
    // the line's unit, the plain ones the base unit.
    EXPECT_EQ(lines.AsCurrency("GoodsCount"), cur("24"));
    EXPECT_EQ(lines.AsCurrency("AggRate"), cur("72"));
    lines.Next();
    EXPECT_EQ(lines.AsString("GoodsID"), Ink);
    EXPECT_EQ(lines.AsCurrency("Rate"), cur("3.2"));
    // 5 bottles at the offered 3.2 give 16. At the lowered limit of 3 it would have been 15.
    EXPECT_EQ(lines.AsCurrency("Money"), cur("16"));
    lines.Next();
    EXPECT_TRUE(lines.AsString("GoodsID").isEmpty());
    // 144 for the pens and 16 for the ink; the 9 taken off the inquiry as a whole does not come
    // along with its lines.
    EXPECT_EQ(purchase->Total(), cur("160"));

    const QString id = saved(*purchase, TPurchaseBill::SheetID);
    const TClientDataSet stored = query(
        "select GoodsID, GoodsCount, Rate, Money, StorageID from s_purchase_detail where MstBillId = :P0 "
        "order by Serial",
        {id});
    // The empty line at the end is not stored, so three lines in memory become two rows.
    ASSERT_EQ(stored.RecordCount(), 2);
    EXPECT_EQ(stored.AsCurrency("GoodsCount"), cur("24"));
    EXPECT_EQ(stored.AsString("StorageID"), MainStore);
}

TEST_P(PurchaseBills, ImportedLineIdsThatAreNoRecordIdsAreRefused)
{
    auto purchase = newPurchase();
    // The first text starts with a well-formed quoted ID and goes on after it, the second has no
    // quotes, and the third is quoted but is no record ID. Checking just the beginning or just the
    // quotes would let one of them through.
    for (const char *ids : {"'{0B1D5A00-0000-4000-8000-0000000051A1}') or ('1'='1", "1 or 1=1", "'x'"})
        EXPECT_THROW(purchase->ImportOfferLines(*exec(), QString::fromLatin1(ids)), TMhRegError) << ids;
    // The refused imports added nothing: the bill still has the one empty line it started with.
    EXPECT_EQ(purchase->Lines().RecordCount(), 1);
    // Nothing to import leaves the empty line alone.
    purchase->ImportOfferLines(*exec(), QString());
    EXPECT_EQ(purchase->Lines().RecordCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(, PurchaseBills, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
