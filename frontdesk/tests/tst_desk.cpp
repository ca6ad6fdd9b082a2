// The desk on both engines: shortcuts placed, moved, arranged, saved and opened by type, only the user's
// own; the desk picture picked, drawn and kept in the file store of the stand-alone session.
#include "ISessionServices.h"
#include "mhAppHome.h"
#include "mhImgListView.h"
#include "tstPanelUsers.h"
#include "tstRcPageSession.h"
#include "tstSheets.h"
#include "uDesk.h"
#include "uDeskView.h"
#include "ufrmRegMainPage.h"
#include "umhDocFiles.h"
#include "umhDocRoutines.h"
#include "umhScramble.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <algorithm>

using namespace tstrcpage;
using namespace tstpanel;
using namespace tstsheets;

namespace
{

// Only what a test needs is set: ID, owner and position keep TDeskItem's defaults. The default
// mdId 23 applies to every item type, so a document item also carries a module number unless the
// test passes another.
TDeskItem item(quint8 type, const QString &caption, int mdId = 23, const QString &objId = QString())
{
    TDeskItem d;
    d.ItemType = type;
    d.Caption = caption;
    d.MDID = mdId;
    d.MdSheetID = CustomerSheetGuid;
    d.ObjID = objId;
    return d;
}

// Keeps the order of the list, so comparing the result checks the reading order as well as the
// captions.
QStringList captions(const QList<TDeskItem> &items)
{
    QStringList out;
    for (const TDeskItem &d : items)
        out << d.Caption;
    return out;
}

// GetFileHandler hands the handle back through its second argument. Callers dereference the result
// without a null check, so a test must skip the Maria engine before it calls this.
std::shared_ptr<IFileHandle> store()
{
    std::shared_ptr<IFileHandle> s;
    GetFileHandler(false, s);
    return s;
}

// The QFile closes when it goes out of scope, so the content is on disk before the caller uses the
// returned path. A failed open is recorded with EXPECT_TRUE, since a gtest ASSERT cannot be used
// in a function that returns a value.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return f.fileName();
}

// Reads the picture settings from the current user's row instead of from a TDeskImage, so a check
// shows what was really saved. It also expects exactly one such row.
QDomElement storedImgInfo()
{
    TClientDataSet row = tstsystem::query("select DeskImg from s_user_config where UserID = :P0",
                                          {ag_CurrUser()->ID});
    EXPECT_EQ(row.RecordCount(), 1);
    QDomDocument doc;
    LoadXmlFromScrambled(row.RowValue(0, 0).toString(), doc);
    // QDomDocument copies share one tree, and the static copy keeps that tree alive after the
    // local doc is gone. The next call replaces it, so use each returned element before calling
    // again.
    static QDomDocument kept;
    kept = doc;
    return kept.documentElement().firstChildElement("ImgInfo");
}

} // namespace

// Adds nothing to the base fixture. Its name groups the tests into one suite, which the
// instantiation at the end of the file runs on both engines.
class Desk : public TRcPageSessionTest
{
};

TEST_P(Desk, ShortcutsArePlacedMovedAndSavedForTheirOwnerOnly)
{
    const QString other = addUser("bob", TopOrg);
    TDeskItem customers = item(DeskItemType::Module, "客户资料");
    customers.UserID = other; // the current user's, whatever it says
    InsertDeskItem(&customers);
    EXPECT_EQ(customers.ID.size(), 38);
    TDeskItem folder = item(DeskItemType::Folder, "合同", 7, "{DIR-1}");
    folder.TagValue = 2;
    InsertDeskItem(&folder);
    // A null item is accepted and adds no row: the list read below still holds just the two
    // shortcuts.
    InsertDeskItem(nullptr);
    const QString bobs = newId();
    // Bob's row goes in by plain SQL because InsertDeskItem gives every shortcut to the current
    // user.
    ASSERT_EQ(tstsystem::execSql("insert into s_deskitem (ID, MDID, Caption, ItemType, UserID, Px, Py) values "
                                 "(:P0, 23, 'bob的', 0, :P1, 5, 5)",
                                 {bobs, other}),
              1);

    QList<TDeskItem> desk = ReadDeskItems();
    ASSERT_EQ(captions(desk), (QStringList{"客户资料", "合同"}));
    EXPECT_EQ(desk[0].UserID, ag_CurrUser()->ID);
    EXPECT_EQ(desk[0].Px, 0);
    // The tag went in as the int 2. Comparing it as text leaves open which variant type each
    // engine reads back.
    EXPECT_EQ(desk[1].TagValue.toString(), "2");

    desk[0].Px = 0;
    desk[0].Py = 120;
    desk[0].Caption = "客户";
    SaveDeskItemPosition(desk[0]);
    // The copy still names the current user as owner and only its ID is Bob's. The save must
    // therefore match the stored owner, not what the struct says.
    TDeskItem foreign = desk[1];
    foreign.ID = bobs;
    foreign.Px = 300;
    SaveDeskItemPosition(foreign);
    // True does not mean that a row was removed: Bob's shortcut is still there in the query below.
    EXPECT_TRUE(DeleteDeskItem(bobs));
    desk = ReadDeskItems();
    EXPECT_EQ(desk[0].Caption, "客户");
    EXPECT_EQ(desk[0].Px, 0);
    EXPECT_EQ(desk[0].Py, 120);
    // Queried directly, since ReadDeskItems lists only the current user's shortcuts. Px must still
    // be the 5 it was inserted with, not 300.
    TClientDataSet bob = tstsystem::query("select Px from s_deskitem where ID = :P0", {bobs});
    ASSERT_EQ(bob.RecordCount(), 1) << "another user's shortcut stays";
    EXPECT_EQ(bob.RowValue(0, 0).toInt(), 5);

    EXPECT_TRUE(DeleteDeskItem(desk[1].ID));
    EXPECT_EQ(captions(ReadDeskItems()), (QStringList{"客户"}));
    EXPECT_TRUE(ClearDesk());
    EXPECT_TRUE(ReadDeskItems().isEmpty());
    // Counts the rows of all users, so the 1 left after ClearDesk is Bob's.
    EXPECT_EQ(tstsystem::query("select count(*) from s_deskitem").RowValue(0, 0).toInt(), 1);
}

TEST_P(Desk, ADoubleClickOpensByItemType)
{
    // Stands in for the navigation: modules 23 and 7 can be reached, any other number, such as the
    // 99 below, cannot.
    const auto inNav = [](int mdId) { return mdId == 23 || mdId == 7; };
    TDeskItem folder = item(DeskItemType::Folder, "合同", 7, "{DIR-1}");
    folder.TagValue = "2";
    // A folder opens its module with a filter built from the item: ObjID becomes the filter's name
    // and TagValue its page, so the text "2" gives page 2 and an empty variant page 0.
    const TDeskAction openFolder = DeskItemAction(folder, inNav);
    EXPECT_EQ(openFolder.OpenMdID, 7);
    ASSERT_NE(openFolder.Filter, nullptr);
    EXPECT_EQ(openFolder.Filter->FilterName(), "DirDeskItem");
    EXPECT_EQ(openFolder.Filter->GetName(), "{DIR-1}");
    EXPECT_EQ(openFolder.Filter->PageIndex(), 2);
    folder.TagValue = QVariant();
    EXPECT_EQ(DeskItemAction(folder, inNav).Filter->PageIndex(), 0);
    folder.MDID = 99;
    EXPECT_EQ(DeskItemAction(folder, inNav).OpenMdID, -1);

    // Each case carries module 23, which is in the navigation. Only the Module type opens it; a
    // document sets just the Document flag, and types 2 and 3 do nothing, with -1 meaning no
    // module.
    const struct {
        quint8 Type;
        int OpenMdID;
        bool Document;
    } cases[] = {{DeskItemType::Module, 23, false}, {DeskItemType::Document, -1, true}, {2, -1, false},
                 {3, -1, false}};
    for (const auto &c : cases) {
        const TDeskAction a = DeskItemAction(item(c.Type, "x"), inNav);
        EXPECT_EQ(a.OpenMdID, c.OpenMdID) << int(c.Type);
        EXPECT_EQ(a.Document, c.Document) << int(c.Type);
        EXPECT_EQ(a.Filter, nullptr) << int(c.Type);
    }
}

TEST_P(Desk, ADocumentShortcutOpensItsStoredFileUnderItsCaption)
{
    if (GetParam() == TBackend::Maria)
        GTEST_SKIP() << "the server side has no file store";
    QTemporaryDir dir;
    QString stored;
    int size = 0;
    // PutFile returns the stored file's id in stored, and the shortcut then carries that id as its
    // ObjID.
    ASSERT_TRUE(store()->PutFile(writeFile(dir, "a.txt", "合同内容"), stored, "SysDoc\\", size));
    QStringList opened;
    // The hook takes the place of the document viewer and records the path it would have been
    // given.
    SetDocViewerHook([&](const QString &path) {
        opened << path;
        return true;
    });
    // Only the last part of the caption names the local copy, so both captions must lead to the
    // same file in TempDoc.
    for (const char *caption : {"合同 第2版.txt", "..\\..\\合同 第2版.txt"}) {
        opened.clear();
        EXPECT_TRUE(OpenDeskDocument(item(DeskItemType::Document, QString::fromUtf8(caption), 0, stored)));
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(QDir::cleanPath(opened.first()), QDir::cleanPath(mhhome::homePath("TempDoc/合同 第2版.txt")));
        QFile f(opened.first());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("合同内容"));
    }
    EXPECT_FALSE(OpenDeskDocument(item(DeskItemType::Document, "丢失.txt", 0, "{NONE}")));
    // The hook's lambda refers to the local list opened, so it must not stay installed once that
    // list is gone.
    SetDocViewerHook(nullptr);
}

TEST_P(Desk, AReplacedPictureLeavesTheStoreOnlyOnceTheNewOneIsNamed)
{
    if (GetParam() == TBackend::Maria)
        GTEST_SKIP() << "the server side has no file store";
    QTemporaryDir dir;
    TDeskImage image;
    // With nothing saved yet, loading leaves the XML null and the picture id empty, and the draw
    // type falls back to tile.
    image.Load();
    EXPECT_TRUE(image.DeskImgXml.isNull());
    EXPECT_EQ(image.DrawType, idtTile);
    EXPECT_TRUE(image.DeskImgId.isEmpty());

    image.Replace(writeFile(dir, "海.jpg", "first"));
    const QString first = image.DeskImgId;
    EXPECT_EQ(image.DrawType, idtTile);
    EXPECT_TRUE(store()->Exists(first, "CusDoc\\"));
    EXPECT_EQ(storedImgInfo().attribute("ImgGuid"), first);
    EXPECT_EQ(storedImgInfo().attribute("ImgName"), "海.jpg");

    // A picture that cannot be stored changes nothing.
    EXPECT_THROW(image.Replace(dir.filePath("missing.jpg")), TMhRegError);
    EXPECT_EQ(image.DeskImgId, first);
    EXPECT_TRUE(store()->Exists(first, "CusDoc\\"));

    // Set before the second Replace to show that a new picture keeps the chosen draw type;
    // idtExpand is stored as "3".
    image.SetDrawType(idtExpand);
    image.Replace(writeFile(dir, "山.jpg", "second"));
    const QString second = image.DeskImgId;
    EXPECT_NE(second, first);
    EXPECT_FALSE(store()->Exists(first, "CusDoc\\"));
    EXPECT_TRUE(store()->Exists(second, "CusDoc\\"));
    EXPECT_EQ(storedImgInfo().attribute("ImgDrowType"), "3");

    // A fresh object knows only what was saved, so it stands for the next start of the program.
    TDeskImage next;
    next.Load();
    EXPECT_EQ(next.DeskImgId, second);
    EXPECT_EQ(next.DrawType, idtExpand);
    // With the local copy removed, LocalFile has to fetch the content from the store again.
    QFile::remove(mhhome::homePath("TempDoc/山.jpg"));
    const QString local = next.LocalFile();
    ASSERT_FALSE(local.isEmpty()) << "fetched again from the store";
    QFile copy(local);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("second"));

    // The built-in background gives the picture up.
    next.SetDrawType(idtNone);
    EXPECT_EQ(storedImgInfo().attribute("ImgGuid"), "");
    EXPECT_FALSE(store()->Exists(second, "CusDoc\\"));
    TDeskImage restarted;
    restarted.Load();
    EXPECT_TRUE(restarted.DeskImgId.isEmpty());
    // idtNone does not come back after a reload: without a picture the draw type is tile again, as
    // for a user who never chose one.
    EXPECT_EQ(restarted.DrawType, idtTile);
    EXPECT_TRUE(restarted.LocalFile().isEmpty());
    // All the saves above updated one row for the user instead of adding new ones.
    EXPECT_EQ(tstsystem::query("select count(*) from s_user_config where UserID = :P0", {ag_CurrUser()->ID})
                  .RowValue(0, 0)
                  .toInt(),
              1);
}

namespace
{

// A page that keeps what it is asked to list.
class TStubPage : public TfrmRegMainPage
{
public:
    // Notes the filter's names as text and does not hold on to the pointer, so Applied stays valid
    // after the filter is gone. A null filter would add an empty string.
    void ApplyFilter(TFilterBase *filter) override
    {
        Applied << (filter ? filter->FilterName() + "|" + filter->GetName() : QString());
    }
    QStringList Applied;
};

} // namespace

TEST_P(Desk, TheDeskViewPlacesItsItemsAndOpensThemByType)
{
    TDeskItem module = item(DeskItemType::Module, "客户资料");
    InsertDeskItem(&module);
    TDeskItem folder = item(DeskItemType::Folder, "合同", 7, "{DIR-1}");
    InsertDeskItem(&folder);
    // Copied after InsertDeskItem, which writes the new ID into module; SaveDeskItemPosition needs
    // that ID to find the row.
    TDeskItem placed = module;
    placed.Px = 0;
    placed.Py = 120;
    SaveDeskItemPosition(placed);

    TStubPage page;
    QList<int> opened;
    TDeskView::THost host;
    // Returns the same page for both modules, so page.Applied collects every filter the view hands
    // over. The page is declared before the view and so outlives it.
    host.OpenModule = [&](int mdId) -> TfrmRegMainPage * {
        opened << mdId;
        return &page;
    };
    host.InNavigation = [](int mdId) { return mdId == 23 || mdId == 7; };
    TDeskView view(nullptr, host);
    // The rectangles checked below come from the list's layout, so the view gets a fixed size and
    // is shown before its items are loaded.
    view.resize(600, 400);
    view.show();
    view.LoadDeskItems();
    view.LoadDeskImage();
    ASSERT_EQ(view.lvDesk->count(), 2);
    EXPECT_EQ(view.lvDesk->BackPicture().isNull(), false) << "the built-in background";
    EXPECT_EQ(view.lvDesk->ImgDrowType(), idtTile);
    const QRect first = view.lvDesk->visualItemRect(view.lvDesk->item(0));
    const QRect second = view.lvDesk->visualItemRect(view.lvDesk->item(1));
    EXPECT_EQ(first.top(), 120);
    EXPECT_EQ(first.left(), second.left()) << "Px 0 keeps the view's own left";

    // Moved, stored and read back where it was dropped.
    view.lvDesk->SetItemPos(1, QPoint(300, 40));
    view.SavePositions({view.lvDesk->item(1)});
    const QList<TDeskItem> stored = ReadDeskItems();
    // Px is compared with the left edge the list reports, not with the 300 asked for, while Py
    // must be exactly the 40 given.
    EXPECT_EQ(stored[1].Px, view.lvDesk->visualItemRect(view.lvDesk->item(1)).left());
    EXPECT_EQ(stored[1].Py, 40);

    view.OpenItem(view.lvDesk->item(0));
    view.OpenItem(view.lvDesk->item(1));
    EXPECT_EQ(opened, (QList<int>{23, 7}));
    // Two items were opened but only one filter arrived: the module shortcut opens its page
    // without calling ApplyFilter, not even with null.
    EXPECT_EQ(page.Applied, QStringList{"DirDeskItem|{DIR-1}"});

    // "删除快捷方式" and "清空桌面" (confirmed).
    view.lvDesk->setCurrentItem(view.lvDesk->item(0));
    view.actDelDeskItem->trigger();
    ASSERT_EQ(view.lvDesk->count(), 1);
    EXPECT_EQ(view.lvDesk->item(0)->text(), "合同");
    view.actClearDest->trigger();
    EXPECT_EQ(view.lvDesk->count(), 0);
    EXPECT_TRUE(ReadDeskItems().isEmpty());
}

TEST_P(Desk, ArrangingSortsTheIconsByCaptionDownTheFirstColumnAndStoresWhereTheyStand)
{
    // Inserted out of caption order. QString compares by code unit, which puts 丙 (4E19) before 乙
    // (4E59) and 甲 (7532), so the column must read 丙, 乙, 甲 and not the order of insertion.
    for (const char *caption : {"丙", "甲", "乙"}) {
        TDeskItem d = item(DeskItemType::Module, QString::fromUtf8(caption));
        InsertDeskItem(&d);
    }
    TDeskView view(nullptr, TDeskView::THost{});
    view.resize(600, 400);
    view.show();
    view.LoadDeskItems();
    view.actArrange->trigger();

    QList<TDeskItem> stored = ReadDeskItems();
    std::sort(stored.begin(), stored.end(), [](const TDeskItem &a, const TDeskItem &b) { return a.Caption < b.Caption; });
    ASSERT_EQ(stored.size(), 3);
    for (int i = 0; i < stored.size(); ++i) {
        // Icons are matched to stored rows by caption, so the check does not depend on the list's
        // own row order. value(0) gives null when nothing is found, which the assertion below
        // catches.
        QListWidgetItem *shown = view.lvDesk->findItems(stored.at(i).Caption, Qt::MatchExactly).value(0);
        ASSERT_NE(shown, nullptr);
        const QRect at = view.lvDesk->visualItemRect(shown);
        EXPECT_EQ(QPoint(stored.at(i).Px, stored.at(i).Py), at.topLeft()) << stored.at(i).Caption.toStdString();
        EXPECT_EQ(stored.at(i).Px, stored.first().Px) << "one column";
        if (i > 0) {
            EXPECT_GT(stored.at(i).Py, stored.at(i - 1).Py) << "in caption order";
        }
    }
    // Read back, they stand where they were arranged.
    TDeskView again(nullptr, TDeskView::THost{});
    again.resize(600, 400);
    again.show();
    again.LoadDeskItems();
    for (const TDeskItem &d : stored)
        EXPECT_EQ(again.lvDesk->visualItemRect(again.lvDesk->findItems(d.Caption, Qt::MatchExactly).value(0)).topLeft(),
                  QPoint(d.Px, d.Py));
}

TEST_P(Desk, APickedPictureBecomesTheBackgroundAndItsDrawTypesOpenUp)
{
    if (GetParam() == TBackend::Maria)
        GTEST_SKIP() << "the server side has no file store";
    QTemporaryDir dir;
    const QString picture = dir.filePath("湖.bmp");
    // The size of 40 by 30 is how the checks below recognise this picture; the built-in background
    // has another size.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(picture));
    QString picked;
    TDeskView::THost host;
    // Captures picked by reference: while it is empty the picker counts as cancelled, and
    // assigning a path later changes the answer without rebuilding the view.
    host.PickPicture = [&] { return picked; };
    TDeskView view(nullptr, host);
    view.LoadDeskImage();
    // The entries are enabled or disabled when the menu is about to show, so the signal is emitted
    // by hand before their state is read. The order is centre, tile, stretch.
    const auto drawEntries = [&] {
        emit view.pmDesk->aboutToShow();
        return QList<bool>{view.actCenter->isEnabled(), view.actTile->isEnabled(), view.actStretch->isEnabled()};
    };
    EXPECT_EQ(drawEntries(), (QList<bool>{false, false, false})) << "no picture of his own";

    // Cancelling the picker changes nothing.
    view.actDeskImage->trigger();
    EXPECT_TRUE(view.Image.DeskImgId.isEmpty());
    EXPECT_NE(view.lvDesk->BackPicture().size(), QSize(40, 30));

    picked = picture;
    view.actDeskImage->trigger();
    EXPECT_FALSE(view.Image.DeskImgId.isEmpty());
    EXPECT_EQ(view.lvDesk->BackPicture().size(), QSize(40, 30));
    EXPECT_EQ(storedImgInfo().attribute("ImgName"), "湖.bmp");
    EXPECT_EQ(drawEntries(), (QList<bool>{true, true, true}));
    view.actStretch->trigger();
    EXPECT_EQ(view.lvDesk->ImgDrowType(), idtExpand);
    EXPECT_EQ(storedImgInfo().attribute("ImgDrowType"), "3");

    // Going back to the default also drops the stretch setting, and the draw entries close again
    // because no picture is left.
    view.actDefault->trigger();
    EXPECT_EQ(view.lvDesk->ImgDrowType(), idtTile);
    EXPECT_NE(view.lvDesk->BackPicture().size(), QSize(40, 30));
    EXPECT_EQ(drawEntries(), (QList<bool>{false, false, false}));
}

TEST(DeskPicture, ACentredPictureRoundsHalvesToEven)
{
    EXPECT_EQ(TImgListView::CenteredAt(QSize(101, 100), QSize(100, 97)), QPoint(0, 2));
    EXPECT_EQ(TImgListView::CenteredAt(QSize(103, 100), QSize(100, 95)), QPoint(2, 2));
    // A picture larger than the area gets a negative offset, (50 - 100) / 2 = -25, so it is cut
    // equally on both sides.
    EXPECT_EQ(TImgListView::CenteredAt(QSize(50, 50), QSize(100, 100)), QPoint(-25, -25));
}

// Runs every Desk test once per engine, with engineName supplying the suffix of the test name. The
// DeskPicture test takes no parameter and runs once.
INSTANTIATE_TEST_SUITE_P(Engines, Desk, ::testing::Values(TBackend::Sqlite, TBackend::Maria), engineName);
