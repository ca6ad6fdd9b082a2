// The user editor opened as the departments page opens it and driven as a user drives it, on both engines:
// the user made here logs in with the password given and exactly the rights of the groups ticked.
#include "ISessionServices.h"
#include "TmhCkTreeList.h"
#include "business.h"
#include "formbank.h"
#include "mhGbk.h"
#include "mhModal.h"
#include "tstFormDriver.h"
#include "uGrantLimit.h"
#include "uOpRuleGroup.h"
#include "uOrgRecord.h"
#include "uRuleTree.h"
#include "uCustomerFields.h"
#include "uEdCtrRules.h"
#include "uUserPhoto.h"
#include "uUserRecord.h"
#include "ufrmEdUser.h"
#include "TMdSheet.h"
#include "umhInfo.h"
#include "umhScramble.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QToolButton>

using namespace tstsystem;
using namespace tstform;

namespace
{

// A new department without rights of its own.
QString newDepartment()
{
    // The record is built on a null ID, so this is a new department. The caller gets org.ID only
    // after Save, when the record holds the ID it was stored under.
    TOrgRecord org{QString()};
    org.Caption = QStringLiteral("测试部");
    org.ParentID = TOrgRecord::TopOrgId;
    // A bare MdRule root without modules is what makes the department's own group grant nothing.
    // The rights table in the login test relies on this.
    const QDomDocument none = mhgbk::newXml(QStringLiteral("MdRule"));
    org.Save(&none, TGrantLimit::OfCurrentUser());
    return org.ID;
}

// A group applicable to that department granting customers (23) new and edit.
QString customersGroup(const QString &dept)
{
    // The tree is built from the module list of whoever is logged in, so this must run before the
    // test logs in as somebody else. The read is checked with EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    QDomDocument modules;
    EXPECT_TRUE(mhgbk::readXml(*ag_CurrUsMdStrm(), modules));
    TRuleTree tree;
    // No existing rule is passed in, so the marks set in the loop below are the ones this helper
    // puts into the tree.
    tree.Build(modules, QDomElement());
    // Module 23 gets the operations "1,2", then the walk up Parent greys each ancestor until the
    // null above the root. If no node had number 23 nothing would fail here; the missing rights
    // would show only after the login.
    tree.ForEach([](TRuleNode &n) {
        if (n.MdID() == 23) {
            n.State = rsTicked;
            n.OpIds = QStringLiteral("1,2");
            for (TRuleNode *p = n.Parent; p; p = p->Parent)
                p->State = rsGrey;
        }
    });
    TOpRuleGroup group{QString()};
    group.Name = QStringLiteral("客户组");
    // The department ID goes in with single quotes around it and the name in square brackets.
    group.ApplyDepIds = "'" + dept + "'";
    group.ApplyDepNames = QStringLiteral("[测试部]");
    group.Save(tree.RuleXml(TRuleXmlForm::Group), TGrantLimit::OfCurrentUser());
    return group.ID;
}

} // namespace

// The class adds nothing to TFormTest; it gives these tests a suite name of their own, which the
// instantiation at the end ties to the two engines.
class EdUser : public tstform::TFormTest
{
protected:
};

// The callback given to answer runs while modifyRecord has the editor open, and what it returns
// ends that dialog. Everything typed is therefore checked twice: on the form inside the callback,
// and in the database after modifyRecord returns.
TEST_P(EdUser, AUserMadeInTheEditorLogsInWithHisPasswordAndHisGroupsRights)
{
    const QString dept = newDepartment();
    const QString group = customersGroup(dept);
    // These values preset the department of the new user; the caption on btnOwnerOrg comes from
    // MstRCIDValue. They are passed by address, so they must live until modifyRecord returns.
    TParameList values;
    values.Add(QStringLiteral("MstRCID"), dept);
    values.Add(QStringLiteral("MstRCIDValue"), QStringLiteral("测试部"));
    answer([&](QDialog *d) {
        auto *form = qobject_cast<TfrmEdUser *>(d);
        EXPECT_NE(form, nullptr);
        EXPECT_EQ(form->btnOwnerOrg->text(), QStringLiteral("测试部"));
        EXPECT_FALSE(form->actClearPwd->isEnabled());
        typeInto(form->cxedtName, QStringLiteral("赵六"));
        form->PgEdit->setCurrentWidget(form->tabConfig);
        // The login name of the administrator is taken.
        typeInto(form->cxedtLoginName, QStringLiteral("admin"));
        form->chkbxActived->setChecked(true);
        // This save must be refused and leave the editor open, otherwise the steps after it would
        // work on a closed form. The refusal lands in boxes and is compared once the dialog is
        // done.
        form->actSaveAndClose->trigger();
        form->cxedtLoginName->clear();
        typeInto(form->cxedtLoginName, QStringLiteral("zhaoliu"));
        typeInto(form->edtFirstPwd, QStringLiteral("赵六的密码"));
        // The department's own group has no box; the ordinary one is ticked.
        QTreeWidgetItem *top = nullptr, *customers = nullptr;
        // Items are told apart by the group ID in colId. Whatever is not the group made above ends
        // up in top, so the loop counts on one other item being listed; with more, the last would
        // win.
        for (int i = 0; i < form->cklstRule->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = form->cklstRule->topLevelItem(i);
            if (item->text(TfrmEdUser::colId) == group)
                customers = item;
            else
                top = item;
        }
        EXPECT_NE(top, nullptr);
        EXPECT_EQ(TmhCkTreeList::ImageIndex(top), 0);
        EXPECT_NE(customers, nullptr);
        tickBox(form->cklstRule, customers);
        form->actSaveAndClose->trigger();
        return d->result();
    });
    // An empty record ID asks for a new user. The queries below need the stored row, hence ASSERT:
    // a failed save ends the test here.
    ASSERT_TRUE(modifyRecord(TUserRecord::UserSheetId, QString(), &values));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("登录名已存在，请重新输入登录名称！")});
    const TClientDataSet row = query("select * from s_user where LoginName = :P0", {QStringLiteral("zhaoliu")});
    ASSERT_EQ(row.RecordCount(), 1);
    // This shows only that the password is not stored as typed. That the stored form belongs to
    // the right password is proved by the login further down.
    EXPECT_NE(row.AsString("Pwd"), QStringLiteral("赵六的密码"));
    EXPECT_EQ(query("select MdGroupID from s_mdgroup_user where UserID = :P0", {row.AsString("ID")})
                  .AsString("MdGroupID"),
              group);

    // His rights are the group's: his department's own group grants nothing.
    ASSERT_FALSE(ag_Login(QStringLiteral("zhaoliu"), QString()));
    // The login changes the current user, and the rights below are then asked for him. It has to
    // come first, or the table would be checked against the user who ran the editor.
    ASSERT_TRUE(ag_Login(QStringLiteral("zhaoliu"), QStringLiteral("赵六的密码")));
    // 23/1 and 23/2 come from the "1,2" in customersGroup. 23/3 is the same module with an
    // operation not listed, and 21 and 92 are modules that were not ticked, so both ways of
    // granting too much are covered.
    const struct {
        int md, op;
        bool granted;
    } rights[] = {{23, 1, true}, {23, 2, true}, {23, 3, false}, {21, 1, false}, {92, 1, false}};
    for (const auto &r : rights)
        EXPECT_EQ(bs_VerifyOpCtr(r.md, r.op), r.granted) << r.md << "/" << r.op;
}

// Here an existing record is edited: its ID is passed and no preset values. The fields that could
// lock the administrator out, such as active, department and groups, must be disabled.
TEST_P(EdUser, AnActiveUserNeedsALoginNameAndTheAdministratorKeepsHisDepartment)
{
    answer([&](QDialog *d) {
        auto *form = qobject_cast<TfrmEdUser *>(d);
        EXPECT_EQ(form->cxedtName->text(), QStringLiteral("系统管理员"));
        EXPECT_FALSE(form->chkbxActived->isEnabled());
        EXPECT_FALSE(form->btnOwnerOrgButton->isEnabled());
        EXPECT_FALSE(form->cklstRule->isEnabled());
        // The emptied login name must stop the save. Nothing in this test selects a page, so
        // finding tabConfig in front afterwards shows that the refusal brought the user to the
        // field at fault.
        form->cxedtLoginName->clear();
        form->actSaveAndClose->trigger();
        EXPECT_EQ(form->PgEdit->currentWidget(), form->tabConfig);
        // The name is the administrator's own apart from the capital letter. It must not count as
        // taken: the empty name is the one refusal allowed in boxes.
        typeInto(form->cxedtLoginName, QStringLiteral("Admin"));
        typeInto(form->edtMobel, QStringLiteral("13800000000"));
        form->actSaveAndClose->trigger();
        return d->result();
    });
    ASSERT_TRUE(modifyRecord(TUserRecord::UserSheetId, TUserRecord::AdminId, nullptr));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("登录姓名不能为空")});
    const TClientDataSet row = query("select * from s_user where ID = :P0", {TUserRecord::AdminId});
    EXPECT_EQ(row.AsString("Mobel"), QStringLiteral("13800000000"));
    EXPECT_EQ(row.AsString("OwnerOrgID"), TOrgRecord::TopOrgId);
    EXPECT_EQ(row.AsInteger("Actived"), 1);
    EXPECT_EQ(query("select Type from s_log where MstRCID = :P0", {TUserRecord::AdminId}).AsString("Type"),
              QStringLiteral("编辑"));
}

// The open dialog is run three times in the first editor session: cancelled, given a file that is
// too large, then given a good one. A second session replaces the photo, and the file store is
// asked for both the new and the old file.
TEST_P(EdUser, APhotoIsStoredWithTheUserAndReplacesTheOldOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes an 8 by 8 bitmap and, if padTo is given, appends zero bytes until the file has
    // exactly that size. padTo must be larger than the bitmap itself, as the difference is used as
    // a length.
    const auto picture = [&](const char *name, Qt::GlobalColor color, qint64 padTo = 0) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(color);
        EXPECT_TRUE(image.save(path, "BMP"));
        if (padTo > 0) {
            // The file object ends with this block, which flushes and closes it, so the full size
            // is on disk before the path is returned.
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::Append));
            file.write(QByteArray(int(padTo - file.size()), '\0'));
        }
        return path;
    };
    const QString first = picture("first.bmp", Qt::red);
    const QString second = picture("second.bmp", Qt::blue);
    // 15000 KB is still taken, a byte more is not.
    const QString largest = picture("largest.bmp", Qt::green, 15000 * 1024 + 1023);
    // This is 15361024 bytes against 15361023 for the largest one allowed. In whole kilobytes that
    // is 15001 against 15000, so the two files fix the limit to the byte.
    const QString tooLarge = picture("toolarge.bmp", Qt::green, 15001 * 1024);
    EXPECT_EQ(userphoto::Refusal(largest), QString());
    EXPECT_EQ(userphoto::Refusal(tooLarge), QStringLiteral("上传图片不能大于15M"));
    // A file that does not exist gets a different text from one that is too large; an accepted
    // file gives an empty string.
    EXPECT_EQ(userphoto::Refusal(dir.filePath("none.bmp")), QStringLiteral("更换图片错误"));

    // The photo is picked in the form's open dialog; an empty name cancels it.
    QStringList picked{QString(), tooLarge, first};
    // Each open dialog takes the next name off the list, so the list must hold as many names as
    // the photo action is triggered. It is captured by reference, which lets the second session
    // refill it and use the same helper.
    const auto pick = [&](QDialog *d) {
        const QString path = picked.takeFirst();
        if (!path.isEmpty())
            return openFile(d, path);
        d->reject();
        return d->result();
    };
    answer([&](QDialog *d) {
        // The same callback answers the editor and the open dialog that the editor raises from
        // within. The open dialog must be sorted out first, since the cast to TfrmEdUser would
        // give null for it.
        if (qobject_cast<QFileDialog *>(d))
            return pick(d);
        auto *form = qobject_cast<TfrmEdUser *>(d);
        // Whether actShowImg is enabled tells if the form holds a photo. It must stay disabled
        // after the cancel and after the refusal, and turn on only with the third pick.
        EXPECT_FALSE(form->actShowImg->isEnabled());
        form->actUpdateImg->trigger();
        EXPECT_FALSE(form->actShowImg->isEnabled()) << "cancelled";
        EXPECT_TRUE(boxes.isEmpty());
        form->actUpdateImg->trigger();
        EXPECT_FALSE(form->actShowImg->isEnabled());
        form->actUpdateImg->trigger();
        EXPECT_TRUE(form->actShowImg->isEnabled());
        form->actSaveAndClose->trigger();
        return d->result();
    });
    if (GetParam() == TBackend::Maria) {
        // A server's own session has no file store: the photo cannot be stored, so the record is not saved.
        EXPECT_FALSE(modifyRecord(TUserRecord::UserSheetId, TUserRecord::AdminId, nullptr));
        EXPECT_EQ(boxes, (QStringList{QStringLiteral("上传图片不能大于15M"), QStringLiteral("照片保存失败")}));
        // The column is still empty, so the failed photo left no reference to a file behind in the
        // record.
        EXPECT_EQ(query("select ImgFileGuid from s_user where ID = :P0", {TUserRecord::AdminId}).AsString("ImgFileGuid"),
                  QString());
        return;
    }
    ASSERT_TRUE(modifyRecord(TUserRecord::UserSheetId, TUserRecord::AdminId, nullptr));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("上传图片不能大于15M")});
    TClientDataSet row = query("select ImgFileGuid,ImgFileName from s_user where ID = :P0", {TUserRecord::AdminId});
    // Kept to the end of the test: ImgFileGuid is what Fetch finds the file by, while ImgFileName
    // holds the name the user's file had.
    const QString firstName = row.AsString("ImgFileGuid");
    EXPECT_FALSE(firstName.isEmpty());
    EXPECT_EQ(row.AsString("ImgFileName"), QStringLiteral("first.bmp"));
    EXPECT_FALSE(userphoto::Fetch(firstName, QStringLiteral("first.bmp")).isEmpty());

    picked = {second};
    answer([&](QDialog *d) {
        if (qobject_cast<QFileDialog *>(d))
            return pick(d);
        auto *form = qobject_cast<TfrmEdUser *>(d);
        // The stored photo is shown again.
        EXPECT_TRUE(form->actShowImg->isEnabled());
        form->actUpdateImg->trigger();
        form->actSaveAndClose->trigger();
        return d->result();
    });
    ASSERT_TRUE(modifyRecord(TUserRecord::UserSheetId, TUserRecord::AdminId, nullptr));
    row = query("select ImgFileGuid,ImgFileName from s_user where ID = :P0", {TUserRecord::AdminId});
    // The replacement is stored under a new name instead of over the old file. That is why the
    // last check asks for the old name and expects nothing: the file it replaced must be gone.
    EXPECT_NE(row.AsString("ImgFileGuid"), firstName);
    EXPECT_EQ(row.AsString("ImgFileName"), QStringLiteral("second.bmp"));
    EXPECT_FALSE(userphoto::Fetch(row.AsString("ImgFileGuid"), QStringLiteral("second.bmp")).isEmpty());
    EXPECT_TRUE(userphoto::Fetch(firstName, QStringLiteral("first.bmp")).isEmpty());
}

TEST_P(EdUser, CustomerFieldSettingsHoldTheRestrictedTextFieldsOfDesignedPages)
{
    // The sheet below is a plain pointer obtained from the cache, so the shared pointer is held
    // for the whole test.
    const std::shared_ptr<IAppCache> cache = SessionServices()->AppCache();
    const TMdSheet *sheet = cache->GetMdSheet(CustomerMdSheetID, false);
    ASSERT_NE(sheet, nullptr);
    QDomDocument layout;
    cache->GetEdFrmXml(CustomerMdSheetID, false, layout);
    // The third argument is the user's stored restrictions. An empty document gives rows with no
    // flags; the last check makes the same call with the saved document.
    const std::vector<TCustomerFieldRow> rows = CustomerFieldRows(*sheet, layout, QDomDocument());
    // At least one page and one field are needed, because rows.at(1) is used further down.
    ASSERT_GT(rows.size(), 1u);
    EXPECT_TRUE(rows.front().Page);
    // All rows after the first are checked as fields. The attributes are read from the sheet's own
    // table node, not from the rows, so the selection is tested against its source.
    for (size_t i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE(rows.at(i).FieldName.toStdString());
        const QDomElement field = sheet->MstTbNode.firstChildElement(rows.at(i).FieldName);
        EXPECT_EQ(field.attribute("DBDataType"), QStringLiteral("1"));
        EXPECT_EQ(field.attribute("FtVisible"), QStringLiteral("1"));
    }
    // Nothing restricted: the root alone.
    const QDomDocument none = CustomerFieldXml(rows);
    EXPECT_EQ(none.documentElement().tagName(), QStringLiteral("DtName"));
    EXPECT_EQ(none.documentElement().attribute("MDSheetID"), CustomerMdSheetID);
    EXPECT_TRUE(none.documentElement().firstChildElement().isNull());

    // Hiding a page hides all its fields from the user.
    answer([&](QDialog *d) {
        auto *form = qobject_cast<TfrmEdUser *>(d);
        form->PgEdit->setCurrentWidget(form->tabCustomer);
        // The first top item is the page in rows.front(), and its first child is the field in
        // rows.at(1). The checks on the stored document depend on this match.
        QTreeWidgetItem *page = form->lstMdCustomer->topLevelItem(0);
        EXPECT_NE(page, nullptr);
        // Ticking column 1 of the page must reach the children at once, as the next line reads the
        // child's state. Column 2 is then ticked on the first field alone, so the two flags can be
        // told apart in what is stored.
        page->setCheckState(1, Qt::Checked);
        EXPECT_EQ(page->child(0)->checkState(1), Qt::Checked);
        page->child(0)->setCheckState(2, Qt::Checked);
        form->actSaveAndClose->trigger();
        return d->result();
    });
    ASSERT_TRUE(modifyRecord(TUserRecord::UserSheetId, TUserRecord::AdminId, nullptr));
    QDomDocument stored;
    // The column does not hold plain XML; it has to go through LoadXmlFromScrambled before the
    // rights can be looked up.
    ASSERT_TRUE(LoadXmlFromScrambled(
        query("select CustomerField from s_user where ID = :P0", {TUserRecord::AdminId}).AsString("CustomerField"),
        stored));
    // The first field got Masked through its page and ReadOnly from its own tick.
    const TCustomerFieldRight first =
        CustomerFieldRightOf(stored, CustomerMdSheetID, true, rows.at(1).FieldName);
    EXPECT_TRUE(first.Masked);
    EXPECT_TRUE(first.ReadOnly);
    // The last field is not ticked by its own row unless it is also the first, so its Masked flag
    // shows that the page's tick was stored for the fields below it.
    const TCustomerFieldRight last = CustomerFieldRightOf(stored, CustomerMdSheetID, true, rows.back().FieldName);
    EXPECT_TRUE(last.Masked);
    // Read back into the editor, the flags are there again.
    EXPECT_TRUE(CustomerFieldRows(*sheet, layout, stored).at(1).ReadOnly);
}

// Each test above runs once per engine, and backendName puts the engine into the test's name.
INSTANTIATE_TEST_SUITE_P(, EdUser, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
