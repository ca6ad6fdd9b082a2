// Bills without widgets: the checks of a save in their order, the price limits, counts and prices per
// chosen unit, the lines and totals written with the master in one transaction and read back, the writes
// of an audit step, and the stored detail-column layout; on both engines.
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "mhOpenDataSet.h"
#include "tstBill.h"
#include "tstSheets.h"
#include "tstSystemSession.h"
#include "uAuditHd.h"
#include "uBillDetailGridCols.h"
#include "uEdRecordPost.h"
#include "uSellBill.h"
#include "umhNudInfo.h"

using namespace tstsystem;
using namespace tstbill;
using namespace tstsheets;

namespace
{

// Unit ids are fixed so that a test can fetch a unit's row by its constant; the pen's three units
// have the factors 1, 12 and 0, and the ink's bottle has factor 1.
const QString PenPiece = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000B1}");
const QString PenBox = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000B2}");
const QString PenBroken = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000B3}");
const QString Ink = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000A2}");
const QString InkBottle = QStringLiteral("{0B1D5A00-0000-4000-8000-0000000000B4}");

// Given to Validate where no question may come up. If one does, the test fails and the answer is
// no, so the save is not let through.
const TBillAsk NoQuestion = [](const QString &q) {
    ADD_FAILURE() << "unexpected question: " << q.toStdString();
    return false;
};

// Goods of the tests: pens (piece, box of 12, and a unit of factor 0) and ink (bottle).
void addGoods(const QString &id, const QString &name, const QString &unitID, const QString &unit,
              const char *sell, const char *minSell, const char *purch, const char *maxPurch, int rateCheck)
{
    // ASSERT_EQ leaves just this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE. The
    // name serves as the code too, the unit's name fills both UnitageName and DefUnitageName, and
    // Protected starts at 0 so that the marks made by a save can be counted.
    ASSERT_EQ(
        execSql(
            "insert into s_goods (ID, Code, Name, Specs, UnitageName, StandardSellRate, MinSellRate, "
            "StandardPurchRate, MaxPurchRate, RateCheck, ForciblyStandardRate, DefUnitageId, DefUnitageName, "
            "DefUnitageRootNum, Actived, Protected) values (:P0, :P1, :P1, 'S-1', :P2, :P3, :P4, :P5, :P6, "
            ":P7, 0, :P8, :P2, 1, 1, 0)",
            {id, name, unit, cur(sell).ToVariant(), cur(minSell).ToVariant(), cur(purch).ToVariant(),
             cur(maxPurch).ToVariant(), rateCheck, unitID}),
        1);
}

void addUnit(const QString &id, const QString &goods, const QString &name, int root)
{
    ASSERT_EQ(execSql("insert into s_goods_unititem (ID, GoodsId, Name, RootBaseNumber, ConverNum) values "
                      "(:P0, :P1, :P2, :P3, :P3)",
                      {id, goods, name, root}),
              1);
}

TClientDataSet unitRow(const QString &id)
{
    return query("select * from s_goods_unititem where ID = :P0", {id});
}

} // namespace

// CheckPrice is static and gets its limits as arguments, so no session or engine is needed. For
// the sales kinds a rate under 10 gives pvRefuse when rateCheck is 1 and pvAsk when it is 0 or 2;
// for the purchase kinds a rate over 20 is treated alike, tried with 0 and 1. A rate equal to the
// limit passes.
TEST(BillPrice, LimitsRefuseAskOrPass)
{
    const TCurrency minRate = cur("10"), maxRate = cur("20");
    const struct {
        quint8 kind;
        int rateCheck;
        const char *rate;
        TPriceVerdict verdict;
    } cases[] = {
        // sales side: only below the lowest price counts
        {bkQuotation, 0, "9.99", pvAsk},
        {bkQuotation, 1, "9.99", pvRefuse},
        {bkSalesOrder, 0, "9", pvAsk},
        {bkSalesOrder, 1, "9", pvRefuse},
        {bkSalesOrder, 1, "10", pvPass},
        {bkSalesOrder, 1, "25", pvPass},
        {bkSalesOrder, 2, "9", pvAsk},
        // purchase side: only above the highest price counts
        {bkInquiry, 0, "20.01", pvAsk},
        {bkInquiry, 1, "20.01", pvRefuse},
        {bkPurchase, 0, "21", pvAsk},
        {bkPurchase, 1, "21", pvRefuse},
        {bkPurchase, 1, "20", pvPass},
        {bkPurchase, 1, "1", pvPass},
        // other bills check no prices
        {bkPayment, 1, "1", pvPass},
        {bkOutStorage, 1, "99", pvPass},
        {bkExpenseClaim, 1, "1", pvPass},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TSellBill::CheckPrice(c.kind, cur(c.rate), minRate, maxRate, c.rateCheck), c.verdict)
            << int(c.kind) << " / " << c.rateCheck << " / " << c.rate;
    // A limit of 0 is no limit.
    EXPECT_EQ(TSellBill::CheckPrice(bkSalesOrder, cur("1"), TCurrency(0), maxRate, 1), pvPass);
    EXPECT_EQ(TSellBill::CheckPrice(bkPurchase, cur("999"), minRate, TCurrency(0), 1), pvPass);
}

// Fixture with a bill on real tables but without widgets. SetUp seeds pens and ink with different
// price rules, a storage place that is not granted, and an empty sales order; fill makes a bill
// ready to save, save writes it and storedLines reads its lines back.
class SellBill : public TSessionTest
{
protected:
    void SetUp() override
    {
        TSessionTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The four prices are sale, lowest sale, purchase and highest purchase: 10, 8, 6, 7 for
        // pens and 5, 4, 3, 3.5 for ink. The last argument is RateCheck: 0 lets a pen's price
        // outside the limit pass after a question, 1 refuses it for ink.
        ASSERT_NO_FATAL_FAILURE(addGoods(Pen, "钢笔", PenPiece, "支", "10", "8", "6", "7", 0));
        ASSERT_NO_FATAL_FAILURE(addUnit(PenPiece, Pen, "支", 1));
        ASSERT_NO_FATAL_FAILURE(addUnit(PenBox, Pen, "盒", 12));
        ASSERT_NO_FATAL_FAILURE(addUnit(PenBroken, Pen, "坏单位", 0));
        ASSERT_NO_FATAL_FAILURE(addGoods(Ink, "墨水", InkBottle, "瓶", "5", "4", "3", "3.5", 1));
        ASSERT_NO_FATAL_FAILURE(addUnit(InkBottle, Ink, "瓶", 1));
        ASSERT_EQ(
            execSql("insert into s_storage (ID, ParentID, Name, TreeLevel) values (:P0, :P1, '分仓', 1)",
                    {OtherStore, MainStore}),
            1);
        sheet = SessionServices()->AppCache()->GetMdSheet(SalesOrder, false);
        ASSERT_NE(sheet, nullptr);
        bill = newBill();
    }
    // Needs sheet, so SetUp calls it last. The id -1 belongs to no saved bill, so the result holds
    // just the empty line; a test that reopens a bill calls LoadLines again with the real id.
    // MainStore is the one granted storage.
    std::unique_ptr<TSellBill> newBill(const QDomDocument &layout = QDomDocument())
    {
        auto b =
            std::make_unique<TSellBill>(bkSalesOrder, sheet, QStringLiteral("s_sellorder_detail"), layout);
        b->SetQueryStorageIds(*exec(), {MainStore});
        b->LoadLines(*exec(), QStringLiteral("-1"));
        return b;
    }
    // A bill ready to save: customer, code, proposer, two lines.
    void fill(TSellBill &b)
    {
        b.SetObjectKind(Customers, QStringLiteral("客户"));
        b.SetObject(QStringLiteral("{C1}"), QStringLiteral("东方公司"));
        b.Code = QStringLiteral("XSD-0001");
        b.Topic = QStringLiteral("春季订货");
        b.OccurDate = QDate(2026, 3, 1);
        const TUserInfo &user = SessionServices()->CurrUser();
        b.OwnerUserID = user.ID;
        b.OwnerUserName = user.Name;
        b.OwnerOrgID = user.OrgID;
        b.OwnerOrgName = user.OrgName;
        b.SetGoodsByID(*exec(), Pen, QStringLiteral("钢笔"));
        // The count is set while the unit is still the piece; SetUnit keeps the shown 3, so the
        // line ends as 3 boxes, which are 36 pieces.
        b.SetCount(cur("3"));
        QString refusal;
        ASSERT_TRUE(b.SetUnit(unitRow(PenBox), refusal)) << refusal.toStdString();
        // Choosing goods appended a new empty line, and Last moves to it; without this step the
        // ink would be put on the pen's line.
        b.Lines().Last();
        b.SetGoodsByID(*exec(), Ink, QStringLiteral("墨水"));
        b.SetCount(cur("2.5"));
        b.SetDiscount(cur("80"));
        // The lines make 360 for the pens and 2.5 × 5 × 80% = 10 for the ink, together 370; less
        // 10 leaves 360 receivable.
        b.SetBillDiscount(cur("10"));
        b.Linkman = QStringLiteral("张三");
    }
    // Saves the bill as the record form does: master row, its lines and protections, one transaction.
    void save(TSellBill &b, const QString &id, bool isNew, TNudInfoBase *extra = nullptr)
    {
        saveBill(b, *sheet, id, isNew, {}, extra);
    }
    TClientDataSet storedLines(const QString &billID)
    {
        return query("select * from s_sellorder_detail where MstBillId = :P0 order by Serial", {billID});
    }
    TMdSheet *sheet = nullptr;
    std::unique_ptr<TSellBill> bill;
};

// Each step supplies just what the last refusal asked for, so the next text shows which check
// follows: object kind, code, proposer, detail lines, then count, storage and price of a line.
TEST_P(SellBill, ChecksComeInTheirOrder)
{
    QString refusal;
    const auto refused = [&](const TBillAsk &ask = NoQuestion) {
        // Clearing first keeps the text of an earlier refusal from being taken for this one, which
        // matters for the case that ends with an empty text.
        refusal.clear();
        EXPECT_FALSE(bill->Validate(ask, refusal));
        return refusal;
    };
    const QString proposer = bill->FieldCaption(QStringLiteral("OwnerUserIDValues"));
    EXPECT_EQ(refused(), QStringLiteral("对象类别不能为空"));
    bill->SetObjectKind(Customers, QStringLiteral("客户"));
    bill->SetObject(QStringLiteral("{C1}"), QStringLiteral("东方公司"));
    EXPECT_EQ(refused(), QStringLiteral("编码不能为空"));
    bill->Code = QStringLiteral("XSD-1");
    EXPECT_EQ(refused(), proposer + QStringLiteral("不能为空"));
    bill->OwnerUserName = QStringLiteral("管理员");
    // The empty line alone does not count as a detail line.
    EXPECT_EQ(refused(), QStringLiteral("请输入明细"));

    bill->SetGoodsByID(*exec(), Ink, QStringLiteral("墨水"));
    EXPECT_EQ(refused(), QStringLiteral("明细第1行数量不能为空或者0"));
    bill->SetCount(cur("0"));
    EXPECT_EQ(refused(), QStringLiteral("明细第1行数量不能为空或者0"));
    bill->SetCount(cur("2"));
    // Picking goods fills in a storage, so the field is blanked through the dataset itself,
    // between Edit and Post, to reach the storage check.
    bill->Lines().First();
    bill->Lines().Edit();
    bill->Lines().SetFieldValue("StorageID", QString());
    bill->Lines().Post();
    EXPECT_EQ(refused(), QStringLiteral("请选择明细第1行商品货位"));
    QString none;
    ASSERT_TRUE(bill->SetStorage(MainStore, QStringLiteral("总仓库"), none));

    // Ink refuses a price below its lowest one (RateCheck 1); the shown limit is per the line's unit.
    bill->SetShownRate(cur("3.5"));
    EXPECT_EQ(refused(), QStringLiteral("明细第1行价格不能低于最低限价[4]"));
    bill->SetShownRate(cur("4"));
    EXPECT_TRUE(bill->Validate(NoQuestion, refusal)) << refusal.toStdString();

    // Pens only ask (RateCheck 0), in boxes of 12 the limit shows as 96; declining stops the save quietly.
    bill->Lines().Last();
    bill->SetGoodsByID(*exec(), Pen, QStringLiteral("钢笔"));
    bill->SetCount(cur("1"));
    ASSERT_TRUE(bill->SetUnit(unitRow(PenBox), none));
    // 60 per box is 5 per piece, under the pen's lowest price of 8; 8 × 12 = 96 is the limit the
    // question names.
    bill->SetShownRate(cur("60"));
    QStringList asked;
    const auto answer = [&](bool go) {
        // go is copied because the returned function outlives this call, while asked is held by
        // reference so that the questions gather in one list.
        return [&, go](const QString &q) {
            asked << q;
            return go;
        };
    };
    // Validate answers false with an empty text when the question is declined, so a caller can
    // tell this from a refusal that has something to show.
    EXPECT_EQ(refused(answer(false)), QString());
    EXPECT_EQ(asked, QStringList{QStringLiteral("明细第2行价格低于最低限价[96],要继续保存吗？")});
    EXPECT_TRUE(bill->Validate(answer(true), refusal));
}

TEST_P(SellBill, PurchaseSideAsksAboveTheHighestPrice)
{
    // The kind alone makes this a purchase; sheet and line table are those of the sales order. No
    // object kind is set, and Validate still gets as far as the price check.
    TSellBill purchase(bkPurchase, sheet, QStringLiteral("s_sellorder_detail"));
    purchase.SetQueryStorageIds(*exec(), {MainStore});
    purchase.LoadLines(*exec(), QStringLiteral("-1"));
    purchase.SetObject(QStringLiteral("{P1}"), QStringLiteral("供应商甲"));
    purchase.Code = QStringLiteral("CG-1");
    purchase.OwnerUserName = QStringLiteral("管理员");
    purchase.SetGoodsByID(*exec(), Ink, QStringLiteral("墨水"));
    EXPECT_EQ(purchase.Lines().AsCurrency("Rate"), cur("3")); // the standard purchase price
    purchase.SetCount(cur("1"));
    purchase.SetShownRate(cur("3.6"));
    QString refusal;
    EXPECT_FALSE(purchase.Validate(NoQuestion, refusal));
    // RateCheck is 1 for ink, so 3.6 over 3.5 is refused without a question. This text gives the
    // limit without brackets, unlike the one for the lowest price.
    EXPECT_EQ(refusal, QStringLiteral("明细第1行价格不能高于最高限价3.5"));
}

TEST_P(SellBill, AUnitChangeKeepsTheShownCountAndTheBasePrice)
{
    bill->SetGoodsByID(*exec(), Pen, QStringLiteral("钢笔"));
    TClientDataSet &line = bill->Lines();
    line.First();
    EXPECT_EQ(line.AsString("UnitageIDValues"), QStringLiteral("支"));
    EXPECT_EQ(line.AsString("StorageID"), MainStore);
    EXPECT_EQ(line.AsString("BaseUnitage"), QStringLiteral("支"));
    EXPECT_EQ(line.RecordCount(), 2); // the picked line and the empty one after it
    bill->SetCount(cur("3"));
    EXPECT_EQ(line.AsCurrency("Money"), cur("30"));

    QString refusal;
    ASSERT_TRUE(bill->SetUnit(unitRow(PenBox), refusal));
    // AggGoodsCount and AggRate are in the chosen unit, GoodsCount and Rate in the base unit: 3
    // boxes are 3 × 12 = 36 pieces, and 10 a piece is 120 a box. The money is the same either way,
    // 360.
    const struct {
        const char *field;
        const char *value;
    } afterBox[] = {{"AggGoodsCount", "3"}, {"Rate", "10"},   {"AggRate", "120"},
                    {"GoodsCount", "36"},   {"Money", "360"}, {"NotBalanceCount", "36"}};
    for (const auto &c : afterBox)
        EXPECT_EQ(line.AsCurrency(c.field), cur(c.value)) << c.field;
    EXPECT_EQ(line.AsInteger("AggUnitRootNum"), 12);
    EXPECT_EQ(bill->Total(), cur("360"));

    // A unit of factor 0 is refused and changes nothing.
    EXPECT_FALSE(bill->SetUnit(unitRow(PenBroken), refusal));
    EXPECT_EQ(refusal, QStringLiteral("计量单位[坏单位]的换算数量为0，不能选择"));
    EXPECT_EQ(line.AsString("UnitageID"), PenBox);
    EXPECT_EQ(line.AsCurrency("Money"), cur("360"));

    // A price typed per box is kept per piece; a discount follows.
    bill->SetShownRate(cur("240"));
    EXPECT_EQ(line.AsCurrency("Rate"), cur("20"));
    bill->SetDiscount(cur("50"));
    // 240 a box is 20 a piece, and 36 × 20 at 50% is 360 again, the same money as before both
    // changes, so it is the Rate check above that shows the new price was taken.
    EXPECT_EQ(line.AsCurrency("Money"), cur("360"));
    bill->SetBillDiscount(cur("60"));
    EXPECT_EQ(bill->Receivables(), cur("300"));

    // Back to pieces: still 3 shown, now 3 pieces at 20 and half price.
    ASSERT_TRUE(bill->SetUnit(unitRow(PenPiece), refusal));
    EXPECT_EQ(line.AsCurrency("GoodsCount"), cur("3"));
    // 3 × 20 × 50% = 30: the discount and the price per piece outlive the change of unit.
    EXPECT_EQ(line.AsCurrency("Money"), cur("30"));
    EXPECT_EQ(bill->Total(), cur("30"));
}

TEST_P(SellBill, TheEmptyLineStaysLastAndDeletingRetotals)
{
    bill->SetGoodsByID(*exec(), Pen, QStringLiteral("钢笔"));
    bill->SetCount(cur("2"));
    bill->Lines().Last();
    bill->SetGoodsByID(*exec(), Ink, QStringLiteral("墨水"));
    bill->SetCount(cur("1"));
    TClientDataSet &lines = bill->Lines();
    EXPECT_EQ(lines.RecordCount(), 3);
    // 2 pens at 10 and 1 bottle of ink at 5. Deleting the pen line leaves 5, and the empty line
    // stays.
    EXPECT_EQ(bill->Total(), cur("25"));
    lines.First();
    bill->DeleteLine();
    EXPECT_EQ(bill->Total(), cur("5"));
    EXPECT_EQ(lines.RecordCount(), 2);
    lines.Last();
    EXPECT_TRUE(lines.AsString("GoodsID").isEmpty());
    bill->DeleteLine(); // the empty line cannot go
    EXPECT_EQ(lines.RecordCount(), 2);
}

TEST_P(SellBill, ASaveQueuesOneDeleteAndAnInsertPerLine)
{
    ASSERT_NO_FATAL_FAILURE(fill(*bill));
    TNUDInfoList posts;
    bill->QueuePosts(posts, QStringLiteral("{B1}"), true);
    // Four posts for two lines: one delete, an insert per line and one update of the goods. The
    // delete comes first and is there even for a new bill, so the inserts replace whatever lines
    // are stored under the id.
    ASSERT_EQ(posts.Count(), 4);
    // NudType is 2 for a delete, 0 for an insert and 1 for an update.
    EXPECT_EQ(posts.GetItem(0)->NudType(), 2);
    EXPECT_EQ(posts.GetItem(0)->TableName(), QStringLiteral("s_sellorder_detail"));
    TClientDataSet lines = bill->Lines();
    lines.First();
    for (int i = 1; i <= 2; ++i, lines.Next()) {
        EXPECT_EQ(posts.GetItem(i)->NudType(), 0);
        EXPECT_EQ(posts.GetItem(i)->GetName(), lines.AsString("ID"));
    }
    // One post covers the goods of both lines; after a save both carry Protected = 1.
    EXPECT_EQ(posts.GetItem(3)->NudType(), 1);
    EXPECT_EQ(posts.GetItem(3)->TableName(), QStringLiteral("S_Goods"));
}

TEST_P(SellBill, ASavedBillReopensWithTheSameLinesAndTotals)
{
    ASSERT_NO_FATAL_FAILURE(fill(*bill));
    const QString id = TEdRecordPost::NewRecordID();
    ASSERT_NO_THROW(save(*bill, id, true));

    const TClientDataSet master = query("select * from s_sellorder where ID = :P0", {id});
    ASSERT_EQ(master.RecordCount(), 1);
    // 3 boxes of 12 at 10 = 360, 2.5 bottles at 5 with 80% = 10
    const struct {
        const char *field;
        const char *value;
    } totals[] = {{"TotalDetailMoney", "370"},
                  {"BillDiscount", "10"},
                  {"OccurMoney", "360"},
                  {"NotBalanceMoney", "360"},
                  {"BalanceMoney", "0"}};
    for (const auto &c : totals)
        EXPECT_EQ(master.AsCurrency(c.field), cur(c.value)) << c.field;
    EXPECT_EQ(master.AsString("MoneyBalanceState"), QStringLiteral("未核销"));
    EXPECT_EQ(master.AsString("AuditState"), QStringLiteral("未提交"));
    EXPECT_EQ(master.AsString("MstRCIDValue"), QStringLiteral("东方公司"));
    EXPECT_EQ(master.AsString("Linkman"), QStringLiteral("张三"));

    const TClientDataSet stored = storedLines(id);
    ASSERT_EQ(stored.RecordCount(), 2);
    EXPECT_EQ(stored.AsString("GoodsID"), Pen);
    EXPECT_EQ(stored.AsCurrency("GoodsCount"), cur("36"));
    EXPECT_EQ(stored.AsCurrency("Rate"), cur("10"));
    EXPECT_EQ(stored.AsString("UnitageID"), PenBox);
    EXPECT_EQ(stored.AsString("MstBillIdValues"), QStringLiteral("XSD-0001"));
    EXPECT_EQ(stored.AsString("MstRCID"), QStringLiteral("{C1}"));
    EXPECT_EQ(stored.AsInteger("RcRule"), 2);
    EXPECT_EQ(stored.AsString("OwnerUserID"), SessionServices()->CurrUser().ID);
    // Both goods were seeded with Protected 0, so these 2 are marks made by the save.
    EXPECT_EQ(query("select count(*) as N from s_goods where Protected = 1").AsInteger("N"), 2);

    auto reopened = newBill();
    reopened->LoadMaster(master);
    // The stored master, its discount and the stored lines together give the totals back: 370 from
    // the lines, less 10, is 360.
    reopened->SetBillDiscount(master.AsCurrency("BillDiscount"));
    reopened->LoadLines(*exec(), id);
    EXPECT_EQ(reopened->Total(), cur("370"));
    EXPECT_EQ(reopened->Receivables(), cur("360"));
    EXPECT_EQ(reopened->Code, QStringLiteral("XSD-0001"));
    EXPECT_EQ(reopened->ObjectID(), QStringLiteral("{C1}"));
    TClientDataSet &lines = reopened->Lines();
    ASSERT_EQ(lines.RecordCount(), 3);
    lines.First();
    // The stored 36 pieces at 10 come back as 3 boxes at 120, while the lowest price stays per
    // piece, 8 and not 96.
    EXPECT_EQ(lines.AsCurrency("AggGoodsCount"), cur("3"));
    EXPECT_EQ(lines.AsCurrency("AggRate"), cur("120"));
    EXPECT_EQ(lines.AsCurrency("MinRate"), cur("8")); // the goods' limits hold for stored lines too
    lines.Next();
    EXPECT_EQ(lines.AsCurrency("Money"), cur("10"));
    EXPECT_EQ(lines.AsCurrency("Discount"), cur("80"));
    lines.Next();
    EXPECT_TRUE(lines.AsString("GoodsID").isEmpty());

    // Saved again: the lines are replaced, not added.
    ASSERT_NO_THROW(save(*reopened, id, false));
    EXPECT_EQ(storedLines(id).RecordCount(), 2);
}

TEST_P(SellBill, AFailedSaveKeepsTheStoredLines)
{
    ASSERT_NO_FATAL_FAILURE(fill(*bill));
    const QString id = TEdRecordPost::NewRecordID();
    ASSERT_NO_THROW(save(*bill, id, true));
    bill->Lines().First();
    // With the pen line gone, a save that got through would leave one stored line and 10 − 10 = 0
    // as OccurMoney; finding 2 lines and 360 shows that the whole transaction was undone, the
    // delete of the old lines included.
    bill->DeleteLine();
    auto *failing = new TNewInfoBase(QStringLiteral("t_no_such_table"));
    failing->InsertValues().Add(QStringLiteral("X"), 1);
    EXPECT_THROW(save(*bill, id, false, failing), TMhRegError);
    EXPECT_EQ(storedLines(id).RecordCount(), 2);
    EXPECT_EQ(query("select OccurMoney from s_sellorder where ID = :P0", {id}).AsCurrency("OccurMoney"),
              cur("360"));
}

TEST_P(SellBill, ALineWhoseUnitIsGoneIsShownAndKept)
{
    ASSERT_NO_FATAL_FAILURE(fill(*bill));
    const QString id = TEdRecordPost::NewRecordID();
    ASSERT_NO_THROW(save(*bill, id, true));
    ASSERT_EQ(execSql("delete from s_goods_unititem where ID = :P0", {PenBox}), 1);

    auto reopened = newBill();
    reopened->LoadMaster(query("select * from s_sellorder where ID = :P0", {id}));
    reopened->LoadLines(*exec(), id);
    TClientDataSet &lines = reopened->Lines();
    ASSERT_EQ(lines.RecordCount(), 3);
    lines.First();
    // With no unit row to give a factor, the line falls back to 1: it shows 36 instead of 3, but
    // pieces and money stay, so the total is still 370.
    EXPECT_EQ(lines.AsInteger("AggUnitRootNum"), 1);
    EXPECT_EQ(lines.AsCurrency("AggGoodsCount"), cur("36"));
    EXPECT_EQ(reopened->Total(), cur("370"));
    ASSERT_NO_THROW(save(*reopened, id, false));
    const TClientDataSet stored = storedLines(id);
    ASSERT_EQ(stored.RecordCount(), 2);
    EXPECT_EQ(stored.AsCurrency("GoodsCount"), cur("36"));
}

TEST_P(SellBill, StoragesShowStockPerUnitAndRefuseThoseNotGranted)
{
    // Two different counts, 24 and 36, so that swapped columns would be noticed: per box of 12
    // they show as 2 and 3.
    ASSERT_EQ(execSql("insert into s_storage_stocks (ID, StorageID, GoodsID, BookCount, StorageCount) values "
                      "('{S1}', :P0, :P1, 24, 36)",
                      {MainStore, Pen}),
              1);
    bill->SetGoodsByID(*exec(), Pen, QStringLiteral("钢笔"));
    QString refusal;
    ASSERT_TRUE(bill->SetUnit(unitRow(PenBox), refusal));
    // StorageTree takes goods and unit from the current line, so the dataset must stand on the pen
    // line and not on the empty one.
    bill->Lines().First();
    TClientDataSet tree = bill->StorageTree(*exec());
    ASSERT_TRUE(tree.Locate("ID", MainStore));
    EXPECT_EQ(tree.AsInteger("Allowed"), 1);
    EXPECT_EQ(tree.AsCurrency("BookCount"), cur("2"));
    EXPECT_EQ(tree.AsCurrency("StorageCount"), cur("3"));
    EXPECT_EQ(tree.AsString("Unitage"), QStringLiteral("盒"));
    // A place that is not granted is still listed, with Allowed 0 and its parent; SetStorage
    // refuses it on its own and leaves the line's storage as it was.
    ASSERT_TRUE(tree.Locate("ID", OtherStore));
    EXPECT_EQ(tree.AsInteger("Allowed"), 0);
    EXPECT_EQ(tree.AsString("ParentID"), MainStore);

    EXPECT_FALSE(bill->SetStorage(OtherStore, QStringLiteral("分仓"), refusal));
    EXPECT_EQ(refusal, QStringLiteral("您没有足够的权限选择此货位"));
    EXPECT_EQ(bill->Lines().AsString("StorageID"), MainStore);
}

TEST_P(SellBill, ChoosingAnotherObjectKindForgetsTheObject)
{
    const IAppCache::TModuleList kinds = bill->ObjectKinds(*SessionServices()->AppCache());
    ASSERT_FALSE(kinds.isEmpty());
    EXPECT_TRUE(kinds.contains({Customers, QStringLiteral("客户")}));
    // The number after bkExpenseClaim has no object kinds: the list is empty rather than an error.
    EXPECT_TRUE(TBillObject(bkExpenseClaim + 1, sheet).ObjectKinds(*SessionServices()->AppCache()).isEmpty());

    bill->SetObjectKind(Customers, QStringLiteral("客户"));
    bill->SetObject(QStringLiteral("{C1}"), QStringLiteral("东方公司"));
    // Choosing the same kind again must keep the object; a different kind clears it.
    bill->SetObjectKind(Customers, QStringLiteral("客户"));
    EXPECT_EQ(bill->ObjectID(), QStringLiteral("{C1}"));
    bill->SetObjectKind(Prospects, QStringLiteral("潜在客户"));
    EXPECT_TRUE(bill->ObjectID().isEmpty());
    TParameList values;
    bill->CollectMasterValues(values);
    // The cleared object is still among the master's values, with an empty id and name, and is not
    // left out.
    EXPECT_EQ(values.FindParam("MstRCID")->Value().toString(), QString());
    EXPECT_EQ(values.FindParam("MstRCIDValue")->Value().toString(), QString());
}

// An expense claim belongs to a record of a master sheet its own sheet is related to (relation type 2).
TEST_P(SellBill, AnExpenseClaimsObjectsAreItsSheetsMasters)
{
    TMdSheet *claims = SessionServices()->AppCache()->GetMdSheet(Charges, false);
    ASSERT_NE(claims, nullptr);
    const IAppCache::TModuleList kinds =
        TBillObject(bkExpenseClaim, claims).ObjectKinds(*SessionServices()->AppCache());
    QStringList ids;
    for (const auto &[id, caption] : kinds) {
        ids << id;
        EXPECT_FALSE(caption.isEmpty()) << id.toStdString();
    }
    // Sorted, because the order in which the kinds come is not part of the check; the expected ids
    // stand in ascending order.
    ids.sort();
    EXPECT_EQ(ids, (QStringList{Customers, Suppliers, Prospects}));
}

TEST_P(SellBill, LinkmenCarryTheirNumbers)
{
    // Phone joins the mobile, work and home numbers in that order with commas and skips blanks: 甲
    // gives 139,010-1,010-2, 丙 with just a home number gives 020, and 乙 stays empty.
    const struct {
        const char *name, *work, *home, *mobile, *phone;
    } cases[] = {{"甲", "010-1", "010-2", "139", "139,010-1,010-2"},
                 {"乙", "", "", "", ""},
                 {"丙", "", "020", "", "020"}};
    for (const auto &c : cases)
        ASSERT_EQ(execSql("insert into s_linkman (ID, MstRCID, Name, TelWork, TelHome, Mobel) values "
                          "(:P0, '{C1}', :P1, :P2, :P3, :P4)",
                          {TEdRecordPost::NewRecordID(), QString::fromUtf8(c.name), QString::fromUtf8(c.work),
                           QString::fromUtf8(c.home), QString::fromUtf8(c.mobile)}),
                  1);
    TClientDataSet linkmen = TSellBill::Linkmen(*exec(), QStringLiteral("{C1}"));
    for (const auto &c : cases) {
        ASSERT_TRUE(linkmen.Locate("Name", QString::fromUtf8(c.name))) << c.name;
        EXPECT_EQ(linkmen.AsString("Phone"), QString::fromUtf8(c.phone)) << c.name;
    }
    EXPECT_TRUE(TSellBill::Linkmen(*exec(), QString()).IsEmpty());
}

// A bill whose pass and un-audit write stock: the audit step carries the bill's writes.
class TStockingBill : public TSellBill
{
public:
    using TSellBill::TSellBill;
    // The audit step calls this when the bill passes, and QueueUnauditEffects when the audit is
    // taken back; each adds one stock row to the posts, with a count of 1 or -1.
    void QueuePassEffects(TNUDInfoList &posts, const QString &recordID) override
    {
        posts.Add(note(recordID, 1));
    }
    void QueueUnauditEffects(TNUDInfoList &posts, const QString &recordID) override
    {
        posts.Add(note(recordID, -1));
    }

private:
    // The bill's record id is used as GoodsID, so the test can find just the rows this bill wrote.
    // The sign of the count picks the storage: 1 goes to MainStore, -1 to OtherStore.
    static TNudInfoBase *note(const QString &recordID, int count)
    {
        auto *row = new TNewInfoBase(QStringLiteral("s_storage_stocks"));
        row->InsertValues().Add(QStringLiteral("StorageID"), count > 0 ? MainStore : OtherStore);
        row->InsertValues().Add(QStringLiteral("GoodsID"), recordID);
        row->InsertValues().Add(QStringLiteral("BookCount"), count);
        return row;
    }
};

TEST_P(SellBill, PassAndUnauditCarryTheBillsWrites)
{
    TStockingBill stocking(bkSalesOrder, sheet, QStringLiteral("s_sellorder_detail"));
    stocking.SetQueryStorageIds(*exec(), {MainStore});
    stocking.LoadLines(*exec(), QStringLiteral("-1"));
    ASSERT_NO_FATAL_FAILURE(fill(stocking));
    stocking.AuditState = asWaiting;
    const QString id = TEdRecordPost::NewRecordID();
    ASSERT_NO_THROW(save(stocking, id, true));

    TAuditHdBase audit(sheet, id, QStringLiteral("s_sellorder_detail"), 1);
    // Must come before WriteAudit: it ties the bill to the audit, so that the bill's queued
    // effects go with the step.
    stocking.AttachAudit(audit);
    audit.Remark = QStringLiteral("同意");
    ASSERT_EQ(audit.WriteAudit(aaPass, asWaiting), asPassed);
    EXPECT_EQ(
        query("select sum(BookCount) as N from s_storage_stocks where GoodsID = :P0", {id}).AsInteger("N"),
        1);
    EXPECT_EQ(
        query("select AuditState from s_sellorder_detail where MstBillId = :P0", {id}).AsString("AuditState"),
        QStringLiteral("审核通过"));
    ASSERT_EQ(audit.WriteAudit(aaUnAudit, asPassed), asWaiting);
    // Rows are counted here and not summed, since 1 and -1 would add up to 0, the same as no
    // effect at all.
    EXPECT_EQ(query("select count(*) as N from s_storage_stocks where GoodsID = :P0", {id}).AsInteger("N"),
              2);
}

TEST_P(SellBill, TheDetailColumnLayoutIsStoredForTheDetailSheet)
{
    TMdSheet *detail = SessionServices()->AppCache()->GetMdSheet(SalesOrderLines, false);
    ASSERT_NE(detail, nullptr);
    QDomDocument stored;
    // GoodsIDValues with NodeType -1 is a fixed column and gets no box; Remark with NodeType 0 has
    // a box and, being in the stored layout, starts ticked.
    ASSERT_TRUE(
        stored.setContent(QStringLiteral("<GdCol><GoodsIDValues ColWidth=\"150\" NodeType=\"-1\"/>"
                                         "<Remark ColWidth=\"90\" NodeType=\"0\" RltFtName=\"Remark\" "
                                         "ColFtName=\"Remark\"/></GdCol>")));
    const QList<TBillGridColumn> grid = {{QStringLiteral("商品名称"), 150, QStringLiteral("GoodsIDValues")},
                                         {QStringLiteral("备注"), 90, QStringLiteral("Remark")}};
    QList<TBillGridColRow> rows = TBillDetailGridCols::Rows(grid, stored, *detail);
    ASSERT_GE(rows.size(), 3);
    EXPECT_FALSE(rows[0].HasBox); // a fixed column
    EXPECT_TRUE(rows[1].HasBox);
    EXPECT_TRUE(rows[1].Checked);
    EXPECT_EQ(rows[1].NodeType, QStringLiteral("0"));
    // The visible fields of the sheet follow, unticked, each once.
    QStringList added;
    for (int i = 2; i < rows.size(); ++i) {
        EXPECT_TRUE(rows[i].HasBox && !rows[i].Checked) << rows[i].FieldName.toStdString();
        added << rows[i].FieldName;
    }
    EXPECT_TRUE(added.contains(QStringLiteral("MstBillIdValues")));
    EXPECT_FALSE(added.contains(QStringLiteral("GoodsIDValues")));

    rows[1].Checked = false;
    rows[2].Checked = true;
    rows[2].Width = 77;
    QString refusal;
    ASSERT_TRUE(TBillDetailGridCols::Store(*exec(), SalesOrderLines, rows, refusal)) << refusal.toStdString();
    QDomDocument layout;
    SessionServices()->AppCache()->GetDetailGridColXml(SalesOrderLines, true, layout);
    const QDomElement root = layout.documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("GdCol"));
    EXPECT_EQ(root.firstChildElement("GoodsIDValues").attribute("NodeType"), QStringLiteral("-1"));
    EXPECT_TRUE(root.firstChildElement("Remark").isNull());
    const QDomElement picked = root.firstChildElement(rows[2].FieldName);
    EXPECT_EQ(picked.attribute("ColWidth"), QStringLiteral("77"));
    EXPECT_FALSE(picked.hasAttribute("ColAgg")); // attributes without a value are left out

    // mid(1) leaves out the fixed column and the loop unticks the rest, so no column would be
    // shown.
    QList<TBillGridColRow> hidden = rows.mid(1);
    for (TBillGridColRow &r : hidden)
        r.Checked = false;
    EXPECT_FALSE(TBillDetailGridCols::Store(*exec(), SalesOrderLines, hidden, refusal));
    EXPECT_EQ(refusal, QStringLiteral("至少要有一个字段显示在列表中"));
    // These rows are the ones stored successfully before, so the unknown sheet id alone causes the
    // failure.
    EXPECT_FALSE(TBillDetailGridCols::Store(*exec(), QStringLiteral("{no such sheet}"), rows, refusal));
    EXPECT_EQ(refusal, QStringLiteral("列表字段设置保存失败"));
}

TEST_P(SellBill, ThePriceQueryListsTheGoodsPricesAndItsPassedLines)
{
    ASSERT_NO_FATAL_FAILURE(fill(*bill));
    const QString id = TEdRecordPost::NewRecordID();
    bill->AuditState = asPassed;
    ASSERT_NO_THROW(save(*bill, id, true));
    // The lines get their passed state and a time straight by SQL, without an audit step; 2 is the
    // number of stored lines.
    ASSERT_EQ(
        execSql(
            "update s_sellorder_detail set AuditState = '审核通过', AuditDateTime = '2026-03-02 10:00:00' "
            "where MstBillId = :P0",
            {id}),
        2);
    TClientDataSet prices;
    QString refusal;
    // On SQLite PriceHistory answers with a refusal and the test ends here; the price list below
    // is checked on MariaDB.
    if (GetParam() == TBackend::Sqlite) {
        EXPECT_FALSE(bill->PriceHistory(*exec(), Pen, prices, refusal));
        EXPECT_EQ(refusal, QStringLiteral("单机版不支持此功能"));
        return;
    }
    ASSERT_TRUE(bill->PriceHistory(*exec(), Pen, prices, refusal));
    // The first two are the goods' own prices, 10 and 8. The other four come from the one passed
    // pen line at 10 a piece, so latest, highest, average and lowest agree; the box price of 120
    // is not used.
    const struct {
        const char *type;
        const char *price;
    } rows[] = {{"标准销售价", "10"}, {"最低销售价", "8"},  {"最近销售价", "10"},
                {"历史最高价", "10"}, {"历史平均价", "10"}, {"历史最低价", "10"}};
    ASSERT_EQ(prices.RecordCount(), 6);
    prices.First();
    for (const auto &r : rows) {
        EXPECT_EQ(prices.AsString("Type").trimmed(), QString::fromUtf8(r.type));
        EXPECT_EQ(prices.AsCurrency("Price"), cur(r.price)) << r.type;
        prices.Next();
    }
}

// The right to create a customer, goods or supplier from a bill is the new-record right of the module that
// shows that sheet.
TEST_P(SellBill, QuickNewRecordsNeedTheirModulesRight)
{
    const struct {
        TQuickNewKind kind;
        const char *list;
    } cases[] = {{qnCustomer, "s_customer"}, {qnGoods, "s_goods"}, {qnProvider, "s_Provider"}};
    for (const auto &c : cases) {
        const TQuickNewTarget target = TSellBill::QuickNewTarget(c.kind);
        const QDomElement module = SessionServices()->ModuleXmlNd(target.SheetID);
        ASSERT_FALSE(module.isNull()) << c.list;
        // The target names its sheet and its module number separately, and the module found by the
        // sheet has to carry the same number.
        EXPECT_EQ(module.attribute("MdID").toInt(), target.MdID) << c.list;
        EXPECT_EQ(target.OpCtr, 1);
        EXPECT_TRUE(TSellBill::MayQuickNew(c.kind)) << c.list; // the administrator may
        TParameList values;
        TSellBill::QuickNewValues(c.kind, values);
        EXPECT_EQ(values.Name(), QString::fromLatin1(c.list));
        EXPECT_EQ(values.FindParam("RcRltType")->Value().toInt(), 2);
        // GoodsTypeID is preset for goods alone; FindParam gives null for the other two kinds.
        EXPECT_EQ(values.FindParam("GoodsTypeID") != nullptr, c.kind == qnGoods);
    }
}

INSTANTIATE_TEST_SUITE_P(, SellBill, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
