// The shared sheet, tree, stock and setting routines over a real session on both engines.
#include "TMdSheet.h"
#include "ledger.h"
#include "mhModal.h"
#include "tstSheets.h"
#include "tstSystemSession.h"
#include "umhGlobalRoutines.h"
#include "umhNudInfo.h"
#include "umhScramble.h"

#include <QComboBox>
#include <QDialog>
#include <cmath>
#include <functional>

using namespace tstsystem;
using namespace tstsheets;

namespace
{

// Braces and dashes make each id 38 characters long, which is exactly what the varchar(38) id
// columns created further down can hold. A fresh id per call lets the tests insert rows without
// meeting each other's keys.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// One shape serves two directions, and ID changes its meaning between them. addOrg writes it as
// the row's own ID, while orgOf fills it with ParentID, so orgOf(x).ID is the parent of x and not
// x itself.
struct TNode {
    QString ID;
    QString Path;
    int Level;
};

// Inserts one row whose caption repeats its ID, as :P0 is used twice. ParentID is not written and
// so stays null. A failed ASSERT leaves only this helper, so the caller has to wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop as well.
void addOrg(const TNode &n)
{
    ASSERT_EQ(execSql(QStringLiteral(
                          "insert into s_org (ID, Caption, ParentNo, TreeLevel) values (:P0, :P0, :P1, :P2)"),
                      {n.ID, n.Path, n.Level}),
              1);
}

// Reads the row back after a move. The first value selected is ParentID, and it lands in
// TNode::ID.
TNode orgOf(const QString &id)
{
    const TClientDataSet ds =
        query(QStringLiteral("select ParentID, ParentNo, TreeLevel from s_org where ID = :P0"), {id});
    return {ds.AsString("ParentID"), ds.AsString("ParentNo"), int(ds.AsInteger("TreeLevel"))};
}

// Builds an empty in-memory bill. AppendRecord takes its values by position, so the order of the
// definitions here (goods id and name, storage id and name, then Qty) is the order the tests must
// list them in.
TClientDataSet billLines()
{
    TClientDataSet ds;
    for (const char *f : {"GoodsID", "GoodsIDValues", "StorageID", "StorageIDValues"})
        ds.AddFieldDef(QString::fromLatin1(f), ftString, 200);
    ds.AddFieldDef(QStringLiteral("Qty"), ftFloat);
    ds.CreateDataSet();
    return ds;
}

struct TStock {
    int Rows;
    double Book;
    double Storage;
};

// An aggregate query without GROUP BY returns one row even when nothing matches, so a missing
// counter row shows up as Rows == 0 and not as an empty data set. The count also exposes a second
// row for the same pair, which the sums alone would hide.
TStock stockOf(const QString &goods, const QString &storage)
{
    const TClientDataSet ds =
        query(QStringLiteral("select count(*) AS N, sum(BookCount) AS B, sum(StorageCount) AS S "
                             "from s_storage_stocks where GoodsID = :P0 and StorageID = :P1"),
              {goods, storage});
    return {int(ds.AsInteger("N")), ds.AsFloat("B"), ds.AsFloat("S")};
}

// Collects the movements of all lines and runs them as one transaction. Kind 0 moves BookCount, 1
// moves StorageCount and 2 moves both. A list with nothing in it is not executed and gives 0, so a
// caller expecting more than 0 also notices when no movement was made.
int postStock(TClientDataSet &lines, bool increase, int kind)
{
    TNUDInfoList list;
    UpdateStorageStock(lines, list, QStringLiteral("Qty"), increase, kind);
    return list.Count() == 0 ? 0 : Nud_TransactionExec(list);
}

} // namespace

// Adds nothing to TSessionTest. A separate type gives these tests a suite name of their own, and
// with it their own list of engines at the end of the file.
class GlobalRoutinesTest : public TSessionTest
{
};

TEST_P(GlobalRoutinesTest, MovingANodeReplacesOnlyTheLeadingPathPrefix)
{
    const QString oldParent = newId(), newParent = newId();
    // Each path tries a different mistake in prefix matching: "X1.7.X1." holds the prefix twice,
    // "X10." shares only the letters "X1" without the dot, and "XA." would match if "_" in "X_."
    // acted as a wildcard.
    const TNode node{newId(), "X1.", 2}, child{newId(), "X1.7.", 3}, twice{newId(), "X1.7.X1.", 4},
        sibling{newId(), "X10.", 2}, wildcard{newId(), "XA.", 2};
    for (const TNode &n : {node, child, twice, sibling, wildcard})
        ASSERT_NO_FATAL_FAILURE(addOrg(n));
    // Gives the node a known parent first, so the later check proves that the parent was replaced
    // and not merely filled in.
    ASSERT_EQ(execSql(QStringLiteral("update s_org set ParentID = :P0 where ID = :P1"), {oldParent, node.ID}),
              1);

    // The old prefix "X1." becomes "Y9.Z." and levels shift by 3 - 2 = 1. So "X1.7.X1." at level 4
    // turns into "Y9.Z.7.X1." at level 5, its second "X1." untouched.
    ASSERT_TRUE(UpdateTreeNodePath("s_org", node.ID, newParent, "X1.", "Y9.Z.", 2, 3));
    EXPECT_EQ(orgOf(node.ID).ID, newParent);
    EXPECT_EQ(orgOf(node.ID).Path, "Y9.Z.");
    EXPECT_EQ(orgOf(node.ID).Level, 3);
    EXPECT_EQ(orgOf(child.ID).Path, "Y9.Z.7.");
    EXPECT_EQ(orgOf(child.ID).Level, 4);
    // Descendants get a new path and level but keep their own parent. The child was inserted
    // without one, so it still reads as empty.
    EXPECT_EQ(orgOf(child.ID).ID, QString());
    EXPECT_EQ(orgOf(twice.ID).Path, "Y9.Z.7.X1.");
    EXPECT_EQ(orgOf(twice.ID).Level, 5);
    EXPECT_EQ(orgOf(sibling.ID).Path, "X10.");

    // "_" is a wildcard of LIKE, not a path character to match.
    EXPECT_FALSE(UpdateTreeNodePath("s_org", wildcard.ID, newParent, "X_.", "Q.", 2, 2));
    EXPECT_EQ(orgOf(wildcard.ID).Path, "XA.");
    // A node that exists but whose path does not start with the given prefix is reported as false,
    // without an exception. A table argument that is no plain name throws instead.
    EXPECT_FALSE(UpdateTreeNodePath("s_org", node.ID, newParent, "NoSuch.", "Q.", 2, 2));
    EXPECT_THROW(UpdateTreeNodePath("s_org; drop table s_org", node.ID, newParent, "Y9.", "Q.", 2, 2),
                 TMhRegError);
}

TEST_P(GlobalRoutinesTest, StockMovementsNeverMakeASecondCounterRow)
{
    const QString goods = newId(), storage = newId(), other = newId();
    ASSERT_EQ(execSql(QStringLiteral("insert into s_goods (ID, Name) values (:P0, 'Tea')"), {goods}), 1);
    TClientDataSet lines = billLines();
    // Two lines for the same goods and storage must end in one counter row. Together they move 5 +
    // 3 = 8.
    lines.AppendRecord({goods, "Tea", storage, "Main", 5.0});
    lines.AppendRecord({goods, "Tea", storage, "Main", 3.0});
    lines.AppendRecord({goods, "Tea", other, "Side", QVariant()}); // no quantity: no row, no change
    lines.AppendRecord({goods, "Tea", other, "Side", 0.0});

    // Kind 2 adds 8 to both counters, then kind 0 adds 8 to BookCount alone, which leaves 16 and
    // 8. The second posting meets an existing row and has to update it, not insert another.
    ASSERT_GT(postStock(lines, true, 2), 0);
    ASSERT_GT(postStock(lines, true, 0), 0);
    const TStock s = stockOf(goods, storage);
    EXPECT_EQ(s.Rows, 1);
    EXPECT_DOUBLE_EQ(s.Book, 16);
    EXPECT_DOUBLE_EQ(s.Storage, 8);
    EXPECT_EQ(stockOf(goods, other).Rows, 0);

    // Takes the same 8 out of StorageCount only: 8 - 8 = 0, while BookCount stays at 16.
    ASSERT_GT(postStock(lines, false, 1), 0);
    // Starting from -1, a value no expected result has, shows that GetStockCounts really writes
    // both outputs.
    double book = -1, storageCount = -1;
    GetStockCounts(goods, storage, book, storageCount);
    EXPECT_DOUBLE_EQ(book, 16);
    EXPECT_DOUBLE_EQ(storageCount, 0);
    // The goods row keeps its own counters, and they have to move in step with those of the
    // storage row.
    const TClientDataSet g =
        query(QStringLiteral("select BookCount, StorageCount from s_goods where ID = :P0"), {goods});
    EXPECT_DOUBLE_EQ(g.AsFloat("BookCount"), 16);
    EXPECT_DOUBLE_EQ(g.AsFloat("StorageCount"), 0);

    // A pair without a counter row reads as zero. book still holds 16 from the call before, so a
    // routine that left its outputs alone would fail here.
    GetStockCounts(goods, other, book, storageCount);
    EXPECT_EQ(book, 0);
    EXPECT_EQ(storageCount, 0);

    // The key itself refuses a second row.
    EXPECT_ANY_THROW({
        if (execSql(QStringLiteral("insert into s_storage_stocks (GoodsID, StorageID) values (:P0, :P1)"),
                    {goods, storage}) == -1)
            throw 1;
    });
    // An engine may refuse the insert by an exception or by a result of -1; the block above turns
    // the second into a throw so both count. The row that was there must survive the refusal.
    EXPECT_EQ(stockOf(goods, storage).Rows, 1);
}

TEST_P(GlobalRoutinesTest, StockMovementsJoinTheBillsTransaction)
{
    const QString goods = newId(), storage = newId();
    ASSERT_EQ(
        execSql(QStringLiteral("insert into s_goods (ID, Name, BookCount) values (:P0, 'Tea', 10)"), {goods}),
        1);
    TClientDataSet lines = billLines();
    lines.AppendRecord({goods, "Tea", storage, "Main", 5.0});
    TNUDInfoList list;
    UpdateStorageStock(lines, list, QStringLiteral("Qty"), false, 0);
    // One line makes two items, one for the storage's counter row and one for the goods' own
    // counters. Neither has run yet, so the bill's write can still join them in the same list.
    ASSERT_EQ(list.Count(), 2);

    // The bill's own write fails: no count moves, and the counter row it would have made is not there.
    auto *bill = new TUpdateInfoBase(QStringLiteral("t_no_such_bill"));
    bill->UpdateValues().Add(QStringLiteral("State"), 1);
    // The failing write goes in behind the stock items, so all three are handed to one
    // Nud_TransactionExec call.
    list.Add(bill);
    EXPECT_THROW(Nud_TransactionExec(list), TMhRegError);
    EXPECT_EQ(stockOf(goods, storage).Rows, 0);
    // The goods started at 10 and the movement would have left 5. Reading 10 shows that the goods'
    // counter was rolled back along with the counter row.
    EXPECT_DOUBLE_EQ(
        query(QStringLiteral("select BookCount from s_goods where ID = :P0"), {goods}).AsFloat("BookCount"),
        10);
}

TEST_P(GlobalRoutinesTest, StockMovementsBindTheirAmounts)
{
    const QString goods = newId(), storage = newId();
    // The goods' counters start at 10 while the storage has no counter row, so each later check
    // can tell the two apart: 10 + c.Book against c.Book.
    ASSERT_EQ(execSql(QStringLiteral("insert into s_goods (ID, Name, BookCount, StorageCount) values "
                                     "(:P0, 'Tea', 10, 10)"),
                      {goods}),
              1);
    struct TCase {
        bool Increase;
        int Kind;
        double Qty;
        double Book, Storage; // both counters of the stock row and of the goods' own, after the movement
    };
    // The first movement makes the counter row; a negative quantity moves the other way.
    const QList<TCase> cases = {
        {true, 2, 1.25, 1.25, 1.25},   {false, 0, 0.75, 0.5, 1.25}, {true, 1, -2.5, 0.5, -1.25},
        {false, 2, -0.25, 0.75, -1},   {true, 0, 3, 3.75, -1},      {false, 1, 0.5, 3.75, -1.5},
    };
    // One slot per kind. Each kind occurs twice in the cases, once as an increase and once as a
    // decrease: the first run stores its statements and the second must repeat them exactly.
    QString texts[3];
    // The amounts build on each other, so the order of the cases matters. BookCount runs 1.25,
    // 0.5, 0.5, 0.75, 3.75, 3.75; in the fourth case a decrease by -0.25 adds 0.25.
    for (const TCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 by %3").arg(c.Increase).arg(c.Kind).arg(c.Qty).toStdString());
        TClientDataSet lines = billLines();
        lines.AppendRecord({goods, "Tea", storage, "Main", c.Qty});
        TNUDInfoList list;
        UpdateStorageStock(lines, list, QStringLiteral("Qty"), c.Increase, c.Kind);
        ASSERT_EQ(list.Count(), 2);
        QString text;
        for (int i = 0; i < list.Count(); ++i) {
            const auto *statement = dynamic_cast<const TSqlNudInfo *>(list.GetItem(i));
            ASSERT_NE(statement, nullptr);
            // The amount must travel as the parameter :Change, already carrying its sign. A
            // decrease by 0.75 binds -0.75, so the statement text needs no separate form for
            // subtraction.
            const TParame *change = statement->Statement().GetParams()->FindParam(QStringLiteral(":Change"));
            ASSERT_NE(change, nullptr);
            EXPECT_DOUBLE_EQ(change->Value().toDouble(), c.Increase ? c.Qty : -c.Qty);
            text += statement->Statement().GetSql() + u'\n';
        }
        // Every amount runs the same statements.
        if (texts[c.Kind].isEmpty())
            texts[c.Kind] = text;
        EXPECT_EQ(text, texts[c.Kind]);
        // Looks for the digits without their sign, for example "2.5" for -2.5, so an amount
        // written into the text is found whichever way it was signed.
        EXPECT_FALSE(text.contains(QString::number(std::abs(c.Qty)))) << text.toStdString();

        ASSERT_EQ(Nud_TransactionExec(list), 1);
        const TStock s = stockOf(goods, storage);
        EXPECT_EQ(s.Rows, 1);
        EXPECT_DOUBLE_EQ(s.Book, c.Book);
        EXPECT_DOUBLE_EQ(s.Storage, c.Storage);
        const TClientDataSet g =
            query(QStringLiteral("select BookCount, StorageCount from s_goods where ID = :P0"), {goods});
        EXPECT_DOUBLE_EQ(g.AsFloat("BookCount"), 10 + c.Book);
        EXPECT_DOUBLE_EQ(g.AsFloat("StorageCount"), 10 + c.Storage);
    }
}

TEST_P(GlobalRoutinesTest, ASheetIsLoadedAndWrittenBack)
{
    // The sheet's id is looked up by its table name, so the test does not depend on a fixed id.
    const QString id =
        query(QStringLiteral("select ID from s_mdsheet where DtName = 's_goods'")).AsString("ID");
    std::unique_ptr<TMdSheet> sheet = LoadMdSheet(id);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetDtName(), "s_goods");
    // An id without a sheet gives a null pointer, not an exception.
    EXPECT_EQ(LoadMdSheet(newId()), nullptr);

    // Flipping the stored value, instead of setting a fixed one, makes sure that there is a change
    // to write.
    sheet->SetIsSellObj(!sheet->GetIsSellObj());
    const bool sell = sheet->GetIsSellObj();
    ASSERT_TRUE(UpdateMdSheetProperties(*sheet));
    // Loads a second object from the database; asking the first one would only return what was
    // just set on it.
    EXPECT_EQ(LoadMdSheet(id)->GetIsSellObj(), sell);

    QDomDocument grid;
    grid.appendChild(grid.createElement(QStringLiteral("GridCols")));
    // The layout is stored scrambled, so the column has to go through LoadXmlFromScrambled before
    // it can be parsed. The root's name surviving the round trip is the proof.
    ASSERT_TRUE(UpdateMdSheetGridColXml(id, grid));
    QDomDocument read;
    ASSERT_TRUE(LoadXmlFromScrambled(
        query(QStringLiteral("select GridColXml from s_mdsheet where ID = :P0"), {id}).AsString("GridColXml"),
        read));
    EXPECT_EQ(read.documentElement().tagName(), "GridCols");
}

TEST_P(GlobalRoutinesTest, AMultiRelationLinkIsWrittenAndRemovedOnce)
{
    const QString id =
        query(QStringLiteral("select ID from s_mdsheet where DtName = 's_goods'")).AsString("ID");
    // Starts from an empty link table, which the final count over the whole table relies on.
    execSql(QStringLiteral("drop table if exists s_goods_MultiRlt"));
    ASSERT_GE(execSql(QStringLiteral("create table s_goods_MultiRlt (MultiRcID varchar(38), RltMdSheetID "
                                     "varchar(38), RltRcID varchar(38))")),
              0);
    const QString rc = newId(), other = newId(), rltRc = newId();
    ASSERT_TRUE(InsertMultiRltRow(id, rc, other, rltRc));
    // Links the same record to a second one in the same related sheet. It differs only in the last
    // id, so a delete that ignored that id would remove both rows and the count would not be 1.
    ASSERT_TRUE(InsertMultiRltRow(id, rc, other, newId()));
    EXPECT_TRUE(DeleteMultiRltRow(id, rc, other, rltRc));
    // The row is already gone, so the same call now reports false. A sheet id that does not exist
    // is an error instead and throws.
    EXPECT_FALSE(DeleteMultiRltRow(id, rc, other, rltRc));
    EXPECT_EQ(query(QStringLiteral("select count(*) AS N from s_goods_MultiRlt")).AsInteger("N"), 1);
    EXPECT_THROW(DeleteMultiRltRow(newId(), rc, other, rltRc), TMhRegError);
}

TEST_P(GlobalRoutinesTest, AMultiRelationRowLinksARecordToAnotherSheetsRecord)
{
    const QString contact = newId(), customerSheet = newId(), customer = newId();
    // The arguments are the sheet, its record, the related sheet and the related record. The first
    // picks the table, here s_linkman_MultiRlt, and the other three become the row.
    ASSERT_TRUE(InsertMultiRltRow(Linkmen, contact, customerSheet, customer));
    const TClientDataSet ds =
        query(QStringLiteral("select RltMdSheetID, RltRcID from s_linkman_MultiRlt where MultiRcID = :P0"),
              {contact});
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.AsString("RltMdSheetID"), customerSheet);
    EXPECT_EQ(ds.AsString("RltRcID"), customer);

    // Caught by hand because the start of the message is checked too, which EXPECT_THROW alone
    // cannot do.
    try {
        InsertMultiRltRow(newId(), contact, customerSheet, customer);
        FAIL() << "a row for a sheet that does not exist";
    } catch (const TMhRegError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("模块不存在"))) << e.Message().toStdString();
    }
}

// Table names reach the statement text, so they pass the one name rule, with its error.
TEST_P(GlobalRoutinesTest, ATableThatIsNoNameReachesNoStatement)
{
    // Makes the sheet's own table name invalid, as it starts with a digit. InsertMultiRltRow takes
    // its table name from this row, so the bad name arrives from the database and not from the
    // caller.
    ASSERT_EQ(execSql(QStringLiteral("update s_mdsheet set DtName = :P0 where ID = :P1"),
                      {QStringLiteral("1linkman"), Linkmen}),
              1);
    // The two ways for a table name to come in: looked up through the sheet, and passed directly
    // as an argument.
    const std::vector<std::function<void()>> calls = {
        [] { InsertMultiRltRow(Linkmen, newId(), newId(), newId()); },
        [] { UpdateTreeNodePath(QStringLiteral("1linkman"), newId(), newId(), "a", "b", 1, 2); },
    };
    for (const auto &call : calls) {
        try {
            call();
            // ADD_FAILURE records the miss without leaving the test, so the second call is still
            // tried.
            ADD_FAILURE() << "ran";
        } catch (const TMhRegError &e) {
            EXPECT_EQ(e.Code(), 904);
            EXPECT_EQ(e.Message(), QStringLiteral("名称[1linkman]不是有效的表名或字段名"));
        }
    }
}

TEST_P(GlobalRoutinesTest, SystemSettingsComeFromTheCachedOptions)
{
    // A setting is an element named after it under the root, with its content in the Value
    // attribute. The document is stored scrambled.
    QDomDocument options;
    options.appendChild(options.createElement(QStringLiteral("SysOption")));
    QDomElement item = options.createElement(QStringLiteral("GroupSetPublic"));
    item.setAttribute(QStringLiteral("Value"), QStringLiteral("1"));
    options.documentElement().appendChild(item);
    ASSERT_EQ(execSql(QStringLiteral("update s_sysconfig set XmlStm = :P0 where Name = 'SysOption'"),
                      {SaveXmlToScrambled(options)}),
              1);
    std::shared_ptr<IAppCache> cache;
    ag_AppCache(cache);
    QDomDocument held;
    // The row was changed by plain SQL, past the cache, so the options are fetched through the
    // cache with true before GetSysSetValue is asked.
    cache->GetSysOption(true, held);

    // The 7 must be replaced by the text "1", not by a number. An unknown setting then has to
    // clear the value, where leaving it alone would pass off the previous answer as its own.
    QVariant value = 7;
    GetSysSetValue(QStringLiteral("GroupSetPublic"), value);
    EXPECT_EQ(value, QVariant(QStringLiteral("1")));
    GetSysSetValue(QStringLiteral("NoSuchSetting"), value);
    EXPECT_FALSE(value.isValid());
}

TEST_P(GlobalRoutinesTest, ACancelledRecordPickerChoosesNothing)
{
    // Goods fields open the record picker of the goods sheet.
    const TClientDataSet goods =
        query(QStringLiteral("select ID, Caption from s_mdsheet where DtName = 's_goods'"));
    QString title;
    // The hook answers in place of a user: it notes the title, rejects the dialog and returns the
    // matching result code. It captures title by reference, so it is taken out again below before
    // that variable goes out of scope.
    SetModalHook([&](QDialog *d) {
        title = d->windowTitle();
        d->reject();
        return int(QDialog::Rejected);
    });
    // Marker texts, since a cancelled picker must leave both outputs as they were and not empty
    // them.
    QString ids = QStringLiteral("kept"), values = QStringLiteral("kept");
    EXPECT_FALSE(SelectRelatedRecords(goods.AsString("ID"), QString(), ids, nullptr, false, values));
    SetModalHook(nullptr);
    EXPECT_EQ(title, QStringLiteral("请选择") + goods.AsString("Caption"));
    EXPECT_EQ(ids, "kept");
    EXPECT_EQ(values, "kept");
}

TEST_P(GlobalRoutinesTest, DropDownsComeFromTheSheetAndTheUsersModules)
{
    const QString goods =
        query(QStringLiteral("select ID from s_mdsheet where DtName = 's_goods'")).AsString("ID");
    std::shared_ptr<IAppCache> cache;
    ag_AppCache(cache);
    TMdSheet *sheet = cache->GetMdSheet(goods, false);
    ASSERT_NE(sheet, nullptr);
    // A QDomElement is a handle to the shared node, so setting the attribute changes the cached
    // sheet itself, and the fill routine sees it without any save.
    QDomElement specs = sheet->MstTbNode.firstChildElement(QStringLiteral("Specs"));
    specs.setAttribute(QStringLiteral("DropDownItems"), "S,M,L");
    QComboBox combo;
    combo.setEditable(true);
    combo.addItem(QStringLiteral("old"));
    // A field the sheet does not have leaves the list alone, so "old" is still its one item.
    FillMRUItemsFromSetting(goods, QStringLiteral("NoSuchField"), &combo);
    EXPECT_EQ(combo.count(), 1);
    combo.setEditText(QStringLiteral("XL"));
    // The three items replace "old" instead of joining it, and the text being edited stays
    // although "XL" is not among them.
    FillMRUItemsFromSetting(goods, QStringLiteral("Specs"), &combo);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(2), "L");
    EXPECT_EQ(combo.currentText(), "XL") << "the field's value is not replaced by an item";
    // CR LF, a lone LF and a comma each separate items once, giving four. The second must be "乙"
    // without a leftover line break.
    specs.setAttribute(QStringLiteral("DropDownItems"), "甲\r\n乙\n丙,丁");
    FillMRUItemsFromSetting(goods, QStringLiteral("Specs"), &combo);
    EXPECT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(1), "乙");

    // The user's own modules decide which masters are offered.
    QDomElement module;
    ag_GetModuleXmlNd(module, goods);
    ASSERT_FALSE(module.isNull());
    const QString child = newId();
    // Registers two masters for the same child: the goods sheet, which is among the user's
    // modules, and an id that belongs to no module. Only the first may be offered, and it is not
    // preselected.
    for (const QString &master : {goods, newId()})
        ASSERT_EQ(execSql(QStringLiteral(
                              "insert into s_mdsheet_rlt (Id, MstMdId, MstMdCaption, ChildMdId, RltType) "
                              "values (:P0, :P1, 'M', :P2, 2)"),
                          {newId(), master, child}),
                  1);
    QComboBox masters;
    FillRltMasterSheets(child, &masters);
    ASSERT_EQ(masters.count(), 1);
    EXPECT_EQ(masters.itemData(0).toString(), goods);
    EXPECT_EQ(masters.currentIndex(), -1);

    // Adds an item with a number as its data, so the lookup is tested against values and not
    // captions. 2 moves the selection to index 1, and 99, which no item has, leaves it there.
    masters.addItem(QStringLiteral("second"), 2);
    masters.setCurrentIndex(0);
    SelectComboItemByValue(2, &masters);
    EXPECT_EQ(masters.currentIndex(), 1);
    SelectComboItemByValue(99, &masters);
    EXPECT_EQ(masters.currentIndex(), 1);
}

// schemakit offers its handlers to the stand-alone and the network client, not to the server side.
class StandaloneRoutinesTest : public TSessionTest
{
};

TEST_P(StandaloneRoutinesTest, ColumnsAreAddedAndDroppedThroughSchemakit)
{
    ASSERT_TRUE(
        AddTableField(TDTFieldInfoBase(QStringLiteral("s_goods"), 50, 1, QStringLiteral("ExtraNote"))));
    // The condition is never true, so no row changes, but the engine must still resolve the column
    // name. A result of 0 therefore means that the column exists.
    EXPECT_EQ(execSql(QStringLiteral("update s_goods set ExtraNote = 'x' where 1 = 0")), 0);
    ASSERT_TRUE(DropTableField(QStringLiteral("s_goods"), QStringLiteral("ExtraNote")));
    // The same statement must fail once the column is dropped, by an exception or by -1, which is
    // turned into a throw here.
    EXPECT_ANY_THROW({
        if (execSql(QStringLiteral("update s_goods set ExtraNote = 'x' where 1 = 0")) == -1)
            throw 1;
    });
}

// Runs each test of the suite once per engine, with the engine's name in the test name. The suite
// below runs on SQLite alone.
INSTANTIATE_TEST_SUITE_P(, GlobalRoutinesTest, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         backendName);
INSTANTIATE_TEST_SUITE_P(, StandaloneRoutinesTest, ::testing::Values(TBackend::Sqlite), backendName);
