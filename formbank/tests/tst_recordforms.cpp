// The activity, goods, warehouse and notice editors opened as the record pages open them, through the
// record opener by class name, and driven as a user drives them, on both engines; then the database is read.
#include "IAppCache.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhCurrencyEdit.h"
#include "TmhDateTimeEdit.h"
#include "TmhSpinEdit.h"
#include "business.h"
#include "corehub.h"
#include "mhGbk.h"
#include "mhPassword.h"
#include "tstFormDriver.h"
#include "tstRecords.h"
#include "tstSheets.h"
#include "uCustomEdCtrItemPnl.h"
#include "uEdRecordPost.h"
#include "uGrantLimit.h"
#include "uOrgRecord.h"
#include "uStorageRecord.h"
#include "ufrmEdActivity.h"
#include "ufrmEdGoods.h"
#include "ufrmEdNew.h"
#include "ufrmEdStorage.h"
#include "ufrmEdUnitageItem.h"
#include "ufrmSelStroage.h"
#include "umhScramble.h"

#include <QImage>
#include <QTemporaryDir>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using namespace tstsystem;
using namespace tstform;
using namespace tstrecords;
using namespace tstsheets;

namespace
{

// Clicks the toolbar button of the action, so the save takes the same way as a user's click. It
// reports nothing itself: a refused save shows up as a message in boxes and a form still open,
// which is why callers read d->result() after it.
void save(TfrmCustomEdBase *form)
{
    QTest::mouseClick(form->dxbrTools->widgetForAction(form->actSaveAndClose), Qt::LeftButton);
}

// A check box or radio button toggled from the keyboard (a click in the middle of a wide one hits no button).
void press(QAbstractButton *button)
{
    // The key event is sent straight to the button; Space flips a check box but can only select a
    // radio button, so pressing a radio button already chosen changes nothing.
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
}

// Types into a box and leaves it with Tab, as a user does.
void typeLeaving(QWidget *box, const QString &text)
{
    // Leaving the box matters: the tests read values worked out from the typed one right
    // afterwards, such as an activity's end time, so plain typing without the Tab would not do.
    typeInto(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

// Inserts a warehouse straight into the table and returns its new ID. The parent must already be
// stored, as its path and level are read first: under a parent with path "M," and level 0, a new
// ID X gets the path "M,X," and level 1.
QString addStorage(const QString &parent, const QString &name)
{
    const TClientDataSet p = query("select ParentNo, TreeLevel from s_storage where ID = :P0", {parent});
    const QString id = TEdRecordPost::NewRecordID();
    // EXPECT rather than ASSERT, because an ASSERT can only be used in a function returning void
    // and this one returns the ID.
    EXPECT_EQ(execSql("insert into s_storage (ID, Name, ParentID, ParentNo, TreeLevel) values (:P0, :P1, :P2, :P3, :P4)",
                      {id, name, parent, p.AsString("ParentNo") + id + ",", p.AsInteger("TreeLevel") + 1}),
              1);
    return id;
}

// A provider as the record picker lists it: of its sheet's kind, owned by the user.
int addProvider(const QString &id, const char *code, const QString &name)
{
    // The row takes its identifier from the cached sheet and its owner from the logged-in user, so
    // a login must be in place. The affected row count goes back to the caller, which compares it
    // with 1.
    const TUserInfo &user = SessionServices()->CurrUser();
    return execSql("insert into s_provider (ID, Code, Name, RcIdentifier, OwnerUserID, OwnerOrgID) values "
                   "(:P0, :P1, :P2, :P3, :P4, :P5)",
                   {id, QString::fromLatin1(code), name,
                    SessionServices()->AppCache()->GetMdSheet(Suppliers, false)->GetRcIdentifier(), user.ID,
                    user.OrgID});
}

// Looks the ID up in column 1 at every depth of the tree, not just among the top items. The answer
// is nullptr when no warehouse has that ID.
QTreeWidgetItem *storageItem(TfrmSelStroage *dialog, const QString &id)
{
    return dialog->lstStorage->findItems(id, Qt::MatchExactly | Qt::MatchRecursive, 1).value(0);
}

} // namespace

// Adds nothing to the form fixture. It gives these tests a suite of their own, which the last line
// of the file runs once for each database engine.
class RecordForms : public TFormTest
{
};

// An empty record ID asks for a new record, and init carries what the warehouse page would hand
// over: the parent's ID, path, level and caption. TreeLevel 0 is the parent's level, so the saved
// row must have 1.
TEST_P(RecordForms, AChildWarehouseGetsItsParentsPathAndTheNextLevel)
{
    const QString main = TStorageRecord::MainStorageId;
    TParameList init;
    init.Add(QStringLiteral("ParentID"), main);
    init.Add(QStringLiteral("ParentNo"), main + ",");
    init.Add(QStringLiteral("TreeLevel"), 0);
    init.Add(QStringLiteral("ParentIDValues"), QStringLiteral("总仓库"));
    // The handler is set before modifyRecord, since the form opens inside that call and is driven
    // from here. What the handler returns is the outcome of the dialog: Rejected leaves it without
    // saving, d->result() passes on what the save made of it.
    answer([&](QDialog *d) {
        auto *form = qobject_cast<TfrmEdStorage *>(d);
        EXPECT_NE(form, nullptr);
        if (!form)
            return int(QDialog::Rejected);
        EXPECT_EQ(form->btnEdtParent->text(), QStringLiteral("总仓库"));
        EXPECT_TRUE(form->edtCode->GetValue().toString().startsWith(QStringLiteral("CK")));
        // Saved once with the name still empty. The form has to refuse and stay open, otherwise
        // the typing below would go into a closed dialog.
        save(form);
        typeInto(form->edtName, QStringLiteral("东区仓"));
        typeInto(form->edtPrincipal, QStringLiteral("王五"));
        save(form);
        return d->result();
    });
    ASSERT_TRUE(modifyRecord(Storages, QString(), &init));
    // Exactly one message means the first save was refused for the name and the second went
    // through silently.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("请输入名称")});
    const TClientDataSet row = query("select * from s_storage where Name = :P0", {QStringLiteral("东区仓")});
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(row.AsString("ParentID"), main);
    // The path ends with the warehouse's own ID and a comma: with parent M and new ID X it reads
    // "M,X,".
    EXPECT_EQ(row.AsString("ParentNo"), main + "," + row.AsString("ID") + ",");
    EXPECT_EQ(row.AsInteger("TreeLevel"), 1);
    EXPECT_EQ(row.AsString("Principal"), QStringLiteral("王五"));
    // The save also leaves a log entry, found by the ID of the new warehouse.
    EXPECT_EQ(query("select Type from s_log where MstRCID = :P0", {row.AsString("ID")}).AsString("Type"),
              QStringLiteral("新增"));

    // The built-in warehouse keeps its name and has no parent to choose.
    answer([&](QDialog *d) {
        auto *form = qobject_cast<TfrmEdStorage *>(d);
        EXPECT_FALSE(form->edtName->isEnabled());
        EXPECT_FALSE(form->btnParent->isEnabled());
        return int(QDialog::Rejected);
    });
    // The handler rejected the dialog after looking at it, so the call reports that nothing was
    // modified.
    EXPECT_FALSE(modifyRecord(Storages, main, nullptr));
}

// Builds main > a > a1 and main > b, then moves a under b. The move must rewrite the path and
// level of a1 too, although a1 is not opened for it.
TEST_P(RecordForms, AWarehouseMovesWithItsSubtreeAndNotUnderItself)
{
    const QString main = TStorageRecord::MainStorageId;
    const QString a = addStorage(main, QStringLiteral("东区"));
    const QString a1 = addStorage(a, QStringLiteral("东区一库"));
    const QString b = addStorage(main, QStringLiteral("西区"));
    // The warehouses were inserted by plain SQL, past the cache, so the cached tree is fetched
    // again before the picker has to list them.
    SessionServices()->AppCache()->GetStorages(true);
    // Declared outside the handler because the handler runs anew for each dialog. The first picker
    // sees 0 and takes a1, the second sees 1 and takes b.
    int picks = 0;
    answer([&](QDialog *d) {
        // One handler serves both dialogs: the click on btnParent further down opens the picker
        // while the form's own call is still running, so this branch runs nested inside that
        // click.
        if (auto *picker = qobject_cast<TfrmSelStroage *>(d)) {
            // First a warehouse below the one moved, then another.
            clickRow(picker->lstStorage, storageItem(picker, picks++ == 0 ? a1 : b));
            click(picker->btnOkBase);
            return d->result();
        }
        auto *form = qobject_cast<TfrmEdStorage *>(d);
        EXPECT_NE(form, nullptr);
        if (!form)
            return int(QDialog::Rejected);
        EXPECT_EQ(form->btnEdtParent->text(), QStringLiteral("总仓库"));
        // The click returns after the picker has closed. The choice was a1, which lies below a, so
        // the form warns and the parent shown must still be the old one.
        click(form->btnParent);
        EXPECT_EQ(form->btnEdtParent->text(), QStringLiteral("总仓库"));
        click(form->btnParent);
        // The second pick, b, is outside the moved subtree and is accepted.
        EXPECT_EQ(form->btnEdtParent->text(), QStringLiteral("西区"));
        save(form);
        return d->result();
    });
    ASSERT_TRUE(modifyRecord(Storages, a, nullptr));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("上级仓库不能为自身及下属子仓库")});
    // Queries afresh on each call, so the same lambda shows the state after the move here and
    // after the second save below.
    const auto row = [](const QString &id) { return query("select * from s_storage where ID = :P0", {id}); };
    EXPECT_EQ(row(a).AsString("ParentID"), b);
    EXPECT_EQ(row(a).AsString("ParentNo"), main + "," + b + "," + a + ",");
    EXPECT_EQ(row(a).AsInteger("TreeLevel"), 2);
    // Before the move a1 had the path main,a,a1, and level 2. With b put in between it becomes
    // main,b,a,a1, and level 3.
    EXPECT_EQ(row(a1).AsString("ParentNo"), main + "," + b + "," + a + "," + a1 + ",");
    EXPECT_EQ(row(a1).AsInteger("TreeLevel"), 3);

    // Saved without a move, path and level stay.
    boxes.clear();
    // A plain edit of the telephone number on the moved child. It shows that a save which leaves
    // the parent alone does not work out the path again from something out of date.
    answer([&](QDialog *d) {
        auto *form = qobject_cast<TfrmEdStorage *>(d);
        typeInto(form->edtPhone1, QStringLiteral("010-1234"));
        save(form);
        return d->result();
    });
    ASSERT_TRUE(modifyRecord(Storages, a1, nullptr));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_EQ(row(a1).AsString("Phone1"), QStringLiteral("010-1234"));
    EXPECT_EQ(row(a1).AsString("ParentNo"), main + "," + b + "," + a + "," + a1 + ",");
    EXPECT_EQ(row(a1).AsInteger("TreeLevel"), 3);
}

// Two notices alike in everything but the owner, both with RcReadOnly 1 and RcRule 8. Whatever
// differs between the two forms therefore comes from who owns the notice.
TEST_P(RecordForms, ANoticeMarkedReadOnlyChangesOnlyForItsOwner)
{
    const QString other = TEdRecordPost::NewRecordID();
    const QString theirs = TEdRecordPost::NewRecordID();
    const QString mine = TEdRecordPost::NewRecordID();
    for (const auto &[id, owner] : {std::pair{theirs, other}, std::pair{mine, AdminId}})
        ASSERT_EQ(execSql("insert into s_news (ID, Topic, Remark, RcReadOnly, RcRule, OwnerUserID) values "
                          "(:P0, :P1, :P2, 1, 8, :P3)",
                          {id, QStringLiteral("放假通知"), QStringLiteral("元旦放假三天"), owner}),
                  1);
    answer([&](QDialog *d) {
        auto *form = qobject_cast<TfrmEdNew *>(d);
        EXPECT_NE(form, nullptr);
        if (!form)
            return int(QDialog::Rejected);
        // The stored RcRule 8 appears as the public button, the stored RcReadOnly 1 as the ticked
        // box.
        EXPECT_TRUE(form->rbPublic->isChecked());
        EXPECT_TRUE(form->chkbxReadOnly->isChecked());
        // Both save actions are hidden for a notice of somebody else, and the window title says
        // that it is read only.
        EXPECT_FALSE(form->actSaveAndClose->isVisible());
        EXPECT_FALSE(form->actSave->isVisible());
        EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral("[只读数据]")));
        // Asked to save anyway, it is refused.
        form->actSaveAndClose->trigger();
        // The refused save did not accept the dialog, so the result is still Rejected and
        // modifyRecord below returns false.
        return d->result();
    });
    EXPECT_FALSE(modifyRecord(News, theirs, nullptr));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("只读数据不允许修改")});

    boxes.clear();
    answer([&](QDialog *d) {
        auto *form = qobject_cast<TfrmEdNew *>(d);
        // The same read-only mark does not bind the owner: the save button is there, so the
        // ordinary click in save() works.
        EXPECT_TRUE(form->actSaveAndClose->isVisible());
        press(form->rbDep);
        typeInto(form->edtTopic, QStringLiteral("放假安排"));
        save(form);
        return d->result();
    });
    ASSERT_TRUE(modifyRecord(News, mine, nullptr));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    const TClientDataSet row = query("select * from s_news where ID = :P0", {mine});
    EXPECT_EQ(row.AsString("Topic"), QStringLiteral("放假安排"));
    // The rule went from 8 to 4 with the change from the public to the department button.
    EXPECT_EQ(row.AsInteger("RcRule"), 4);
    EXPECT_EQ(row.AsString("RcLastModifyUserID"), AdminId);
}

// Starts from an empty form, where the department button is the preset. The topic is typed before
// the first save, so the one message expected is about the content.
TEST_P(RecordForms, ANewNoticeBelongsToItsWriterAndNeedsTopicAndContent)
{
    answer([&](QDialog *d) {
        auto *form = qobject_cast<TfrmEdNew *>(d);
        EXPECT_TRUE(form->rbDep->isChecked());
        typeInto(form->edtTopic, QStringLiteral("年会"));
        save(form);
        // Changed from the preset so that the stored rule, 8, proves that the choice was saved and
        // not just the default.
        press(form->rbPublic);
        typeInto(form->cxmRrmark, QStringLiteral("周五晚六点"));
        press(form->chkbxReadOnly);
        save(form);
        return d->result();
    });
    ASSERT_TRUE(modifyRecord(News, QString(), nullptr));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("请输入内容")});
    const TClientDataSet row = query("select * from s_news where Topic = :P0", {QStringLiteral("年会")});
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(row.AsString("Remark"), QStringLiteral("周五晚六点"));
    EXPECT_EQ(row.AsInteger("RcRule"), 8);
    EXPECT_EQ(row.AsInteger("RcReadOnly"), 1);
    // Nobody types the owner or the creator; both are filled in from the logged-in user.
    EXPECT_EQ(row.AsString("OwnerUserID"), AdminId);
    EXPECT_EQ(row.AsString("RcCreateUserId"), AdminId);
}

// The customer starts with one older activity, a planned next contact and no count or contact
// dates. Saving one new activity must bring the customer's row up to date as well.
TEST_P(RecordForms, ANewActivityCountsTheContactsOfItsCustomerInTheSameSave)
{
    const QString c = TEdRecordPost::NewRecordID();
    // ContactCount is left unset on purpose of the later check: a result of 2 can only come from
    // counting the activities, since adding one to an empty count would give 1.
    ASSERT_EQ(execSql("insert into s_customer (ID, Name, NextTouchTime) values (:P0, :P1, :P2)",
                      {c, QStringLiteral("华东电器"), QStringLiteral("2026-06-01 00:00:00")}),
              1);
    ASSERT_EQ(execSql("insert into s_activitynote (ID, MstRcMdSheetID, MstRCID, StartDate) values (:P0, :P1, :P2, :P3)",
                      {TEdRecordPost::NewRecordID(), Customers, c, QStringLiteral("2026-01-02 09:00:00")}),
              1);
    // The user's phrases for the description.
    QDomDocument phrases = mhgbk::newXml(QStringLiteral("Phrase"));
    // Phrases are grouped by field: one element named after the field, here Remark, holding an
    // Item with a Caption for each phrase.
    QDomElement remark = phrases.createElement(QStringLiteral("Remark"));
    for (const char *caption : {"已报价", "需回访"}) {
        QDomElement item = phrases.createElement(QStringLiteral("Item"));
        item.setAttribute(QStringLiteral("Caption"), QString::fromUtf8(caption));
        remark.appendChild(item);
    }
    phrases.documentElement().appendChild(remark);
    // Phrases are kept per user and per sheet, in the scrambled form that SaveXmlToScrambled
    // gives, so the row needs the admin's ID and the activity sheet's ID to be found.
    ASSERT_EQ(execSql("insert into s_user_md_config (ID, UserID, MdSheetID, Phrase) values (:P0, :P1, :P2, :P3)",
                      {TEdRecordPost::NewRecordID(), AdminId, Activities, SaveXmlToScrambled(phrases)}),
              1);
    // Reads the phrases through the cache once after the insert, so that the form does not work
    // with what was cached before the row existed.
    SessionServices()->AppCache()->GetUserPhrase(Activities, true, phrases);

    // What the customer page passes along: which sheet and which record the activity belongs to,
    // each as an ID together with the text to show.
    TParameList init;
    init.Add(QStringLiteral("MstRcMdSheetID"), Customers);
    init.Add(QStringLiteral("MstRcMdSheetIDValues"), QStringLiteral("客户"));
    init.Add(QStringLiteral("MstRCID"), c);
    init.Add(QStringLiteral("MstRCIDValue"), QStringLiteral("华东电器"));
    answer([&](QDialog *d) {
        auto *form = qobject_cast<TfrmEdActivity *>(d);
        EXPECT_NE(form, nullptr);
        if (!form)
            return int(QDialog::Rejected);
        EXPECT_EQ(form->cbbMdRltObj->currentData().toString(), Customers);
        EXPECT_EQ(form->btnObjRc->text(), QStringLiteral("华东电器"));
        EXPECT_EQ(form->btnUserId->text(), SessionServices()->CurrUser().Name);
        EXPECT_EQ(form->lblvAuditState->text(), QStringLiteral("未提交"));
        // Not part of init: the date comes from the customer's own NextTouchTime.
        EXPECT_EQ(form->cxdtNextTouchTime->Value().toDateTime().date(), QDate(2026, 6, 1));
        EXPECT_GE(form->cxmrdtType->count(), 1);
        // The topic is required.
        save(form);
        // The topic is an editable combo box, so the text goes into its line edit.
        typeLeaving(form->cxedtTopic->lineEdit(), QStringLiteral("上门拜访"));
        typeLeaving(form->cxdtStart, QStringLiteral("2026-03-10 09:30:00"));
        // The end follows the start by the duration.
        typeLeaving(form->cxspndtHoure, QStringLiteral("2"));
        // Start 09:30 plus the typed duration of 2 hours gives 11:30, although the end itself was
        // not touched.
        EXPECT_EQ(form->cxdtEnd->Value().toDateTime(), QDateTime(QDate(2026, 3, 10), QTime(11, 30)));
        // Only a date is typed, and it is stored as midnight of that day, as the check of
        // NextTouchTime below shows.
        typeLeaving(form->cxdtNextTouchTime, QStringLiteral("2026-03-20"));
        // A phrase ticked twice is in the description once; an unticked one goes again.
        auto *model = static_cast<QStandardItemModel *>(form->chkCbbphrase->model());
        EXPECT_EQ(model->rowCount(), 2);
        // Each pass opens the list, ticks the first phrase and closes it again. After two passes
        // the text must still hold the phrase once.
        for (int pass = 0; pass < 2; ++pass) {
            form->chkCbbphrase->showPopup();
            model->item(0)->setCheckState(Qt::Checked);
            form->chkCbbphrase->hidePopup();
        }
        // Each phrase is put in with a line break after it.
        EXPECT_EQ(form->cxmRemark->toPlainText(), QStringLiteral("已报价\n"));
        form->chkCbbphrase->showPopup();
        model->item(1)->setCheckState(Qt::Checked);
        form->chkCbbphrase->hidePopup();
        form->chkCbbphrase->showPopup();
        model->item(0)->setCheckState(Qt::Unchecked);
        form->chkCbbphrase->hidePopup();
        // With both ticked the text was the two phrases on two lines. Unticking the first takes
        // out its words but leaves its line break, hence the empty first line.
        EXPECT_EQ(form->cxmRemark->toPlainText(), QStringLiteral("\n需回访\n"));
        save(form);
        return d->result();
    });
    ASSERT_TRUE(modifyRecord(Activities, QString(), &init));
    // One message, from the save tried before the topic was typed; the second save raised none.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("请输入主题")});
    const TClientDataSet activity = query("select * from s_activitynote where Topic = :P0", {QStringLiteral("上门拜访")});
    ASSERT_EQ(activity.RecordCount(), 1);
    EXPECT_EQ(activity.AsString("MstRCID"), c);
    EXPECT_EQ(activity.AsString("PrincipalID"), AdminId);
    EXPECT_EQ(activity.AsInteger("TimeConsume"), 2);
    EXPECT_EQ(dateText(activity, "EndDate"), "2026-03-10 11:30:00");
    EXPECT_TRUE(activity.AsString("Code").startsWith(QStringLiteral("HD")));
    const TClientDataSet row = query("select * from s_customer where ID = :P0", {c});
    // One activity inserted above and one from the form make 2.
    EXPECT_EQ(row.AsInteger("ContactCount"), 2);
    // The customer had no first contact date, and it gets the start of the activity just saved,
    // not the January date of the older row. The last contact gets the same time.
    EXPECT_EQ(dateText(row, "FirstContactDate"), "2026-03-10 09:30:00");
    EXPECT_EQ(dateText(row, "LastContactDate"), "2026-03-10 09:30:00");
    EXPECT_EQ(dateText(row, "NextTouchTime"), "2026-03-20 00:00:00");
    EXPECT_EQ(query("select Type from s_log where MstRCID = :P0", {activity.AsString("ID")}).AsString("Type"),
              QStringLiteral("新增"));

    // Edited with an earlier start the last contact stays; the count is not taken again.
    boxes.clear();
    // Opened by ID this time, so the form must show the stored topic and start before the start is
    // moved back nine days.
    answer([&](QDialog *d) {
        auto *form = qobject_cast<TfrmEdActivity *>(d);
        EXPECT_EQ(form->cxedtTopic->currentText(), QStringLiteral("上门拜访"));
        EXPECT_EQ(form->cxdtStart->Value().toDateTime(), QDateTime(QDate(2026, 3, 10), QTime(9, 30)));
        typeLeaving(form->cxdtStart, QStringLiteral("2026-03-01 09:30:00"));
        save(form);
        return d->result();
    });
    ASSERT_TRUE(modifyRecord(Activities, activity.AsString("ID"), nullptr));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    // The activity itself does take the earlier start.
    EXPECT_EQ(dateText(query("select * from s_activitynote where ID = :P0", {activity.AsString("ID")}), "StartDate"),
              "2026-03-01 09:30:00");
    // The customer's last contact keeps the time written by the first save, because an earlier
    // start must not move it back.
    EXPECT_EQ(dateText(query("select * from s_customer where ID = :P0", {c}), "LastContactDate"),
              "2026-03-10 09:30:00");
}

// The activity belongs to a contact person instead of a customer. The save must go through without
// a message for this kind of record too.
TEST_P(RecordForms, AnActivityOfARecordThatKeepsNoContactsWritesOnlyItself)
{
    const QString l = TEdRecordPost::NewRecordID();
    ASSERT_EQ(execSql("insert into s_linkman (ID, Name) values (:P0, :P1)", {l, QStringLiteral("李四")}), 1);
    TParameList init;
    init.Add(QStringLiteral("MstRcMdSheetID"), Linkmen);
    init.Add(QStringLiteral("MstRCID"), l);
    init.Add(QStringLiteral("MstRCIDValue"), QStringLiteral("李四"));
    answer([&](QDialog *d) {
        auto *form = qobject_cast<TfrmEdActivity *>(d);
        EXPECT_EQ(form->cbbMdRltObj->currentData().toString(), Linkmen);
        typeLeaving(form->cxedtTopic->lineEdit(), QStringLiteral("电话沟通"));
        // An end before the start moves the start back by the duration.
        typeLeaving(form->cxdtStart, QStringLiteral("2026-03-10 09:30:00"));
        typeLeaving(form->cxdtEnd, QStringLiteral("2026-03-10 08:00:00"));
        // No duration was typed, so the form's preset applies. The end of 08:00 less one hour
        // gives a start of 07:00, on the same day.
        EXPECT_EQ(form->cxdtStart->Value().toDateTime(), QDateTime(QDate(2026, 3, 10), QTime(7, 0)));
        save(form);
        return d->result();
    });
    ASSERT_TRUE(modifyRecord(Activities, QString(), &init));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    const TClientDataSet activity = query("select * from s_activitynote where MstRCID = :P0", {l});
    ASSERT_EQ(activity.RecordCount(), 1);
    // The start moved by the form is what gets stored, not the 09:30 that was typed.
    EXPECT_EQ(dateText(activity, "StartDate"), "2026-03-10 07:00:00");
    EXPECT_EQ(dateText(activity, "EndDate"), "2026-03-10 08:00:00");
}

// The customer has two activities and a count of 2, the provider has none. Moving one activity
// across must leave 1 on each side, so both the old and the new owner have to be counted again.
TEST_P(RecordForms, AnActivityMovedToAnotherRecordInItsFormRecountsBoth)
{
    const QString c = TEdRecordPost::NewRecordID();
    const QString p = TEdRecordPost::NewRecordID();
    ASSERT_EQ(execSql("insert into s_customer (ID, Name, ContactCount) values (:P0, :P1, 2)", {c, QStringLiteral("甲公司")}),
              1);
    ASSERT_EQ(addProvider(p, "GYS0001", QStringLiteral("乙供应商")), 1);
    const QString moved = TEdRecordPost::NewRecordID();
    // Two activities with the same data, of which just the first is moved. The ID is bound to Code
    // as well, through the repeated :P0, so the codes differ too.
    for (const QString &id : {moved, TEdRecordPost::NewRecordID()})
        ASSERT_EQ(execSql("insert into s_activitynote (ID, Code, Topic, MstRcMdSheetID, MstRcMdSheetIDValues, MstRCID, "
                          "MstRCIDValue, PrincipalID, PrincipalIDValues, StartDate) values "
                          "(:P0, :P0, :P1, :P2, :P3, :P4, :P5, :P6, :P7, :P8)",
                          {id, QStringLiteral("回访"), Customers, QStringLiteral("客户"), c, QStringLiteral("甲公司"),
                           AdminId, QStringLiteral("管理员"), QStringLiteral("2026-02-01 10:00:00")}),
                  1);
    answer([&](QDialog *d) {
        // The record picker opens from inside the form's branch below, so it is told apart by its
        // type before the form is looked for.
        if (auto *pick = qobject_cast<TfrmSelRltRc *>(d)) {
            EXPECT_TRUE(pickRecord(pick, p));
            return d->result();
        }
        auto *form = qobject_cast<TfrmEdActivity *>(d);
        EXPECT_NE(form, nullptr);
        if (!form)
            return int(QDialog::Rejected);
        EXPECT_EQ(form->btnObjRc->text(), QStringLiteral("甲公司"));
        // Another module clears the record; the provider is then picked.
        form->cbbMdRltObj->setFocus();
        const int provider = form->cbbMdRltObj->findData(Suppliers);
        EXPECT_GE(provider, 0);
        // Steps with the arrow keys, so the form sees the change as a user's choice. The direction
        // follows from the current position, and a key press that moves nothing ends the loop;
        // without that a missing entry would keep it running for ever.
        while (form->cbbMdRltObj->currentIndex() != provider) {
            const int before = form->cbbMdRltObj->currentIndex();
            QTest::keyClick(form->cbbMdRltObj, before < provider ? Qt::Key_Down : Qt::Key_Up);
            if (form->cbbMdRltObj->currentIndex() == before)
                break;
        }
        // A record of the old module means nothing under the new one, so the form must empty the
        // box as soon as the module changes.
        EXPECT_TRUE(form->btnObjRc->text().isEmpty());
        click(form->btnObjRcButton);
        // The picker answers with the sheet's key field.
        EXPECT_EQ(form->btnObjRc->text(), QStringLiteral("GYS0001"));
        save(form);
        return d->result();
    });
    ASSERT_TRUE(modifyRecord(Activities, moved, nullptr));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    const TClientDataSet activity = query("select * from s_activitynote where ID = :P0", {moved});
    EXPECT_EQ(activity.AsString("MstRcMdSheetID"), Suppliers);
    EXPECT_EQ(activity.AsString("MstRCID"), p);
    // The customer, no longer named by the moved activity, drops from 2 to 1.
    EXPECT_EQ(query("select ContactCount from s_customer where ID = :P0", {c}).AsInteger("ContactCount"), 1);
    const TClientDataSet provider = query("select * from s_provider where ID = :P0", {p});
    EXPECT_EQ(provider.AsInteger("ContactCount"), 1);
    // The moved activity is the only one the provider has, so its start is both the first and the
    // last contact.
    EXPECT_EQ(dateText(provider, "FirstContactDate"), "2026-02-01 10:00:00");
    EXPECT_EQ(dateText(provider, "LastContactDate"), "2026-02-01 10:00:00");
}

namespace
{

// Replaces the amount shown instead of adding to it: everything is selected before typing. The
// closing Tab leaves the box, so that prices worked out from the amount are there when the caller
// looks.
void typeMoney(TmhCurrencyEdit *edit, const char *amount)
{
    // A widget gets the keyboard focus only in the active window, and other dialogs may have been
    // open in between.
    QApplication::setActiveWindow(edit->window());
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(amount));
    QTest::keyClick(edit, Qt::Key_Tab);
}

// Fills the unit dialog as a user does: name, base unit by its name, number; then OK.
void fillUnit(TfrmEdUnitageItem *dialog, const QString &name, const QString &base, const char *number)
{
    // The caller looks at the result afterwards: a refused unit leaves the dialog open, so the
    // function can be called again on the same dialog with other values.
    typeInto(dialog->edtName, name);
    dialog->cbbBaseUnit->setFocus();
    // Only steps downwards and stops at the last entry. The base unit must therefore lie at or
    // below the current one; a caller that needs an entry further up first sets the index to -1.
    while (dialog->cbbBaseUnit->currentText() != base &&
           dialog->cbbBaseUnit->currentIndex() < dialog->cbbBaseUnit->count() - 1)
        QTest::keyClick(dialog->cbbBaseUnit, Qt::Key_Down);
    EXPECT_EQ(dialog->cbbBaseUnit->currentText(), base);
    dialog->cxspndtNum->setFocus();
    dialog->cxspndtNum->selectAll();
    QTest::keyClicks(dialog->cxspndtNum, QString::fromLatin1(number));
    click(dialog->btnOkBase);
}

// A cell that has no item reads as an empty string, so a missing cell makes the comparison fail
// instead of crashing the test.
QString cell(QTableWidget *grid, int row, int column)
{
    return grid->item(row, column) ? grid->item(row, column)->text() : QString();
}

// Writes a small picture of one colour and gives the path back, so the call can stand inside a
// list of files. The format follows from the ending of the path, png or jpg.
QString picture(const QString &path, Qt::GlobalColor color)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    EXPECT_TRUE(image.save(path));
    return path;
}

// A picture whose file is Kib KiB long.
QString largePicture(const QString &path, qint64 kib)
{
    // Starts from a real picture and only lengthens the file, so that its size is what gets it
    // refused, not unreadable content.
    picture(path, Qt::green);
    QFile f(path);
    // Opened for reading and writing because opening for writing alone would empty the file first.
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    EXPECT_TRUE(f.resize(kib * 1024));
    return path;
}

} // namespace

// Creates a goods with three units, piece, box and crate, each built on the one before, then edits
// it. Prices and conversion numbers must follow the chain, and the picture in the document store
// must follow the goods.
TEST_P(RecordForms, ANewGoodsIsSavedWithItsUnitChainPricesAndPicture)
{
    // Pictures go to the document store, which has to be open before the form saves one. It is
    // opened for the engine under test.
    TDocStore store;
    store.Open(GetParam());
    // A skip or a fatal failure inside Open only leaves that function, so the test has to ask for
    // it and stop by itself.
    if (IsSkipped() || HasFatalFailure())
        return;
    // Deleted with its files at the end of the test, so it must outlive both forms that pick
    // pictures from it.
    QTemporaryDir dir;
    int unitDialogs = 0;
    // Handed out in this order: the first choice gets the file of 15001 KiB, one above the limit,
    // the second the small one.
    QStringList files{largePicture(dir.filePath("big.png"), 15001), picture(dir.filePath("pen.png"), Qt::blue)};
    answer([&](QDialog *d) {
        if (qobject_cast<QFileDialog *>(d))
            return openFile(d, files.takeFirst());
        if (auto *unit = qobject_cast<TfrmEdUnitageItem *>(d)) {
            // The first dialog defines the box as 12 pieces. The second tries the name of the box
            // again, then defines the crate as 10 boxes.
            switch (unitDialogs++) {
            case 0:
                fillUnit(unit, QStringLiteral("盒"), QStringLiteral("支"), "12");
                break;
            default:
                // A name taken is refused, the dialog stays open.
                fillUnit(unit, QStringLiteral("盒"), QStringLiteral("盒"), "10");
                // Refused, the dialog has not been accepted, and its result still reads Rejected.
                EXPECT_EQ(d->result(), QDialog::Rejected);
                fillUnit(unit, QStringLiteral("箱"), QStringLiteral("盒"), "10");
            }
            return d->result();
        }
        auto *form = qobject_cast<TfrmEdGoods *>(d);
        EXPECT_NE(form, nullptr);
        if (!form)
            return int(QDialog::Rejected);
        EXPECT_FALSE(form->PurchaseMasked());
        typeInto(form->edtName, QStringLiteral("签字笔"));
        // Leaving the box with the basic unit creates the first row of the unit table, the one
        // that has no base unit.
        typeLeaving(form->edtUnitage, QStringLiteral("支"));
        typeMoney(form->crdtStandardRate, "2.5");
        typeMoney(form->crdtPurRate, "1.5");
        form->PgEdit->setCurrentWidget(form->pgTabUnitageItem);
        EXPECT_EQ(form->gridTvUnit->rowCount(), 1);
        EXPECT_EQ(cell(form->gridTvUnit, 0, TfrmEdGoods::GvColBaseUnit), QStringLiteral("(无)"));
        // The call returns after the unit dialog has been answered by the handler above, so each
        // line adds one row.
        form->actNewUnitItem->trigger();
        form->actNewUnitItem->trigger();
        EXPECT_EQ(form->gridTvUnit->rowCount(), 3);
        EXPECT_EQ(cell(form->gridTvUnit, 2, TfrmEdGoods::GvColName), QStringLiteral("箱"));
        // One crate is 10 boxes of 12 pieces, 120 pieces: 2.5 × 120 = 300 for selling and, in the
        // next check, 1.5 × 120 = 180 for buying.
        EXPECT_EQ(cell(form->gridTvUnit, 2, TfrmEdGoods::GvColStandardRate), QStringLiteral("300.00"));
        EXPECT_EQ(cell(form->gridTvUnit, 2, TfrmEdGoods::GvColPuchRate), QStringLiteral("180.00"));
        // A new standard price gives every unit its price.
        form->PgEdit->setCurrentWidget(form->pgTabGoodsPro);
        typeMoney(form->crdtStandardRate, "3");
        // At 3 a piece the box costs 3 × 12 = 36 and the crate 3 × 120 = 360.
        EXPECT_EQ(cell(form->gridTvUnit, 1, TfrmEdGoods::GvColStandardRate), QStringLiteral("36.00"));
        EXPECT_EQ(cell(form->gridTvUnit, 2, TfrmEdGoods::GvColStandardRate), QStringLiteral("360.00"));
        form->PgEdit->setCurrentWidget(form->pgTabUnitageItem);
        // The mouse event goes to the viewport, where a table takes its clicks, at the middle of
        // the cell with the default mark of the box.
        const QRect box = form->gridTvUnit->visualItemRect(form->gridTvUnit->item(1, TfrmEdGoods::GvColDef));
        QTest::mouseClick(form->gridTvUnit->viewport(), Qt::LeftButton, {}, box.center());
        EXPECT_EQ(form->gridTvUnit->item(1, TfrmEdGoods::GvColDef)->checkState(), Qt::Checked);
        EXPECT_EQ(form->gridTvUnit->item(0, TfrmEdGoods::GvColDef)->checkState(), Qt::Unchecked);
        // A picture over 15000 KiB is refused and changes nothing; a double click on the picture picks another.
        form->PgEdit->setCurrentWidget(form->pgTabGoodsPro);
        click(form->dxbrTools->widgetForAction(form->actUpdateImg));
        // The large file was refused, so the goods still has no picture and there is nothing to
        // show.
        EXPECT_FALSE(form->Picture().Changed());
        EXPECT_FALSE(form->actShowImg->isEnabled());
        QTest::mouseDClick(form->img1, Qt::LeftButton);
        EXPECT_EQ(form->Picture().Name(), QStringLiteral("pen.png"));
        EXPECT_TRUE(form->actShowImg->isEnabled());
        save(form);
        return d->result();
    });
    ASSERT_TRUE(modifyRecord(Goods, QString(), nullptr));
    EXPECT_TRUE(files.isEmpty());
    // The order counts as well: the unit with the taken name was tried before the large picture.
    EXPECT_TRUE(boxes == QStringList({QStringLiteral("单位名称已存在，请重新输入名称"),
                                      QStringLiteral("上传图片不能大于15M")}))
        << boxes.join('|').toStdString();
    const TClientDataSet row = query("select * from s_goods where Name = :P0", {QStringLiteral("签字笔")});
    ASSERT_EQ(row.RecordCount(), 1);
    const QString id = row.AsString("ID");
    EXPECT_EQ(row.AsFloat("StorageCount"), 0);
    EXPECT_EQ(row.AsFloat("BookCount"), 0);
    EXPECT_EQ(row.AsString("UnitageName"), QStringLiteral("支"));
    EXPECT_EQ(row.AsString("DefUnitageName"), QStringLiteral("盒"));
    // The box was ticked as default, so the goods row carries its name and how many pieces it
    // holds.
    EXPECT_EQ(row.AsInteger("DefUnitageRootNum"), 12);
    EXPECT_EQ(row.AsCurrency("StandardSellRate").ToString(2), "3.00");
    EXPECT_EQ(row.AsCurrency("StandardPurchRate").ToString(2), "1.50");
    // The code is made from the name: the first letters of the pinyin syllables qian, zi, bi.
    EXPECT_EQ(row.AsString("PYCode"), QStringLiteral("qzb"));
    const TClientDataSet crate = query("select * from s_goods_unititem where GoodsId = :P0 and Name = :P1",
                                       {id, QStringLiteral("箱")});
    // Counted down to the piece, 10 × 12 = 120, while the base unit next to it stays the direct
    // one, the box.
    EXPECT_EQ(crate.AsInteger("RootBaseNumber"), 120);
    EXPECT_EQ(crate.AsString("BaseUnitName"), QStringLiteral("盒"));
    EXPECT_EQ(query("select count(*) as N from s_goods_unititem where GoodsId = :P0", {id}).AsInteger("N"), 3);
    // Kept to check after the second save that this document has been replaced.
    const QString first = row.AsString("ImgFileGuid");
    EXPECT_EQ(row.AsString("ImgFileName"), QStringLiteral("pen.png"));
    EXPECT_EQ(query("select count(*) as N from s_doc where ID = :P0", {first}).AsInteger("N"), 1);

    // Reopened, it shows the stored picture; a new one replaces it once the goods names it.
    // The box, edited from 12 to 6 pieces, takes the crate down its chain to 60; the box is never defined on the
    // crate made of it.
    files = QStringList{picture(dir.filePath("pen2.jpg"), Qt::red)};
    boxes.clear();
    answer([&](QDialog *d) {
        if (qobject_cast<QFileDialog *>(d))
            return openFile(d, files.takeFirst());
        if (auto *unit = qobject_cast<TfrmEdUnitageItem *>(d)) {
            EXPECT_EQ(unit->edtName->text(), QStringLiteral("盒"));
            // The crate is made of boxes, so a box made of crates would close a circle. The dialog
            // must refuse it and stay open.
            fillUnit(unit, QStringLiteral("盒"), QStringLiteral("箱"), "2");
            EXPECT_EQ(d->result(), QDialog::Rejected);
            // The refused try left the list on the crate, and fillUnit only searches downwards.
            // Without going back before the first entry it would not reach the piece above.
            unit->cbbBaseUnit->setCurrentIndex(-1);
            fillUnit(unit, QStringLiteral("盒"), QStringLiteral("支"), "6");
            return d->result();
        }
        auto *form = qobject_cast<TfrmEdGoods *>(d);
        EXPECT_TRUE(form->actShowImg->isEnabled());
        EXPECT_EQ(form->gridTvUnit->rowCount(), 3);
        form->PgEdit->setCurrentWidget(form->pgTabUnitageItem);
        const QRect boxRow = form->gridTvUnit->visualItemRect(form->gridTvUnit->item(1, TfrmEdGoods::GvColName));
        // A click chooses the row of the box, the double click then opens its dialog, which the
        // branch above answers.
        QTest::mouseClick(form->gridTvUnit->viewport(), Qt::LeftButton, {}, boxRow.center());
        QTest::mouseDClick(form->gridTvUnit->viewport(), Qt::LeftButton, {}, boxRow.center());
        // The crate still holds 10 boxes; only what a box holds has changed. Its price follows: 3
        // × 6 × 10 = 180.
        EXPECT_EQ(cell(form->gridTvUnit, 2, TfrmEdGoods::GvColConverNum), QStringLiteral("10"));
        EXPECT_EQ(cell(form->gridTvUnit, 2, TfrmEdGoods::GvColStandardRate), QStringLiteral("180.00"));
        form->PgEdit->setCurrentWidget(form->pgTabGoodsPro);
        click(form->dxbrTools->widgetForAction(form->actUpdateImg));
        EXPECT_EQ(form->Picture().Name(), QStringLiteral("pen2.jpg"));
        save(form);
        return d->result();
    });
    ASSERT_TRUE(modifyRecord(Goods, id, nullptr));
    const TClientDataSet again = query("select * from s_goods where ID = :P0", {id});
    // The new picture is stored under an ID of its own rather than written over the old one.
    EXPECT_NE(again.AsString("ImgFileGuid"), first);
    EXPECT_EQ(again.AsString("ImgFileName"), QStringLiteral("pen2.jpg"));
    EXPECT_EQ(again.AsInteger("DefUnitageRootNum"), 6);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("基础单位不能为本单位或其下级单位")});
    EXPECT_EQ(query("select RootBaseNumber from s_goods_unititem where GoodsId = :P0 and Name = :P1",
                    {id, QStringLiteral("箱")})
                  .AsInteger("RootBaseNumber"),
              60);
    // The old document is gone and the new one is there, so replacing a picture leaves no document
    // behind that the goods no longer names.
    EXPECT_EQ(query("select count(*) as N from s_doc where ID = :P0", {first}).AsInteger("N"), 0);
    EXPECT_EQ(query("select count(*) as N from s_doc where ID = :P0", {again.AsString("ImgFileGuid")}).AsInteger("N"),
              1);
}

// Opens stored goods as a user without the right to purchase data. The values must be hidden on
// the form and yet survive a save, since the user who cannot see them must not wipe them out
// either.
TEST_P(RecordForms, PurchasePricesAndTheProviderStayHiddenOnStoredGoodsWithoutTheRight)
{
    const QString goods = TEdRecordPost::NewRecordID();
    // The sale price of 5 differs from the purchase prices of 8 and 9, so a mix-up between them
    // would show.
    ASSERT_EQ(execSql("insert into s_goods (ID, Name, UnitageName, StandardSellRate, StandardPurchRate, MaxPurchRate, "
                      "ProviderID, ProviderIDValues) values (:P0, :P1, :P2, 5, 8, 9, :P3, :P4)",
                      {goods, QStringLiteral("订书机"), QStringLiteral("台"), TEdRecordPost::NewRecordID(),
                       QStringLiteral("某文具厂")}),
              1);
    // A user of a department without rights.
    TOrgRecord org{QString()};
    org.Caption = QStringLiteral("门店");
    org.ParentID = TOrgRecord::TopOrgId;
    // A rule document with nothing in it grants the department no rights at all.
    const QDomDocument none = mhgbk::newXml(QStringLiteral("MdRule"));
    org.Save(&none, TGrantLimit::OfCurrentUser());
    // SuperUser is 0, so the rights of the user come from the department. The password is stored
    // in the form that the login below compares with.
    ASSERT_EQ(execSql("insert into s_user (ID, Code, Name, LoginName, Pwd, Actived, SuperUser, OwnerOrgID, "
                      "OwnerOrgIDValues) values (:P0, 'U9', :P1, 'clerk', :P2, 1, 0, :P3, :P4)",
                      {TEdRecordPost::NewRecordID(), QStringLiteral("店员"), PwdStoredForm(QStringLiteral("pw")),
                       org.ID, org.Caption}),
              1);
    // From here on the clerk is the current user, for the second form of the test as well.
    ASSERT_TRUE(ag_Login(QStringLiteral("clerk"), QStringLiteral("pw")));
    // Checked before the form is opened: if the clerk held this right, the checks on hidden prices
    // below would fail for a reason outside the form.
    ASSERT_FALSE(bs_VerifyOpCtr(31, 29));

    answer([&](QDialog *d) {
        auto *form = qobject_cast<TfrmEdGoods *>(d);
        EXPECT_NE(form, nullptr);
        if (!form)
            return int(QDialog::Rejected);
        EXPECT_TRUE(form->PurchaseMasked());
        for (TmhCurrencyEdit *e : {form->crdtPurRate, form->crdtMaxRate}) {
            EXPECT_EQ(e->text(), QStringLiteral("******"));
            // The stars are only display text. The box holds no valid value, so the price cannot
            // be read from it by that way either.
            EXPECT_FALSE(e->Value().isValid());
            EXPECT_TRUE(e->isReadOnly());
        }
        EXPECT_EQ(form->btnEdtProvider->text(), QStringLiteral("******"));
        EXPECT_FALSE(form->btnProvider->isEnabled());
        EXPECT_TRUE(form->gridTvUnit->isColumnHidden(TfrmEdGoods::GvColPuchRate));
        // The right covers the purchase side only; the sale price is shown as stored.
        EXPECT_EQ(form->crdtStandardRate->Value().value<TCurrency>().ToString(2), "5.00");
        typeInto(form->edtName, QStringLiteral("订书机(大)"));
        save(form);
        return d->result();
    });
    ASSERT_TRUE(modifyRecord(Goods, goods, nullptr));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    const TClientDataSet row = query("select * from s_goods where ID = :P0", {goods});
    EXPECT_EQ(row.AsString("Name"), QStringLiteral("订书机(大)"));
    // Only the name was changed. The stars must not reach the table: both prices and the provider
    // are still those inserted at the start.
    EXPECT_EQ(row.AsCurrency("StandardPurchRate").ToString(2), "8.00");
    EXPECT_EQ(row.AsCurrency("MaxPurchRate").ToString(2), "9.00");
    EXPECT_EQ(row.AsString("ProviderIDValues"), QStringLiteral("某文具厂"));
    // The change history names no purchase price either.
    const QString history = query("select Remark from s_log where MstRCID = :P0", {goods}).AsString("Remark");
    // Makes sure there is a history entry with the new name; otherwise the next check would pass
    // on an empty text.
    EXPECT_TRUE(history.contains(QStringLiteral("订书机(大)"))) << history.toStdString();
    EXPECT_FALSE(history.contains(QStringLiteral("采购"))) << history.toStdString();

    // A new goods is the user's own input: nothing is masked.
    answer([&](QDialog *d) {
        auto *form = qobject_cast<TfrmEdGoods *>(d);
        // Same user, still without the right, but on a new goods there is no stored price to hide.
        EXPECT_FALSE(form->PurchaseMasked());
        EXPECT_FALSE(form->crdtPurRate->isReadOnly());
        EXPECT_TRUE(form->btnProvider->isEnabled());
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(modifyRecord(Goods, QString(), nullptr));
}

// Each save tried too early must be refused with one message, in a fixed order, and the form must
// stay open for the next step.
TEST_P(RecordForms, AGoodsNeedsItsNameUnitAndCheckedLimitsAndTakesItsTypeAndProviderFromTheirPickers)
{
    const QString office = TEdRecordPost::NewRecordID();
    const QString pens = TEdRecordPost::NewRecordID();
    // A type and one below it. The parent is inserted first, with an empty parent of its own and
    // level 1.
    for (const auto &[id, name, parent, level] : {std::tuple{office, "办公用品", QString(), 1},
                                                  std::tuple{pens, "书写工具", office, 2}})
        ASSERT_EQ(execSql("insert into s_goodstype (ID, Name, ParentID, TreeLevel) values (:P0, :P1, :P2, :P3)",
                          {id, QString::fromUtf8(name), parent, level}),
                  1);
    const QString p = TEdRecordPost::NewRecordID();
    ASSERT_EQ(addProvider(p, "GYS0002", QStringLiteral("某文具厂")), 1);
    answer([&](QDialog *d) {
        if (auto *pick = qobject_cast<TfrmSelRltRc *>(d)) {
            EXPECT_TRUE(pickRecord(pick, p));
            return d->result();
        }
        auto *form = qobject_cast<TfrmEdGoods *>(d);
        EXPECT_NE(form, nullptr);
        if (!form)
            return int(QDialog::Rejected);
        // Nothing is filled in yet. Name and unit are both missing, but the form stops at the
        // name.
        save(form);
        typeInto(form->edtName, QStringLiteral("铅笔"));
        save(form);
        typeLeaving(form->edtUnitage, QStringLiteral("支"));
        // The limits are only demanded with this box ticked. The two saves after it then miss
        // first the lowest sale price, then the highest purchase price.
        press(form->chkbxRateCheck);
        save(form);
        typeMoney(form->crdtMinRate, "0.8");
        save(form);
        typeMoney(form->crdtMaxRate, "0.6");
        // The type from the tree under its box, by a double click on it.
        click(form->cxpdtTypeButton);
        QTreeWidgetItem *item = form->lstType->findItems(pens, Qt::MatchExactly | Qt::MatchRecursive, 1).value(0);
        EXPECT_NE(item, nullptr);
        // The check above goes on after a failure, so a type that was not found must be kept from
        // being used here.
        if (item) {
            // Opens the branches above the type and brings it into view; the position taken for
            // the double click would otherwise lie outside the visible part.
            form->lstType->scrollToItem(item);
            doubleClick(form->lstType->viewport(), form->lstType->visualItemRect(item).center());
        }
        EXPECT_EQ(form->cxpdtType->text(), QStringLiteral("书写工具"));
        // Choosing a type also closes the tree under the box.
        EXPECT_FALSE(form->lstType->isVisible());
        click(form->btnProvider);
        // The box shows the provider's code and not its name, and this text is also what ends up
        // in ProviderIDValues.
        EXPECT_EQ(form->btnEdtProvider->text(), QStringLiteral("GYS0002"));
        save(form);
        return d->result();
    });
    ASSERT_TRUE(modifyRecord(Goods, QString(), nullptr));
    // Four refused saves, four messages in the order of the attempts; the fifth save raised none.
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("请输入商品名称"), QStringLiteral("请输入商品基本计量单位"),
                                  QStringLiteral("最低销售限价不能为0"), QStringLiteral("最高采购限价不能为0")}));
    const TClientDataSet row = query("select * from s_goods where Name = :P0", {QStringLiteral("铅笔")});
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(row.AsInteger("RateCheck"), 1);
    EXPECT_EQ(row.AsCurrency("MinSellRate").ToString(2), "0.80");
    EXPECT_EQ(row.AsCurrency("MaxPurchRate").ToString(2), "0.60");
    EXPECT_EQ(row.AsString("GoodsTypeID"), pens);
    EXPECT_EQ(row.AsString("GoodsTypeIDValues"), QStringLiteral("书写工具"));
    EXPECT_EQ(row.AsString("ProviderID"), p);
    EXPECT_EQ(row.AsString("ProviderIDValues"), QStringLiteral("GYS0002"));
}

// Runs each test of the suite once on SQLite and once on MariaDB. The prefix is left empty, and
// backendName gives each run the name of its engine.
INSTANTIATE_TEST_SUITE_P(, RecordForms, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
