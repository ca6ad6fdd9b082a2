// The stock bill forms driven as a user does, on both engines: the out- and in-storage bills settling
// approved order lines typed or ticked in their grid, the stock check refusing an out-storage, transfers
// between two places with a unit change, other in- and out-storage bills and their workbook import, each
// saved, passed and un-audited with the counts read back from the database.
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "tstBill.h"
#include "tstBillDriver.h"
#include "tstEdSheet.h"
#include "tstSheets.h"
#include "tstSysOption.h"
#include "uCountBalanceGrid.h"
#include "ufrmAuditRemark.h"
#include "ufrmEdInStorage.h"
#include "ufrmEdOutStorage.h"
#include "ufrmGoodsTransfer.h"
#include "ufrmOtherInStorage.h"
#include "ufrmOtherOutStorage.h"
#include "ufrmSelRltRc.h"
#include "umhXlsWriter.h"

#include <QPushButton>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

using namespace tstsystem;
using namespace tstbill;
using namespace tstsheets;
using tsted::click;
using tsted::type;

namespace
{

// Fixed IDs of the rows that Prepare inserts. The tests use them to choose records in the pickers
// and again to check the keys stored on the saved bills.
const QString East = QStringLiteral("{5F000000-0000-4000-8000-000000000001}");
const QString Maker = QStringLiteral("{5F000000-0000-4000-8000-000000000002}");
const QString PenPiece = QStringLiteral("{5F000000-0000-4000-8000-0000000000B1}");
const QString PenBox = QStringLiteral("{5F000000-0000-4000-8000-0000000000B2}");
const QString Ink = QStringLiteral("{5F000000-0000-4000-8000-0000000000A2}");
const QString InkBottle = QStringLiteral("{5F000000-0000-4000-8000-0000000000B4}");
const QString PenSold = QStringLiteral("{5F000000-0000-4000-8000-0000000000C1}");
const QString InkSold = QStringLiteral("{5F000000-0000-4000-8000-0000000000C2}");
const QString PenBought = QStringLiteral("{5F000000-0000-4000-8000-0000000000D1}");
const QString InkBought = QStringLiteral("{5F000000-0000-4000-8000-0000000000D2}");

// Reads the total kept on the goods row itself, which is separate from the counts per place in
// s_storage_stocks. A transfer changes the counts per place and must leave this total alone, so
// the tests check both.
double goodsStock(const QString &goods)
{
    return query("select StorageCount from s_Goods where ID = :P0", {goods}).AsFloat("StorageCount");
}

// Settled and open count of an order line.
std::pair<double, double> orderLine(const char *table, const QString &id)
{
    // The table name is put into the text because a bound parameter can't stand for a table.
    // Callers pass literal names; only the ID is bound.
    const TClientDataSet row = query(
        QStringLiteral("select BalanceCount, NotBalanceCount from %1 where ID = :P0").arg(QLatin1String(table)),
        {id});
    // Both counts are in the base unit, not the unit shown in the grid: an order of 2 boxes of
    // pens reads as 24 open.
    return {row.AsFloat("BalanceCount"), row.AsFloat("NotBalanceCount")};
}

// Makes the cell current before the mouse event, so that the view can scroll to it. The click goes
// to the viewport because visualRect gives viewport coordinates; sent to the table itself it would
// land off by the headers.
void clickCell(TmhGridView *grid, int row, TmhGridColumn *column)
{
    QTableView *table = grid->Table();
    const QModelIndex index = cellOf(grid, row, column);
    table->setCurrentIndex(index);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
}

} // namespace

// Fixture run once per database engine. Prepare fills the tables and installs the answers to modal
// dialogs; a test then steers those answers through picks and workbook, and reads what happened
// from opened and boxes.
class StockForm : public tsted::TEdFormTest
{
protected:
    // Runs in a fixed order: rows first, then the login, then the dialog answers. The login has to
    // follow the update of s_org, or the session would not know the two storage places.
    void Prepare() override
    {
        // Takes the identifier from the cached sheet definition instead of a literal, so that the
        // seeded companies carry the same kind as records of that sheet.
        const auto kind = [](const QString &sheet) {
            return SessionServices()->AppCache()->GetMdSheet(sheet, false)->GetRcIdentifier();
        };
        // The wrapper is needed because a failed ASSERT inside a helper returns from that helper
        // only; without it the setup would go on with rows missing.
        ASSERT_NO_FATAL_FAILURE(
            addCompany("s_customer", East, "KH01", "东方公司", user, {{"RcIdentifier", kind(Customers)}}));
        ASSERT_NO_FATAL_FAILURE(
            addCompany("s_provider", Maker, "GYS01", "制笔厂", user, {{"RcIdentifier", kind(Suppliers)}}));
        // Pens count in pieces and come in boxes of 12, their default unit; ink in bottles.
        ASSERT_NO_FATAL_FAILURE(
            addGoods({Pen, "钢笔", "S-1", "支", PenBox, "盒", 12, 30}, user, {{"StorageCount", 30}}));
        // Ink starts at zero and is given no row in s_storage_stocks, so a bill that moves it has
        // to cope with a place that has no count yet.
        ASSERT_NO_FATAL_FAILURE(
            addGoods({Ink, "墨水", "S-2", "瓶", InkBottle, "瓶", 1, 0}, user, {{"StorageCount", 0}}));
        // The last value is how many base units one unit holds. It turns a typed count into a
        // stored one: 2 boxes become 2 x 12 = 24, and 5 bottles stay 5.
        ASSERT_NO_FATAL_FAILURE(insertUnits({{PenPiece, Pen, "支", 1}, {PenBox, Pen, "盒", 12}, {InkBottle, Ink, "瓶", 1}}));
        // The second place hangs under the main store. Its name is what the transfer test selects
        // in the grid.
        ASSERT_EQ(execSql("insert into s_storage (ID, ParentID, Name, TreeLevel) values (:P0, :P1, '分仓', 1)",
                          {OtherStore, MainStore}),
                  1);
        // Only pens in the main store get a stock row, with the real count and the book count both
        // at 30. Tests can therefore tell which of the two a bill moves.
        ASSERT_EQ(execSql("insert into s_storage_stocks (ID, StorageID, GoodsID, StorageCount, BookCount) values "
                          "('{5F-S1}', :P0, :P1, 30, 30)",
                          {MainStore, Pen}),
                  1);
        // An approved sales order of 东方公司 and an approved purchase from 制笔厂, each of 2 boxes of pens
        // (24) and 5 bottles of ink, nothing settled yet.
        for (const auto &[table, object, pen, ink] : {std::tuple{"s_sellorder_detail", East, PenSold, InkSold},
                                                      std::tuple{"s_purchase_detail", Maker, PenBought, InkBought}})
            for (const auto &[id, goods, goodsName, unit, unitName, count] :
                 {std::tuple{pen, Pen, "钢笔", PenBox, "盒", 24}, std::tuple{ink, Ink, "墨水", InkBottle, "瓶", 5}})
                ASSERT_EQ(execSql(QStringLiteral("insert into %1 (ID, MstBillId, MstBillIdValues, MstRCID, GoodsID, "
                                                 "GoodsIDValues, GoodsSpecs, UnitageID, UnitageIDValues, BaseUnitage, "
                                                 "StorageID, StorageIDValues, GoodsCount, BalanceCount, "
                                                 "NotBalanceCount, AuditState, OwnerUserID, RcRule) values (:P0, "
                                                 "'{5F-ORDER}', 'DD-1', :P1, :P2, :P3, 'S', :P4, :P5, 'b', :P6, "
                                                 "'总仓库', :P7, 0, :P7, '审核通过', :P8, 2)")
                                      .arg(QLatin1String(table)),
                                  {id, object, goods, QString::fromUtf8(goodsName), unit, QString::fromUtf8(unitName),
                                   MainStore, count, user.ID}),
                          1);
        // The company may use both places; they are read at login.
        ASSERT_EQ(execSql("update s_org set StorageIDs = :P0 where TreeLevel = 0",
                          {QStringLiteral("'%1','%2'").arg(MainStore, OtherStore)}),
                  1);
        ASSERT_TRUE(ag_Login(QStringLiteral("Admin"), QString()));
        // Messages are read from boxes afterwards. The list keeps growing during a test, so a
        // check of its exact content has to clear it before the action.
        keepBoxes();

        // Pickers pick the record queued for them, the file dialog the workbook queued, remarks are typed;
        // record forms opened by name are noted and closed.
        answer([this](QDialog *d) -> int {
            // Each cast gives null for a dialog of another class, so the branches are tried in
            // turn. The value returned is the dialog's result as its caller sees it.
            if (auto *pick = qobject_cast<TfrmSelRltRc *>(d))
                return pickQueued(pick, picks);
            if (auto *remark = qobject_cast<TfrmAuditRemark *>(d)) {
                // The OK button is clicked instead of an accepted result being returned, so the
                // dialog's own handling runs and its own result is passed on.
                type(remark->cxm1, QStringLiteral("同意"));
                tstform::click(remark->btnOkBase);
                return d->result();
            }
            if (auto *files = qobject_cast<QFileDialog *>(d)) {
                // An empty path stands for a user who cancels the file dialog. The import test
                // relies on this for its first click.
                if (workbook.isEmpty())
                    return int(QDialog::Rejected);
                // The folder is set first, so that the bare file name typed below resolves inside
                // it.
                files->setDirectory(QFileInfo(workbook).absolutePath());
                auto *name = files->findChild<QLineEdit *>("fileNameEdit");
                // EXPECT is used here because ASSERT returns without a value, which a lambda
                // returning int can't do. The test is marked as failed and the dialog is then
                // cancelled.
                EXPECT_NE(name, nullptr);
                if (!name)
                    return int(QDialog::Rejected);
                name->setText(QFileInfo(workbook).fileName());
                QTest::keyClick(name, Qt::Key_Return);
                return files->result();
            }
            // Only the class name is kept. The form is then rejected like any dialog not handled
            // above, so nothing is edited and the caller sees a cancelled record.
            if (auto *record = qobject_cast<TfrmCustomEdBase *>(d))
                opened << record->metaObject()->className();
            return int(QDialog::Rejected);
        });
    }

    // Passes the fixture's own picks list, the same one that the picker branch in Prepare hands to
    // pickQueued. With another list the picker would not find the ID.
    void chooseObject(TfrmEdBillBase &form, const QString &id) { tstbill::chooseObject(form, picks, id); }
    void chooseGoods(TStockLinesGrid *grid, int row, const QString &goods)
    {
        // Works the same way for goods, through the goods name column of the given line.
        tstbill::chooseGoods(grid, row, grid->GvColGoodsName, picks, goods);
    }
    // Saves, submits and passes the bill; its state after.
    quint8 saveAndPass(TfrmAuditBase &form)
    {
        // Cleared so that the comparison below sees the message of this save alone. Messages of
        // the later steps stay in the list, and callers print them when the pass fails.
        boxes.clear();
        click(form, form.actSave);
        EXPECT_EQ(boxes, QStringList{QStringLiteral("数据已成功保存")});
        // Submitting must come before passing: it takes the bill to asWaiting, and the pass takes
        // it from there to asPassed.
        click(form, form.actPutAudit);
        click(form, form.actPassAudit);
        return form.CurrentAuditState;
    }
    // Returns the messages of one save, joined by line breaks, so that a test can compare a
    // success or a refusal with a single string. It is empty if the form said nothing.
    QString save(TfrmAuditBase &form)
    {
        boxes.clear();
        click(form, form.actSave);
        return boxes.join('\n');
    }
    // The statement must name its result N, since that is the column read here.
    int count(const QString &sql, const QVariantList &values = {}) { return int(query(sql, values).AsInteger("N")); }

    // IDs waiting to be chosen in the next record pickers.
    QStringList picks;
    // Path that the file dialog answers with; empty means cancel.
    QString workbook;
    // Class names of the record forms opened by name, in the order of opening.
    QStringList opened;
};

// Opens each sheet with an empty record ID. The answer from Prepare notes the form and rejects it,
// which is why modifyRecord is expected to return false.
TEST_P(StockForm, EachStockBillOpensInTheFormItsSheetNames)
{
    const std::pair<QString, const char *> forms[] = {{OutStorage, "TfrmEdOutStorage"},
                                                      {InStorage, "TfrmEdInStorage"},
                                                      {Transfer, "TfrmGoodsTransfer"},
                                                      {OtherIn, "TfrmOtherInStorage"},
                                                      {OtherOut, "TfrmOtherOutStorage"}};
    for (const auto &[sheet, form] : forms) {
        // Cleared for each sheet, so that the comparison also proves that exactly one form was
        // opened.
        opened.clear();
        EXPECT_FALSE(tstform::modifyRecord(sheet, QString(), nullptr));
        EXPECT_EQ(opened, QStringList{QString::fromLatin1(form)});
    }
    EXPECT_EQ(boxes, QStringList());
}

// Ships part of one order line and the whole of another, then follows the counts through save,
// pass, reopening and un-audit. The save alone must not be confused with the pass: order and stock
// counts are checked once the bill has passed.
TEST_P(StockForm, AnOutStorageSettlesTheLinesTypedAndTickedAndItsUnauditRestoresEveryCount)
{
    auto form = open<TfrmEdOutStorage>(OutStorage);
    EXPECT_EQ(form->cbbBillObjType->currentData().toString(), Customers);
    ASSERT_NO_FATAL_FAILURE(chooseObject(*form, East));
    EXPECT_EQ(form->btnEdtBillObj->text(), QStringLiteral("东方公司"));
    TCountBalanceGrid *grid = form->CountGrid();
    // Choosing the customer fills the grid with the open order lines of that company, here the
    // pens and the ink.
    ASSERT_EQ(grid->Table()->model()->rowCount(), 2);
    EXPECT_EQ(cellText(grid, 0, grid->GvColGoodsName), QStringLiteral("钢笔"));
    EXPECT_EQ(cellText(grid, 0, grid->GvColUnitage), QStringLiteral("盒"));
    // The order line stores 24 pieces, shown in its own unit: 24 / 12 = 2.00 boxes.
    EXPECT_EQ(cellText(grid, 0, grid->GvColNotBalanceCount), QStringLiteral("2.00"));
    EXPECT_EQ(grid->GvColCurrBalanceCount->Caption(), QStringLiteral("本次出库数量"));

    ASSERT_NO_FATAL_FAILURE(typeCell(grid, 0, grid->GvColCurrBalanceCount, "1")); // one box of 12
    clickCell(grid, 1, grid->GvColSel);                                           // all 5 bottles
    EXPECT_EQ(cellText(grid, 1, grid->GvColCurrBalanceCount), QStringLiteral("5.00"));
    type(form->edtLinkman, QStringLiteral("李四"));
    type(form->edtConsignAdd, QStringLiteral("北京路1号"));
    EXPECT_EQ(form->lblLinkman->text(), QStringLiteral("收货人"));
    EXPECT_EQ(save(*form), QStringLiteral("数据已成功保存"));
    // Read after the save and kept, because the form is destroyed before the bill is opened again
    // by this ID.
    const QString id = form->RecordID;
    const TClientDataSet master = query("select * from s_consign where ID = :P0", {id});
    EXPECT_EQ(master.AsString("Linkman"), QStringLiteral("李四"));
    EXPECT_EQ(master.AsString("ConsignAdd"), QStringLiteral("北京路1号"));
    EXPECT_EQ(master.AsString("MstRCID"), East);
    // Sorting by the count gives both engines the same reading order: ink with 5 comes before pens
    // with 12.
    TClientDataSet lines = query(
        "select SellOrderDetailID, CurrBalanceCount, MstBillIdValues from s_consign_detail where MstBillId = :P0 "
        "order by CurrBalanceCount",
        {id});
    ASSERT_EQ(lines.RecordCount(), 2);
    EXPECT_EQ(lines.AsString("SellOrderDetailID"), InkSold);
    EXPECT_EQ(lines.AsCurrency("CurrBalanceCount"), cur("5"));
    lines.Next();
    EXPECT_EQ(lines.AsString("SellOrderDetailID"), PenSold);
    // The 1 typed in boxes is stored in pieces: 1 x 12 = 12.
    EXPECT_EQ(lines.AsCurrency("CurrBalanceCount"), cur("12"));
    EXPECT_EQ(lines.AsString("MstBillIdValues"), master.AsString("Code"));

    // The steps are clicked one by one here instead of through saveAndPass, because the saved rows
    // are checked between the save and the pass.
    click(*form, form->actPutAudit);
    click(*form, form->actPassAudit);
    ASSERT_EQ(form->CurrentAuditState, asPassed) << boxes.join('\n').toStdString();
    // The 24 ordered pieces are now split into 12 settled and 12 open. The two counts have to add
    // up to the order again.
    EXPECT_EQ(orderLine("s_sellorder_detail", PenSold), std::make_pair(12.0, 12.0));
    EXPECT_EQ(orderLine("s_sellorder_detail", InkSold), std::make_pair(5.0, 0.0));
    // Only the real count drops, 30 - 12 = 18; the book count stays at 30. Transfers and the other
    // in- and out-storage bills differ in this, as they move both.
    EXPECT_EQ(stock(Pen, MainStore), std::make_pair(18.0, 30.0));
    EXPECT_EQ(stock(Ink, MainStore), std::make_pair(-5.0, 0.0)); // made by the pass
    EXPECT_EQ(goodsStock(Pen), 18.0);
    // The form is destroyed first, so that what the next one shows comes from the database and not
    // from a form still open.
    form.reset();

    // Reopened, the approved bill shows the order lines as they were before it, and cannot be ticked.
    form = open<TfrmEdOutStorage>(OutStorage, id);
    grid = form->CountGrid();
    ASSERT_EQ(grid->Table()->model()->rowCount(), 2);
    EXPECT_EQ(form->edtLinkman->text(), QStringLiteral("李四"));
    EXPECT_FALSE(form->edtLinkman->isEnabled());
    // The database says 12 settled by now, but the bill keeps showing 0.00 settled and 2.00 open,
    // the figures it was made against.
    EXPECT_EQ(cellText(grid, 0, grid->GvColBalanceCount), QStringLiteral("0.00"));
    EXPECT_EQ(cellText(grid, 0, grid->GvColNotBalanceCount), QStringLiteral("2.00"));
    EXPECT_EQ(cellText(grid, 0, grid->GvColCurrBalanceCount), QStringLiteral("1.00"));
    // A tick that still worked would take the whole open count and turn 1.00 into 2.00.
    clickCell(grid, 0, grid->GvColSel);
    EXPECT_EQ(cellText(grid, 0, grid->GvColCurrBalanceCount), QStringLiteral("1.00"));

    boxes.clear();
    click(*form, form->actUnAudit);
    EXPECT_EQ(form->CurrentAuditState, asWaiting) << boxes.join('\n').toStdString();
    // The un-audit takes back exactly what the pass did, so order lines, place counts and the
    // goods total all return to the seeded figures.
    EXPECT_EQ(orderLine("s_sellorder_detail", PenSold), std::make_pair(0.0, 24.0));
    EXPECT_EQ(orderLine("s_sellorder_detail", InkSold), std::make_pair(0.0, 5.0));
    EXPECT_EQ(stock(Pen, MainStore), std::make_pair(30.0, 30.0));
    EXPECT_EQ(stock(Ink, MainStore), std::make_pair(0.0, 0.0));
    EXPECT_EQ(goodsStock(Pen), 30.0);
}

// Checks that a bill started from one order is limited to that order and takes over the consignee
// passed to it.
TEST_P(StockForm, AnOutStorageOpenedFromAnOrderOffersThatOrdersLinesAndItsConsignee)
{
    // A third open line for the same customer, but under another order. Only the order ID can
    // therefore keep the two seeded lines out of the grid. It is counted in pieces, so its 7 needs
    // no conversion.
    ASSERT_EQ(execSql("insert into s_sellorder_detail (ID, MstBillId, MstBillIdValues, MstRCID, GoodsID, GoodsIDValues, "
                      "UnitageID, UnitageIDValues, StorageID, StorageIDValues, GoodsCount, BalanceCount, "
                      "NotBalanceCount, AuditState, OwnerUserID, RcRule) values ('{5F-C3}', '{5F-ORDER2}', 'DD-2', "
                      ":P0, :P1, '钢笔', :P2, '支', :P3, '总仓库', 7, 0, 7, '审核通过', :P4, 2)",
                      {East, Pen, PenPiece, MainStore, user.ID}),
              1);
    // Starting values for the new bill, keyed by field name. The form gets a pointer to this list,
    // which is declared before the forms and so outlives them.
    TParameList init(QStringLiteral("s_consign"));
    for (const auto &[field, value] :
         {std::pair{"MstRcMdSheetID", Customers}, std::pair{"MstRcMdSheetIDValues", QStringLiteral("客户")},
          std::pair{"MstRCID", East}, std::pair{"MstRCIDValue", QStringLiteral("东方公司")},
          std::pair{"Linkman", QStringLiteral("王五")}, std::pair{"LinkmanPhone", QStringLiteral("139")},
          std::pair{"ConsignAdd", QStringLiteral("上海路2号")}})
        init.Add(QString::fromLatin1(field), value);
    // Builds the form by hand because SettledBillId has to be set between construction and
    // InitEdit.
    const auto openFrom = [&](const QString &order) {
        auto form = std::make_unique<TfrmEdOutStorage>();
        form->SettledBillId = order;
        form->InitEdit(OutStorage, QString(), &init);
        form->show();
        // Makes the form the active window for the simulated input that follows.
        QApplication::setActiveWindow(form.get());
        return form;
    };
    auto form = openFrom(QStringLiteral("{5F-ORDER2}"));
    TCountBalanceGrid *grid = form->CountGrid();
    // One row out of the three lines this customer has open.
    ASSERT_EQ(grid->Table()->model()->rowCount(), 1);
    EXPECT_EQ(cellText(grid, 0, grid->GvColBillCode), QStringLiteral("DD-2"));
    EXPECT_EQ(cellText(grid, 0, grid->GvColNotBalanceCount), QStringLiteral("7.00"));
    EXPECT_EQ(form->btnEdtBillObj->text(), QStringLiteral("东方公司"));
    EXPECT_EQ(form->edtLinkman->text(), QStringLiteral("王五"));
    EXPECT_EQ(form->edtLinkmanPhone->text(), QStringLiteral("139"));
    EXPECT_EQ(form->edtConsignAdd->text(), QStringLiteral("上海路2号"));
    clickCell(grid, 0, grid->GvColSel);
    EXPECT_EQ(saveAndPass(*form), asPassed) << boxes.join('\n').toStdString();
    EXPECT_EQ(orderLine("s_sellorder_detail", "{5F-C3}"), std::make_pair(7.0, 0.0));
    // The other order of the same customer must stay untouched.
    EXPECT_EQ(orderLine("s_sellorder_detail", PenSold), std::make_pair(0.0, 24.0));
    EXPECT_EQ(query("select Linkman from s_consign where ID = :P0", {form->RecordID}).AsString("Linkman"),
              QStringLiteral("王五"));
    form.reset();

    // An order with nothing open leaves nothing to settle.
    form = openFrom(QStringLiteral("{5F-ORDER2}"));
    // The first bill settled all 7, so the same order now has nothing open. The grid is empty and
    // the save is refused.
    EXPECT_EQ(form->CountGrid()->Table()->model()->rowCount(), 0);
    EXPECT_EQ(save(*form), QStringLiteral("没有可供操作明细，请选择其它对象"));
}

// Covers the limit at both moments it applies, the save and the pass, since the stock can change
// between them.
TEST_P(StockForm, WithTheStockCheckAnOutStorageAboveTheRealStockIsRefusedOnSaveAndOnPass)
{
    // Switches the check on. Without this option the ink in the first out-storage test was let
    // down to -5.
    ASSERT_NO_FATAL_FAILURE(tstbill::setSysOption("StorCountByOutStorageCtr", 1));
    ASSERT_EQ(execSql("update s_storage_stocks set StorageCount = 20 where GoodsID = :P0", {Pen}), 1);
    auto form = open<TfrmEdOutStorage>(OutStorage);
    ASSERT_NO_FATAL_FAILURE(chooseObject(*form, East));
    TCountBalanceGrid *grid = form->CountGrid();
    // 2 boxes are 24 pieces, above the 20 in stock, though within the 24 still open on the order.
    // Only the stock check can refuse this.
    ASSERT_NO_FATAL_FAILURE(typeCell(grid, 0, grid->GvColCurrBalanceCount, "2")); // 24 of 20
    EXPECT_EQ(save(*form), QStringLiteral("明细第1行商品数量不能大于实存数量"));
    // Neither the bill nor its lines may be left behind by the refused save.
    EXPECT_EQ(count("select count(*) as N from s_consign"), 0);
    EXPECT_EQ(count("select count(*) as N from s_consign_detail"), 0);

    // 1 box is 12 pieces, which fits into 20.
    ASSERT_NO_FATAL_FAILURE(typeCell(grid, 0, grid->GvColCurrBalanceCount, "1"));
    EXPECT_EQ(save(*form), QStringLiteral("数据已成功保存"));
    click(*form, form->actPutAudit);
    ASSERT_EQ(form->CurrentAuditState, asWaiting);
    // The stock went down since the save: the pass is refused and nothing moves.
    ASSERT_EQ(execSql("update s_storage_stocks set StorageCount = 10 where GoodsID = :P0", {Pen}), 1);
    boxes.clear();
    click(*form, form->actPassAudit);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("明细第1行商品数量不能大于实存数量")});
    EXPECT_EQ(form->CurrentAuditState, asWaiting);
    // The state is also read from the table, because the form's own value would not show a
    // half-finished pass.
    EXPECT_EQ(query("select AuditState from s_consign where ID = :P0", {form->RecordID}).AsString("AuditState"),
              state(1));
    // A refused pass must leave no approval entry in the audit log either.
    EXPECT_EQ(count("select count(*) as N from s_audit where AuditType = '审核通过'"), 0);
    EXPECT_EQ(stock(Pen, MainStore), std::make_pair(10.0, 30.0));
    EXPECT_EQ(orderLine("s_sellorder_detail", PenSold), std::make_pair(0.0, 24.0));

    // Exactly the 12 pieces of the line: a count equal to the stock is allowed and brings the real
    // count to 0.
    ASSERT_EQ(execSql("update s_storage_stocks set StorageCount = 12 where GoodsID = :P0", {Pen}), 1);
    boxes.clear();
    click(*form, form->actPassAudit);
    EXPECT_EQ(form->CurrentAuditState, asPassed) << boxes.join('\n').toStdString();
    EXPECT_EQ(stock(Pen, MainStore), std::make_pair(0.0, 30.0));
}

// Follows purchase lines into stock, with the count limited by what is open on the order line.
TEST_P(StockForm, AnInStorageTakesTheTickedOpenCountsAndPutsTheStockIn)
{
    auto form = open<TfrmEdInStorage>(InStorage);
    EXPECT_EQ(form->cbbBillObjType->currentData().toString(), Suppliers);
    ASSERT_NO_FATAL_FAILURE(chooseObject(*form, Maker));
    TCountBalanceGrid *grid = form->CountGrid();
    ASSERT_EQ(grid->Table()->model()->rowCount(), 2);
    EXPECT_EQ(grid->GvColBillCode->Caption(), QStringLiteral("采购单编码"));
    EXPECT_EQ(grid->GvColNotBalanceCount->Caption(), QStringLiteral("待入库数量"));

    // Ticking takes the whole open count, unticking clears it.
    const auto ticked = [&](int row) { return cellOf(grid, row, grid->GvColSel).data(Qt::CheckStateRole).toInt(); };
    // Three clicks on the same cell: the first takes the open 2.00, the second empties the count
    // again, and the third takes it once more for the save.
    clickCell(grid, 0, grid->GvColSel);
    EXPECT_EQ(cellText(grid, 0, grid->GvColCurrBalanceCount), QStringLiteral("2.00"));
    EXPECT_EQ(ticked(0), int(Qt::Checked));
    clickCell(grid, 0, grid->GvColSel);
    EXPECT_EQ(cellText(grid, 0, grid->GvColCurrBalanceCount), QString());
    EXPECT_EQ(ticked(0), int(Qt::Unchecked));
    clickCell(grid, 0, grid->GvColSel);
    // Typing a count ticks the line by itself. 9 is above the 5 bottles open, yet the grid accepts
    // it; the refusal comes with the save.
    ASSERT_NO_FATAL_FAILURE(typeCell(grid, 1, grid->GvColCurrBalanceCount, "9"));
    EXPECT_EQ(ticked(1), int(Qt::Checked));
    EXPECT_EQ(save(*form), QStringLiteral("明细第2行本次入库数量不能大于待入库数量"));
    EXPECT_EQ(count("select count(*) as N from s_instorage"), 0);
    ASSERT_NO_FATAL_FAILURE(typeCell(grid, 1, grid->GvColCurrBalanceCount, "3"));

    EXPECT_EQ(saveAndPass(*form), asPassed) << boxes.join('\n').toStdString();
    const QString id = form->RecordID;
    EXPECT_EQ(count("select count(*) as N from s_instorage_detail where MstBillId = :P0", {id}), 2);
    // The pens are fully settled, 24 and 0, while 3 of the 5 bottles leave 2 open.
    EXPECT_EQ(orderLine("s_purchase_detail", PenBought), std::make_pair(24.0, 0.0));
    EXPECT_EQ(orderLine("s_purchase_detail", InkBought), std::make_pair(3.0, 2.0));
    // The real count grows by the 2 boxes, 30 + 24 = 54, and the book count stays at 30.
    EXPECT_EQ(stock(Pen, MainStore), std::make_pair(54.0, 30.0));
    EXPECT_EQ(stock(Ink, MainStore), std::make_pair(3.0, 0.0));
    EXPECT_EQ(goodsStock(Ink), 3.0);

    boxes.clear();
    click(*form, form->actUnAudit);
    EXPECT_EQ(form->CurrentAuditState, asWaiting) << boxes.join('\n').toStdString();
    EXPECT_EQ(orderLine("s_purchase_detail", PenBought), std::make_pair(0.0, 24.0));
    EXPECT_EQ(orderLine("s_purchase_detail", InkBought), std::make_pair(0.0, 5.0));
    EXPECT_EQ(stock(Pen, MainStore), std::make_pair(30.0, 30.0));
    EXPECT_EQ(stock(Ink, MainStore), std::make_pair(0.0, 0.0));
    EXPECT_EQ(goodsStock(Ink), 0.0);
}

// Covers a bill with two storage columns and no company, and the conversion between the typed
// count and the stored one.
TEST_P(StockForm, ATransferMovesItsLinesBetweenTwoPlacesAndAUnitChangeRecomputesItsCount)
{
    auto form = open<TfrmGoodsTransfer>(Transfer);
    EXPECT_FALSE(form->cbbBillObjType->isVisible());
    EXPECT_FALSE(form->btnEdtBillObj->isVisible());
    TStockLinesGrid *grid = form->LinesGrid();
    ASSERT_EQ(grid->Table()->model()->rowCount(), 1); // the empty line
    // Giving the empty line its goods turns it into a real one, and a new empty line follows, so
    // the row count goes from 1 to 2.
    chooseGoods(grid, 0, Pen);
    ASSERT_EQ(grid->Table()->model()->rowCount(), 2);
    // A reference to the form's live lines, not a copy. The tests call First before each read
    // because editing in the grid may leave the dataset on another line.
    const TClientDataSet &line = form->StockBill().Lines();
    ASSERT_NO_FATAL_FAILURE(typeCell(grid, 0, grid->GvColCount, "2"));
    form->StockBill().Lines().First();
    EXPECT_EQ(line.AsCurrency("TransferCount"), cur("24")); // 2 boxes of 12
    // The typed 2 stays and the stored count is worked out again: 2 x 1 = 2 in pieces, and 2 x 12
    // = 24 once boxes are chosen again.
    ASSERT_NO_FATAL_FAILURE(chooseUnit(grid, 0, grid->GvColUnitage, QStringLiteral("支")));
    form->StockBill().Lines().First();
    EXPECT_EQ(line.AsCurrency("TransferCount"), cur("2"));
    ASSERT_NO_FATAL_FAILURE(chooseUnit(grid, 0, grid->GvColUnitage, QStringLiteral("盒")));
    form->StockBill().Lines().First();
    EXPECT_EQ(line.AsCurrency("TransferCount"), cur("24"));
    EXPECT_EQ(cellText(grid, 0, grid->GvColUnitage), QStringLiteral("盒"));

    // Column 0 is the place the goods leave, column 1 the place they enter. Both are first set to
    // the same place to provoke the refusal; then only the first is changed.
    ASSERT_NO_FATAL_FAILURE(chooseStorage(grid, 0, grid->StorageColumns.at(0), QStringLiteral("分仓")));
    ASSERT_NO_FATAL_FAILURE(chooseStorage(grid, 0, grid->StorageColumns.at(1), QStringLiteral("分仓")));
    EXPECT_EQ(save(*form), QStringLiteral("明细第1行调出货位不能与调入货位相同"));
    ASSERT_NO_FATAL_FAILURE(chooseStorage(grid, 0, grid->StorageColumns.at(0), QStringLiteral("总仓库")));
    type(form->edtTopic, QStringLiteral("补货"));

    EXPECT_EQ(saveAndPass(*form), asPassed) << boxes.join('\n').toStdString();
    const QString id = form->RecordID;
    const TClientDataSet stored =
        query("select * from s_goodstransfer_detail where MstBillId = :P0", {id});
    ASSERT_EQ(stored.RecordCount(), 1);
    EXPECT_EQ(stored.AsCurrency("TransferCount"), cur("24"));
    EXPECT_EQ(stored.AsString("UnitageID"), PenBox);
    EXPECT_EQ(stored.AsString("OutStorageID"), MainStore);
    EXPECT_EQ(stored.AsString("InStorageID"), OtherStore);
    // A transfer has no company, so the kind of object must be stored empty as well.
    EXPECT_EQ(query("select MstRcMdSheetID from s_goodstransfer where ID = :P0", {id}).AsString("MstRcMdSheetID"),
              QString());
    // Both counts move by 24: the main store goes from 30 to 6 and the other place, which had no
    // stock row, to 24.
    EXPECT_EQ(stock(Pen, MainStore), std::make_pair(6.0, 6.0));
    EXPECT_EQ(stock(Pen, OtherStore), std::make_pair(24.0, 24.0));
    // The goods total stays at 30, since 6 + 24 is what was there before.
    EXPECT_EQ(goodsStock(Pen), 30.0);
    form.reset();

    form = open<TfrmGoodsTransfer>(Transfer, id);
    grid = form->LinesGrid();
    EXPECT_EQ(form->edtTopic->text(), QStringLiteral("补货"));
    EXPECT_EQ(cellText(grid, 0, grid->GvColCount), QStringLiteral("2.00"));
    EXPECT_EQ(cellText(grid, 0, grid->StorageColumns.at(1)), QStringLiteral("分仓"));
    boxes.clear();
    click(*form, form->actUnAudit);
    EXPECT_EQ(form->CurrentAuditState, asWaiting) << boxes.join('\n').toStdString();
    EXPECT_EQ(stock(Pen, MainStore), std::make_pair(30.0, 30.0));
    EXPECT_EQ(stock(Pen, OtherStore), std::make_pair(0.0, 0.0));
}

// Runs the same steps for both kinds of bill; only the sign of the movement, the detail table and
// a label differ.
TEST_P(StockForm, OtherInAndOutStorageBillsMoveTheStockOfTheirLines)
{
    for (const bool in : {true, false}) {
        SCOPED_TRACE(in ? "in" : "out");
        // Held through the common base class, so that one loop body can drive either form.
        std::unique_ptr<TfrmEdOtherInOutStorageBase> form;
        if (in)
            form = open<TfrmOtherInStorage>(OtherIn);
        else
            form = open<TfrmOtherOutStorage>(OtherOut);
        EXPECT_EQ(form->lblObjType->text(), in ? QStringLiteral("入库对象") : QStringLiteral("出库对象"));
        EXPECT_EQ(form->cbbBillObjType->count(), 3);
        EXPECT_EQ(form->cbbBillObjType->itemData(2).toString(), Suppliers);
        ASSERT_NO_FATAL_FAILURE(chooseObject(*form, East));
        // The empty line at the end of the grid doesn't count as a line, so the bill is refused as
        // having none.
        EXPECT_EQ(save(*form), QStringLiteral("请输入明细"));
        TStockLinesGrid *grid = form->LinesGrid();
        chooseGoods(grid, 0, Pen);
        // The line gets its storage place along with the goods, without a choice in that column.
        EXPECT_EQ(cellText(grid, 0, grid->StorageColumns.at(0)), QStringLiteral("总仓库"));
        EXPECT_EQ(save(*form), QStringLiteral("明细第1行数量不能为0"));
        ASSERT_NO_FATAL_FAILURE(typeCell(grid, 0, grid->GvColCount, "3"));

        EXPECT_EQ(saveAndPass(*form), asPassed) << boxes.join('\n').toStdString();
        const QString table = in ? QStringLiteral("s_otherinstorage_detail") : QStringLiteral("s_otheroutstorage_detail");
        const TClientDataSet stored = query(QStringLiteral("select * from %1 where MstBillId = :P0").arg(table),
                                            {form->RecordID});
        ASSERT_EQ(stored.RecordCount(), 1);
        // 3 boxes are stored as 3 x 12 = 36 pieces.
        EXPECT_EQ(stored.AsCurrency("CurrBalanceCount"), cur("36"));
        EXPECT_EQ(stored.AsString("MstRCID"), East);
        // For the out bill this gives 30 - 36 = -6. It passes because the stock check is not
        // switched on in this test.
        const double moved = in ? 36 : -36;
        EXPECT_EQ(stock(Pen, MainStore), std::make_pair(30 + moved, 30 + moved));
        EXPECT_EQ(goodsStock(Pen), 30 + moved);

        // Also needed by the loop: the second bill expects to start from 30 again.
        click(*form, form->actUnAudit);
        EXPECT_EQ(form->CurrentAuditState, asWaiting);
        EXPECT_EQ(stock(Pen, MainStore), std::make_pair(30.0, 30.0));
        EXPECT_EQ(goodsStock(Pen), 30.0);
    }
}

// Imports a workbook written on the spot, edits and saves the result, then tries a file that can't
// be read.
TEST_P(StockForm, AWorkbookIsImportedThroughTheFormAndItsUnknownGoodsAreReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The field names become the headings of the workbook. The unknown goods stand in the middle,
    // so that the test shows the import carrying on after them.
    TClientDataSet rows;
    rows.AddFieldDef(QStringLiteral("名称"), ftString, 50);
    rows.AddFieldDef(QStringLiteral("规格"), ftString, 50);
    rows.AddFieldDef(QStringLiteral("数量"), ftFloat);
    rows.AddFieldDef(QStringLiteral("备注"), ftString, 50);
    rows.CreateDataSet();
    rows.AppendRecord({QStringLiteral("钢笔"), QStringLiteral("S-9"), 3.0, QStringLiteral("赠品")});
    rows.AppendRecord({QStringLiteral("毛笔"), QStringLiteral("X"), 1.0, QStringLiteral("无")});
    rows.AppendRecord({QStringLiteral("墨水"), QStringLiteral("S-8"), 2.0, QStringLiteral("样品")});
    const QString path = dir.filePath(QStringLiteral("明细.xls"));
    ASSERT_TRUE(ExportDataSetToXls(path, true, rows));

    auto form = open<TfrmOtherInStorage>(OtherIn);
    ASSERT_NO_FATAL_FAILURE(chooseObject(*form, East));
    // Finds the toolbar's button for the action, so that it can be clicked with the mouse. It is
    // null if the action is not on that toolbar.
    QWidget *button = form->dxbrTools->widgetForAction(form->actInGoods);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    // No workbook is queued yet, so the file dialog was cancelled and the form asks for a file.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("请选择导入的数据源文件。")});

    boxes.clear();
    workbook = path;
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1);
    // The number in the message counts data rows without the heading: the brush is the second
    // record.
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("第2行商品[毛笔]不存在"))) << boxes.first().toStdString();
    EXPECT_FALSE(form->pnlProcess->isVisible());
    TStockLinesGrid *grid = form->LinesGrid();
    // Two imported lines and the empty one after them; the unknown goods leave no gap.
    ASSERT_EQ(grid->Table()->model()->rowCount(), 3);
    EXPECT_EQ(cellText(grid, 0, grid->GvColGoodsName), QStringLiteral("钢笔"));
    // The specification comes from the workbook and not from the goods, which were seeded with
    // S-1. The line was still matched, so the differing value did not stand in the way.
    EXPECT_EQ(cellText(grid, 0, grid->GvColSpecs), QStringLiteral("S-9"));
    // The workbook has no unit column, so the line takes the default unit of the goods. The 3 is
    // therefore read as boxes and stored as 36 below.
    EXPECT_EQ(cellText(grid, 0, grid->GvColUnitage), QStringLiteral("盒"));
    EXPECT_EQ(cellText(grid, 0, grid->GvColCount), QStringLiteral("3.00"));
    EXPECT_EQ(cellText(grid, 0, grid->GvColRemark), QStringLiteral("赠品"));
    EXPECT_EQ(cellText(grid, 1, grid->GvColGoodsName), QStringLiteral("墨水"));
    EXPECT_EQ(cellText(grid, 2, grid->GvColGoodsName), QString());

    EXPECT_EQ(save(*form), QStringLiteral("数据已成功保存"));
    // Sorted by Serial to check that the lines keep the order of the workbook.
    TClientDataSet stored = query(
        "select GoodsID, CurrBalanceCount, Remark from s_otherinstorage_detail where MstBillId = :P0 order by Serial",
        {form->RecordID});
    ASSERT_EQ(stored.RecordCount(), 2);
    EXPECT_EQ(stored.AsString("GoodsID"), Pen);
    EXPECT_EQ(stored.AsCurrency("CurrBalanceCount"), cur("36"));
    EXPECT_EQ(stored.AsString("Remark"), QStringLiteral("赠品"));
    stored.Next();
    EXPECT_EQ(stored.AsString("GoodsID"), Ink);
    EXPECT_EQ(stored.AsCurrency("CurrBalanceCount"), cur("2"));

    // The empty line has nothing to delete; a deleted line leaves the bill with its next save.
    ASSERT_TRUE(openRowMenu(*form, 2));
    EXPECT_FALSE(form->actDeleteDetail->isEnabled());
    // The first menu has to be closed before one is opened for another row.
    form->pmBillBase->hide();
    ASSERT_TRUE(openRowMenu(*form, 0));
    ASSERT_TRUE(form->actDeleteDetail->isEnabled());
    // The entry is clicked at its place in the menu instead of being triggered in code, so the
    // menu itself is tested too.
    QTest::mouseClick(form->pmBillBase, Qt::LeftButton, {},
                      form->pmBillBase->actionGeometry(form->actDeleteDetail).center());
    ASSERT_EQ(grid->Table()->model()->rowCount(), 2);
    EXPECT_EQ(cellText(grid, 0, grid->GvColGoodsName), QStringLiteral("墨水"));
    EXPECT_EQ(save(*form), QStringLiteral("数据已成功保存"));
    // Counted after the save, when the deleted line has to be gone from the table as well.
    EXPECT_EQ(count("select count(*) as N from s_otherinstorage_detail where MstBillId = :P0", {form->RecordID}), 1);

    // A file that is no workbook leaves the lines as they are and says so.
    QFile broken(dir.filePath(QStringLiteral("坏.xls")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a workbook");
    broken.close();
    // Queued for the file dialog in place of the good workbook.
    workbook = broken.fileName();
    boxes.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("请检查数据源文件是否正在使用或"))) << boxes.first().toStdString();
    // Still the ink and the empty line: a failed import must not clear what was entered.
    EXPECT_EQ(grid->Table()->model()->rowCount(), 2);
    EXPECT_FALSE(form->pnlProcess->isVisible());
}

// Every test above runs once on each engine, with backendName supplying the name suffix. The
// prefix is left empty on purpose.
INSTANTIATE_TEST_SUITE_P(, StockForm, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
