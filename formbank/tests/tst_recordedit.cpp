// The record edit form: the editor class chosen by the sheet's layout, the row and its history written in
// one transaction, the change lines, uniqueness, code numbers taken at save time, on both engines; forms
// driven offscreen through their own editors and buttons.
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "formbank.h"
#include "ledger.h"
#include "mhModal.h"
#include "tstEdSheet.h"
#include "tstSheets.h"
#include "uEdFormRegistry.h"
#include "uEdRecordPost.h"
#include "ufrmCustomEdBase.h"
#include "ufrmEdRcByPro.h"
#include "umhNudInfo.h"

#include <QRegularExpression>
#include <QTabWidget>
#include <QToolBar>

using namespace tstsystem;
using namespace tstsheets;
using tsted::click;
using tsted::NoteSheet;

namespace
{

// An editor class of the tests, registered as every editor class is.
class TfrmTestEditor : public TfrmCustomEdBase
{
public:
    using TfrmCustomEdBase::TfrmCustomEdBase;
};
// Registration lets a sheet's layout select the class by its name. TfrmFailingEditor is not
// registered because its test creates it directly by type.
MH_REGISTER_EDFORM(TfrmTestEditor);

// An editor whose queued write of a bill line fails: nothing of its save may stay.
class TfrmFailingEditor : public TfrmCustomEdBase
{
public:
    using TfrmCustomEdBase::TfrmCustomEdBase;
    // The base class runs first, then an insert into a table that does not exist joins the queue.
    // It is therefore sent with the record and its history row, and its failure has to undo both.
    // The list takes over the pointer.
    void BeforeNewPost() override
    {
        TfrmCustomEdBase::BeforeNewPost();
        auto *line = new TNewInfoBase(QStringLiteral("t_no_such_table"));
        line->InsertValues().Add(QStringLiteral("Title"), QStringLiteral("x"));
        ExtraPosts.Add(line);
    }
};

// An editor that cannot show a stored record in full.
class TfrmUnreadableEditor : public TfrmCustomEdBase
{
public:
    using TfrmCustomEdBase::TfrmCustomEdBase;
    // The base class fills the form before the throw, so the failure comes with the record partly
    // shown. The throw has no condition, yet a new record is expected to open with this class.
    void ShowRecord() override
    {
        TfrmCustomEdBase::ShowRecord();
        throw TMhRegError(1, 2, QStringLiteral("明细读取失败"));
    }
};
// Needed because the test reaches this class through the layout name and the exported function,
// not by its type.
MH_REGISTER_EDFORM(TfrmUnreadableEditor);

// A field without a panel is recorded as a failure under its name and gives null.
QWidget *editorOf(TfrmCustomEdBase &form, const char *field)
{
    TCustomEdCtrItemPnl *panel = form.PanelOf(QString::fromLatin1(field));
    EXPECT_NE(panel, nullptr) << field;
    return panel ? panel->GetEditor() : nullptr;
}

// The statement has to name its result column N, as that is the column read here.
int count(const QString &sql, const QVariantList &values = {})
{
    return int(query(sql, values).AsInteger("N"));
}

} // namespace

// --- the writes, without a form ---

class RecordPost : public TSessionTest
{
protected:
    // The sheet must be added before it is fetched, and fetched before the post object is built on
    // it. The wrapper stops the set-up when an assertion inside addNoteSheet fails, since such an
    // assertion only leaves that function.
    void SetUp() override
    {
        TSessionTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(tsted::addNoteSheet(QString()));
        sheet = SessionServices()->AppCache()->GetMdSheet(NoteSheet, false);
        ASSERT_NE(sheet, nullptr);
        post = std::make_unique<TEdRecordPost>(*sheet);
    }
    // Inserts a row directly, past the code under test and without history. Amount and due date
    // left out are stored as null; Code and Memo are not set at all.
    void store(const QString &id, const QVariant &title, const QVariant &amount = QVariant(),
               const QVariant &due = QVariant())
    {
        ASSERT_EQ(execSql("insert into t_ednote (ID, Title, Amount, DueDate) values (:P0, :P1, :P2, :P3)",
                          {id, title, amount, due}),
                  1);
    }
    // Obtained from the application cache and not deleted here; the post object is built on it.
    TMdSheet *sheet = nullptr;
    std::unique_ptr<TEdRecordPost> post;
};

TEST_P(RecordPost, UniquenessLeavesOutTheRecordItself)
{
    store("{A}", "Alpha");
    store("{B}", "O'Neil");
    // Alpha is held by {A}, so it is free only when {A} itself is left out; leaving out {B} does
    // not help. The values with quotes must be compared as plain text: taken as part of the
    // statement, the last one would match stored rows and wrongly count as not unique.
    const struct {
        const char *value;
        const char *exclude;
        bool unique;
    } cases[] = {{"Alpha", "", false},     {"Alpha", "{A}", true}, {"Alpha", "{B}", false},
                 {"O'Neil", "{A}", false}, {"Gamma", "", true},    {"Alpha' or '1'='1", "", true}};
    for (const auto &c : cases)
        EXPECT_EQ(post->IsValueUnique("Title", QString::fromUtf8(c.value), QString::fromLatin1(c.exclude)),
                  c.unique)
            << c.value << " / " << c.exclude;
}

// Posts the same record twice, first with a third write that fails, then without it. The second
// post can reuse the ID only because the first left no row behind.
TEST_P(RecordPost, TheRecordAndItsHistoryRowAreOneTransaction)
{
    TParameList values("t_ednote");
    values.Add("Title", "Alpha");
    const QString id = TEdRecordPost::NewRecordID();
    // The ID is a GUID in braces with upper-case hex digits, grouped 8-4-4-4-12.
    EXPECT_TRUE(QRegularExpression("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$").match(id).hasMatch());

    TNUDInfoList failing;
    // release() hands each object over to the list, so nothing here may delete it afterwards.
    failing.Add(post->NewRecord(id, values).release());
    failing.Add(post->NewLog(id, "Alpha").release());
    auto *line = new TNewInfoBase("t_no_such_table");
    line->InsertValues().Add("X", 1);
    // Added last, so the record and the history row come before it in the list and must be rolled
    // back.
    failing.Add(line);
    EXPECT_THROW(TEdRecordPost::Post(failing), TMhRegError);
    // The list is emptied even when posting throws, so a failed batch cannot be sent again by
    // accident.
    EXPECT_EQ(failing.Count(), 0);
    EXPECT_EQ(count("select count(*) as N from t_ednote"), 0);
    EXPECT_EQ(count("select count(*) as N from s_log"), 0);

    TNUDInfoList posts;
    posts.Add(post->NewRecord(id, values).release());
    posts.Add(post->NewLog(id, "Alpha").release());
    TEdRecordPost::Post(posts);
    const TClientDataSet log = query("select * from s_log");
    ASSERT_EQ(log.RecordCount(), 1);
    EXPECT_EQ(log.AsString("Type"), QStringLiteral("新增"));
    EXPECT_EQ(log.AsString("MstRCID"), id);
    EXPECT_EQ(log.AsString("MstRCIDValue"), "Alpha");
    EXPECT_EQ(log.AsString("MstRcMDSheetID"), NoteSheet);
    EXPECT_EQ(log.AsString("MstRcMdSheetIDValues"), QStringLiteral("便笺"));
    EXPECT_EQ(log.AsString("OwnerUserId"), SessionServices()->CurrUser().ID);
    EXPECT_EQ(log.AsInteger("RcRule"), 2);
    // A new record has no change lines, so the remark stays null rather than empty.
    EXPECT_TRUE(log.IsNull("Remark"));
    EXPECT_EQ(query("select Title from t_ednote where ID = :P0", {id}).AsString("Title"), "Alpha");
}

// The values are prepared while the row exists, and the row is gone before posting. An update that
// finds no row must count as an error, otherwise the history would report an edit that never
// happened.
TEST_P(RecordPost, AnUpdateOfARecordDeletedMeanwhileFailsAndLogsNothing)
{
    store("{A}", "Alpha");
    TParameList values("t_ednote");
    values.Add("Title", "Beta");
    ASSERT_EQ(execSql("delete from t_ednote where ID = '{A}'"), 1);
    TNUDInfoList posts;
    posts.Add(post->UpdateRecord("{A}", values).release());
    posts.Add(post->EditLog("{A}", "Alpha", "x").release());
    EXPECT_THROW(TEdRecordPost::Post(posts), TMhRegError);
    EXPECT_EQ(count("select count(*) as N from s_log"), 0);
}

// Compares by column type, not by text: "25.00" equals a stored 25 and gives no line, while "30.5"
// gives one. An empty string equals the null Memo, and a field the sheet does not know is passed
// over.
TEST_P(RecordPost, ChangeLinesCompareValuesAsTheirColumnType)
{
    store("{A}", "Alpha", 25, "2024-01-02 00:00:00");
    const TClientDataSet row = post->ReadRow("{A}");
    const struct {
        const char *field;
        QVariant value;
        const char *line;
    } cases[] = {
        {"Title", "Alpha", ""},
        {"Title", "Beta", "标题: Alpha-->Beta\r"},
        {"Amount", "25.00", ""},
        {"Amount", 25, ""},
        {"Amount", "30.5", "金额: 25-->30.5\r"},
        {"DueDate", "2024-01-02 00:00:00", ""},
        {"DueDate", "2024-01-03 00:00:00", "到期: 2024-01-02 00:00:00-->2024-01-03 00:00:00\r"},
        {"Memo", "", ""},
        {"Memo", "neu", "备注: -->neu\r"},
        {"NoSuchField", "x", ""},
    };
    for (const auto &c : cases) {
        TParameList values("t_ednote");
        values.Add(QString::fromLatin1(c.field), c.value);
        EXPECT_EQ(post->ChangeText(row, values), QString::fromUtf8(c.line)) << c.field << " " << c.line;
    }
    TParameList both("t_ednote");
    both.Add("Title", "Beta");
    both.Add("Amount", 30);
    // A line reads caption, old value, arrow, new value, and ends in a bare carriage return.
    // Several changes are simply joined.
    EXPECT_EQ(post->ChangeText(row, both), QStringLiteral("标题: Alpha-->Beta\r金额: 25-->30\r"));
}

// Runs each of these tests once per engine.
INSTANTIATE_TEST_SUITE_P(, RecordPost, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);

// --- the form ---

class RecordForm : public tsted::TEdFormTest
{
protected:
    // Makes the plain editor the default class, so tests name a type only when they need another
    // one. The call inside is qualified because this template hides the inherited one of the same
    // name.
    template <typename T = TfrmCustomEdBase>
    std::unique_ptr<T> open(const QString &sheetId, const QString &recordId = QString(),
                            const TParameList *init = nullptr)
    {
        return TEdFormTest::open<T>(sheetId, recordId, init);
    }
};

// An empty layout class opens the general editor, a registered name opens that class, and an
// unknown name opens nothing and says so in a message box.
TEST_P(RecordForm, TheExportOpensTheClassTheLayoutNames)
{
    const struct {
        const char *layoutClass;
        const char *opened; // "" when nothing may open
    } cases[] = {{"", "TfrmCustomEdBase"}, {"TfrmTestEditor", "TfrmTestEditor"}, {"TfrmNoSuchEditor", ""}};
    for (const auto &c : cases) {
        // Each pass adds the same sheet again with another class, so the sheet and its table must
        // go first. On these statements zero affected rows is fine; only a negative result is a
        // failure.
        ASSERT_GE(execSql("delete from s_mdsheet where ID = :P0", {NoteSheet}), 0);
        ASSERT_GE(execSql("drop table if exists t_ednote"), 0);
        ASSERT_NO_FATAL_FAILURE(tsted::addNoteSheet(QString::fromLatin1(c.layoutClass)));
        QDomDocument stale;
        // The document returned is not used. The call stands here because the sheet ID stays the
        // same from pass to pass while its layout changes.
        SessionServices()->AppCache()->GetEdFrmXml(NoteSheet, true, stale);
        QString opened;
        SetModalHook([&](QDialog *d) {
            auto *form = dynamic_cast<TfrmCustomEdBase *>(d);
            EXPECT_NE(form, nullptr);
            // The derived class is tested first, as a TfrmTestEditor also passes the cast to its
            // base. The test editors have no Q_OBJECT, so qobject_cast could not tell them apart.
            opened = dynamic_cast<TfrmTestEditor *>(d) ? "TfrmTestEditor" : "TfrmCustomEdBase";
            EXPECT_EQ(d->windowTitle(), QStringLiteral("新建便笺"));
            return int(QDialog::Rejected);
        });
        boxes.clear();
        // The hook rejects the dialog, so false is expected in all passes; what tells them apart
        // is the name noted in the hook, which stays empty when no form opened.
        EXPECT_FALSE(Pfrm_SmModifyFrm(nullptr, NoteSheet, QString(), nullptr));
        EXPECT_EQ(opened, QString::fromLatin1(c.opened)) << c.layoutClass;
        if (!*c.opened) {
            EXPECT_EQ(boxes,
                      QStringList(QStringLiteral("记录编辑窗体[TfrmNoSuchEditor]不可用：没有这个窗体类")));
        }
    }
}

// The same class is tried with a stored record and with none. For the stored one the hook must not
// run at all, and the exception's text must be the only message.
TEST_P(RecordForm, ARecordThatCannotBeShownSaysSoAndDoesNotOpen)
{
    ASSERT_NO_FATAL_FAILURE(tsted::addNoteSheet(QStringLiteral("TfrmUnreadableEditor")));
    ASSERT_EQ(execSql("insert into t_ednote (ID, Code, Title) values ('{A}', 'BJ0007', 'Alpha')"), 1);
    const struct {
        const char *recordId;
        bool opens;
    } cases[] = {{"{A}", false}, {"", true}};
    for (const auto &c : cases) {
        bool opened = false;
        SetModalHook([&](QDialog *) {
            opened = true;
            return int(QDialog::Rejected);
        });
        boxes.clear();
        EXPECT_FALSE(Pfrm_SmModifyFrm(nullptr, NoteSheet, QString::fromLatin1(c.recordId), nullptr));
        EXPECT_EQ(opened, c.opens) << c.recordId;
        EXPECT_EQ(boxes, c.opens ? QStringList() : QStringList(QStringLiteral("明细读取失败"))) << c.recordId;
    }
    // The failed opening has left the stored row as it was.
    EXPECT_EQ(query("select Title from t_ednote where ID = '{A}'").AsString("Title"), "Alpha");
}

TEST_P(RecordForm, ANewRecordGetsABracedIdItsCodeAndOneHistoryRowWhenSaved)
{
    ASSERT_NO_FATAL_FAILURE(tsted::addNoteSheet(QString()));
    {
        // A form closed unsaved takes no number.
        auto form = open(NoteSheet);
        // The number is shown in advance, but showing it does not use it up.
        EXPECT_EQ(editorOf(*form, "Code")->property("text").toString(), "BJ0001");
        click(*form, form->actClose);
        EXPECT_EQ(form->result(), int(QDialog::Rejected));
    }
    // No counter row for this rule means that the unsaved form took no number. The record saved
    // below must therefore still get BJ0001, not BJ0002.
    EXPECT_EQ(count("select count(*) as N from s_codenumber where CodeRuleGuid = :P0",
                    {QStringLiteral("{5E5E5E5E-0000-4000-8000-00000000ED02}")}),
              0);

    // The form is created inside the exported function, so it can only be filled in and saved from
    // the hook while it is modal.
    SetModalHook([&](QDialog *d) {
        auto &form = dynamic_cast<TfrmCustomEdBase &>(*d);
        tsted::type(editorOf(form, "Title"), "Alpha");
        tsted::type(editorOf(form, "Amount"), "12.5");
        click(form, form.actSaveAndClose);
        return d->result();
    });
    EXPECT_TRUE(Pfrm_SmModifyFrm(nullptr, NoteSheet, QString(), nullptr));
    // Save and close succeeds without a message, unlike plain save, which reports success in a
    // box.
    EXPECT_EQ(boxes, QStringList());
    const TClientDataSet row = query("select * from t_ednote");
    ASSERT_EQ(row.RecordCount(), 1);
    const QString id = row.AsString("ID");
    EXPECT_TRUE(QRegularExpression("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$").match(id).hasMatch())
        << id.toStdString();
    EXPECT_EQ(row.AsString("Code"), "BJ0001");
    EXPECT_EQ(row.AsString("Title"), "Alpha");
    EXPECT_EQ(row.AsCurrency("Amount").ToString(), "12.5");
    const TClientDataSet log = query("select * from s_log");
    ASSERT_EQ(log.RecordCount(), 1);
    EXPECT_EQ(log.AsString("Type"), QStringLiteral("新增"));
    EXPECT_EQ(log.AsString("MstRCID"), id);
    // The history row names the record by its title, not by its code.
    EXPECT_EQ(log.AsString("MstRCIDValue"), "Alpha");
}

// Changes three of the fields and leaves Code and Memo alone, so the remark must hold three lines
// and the other two columns must keep their values.
TEST_P(RecordForm, AnEditWritesOneLinePerChangedField)
{
    ASSERT_NO_FATAL_FAILURE(tsted::addNoteSheet(QString()));
    ASSERT_EQ(
        execSql("insert into t_ednote (ID, Code, Title, Amount, Memo, DueDate) values ('{A}', 'BJ0007', "
                "'Alpha', 12.5, 'kept', '2024-01-02 00:00:00')"),
        1);
    auto form = open(NoteSheet, "{A}");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("编辑便笺"));
    EXPECT_EQ(editorOf(*form, "Code")->property("text").toString(), "BJ0007");
    tsted::type(editorOf(*form, "Title"), QStringLiteral("贝塔"));
    tsted::type(editorOf(*form, "Amount"), "30");
    // Clearing the date has to store null; in the history it becomes a line with nothing after the
    // arrow.
    tsted::type(editorOf(*form, "DueDate"), "");
    click(*form, form->actSave);
    EXPECT_EQ(boxes, QStringList(QStringLiteral("数据已成功保存")));
    const TClientDataSet log = query("select * from s_log");
    ASSERT_EQ(log.RecordCount(), 1);
    EXPECT_EQ(log.AsString("Type"), QStringLiteral("编辑"));
    EXPECT_EQ(log.AsString("MstRCID"), "{A}");
    // The history names the record by the title it had before this edit.
    EXPECT_EQ(log.AsString("MstRCIDValue"), "Alpha");
    EXPECT_EQ(log.AsString("Remark"),
              QStringLiteral("标题: Alpha-->贝塔\r金额: 12.5-->30\r到期: 2024-01-02 00:00:00-->\r"));
    const TClientDataSet row = query("select * from t_ednote");
    EXPECT_TRUE(row.IsNull("DueDate"));
    EXPECT_EQ(row.AsString("Title"), QStringLiteral("贝塔"));
    EXPECT_EQ(row.AsString("Memo"), "kept");
    EXPECT_EQ(row.AsString("Code"), "BJ0007");
}

TEST_P(RecordForm, NothingToSaveWritesNothingAndSucceeds)
{
    // With Code hidden the form has no panel for it, so no number appears there as a value to
    // save.
    ASSERT_NO_FATAL_FAILURE(tsted::addNoteSheet(QString(), [](TMdSheet &sheet) {
        sheet.MstTbNode.firstChildElement("Code").setAttribute("Visible", 0);
    }));
    auto form = open(NoteSheet);
    EXPECT_EQ(form->PanelOf("Code"), nullptr);
    click(*form, form->actSaveAndClose);
    // Saving nothing counts as success: the form closes as accepted, though neither a record nor a
    // history row is written.
    EXPECT_EQ(form->result(), int(QDialog::Accepted));
    EXPECT_EQ(count("select count(*) as N from t_ednote"), 0);
    EXPECT_EQ(count("select count(*) as N from s_log"), 0);
}

// The record and its history row would both be valid here; only the extra write queued by the
// editor fails, and it must take them with it.
TEST_P(RecordForm, AFailingQueuedWriteWritesNothingAtAll)
{
    ASSERT_NO_FATAL_FAILURE(tsted::addNoteSheet(QString()));
    auto form = open<TfrmFailingEditor>(NoteSheet);
    tsted::type(editorOf(*form, "Title"), "Alpha");
    click(*form, form->actSaveAndClose);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("数据保存失败："))) << boxes.first().toStdString();
    // After a failed save the form stays open with the user's input.
    EXPECT_TRUE(form->isVisible());
    // The extra writes are dropped after the failure, so they are not left over for a later save.
    EXPECT_EQ(form->ExtraPosts.Count(), 0);
    EXPECT_EQ(count("select count(*) as N from t_ednote"), 0);
    EXPECT_EQ(count("select count(*) as N from s_log"), 0);
    click(*form, form->actClose);
    // Nothing was ever saved in this form, so closing it counts as rejected.
    EXPECT_EQ(form->result(), int(QDialog::Rejected));
}

// The same form stores two records in a row. After each save it must forget the ID, the existing
// mark, the caption and the typed title; with an old ID left, the second save would aim at the
// first record.
TEST_P(RecordForm, SaveAndNewGivesAFreshRecord)
{
    ASSERT_NO_FATAL_FAILURE(tsted::addNoteSheet(QString()));
    auto form = open(NoteSheet);
    for (const char *title : {"Alpha", "Beta"}) {
        tsted::type(editorOf(*form, "Title"), title);
        click(*form, form->actSaveAndNew);
        EXPECT_EQ(form->RecordID, QString());
        EXPECT_EQ(form->IsExisting, 0);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("新建便笺"));
        EXPECT_EQ(editorOf(*form, "Title")->property("text").toString(), QString());
    }
    EXPECT_EQ(boxes, QStringList({QStringLiteral("数据已成功保存"), QStringLiteral("数据已成功保存")}));
    const TClientDataSet rows = query("select ID, Code, Title from t_ednote order by Code");
    ASSERT_EQ(rows.RecordCount(), 2);
    EXPECT_EQ(rows.AsString("Code"), "BJ0001");
    const QString first = rows.AsString("ID");
    // The result is const and moving on needs a changeable data set, so a copy is stepped to the
    // second row. The first ID was read before that.
    TClientDataSet second = rows;
    second.Next();
    EXPECT_EQ(second.AsString("Code"), "BJ0002");
    EXPECT_EQ(second.AsString("Title"), "Beta");
    EXPECT_NE(second.AsString("ID"), first);
    EXPECT_EQ(count("select count(*) as N from s_log where Type = :P0", {QStringLiteral("新增")}), 2);
    click(*form, form->actClose);
    // The form now shows an unsaved new record, yet it closes as accepted because earlier records
    // were saved through it.
    EXPECT_EQ(form->result(), int(QDialog::Accepted));
}

// Saving {A} with its own title must pass without a message, while the same title in a new record
// must be refused.
TEST_P(RecordForm, TheUniquenessCheckLeavesOutTheRecordItself)
{
    ASSERT_NO_FATAL_FAILURE(tsted::addNoteSheet(QString()));
    ASSERT_EQ(execSql("insert into t_ednote (ID, Code, Title) values ('{A}', 'BJ0007', 'Alpha')"), 1);
    {
        auto form = open(NoteSheet, "{A}");
        click(*form, form->actSaveAndClose);
        EXPECT_EQ(form->result(), int(QDialog::Accepted));
        EXPECT_EQ(boxes, QStringList());
    }
    auto form = open(NoteSheet);
    tsted::type(editorOf(*form, "Title"), "Alpha");
    // The check already runs when the title is entered, before any save.
    EXPECT_EQ(boxes, QStringList(QStringLiteral("系统中已有[标题]为[Alpha]的记录")));
    // Cleared so that the next check proves that saving tests the title again and does not rely on
    // the first warning.
    boxes.clear();
    click(*form, form->actSaveAndClose);
    EXPECT_EQ(boxes, QStringList(QStringLiteral("系统中已有[标题]为[Alpha]的记录")));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(count("select count(*) as N from t_ednote"), 1);
}

// Deleting the row behind the open form makes its second save an update that finds nothing. That
// save must fail without adding history, but it must not undo the fact that the first one
// succeeded.
TEST_P(RecordForm, ASavedFormStaysSavedWhenALaterSaveFails)
{
    ASSERT_NO_FATAL_FAILURE(tsted::addNoteSheet(QString()));
    auto form = open(NoteSheet);
    tsted::type(editorOf(*form, "Title"), "Alpha");
    click(*form, form->actSave);
    ASSERT_EQ(form->Saved, 1);
    ASSERT_EQ(execSql("delete from t_ednote"), 1);
    tsted::type(editorOf(*form, "Title"), "Beta");
    boxes.clear();
    click(*form, form->actSave);
    EXPECT_EQ(boxes, QStringList(QStringLiteral("数据保存失败：记录已被其他用户修改，请刷新后重试")));
    // The one row left comes from the first save.
    EXPECT_EQ(count("select count(*) as N from s_log"), 1);
    click(*form, form->actClose);
    // Accepted because of the first save, even though the last one failed.
    EXPECT_EQ(form->result(), int(QDialog::Accepted));
}

TEST_P(RecordForm, PrintingIsRefusedStandAlone)
{
    // The refusal depends on the login type, so under any other type the test is skipped rather
    // than passed.
    if (SessionServices()->LoginType() != 1)
        GTEST_SKIP() << "printing is refused only under login type 1";
    ASSERT_NO_FATAL_FAILURE(tsted::addNoteSheet(QString()));
    auto form = open(NoteSheet);
    for (QAction *action : {form->actPrint, form->actPrintSet}) {
        // Cleared before each action, so that both have to show the message themselves.
        boxes.clear();
        click(*form, action);
        EXPECT_EQ(boxes, QStringList(QStringLiteral("单机版不支持打印功能")));
    }
}

// Uses the customer sheet, where saving also fills columns that were not typed.
TEST_P(RecordForm, TheCustomerFormSavesTypedValuesWithTheirHistory)
{
    auto form = open(Customers);
    tsted::type(editorOf(*form, "Name"), QStringLiteral("华东贸易"));
    tsted::type(editorOf(*form, "TelWork1"), "021-5550100");
    click(*form, form->actSaveAndClose);
    EXPECT_EQ(boxes, QStringList());
    EXPECT_EQ(form->result(), int(QDialog::Accepted));
    // The form object is still held after closing, so the ID it was given on saving can be read
    // from it.
    const TClientDataSet row = query("select * from s_customer where ID = :P0", {form->RecordID});
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(row.AsString("Name"), QStringLiteral("华东贸易"));
    // Derived from the name: the first letters of the syllables hua, dong, mao and yi.
    EXPECT_EQ(row.AsString("PYCode"), "hdmy");
    EXPECT_EQ(row.AsString("TelWork1"), "021-5550100");
    EXPECT_EQ(row.AsString("Code"), "KH000001");
    EXPECT_EQ(row.AsString("RcIdentifier"), CustomerKind);
    const TClientDataSet log = query("select * from s_log where MstRCID = :P0", {form->RecordID});
    ASSERT_EQ(log.RecordCount(), 1);
    EXPECT_EQ(log.AsString("Type"), QStringLiteral("新增"));
    EXPECT_EQ(log.AsString("MstRCIDValue"), QStringLiteral("华东贸易"));
}

// The limit is 2. One customer exists already, so "Second" brings the count to 2 and passes, and
// "Third" is refused until the limit is switched off.
TEST_P(RecordForm, ANewCustomerIsRefusedOverTheUsersLimit)
{
    QDomDocument option;
    // QDom objects are handles to a shared tree, so the edits below also change the options
    // document this handle came from. That is how the test sets the limit without storing
    // anything.
    SessionServices()->AppCache()->GetCustomerOption(false, option);
    ASSERT_FALSE(option.isNull());
    QDomElement root = option.documentElement();
    QDomElement enabled = root.appendChild(option.createElement("MaxCount")).toElement();
    // MaxCount serves as the switch, 1 for on and 0 for off; the number itself is in MaxCountDay
    // and comes back in the message.
    enabled.setAttribute("Value", 1);
    root.firstChildElement("MaxCountDay").setAttribute("Value", 2);
    const QString me = SessionServices()->CurrUser().ID;
    // Inserts a customer owned by the current user directly into the table, so the limit is not
    // checked here. The ID also serves as the name.
    const auto own = [&](const char *id, const QString &identifier) {
        ASSERT_EQ(
            execSql(
                "insert into s_customer (ID, Name, OwnerUserID, RcIdentifier) values (:P0, :P0, :P1, :P2)",
                {QString::fromLatin1(id), me, identifier}),
            1);
    };
    own("{C1}", CustomerKind);
    own("{P1}", ProspectKind); // a potential customer does not count
    // Makes one complete try with a new form and tells whether it was accepted. The boxes are
    // cleared first, so that the checks after a call see only the messages of that try.
    const auto attempt = [&](const char *name) {
        boxes.clear();
        // The property page makes the user the owner.
        auto form = open<TfrmEdRcByPro>(Customers);
        tsted::type(editorOf(*form, "Name"), QString::fromLatin1(name));
        click(*form, form->actSaveAndClose);
        return form->result() == QDialog::Accepted;
    };
    EXPECT_TRUE(attempt("Second"));
    EXPECT_EQ(boxes, QStringList());
    EXPECT_FALSE(attempt("Third"));
    EXPECT_EQ(boxes, QStringList(QStringLiteral("超过注册上限2个. 无法新建!")));
    // The refusal must come before the write, so no row may bear this name.
    EXPECT_EQ(int(query("select count(*) as N from s_customer where Name = 'Third'").AsInteger("N")), 0);

    // The element still belongs to the shared tree, so the change counts for the next form; the
    // name just refused now goes through although the count is already at 2.
    enabled.setAttribute("Value", 0);
    EXPECT_TRUE(attempt("Third"));
}

// The prefix is left empty, so test names begin with the fixture, followed by the engine's name at
// the end.
INSTANTIATE_TEST_SUITE_P(, RecordForm, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
