/*
 * Checks the system options dialog, the automatic audit page and the number format run by clicking
 * and typing, then reading back what was stored. The option tests compare the unscrambled XML in
 * s_sysconfig with expected lists of element names and values. The number format tests take the
 * sheet definitions from s_mdsheet before and after a run and compare them field by field, with a
 * recording schema handler in place of real column changes. The last fixture goes through the
 * dialog and the schema library instead. Message boxes are answered by a hook, so no test waits
 * for a user.
 */
#include "IDbHd.h"
#include "ISessionServices.h"
#include "TIniFile.h"
#include "TMdSheet.h"
#include "formbank.h"
#include "mhModal.h"
#include "tstSystemSession.h"
#include "tstXmlText.h"
#include "uNumberFormat.h"
#include "uSysOption.h"
#include "uSysOptions.h"
#include "ufrmSysCondition.h"
#include "umhNudInfo.h"
#include "umhScramble.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <map>
#include <set>

using namespace tstsystem;

// The test framework finds PrintTo by argument-dependent lookup, so it has to stand in the
// namespace of QString, which is not the global one when Qt is built with its own namespace.
QT_BEGIN_NAMESPACE
// Readable failures of text comparisons.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace
{

// A missing row gives an empty document, which childrenOf turns into an empty list, so a test can
// tell a lost row from a stored one.
QDomDocument storedOption(const QString &name)
{
    QDomDocument doc;
    const TClientDataSet rows = query("select XmlStm from s_sysconfig where Name = :P0", {name});
    if (!rows.IsEmpty())
        LoadXmlFromScrambled(rows.AsString("XmlStm"), doc);
    return doc;
}

// Flattens the top-level elements to texts such as "CellHeight=1" in document order, so comparing
// two lists checks the order of the elements too.
QStringList childrenOf(const QDomDocument &doc)
{
    QStringList out;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        out << e.tagName() + "=" + e.attribute("Value");
    return out;
}

// The schema handler of the test: records every column change and refuses the named fields.
class TRecordingDbHd : public IDbHd
{
public:
    std::set<QString> Refused;
    QStringList Changes;

    // Hands out the session's own connection, so statements run through it reach the test database
    // while column changes are only recorded.
    void GetDbExec(std::shared_ptr<IDBExec> &exec) override { exec = SessionServices()->DbExec(); }
    QStringList GetTableNames() override { return {}; }
    void GetTableXml(const QString &, QDomDocument &) override {}
    bool CreateTable(const QDomDocument &) override { return false; }
    bool TableExists(const QString &) override { return true; }
    bool FieldExists(const QString &, const QString &) override { return true; }
    bool DropTable(const QString &) override { return false; }
    bool DropColumn(const QString &, const QString &) override { return false; }
    bool AddColumn(const TDTFieldInfoBase &) override { return false; }
    bool ModifyColumn(const TDTFieldInfoBase &f) override
    {
        // Recorded before the refusal is decided, so Changes holds refused attempts too. A
        // currency field set to size 0 reads "table.field:7:0".
        Changes << QStringLiteral("%1.%2:%3:%4").arg(f.TableName, f.FieldName).arg(f.DataType).arg(f.Size);
        return !Refused.count(f.FieldName);
    }
};

// The four values from which a TMdSheet is built.
struct TSheetRow {
    QString ID, DtName, Caption, FrameXml;
};

// The order by ID lets lists read before and after a run be compared index by index.
QList<TSheetRow> sheetRows()
{
    TClientDataSet rows = query("select ID, DtName, Caption, FrameXml from s_mdsheet order by ID");
    QList<TSheetRow> out;
    for (rows.First(); !rows.Eof(); rows.Next())
        out.append({rows.AsString("ID"), rows.AsString("DtName"), rows.AsString("Caption"),
                    rows.AsString("FrameXml")});
    return out;
}

// Every field element of a sheet by "MstTb/" or "RltTbs/" and its name, with its attributes.
std::map<QString, QDomNamedNodeMap> fieldsOf(const TMdSheet &sheet)
{
    // The prefix keeps a main table field and a related table field with the same tag apart;
    // without it the later one would replace the earlier.
    std::map<QString, QDomNamedNodeMap> out;
    for (const auto &[prefix, node] : {std::pair{QStringLiteral("MstTb/"), sheet.MstTbNode},
                                       std::pair{QStringLiteral("RltTbs/"), sheet.RltTbsNode}})
        for (QDomElement e = node.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            out[prefix + e.tagName()] = e.attributes();
    return out;
}

// A click as the keyboard gives it: the button toggles wherever its text ends.
void toggle(QAbstractButton *button)
{
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
}

// Text typed through the input method, as Chinese text arrives.
void typeText(QWidget *edit, const QString &text)
{
    edit->setFocus();
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(edit, &event);
}

// A missing attribute gives an empty text, which toInt reads as 0, so callers need no check for
// it.
QString attr(const QDomNamedNodeMap &map, const QString &name)
{
    return map.namedItem(name).nodeValue();
}

} // namespace

// Collects the text of each message box and answers it with the button in answer, OK unless a test
// sets another.
class SysOption : public TSessionTest
{
protected:
    void SetUp() override
    {
        TSessionTest::SetUp();
        SetMsgBoxHook(
            [this](QWidget *, const QString &, const QString &text, int, QMessageBox::StandardButtons) {
                // answer is read when a box opens, not when the hook is set, so a test can change
                // it between two clicks.
                messages << text;
                return int(answer);
            });
    }
    void TearDown() override
    {
        // The hook outlives the test that set it, so it is taken away here lest a later test's
        // dialogs be answered by it.
        SetModalHook(nullptr);
        TSessionTest::TearDown();
    }
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

// Follows one full round: a dialog stores ticked switches, a company name and a strategy, the
// table and the cache are checked, then a second dialog shows the values and removes the switches
// again.
TEST_P(SysOption, TheOptionsAreStoredAsTheirDocumentsAndReadBack)
{
    // 2 is a close type the dialog does not know. It shows rbHide for it, and OK then writes 0
    // back, as checked below.
    SessionServices()->AppIni().WriteInteger("AppOption", "CloseType", 2);
    {
        TfrmSysOption dialog(nullptr);
        dialog.show();
        EXPECT_TRUE(dialog.rbHide->isChecked()) << "an unknown close type keeps the tray";
        toggle(dialog.Switches.value("AutoClearHistory"));
        toggle(dialog.Switches.value("CellHeight"));
        // A widget on a hidden page cannot take the keyboard focus, so its page is brought forward
        // before typing.
        dialog.pgcOption->setCurrentWidget(dialog.cxTabSheet1);
        typeText(dialog.Company.value("Name"), QStringLiteral("沐禾 'x' 科技"));
        dialog.pgcOption->setCurrentWidget(dialog.pgTabCusSet);
        toggle(dialog.StrategyOn.at(0));
        // With the old number selected, the typed 45 replaces it instead of being added to its
        // digits.
        dialog.StrategyNumber.at(0)->selectAll();
        QTest::keyClicks(dialog.StrategyNumber.at(0), "45");
        QTest::mouseClick(dialog.btnOkBase, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    }
    EXPECT_EQ(SessionServices()->AppIni().ReadInteger("AppOption", "CloseType", -1), 0);
    // Only ticked switches get an element, ahead of the company fields, while an empty company
    // field is still written, as its name and "=". mid(1) skips Name, which is already in the
    // list.
    QStringList expected = {"AutoClearHistory=1", "CellHeight=1", QStringLiteral("Name=沐禾 'x' 科技")};
    for (const QString &f : CompanyFields().mid(1))
        expected << f + "=";
    EXPECT_EQ(childrenOf(storedOption("SysOption")), expected);
    // Only the strategy switched on has its own "NoTouch=1"; those left off still store their
    // numbers.
    EXPECT_EQ(childrenOf(storedOption("CustomerOption")),
              QStringList({"NoTouch=1", "NoTouchDay=45", "MaxCountDay=99", "NoSaleDay=60", "WNoTouchDay=30",
                           "WMaxCountDay=99", "WNoSaleDay=60"}));
    QDomDocument cached;
    SessionServices()->AppCache()->GetSysOption(false, cached);
    EXPECT_EQ(childrenOf(cached), expected) << "the cache was refreshed";

    // A new dialog shows them; unticking every switch leaves only the company fields.
    TfrmSysOption again(nullptr);
    again.show();
    EXPECT_TRUE(again.Switches.value("AutoClearHistory")->isChecked());
    EXPECT_FALSE(again.Switches.value("GroupSetPublic")->isChecked());
    EXPECT_EQ(again.Company.value("Name")->text(), QStringLiteral("沐禾 'x' 科技"));
    EXPECT_TRUE(again.StrategyOn.at(0)->isChecked());
    EXPECT_TRUE(again.StrategyOff.at(1)->isChecked());
    EXPECT_EQ(again.StrategyNumber.at(0)->value(), 45);
    toggle(again.Switches.value("AutoClearHistory"));
    toggle(again.Switches.value("CellHeight"));
    QTest::mouseClick(again.btnOkBase, Qt::LeftButton);
    // The two calls drop AutoClearHistory and CellHeight, the switches just unticked.
    expected.removeFirst();
    expected.removeFirst();
    EXPECT_EQ(childrenOf(storedOption("SysOption")), expected);
}

// With the row deleted, an update alone would change nothing, so saving has to insert one.
TEST_P(SysOption, AMissingRowIsMadeSoTheSettingsAreNotLost)
{
    execSql("delete from s_sysconfig where Name = 'SysOption'");
    TfrmSysOption dialog(nullptr);
    dialog.show();
    EXPECT_FALSE(dialog.Switches.value("BillPrint")->isChecked());
    toggle(dialog.Switches.value("BillPrint"));
    QTest::mouseClick(dialog.btnOkBase, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(messages, QStringList());
    ASSERT_FALSE(childrenOf(storedOption("SysOption")).isEmpty());
    EXPECT_EQ(childrenOf(storedOption("SysOption")).first(), "BillPrint=1");
    // Exactly one row: the settings were neither lost nor stored twice.
    EXPECT_EQ(query("select count(*) as N from s_sysconfig where Name = 'SysOption'").AsInteger("N"), 1);
}

TEST_P(SysOption, AutomaticAuditIsSetForTheTickedSheetsAndOnlyWhenThePageWasUsed)
{
    const QList<TAuditObject> objects = ReadAuditObjects();
    ASSERT_GE(objects.size(), 2);
    // Only the second sheet starts with automatic audit. If saving wrote an unloaded, empty list,
    // this flag would be cleared.
    execSql("update s_mdsheet set AutoAudit = 1 where ID = :P0", {objects.at(1).ID});
    {
        // The audit page never shown: nothing of it is written.
        TfrmSysOption dialog(nullptr);
        dialog.show();
        QTest::mouseClick(dialog.btnOkBase, Qt::LeftButton);
        EXPECT_FALSE(dialog.AuditLoaded);
    }
    EXPECT_EQ(
        query("select AutoAudit from s_mdsheet where ID = :P0", {objects.at(1).ID}).AsInteger("AutoAudit"),
        1);

    TfrmSysOption dialog(nullptr);
    dialog.show();
    // The list is filled when its page is shown. Its rows follow the order of ReadAuditObjects,
    // with the caption in column 1 and the tick in column 2.
    dialog.pgcOption->setCurrentWidget(dialog.pgTabAuditSet);
    ASSERT_EQ(dialog.lstAudit->topLevelItemCount(), objects.size());
    EXPECT_EQ(dialog.lstAudit->topLevelItem(1)->checkState(2), Qt::Checked);
    EXPECT_EQ(dialog.lstAudit->topLevelItem(0)->text(1), objects.at(0).Caption);
    dialog.lstAudit->topLevelItem(0)->setCheckState(2, Qt::Checked);
    dialog.lstAudit->topLevelItem(1)->setCheckState(2, Qt::Unchecked);
    QTest::mouseClick(dialog.btnOkBase, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    // The ticks were exchanged, so a count of 1 together with the next check proves that the
    // second sheet's flag was cleared.
    EXPECT_EQ(query("select count(*) as N from s_mdsheet where AutoAudit = 1").AsInteger("N"), 1);
    EXPECT_EQ(
        query("select AutoAudit from s_mdsheet where ID = :P0", {objects.at(0).ID}).AsInteger("AutoAudit"),
        1);
}

TEST_P(SysOption, TheOptionsDialogIsReachedByName)
{
    void *handle = nullptr;
    // The guard is declared after the handle it refers to, so it is destroyed while the handle
    // still exists.
    const TDllHandleGuard guard(handle);
    const auto show = LoadDllProcAs<TPfrmSmSysOptionProc>("formbank.dll", "Pfrm_SmSysOption", handle);
    ASSERT_TRUE(show);
    // The hook accepts only a dialog of the expected object name, so a true result shows both that
    // the right dialog came up and that its acceptance was passed on.
    SetModalHook([](QDialog *d) {
        return int(d->objectName() == "frmSysOption" ? QDialog::Accepted : QDialog::Rejected);
    });
    EXPECT_TRUE(show(nullptr));
    SetModalHook([](QDialog *) { return int(QDialog::Rejected); });
    EXPECT_FALSE(show(nullptr));
}

// Runs the format over the sheets with one refused field and goes on after each refusal. Changed,
// refused and untouched fields are then told apart by comparing each with its attributes from
// before.
TEST_P(SysOption, TheNumberFormatReachesEveryMainTableFieldOfTheTypeOnEverySheet)
{
    const QList<TSheetRow> before = sheetRows();
    // The first currency field of all becomes the one the database refuses.
    QString refused;
    std::map<QString, std::map<QString, QDomNamedNodeMap>> old;
    QStringList expectedChanges;
    for (const TSheetRow &r : before) {
        TMdSheet sheet(r.ID, r.DtName, r.Caption, r.FrameXml);
        old[r.ID] = fieldsOf(sheet);
        for (QDomElement e = sheet.MstTbNode.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            if (e.attribute("DBDataType").toInt() == 7) {
                // The refusal goes by field name alone, so a field of this name is refused on
                // whichever sheet it occurs.
                if (refused.isEmpty())
                    refused = e.attribute("DBFieldName");
                // Refused fields are expected here too, since the handler records the attempt
                // before it answers.
                expectedChanges
                    << QStringLiteral("%1.%2:7:0").arg(sheet.GetDtName(), e.attribute("DBFieldName"));
            }
    }
    ASSERT_FALSE(refused.isEmpty()) << "the built-in sheets have currency fields";

    TRecordingDbHd hd;
    hd.Refused = {refused};
    QStringList asked;
    int lastDone = 0, lastTotal = 0;
    TNumberFormatHooks hooks;
    // Returning true lets the run go on to the next field after a refusal.
    hooks.ContinueAfterFailure = [&](const QString &field) {
        asked << field;
        return true;
    };
    hooks.Progress = [&](int done, int total) {
        lastDone = done;
        lastTotal = total;
    };
    // Type 7 gets size 0, KilobitSp off and the prefix "$", the values looked for in each changed
    // field below.
    ASSERT_TRUE(ApplyNumberFormat(hd, {7, 0, false, "$"}, hooks));
    EXPECT_EQ(QSet<QString>(hd.Changes.begin(), hd.Changes.end()),
              QSet<QString>(expectedChanges.begin(), expectedChanges.end()));
    // The sets ignore order and repeats; the equal size also catches a column changed once too
    // often.
    EXPECT_EQ(hd.Changes.size(), expectedChanges.size());
    EXPECT_TRUE(asked.contains(refused));
    EXPECT_EQ(lastDone, int(before.size()));
    EXPECT_EQ(lastTotal, int(before.size()));

    for (const TSheetRow &r : sheetRows()) {
        SCOPED_TRACE(r.Caption.toStdString());
        TMdSheet sheet(r.ID, r.DtName, r.Caption, r.FrameXml);
        for (const auto &[key, attrs] : fieldsOf(sheet)) {
            SCOPED_TRACE(key.toStdString());
            const QDomNamedNodeMap &was = old[r.ID][key];
            // Only main table fields of type 7 may change. A currency field under RltTbs goes to
            // the other branch and must keep its old values.
            const bool money = key.startsWith("MstTb/") && attr(attrs, "DBDataType").toInt() == 7;
            const bool failed = attr(attrs, "DBFieldName") == refused;
            if (money && !failed) {
                EXPECT_EQ(attr(attrs, "DBSize"), "0");
                EXPECT_EQ(attr(attrs, "KilobitSp"), "0");
                EXPECT_EQ(attr(attrs, "Prefix"), "$");
            } else {
                EXPECT_EQ(attr(attrs, "DBSize"), attr(was, "DBSize"));
                EXPECT_EQ(attr(attrs, "KilobitSp"), attr(was, "KilobitSp"));
                EXPECT_EQ(attr(attrs, "Prefix"), attr(was, "Prefix"));
            }
        }
    }
}

TEST_P(SysOption, StoppingAfterAFailureStoresTheCurrentSheetAndLeavesTheRest)
{
    // Refuse every field: the first field asked about stops the run.
    struct TRefuseAll : TRecordingDbHd {
        bool ModifyColumn(const TDTFieldInfoBase &f) override
        {
            // Only the bare field name is kept, so the list can be compared directly with the
            // names asked about.
            Changes << f.FieldName;
            return false;
        }
    } hd;
    const QList<TSheetRow> before = sheetRows();
    QStringList asked;
    TNumberFormatHooks hooks;
    hooks.ContinueAfterFailure = [&](const QString &field) {
        asked << field;
        return false;
    };
    EXPECT_FALSE(ApplyNumberFormat(hd, {6, 3, true, QString()}, hooks));
    ASSERT_EQ(asked.size(), 1);
    // One attempt and one question for the same field: after the answer false no further column is
    // tried.
    EXPECT_EQ(hd.Changes, asked);
    const QList<TSheetRow> after = sheetRows();
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i) {
        TMdSheet was(before[i].ID, before[i].DtName, before[i].Caption, before[i].FrameXml);
        TMdSheet now(after[i].ID, after[i].DtName, after[i].Caption, after[i].FrameXml);
        // The documents are compared in canonical form rather than as raw FrameXml, so a sheet
        // that was stored again may differ in its text but not in its content.
        EXPECT_EQ(tstxml::canonical(now.XmlDoc), tstxml::canonical(was.XmlDoc)) << "a refused column changes no definition";
    }
}

// The schema library hands out handlers for the client's login types, the stand-alone database here.
class SysConditionDialog : public SysOption
{
};

// Presses Apply twice, first answering the question with Cancel and then with OK, and checks the
// stored sheets after the second.
TEST_P(SysConditionDialog, TheNumberFormatDialogAppliesDecimalPlacesThroughTheSchemaLibrary)
{
    TfrmSysCondition dialog(nullptr);
    dialog.show();
    dialog.cbbDoublePlaces->setCurrentText("3");
    // The box starts ticked, so one toggle switches it off and the fields are expected to have
    // KilobitSp 0.
    toggle(dialog.cxchckbxDouKilobitSp);
    answer = QMessageBox::Cancel;
    QTest::mouseClick(dialog.btnDouApply, Qt::LeftButton);
    // The question is the only message after Cancel, so neither success nor failure was reported.
    EXPECT_EQ(messages, QStringList({QStringLiteral("您确认要改变全局小数设置吗？")}));
    answer = QMessageBox::Ok;
    messages.clear();
    QTest::mouseClick(dialog.btnDouApply, Qt::LeftButton);
    // The question comes again, followed by the result.
    ASSERT_EQ(messages.size(), 2) << messages.join("|").toStdString();
    EXPECT_EQ(messages.at(1), QStringLiteral("设置应用成功")) << messages.join("|").toStdString();
    EXPECT_EQ(dialog.cxprgrsbr1->value(), 0);
    int decimals = 0;
    for (const TSheetRow &r : sheetRows()) {
        TMdSheet sheet(r.ID, r.DtName, r.Caption, r.FrameXml);
        for (QDomElement e = sheet.MstTbNode.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            if (e.attribute("DBDataType").toInt() == 6) {
                // Counted so that the loop cannot pass merely because no field of type 6 was
                // found.
                ++decimals;
                EXPECT_EQ(e.attribute("DBSize"), "3")
                    << r.Caption.toStdString() << " " << e.tagName().toStdString();
                EXPECT_EQ(e.attribute("KilobitSp"), "0");
            }
    }
    EXPECT_GT(decimals, 0) << "the built-in sheets have decimal fields";
}

INSTANTIATE_TEST_SUITE_P(, SysOption, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
// A fixture of its own lets this test run on Sqlite alone while the SysOption tests run on both
// backends.
INSTANTIATE_TEST_SUITE_P(, SysConditionDialog, ::testing::Values(TBackend::Sqlite), backendName);
