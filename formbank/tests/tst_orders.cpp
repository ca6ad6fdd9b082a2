// Sales orders without widgets: what an approval books on the customer, the booked stock and the sell
// plans inside the audit step's transaction and what an un-audit takes back, the stock options, the
// follow-up bills that stop an un-audit, and an approved quotation turned into an order with its lines;
// on both engines.
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "ledger.h"
#include "mhOpenDataSet.h"
#include "tstBill.h"
#include "tstSheets.h"
#include "tstSysOption.h"
#include "tstSystemSession.h"
#include "uAuditHd.h"
#include "uEdRecordPost.h"
#include "uSalesOrderBill.h"
#include "uSellPlans.h"
#include "umhGlobalRoutines.h"
#include "umhNudInfo.h"

using namespace tstsystem;
using namespace tstbill;
using namespace tstsheets;

namespace
{

// Fixed IDs shared by the fixture, the plan rows and the database-free match test. They keep the
// braced form throughout, because plan lists and line lists are compared and parsed with the
// braces in place.
const QString Customer = QStringLiteral("{5A1E0000-0000-4000-8000-0000000000C1}");
const QString OtherCustomer = QStringLiteral("{5A1E0000-0000-4000-8000-0000000000C2}");
const QString Prospect = QStringLiteral("{5A1E0000-0000-4000-8000-0000000000C3}");
const QString Dept = QStringLiteral("{5A1E0000-0000-4000-8000-0000000000D1}");
const QString OtherDept = QStringLiteral("{5A1E0000-0000-4000-8000-0000000000D2}");
const QString OtherUser = QStringLiteral("{5A1E0000-0000-4000-8000-0000000000E1}");
const QString PenPiece = QStringLiteral("{5A1E0000-0000-4000-8000-0000000000B1}");
const QString PenBox = QStringLiteral("{5A1E0000-0000-4000-8000-0000000000B2}");
const QString Ink = QStringLiteral("{5A1E0000-0000-4000-8000-0000000000A2}");
const QString InkBottle = QStringLiteral("{5A1E0000-0000-4000-8000-0000000000B4}");
const QString PlanAll = QStringLiteral("{5A1E0000-0000-4000-8000-0000000000F1}");
const QString PlanOther = QStringLiteral("{5A1E0000-0000-4000-8000-0000000000F2}");
const QString PlanDept = QStringLiteral("{5A1E0000-0000-4000-8000-0000000000F3}");
const QString PlanOpen = QStringLiteral("{5A1E0000-0000-4000-8000-0000000000F4}");
// Lies inside the April range that addPlan and planRow write, so a plan left uncounted in a test
// is left out for another reason than its days.
const QDate BillDate(2026, 4, 10);

// Answers no and fails the test at once, so a Validate that starts asking something cannot pass
// unnoticed.
const TBillAsk NoQuestion = [](const QString &q) {
    ADD_FAILURE() << "unexpected question: " << q.toStdString();
    return false;
};

// One entry of a stored ID list. Callers join several with a comma, the form found in
// PlanInUserIDs, PlanInOrgIDs, MstRCID and the DetailBillIds of a quotation.
QString quoted(const QString &id)
{
    return QLatin1Char('\'') + id + QLatin1Char('\'');
}

// The sheet stays with the session's cache; callers here keep the plain pointer and never delete
// it.
TMdSheet *sheetOf(const QString &id)
{
    return SessionServices()->AppCache()->GetMdSheet(id, false);
}

// What the approval of an order moves: the customer's totals and times, the booked stock and the plans.
struct TBooked {
    // Money is held as text with two decimals and dates as ISO text, so snapshots compare exactly
    // and an unset date is simply empty text.
    QString TotalSell, Receivables, FreeCredit, SaleCount, LastSale, FirstSale, Protected;
    // The Main values come from the counter row of the main store, PenBook and InkBook from the
    // goods' own row. An approval has to move both by the same amount.
    double PenMainBook = 0, InkMainBook = 0, PenBook = 0, InkBook = 0;
    // Each plan is one text of achieved money, open money and percent, for example
    // "200.00/800.00/20.00".
    QString PlanAll, PlanOther, PlanDept, PlanOpen;
    // Compares every member, so a field added here joins all snapshot checks by itself. The
    // printing operator and the initialiser in booked() have to be extended by hand.
    bool operator==(const TBooked &) const = default;
};

// GoogleTest picks this up for failed comparisons and prints the values by name instead of raw
// bytes.
std::ostream &operator<<(std::ostream &os, const TBooked &b)
{
    return os << "sell=" << b.TotalSell.toStdString() << " recv=" << b.Receivables.toStdString()
              << " free=" << b.FreeCredit.toStdString() << " count=" << b.SaleCount.toStdString()
              << " last=" << b.LastSale.toStdString() << " first=" << b.FirstSale.toStdString()
              << " protected=" << b.Protected.toStdString() << " penMain=" << b.PenMainBook
              << " inkMain=" << b.InkMainBook << " pen=" << b.PenBook << " ink=" << b.InkBook
              << " plans=" << b.PlanAll.toStdString() << "|" << b.PlanOther.toStdString() << "|"
              << b.PlanDept.toStdString() << "|" << b.PlanOpen.toStdString();
}

QString money(const TClientDataSet &row, const char *column)
{
    return row.AsCurrency(QString::fromLatin1(column)).ToString(2);
}

// A null time becomes an invalid QDate, whose text is empty; that is how a customer who never
// bought anything shows up in a snapshot.
QString day(const TClientDataSet &row, const char *column)
{
    return row.FieldValue(QString::fromLatin1(column)).toDate().toString(Qt::ISODate);
}

// The book count of a goods in a storage, -999 without a counter row.
double book(const QString &goods, const QString &storage)
{
    // The missing row needs a value of its own because 0 is a real count: ink goes from no row to
    // -5 on a pass and to 0 on the un-audit.
    const TClientDataSet row = query(
        "select BookCount from s_storage_stocks where GoodsID = :P0 and StorageID = :P1", {goods, storage});
    return row.IsEmpty() ? -999 : row.AsFloat("BookCount");
}

QString plan(const QString &id)
{
    const TClientDataSet row =
        query("select BalanceMoney, NotBalanceMoney, CompletePercent from s_sellplan where ID = :P0", {id});
    // The percentage is achieved money over the plan's 1000, so 270 achieved leaves 730 open and
    // reads "270.00/730.00/27.00".
    return money(row, "BalanceMoney") + QLatin1Char('/') + money(row, "NotBalanceMoney") + QLatin1Char('/') +
           money(row, "CompletePercent");
}

// Takes the snapshot from the database, not from a bill object, so it shows what was really
// committed. Only the customer part depends on the argument; stock and plans are the same rows for
// every customer.
TBooked booked(const QString &customer = Customer)
{
    const TClientDataSet c = query("select * from s_customer where ID = :P0", {customer});
    // Positional initialisation: the order must follow the members of TBooked. Swapping two texts
    // or two counts would still compile and compare the wrong columns.
    return {money(c, "TotalSellMoney"),
            money(c, "TotalReceivables"),
            money(c, "FreeCredit"),
            c.AsString("SaleCount"),
            day(c, "LastSaleTime"),
            day(c, "FirstSaleTime"),
            c.AsBoolean("Protected") ? QStringLiteral("1") : QStringLiteral("0"),
            book(Pen, MainStore),
            book(Ink, MainStore),
            query("select BookCount from s_Goods where ID = :P0", {Pen}).AsFloat("BookCount"),
            query("select BookCount from s_Goods where ID = :P0", {Ink}).AsFloat("BookCount"),
            plan(PlanAll),
            plan(PlanOther),
            plan(PlanDept),
            plan(PlanOpen)};
}

// Stores a plan of 1000 for April with 200 achieved. Since it asserts inside a void function, a
// failure only leaves this function; callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
void addPlan(const QString &id, const char *state, const QString &sheet, const QString &records,
             const QString &users, const QString &depts)
{
    ASSERT_EQ(
        execSql(
            "insert into s_sellplan (ID, Code, AuditState, MstRcMdSheetID, MstRCID, PlanInUserIDs, "
            "PlanInOrgIDs, PlanMoney, BalanceMoney, NotBalanceMoney, CompletePercent, BeginDate, EndDate) "
            "values (:P0, :P0, :P1, :P2, :P3, :P4, :P5, 1000, 200, 800, 20, '2026-04-01 00:00:00', "
            "'2026-04-30 00:00:00')",
            {id, QString::fromUtf8(state), sheet, records, users, depts}),
        1);
}

} // namespace

// Fixture that seeds goods, stores, customers and plans anew for a test on each engine. A test
// usually goes through newOrder, addLine, save and then audit: submit, pass, un-audit. Each audit
// call names the state it starts from, so the steps have to follow that order. booked() before and
// after shows what a step moved.
class SalesOrders : public TSessionTest
{
protected:
    void SetUp() override
    {
        // A fatal failure or a skip in the base only returns from the base's SetUp, so it is
        // tested here before the session is used.
        TSessionTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The bills are owned by the session's user and the plans name the same ID, which is what
        // ties an order to PlanAll.
        user = SessionServices()->CurrUser();
        // Pens count in pieces and come in boxes of 12; ink in bottles. Pens are booked 30 and hold 20 in
        // the main store, ink has no counter row yet.
        for (const auto &[id, name, base, unit, unitName, root, price] :
             {std::tuple{Pen, "钢笔", "支", PenBox, "盒", 12, "2"},
              std::tuple{Ink, "墨水", "瓶", InkBottle, "瓶", 1, "5"}})
            ASSERT_EQ(
                execSql(
                    "insert into s_goods (ID, Code, Name, Specs, UnitageName, StandardSellRate, "
                    "DefUnitageId, "
                    "DefUnitageName, DefUnitageRootNum, Actived, Protected, BookCount, StorageCount) values "
                    "(:P0, :P1, :P1, 'S', :P2, :P3, :P4, :P5, :P6, 1, 0, :P7, :P8)",
                    {id, QString::fromUtf8(name), QString::fromUtf8(base), cur(price).ToVariant(), unit,
                     QString::fromUtf8(unitName), root, id == Pen ? 30 : 0, id == Pen ? 20 : 0}),
                1);
        // The root number goes into both conversion columns. A pen box holds 12, so a line of 2
        // boxes books 24 pieces.
        for (const auto &[id, goods, name, root] :
             {std::tuple{PenPiece, Pen, "支", 1}, std::tuple{PenBox, Pen, "盒", 12},
              std::tuple{InkBottle, Ink, "瓶", 1}})
            ASSERT_EQ(
                execSql("insert into s_goods_unititem (ID, GoodsId, Name, RootBaseNumber, ConverNum) values "
                        "(:P0, :P1, :P2, :P3, :P3)",
                        {id, goods, QString::fromUtf8(name), root}),
                1);
        ASSERT_EQ(
            execSql("insert into s_storage (ID, ParentID, Name, TreeLevel) values (:P0, :P1, '分仓', 1)",
                    {OtherStore, MainStore}),
            1);
        // Agrees with the 30 and 20 on the pens' goods row. Ink in any store and pens in the
        // second store get no counter row, which the -999 snapshot and the stock options test
        // build on.
        ASSERT_EQ(
            execSql(
                "insert into s_storage_stocks (ID, StorageID, StorageIDValues, GoodsID, GoodsIDValues, "
                "BookCount, StorageCount) values ('{5A1E0000-0000-4000-8000-000000000051}', :P0, '总仓库', "
                ":P1, '钢笔', 30, 20)",
                {MainStore, Pen}),
            1);
        // Customers and prospects share the table s_customer; the identifier of their sheet is
        // what tells them apart.
        const QString rcCustomer = sheetOf(Customers)->GetRcIdentifier();
        const QString rcProspect = sheetOf(Prospects)->GetRcIdentifier();
        // The starting figures fit together: credit 1000 less receivables 100 leaves 900 free. An
        // order of 70 must therefore end at 170 and 830.
        for (const auto &[id, name, rc] :
             {std::tuple{Customer, "东方公司", rcCustomer}, std::tuple{OtherCustomer, "西方公司", rcCustomer},
              std::tuple{Prospect, "南方公司", rcProspect}})
            ASSERT_EQ(
                execSql(
                    "insert into s_customer (ID, Code, Name, RcIdentifier, Credit, TotalSellMoney, "
                    "TotalReceivables, FreeCredit, ConsignAdd) values (:P0, :P1, :P1, :P2, 1000, 100, 100, "
                    "900, '北京路1号')",
                    {id, QString::fromUtf8(name), rc}),
                1);
        // The plans: every customer of the user, only the other customer, customers of the user's
        // department, and one not approved.
        ASSERT_NO_FATAL_FAILURE(
            addPlan(PlanAll, "审核通过", QString(), QString(), quoted(user.ID), QString()));
        // Names its record as a bare braced ID, while the department plan below stores a quoted
        // list; both forms have to be understood.
        ASSERT_NO_FATAL_FAILURE(
            addPlan(PlanOther, "审核通过", Customers, OtherCustomer, quoted(user.ID), QString()));
        // Has no users at all, so an order counts here only through the owner's department, which
        // newOrder sets to Dept.
        ASSERT_NO_FATAL_FAILURE(addPlan(PlanDept, "审核通过", Customers,
                                        quoted(OtherCustomer) + "," + quoted(Customer), QString(),
                                        quoted(OtherDept) + "," + quoted(Dept)));
        // Differs from the first plan only in its state, so it staying at 200 shows that
        // unapproved plans are passed over.
        ASSERT_NO_FATAL_FAILURE(
            addPlan(PlanOpen, "未提交", QString(), QString(), quoted(user.ID), QString()));
        sheet = sheetOf(SalesOrder);
        ASSERT_NE(sheet, nullptr);
    }

    // Builds an unsaved order with header and owner but no goods. A test that depends on a system
    // option sets it before calling this, as the bill is expected to show the option's value once
    // it is built.
    std::unique_ptr<TSalesOrderBill> newOrder(const QString &object = Customer,
                                              const QString &objectSheet = Customers)
    {
        auto bill = std::make_unique<TSalesOrderBill>(sheet, QStringLiteral("s_sellorder_detail"));
        // Both stores are listed because addLine and the imported quotation lines use either of
        // them.
        bill->SetQueryStorageIds(*exec(), {MainStore, OtherStore});
        // No stored bill has this ID, so the order begins with just the one empty line that
        // addLine fills.
        bill->LoadLines(*exec(), QStringLiteral("-1"));
        bill->SetObjectKind(objectSheet, QStringLiteral("客户"));
        bill->SetObject(object, QStringLiteral("东方公司"));
        // The counter gives every order of a test its own code: XSD-1, XSD-2 and so on.
        bill->Code = QStringLiteral("XSD-%1").arg(++m_bills);
        bill->OccurDate = BillDate;
        bill->OwnerUserID = user.ID;
        bill->OwnerUserName = user.Name;
        // Needed for PlanDept to count the order; without a department an owner matches no
        // department plan.
        bill->OwnerOrgID = Dept;
        bill->OwnerOrgName = QStringLiteral("销售部");
        return bill;
    }
    // A line of Count shown units of the goods' default unit in Storage.
    void addLine(TSellBill &bill, const QString &goods, const char *count, const QString &storage = MainStore)
    {
        // The bill keeps an empty line at its end and the setters work on the current line, so
        // moving there first adds a line instead of overwriting the previous one.
        bill.Lines().Last();
        bill.SetGoodsByID(*exec(), goods, goods == Pen ? QStringLiteral("钢笔") : QStringLiteral("墨水"));
        // Counted in the default unit just taken from the goods: "2" for pens means 2 boxes, 24
        // pieces.
        bill.SetCount(cur(count));
        QString refusal;
        ASSERT_TRUE(bill.SetStorage(
            storage, storage == MainStore ? QStringLiteral("总仓库") : QStringLiteral("分仓"), refusal));
    }
    // Saves a new bill as the record form does: the master with its owner, its lines, one transaction.
    QString save(TSellBill &bill, TMdSheet &own)
    {
        // A refused bill is recorded as a failure but still saved, so the reason appears beside
        // whatever fails later.
        QString refusal;
        EXPECT_TRUE(bill.Validate(NoQuestion, refusal)) << refusal.toStdString();
        const QString id = TEdRecordPost::NewRecordID();
        // The owner's columns are not part of what saveBill is handed with the bill, so this
        // callback adds them to the master's values. It holds the bill by reference, which is
        // enough because the call ends before the bill goes away.
        saveBill(bill, own, id, true, [&bill](TParameList &values) {
            values.Add(QStringLiteral("OwnerUserID"), bill.OwnerUserID);
            values.Add(QStringLiteral("OwnerUserIDValues"), bill.OwnerUserName);
            values.Add(QStringLiteral("OwnerOrgId"), bill.OwnerOrgID);
            values.Add(QStringLiteral("OwnerOrgIdValues"), bill.OwnerOrgName);
        });
        return id;
    }
    // One audit step of a stored order with the order's checks; the state after it.
    quint8 audit(TOrderBill &bill, const QString &id, quint8 action, quint8 from, QString *refusal = nullptr)
    {
        // A new step is made for each action, so no callback or state is carried from a submit
        // into the pass that follows.
        TAuditHdBase step(sheet, id, QStringLiteral("s_sellorder_detail"), 1);
        // Attaching puts the order's checks and bookings on the step and must come before
        // WriteAudit. A refusal goes to the caller's text if one was given; otherwise it fails the
        // test.
        bill.AttachOrderAudit(step, [&](const QString &r) {
            if (refusal)
                *refusal = r;
            else
                ADD_FAILURE() << "refused: " << r.toStdString();
        });
        step.Remark = QStringLiteral("同意");
        // A refused step returns the state it started from, so callers tell refusal from success
        // by this value alone. A conflict found inside the transaction throws instead.
        return step.WriteAudit(action, from);
    }
    // The usual order: 2 boxes of pens (24 pieces at 2) and 5 bottles of ink at 5, 73 in all, 3 off: 70.
    QString submittedOrder(TSalesOrderBill &bill)
    {
        // Pens give 2 x 12 x 2 = 48 and ink 5 x 5 = 25, hence the 73 before the discount.
        addLine(bill, Pen, "2");
        addLine(bill, Ink, "5");
        bill.SetBillDiscount(cur("3"));
        const QString id = save(bill, *sheet);
        // A pass starts from the waiting state, so the order is submitted here and callers can go
        // straight to the pass.
        EXPECT_EQ(audit(bill, id, aaSubmit, asNotSubmitted), asWaiting);
        return id;
    }

    TUserInfo user;
    TMdSheet *sheet = nullptr;

private:
    int m_bills = 0;
};

TEST_P(SalesOrders, APassThenUnauditRestoresTotalsBookedStockAndPlans)
{
    const TBooked before = booked();
    // Pins the seeded figures themselves, so a change in the fixture fails here and not as a
    // puzzling difference after the pass.
    EXPECT_EQ(before,
              (TBooked{"100.00", "100.00", "900.00", "0", "", "", "0", 30, -999, 30, 0, "200.00/800.00/20.00",
                       "200.00/800.00/20.00", "200.00/800.00/20.00", "200.00/800.00/20.00"}));
    auto bill = newOrder();
    const QString id = submittedOrder(*bill);
    ASSERT_EQ(audit(*bill, id, aaPass, asWaiting), asPassed);
    // 70 on the customer and the plans that count it (every customer of the user; the department's plan
    // naming him among two), the pens' and ink's booked stock lowered by their base counts.
    const TBooked passed{"170.00",
                         "170.00",
                         "830.00",
                         "1",
                         "2026-04-10",
                         "2026-04-10",
                         "1",
                         6,
                         -5,
                         6,
                         -5,
                         "270.00/730.00/27.00",
                         "200.00/800.00/20.00",
                         "270.00/730.00/27.00",
                         "200.00/800.00/20.00"};
    // Pens fall from 30 to 30 - 24 = 6 and ink from no row to -5: with the stock options off a
    // booking may go below zero, and a missing counter row is created.
    EXPECT_EQ(booked(), passed);
    // The second customer is named in two of the plans but did not buy, so his totals must not
    // move.
    EXPECT_EQ(booked(OtherCustomer).TotalSell, QStringLiteral("100.00"));

    // An un-audit goes back to waiting, not to unsubmitted, which is why the order can be passed
    // again below without another submit.
    ASSERT_EQ(audit(*bill, id, aaUnAudit, asPassed), asWaiting);
    // Everything back; the times and the protection stay, the ink keeps its counter row.
    TBooked back = before;
    back.LastSale = back.FirstSale = QStringLiteral("2026-04-10");
    back.Protected = QStringLiteral("1");
    // Ink was lowered by 5 and raised by 5 on the row the pass created, so it reads 0 and no
    // longer -999.
    back.InkMainBook = 0;
    EXPECT_EQ(booked(), back);

    // Passed again on a later date: the last sale moves, the first stays.
    ASSERT_EQ(execSql("update s_sellorder set OccurDate = '2026-04-20 00:00:00' where ID = :P0", {id}), 1);
    // The bill object still carries 10 April; only the stored row was changed. The last sale of 20
    // April expected below shows that the pass takes the date from the database. That day is still
    // within the plans' range, so they count the order as before.
    ASSERT_EQ(audit(*bill, id, aaPass, asWaiting), asPassed);
    TBooked again = passed;
    again.LastSale = QStringLiteral("2026-04-20");
    EXPECT_EQ(booked(), again);
}

TEST_P(SalesOrders, AZeroReceivableTouchesNoPlan)
{
    auto bill = newOrder();
    addLine(*bill, Pen, "1");
    // One box is 12 x 2 = 24, so this discount brings the receivable to exactly zero.
    bill->SetBillDiscount(cur("24"));
    ASSERT_EQ(bill->Receivables(), 0);
    const QString id = save(*bill, *sheet);
    ASSERT_EQ(audit(*bill, id, aaSubmit, asNotSubmitted), asWaiting);
    ASSERT_EQ(audit(*bill, id, aaPass, asWaiting), asPassed);
    const TBooked after = booked();
    EXPECT_EQ(after.TotalSell, QStringLiteral("100.00"));
    // A free order is still a sale: the count rises and 12 pens are booked, 30 - 12 = 18, while
    // the money stays where it was.
    EXPECT_EQ(after.SaleCount, QStringLiteral("1"));
    EXPECT_EQ(after.PenMainBook, 18);
    // These are the two plans that would count an order of this customer and owner, so they would
    // show any movement.
    for (const QString &p : {after.PlanAll, after.PlanDept})
        EXPECT_EQ(p, QStringLiteral("200.00/800.00/20.00"));
    // The un-audit has to leave the plans alone as well, or it would take back something that was
    // never added.
    ASSERT_EQ(audit(*bill, id, aaUnAudit, asPassed), asWaiting);
    EXPECT_EQ(booked().PlanAll, QStringLiteral("200.00/800.00/20.00"));
    EXPECT_EQ(booked().PenMainBook, 30);
}

TEST_P(SalesOrders, APlanUnauditedMeanwhileFailsThePassAndNothingStays)
{
    auto bill = newOrder();
    const QString id = submittedOrder(*bill);
    const TBooked before = booked();
    // Built by hand instead of through audit(), because the test has to get between the step's
    // callbacks and its transaction.
    TAuditHdBase step(sheet, id, QStringLiteral("s_sellorder_detail"), 1);
    bill->AttachOrderAudit(step, nullptr);
    // The plan leaves its approved state between the read of the plans and the transaction.
    const auto passed = step.OnPassed;
    // Wraps the callback that AttachOrderAudit installed, so it can only be done after attaching.
    // The saved one runs first and reads the plans while PlanAll is still approved; only then does
    // the plan change.
    step.OnPassed = [&](const QString &state) {
        passed(state);
        execSql("update s_sellplan set AuditState = '未提交' where ID = :P0", {PlanAll});
    };
    // The plan read as approved is no longer so when it is to be booked, and the whole pass must
    // fail rather than skip that plan.
    EXPECT_THROW(step.WriteAudit(aaPass, asWaiting), TMhRegError);
    TBooked now = booked();
    now.PlanAll = before.PlanAll;
    EXPECT_EQ(now, before);
    // The order's own state belongs to the same transaction as the bookings, so it must still be
    // waiting.
    EXPECT_EQ(query("select AuditState from s_sellorder where ID = :P0", {id}).AsString("AuditState"),
              QStringLiteral("等待审核"));
}

TEST_P(SalesOrders, APotentialCustomerBecomesACustomerWhereTheOptionsSaySo)
{
    const QString rcCustomer = sheetOf(Customers)->GetRcIdentifier();
    const QString rcProspect = sheetOf(Prospects)->GetRcIdentifier();
    for (const int option : {0, 1}) {
        // Puts him back among the prospects, so each round starts from the same place whatever the
        // round before did.
        ASSERT_EQ(execSql("update s_customer set RcIdentifier = :P0 where ID = :P1", {rcProspect, Prospect}),
                  1);
        // Set before the order is built, because the bill's AutoCustomer is checked against it
        // right after.
        ASSERT_NO_FATAL_FAILURE(setSysOption("AutoCus", option));
        auto bill = newOrder(Prospect, Prospects);
        EXPECT_EQ(bill->AutoCustomer, option == 1);
        const QString id = submittedOrder(*bill);
        ASSERT_EQ(audit(*bill, id, aaPass, asWaiting), asPassed);
        // Reads the stored row on each call, so the same lambda serves after the pass and after
        // the un-audit.
        const auto identifier = [] {
            return query("select RcIdentifier from s_customer where ID = :P0", {Prospect})
                .AsString("RcIdentifier");
        };
        EXPECT_EQ(identifier(), option == 1 ? rcCustomer : rcProspect) << option;
        // An un-audit leaves him where he is.
        ASSERT_EQ(audit(*bill, id, aaUnAudit, asPassed), asWaiting);
        EXPECT_EQ(identifier(), option == 1 ? rcCustomer : rcProspect) << option;
    }
}

TEST_P(SalesOrders, StockOptionsRefuseSaveAndPassWithTheLinesSummedPerGoodsAndStorage)
{
    // The second store needs its own counter row here, so that a line there is measured against 30
    // and 30 and not against a missing row.
    ASSERT_EQ(
        execSql(
            "insert into s_storage_stocks (ID, StorageID, StorageIDValues, GoodsID, GoodsIDValues, "
            "BookCount, StorageCount) values ('{5A1E0000-0000-4000-8000-000000000052}', :P0, '分仓', :P1, "
            "'钢笔', 30, 30)",
            {OtherStore, Pen}),
        1);
    // Pens booked 30 and held 20 in the main store; 30 and 30 in the other.
    const struct {
        // The two options are switched separately to show which count is compared: the booked one,
        // 30 in both stores, or the held one, 20 in the main store and 30 in the other.
        int bookOption, storOption;
        std::vector<std::pair<const char *, QString>> boxes; // boxes of 12 pens per line, and where
        QString refusal;
    } cases[] = {
        {1, 0, {{"2", MainStore}}, QString()},
        {1, 0, {{"2", MainStore}, {"1", MainStore}}, QStringLiteral("明细第2行商品数量不能大于帐存数量")},
        {1, 0, {{"2", MainStore}, {"2", OtherStore}}, QString()},
        {1, 0, {{"3", MainStore}}, QStringLiteral("明细第1行商品数量不能大于帐存数量")},
        {0, 1, {{"1", MainStore}, {"1", MainStore}}, QStringLiteral("明细第2行商品数量不能大于实存数量")},
        {0, 1, {{"1", MainStore}, {"2", OtherStore}}, QString()},
        {1, 1, {{"1", MainStore}, {"1", MainStore}}, QStringLiteral("明细第2行商品数量不能大于实存数量")},
        {0, 0, {{"2", MainStore}, {"2", MainStore}}, QString()},
    };
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(setSysOption("BookCountBySellCtr", c.bookOption));
        ASSERT_NO_FATAL_FAILURE(setSysOption("StorCountBySellCtr", c.storOption));
        // A new bill for every case, made after both options are set, so no lines or option values
        // are left from the case before.
        auto bill = newOrder();
        for (const auto &[boxes, store] : c.boxes)
            ASSERT_NO_FATAL_FAILURE(addLine(*bill, Pen, boxes, store));
        QString refusal;
        // Result and text are checked together: a refusal needs its exact message and an accepted
        // bill must leave the text empty.
        EXPECT_EQ(bill->Validate(NoQuestion, refusal), c.refusal.isEmpty());
        EXPECT_EQ(refusal, c.refusal) << c.bookOption << c.storOption << " " << c.boxes.size();
    }

    // Saved and submitted while the options were off, refused at the pass once they are on: nothing moves.
    ASSERT_NO_FATAL_FAILURE(setSysOption("BookCountBySellCtr", 0));
    ASSERT_NO_FATAL_FAILURE(setSysOption("StorCountBySellCtr", 0));
    auto bill = newOrder();
    // Together 24 + 12 = 36 pens from one store, over the 30 booked, although neither line exceeds
    // it alone.
    ASSERT_NO_FATAL_FAILURE(addLine(*bill, Pen, "2"));
    ASSERT_NO_FATAL_FAILURE(addLine(*bill, Pen, "1"));
    const QString id = save(*bill, *sheet);
    ASSERT_EQ(audit(*bill, id, aaSubmit, asNotSubmitted), asWaiting);
    ASSERT_NO_FATAL_FAILURE(setSysOption("BookCountBySellCtr", 1));
    auto checked = newOrder();
    const TBooked before = booked();
    QString refusal;
    // The state stays waiting and nothing is thrown, as the check refuses before any transaction
    // books something.
    EXPECT_EQ(audit(*checked, id, aaPass, asWaiting, &refusal), asWaiting);
    EXPECT_EQ(refusal, QStringLiteral("明细第2行商品数量不能大于帐存数量"));
    EXPECT_EQ(booked(), before);
    // With the stock booked up to 36 the pass goes through and books it all.
    ASSERT_EQ(execSql("update s_storage_stocks set BookCount = 36 where GoodsID = :P0 and StorageID = :P1",
                      {Pen, MainStore}),
              1);
    // The same text is used again; left filled, it would show the old refusal if the second pass
    // failed.
    refusal.clear();
    // 36 wanted against 36 booked is allowed, since only more than the count is refused; the
    // counter ends at 0.
    EXPECT_EQ(audit(*checked, id, aaPass, asWaiting, &refusal), asPassed) << refusal.toStdString();
    EXPECT_EQ(book(Pen, MainStore), 0);
}

TEST_P(SalesOrders, BookedStockTakenMeanwhileFailsThePassInsideItsTransaction)
{
    ASSERT_NO_FATAL_FAILURE(setSysOption("BookCountBySellCtr", 1));
    auto bill = newOrder();
    ASSERT_NO_FATAL_FAILURE(addLine(*bill, Pen, "2"));
    const QString id = save(*bill, *sheet);
    ASSERT_EQ(audit(*bill, id, aaSubmit, asNotSubmitted), asWaiting);
    TAuditHdBase step(sheet, id, QStringLiteral("s_sellorder_detail"), 1);
    // The early check must let the 24 pens through while 30 are booked. A refusal at this point
    // would mean the test never reaches the transaction.
    bill->AttachOrderAudit(step, [](const QString &r) { ADD_FAILURE() << r.toStdString(); });
    // Another order books 20 of the 30 pens after the check before the pass.
    const auto passed = step.OnPassed;
    // Runs the order's own check first and lowers the count afterwards, leaving 10 for an order of
    // 24. Done the other way round, the check would refuse and nothing would be thrown.
    step.OnPassed = [&](const QString &state) {
        passed(state);
        execSql("update s_storage_stocks set BookCount = 10 where GoodsID = :P0 and StorageID = :P1",
                {Pen, MainStore});
    };
    EXPECT_THROW(step.WriteAudit(aaPass, asWaiting), TMhRegError);
    // Neither 10 - 24 nor the former 30: the order's booking is undone, while the change made
    // before the transaction stays.
    EXPECT_EQ(book(Pen, MainStore), 10);
    EXPECT_EQ(booked().TotalSell, QStringLiteral("100.00"));
    EXPECT_EQ(query("select AuditState from s_sellorder where ID = :P0", {id}).AsString("AuditState"),
              QStringLiteral("等待审核"));
}

TEST_P(SalesOrders, UnauditIsRefusedWhileAFollowUpBillSettlesTheOrder)
{
    auto bill = newOrder();
    const QString id = submittedOrder(*bill);
    ASSERT_EQ(audit(*bill, id, aaPass, asWaiting), asPassed);
    const TBooked passed = booked();
    // Each is stored on top of the ones before: an out-storage line is named first, then a gathering line,
    // then an instalment plan of the order (nothing received on it yet).
    const struct {
        // The column in which each table points back to the order. A row holding the order's ID
        // there is all it takes to stop the un-audit.
        const char *table, *column;
        QString refusal;
    } followUps[] = {
        {"s_installmentgathering", "ImObjBillID", QStringLiteral("销售单已设置分期收款，不能取消审核！")},
        {"s_gathering_detail", "BalanceObjOrderID", QStringLiteral("销售单已发生收款业务，不能取消审核！")},
        {"s_consign_detail", "BalanceObjOrderID", QStringLiteral("销售单已发生出货业务，不能取消审核！")}};
    // The rows pile up, so the array runs from the weakest reason to the strongest: each new row
    // must replace the message of those already stored.
    for (const auto &f : followUps) {
        // Table and column names cannot be bound as parameters, so they are put into the text from
        // the fixed list above; the IDs are bound.
        ASSERT_EQ(execSql(QStringLiteral("insert into %1 (ID, %2) values (:P0, :P1)")
                              .arg(QString::fromLatin1(f.table), QString::fromLatin1(f.column)),
                          {TEdRecordPost::NewRecordID(), id}),
                  1);
        QString refusal;
        EXPECT_EQ(audit(*bill, id, aaUnAudit, asPassed, &refusal), asPassed);
        EXPECT_EQ(refusal, f.refusal);
        EXPECT_EQ(booked(), passed);
    }
    // Once all three rows are gone the un-audit works, which shows that they alone stood in its
    // way.
    for (const auto &f : followUps)
        execSql(QStringLiteral("delete from %1 where %2 = :P0")
                    .arg(QString::fromLatin1(f.table), QString::fromLatin1(f.column)),
                {id});
    EXPECT_EQ(audit(*bill, id, aaUnAudit, asPassed), asWaiting);
}

TEST_P(SalesOrders, AnApprovedQuotationBecomesAnOrderWithItsLines)
{
    TMdSheet *quotationSheet = sheetOf(Quotation);
    ASSERT_NE(quotationSheet, nullptr);
    // The general sell bill with the quotation kind, on its own sheet and detail table; addLine
    // and save accept it because they take the base class.
    TSellBill quotation(bkQuotation, quotationSheet, QStringLiteral("s_quotation_detail"));
    quotation.SetQueryStorageIds(*exec(), {MainStore, OtherStore});
    quotation.LoadLines(*exec(), QStringLiteral("-1"));
    quotation.SetObjectKind(Customers, QStringLiteral("客户"));
    quotation.SetObject(Customer, QStringLiteral("东方公司"));
    quotation.Code = QStringLiteral("BJD-1");
    quotation.OwnerUserID = user.ID;
    quotation.OwnerUserName = user.Name;
    ASSERT_NO_FATAL_FAILURE(addLine(quotation, Pen, "3", OtherStore));
    // Price per shown unit, here per box: 30 for 12 pens is 2.5 a piece. This and the discount act
    // on the current line, so they must come before the ink line is added.
    quotation.SetShownRate(cur("30"));
    // A percentage that remains to be paid: 3 x 30 x 90% = 81.
    quotation.SetDiscount(cur("90"));
    ASSERT_NO_FATAL_FAILURE(addLine(quotation, Ink, "4"));
    const QString quotationID = save(quotation, *quotationSheet);
    TClientDataSet stored =
        query("select ID from s_quotation_detail where MstBillId = :P0 order by Serial", {quotationID});
    // The empty line at the end of the bill is not stored.
    ASSERT_EQ(stored.RecordCount(), 2);
    const QString penLine = stored.AsString("ID");
    stored.Next();
    const QString inkLine = stored.AsString("ID");

    TParameList values;
    // Collects what a new order needs from the offer: the source table as the name of the list,
    // the customer, and the IDs of the lines to take over in their order.
    ASSERT_TRUE(TOrderBill::OrderValuesOfOffer(quotation, QStringLiteral("s_quotation"), values));
    EXPECT_EQ(values.Name(), QStringLiteral("s_quotation"));
    EXPECT_EQ(values.FindParam(QStringLiteral("DetailBillIds"))->Value().toString(),
              quoted(penLine) + QLatin1Char(',') + quoted(inkLine));
    EXPECT_EQ(values.FindParam(QStringLiteral("MstRCID"))->Value().toString(), Customer);

    auto order = newOrder();
    // The list must consist of quoted IDs and is refused as a whole before any line is read; the
    // order keeps only its empty line.
    EXPECT_THROW(order->ImportOfferLines(*exec(), QStringLiteral("'x') or (1=1")), TMhRegError);
    EXPECT_EQ(order->Lines().RecordCount(), 1) << "nothing taken from a bad list";
    order->ImportOfferLines(*exec(), values.FindParam(QStringLiteral("DetailBillIds"))->Value().toString());
    TClientDataSet &lines = order->Lines();
    ASSERT_EQ(lines.RecordCount(), 3) << "two lines and the empty one";
    // The import may leave the cursor anywhere, so the checks start from the first line
    // explicitly.
    lines.First();
    EXPECT_EQ(lines.AsString("GoodsID"), Pen);
    EXPECT_EQ(lines.AsString("UnitageIDValues"), QStringLiteral("盒"));
    EXPECT_EQ(lines.AsString("StorageID"), OtherStore);
    EXPECT_EQ(lines.AsCurrency("AggGoodsCount"), cur("3"));
    // The base count is worked out from the shown one, 3 boxes of 12, and is what stock is booked
    // in.
    EXPECT_EQ(lines.AsCurrency("GoodsCount"), cur("36"));
    EXPECT_EQ(lines.AsCurrency("AggRate"), cur("30"));
    EXPECT_EQ(lines.AsCurrency("Money"), cur("81"));
    // Imported lines get IDs of their own, so saving the order cannot collide with or overwrite
    // the quotation's lines.
    EXPECT_NE(lines.AsString("ID"), penLine);
    lines.Next();
    EXPECT_EQ(lines.AsString("GoodsID"), Ink);
    EXPECT_EQ(lines.AsCurrency("Money"), cur("20"));
    lines.Next();
    EXPECT_TRUE(lines.AsString("GoodsID").isEmpty());
    // 81 for the pens and 20 for the ink, 4 bottles at the standard price of 5.
    EXPECT_EQ(order->Total(), cur("101"));

    // The order's delivery address and linkman go into every line it stores.
    order->ConsignAdd = TSalesOrderBill::CustomerConsignAdd(*exec(), Customer);
    EXPECT_EQ(order->ConsignAdd, QStringLiteral("北京路1号"));
    order->Linkman = QStringLiteral("张三");
    order->LinkmanPhone = QStringLiteral("13800000000");
    const QString orderID = save(*order, *sheet);
    TClientDataSet orderLines =
        query("select * from s_sellorder_detail where MstBillId = :P0 order by Serial", {orderID});
    ASSERT_EQ(orderLines.RecordCount(), 2);
    // The stored rate is per base unit and before the discount: 30 / 12 = 2.5, and 36 x 2.5 x 90%
    // gives the 81 again.
    for (const auto &[goods, count, rate, money] :
         {std::tuple{Pen, "36", "2.5", "81"}, std::tuple{Ink, "4", "5", "20"}}) {
        EXPECT_EQ(orderLines.AsString("GoodsID"), goods);
        EXPECT_EQ(orderLines.AsCurrency("GoodsCount"), cur(count));
        EXPECT_EQ(orderLines.AsCurrency("Rate").ToString(4), cur(rate).ToString(4));
        EXPECT_EQ(orderLines.AsCurrency("Money"), cur(money));
        EXPECT_EQ(orderLines.AsString("ConsignAdd"), QStringLiteral("北京路1号"));
        EXPECT_EQ(orderLines.AsString("Linkman"), QStringLiteral("张三"));
        EXPECT_EQ(orderLines.AsString("LinkmanPhone"), QStringLiteral("13800000000"));
        orderLines.Next();
    }
    // The address is kept on the master too, not only on the lines.
    EXPECT_EQ(query("select ConsignAdd from s_sellorder where ID = :P0", {orderID}).AsString("ConsignAdd"),
              QStringLiteral("北京路1号"));
    EXPECT_EQ(TSalesOrderBill::CustomerConsignAdd(*exec(), QString()), QString());
}

TEST_P(SalesOrders, AFollowUpLineStoredAfterTheCheckFailsTheUnauditInsideItsTransaction)
{
    auto bill = newOrder();
    const QString id = submittedOrder(*bill);
    ASSERT_EQ(audit(*bill, id, aaPass, asWaiting), asPassed);
    const TBooked passed = booked();
    TAuditHdBase step(sheet, id, QStringLiteral("s_sellorder_detail"), 1);
    bill->AttachOrderAudit(step, [](const QString &r) { ADD_FAILURE() << r.toStdString(); });
    // An out-storage bill settles the order between the check and the un-audit's transaction.
    const auto unaudited = step.OnUnAudited;
    // The saved callback finds no follow-up line and agrees; the row appears right after. Only a
    // second look inside the transaction can notice it.
    step.OnUnAudited = [&](const QString &state) {
        unaudited(state);
        execSql("insert into s_consign_detail (ID, MstBillId, BalanceObjOrderID) values (:P0, "
                "'{5A1E0000-0000-4000-8000-0000000000AA}', :P1)",
                {TEdRecordPost::NewRecordID(), id});
    };
    EXPECT_THROW(step.WriteAudit(aaUnAudit, asPassed), TMhRegError);
    // The totals, stock and plans keep the figures of the pass, so nothing was taken back halfway.
    EXPECT_EQ(booked(), passed);
    EXPECT_EQ(query("select AuditState from s_sellorder where ID = :P0", {id}).AsString("AuditState"),
              QStringLiteral("审核通过"));
}

// Runs every test of the fixture once per engine; backendName supplies the ending that tells the
// runs apart.
INSTANTIATE_TEST_SUITE_P(, SalesOrders, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);

// ---- the plan match, without a database

namespace
{

// Builds in memory the columns a plan is matched by, so the rule can be tested without a session.
// The days are text with a time, as addPlan stores them.
TClientDataSet planRow(const QString &sheet, const QString &records, const QString &users,
                       const QString &depts)
{
    TClientDataSet row;
    for (const char *f :
         {"MstRcMdSheetID", "MstRCID", "PlanInUserIDs", "PlanInOrgIDs", "BeginDate", "EndDate"})
        row.AddFieldDef(QString::fromLatin1(f), ftString, 400);
    row.CreateDataSet();
    // Values go in by position and must keep the order of the field names above.
    row.AppendRecord({sheet, records, users, depts, QStringLiteral("2026-04-01 00:00:00"),
                      QStringLiteral("2026-04-30 00:00:00")});
    row.First();
    return row;
}

} // namespace

// Three conditions must hold together: the object, the owner and the days. An empty sheet and
// record list means any object, but empty user and department lists mean nobody. Either the user
// or the department is enough for the owner, and both end days count.
TEST(SellPlanMatch, ObjectOwnerAndDaysDecide)
{
    const QString me = QStringLiteral("{5A1E0000-0000-4000-8000-0000000000E9}");
    const sellplans::TPlanScope order{Customers, Customer, me, Dept, BillDate};
    const struct {
        const char *what;
        QString sheet, records, users, depts;
        QDate date;
        bool counts;
    } cases[] = {
        {"any object, my plan", QString(), QString(), quoted(me), QString(), BillDate, true},
        {"my plan as a braced ID", QString(), QString(), me, QString(), BillDate, true},
        {"the customers, this one", Customers, Customer, quoted(me), QString(), BillDate, true},
        {"among several records", Customers, quoted(OtherCustomer) + "," + quoted(Customer), quoted(me),
         QString(), BillDate, true},
        {"another customer", Customers, OtherCustomer, quoted(me), QString(), BillDate, false},
        {"another sheet", Prospects, QString(), quoted(me), QString(), BillDate, false},
        {"another user only", QString(), QString(), quoted(OtherUser), QString(), BillDate, false},
        {"my department", QString(), QString(), QString(), quoted(OtherDept) + "," + quoted(Dept), BillDate,
         true},
        {"another department", QString(), QString(), quoted(OtherUser), quoted(OtherDept), BillDate, false},
        {"no participants", QString(), QString(), QString(), QString(), BillDate, false},
        {"first day", QString(), QString(), quoted(me), QString(), QDate(2026, 4, 1), true},
        {"last day", QString(), QString(), quoted(me), QString(), QDate(2026, 4, 30), true},
        {"day before", QString(), QString(), quoted(me), QString(), QDate(2026, 3, 31), false},
        {"day after", QString(), QString(), quoted(me), QString(), QDate(2026, 5, 1), false},
    };
    for (const auto &c : cases) {
        // Starts from the same scope each time and changes only the date, so a case differs from
        // the others by its plan row and its day alone.
        sellplans::TPlanScope scope = order;
        scope.Date = c.date;
        EXPECT_EQ(sellplans::Matches(planRow(c.sheet, c.records, c.users, c.depts), scope), c.counts)
            << c.what;
    }
    // An owner without a department is not in a department plan, whatever it names.
    sellplans::TPlanScope noDept = order;
    // Here the row names Dept and no users, so the missing department is the only thing that can
    // decide.
    noDept.OwnerOrgID.clear();
    EXPECT_FALSE(sellplans::Matches(planRow(QString(), QString(), QString(), quoted(Dept)), noDept));
    // A stored list that is no list of IDs is refused, not read as text.
    EXPECT_THROW(sellplans::Matches(planRow(QString(), QStringLiteral("%"), quoted(me), QString()), order),
                 TMhRegError);
}
