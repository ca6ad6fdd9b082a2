// The rules of the activity, goods, warehouse and notice records without widgets, on both engines: contact
// figures written with the activity, goods units and their chains, the goods picture in the document store.
#include "ISessionServices.h"
#include "mhCurrency.h"
#include "mhDataSet.h"
#include "tstFormDriver.h"
#include "tstRecords.h"
#include "tstSheets.h"
#include "tstSystemSession.h"
#include "uActivityContacts.h"
#include "uEdRecordPost.h"
#include "uGoodsPicture.h"
#include "uGoodsUnits.h"
#include "uStorageRecord.h"
#include "umhDocRoutines.h"
#include "umhNudInfo.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace tstsystem;
using namespace tstrecords;
using namespace tstsheets;

namespace
{

// Text that does not match the pattern gives an invalid QDateTime and no error, so each literal
// must carry both the date and the time down to the seconds.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Fills only ID and Name, leaving the remaining columns to the table's own defaults. The table
// name is spliced into the text because SQL cannot bind it as a parameter, while the two values
// are bound. A failed insert is reported through EXPECT_EQ, which does not stop the test, so the
// ID comes back even then.
QString newRecord(const char *table, const QString &name)
{
    const QString id = TEdRecordPost::NewRecordID();
    EXPECT_EQ(execSql(QStringLiteral("insert into %1 (ID, Name) values (:P0, :P1)").arg(QLatin1String(table)),
                      {id, name}),
              1);
    return id;
}

// An activity of the record Target, stored with what the activity form queues behind it.
QString postActivity(const TContactTarget &target, const char *start, const QVariant &next = QVariant())
{
    TNUDInfoList posts;
    auto *insert = new TNewInfoBase(QStringLiteral("s_activitynote"));
    const QString id = TEdRecordPost::NewRecordID();
    insert->SetName(id);
    insert->InsertValues().Add(QStringLiteral("MstRcMdSheetID"), target.SheetID);
    insert->InsertValues().Add(QStringLiteral("MstRCID"), target.RecordID);
    insert->InsertValues().Add(QStringLiteral("StartDate"), QString::fromLatin1(start));
    posts.Add(insert);
    // The contact figures are queued behind the insert in the same list, so a single Post sends
    // both, the activity row first.
    TActivityContacts(QStringLiteral("s_activitynote")).QueueNew(posts, target, at(start), next);
    TEdRecordPost::Post(posts);
    return id;
}

// Runs a new query on each call. A data set fetched earlier keeps its old values, so tests call
// this again after each post.
TClientDataSet customer(const QString &id)
{
    return query("select * from s_customer where ID = :P0", {id});
}

} // namespace

// An empty fixture that gives the suite its name on top of TSessionTest. The engine arrives as the
// test parameter.
class Records : public TSessionTest
{
};

TEST_P(Records, ANewActivityCountsItselfSetsTheFirstContactOnceAndMovesTheLastOnlyForward)
{
    const QString c = newRecord("s_customer", QStringLiteral("华北贸易"));
    const TContactTarget target{Customers, c};
    postActivity(target, "2026-03-10 09:00:00", at("2026-03-20 00:00:00"));
    TClientDataSet row = customer(c);
    EXPECT_EQ(row.AsInteger("ContactCount"), 1);
    EXPECT_EQ(dateText(row, "FirstContactDate"), "2026-03-10 09:00:00");
    EXPECT_EQ(dateText(row, "LastContactDate"), "2026-03-10 09:00:00");
    EXPECT_EQ(dateText(row, "NextTouchTime"), "2026-03-20 00:00:00");

    // An earlier activity entered later moves neither date; a later one moves the last; no next time given
    // leaves it.
    postActivity(target, "2026-03-01 08:00:00");
    // Start dates arrive in the order 03-10, 03-01, 04-02. Against a last contact of 03-10, the
    // second is earlier and changes nothing, and the third is later and becomes the new last
    // contact.
    postActivity(target, "2026-04-02 15:30:00");
    row = customer(c);
    EXPECT_EQ(row.AsInteger("ContactCount"), 3);
    // The first contact is the start of the activity entered first, not the smallest start date:
    // 03-01 is earlier, yet 03-10 stays.
    EXPECT_EQ(dateText(row, "FirstContactDate"), "2026-03-10 09:00:00");
    EXPECT_EQ(dateText(row, "LastContactDate"), "2026-04-02 15:30:00");
    EXPECT_EQ(dateText(row, "NextTouchTime"), "2026-03-20 00:00:00");
}

TEST_P(Records, OnlyContactObjectsGetContactFigures)
{
    EXPECT_TRUE(TActivityContacts::IsTouchSheet(Customers));
    EXPECT_TRUE(TActivityContacts::IsTouchSheet(Suppliers));
    EXPECT_FALSE(TActivityContacts::IsTouchSheet(Goods));
    // The goods table has no contact columns: anything queued for it would fail the save.
    const QString g = newRecord("s_goods", QStringLiteral("钢笔"));
    postActivity({Goods, g}, "2026-03-10 09:00:00", at("2026-03-20 00:00:00"));
    // Skipping the figures must not lose the activity: its own row still has to be stored for the
    // goods record.
    EXPECT_EQ(query("select count(*) as N from s_activitynote where MstRCID = :P0", {g}).AsInteger("N"), 1);
}

TEST_P(Records, AnActivityMovedToAnotherRecordRecountsBoth)
{
    const QString a = newRecord("s_customer", QStringLiteral("甲公司"));
    const QString p = newRecord("s_provider", QStringLiteral("乙供应商"));
    postActivity({Customers, a}, "2026-01-05 10:00:00");
    // This is the later of the customer's two activities, and also later than the supplier's only
    // one, so moving it has to push the supplier's last contact forward.
    const QString moved = postActivity({Customers, a}, "2026-01-06 10:00:00");
    postActivity({Suppliers, p}, "2025-12-01 10:00:00");
    ASSERT_EQ(customer(a).AsInteger("ContactCount"), 2);

    TNUDInfoList posts;
    auto *update = new TUpdateInfoBase(QStringLiteral("s_activitynote"));
    update->UpdateValues().Add(QStringLiteral("MstRcMdSheetID"), Suppliers);
    update->UpdateValues().Add(QStringLiteral("MstRCID"), p);
    update->Where().Filters().AddStrItem(QStringLiteral("ID"), FilterOp::StrEqual, moved, FilterRel::And);
    posts.Add(update);
    // QueueEdit takes the old target before the new one, because both records need new figures. As
    // with a new activity, its statements go behind the change of the activity row itself.
    TActivityContacts(QStringLiteral("s_activitynote"))
        .QueueEdit(posts, {Customers, a}, {Suppliers, p}, at("2026-01-06 10:00:00"), QVariant());
    TEdRecordPost::Post(posts);
    EXPECT_EQ(customer(a).AsInteger("ContactCount"), 1);
    const TClientDataSet provider = query("select * from s_provider where ID = :P0", {p});
    // The customer drops from 2 to 1 and the supplier rises from 1 to 2. The supplier's last
    // contact goes from 2025-12-01 to 2026-01-06, while its first contact, already set, stays.
    EXPECT_EQ(provider.AsInteger("ContactCount"), 2);
    EXPECT_EQ(dateText(provider, "LastContactDate"), "2026-01-06 10:00:00");
    EXPECT_EQ(dateText(provider, "FirstContactDate"), "2025-12-01 10:00:00");

    // Edited on the same record: an earlier start leaves the last contact, a later one moves it.
    for (const auto &[start, last] : {std::pair{"2026-01-01 00:00:00", "2026-01-06 10:00:00"},
                                      std::pair{"2026-02-01 00:00:00", "2026-02-01 00:00:00"}}) {
        // Old and new target are the same here, so the count must stay at 2. No new StartDate is
        // queued for the activity row, so the 2026-02-01 expected in the second pass comes from
        // the start argument.
        TActivityContacts(QStringLiteral("s_activitynote"))
            .QueueEdit(posts, {Suppliers, p}, {Suppliers, p}, at(start), at("2026-05-01 00:00:00"));
        TEdRecordPost::Post(posts);
        const TClientDataSet row = query("select * from s_provider where ID = :P0", {p});
        EXPECT_EQ(dateText(row, "LastContactDate"), last) << start;
        EXPECT_EQ(dateText(row, "NextTouchTime"), "2026-05-01 00:00:00");
        EXPECT_EQ(row.AsInteger("ContactCount"), 2);
    }
}

// A ticked phrase is appended with a line break unless the text already contains it. An unticked
// one is cut out wherever it occurs, even inside a longer line, in every occurrence and regardless
// of case. The rest of the text stays, so the line break after a removed phrase remains.
TEST(ActivityPhrases, TickedPhrasesAreAddedOnceAndUntickedOnesRemoved)
{
    const struct {
        const char *before;
        QList<QPair<QString, bool>> phrases;
        const char *after;
    } cases[] = {
        {"", {{QStringLiteral("已报价"), true}}, "已报价\n"},
        {"已报价\n", {{QStringLiteral("已报价"), true}}, "已报价\n"},
        {"客户已报价\n", {{QStringLiteral("已报价"), false}}, "客户\n"},
        {"Sent MAIL; sent mail", {{QStringLiteral("sent mail"), false}}, "; "},
        {"a", {{QStringLiteral("x"), true}, {QStringLiteral("y"), true}}, "ax\ny\n"},
    };
    // In the last case nothing is put between the existing text and the first phrase: "a" with x
    // and y ticked gives "ax", a line break, "y" and a line break.
    for (const auto &c : cases)
        EXPECT_EQ(ApplyPhrases(QString::fromUtf8(c.before), c.phrases), QString::fromUtf8(c.after)) << c.before;
}

TEST_P(Records, UnitChainsGrowFromTheBaseUnitAndAreStoredWithTheGoods)
{
    const QString g = newRecord("s_goods", QStringLiteral("签字笔"));
    TGoodsUnits units(g);
    // Naming the base unit of an empty list creates entry 0, which is both the root of the chains
    // and the default unit.
    units.SetBaseUnitName(QStringLiteral("个"));
    ASSERT_EQ(units.Count(), 1);
    EXPECT_EQ(units.At(0).BaseUnitName, QStringLiteral("(无)"));
    EXPECT_TRUE(units.At(0).DefaultUnit);
    EXPECT_TRUE(units.At(0).IsRootBase);
    ASSERT_EQ(units.Check(QStringLiteral("盒"), 0, 12), QString());
    // Append returns the index of the new unit, and that index serves as the base for the next
    // link of the chain. Check runs first with the same arguments and answers with an empty string
    // when the unit is acceptable.
    const int box = units.Append(QStringLiteral("盒"), 0, 12);
    ASSERT_EQ(units.Check(QStringLiteral("箱"), box, 10), QString());
    const int crate = units.Append(QStringLiteral("箱"), box, 10);
    EXPECT_EQ(units.At(box).RootBaseNumber, 12);
    // RootBaseNumber multiplies along the chain: a box holds 12 base units and a crate 10 boxes,
    // so a crate is 10 x 12 = 120. PriceOf scales the base unit price by it: 2.5 x 120 = 300.00
    // for the crate and 2.5 x 12 = 30.00 for the box.
    EXPECT_EQ(units.At(crate).RootBaseNumber, 120);
    EXPECT_EQ(units.At(crate).PriceOf(TCurrency::FromString("2.5")).ToString(2), "300.00");
    EXPECT_EQ(units.At(box).PriceOf(TCurrency::FromString("2.5")).ToString(2), "30.00");
    // Renaming the base unit renames it where units are defined on it.
    units.SetBaseUnitName(QStringLiteral("支"));
    EXPECT_EQ(units.At(box).BaseUnitName, QStringLiteral("支"));
    units.SetDefault(box);

    TNUDInfoList posts;
    units.QueuePosts(posts);
    TEdRecordPost::Post(posts);
    // Called only once Post has returned. If Post throws, this line is not reached.
    units.MarkStored();
    TGoodsUnits stored;
    // A separate object reads the units back, so the checks below see what the database holds and
    // not what is left in memory. The order base, box, crate must survive, since the default is
    // checked by its index.
    stored.Load(g);
    ASSERT_EQ(stored.Count(), 3);
    EXPECT_EQ(stored.At(0).Name, QStringLiteral("支"));
    EXPECT_EQ(stored.At(1).Name, QStringLiteral("盒"));
    EXPECT_EQ(stored.At(2).RootBaseNumber, 120);
    EXPECT_EQ(stored.At(2).BaseUnitName, QStringLiteral("盒"));
    EXPECT_EQ(stored.DefaultIndex(), 1);

    // A box of 6 makes the crate 60, however far down the chain goes; only what changed is written.
    const int storedBox = stored.IndexOf(units.At(box).ID);
    // The last argument is the index of the unit being edited, so that the unit is not compared
    // with itself.
    ASSERT_EQ(stored.Check(QStringLiteral("小盒"), 0, 6, storedBox), QString());
    stored.Update(storedBox, QStringLiteral("小盒"), 0, 6);
    stored.QueuePosts(posts);
    TEdRecordPost::Post(posts);
    // The crate was not edited itself, yet its row must follow the box: 10 x 6 = 60, with the
    // box's new name as its base.
    const TClientDataSet crateRow =
        query("select * from s_goods_unititem where ID = :P0", {units.At(crate).ID});
    EXPECT_EQ(crateRow.AsInteger("RootBaseNumber"), 60);
    EXPECT_EQ(crateRow.AsString("BaseUnitName"), QStringLiteral("小盒"));
    // Still three rows, so the second save changed the existing ones and inserted no copies.
    EXPECT_EQ(query("select count(*) as N from s_goods_unititem where GoodsId = :P0", {g}).AsInteger("N"), 3);
}

TEST(GoodsUnitChecks, NamesAreUniqueAndAUnitIsNeverDefinedOnItself)
{
    // These checks work on the list in memory, so the goods ID is just a placeholder and no
    // session is needed.
    TGoodsUnits units(QStringLiteral("{G}"));
    units.SetBaseUnitName(QStringLiteral("个"));
    const int box = units.Append(QStringLiteral("盒"), 0, 12);
    const int crate = units.Append(QStringLiteral("箱"), box, 10);
    // base and edit are indexes into the list: base is the unit being defined on, and edit is the
    // unit being changed, or -1 for a new one. An empty refusal means the unit is accepted.
    const struct {
        const char *name;
        int base;
        qint64 number;
        int edit;
        const char *refusal;
    } cases[] = {
        {"", 0, 1, -1, "名称不能为空"},
        {"包", -1, 1, -1, "基础单位不能为空"},
        {"包", 0, 0, -1, "换算数量不能小于１"},
        {"盒", 0, 2, -1, "单位名称已存在，请重新输入名称"},
        {" 盒 ", 0, 2, -1, "单位名称已存在，请重新输入名称"},
        {"盒", 0, 24, box, ""},                       // editing without a new name
        {"箱", 0, 24, box, "单位名称已存在，请重新输入名称"}, // renamed to another unit's name
        {"盒", box, 2, box, "基础单位不能为本单位或其下级单位"},
        {"盒", crate, 2, box, "基础单位不能为本单位或其下级单位"},
        {"个", 0, 2, 0, "基本计量单位请在商品基本信息中修改"},
        {"托", crate, 100000000, -1, "换算数量过大"},
        {"托", crate, 100, -1, ""},
    };
    // Names are compared without surrounding blanks. The box cannot be based on the crate, because
    // the crate is itself defined on the box and the chain would close into a loop. A crate is 120
    // base units, so 100000000 crates would make 12,000,000,000, which no 32-bit integer holds,
    // while 100 crates make 12,000 and pass.
    for (const auto &c : cases)
        EXPECT_EQ(units.Check(QString::fromUtf8(c.name), c.base, c.number, c.edit), QString::fromUtf8(c.refusal))
            << c.name << " " << c.edit;
}

TEST(GoodsPictureChecks, PicturesUpTo15000KiBWithAPictureNamePass)
{
    QTemporaryDir dir;
    QImage image(4, 4, QImage::Format_RGB32);
    // A QImage starts with uninitialised pixels, so it is filled before being encoded.
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    image.save(&buffer, "PNG");
    // Writes a real PNG and pads it with zero bytes to the exact size wanted, so the size can be
    // tested without a huge image. The size must not be below that of the PNG. The file is closed
    // and flushed when f goes out of scope, before the path is used.
    const auto file = [&](const QString &name, qint64 size) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(png);
        f.write(QByteArray(size - png.size(), '\0'));
        return path;
    };
    EXPECT_EQ(TGoodsPicture::Refusal(file("ok.png", 15000LL * 1024)), QString());
    // The limit counts whole KiB: 15000 x 1024 + 1023 bytes still divides down to 15000 and
    // passes, while 15001 x 1024 is refused.
    EXPECT_EQ(TGoodsPicture::Refusal(file("ok2.png", 15000LL * 1024 + 1023)), QString());
    EXPECT_EQ(TGoodsPicture::Refusal(file("big.png", 15001LL * 1024)), QStringLiteral("上传图片不能大于15M"));
    // The content is a valid PNG, so it is the extension that gets this file refused. A missing
    // file gets the same message.
    EXPECT_EQ(TGoodsPicture::Refusal(file("pic.exe", 2048)), QStringLiteral("更换图片错误"));
    EXPECT_EQ(TGoodsPicture::Refusal(dir.filePath("missing.png")), QStringLiteral("更换图片错误"));
    // Only the name is judged here and no such files exist. The extension counts in either case,
    // and a name with a path in it is refused even when it ends like a picture.
    for (const auto &[name, ok] : {std::pair{"a.jpg", true}, std::pair{"A.JPEG", true}, std::pair{"b.gif", true},
                                   std::pair{"../a.jpg", false}, std::pair{"a/b.png", false},
                                   std::pair{"run.sh", false}, std::pair{"", false}, std::pair{"..", false}})
        EXPECT_EQ(TGoodsPicture::IsPictureName(QString::fromUtf8(name)), ok) << name;
}

TEST_P(Records, TheOldPictureGoesOnlyAfterTheGoodsNamesTheNewOne)
{
    TDocStore store;
    store.Open(GetParam());
    // A skip or fatal failure raised inside Open returns only from Open, so the test has to ask
    // for it and leave by itself.
    if (IsSkipped() || HasFatalFailure())
        return;
    QTemporaryDir dir;
    // QImage::save picks the format from the file extension, so the name passed in decides what is
    // written.
    const auto picture = [&](const QString &name, Qt::GlobalColor color) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(color);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    };
    QString oldId;
    int size = 0;
    ASSERT_TRUE(AddDocument(picture("old.png", Qt::red), oldId, size, false));
    const auto docs = [](const QString &id) {
        return query("select count(*) as N from s_doc where ID = :P0", {id}).AsInteger("N");
    };
    // Declared outside the block because the picture object is destroyed at its end, and the
    // document is checked again after that.
    QString newId;
    {
        TGoodsPicture p(oldId, QStringLiteral("old.png"));
        p.Choose(picture("new.png", Qt::blue));
        EXPECT_EQ(p.Name(), QStringLiteral("new.png"));
        ASSERT_TRUE(p.Store());
        ASSERT_TRUE(p.Store()); // a second try of the same save stores nothing more
        newId = p.Guid();
        // Between Store and Committed both documents exist. If the save of the goods fails in
        // between, the goods still names a picture that is there. Only Committed removes the old
        // one.
        EXPECT_EQ(docs(oldId), 1);
        EXPECT_EQ(docs(newId), 1);
        p.Committed();
        EXPECT_EQ(docs(oldId), 0);
        EXPECT_FALSE(p.FetchStored().isEmpty());
    }
    // Destroying the object after Committed must leave the new document alone.
    EXPECT_EQ(docs(newId), 1);
    // A picture stored for a save that never happened does not stay behind.
    QString abandoned;
    {
        TGoodsPicture p(newId, QStringLiteral("new.png"));
        p.Choose(picture("third.png", Qt::green));
        ASSERT_TRUE(p.Store());
        // The ID is copied out while the object still lives. The block then ends without
        // Committed, and that is what makes the object take its stored document back.
        abandoned = p.Guid();
        EXPECT_EQ(docs(abandoned), 1);
    }
    EXPECT_EQ(docs(abandoned), 0);
    // Giving up the third picture must not touch the one the goods still uses.
    EXPECT_EQ(docs(newId), 1);
}

TEST_P(Records, AWarehouseMoveRewritesItsSubtreeAndIsRefusedBelowItself)
{
    const QString main = TStorageRecord::MainStorageId;
    // Made through the rules as the editor saves them.
    const auto create = [&](const QString &parent, const QString &name) {
        // An empty ID with a parent stands for a new warehouse. The record supplies the ID itself,
        // which is read from r.ID for the insert and for the caller.
        TStorageRecord r(QString(), parent);
        TParameList values(QStringLiteral("s_storage"));
        TNUDInfoList posts;
        // PrepareSave fills the tree columns into values and queues its own follow-up statements
        // in posts. The row's own statement is then put at index 0 so that it runs ahead of them.
        r.PrepareSave(values, posts);
        values.Add(QStringLiteral("Name"), name);
        auto *insert = new TNewInfoBase(QStringLiteral("s_storage"));
        insert->SetName(r.ID);
        insert->InsertValues().Assign(values);
        posts.Insert(0, insert);
        TEdRecordPost::Post(posts);
        return r.ID;
    };
    const QString a = create(main, QStringLiteral("东区"));
    const QString a1 = create(a, QStringLiteral("东区一库"));
    const QString a11 = create(a1, QStringLiteral("东区一库甲架"));
    const QString b = create(main, QStringLiteral("西区"));
    const auto row = [](const QString &id) { return query("select * from s_storage where ID = :P0", {id}); };
    // ParentNo is the path of IDs from the main warehouse down to the row itself, each followed by
    // a comma. TreeLevel counts the steps below the main warehouse, so a is 1, a1 is 2 and a11 is
    // 3.
    EXPECT_EQ(row(a11).AsString("ParentNo"), main + "," + a + "," + a1 + "," + a11 + ",");
    EXPECT_EQ(row(a11).AsInteger("TreeLevel"), 3);

    TStorageRecord moving(a);
    // A warehouse may go neither below itself nor below one of its descendants, as either would
    // cut the subtree off from the root in a loop. SetParent reports this by returning false.
    EXPECT_FALSE(moving.SetParent(a));
    EXPECT_FALSE(moving.SetParent(a11));
    EXPECT_TRUE(moving.SetParent(b));
    TParameList values(QStringLiteral("s_storage"));
    TNUDInfoList posts;
    moving.PrepareSave(values, posts);
    auto *update = new TUpdateInfoBase(QStringLiteral("s_storage"));
    update->UpdateValues().Assign(values);
    update->UpdateValues().Add(QStringLiteral("Name"), QStringLiteral("东区(迁)"));
    update->Where().Filters().AddStrItem(QStringLiteral("ID"), FilterOp::StrEqual, a, FilterRel::And);
    posts.Insert(0, update);
    TEdRecordPost::Post(posts);
    EXPECT_EQ(row(a).AsString("ParentID"), b);
    EXPECT_EQ(row(a).AsString("ParentNo"), main + "," + b + "," + a + ",");
    EXPECT_EQ(row(a).AsInteger("TreeLevel"), 2);
    // Moving a below b puts b into the path of every row in the subtree and adds one level: a goes
    // from 1 to 2 and a11 from 3 to 4. The path of b, which only receives the subtree, stays as it
    // was.
    EXPECT_EQ(row(a11).AsString("ParentNo"), main + "," + b + "," + a + "," + a1 + "," + a11 + ",");
    EXPECT_EQ(row(a11).AsInteger("TreeLevel"), 4);
    EXPECT_EQ(row(b).AsString("ParentNo"), main + "," + b + ",");

    // A stale editor whose subtree moved meanwhile writes nothing.
    TStorageRecord stale(a1);
    EXPECT_TRUE(stale.SetParent(main));
    stale.PrepareSave(values, posts);
    // Changes the path of a11 after the editor has prepared its save, so the row no longer matches
    // what that save was based on. The count of 1 makes sure the conflict really exists before the
    // throw is expected.
    ASSERT_EQ(execSql("update s_storage set ParentNo = :P0 where ID = :P1", {QStringLiteral("X,"), a11}), 1);
    EXPECT_THROW(TEdRecordPost::Post(posts), TMhRegError);
    EXPECT_EQ(row(a1).AsString("ParentID"), a);
}

TEST(NoticeRules, AReadOnlyNoticeIsReadOnlyForAllButItsOwner)
{
    // The flag alone does not lock a notice: the two IDs must also differ. They are compared
    // without regard to case, so {a} and {A} are the same owner.
    EXPECT_FALSE(NoticeIsReadOnly(false, QStringLiteral("{A}"), QStringLiteral("{B}")));
    EXPECT_TRUE(NoticeIsReadOnly(true, QStringLiteral("{A}"), QStringLiteral("{B}")));
    EXPECT_FALSE(NoticeIsReadOnly(true, QStringLiteral("{a}"), QStringLiteral("{A}")));
}

// Runs each TEST_P case of Records once per engine, with backendName supplying the suffix of the
// test name. The plain TEST cases run once.
INSTANTIATE_TEST_SUITE_P(, Records, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
