// The goods page for a user who may not see purchase prices, on both engines: its list reads no
// purchase price or provider at all, the grid still shows those columns as password characters; a
// user with the right reads them unchanged.
#include "TmhGridView.h"
#include "business.h"
#include "tstRcPageSession.h"
#include "uGridHd.h"

#include <QUuid>

using namespace tstrcpage;

namespace
{

class RcPageMasking : public TRcPageSessionTest
{
protected:
    void TearDown() override
    {
        page.reset();
        TRcPageSessionTest::TearDown();
    }
    void openGoods()
    {
        QDomDocument doc;
        QDomElement module = doc.createElement("Module");
        module.setAttribute("MdID", 31);
        module.setAttribute("MDSheetID", TGridHd::GoodsSheetID);
        page.reset(static_cast<TfrmRcPage *>(CreatePage("TfrmRcPage", nullptr)));
        page->resize(900, 600);
        page->show();
        page->InitPage(module, &main);
    }

    QObject main;
    std::unique_ptr<TfrmRcPage> page;
};

TEST_P(RcPageMasking, TheGoodsListReadsPurchasePricesAndTheProviderOnlyForAUserWithTheRight)
{
    ASSERT_EQ(tstsystem::execSql(
                  "insert into s_goods (ID, Name, UnitageName, StandardSellRate, StandardPurchRate, "
                  "MaxPurchRate, ProviderIDValues, RcRule, RcLastModifyDate) values (:P0, :P1, :P2, 5, 8, 9, "
                  ":P3, 8, :P4)",
                  {QUuid::createUuid().toString().toUpper(), QString("订书机"), QString("台"),
                   QString("某文具厂"), QDateTime::currentDateTime()}),
              1);
    const struct {
        const char *User;
        bool Clerk;
        QStringList Values; // StandardSellRate and the three purchase fields
    } cases[] = {{"administrator", false, {"5", "8", "9", "某文具厂"}},
                 {"clerk without the right", true, {"5", "", "", ""}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.User);
        if (c.Clerk) {
            page.reset();
            ASSERT_TRUE(tstsystem::loginAsClerk());
            ASSERT_FALSE(bs_VerifyOpCtr(31, 29));
        }
        openGoods();
        ASSERT_EQ(column(page->CDSMst.Data(), "Name"), QStringList{"订书机"});
        QStringList values;
        for (const char *field :
             {"StandardSellRate", "StandardPurchRate", "MaxPurchRate", "ProviderIDValues"}) {
            const QStringList read = column(page->CDSMst.Data(), field);
            EXPECT_EQ(read.size(), 1) << field;
            // Numbers as the shortest text, whatever scale the engine reads them with.
            bool number = false;
            const double d = read.value(0).toDouble(&number);
            values << (number ? QString::number(d) : read.value(0));
        }
        EXPECT_EQ(values, c.Values);
        for (const char *field : {"StandardPurchRate", "ProviderIDValues"}) {
            const TmhGridColumn *shown = page->gridTvMst->FindColumnByFieldName(field);
            ASSERT_NE(shown, nullptr) << field;
            EXPECT_EQ(shown->PasswordEcho(), c.Clerk) << field;
        }
        // A header click orders the list by the column; the price is still not read.
        page->Query->SortBy("StandardPurchRate", otAsc);
        const QStringList sorted = column(page->Query->ReadPage(), "StandardPurchRate");
        EXPECT_EQ(sorted.size(), 1);
        EXPECT_EQ(sorted.value(0).isEmpty(), c.Clerk);
    }
}

TEST_P(RcPageMasking, TheGoodsListIsOrderedByAPurchasePriceOnlyForAUserWithTheRight)
{
    // The cheaper goods changed first, so the newest change comes first without an order.
    const struct {
        const char *Name;
        int Purchase;
        int Sell;
        int Day;
    } goods[] = {{"订书机", 3, 20, 1}, {"文件夹", 8, 10, 2}};
    for (const auto &g : goods)
        ASSERT_EQ(
            tstsystem::execSql("insert into s_goods (ID, Name, UnitageName, StandardPurchRate, "
                               "StandardSellRate, RcRule, RcLastModifyDate) values (:P0, :P1, :P2, :P3, "
                               ":P4, 8, :P5)",
                               {QUuid::createUuid().toString().toUpper(), QString(g.Name), QString("台"),
                                g.Purchase, g.Sell, QDateTime(QDate(2024, 1, g.Day), QTime(8, 0))}),
            1);
    const struct {
        const char *User;
        bool Clerk;
        QStringList Ascending;
        QStringList Descending;
    } cases[] = {{"administrator", false, {"订书机", "文件夹"}, {"文件夹", "订书机"}},
                 {"clerk without the right", true, {"文件夹", "订书机"}, {"文件夹", "订书机"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.User);
        if (c.Clerk) {
            page.reset();
            ASSERT_TRUE(tstsystem::loginAsClerk());
        }
        openGoods();
        page->Query->SortBy("StandardPurchRate", otAsc);
        EXPECT_EQ(column(page->Query->ReadPage(), "Name"), c.Ascending);
        page->Query->SortBy("StandardPurchRate", otDesc);
        EXPECT_EQ(column(page->Query->ReadPage(), "Name"), c.Descending);
        // Any other column still orders the list.
        page->Query->SortBy("StandardSellRate", otDesc);
        EXPECT_EQ(column(page->Query->ReadPage(), "Name"), (QStringList{"订书机", "文件夹"}));
    }
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, RcPageMasking, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         engineName);
