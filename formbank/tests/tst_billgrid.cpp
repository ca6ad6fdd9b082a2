// The bill's widgets driven as a user does: counts, units and storage places typed and chosen in the lines
// grid go through the bill's rules; the detail-column dialog ticks, orders and stores the columns.
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhCkTreeList.h"
#include "TmhCurrencyEdit.h"
#include "TmhPopupTreeEdit.h"
#include "tstBill.h"
#include "tstBillDriver.h"
#include "tstBoxes.h"
#include "tstSheets.h"
#include "tstSystemSession.h"
#include "uBillLinesGrid.h"
#include "uEdRecordPost.h"
#include "uSellBill.h"
#include "ufrmSetBillDetailGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace tstsystem;
using namespace tstbill;
using namespace tstsheets;

// Fixture for the grid tests: SetUp seeds one kind of goods with two units, a second storage place
// and a stock row, then builds a bill and shows a grid on it. A test works the cell editors and
// then reads the result from the bill's lines, the stored rows or the collected box texts.
class BillGrid : public TSessionTest
{
protected:
    void SetUp() override
    {
        TSessionTest::SetUp();
        // A fatal failure or a skip in the base SetUp leaves just that function, so it has to be
        // asked for here before the database is touched.
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_EQ(
            execSql("insert into s_goods (ID, Code, Name, UnitageName, StandardSellRate, MinSellRate, "
                    "DefUnitageId, DefUnitageName, DefUnitageRootNum, Actived) values (:P0, 'P', '钢笔', "
                    "'支', 10, 0, '{U1}', '支', 1, 1)",
                    {Pen}),
            1);
        // Two units of the same pen: a piece of factor 1 and a box of factor 12, so 3 boxes stand
        // for 36 pieces in the unit test.
        ASSERT_EQ(execSql("insert into s_goods_unititem (ID, GoodsId, Name, RootBaseNumber) values "
                          "('{U1}', :P0, '支', 1), ('{U2}', :P0, '盒', 12)",
                          {Pen}),
                  2);
        // This place lies under MainStore but is not among the ids given to SetQueryStorageIds
        // below, which makes it the place the storage test is refused.
        ASSERT_EQ(
            execSql("insert into s_storage (ID, ParentID, Name, TreeLevel) values (:P0, :P1, '分仓', 1)",
                    {OtherStore, MainStore}),
            1);
        ASSERT_EQ(
            execSql("insert into s_storage_stocks (ID, StorageID, GoodsID, BookCount, StorageCount) values "
                    "('{S1}', :P0, :P1, 24, 24)",
                    {MainStore, Pen}),
            1);
        sheet = SessionServices()->AppCache()->GetMdSheet(SalesOrder, false);
        ASSERT_NE(sheet, nullptr);
        bill = std::make_unique<TSellBill>(bkSalesOrder, sheet, QStringLiteral("s_sellorder_detail"));
        bill->SetQueryStorageIds(*exec(), {MainStore});
        // No saved bill has this id, so the bill is left with just its empty line, and row 0 is
        // the empty line when a test starts.
        bill->LoadLines(*exec(), QStringLiteral("-1"));
        const TMdSheet *lineSheet = SessionServices()->AppCache()->GetMdSheet(SalesOrderLines, false);
        ASSERT_NE(lineSheet, nullptr);
        grid = std::make_unique<TBillLinesGrid>(*bill, *lineSheet);
        // Choosing goods in the grid ends in this callback, which puts the pen on the bill's
        // current line without a dialog; chooseGoods relies on it.
        grid->OnChooseGoods = [this] { bill->SetGoodsByID(*exec(), Pen, QStringLiteral("钢笔")); };
        grid->resize(900, 300);
        grid->show();
        tstboxes::KeepBoxTexts(messages);
    }
    void TearDown() override
    {
        // Without this reset the grid would live until the fixture object is destroyed, which is
        // after the session's own TearDown.
        grid.reset();
        TSessionTest::TearDown();
    }
    // Returns what openCellEditor gives for the cell; callers cast it to the editor class they
    // expect and take a null cast as a sign that no such editor opened.
    QWidget *open(int row, TmhGridColumn *column) { return openCellEditor(grid.get(), row, column); }
    // Makes the goods cell current and presses Return on the table, which runs OnChooseGoods.
    // Picking goods for the empty line also appends a new empty line below it.
    void chooseGoods(int row)
    {
        QTableView *table = grid->Table();
        const QModelIndex index = table->model()->index(row, grid->GvColGoodsName->Index());
        table->setCurrentIndex(index);
        QTest::keyClick(table, Qt::Key_Return);
    }
    TMdSheet *sheet = nullptr;
    std::unique_ptr<TSellBill> bill;
    std::unique_ptr<TBillLinesGrid> grid;
    QStringList messages;
};

TEST_P(BillGrid, TheEmptyLineTakesGoodsFirst)
{
    QTableView *table = grid->Table();
    // Tells whether the cell opens one of the three special editors, and closes it with Escape so
    // that nothing is committed and the next cell starts afresh. A null or other widget counts as
    // not opened, because qobject_cast gives null for both.
    const auto opens = [&](int row, TmhGridColumn *column) {
        QWidget *editor = open(row, column);
        const bool opened = qobject_cast<TmhCurrencyEdit *>(editor) || qobject_cast<QComboBox *>(editor) ||
                            qobject_cast<TmhPopupTreeEdit *>(editor);
        if (opened)
            QTest::keyClick(editor, Qt::Key_Escape);
        return opened;
    };
    const struct {
        const char *Name;
        TmhGridColumn *Column;
    } cells[] = {{"count", grid->GvColCount},
                 {"unit", grid->GvColGoodsUnit},
                 {"discount", grid->GvColDiscount},
                 {"storage", grid->GvColStorage}};
    for (const auto &c : cells)
        EXPECT_FALSE(opens(0, c.Column)) << c.Name;
    bill->Lines().First();
    EXPECT_TRUE(bill->Lines().AsString("GoodsID").isEmpty());
    // An empty and a null QString compare equal, so this holds for an unset count as well as an
    // empty text, but not for a stored 0.
    EXPECT_EQ(bill->Lines().FieldValue("AggGoodsCount").toString(), QString());

    chooseGoods(0);
    ASSERT_EQ(table->model()->rowCount(), 2);
    for (const auto &c : cells) {
        EXPECT_TRUE(opens(0, c.Column)) << c.Name << " of the goods' line";
        EXPECT_FALSE(opens(1, c.Column)) << c.Name << " of the new empty line";
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_P(BillGrid, TheRemarkSpecsAndLayoutColumnsAreTypedOnlyOnceTheLineHasGoodsAndAreStoredWithIt)
{
    // A field of the detail sheet that the detail layout shows as a column of its own.
    QDomDocument layout;
    ASSERT_TRUE(layout.setContent(QStringLiteral("<GdCol><LinkmanPhone NodeType=\"4\"/></GdCol>")));
    bill->SetDetailLayout(layout);
    TmhGridColumn *phone = grid->CreateColumn(QStringLiteral("GvColLinkmanPhone"));
    phone->SetFieldName(QStringLiteral("LinkmanPhone"));
    // Runs after the new column has its name and field, since SetUp built the grid before this
    // column existed.
    grid->BindEditors();
    const struct {
        const char *Name;
        TmhGridColumn *Column;
        const char *Typed;
    } cells[] = {{"remark", grid->GvColRemark, "urgent"},
                 {"specs", grid->GvColSpecs, "blue"},
                 {"layout column", phone, "13800000000"}};
    // Typed on the empty line a value would be dropped with the line, or written over by the goods.
    for (const auto &c : cells) {
        QWidget *editor = open(0, c.Column);
        EXPECT_EQ(qobject_cast<QLineEdit *>(editor), nullptr) << c.Name;
        if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            QTest::keyClicks(edit, c.Typed);
            commitEditor(edit);
        }
    }

    chooseGoods(0);
    ASSERT_EQ(grid->Table()->model()->rowCount(), 2);
    for (const auto &c : cells) {
        auto *edit = qobject_cast<QLineEdit *>(open(0, c.Column));
        ASSERT_NE(edit, nullptr) << c.Name << " of the goods' line";
        // Selecting first makes the typed text replace whatever the cell already shows.
        edit->selectAll();
        QTest::keyClicks(edit, c.Typed);
        commitEditor(edit);
        auto *onEmpty = qobject_cast<QLineEdit *>(open(1, c.Column));
        EXPECT_EQ(onEmpty, nullptr) << c.Name << " of the new empty line";
        if (onEmpty)
            QTest::keyClick(onEmpty, Qt::Key_Escape);
    }
    auto *count = qobject_cast<TmhCurrencyEdit *>(open(0, grid->GvColCount));
    ASSERT_NE(count, nullptr);
    QTest::keyClicks(count, "2");
    commitEditor(count);

    // The kind comes before the object, because changing the kind clears an object already set.
    bill->SetObjectKind(Customers, QStringLiteral("客户"));
    bill->SetObject(QStringLiteral("{5A1E0000-0000-4000-8000-0000000000C1}"), QStringLiteral("东方公司"));
    bill->Code = QStringLiteral("XSD-1");
    const QString id = TEdRecordPost::NewRecordID();
    saveBill(*bill, *sheet, id, true);
    const TClientDataSet stored =
        query("select GoodsID, Remark, GoodsSpecs, LinkmanPhone from s_sellorder_detail where MstBillId = :P0",
              {id});
    // Two lines are in the grid but one is stored: the trailing empty line is not written.
    ASSERT_EQ(stored.RecordCount(), 1);
    EXPECT_EQ(stored.AsString("GoodsID"), Pen);
    EXPECT_EQ(stored.AsString("Remark"), QStringLiteral("urgent"));
    EXPECT_EQ(stored.AsString("GoodsSpecs"), QStringLiteral("blue"));
    EXPECT_EQ(stored.AsString("LinkmanPhone"), QStringLiteral("13800000000"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_P(BillGrid, TypedCountsAndChosenUnitsGoThroughTheBill)
{
    chooseGoods(0);
    ASSERT_EQ(grid->Table()->model()->rowCount(), 2);
    EXPECT_EQ(bill->Lines().AsString("GoodsID"), Pen);

    auto *count = qobject_cast<TmhCurrencyEdit *>(open(0, grid->GvColCount));
    ASSERT_NE(count, nullptr);
    count->selectAll();
    QTest::keyClicks(count, "3");
    commitEditor(count);
    // The reads below take the dataset's current record, so it is put on the goods' line first; 3
    // pieces at the rate of 10 make 30.
    bill->Lines().First();
    EXPECT_EQ(bill->Lines().AsCurrency("Money"), cur("30"));
    EXPECT_EQ(bill->Total(), cur("30"));

    auto *unit = qobject_cast<QComboBox *>(open(0, grid->GvColGoodsUnit));
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(unit->count(), 2);
    unit->setCurrentIndex(unit->findText(QStringLiteral("盒")));
    commitEditor(unit);
    bill->Lines().First();
    // The typed 3 stays as the shown count while the base count becomes 3 × 12 = 36; the rate
    // stays 10 per piece, so the total grows from 30 to 36 × 10 = 360.
    EXPECT_EQ(bill->Lines().AsCurrency("AggGoodsCount"), cur("3"));
    EXPECT_EQ(bill->Lines().AsCurrency("GoodsCount"), cur("36"));
    EXPECT_EQ(bill->Total(), cur("360"));
    EXPECT_EQ(grid->Table()->model()->index(0, grid->GvColMoney->Index()).data().toString(),
              QStringLiteral("￥360.00"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_P(BillGrid, TheStorageTreeShowsStockAndRefusesPlacesNotGranted)
{
    chooseGoods(0);
    auto *storage = qobject_cast<TmhPopupTreeEdit *>(open(0, grid->GvColStorage));
    ASSERT_NE(storage, nullptr);
    QTest::mouseClick(storage->Button(), Qt::LeftButton);
    ASSERT_TRUE(storage->PopupVisible());
    TmhCkTreeList *tree = storage->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *main = tree->topLevelItem(0);
    EXPECT_EQ(main->text(0), QStringLiteral("总仓库"));
    EXPECT_EQ(main->text(2), QStringLiteral("24.00"));
    ASSERT_EQ(main->childCount(), 1);

    // The child is OtherStore, which was not granted: choosing it gives one message, and the line
    // keeps the storage it got with the goods.
    tree->setCurrentItem(main->child(0));
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(messages, QStringList{QStringLiteral("您没有足够的权限选择此货位")});
    bill->Lines().First();
    EXPECT_EQ(bill->Lines().AsString("StorageID"), MainStore);
}

TEST_P(BillGrid, TheColumnDialogStoresTheTickedFieldsInTheirOrder)
{
    TMdSheet *detail = SessionServices()->AppCache()->GetMdSheet(SalesOrderLines, false);
    ASSERT_NE(detail, nullptr);
    TfrmSetBillDetailGrid dialog(grid.get(), QDomDocument(), *detail, grid.get());
    dialog.show();
    QTreeWidgetItem *root = dialog.cklstGridCol->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    // The tree lists the grid's own columns first and the sheet's further fields after them, so
    // the index fixed is the first field with a box.
    const int fixed = grid->ColumnCount();
    ASSERT_GT(root->childCount(), fixed);
    for (int i = 0; i < fixed; ++i)
        EXPECT_EQ(TmhCkTreeList::ImageIndex(root->child(i)), 0) << i; // fixed columns have no box

    // Tick the first sheet field by its box and move it up before the remark column.
    QTreeWidgetItem *field = root->child(fixed);
    const QString name = dialog.Rows().at(fixed).FieldName;
    // CheckRect is used as a position in the viewport, so the item has to be scrolled into view
    // for the click to land on its box.
    dialog.cklstGridCol->scrollToItem(field);
    QTest::mouseClick(dialog.cklstGridCol->viewport(), Qt::LeftButton, {},
                      dialog.cklstGridCol->CheckRect(field).center());
    ASSERT_EQ(TmhCkTreeList::ImageIndex(field), 2);
    dialog.cklstGridCol->setCurrentItem(field);
    QTest::mouseClick(dialog.btnUp, Qt::LeftButton);
    QTest::mouseClick(dialog.btnOkBase, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    QDomDocument layout;
    SessionServices()->AppCache()->GetDetailGridColXml(SalesOrderLines, true, layout);
    QStringList order;
    for (QDomElement e = layout.documentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement())
        order << e.tagName();
    // Fields left unticked are not stored. With 10 fixed columns there would be 11 elements: the
    // ticked field moved from index 10 to 9, and Remark pushed from 9 to 10.
    ASSERT_EQ(order.size(), fixed + 1);
    EXPECT_EQ(order.at(fixed - 1), name);
    EXPECT_EQ(order.last(), QStringLiteral("Remark"));
    EXPECT_EQ(layout.documentElement().firstChildElement(name).attribute("NodeType"), QStringLiteral("4"));
}

TEST_P(BillGrid, TheColumnDialogNeedsOneColumn)
{
    TMdSheet *detail = SessionServices()->AppCache()->GetMdSheet(SalesOrderLines, false);
    ASSERT_NE(detail, nullptr);
    // A grid without columns gives the dialog no fixed rows, and no field is ticked, so there is
    // nothing to show. It is declared before the dialog and therefore outlives it.
    TmhGridView empty;
    TfrmSetBillDetailGrid dialog(nullptr, QDomDocument(), *detail, &empty);
    dialog.show();
    QTest::mouseClick(dialog.btnOkBase, Qt::LeftButton);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(messages, QStringList{QStringLiteral("至少要有一个字段显示在列表中")});
}

INSTANTIATE_TEST_SUITE_P(, BillGrid, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
