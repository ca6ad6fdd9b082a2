// The lines grid of the transfer and other in/out bills driven as a user does: goods chosen, counts typed,
// units and both storage places chosen go through the bill, whose stored count follows the shown one.
#include "ISessionServices.h"
#include "TmhCkTreeList.h"
#include "TmhCurrencyEdit.h"
#include "TmhPopupTreeEdit.h"
#include "tstBill.h"
#include "tstBillDriver.h"
#include "tstBoxes.h"
#include "tstSheets.h"
#include "tstSystemSession.h"
#include "uStockLineBill.h"
#include "uStockLinesGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace tstsystem;
using namespace tstbill;
using namespace tstsheets;

namespace
{
// A third storage place: SetUp stores it in s_storage under MainStore but leaves it out of the ids
// given to SetQueryStorageIds, so the bill must refuse it.
const QString FarStore = QStringLiteral("{0B1D5A00-0000-4000-8000-00000000F0D5}");
} // namespace

// Builds a fresh transfer bill and its lines grid for each test, over a session database holding
// one goods with two units and two storage places below MainStore. Row 0 is the line the tests
// edit.
class StockGrid : public TSessionTest
{
protected:
    void SetUp() override
    {
        TSessionTest::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that call, so the derived
        // part has to stop by itself before it uses the session.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The default unit is the box '{U2}' with root number 12, so a count typed before any unit
        // is chosen is counted in boxes.
        ASSERT_EQ(execSql("insert into s_goods (ID, Code, Name, UnitageName, DefUnitageId, DefUnitageName, "
                          "DefUnitageRootNum, Actived) values (:P0, 'P', '钢笔', '支', '{U2}', '盒', 12, 1)",
                          {Pen}),
                  1);
        ASSERT_EQ(execSql("insert into s_goods_unititem (ID, GoodsId, Name, RootBaseNumber) values "
                          "('{U1}', :P0, '支', 1), ('{U2}', :P0, '盒', 12)",
                          {Pen}),
                  2);
        ASSERT_EQ(execSql("insert into s_storage (ID, ParentID, Name, TreeLevel) values (:P0, :P1, '分仓', 1), "
                          "(:P2, :P1, '外仓', 1)",
                          {OtherStore, MainStore, FarStore}),
                  2);
        bill = std::make_unique<TGoodsTransferBill>(SessionServices()->AppCache()->GetMdSheet(Transfer, false));
        bill->SetQueryStorageIds(*exec(), {MainStore, OtherStore});
        bill->LoadLines(*exec(), QStringLiteral("-1"));
        grid = std::make_unique<TStockLinesGrid>(
            *bill, QList<TStockLinesGrid::TStorageColumn>{{"GvColOutStorage", QStringLiteral("OutStorageID")},
                                                          {"GvColInStorage", QStringLiteral("InStorageID")}});
        // Stands in for a goods selection window: Return in the goods cell ends here and puts the
        // pen on the current line.
        grid->OnChooseGoods = [this] { bill->SetGoodsByID(*exec(), Pen, QStringLiteral("钢笔")); };
        grid->resize(900, 300);
        grid->show();
        tstboxes::KeepBoxTexts(messages);
    }
    void TearDown() override
    {
        grid.reset();
        TSessionTest::TearDown();
    }
    QWidget *open(int row, TmhGridColumn *column) { return openCellEditor(grid.get(), row, column); }
    // Picks a unit by its shown name in row 0. findText gives -1 for a name not in the list, which
    // would clear the choice. First() afterwards puts the bill on row 0, the line the tests then
    // read.
    void chooseUnit(const QString &name)
    {
        auto *unit = qobject_cast<QComboBox *>(open(0, grid->GvColUnitage));
        ASSERT_NE(unit, nullptr);
        unit->setCurrentIndex(unit->findText(name));
        commitEditor(unit);
        bill->Lines().First();
    }
    void chooseStorage(int column, const QString &name)
    {
        // The namespace is spelled out because this member hides the free function of the same
        // name.
        tstbill::chooseStorage(grid.get(), 0, grid->StorageColumns.at(column), name);
        bill->Lines().First();
    }
    std::unique_ptr<TGoodsTransferBill> bill;
    // Declared after bill, so it is destroyed before the bill it was built on, even when TearDown
    // does not reach it.
    std::unique_ptr<TStockLinesGrid> grid;
    QStringList messages;
};

TEST_P(StockGrid, AUnitChosenInTheGridRecomputesTheStoredCount)
{
    QTableView *table = grid->Table();
    // The empty line takes goods first.
    EXPECT_EQ(qobject_cast<TmhCurrencyEdit *>(open(0, grid->GvColCount)), nullptr);
    EXPECT_EQ(qobject_cast<QComboBox *>(open(0, grid->GvColUnitage)), nullptr);
    EXPECT_EQ(qobject_cast<TmhPopupTreeEdit *>(open(0, grid->StorageColumns.at(0))), nullptr);
    table->setCurrentIndex(table->model()->index(0, grid->GvColGoodsName->Index()));
    // Return in the goods cell runs OnChooseGoods. The filled line stays at row 0 and a new empty
    // line follows it.
    QTest::keyClick(table, Qt::Key_Return);
    ASSERT_EQ(table->model()->rowCount(), 2); // the goods' line and the empty one

    auto *count = qobject_cast<TmhCurrencyEdit *>(open(0, grid->GvColCount));
    ASSERT_NE(count, nullptr);
    count->selectAll();
    QTest::keyClicks(count, "2");
    commitEditor(count);
    bill->Lines().First();
    EXPECT_EQ(bill->Lines().AsCurrency("TransferCount"), cur("24")); // 2 boxes of 12

    // The typed 2 stays as it is and only the factor changes: 2 x 1 = 2 in place of 2 x 12 = 24.
    ASSERT_NO_FATAL_FAILURE(chooseUnit(QStringLiteral("支")));
    EXPECT_EQ(bill->Lines().AsCurrency("AggGoodsCount"), cur("2"));
    EXPECT_EQ(bill->Lines().AsCurrency("TransferCount"), cur("2"));
    EXPECT_EQ(table->model()->index(0, grid->GvColUnitage->Index()).data().toString(), QStringLiteral("支"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_P(StockGrid, BothStoragePlacesAreChosenInTheirTreesAndOthersRefused)
{
    QTableView *table = grid->Table();
    table->setCurrentIndex(table->model()->index(0, grid->GvColGoodsName->Index()));
    QTest::keyClick(table, Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(chooseStorage(0, QStringLiteral("总仓库")));
    ASSERT_NO_FATAL_FAILURE(chooseStorage(1, QStringLiteral("分仓")));
    // The out side is checked by its stored id and the in side by its shown name, so both halves
    // of a choice are covered.
    EXPECT_EQ(bill->Lines().AsString("OutStorageID"), MainStore);
    EXPECT_EQ(bill->Lines().AsString("InStorageIDValues"), QStringLiteral("分仓"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // The tree offers this place, yet choosing it gives one message and the line keeps the place
    // chosen before.
    ASSERT_NO_FATAL_FAILURE(chooseStorage(1, QStringLiteral("外仓")));
    EXPECT_EQ(messages, QStringList{QStringLiteral("您没有足够的权限选择此货位")});
    EXPECT_EQ(bill->Lines().AsString("InStorageID"), OtherStore);
}

// The empty first argument leaves the suite without a name prefix; each test runs once on either
// backend.
INSTANTIATE_TEST_SUITE_P(, StockGrid, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
