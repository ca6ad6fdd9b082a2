/*
 * Seeds fixed trading data and opens a fixture on it. TMoneyTest first starts the session, then
 * runs addMoneyData, which writes its rows through addOrder, addItem and direct inserts, and last
 * fetches the sheet under test. Fixed IDs tie the rows together, and the totals are literals, so
 * changing one amount means changing those derived from it by hand. Inserts must affect exactly
 * one row, and the first failure ends the setup. Tests then read amounts back with stored.
 */
#pragma once

// A customer with two approved sales orders, the first divided into two instalments, and a gathering plan
// of the administrator: what the money bill and instalment tests settle against.

#include "ISessionServices.h"
#include "TMdSheet.h"
#include "mhOpenDataSet.h"
#include "tstBill.h"
#include "tstSystemSession.h"
#include "uEdRecordPost.h"

namespace tstmoney
{

using namespace tstsystem;
using tstbill::cur;

const QString Customer = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000C1}");
const QString Supplier = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000C2}");
// Order 1: 300 open, items of 100 and 100; order 2: 50 open, no items.
const QString Order1 = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000D1}");
const QString Order2 = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000D2}");
const QString Purchase1 = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000D3}");
const QString Plan1 = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000E1}");
const QString Item1 = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000F1}");
const QString Item2 = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000F2}");
// A row of s_gatheringplan, unrelated to Plan1, which heads the instalments in
// s_installmentgathering.
const QString GatheringPlan = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000A9}");
// The plan's EndDate in addMoneyData is this same day; move both together.
const QDate BillDate(2026, 3, 31);

// The last argument is the open part, and the settled part is derived: "300", "300" stores 0
// settled. The state is fixed at unsettled, so an open amount of 0 would contradict it.
inline void addOrder(const char *table, const QString &id, const char *code, const QString &object,
                     const char *amount, const char *open)
{
    // The table name is spliced in because a placeholder can bind values only.
    ASSERT_EQ(execSql(QStringLiteral(
                          "insert into %1 (ID, Code, OccurMoney, BalanceMoney, NotBalanceMoney, MstRCID, "
                          "MstRCIDValue, AuditState, MoneyBalanceState, RcLastModifyDate) values (:P0, :P1, "
                          ":P2, :P3, :P4, :P5, '东方公司', '审核通过', '未核销', '2026-03-01 10:00:00')")
                          .arg(QString::fromLatin1(table)),
                      {id, QString::fromLatin1(code), cur(amount).ToVariant(),
                       (cur(amount) - cur(open)).ToVariant(), cur(open).ToVariant(), object}),
              1);
}

// Unlike addOrder, the last argument is the settled part. With "100" and "40" the item stays open
// for 60; with "100" and "100" nothing is open and Closed becomes 1, as it does when more than the
// amount is settled.
inline void addItem(const QString &id, const QString &plan, const QString &order, int no, const char *amount,
                    const char *settled)
{
    const TCurrency open = cur(amount) - cur(settled);
    ASSERT_EQ(
        execSql("insert into s_installmentgathering_detail (ID, MstBillId, ImObjBillID, OwnerCusId, ImNo, "
                "ImName, OccurMoney, BanalceMoney, NotBanalceMoney, Closed, EndDate) values (:P0, :P1, :P2, "
                ":P3, :P4, :P5, :P6, :P7, :P8, :P9, '2026-06-30 00:00:00')",
                {id, plan, order, Customer, no, QStringLiteral("第%1期").arg(no), cur(amount).ToVariant(),
                 cur(settled).ToVariant(), open.ToVariant(), open <= 0 ? 1 : 0}),
        1);
}

// The customer (credit 1000, 350 receivable), its two orders, the instalments of order 1, a supplier with
// one purchase, and a gathering plan of 1000 for the administrator with 200 done, ending on the bill date.
inline void addMoneyData()
{
    // 350 is the open 300 and 50 of the two orders, and 650 is the credit of 1000 less that.
    ASSERT_EQ(
        execSql("insert into s_customer (ID, Code, Name, Credit, TotalReceivables, FreeCredit, "
                "TotalGathering, TotalSalePrepay, TotalSellMoney) values (:P0, 'KH-1', '东方公司', 1000, "
                "350, 650, 0, 0, 350)",
                {Customer}),
        1);
    ASSERT_EQ(execSql("insert into s_provider (ID, Code, Name, TotalPayable, TotalPayment, TotalPurPrepay) "
                      "values (:P0, 'GYS-1', '供应商甲', 80, 0, 0)",
                      {Supplier}),
              1);
    ASSERT_NO_FATAL_FAILURE(addOrder("s_sellorder", Order1, "XSD-1", Customer, "300", "300"));
    ASSERT_NO_FATAL_FAILURE(addOrder("s_sellorder", Order2, "XSD-2", Customer, "50", "50"));
    ASSERT_NO_FATAL_FAILURE(addOrder("s_purchase", Purchase1, "CGD-1", Supplier, "80", "80"));
    // Two items of 100 make the 200; the other 100 of the order's 300 lies outside the
    // instalments.
    ASSERT_EQ(
        execSql("insert into s_installmentgathering (ID, Code, ImObjBillID, ImObjBillIDValues, OwnerCusId, "
                "ImItemCount, TotalImMoney) values (:P0, 'FQ-1', :P1, 'XSD-1', :P2, 2, 200)",
                {Plan1, Order1, Customer}),
        1);
    ASSERT_NO_FATAL_FAILURE(addItem(Item1, Plan1, Order1, 1, "100", "0"));
    ASSERT_NO_FATAL_FAILURE(addItem(Item2, Plan1, Order1, 2, "100", "0"));
    const TUserInfo &user = SessionServices()->CurrUser();
    // The user's ID is stored inside single quotes. 200 done of 1000 leaves 800 and gives the 20
    // percent.
    ASSERT_EQ(
        execSql(
            "insert into s_gatheringplan (ID, Code, AuditState, PlanInUserIDs, PlanMoney, BalanceMoney, "
            "NotBalanceMoney, CompletePercent, BeginDate, EndDate) values (:P0, 'SKJH-1', '审核通过', :P1, "
            "1000, 200, 800, 20, '2026-03-01 00:00:00', '2026-03-31 00:00:00')",
            {GatheringPlan, QLatin1Char('\'') + user.ID + QLatin1Char('\'')}),
        1);
}

// The statement must name its ID parameter :P0 and select the column asked for.
inline TCurrency stored(const QString &sql, const QString &id, const char *column)
{
    return query(sql, {id}).AsCurrency(QString::fromLatin1(column));
}

// The session on both engines with the data above and the module sheet of the form under test.
class TMoneyTest : public TSessionTest
{
protected:
    explicit TMoneyTest(const QString &sheetID) : m_sheetID(sheetID) {}
    void SetUp() override
    {
        TSessionTest::SetUp();
        // A failure or skip in the base SetUp returns from that function alone, so it is checked
        // before the database is touched.
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(addMoneyData());
        sheet = SessionServices()->AppCache()->GetMdSheet(m_sheetID, false);
        ASSERT_NE(sheet, nullptr);
    }
    // Null until SetUp has finished; it comes from the session's cache and is not deleted here.
    TMdSheet *sheet = nullptr;

private:
    QString m_sheetID;
};

} // namespace tstmoney
