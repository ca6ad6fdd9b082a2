// The drop-down option editor, the storage picker and the area picker, opened through their exports as the
// field editors open them, driven through their own buttons, on both engines.
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhCkTreeList.h"
#include "mhModal.h"
#include "tstFormDriver.h"
#include "tstSheets.h"
#include "tstSystemSession.h"
#include "uAreaEditRows.h"
#include "uCustomEdCtrItemPnl.h"
#include "uDllfrmDlgBase.h"
#include "ufrmDrogOption.h"
#include "ufrmEdAreaInfo.h"
#include "ufrmSelAreaInfo.h"
#include "ufrmSelStroage.h"
#include "umhGlobalRoutines.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace tstsystem;
using namespace tstsheets;

namespace
{

using TDrogOptionProc = bool (*)(QObject *, const QString &, const QString &);
using TSelStorageProc = bool (*)(QObject *, QString &, QString &, quint8);
using TSelAreaInfoProc = bool (*)(QObject *, QString &, QString &, QString &);

// Fn cannot be deduced from the arguments, so a caller names one of the three aliases above. The
// text name carries no types, so the alias has to match the parameters of the export it is used
// with.
template <typename Fn> Fn exportOf(const char *name)
{
    void *handle = nullptr;
    return LoadDllProcAs<Fn>("formbank.dll", QString::fromLatin1(name), handle);
}

// Sends a press and a release to the middle of the widget, so focus and the enabled state take
// part as they do under a real mouse.
void click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton);
}

// The offset counts from the left edge of the item at mid-height: an item whose rectangle starts
// at x 20 with its centre at y 30 is hit at (60, 30) by default. A small x offset aims at the
// place where a check box would be.
void clickRow(QTreeWidget *tree, QTreeWidgetItem *item, QPoint offset = QPoint(40, 0))
{
    // Scrolling comes first because visualItemRect is in viewport coordinates, and a row out of
    // view would be missed by the click.
    tree->scrollToItem(item);
    const QRect r = tree->visualItemRect(item);
    // An item view takes its mouse events on the viewport, not on the tree widget itself.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left(), r.center().y()) + offset);
}

// Nothing is scrolled here, so the row has to exist and be in view already.
void clickLine(QListWidget *list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// Renames the current row in place as a user does: the rename button, the new text, Enter.
void renameCurrent(TfrmEdStrItem *dlg, const QString &text)
{
    click(dlg->btnRename);
    // The in-place editor is found through the application's focus, which works only in an active
    // window; SetUserHook sees to that.
    QWidget *editor = QApplication::focusWidget();
    // A failed assertion leaves this helper only, and the dialog script that called it goes on.
    ASSERT_NE(editor, nullptr);
    // Selecting everything first makes the typed text replace the old name instead of being added
    // to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

// Gives the tag of the first column with DBDataType "1" whose FtType is "0" or absent, or an empty
// string when there is none. The tests take their field from here and so do not depend on a fixed
// column name.
QString textField(const TMdSheet &sheet)
{
    for (QDomElement e = sheet.MstTbNode.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.attribute("DBDataType") == "1" && e.attribute("FtType", "0") == "0")
            return e.tagName();
    return QString();
}

// One row of the area lists.
void row(const char *sql, const QVariantList &values)
{
    // The count of affected rows must be exactly one. A failure is reported but ends only this
    // helper, not the test that called it.
    ASSERT_EQ(execSql(QString::fromUtf8(sql), values), 1);
}

// Answers the next dialogs as the user does, in an active window so that the focus follows the clicks.
void SetUserHook(std::function<int(QDialog *)> user)
{
    // The function is copied into the hook because the dialog opens after SetUserHook has
    // returned. What the function itself captures by reference must still be alive then, so the
    // scripts and the export calls stay in one test body.
    SetModalHook([user](QDialog *d) {
        QApplication::setActiveWindow(d);
        // EXPECT is used here and in the scripts because the ASSERT macros need a function that
        // returns void, and these return the dialog's result.
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        return user(d);
    });
}

} // namespace

// Adds nothing to its base; it gives these tests a suite name of their own, which the
// instantiation at the end of the file refers to.
class Pickers : public tstform::TFormTest
{
};

TEST_P(Pickers, DropDownOptionsAreStoredInTheSheetAndTheCache)
{
    std::shared_ptr<IAppCache> cache = SessionServices()->AppCache();
    // This pointer is kept and read again after the dialog, which shows that the export changes
    // the cached sheet in place.
    TMdSheet *sheet = cache->GetMdSheet(Customers, false);
    ASSERT_NE(sheet, nullptr);
    const QString field = textField(*sheet);
    // An empty tag name would make firstChildElement return the first column of the sheet,
    // whatever it is, so the test stops here instead of editing the wrong field.
    ASSERT_FALSE(field.isEmpty());
    SetUserHook([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmDrogOption *>(d);
        EXPECT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("选项设置"));
        // Each new row has to become the current one, since renameCurrent works on the current
        // row.
        for (const char *name : {"A", "B", "C"}) {
            click(dlg->btnNew);
            renameCurrent(dlg, QString::fromLatin1(name));
        }
        // The order is A, B, C. Up on row 0 leaves it so, and Up on row 2 gives A, C, B with C
        // still current. The first Down then brings back A, B, C, and the second finds C at the
        // bottom and changes nothing.
        dlg->tvOption->setCurrentItem(dlg->tvOption->topLevelItem(0));
        click(dlg->btnUP); // the first row goes nowhere
        dlg->tvOption->setCurrentItem(dlg->tvOption->topLevelItem(2));
        click(dlg->btnUP);
        EXPECT_EQ(dlg->Items(), (QStringList{"A", "C", "B"}));
        click(dlg->btnDown);
        click(dlg->btnDown); // the last row goes nowhere
        click(dlg->btnOkBase);
        // The result set by the OK button is handed back as the answer of the modal dialog, so a
        // refused OK would reach the export as a rejection.
        return d->result();
    });
    ASSERT_TRUE(exportOf<TDrogOptionProc>("Pfrm_SmDrogOption")(nullptr, Customers, field));
    EXPECT_EQ(sheet->MstTbNode.firstChildElement(field).attribute("DropDownItems"),
              QStringLiteral("A\nB\nC"));
    // A second sheet object is loaded and compared too, so a change made only to the cached sheet
    // would not be enough.
    const std::unique_ptr<TMdSheet> stored = LoadMdSheet(Customers);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->MstTbNode.firstChildElement(field).attribute("DropDownItems"),
              QStringLiteral("A\nB\nC"));

    // An option a reader would cut apart is refused and the dialog stays open; an empty list stores "".
    SetUserHook([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmDrogOption *>(d);
        click(dlg->btnNew);
        renameCurrent(dlg, QStringLiteral("x,y"));
        click(dlg->btnOkBase);
        // A dialog's result is Rejected from the start, so the result alone cannot tell a refused
        // OK from a closed dialog; that it is not hidden does.
        EXPECT_FALSE(d->isHidden());
        EXPECT_EQ(d->result(), QDialog::Rejected);
        // A, B, C and "x,y" go in four rounds. The first row is chosen again in each round, so the
        // loop does not rely on which row is current after a removal. It ends only if each click
        // really takes a row away.
        while (dlg->tvOption->topLevelItemCount() > 0) {
            dlg->tvOption->setCurrentItem(dlg->tvOption->topLevelItem(0));
            click(dlg->btnRemove);
        }
        click(dlg->btnOkBase);
        return d->result();
    });
    ASSERT_TRUE(exportOf<TDrogOptionProc>("Pfrm_SmDrogOption")(nullptr, Customers, field));
    // The single message comes from the refused "x,y"; the second OK, with an empty list, adds
    // none. The size is asserted before the list is indexed.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("x,y")));
    // QString() compares equal to an empty string, so this holds for an empty attribute as well as
    // for an absent one.
    EXPECT_EQ(LoadMdSheet(Customers)->MstTbNode.firstChildElement(field).attribute("DropDownItems"),
              QString());
}

TEST_P(Pickers, TheOptionButtonOfAFieldEditsItsItems)
{
    TMdSheet *sheet = SessionServices()->AppCache()->GetMdSheet(Customers, false);
    const QString name = textField(*sheet);
    // A QDomElement refers to its node and does not copy it, so the attributes set below change
    // the cached sheet that the panel and the option dialog work on.
    QDomElement field = sheet->MstTbNode.firstChildElement(name);
    field.setAttribute("InputType", QStringLiteral("输入/选项"));
    field.setAttribute("DropDownItems", QStringLiteral("电话"));
    // The form is declared before the panel that is given its address, so it is destroyed after
    // it.
    QWidget form;
    TCustomEdCtrItemPnl panel(&form, true, field, Customers);
    // The cast is not checked at run time: it holds only because this field, with the input type
    // set above, gets a TCtrForStringHd as its handler.
    auto *handler = static_cast<TCtrForStringHd *>(panel.Handler.get());
    ASSERT_TRUE(handler->HasOptionButton()); // the administrator has right 253 of module 205
    SetUserHook([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmDrogOption *>(d);
        click(dlg->btnNew);
        renameCurrent(dlg, QStringLiteral("web"));
        click(dlg->btnOkBase);
        return d->result();
    });
    handler->EditDropDownItems();
    // The editor must show the new list without the panel being built again: 电话 stays at index 0
    // and web follows at index 1.
    auto *combo = qobject_cast<QComboBox *>(panel.GetEditor());
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("web"));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_P(Pickers, WithoutTheOptionRightNothingIsStored)
{
    // The clerk is no super user, and the test grants no right to the account. The row sets no
    // password, and the login below passes an empty one.
    ASSERT_EQ(
        execSql(
            QStringLiteral("insert into s_user (ID, Code, Name, LoginName, Actived, SuperUser, OwnerOrgID) "
                           "values (:P0, 'C1', :P1, 'clerk', 1, 0, :P2)"),
            {QStringLiteral("{0C1E4C00-0000-4000-8000-000000000001}"), QStringLiteral("职员"), TopOrg}),
        1);
    // The login has to come before the export and the panel below, because both decide by the
    // rights of the user who is logged in.
    ASSERT_TRUE(ag_Login(QStringLiteral("clerk"), QString()));
    TMdSheet *sheet = SessionServices()->AppCache()->GetMdSheet(Customers, false);
    const QString name = textField(*sheet);
    // Taken before the attempt, as the value the stored sheet must still have afterwards.
    const QString before = sheet->MstTbNode.firstChildElement(name).attribute("DropDownItems");
    bool shown = false;
    // If the dialog did open, its untouched result would be Rejected and the export could return
    // false as well. The flag is what tells a refusal before the dialog from a cancelled one.
    SetUserHook([&](QDialog *d) {
        shown = true;
        return d->result();
    });
    EXPECT_FALSE(exportOf<TDrogOptionProc>("Pfrm_SmDrogOption")(nullptr, Customers, name));
    EXPECT_FALSE(shown);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("用户没有足够权限使用本功能"));
    EXPECT_EQ(LoadMdSheet(Customers)->MstTbNode.firstChildElement(name).attribute("DropDownItems"), before);

    QDomElement field = sheet->MstTbNode.firstChildElement(name);
    // The same input type gives the administrator an option button in the test before this one, so
    // here only the user makes the difference.
    field.setAttribute("InputType", QStringLiteral("输入/选项"));
    QWidget form;
    TCustomEdCtrItemPnl panel(&form, true, field, Customers);
    EXPECT_FALSE(static_cast<TCtrForStringHd *>(panel.Handler.get())->HasOptionButton());
}

TEST_P(Pickers, TheStoragePickerOffersTheUsersStoragesAndThoseBelowThem)
{
    const QString inside = QStringLiteral("{5A000000-0000-4000-8000-000000000001}");
    const QString outside = QStringLiteral("{5A000000-0000-4000-8000-000000000002}");
    // ParentNo is the path of IDs from the root down to the row itself, each followed by a comma:
    // the main store, then this one. TreeLevel 1 goes with the one parent above it.
    ASSERT_EQ(execSql(QStringLiteral("insert into s_storage (ID, Name, ParentID, ParentNo, TreeLevel) "
                                     "values (:P0, :P1, :P2, :P3, 1)"),
                      {inside, QStringLiteral("东区仓"), MainStore, MainStore + "," + inside + ","}),
              1);
    // A root of its own: no ParentID, a path that holds only its own ID, and level 0.
    ASSERT_EQ(execSql(QStringLiteral("insert into s_storage (ID, Name, ParentNo, TreeLevel) "
                                     "values (:P0, :P1, :P2, 0)"),
                      {outside, QStringLiteral("外协仓"), outside + ","}),
              1);
    // Both rows were inserted by plain SQL, past the cache, so the storages are fetched again
    // before the picker opens.
    SessionServices()->AppCache()->GetStorages(true);

    SetUserHook([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmSelStroage *>(d);
        TmhCkTreeList *tree = dlg->lstStorage;
        // Column 1 holds the ID. The search is recursive because the inner storage sits below its
        // parent, and value(0) gives null instead of failing when nothing matches.
        const auto find = [&](const QString &id) {
            return tree->findItems(id, Qt::MatchExactly | Qt::MatchRecursive, 1).value(0);
        };
        QTreeWidgetItem *in = find(inside), *out = find(outside);
        EXPECT_NE(in, nullptr);
        EXPECT_NE(out, nullptr);
        EXPECT_EQ(TmhCkTreeList::ImageIndex(out), 0); // outside the user's warehouses: no box
        tree->scrollToItem(in);
        // The click goes to the middle of the box itself, and a single one takes the storage to
        // image 2, the ticked state.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->CheckRect(in).center());
        EXPECT_EQ(TmhCkTreeList::ImageIndex(in), 2);
        // Two pixels from the left edge is where a box would be on this row. The answer below
        // holds only the other storage, so the click ticked nothing.
        clickRow(tree, out, QPoint(2, 0));
        click(dlg->btnOkBase);
        return d->result();
    });
    QString ids, names;
    // With 1 as the last argument the picker takes several storages. IDs come back in single
    // quotes and names in square brackets, unlike the bare values of the single choice further
    // down.
    ASSERT_TRUE(exportOf<TSelStorageProc>("Pfrm_SmSelStorage")(nullptr, ids, names, 1));
    EXPECT_EQ(ids, "'" + inside + "'");
    EXPECT_EQ(names, QStringLiteral("[东区仓]"));

    // Single choice: the tree of the department picker (a warehouse under its parent, the hidden ID, ParentNo
    // and TreeLevel, a folder for a warehouse the user may choose, a locked one for the others); a warehouse
    // outside the rights is refused and the dialog stays open.
    SetUserHook([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmSelStroage *>(d);
        TmhCkTreeList *tree = dlg->lstStorage;
        QTreeWidgetItem *in = tree->findItems(inside, Qt::MatchExactly | Qt::MatchRecursive, 1).value(0);
        QTreeWidgetItem *out = tree->findItems(outside, Qt::MatchExactly | Qt::MatchRecursive, 1).value(0);
        // Checked with EXPECT and guarded by the if below, so a missing row is reported without a
        // null pointer being used.
        EXPECT_TRUE(in && in->parent() && in->parent()->text(1) == MainStore);
        EXPECT_TRUE(out && !out->parent());
        if (in && out) {
            EXPECT_EQ((QStringList{in->text(0), in->text(2), in->text(3)}),
                      (QStringList{QStringLiteral("东区仓"), MainStore + "," + inside + ",", "1"}));
            // Without boxes the images mean something else: here 1 is the folder of a storage that
            // may be chosen and 0 the locked one.
            EXPECT_EQ(TmhCkTreeList::ImageIndex(in), 1);
            EXPECT_EQ(TmhCkTreeList::ImageIndex(out), 0);
        }
        clickRow(tree, tree->findItems(outside, Qt::MatchExactly | Qt::MatchRecursive, 1).value(0));
        click(dlg->btnOkBase);
        // Rejected is also the starting value, so this only says that OK did not accept. That the
        // dialog is still open shows when the next row is clicked and accepted.
        EXPECT_EQ(d->result(), QDialog::Rejected);
        clickRow(tree, tree->findItems(inside, Qt::MatchExactly | Qt::MatchRecursive, 1).value(0));
        click(dlg->btnOkBase);
        // The level comes from the chosen row, the 1 inserted above.
        EXPECT_EQ(dlg->TreeLevel, 1);
        return d->result();
    });
    ASSERT_TRUE(exportOf<TSelStorageProc>("Pfrm_SmSelStorage")(nullptr, ids, names, 0));
    EXPECT_EQ(ids, inside);
    EXPECT_EQ(names, QStringLiteral("东区仓"));
    // The one message belongs to the refused storage of the single choice; the click on the same
    // storage in the tree with boxes gave none.
    ASSERT_EQ(boxes.size(), 1);

    // Nothing ticked is an empty answer, and still OK.
    SetUserHook([&](QDialog *d) {
        click(qobject_cast<TfrmSelStroage *>(d)->btnOkBase);
        return d->result();
    });
    // ids and names still hold the storage of the previous call, so the empty values show that the
    // export clears them and does not merely leave them alone.
    ASSERT_TRUE(exportOf<TSelStorageProc>("Pfrm_SmSelStorage")(nullptr, ids, names, 1));
    EXPECT_EQ(ids, QString());
    EXPECT_EQ(names, QString());
}

TEST_P(Pickers, TheAreaPickerReturnsAreaProvinceAndCity)
{
    // 华东 gets two provinces: 江苏 with one city and 浙江 with two. 华北 gets 河北, which has no city. The
    // list counts and row numbers below follow from this.
    row("insert into s_rm_area (ID, Area) values (:P0, :P1)", {"{A1}", QStringLiteral("华东")});
    row("insert into s_rm_area (ID, Area) values (:P0, :P1)", {"{A2}", QStringLiteral("华北")});
    row("insert into s_rm_province (ID, Province, AreaID) values (:P0, :P1, :P2)",
        {"{P1}", QStringLiteral("江苏"), "{A1}"});
    row("insert into s_rm_province (ID, Province, AreaID) values (:P0, :P1, :P2)",
        {"{P2}", QStringLiteral("浙江"), "{A1}"});
    row("insert into s_rm_province (ID, Province, AreaID) values (:P0, :P1, :P2)",
        {"{P3}", QStringLiteral("河北"), "{A2}"});
    row("insert into s_rm_city (ID, City, ProvinceID) values (:P0, :P1, :P2)",
        {"{C1}", QStringLiteral("南京"), "{P1}"});
    row("insert into s_rm_city (ID, City, ProvinceID) values (:P0, :P1, :P2)",
        {"{C2}", QStringLiteral("杭州"), "{P2}"});
    row("insert into s_rm_city (ID, City, ProvinceID) values (:P0, :P1, :P2)",
        {"{C3}", QStringLiteral("宁波"), "{P2}"});

    SetUserHook([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmSelAreaInfo *>(d);
        EXPECT_EQ(dlg->cbbArea->itemText(0), QStringLiteral("全部"));
        EXPECT_EQ(dlg->lstProvince->count(), 3); // "全部" lists every province
        dlg->cbbArea->setFocus();
        QTest::keyClick(dlg->cbbArea, Qt::Key_Down); // 华东
        EXPECT_EQ(dlg->lstProvince->count(), 2);
        // No province was clicked yet, so the first one, 江苏, is current after the area changes and
        // its city is listed.
        EXPECT_EQ(dlg->lstCity->item(0)->text(), QStringLiteral("南京"));
        // Row 1 is 浙江, whose two cities are 杭州 and 宁波; row 1 of those is the 宁波 expected below.
        clickLine(dlg->lstProvince, 1);
        EXPECT_EQ(dlg->lstCity->count(), 2);
        clickLine(dlg->lstCity, 1);
        click(dlg->btnOkBase);
        return d->result();
    });
    QString area, province, city;
    ASSERT_TRUE(exportOf<TSelAreaInfoProc>("Pfrm_SmSelAreaInfo")(nullptr, area, province, city));
    EXPECT_EQ(area, QStringLiteral("华东"));
    EXPECT_EQ(province, QStringLiteral("浙江"));
    EXPECT_EQ(city, QStringLiteral("宁波"));

    // Under "全部" the province brings its own area; a province without cities gives no city.
    SetUserHook([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmSelAreaInfo *>(d);
        // Row 2 of the full list is 河北. Its AreaID {A2} leads to 华北, although the area box was
        // never touched.
        clickLine(dlg->lstProvince, 2);
        click(dlg->btnOkBase);
        return d->result();
    });
    ASSERT_TRUE(exportOf<TSelAreaInfoProc>("Pfrm_SmSelAreaInfo")(nullptr, area, province, city));
    EXPECT_EQ(area, QStringLiteral("华北"));
    EXPECT_EQ(province, QStringLiteral("河北"));
    // city held 宁波 from the call before, so the picker has to clear it when there is none.
    EXPECT_EQ(city, QString());

    // The area field editor: its button opens the picker, the editor shows its part, the form hears of it.
    QDomDocument doc;
    // The node is made by hand and not taken from a sheet. FtType 2 reappears as the handler's
    // AreaKind, and with it the editor shows the province out of the three values picked.
    QDomElement node = doc.createElement("Province");
    node.setAttribute("DBFieldName", "Province");
    node.setAttribute("FtType", "2");
    QWidget form;
    TCustomEdCtrItemPnl panel(&form, false, node, Customers);
    int changes = 0;
    // Area, province and city arrive together from one dialog but must count as one change.
    QObject::connect(&panel, &TCustomEdCtrItemPnl::OnValueChanged, [&] { ++changes; });
    SetUserHook([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmSelAreaInfo *>(d);
        // Only the province is clicked; the first city of 江苏 comes with it, and the handler keeps
        // it in City.
        clickLine(dlg->lstProvince, 0);
        click(dlg->btnOkBase);
        return d->result();
    });
    auto *handler = static_cast<TCtrForAreaInfoHd *>(panel.Handler.get());
    handler->Button()->trigger();
    EXPECT_EQ(panel.GetValue().toString(), QStringLiteral("江苏"));
    EXPECT_EQ(handler->City, QStringLiteral("南京"));
    EXPECT_EQ(handler->AreaKind, 2);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(panel.Modified);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_P(Pickers, TheAreaListsAreEditedFromThePicker)
{
    row("insert into s_rm_area (ID, Area) values (:P0, :P1)", {"{A1}", QStringLiteral("华东")});
    row("insert into s_rm_area (ID, Area) values (:P0, :P1)", {"{A2}", QStringLiteral("西南")});
    row("insert into s_rm_province (ID, Province, AreaID) values (:P0, :P1, :P2)",
        {"{P1}", QStringLiteral("浙江"), "{A1}"});
    row("insert into s_rm_city (ID, City, ProvinceID) values (:P0, :P1, :P2)",
        {"{C1}", QStringLiteral("杭州"), "{P1}"});
    row("insert into s_rm_city (ID, City, ProvinceID) values (:P0, :P1, :P2)",
        {"{C2}", QStringLiteral("宁波"), "{P1}"});
    row("insert into s_rm_city (ID, City, ProvinceID) values (:P0, :P1, :P2)",
        {"{C3}", QStringLiteral("温州"), "{P1}"});
    // Takes the place of the plain message hook because deleting asks a question: Yes is given
    // wherever it is offered and Ok otherwise. The texts are still collected, as the script checks
    // the first one.
    SetMsgBoxHook(
        [this](QWidget *, const QString &, const QString &text, int, QMessageBox::StandardButtons b) {
            boxes << text;
            return int(b.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok);
        });

    // The picker and the editors opened from it share one hook. The picker branch sets step just
    // before a click, and the nested call reads it to know which editor script to play.
    int step = 0;
    SetUserHook([&](QDialog *d) {
        if (auto *editor = qobject_cast<TfrmEdAreaInfo *>(d)) {
            QTableWidget *grid = editor->grdInfo;
            // Holds at each opening: OK stays disabled until something has been changed.
            EXPECT_FALSE(editor->btnOkBase->isEnabled());
            if (step == 1) { // provinces: a new one, given its area from the list
                EXPECT_EQ(editor->windowTitle(), QStringLiteral("编辑省份"));
                click(editor->btnNew);
                QWidget *cell = QApplication::focusWidget();
                EXPECT_NE(cell, nullptr);
                // keyClicks turns characters into keys, and these have none, so the text is
                // delivered as an input method would commit it.
                QInputMethodEvent commit;
                commit.setCommitString(QStringLiteral("四川"));
                QApplication::sendEvent(cell, &commit);
                QTest::keyClick(cell, Qt::Key_Return);
                // The editor already lists 浙江 in row 0, so the new province is row 1; column 1
                // holds its area.
                auto *parent = qobject_cast<QComboBox *>(grid->cellWidget(1, 1));
                EXPECT_NE(parent, nullptr);
                parent->setFocus();
                // The first Down lands on 华东 and the second on 西南, so a new row starts with no
                // area chosen.
                QTest::keyClick(parent, Qt::Key_Down);
                QTest::keyClick(parent, Qt::Key_Down); // 西南
                EXPECT_EQ(parent->currentText(), QStringLiteral("西南"));
                EXPECT_TRUE(editor->btnOkBase->isEnabled());
                click(editor->btnOkBase);
            } else if (step == 2) { // cities: delete one at once, then cancel the rest
                EXPECT_EQ(grid->rowCount(), 3);
                // Row 1 is 宁波, ID {C2}. The final count proves that it is gone from the table.
                grid->setCurrentCell(1, 0);
                click(editor->btnDel);
                EXPECT_EQ(grid->rowCount(), 2);
                click(editor->btnCancelBase);
            } else if (step == 3) { // cities: the first cannot go up, the second takes its place
                // 杭州 {C1} and 温州 {C3} are left. Up on row 0 changes nothing; Up on row 1 puts 温州
                // first, and the current row moves along with it.
                grid->setCurrentCell(0, 0);
                click(editor->btnUP);
                EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("杭州"));
                grid->setCurrentCell(1, 0);
                click(editor->btnUP);
                EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("温州"));
                EXPECT_EQ(grid->currentRow(), 0);
                click(editor->btnOkBase);
            }
            return d->result();
        }
        // The outer call. Each click on an edit button below returns only after its nested editor
        // has closed, so the checks that follow see the lists as they were read again.
        auto *picker = qobject_cast<TfrmSelAreaInfo *>(d);
        picker->cbbArea->setFocus();
        QTest::keyClick(picker->cbbArea, Qt::Key_End); // 西南: no province yet
        EXPECT_EQ(picker->lstProvince->count(), 0);
        // No province is current, so a message appears instead of the editor.
        click(picker->btnEdCity);
        EXPECT_EQ(boxes.value(0), QStringLiteral("请先选择省份"));
        step = 1;
        click(picker->btnEdProvince);
        EXPECT_EQ(picker->lstProvince->count(), 1); // the provinces of 西南, read again
        EXPECT_EQ(picker->lstProvince->item(0)->text(), QStringLiteral("四川"));
        // Home goes back to the entry for all areas, which now lists 浙江 and the new 四川.
        QTest::keyClick(picker->cbbArea, Qt::Key_Home);
        EXPECT_EQ(picker->lstProvince->count(), 2);
        // The row is looked up by name, so the step does not depend on how the two provinces are
        // sorted.
        clickLine(picker->lstProvince,
                  picker->lstProvince->row(
                      picker->lstProvince->findItems(QStringLiteral("浙江"), Qt::MatchExactly).value(0)));
        step = 2;
        click(picker->btnEdCity);
        EXPECT_EQ(picker->lstCity->count(), 2); // the delete stays although the editor was cancelled
        step = 3;
        click(picker->btnEdCity);
        EXPECT_EQ(picker->lstCity->item(0)->text(), QStringLiteral("温州"));
        click(picker->btnCancelBase);
        return d->result();
    });
    QString area, province, city;
    // The picker itself is cancelled, so the export returns false, yet what the editors wrote
    // stays in the tables.
    EXPECT_FALSE(exportOf<TSelAreaInfoProc>("Pfrm_SmSelAreaInfo")(nullptr, area, province, city));
    EXPECT_EQ(step, 3);
    const TClientDataSet sichuan = query(
        QStringLiteral("select AreaID from s_rm_province where Province = :P0"), {QStringLiteral("四川")});
    ASSERT_EQ(sichuan.RecordCount(), 1);
    EXPECT_EQ(sichuan.AsString("AreaID"), QStringLiteral("{A2}"));
    // Moving a city exchanges names between the rows and leaves the IDs in place: {C1} now holds
    // 温州 and {C3} holds 杭州.
    EXPECT_EQ(query(QStringLiteral("select City from s_rm_city where ID = '{C1}'")).AsString("City"),
              QStringLiteral("温州"));
    EXPECT_EQ(query(QStringLiteral("select City from s_rm_city where ID = '{C3}'")).AsString("City"),
              QStringLiteral("杭州"));
    EXPECT_EQ(query(QStringLiteral("select count(*) AS N from s_rm_city where ID = '{C2}'")).AsInteger("N"),
              0);
}

TEST_P(Pickers, AnAreaWithoutANameIsRefusedAndNothingIsWritten)
{
    // Uses the rows behind the editor without a dialog. Kind 0 works on the areas, which have no
    // parent, so both names are left empty.
    TAreaEditRows rows(exec(), 0, QString(), QString());
    rows.Load();
    rows.Add(QStringLiteral("华南"));
    // A name of blanks counts as no name. It comes after a valid row on purpose: with zero rows in
    // the table afterwards, the valid one was not written either.
    rows.Add(QStringLiteral("  "));
    EXPECT_THROW(rows.Save(), TMhRegError);
    EXPECT_EQ(query(QStringLiteral("select count(*) AS N from s_rm_area")).AsInteger("N"), 0);
    // Kind 3 is refused by the constructor, before anything is loaded.
    EXPECT_THROW(TAreaEditRows(exec(), 3, QString(), QString()), TMhRegError);
}

TEST_P(Pickers, ARelatedFieldOpensTheRecordPickerOfItsSheet)
{
    QDomDocument doc;
    // A relation made by hand: MdSheetID names the sheet to pick from, and the two mapping
    // attributes name the fields for the ID and for its display text.
    QDomElement node = doc.createElement("GoodsIDValues");
    node.setAttribute("DBDataType", "29");
    node.setAttribute("MdSheetID", Customers);
    node.setAttribute("RltDtMappingFtName", "GoodsID");
    node.setAttribute("RltDtMappingValuesFtName", "GoodsIDValues");
    QWidget form;
    TRltEdCtrItemPnl panel(&form, false, node, Customers);
    QString title;
    SetUserHook([&](QDialog *d) {
        // The title is checked after the call and starts empty, so a picker that never opened
        // fails the comparison.
        title = d->windowTitle();
        // The base class is enough here, since only the cancel button it owns is needed.
        click(qobject_cast<TDllfrmDlgBase *>(d)->btnCancelBase);
        return d->result();
    });
    panel.PickRelated();
    EXPECT_EQ(title, QStringLiteral("请选择客户"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
    // Cancelling leaves the field untouched, so the panel must not report a change.
    EXPECT_FALSE(panel.Modified);
}

// Each test runs once per engine, with backendName giving the two runs readable names.
INSTANTIATE_TEST_SUITE_P(, Pickers, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
