/*
 * Drives the print template form and the input dialog with real clicks, keys and actions, and
 * checks the stored templates and what reaches the printing library. The fixture loads a fake
 * library whose two callbacks stand for the designer and the report window; the first adds a
 * template row, the second records its arguments. Message boxes go through a hook that notes the
 * text and returns a preset answer. Modal dialogs are answered by a timer that has to be queued
 * before the call that opens them.
 */
#include "IDBExec.h"
#include "TMdSheet.h"
#include "fakepressroom.h"
#include "mhAppHome.h"
#include "mhDataSet.h"
#include "mhLoader.h"
#include "mhMsgBox.h"
#include "mhTestServers.h"
#include "tstBackendExec.h"
#include "tstReportTable.h"
#include "tstSheets.h"
#include "ufrmGetInputValue.h"
#include "ufrmPrintRcInfo.h"
#include "umhFilter.h"
#include "umhInfo.h"

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tstsheets;

namespace
{

// No customer row is inserted for it; the tests need the ID just to find it again in the filter.
const QString RecordID = QStringLiteral("{11111111-2222-3333-4444-555555555555}");

// One call of the library's report function. The filter is flattened to text inside the callback,
// so the tests keep no reference to it.
struct TShown {
    QString templateID;
    bool design = false;
    QString filterText;
};

// Chinese text arrives through the input method, as a commit string.
void typeText(QWidget *editor, const QString &text)
{
    // The event can live on the stack because sendEvent delivers it before returning; a posted
    // event would have to be on the heap.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(editor, &event);
}

} // namespace

class PrintRcInfo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MHTEST_BACKEND_EXEC(TBackend::Sqlite, pool, exec);
        createReportTable(*exec);
        sheet = std::make_unique<TMdSheet>(Customers, "s_customer", QStringLiteral("客户"), QString());
        // Must come before the library is loaded, since this directory decides which pressroom.dll
        // is found.
        mhhome::setProgramDir(QStringLiteral(MH_FAKE_PRESS_DIR));
        void *handle = nullptr;
        const auto set = LoadDllProcAs<TFakeSetPressroomProc>("pressroom.dll", "fake_SetPressroom", handle);
        ASSERT_TRUE(set);
        set(
            [this](TMdSheet &s, TRcFilter &, const QString &id, const QString &name, quint8 type) {
                EXPECT_EQ(&s, sheet.get());
                EXPECT_TRUE(id.isEmpty());
                EXPECT_EQ(name, QStringLiteral("新增报表"));
                EXPECT_EQ(type, 1);
                // Plays a user who leaves the designer without saving: no row is added and the
                // form is told so.
                if (!designerSaves)
                    return false;
                // The row is added with the default flag 0. When a test then finds a new template
                // stored as default, the form has set the flag.
                add(QStringLiteral("{N%1}").arg(++created), name, 0);
                return true;
            },
            [this](TMdSheet &, TRcFilter &filter, const QString &id, bool design) {
                const auto *item = filter.Filters().GetItem(0);
                shown.append({id, design,
                              filter.DBTableName() + "|" + QString::number(filter.PageIndex()) + "|" +
                                  item->FieldName() + "|" + QString::number(item->FilterTypeIntValue()) +
                                  "|" + item->FilterValue1().toString()});
            });
        SetMsgBoxHook(
            [this](QWidget *, const QString &, const QString &text, int, QMessageBox::StandardButtons) {
                messages << text;
                return int(answer);
            });
    }

    // The hook captures this fixture and would outlive it, and the program directory is shared by
    // the whole process. Both are put back so that later tests do not run into them.
    void TearDown() override
    {
        SetMsgBoxHook(nullptr);
        mhhome::setProgramDir(mhtest::binDir());
    }

    void add(const QString &id, const QString &name, int def)
    {
        addReport(*exec, id, Customers, name, 1, def);
    }

    // Gives each row as name=flag in order of name, not of insertion: 乙 comes before 甲 although it
    // is added second.
    QStringList stored() { return reportRows(*exec, "Name"); }

    // Templates must be added before this call to be in the list. The form is shown because
    // select() clicks at positions taken from the visible list.
    std::unique_ptr<TfrmPrintRcInfo> open()
    {
        auto form = std::make_unique<TfrmPrintRcInfo>(nullptr, RecordID, *sheet, exec);
        form->show();
        return form;
    }

    // The check mark shows the default template, which is independent of the selected row.
    static QStringList checked(const QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                out << list->item(i)->text();
        return out;
    }

    // Clicks four pixels inside the right edge of the row, well away from the check box at its
    // left, so that selecting a template does not also change the default.
    static void select(QListWidget *list, const QString &name)
    {
        const auto found = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        const QRect r = list->visualItemRect(found.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 4, r.center().y()));
        ASSERT_EQ(list->currentItem(), found.first());
    }

    std::shared_ptr<IReservoir> pool;
    std::shared_ptr<IDBExec> exec;
    std::unique_ptr<TMdSheet> sheet;
    bool designerSaves = true;
    int created = 0;
    QList<TShown> shown;
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

TEST_F(PrintRcInfo, WithoutTemplatesPrintAsksForOneAndTheFirstNewOneIsTheDefault)
{
    auto form = open();
    EXPECT_EQ(form->lstRpTemplate->count(), 0);
    EXPECT_FALSE(form->actEdit->isEnabled());
    form->actPrint->trigger();
    EXPECT_EQ(messages, QStringList({QStringLiteral("请新增打印模板")}));
    EXPECT_TRUE(shown.isEmpty());

    form->actNew->trigger();
    EXPECT_EQ(stored(), QStringList({QStringLiteral("新增报表=1")}));
    EXPECT_EQ(checked(form->lstRpTemplate), QStringList({QStringLiteral("新增报表")}));
    EXPECT_TRUE(form->actEdit->isEnabled());

    // A second template does not take the default.
    form->actNew->trigger();
    // Both templates have the same name, so the flags tell them apart: the first keeps 1 and the
    // second stays at 0.
    EXPECT_EQ(stored(), QStringList({QStringLiteral("新增报表=0"), QStringLiteral("新增报表=1")}));
    EXPECT_EQ(form->lstRpTemplate->count(), 2);
    EXPECT_EQ(checked(form->lstRpTemplate).size(), 1);

    designerSaves = false;
    form->actNew->trigger();
    EXPECT_EQ(form->lstRpTemplate->count(), 2);
}

TEST_F(PrintRcInfo, PrintAndDesignGetTheSelectedTemplateAndTheRecordsFilter)
{
    add("{A}", QStringLiteral("发货单"), 1);
    add("{B}", QStringLiteral("对账单"), 0);
    auto form = open();
    EXPECT_EQ(form->lstRpTemplate->currentItem()->text(), QStringLiteral("发货单"));
    form->actPrint->trigger();
    // Printing used the default, which is selected when the form opens. Editing after this click
    // must follow the selection instead, although the default is still the other template.
    select(form->lstRpTemplate, QStringLiteral("对账单"));
    form->actEdit->trigger();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].templateID, "{A}");
    EXPECT_FALSE(shown[0].design);
    EXPECT_EQ(shown[1].templateID, "{B}");
    EXPECT_TRUE(shown[1].design);
    EXPECT_EQ(shown[0].filterText, "s_customer|-1|ID|2|" + RecordID);
}

TEST_F(PrintRcInfo, TheDefaultIsOnlyReplacedNeverCleared)
{
    add("{A}", QStringLiteral("甲"), 1);
    add("{B}", QStringLiteral("乙"), 0);
    auto form = open();
    QListWidget *list = form->lstRpTemplate;

    // Space toggles the check mark of the selected row. On the default that would leave no default
    // at all, so the mark must return and the stored flags stay as they were; on another row the
    // mark moves and the old one is cleared.
    select(list, QStringLiteral("甲"));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(checked(list), QStringList({QStringLiteral("甲")}));
    EXPECT_EQ(stored(), QStringList({QStringLiteral("乙=0"), QStringLiteral("甲=1")}));

    select(list, QStringLiteral("乙"));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(checked(list), QStringList({QStringLiteral("乙")}));
    EXPECT_EQ(stored(), QStringList({QStringLiteral("乙=1"), QStringLiteral("甲=0")}));

    select(list, QStringLiteral("甲"));
    form->actSetDef->trigger();
    EXPECT_EQ(checked(list), QStringList({QStringLiteral("甲")}));
    EXPECT_EQ(stored(), QStringList({QStringLiteral("乙=0"), QStringLiteral("甲=1")}));
}

TEST_F(PrintRcInfo, DeleteRefusesTheDefaultAndAsksForAnyOther)
{
    add("{A}", QStringLiteral("甲"), 1);
    add("{B}", QStringLiteral("乙"), 0);
    auto form = open();
    // The default is the selected row on opening. It is refused with a single message, so the
    // question about deleting must not appear.
    form->actDel->trigger();
    EXPECT_EQ(messages, QStringList({QStringLiteral("默认打印模板不能删除")}));

    messages.clear();
    select(form->lstRpTemplate, QStringLiteral("乙"));
    answer = QMessageBox::Cancel;
    form->actDel->trigger();
    EXPECT_EQ(messages, QStringList({QStringLiteral("您确定要删除选中的模板吗")}));
    EXPECT_EQ(form->lstRpTemplate->count(), 2);

    answer = QMessageBox::Ok;
    form->actDel->trigger();
    EXPECT_EQ(stored(), QStringList({QStringLiteral("甲=1")}));
    EXPECT_EQ(form->lstRpTemplate->count(), 1);
}

TEST_F(PrintRcInfo, RenameAsksForTheNameAndStoresItAsTyped)
{
    add("{A}", QStringLiteral("甲"), 1);
    auto form = open();
    // Holds both kinds of quotes, so a name pasted into the SQL text would break the statement or
    // be stored changed.
    const QString typed = QStringLiteral("客户'信息\"单");
    bool sawPrompt = false;
    // The rename dialog is modal and trigger() does not return until it closes. The timer is
    // therefore queued first and fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TfrmGetInputValue *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        sawPrompt = dialog->lblRemark->text() == QStringLiteral("请输入新增报表模板名称") &&
                    dialog->cxtxtdtValue->text() == QStringLiteral("甲");
        dialog->cxtxtdtValue->clear();
        typeText(dialog->cxtxtdtValue, typed);
        QTest::keyClick(dialog->cxtxtdtValue, Qt::Key_Return);
    });
    form->actRename->trigger();
    EXPECT_TRUE(sawPrompt);
    EXPECT_EQ(stored(), QStringList({typed + "=1"}));
    EXPECT_EQ(form->lstRpTemplate->item(0)->text(), typed);
}

TEST_F(PrintRcInfo, WithoutThePrintingLibraryTheUserIsToldAndNothingChanges)
{
    add("{A}", QStringLiteral("甲"), 1);
    // Replaces the fake directory chosen in SetUp. Each message must name the function that could
    // not be found.
    mhhome::setProgramDir(mhtest::binDir()); // the real library, which lacks the exports so far
    auto form = open();
    form->actNew->trigger();
    form->actPrint->trigger();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains("Fs_NewRpTemplate")) << messages[0].toStdString();
    EXPECT_TRUE(messages[1].contains("Fs_ShowRcListReport")) << messages[1].toStdString();
    EXPECT_EQ(stored(), QStringList({QStringLiteral("甲=1")}));
    EXPECT_TRUE(shown.isEmpty());
}

TEST(GetInputValue, AnEmptyValueKeepsTheDialogOpenWithAHint)
{
    TfrmGetInputValue dialog;
    dialog.SetPrompt(QStringLiteral("名称"));
    dialog.show();
    // Three blanks count as no value. As result() is 0 for a rejected dialog too, it is the
    // visibility check that proves the dialog stayed open.
    QTest::keyClicks(dialog.cxtxtdtValue, "   ");
    QTest::keyClick(dialog.cxtxtdtValue, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    dialog.cxtxtdtValue->clear();
    typeText(dialog.cxtxtdtValue, QStringLiteral("报表一"));
    QTest::keyClick(dialog.cxtxtdtValue, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.Value(), QStringLiteral("报表一"));
}

TEST(GetInputValue, TheExportSetsTheValueOnlyOnOk)
{
    mhhome::setProgramDir(mhtest::binDir());
    void *handle = nullptr;
    const auto input = LoadDllProcAs<bool (*)(QWidget *, const QString &, QString &)>(
        "formbank.dll", "Pfrm_GetInputValue", handle);
    ASSERT_TRUE(input);
    const auto answerWith = [](const QString &text, bool ok) {
        // Text and ok are captured by value because the timer fires after answerWith has returned.
        QTimer::singleShot(0, [text, ok] {
            auto *dialog = qobject_cast<TfrmGetInputValue *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->lblRemark->text(), QStringLiteral("请输入"));
            QTest::keyClicks(dialog->cxtxtdtValue, text);
            QTest::keyClick(dialog->cxtxtdtValue, ok ? Qt::Key_Return : Qt::Key_Escape);
        });
    };
    QString value = "old";
    answerWith("new", false);
    // Escape comes after "new" was typed, so the unchanged "old" shows that the typed text is
    // dropped and the caller's variable left alone.
    EXPECT_FALSE(input(nullptr, QStringLiteral("请输入"), value));
    EXPECT_EQ(value, "old");
    answerWith("new", true);
    EXPECT_TRUE(input(nullptr, QStringLiteral("请输入"), value));
    EXPECT_EQ(value, "new");
}
