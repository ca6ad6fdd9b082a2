// The record-list tools driven as a user drives them, on both engines: the export of the selected rows,
// the page or every record into a file that freexl reads back, and the batch modify of one field.
#include "IAppCache.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhGridView.h"
#include "business.h"
#include "mhDataSetModel.h"
#include "tstFormDriver.h"
#include "tstSheets.h"
#include "tstXlsRead.h"
#include "uEditCounts.h"
#include "uExportRc.h"
#include "uGridHd.h"
#include "uListSelection.h"
#include "ufrmCustomEditCounts.h"
#include "ufrmExportRc.h"
#include "umhFilter.h"
#include "umhGlobalRoutines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QUuid>

namespace
{

using namespace tstsheets;
using tstsystem::execSql;
using tstsystem::query;

// Sets up five customers and a grid over them, then lets a test select rows and drive the export
// or batch dialog. answer() and the message box hook are installed before a dialog opens, since
// the call that opens it returns only when the dialog is done.
class ListTools : public tstform::TFormTest
{
protected:
    void SetUp() override
    {
        TFormTest::SetUp();
        // A fatal failure or skip in the base SetUp() returns from that function alone, so it has
        // to be checked before the fixture goes on.
        if (HasFatalFailure() || IsSkipped())
            return;
        sheet = &RequireMdSheet(Customers);
        // The records differ on purpose: number 3 is read-only and number 4 has a null telephone,
        // while the others have 010-1. The modify times are one second apart, so no two are equal.
        for (int i = 0; i < 5; ++i) {
            const QString id = QUuid::createUuid().toString().toUpper();
            ids << id;
            ASSERT_EQ(
                execSql(
                    "insert into s_customer (ID, Code, Name, TelWork1, RcIdentifier, RcReadOnly, "
                    "Protected, RcRule, RcLastModifyDate) values (:P0, :P1, :P2, :P3, :P4, :P5, 0, 8, :P6)",
                    {id, QString("KH%1").arg(i), QString("客户%1").arg(i), i == 4 ? QString() : "010-1",
                     sheet->GetRcIdentifier(), i == 3 ? 1 : 0,
                     QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(i)}),
                1);
        }
        filter = std::make_unique<TRcFilter>(Customers, sheet->GetRcIdentifier(), "s_customer", 1, false);
        QVariant data;
        bs_GetCDS(data, *filter, true);
        rows.SetData(data);
        model = std::make_unique<TDataSetModel>(&rows);
        // Needed for select(), which marks several rows one after the other.
        view.SetMultiSelect(true);
        view.SetDataModel(model.get());
        view.CreateColumn("Name")->SetFieldName("Name");
    }
    // Replaces the earlier selection instead of adding to it, so an empty list leaves nothing
    // selected. The Rows flag widens each index in column 0 to its whole row.
    void select(const QList<int> &which)
    {
        view.Table()->selectionModel()->clear();
        for (int row : which)
            view.Table()->selectionModel()->select(view.Table()->model()->index(row, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Finds a customer's row by ID, because the list need not follow the order of insertion. Gives
    // -1 if the loaded rows do not hold it.
    int rowOf(const QString &id) const
    {
        for (int i = 0; i < rows.RecordCount(); ++i)
            if (rows.RowValue(i, rows.FieldIndex("ID")).toString() == id)
                return i;
        return -1;
    }
    // One name for all exports of a test, so a second export writes to the same file. The
    // directory is new for each test.
    QString path() const { return dir.filePath("客户.xls"); }

    // The export dialog: the file name typed, a mode chosen, the fields unticked, OK.
    void runExport(QRadioButton *TfrmExportRc::*mode, const QStringList &untick = {})
    {
        // The lambda captures mode and untick by reference, which works because the dialog is
        // answered during the export call below, while both are still alive.
        answer([&](QDialog *d) {
            auto *dialog = static_cast<TfrmExportRc *>(d);
            tstform::typeInto(dialog->btnFileName, path());
            // mode is a pointer to a member, so the test names the radio button and the dialog
            // instance is supplied here.
            tstform::click(dialog->*mode);
            // The fields start ticked, so an empty list exports all that are offered.
            for (const QString &caption : untick)
                tstform::tickBox(dialog->cklstField, tstform::findItem(dialog->cklstField, caption));
            tstform::click(dialog->btnOkBase);
            return d->result();
        });
        SetMsgBoxHook(
            [this](QWidget *, const QString &, const QString &text, int, QMessageBox::StandardButtons) {
                // Texts pile up over several exports, so a test that compares the list after a
                // second run clears it first.
                boxes << text;
                return int(QMessageBox::Cancel); // not "立即查看"
            });
        exported = Pfrm_SmExportRc(nullptr, *sheet, &view, rows, *filter);
    }

    const TMdSheet *sheet = nullptr;
    QStringList ids;
    std::unique_ptr<TRcFilter> filter;
    // rows, model and view are declared in order of dependence. Members are destroyed in reverse,
    // so the view goes before the model it shows, and the model before the rows it points to.
    TClientDataSet rows;
    std::unique_ptr<TDataSetModel> model;
    TmhGridView view;
    QTemporaryDir dir;
    bool exported = false;
};

// Collects the texts of one column, with the caption at index 0. A row too short for the column
// adds an empty text, so positions still match the rows.
QStringList column(const tstxls::TSheet &sheet, int c)
{
    QStringList out;
    for (const auto &row : sheet.Rows)
        out << row.value(c).Text;
    return out;
}

TEST_P(ListTools, TheSelectedRowsThePageAndAllRowsReadBackWithChineseCaptions)
{
    const QList<QDomElement> offered = ExportFields(*sheet, QDomDocument());
    ASSERT_FALSE(offered.isEmpty());

    select({rowOf(ids[1]), rowOf(ids[2])});
    ASSERT_EQ(SelectedRecordIds(&view, rows).size(), 2);
    runExport(&TfrmExportRc::rbSelRc);
    ASSERT_TRUE(exported) << boxes.join('|').toStdString();
    EXPECT_EQ(boxes.value(0), "文件导出成功，是否要立即查看生成的文件");
    tstxls::TSheet file = tstxls::readXls(path());
    ASSERT_EQ(file.Error, FREEXL_OK);
    // value(0) gives an empty list for an empty file, so the assertion below fails cleanly instead
    // of reading out of range.
    const QStringList header = file.Texts().value(0);
    const int name = int(header.indexOf("客户名称"));
    ASSERT_GE(name, 0) << header.join(',').toStdString();
    QStringList names = column(file, name).mid(1);
    // Sorted because the test is about which records were exported, not about their order.
    names.sort();
    EXPECT_EQ(names, (QStringList{"客户1", "客户2"}));

    // Every record of the list's query, whatever page the list shows; and that page alone.
    runExport(&TfrmExportRc::rbAll);
    // The caption row plus the filter's own count of records.
    EXPECT_EQ(tstxls::readXls(path()).Rows.size(), 1 + bs_GetRcCount(*filter));
    filter->SetPageIndex(2); // past the five records: nothing on it
    boxes.clear();
    runExport(&TfrmExportRc::rbCurrPage);
    EXPECT_FALSE(exported);
    EXPECT_EQ(boxes, QStringList{"文件导出失败"});
}

// The same goods record is exported by two users. The columns must be there for both; for the
// clerk the purchase price and provider cells are empty.
TEST_P(ListTools, AGoodsExportHoldsPurchasePricesAndTheProviderOnlyForAUserWithTheRight)
{
    const QString goods = QUuid::createUuid().toString().toUpper();
    ASSERT_EQ(
        execSql(
            "insert into s_goods (ID, Name, UnitageName, StandardSellRate, StandardPurchRate, MaxPurchRate, "
            "ProviderIDValues, RcLastModifyDate) values (:P0, :P1, :P2, 5, 8, 9, :P3, :P4)",
            {goods, QString("订书机"), QString("台"), QString("某文具厂"), QDateTime::currentDateTime()}),
        1);
    const struct {
        const char *User;
        bool Clerk;
        QStringList Values; // name, sell price, purchase price, provider
    } cases[] = {{"administrator", false, {"订书机", "5", "8", "某文具厂"}},
                 {"clerk without the right", true, {"订书机", "5", "", ""}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.User);
        if (c.Clerk) {
            ASSERT_TRUE(tstsystem::loginAsClerk());
            // Makes sure the clerk really lacks the right; otherwise the empty cells expected
            // below would prove nothing.
            ASSERT_FALSE(bs_VerifyOpCtr(31, 29));
        }
        // Fetched again after each login, inside the loop, so each user's export works on the
        // sheet that user gets.
        const TMdSheet &goodsSheet = RequireMdSheet(TGridHd::GoodsSheetID);
        // Offered for export as a sheet designer may make them; the list's layout has both.
        goodsSheet.MstTbNode.firstChildElement("StandardPurchRate").setAttribute("FtVisible", 1);
        // The sheet is const, but a QDomElement is a handle to shared data, so setting an
        // attribute on the returned copy changes the sheet's own node.
        goodsSheet.RltTbsNode.firstChildElement("RltDt").setAttribute("FtVisible", 1);
        // runExport() reads sheet and filter from the fixture, so both are pointed at goods. The
        // view and rows still hold customers, which does not matter for the mode that exports all
        // records of the filter.
        sheet = &goodsSheet;
        filter = std::make_unique<TRcFilter>(sheet->ID, sheet->GetRcIdentifier(), "s_goods", 1, false);
        runExport(&TfrmExportRc::rbAll);
        ASSERT_TRUE(exported) << boxes.join('|').toStdString();
        const QList<QStringList> texts = tstxls::readXls(path()).Texts();
        ASSERT_EQ(texts.size(), 2);
        QStringList values;
        for (const char *caption : {"商品名称", "标准销售价", "标准采购价", "供应商"}) {
            const int at = int(texts[0].indexOf(caption));
            // A missing column would give -1, and value(-1) an empty text, just what the clerk
            // case expects. This check tells a missing column from an emptied cell.
            EXPECT_GE(at, 0) << caption << " in " << texts[0].join(',').toStdString();
            values << texts[1].value(at);
        }
        EXPECT_EQ(values, c.Values);
    }
}

// Compares the whole caption row, so an extra column or a changed order fails as well as a missing
// one.
TEST_P(ListTools, OnlyTheTickedFieldsBecomeColumnsInTreeOrder)
{
    QDomDocument columns;
    SessionServices()->AppCache()->GetGridColXml(Customers, false, columns);
    const QList<QDomElement> offered = ExportFields(*sheet, columns);
    QStringList captions;
    for (const QDomElement &f : offered)
        captions << f.attribute("Caption");
    ASSERT_TRUE(captions.contains("客户名称") && captions.contains("电话1"))
        << captions.join(',').toStdString();
    // Starts from all offered captions and takes out the two to keep, so the rest is unticked
    // whatever the sheet offers.
    QStringList untick = captions;
    untick.removeAll("客户名称");
    untick.removeAll("电话1");
    // One row is selected, but the mode is all records, so the selection must not narrow the file.
    select({0});
    runExport(&TfrmExportRc::rbAll, untick);
    ASSERT_TRUE(exported);
    const tstxls::TSheet file = tstxls::readXls(path());
    EXPECT_EQ(file.Texts().value(0), (QStringList{"客户名称", "电话1"}));
    EXPECT_EQ(file.Rows.size(), 1 + bs_GetRcCount(*filter));
}

// With nothing selected there is no data to write. The failure box appears, and no file with just
// a caption row is left behind.
TEST_P(ListTools, ExportingNoSelectedRowReportsAFailureAndWritesNoFile)
{
    select({});
    runExport(&TfrmExportRc::rbSelRc);
    EXPECT_FALSE(exported);
    EXPECT_EQ(boxes, QStringList{"文件导出失败"});
    EXPECT_FALSE(QFile::exists(path()));
}

// Three records are selected, one of them read-only, so two are changed and two history rows are
// written.
TEST_P(ListTools, BatchModifySetsTheSelectedWritableRecordsWithOneHistoryRowEach)
{
    // The position in this list is also the index in the dialog's field box, which is why it is
    // searched for and later set as the current index.
    const QList<QDomElement> fields = EditCountFields(*sheet, QDomDocument());
    int tel = -1;
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].attribute("DBFieldName") == "TelWork1")
            tel = i;
    ASSERT_GE(tel, 0);
    // Row 3 is read-only; row 4 has no telephone yet.
    select({rowOf(ids[0]), rowOf(ids[3]), rowOf(ids[4])});
    QStringList asked;
    // Answers Yes to each box. That confirms the change and, at the closing question, lets the
    // dialog end.
    SetMsgBoxHook([&](QWidget *, const QString &, const QString &text, int, QMessageBox::StandardButtons) {
        asked << text;
        return int(QMessageBox::Yes);
    });
    answer([&](QDialog *d) {
        auto *dialog = static_cast<TfrmCustomEditCounts *>(d);
        EXPECT_EQ(dialog->cbbField->currentIndex(), PreselectedEditField(*sheet, fields));
        dialog->cbbField->setCurrentIndex(tel);
        EXPECT_TRUE(dialog->edtValue->isVisibleTo(dialog));
        // The first OK comes with an empty value: the dialog asks for one and stays open, so the
        // second OK can carry on in the same dialog.
        tstform::click(dialog->btnOkBase);
        EXPECT_EQ(asked.value(0), "请输入修改的内容!");
        tstform::typeInto(dialog->edtValue, "021-88");
        tstform::click(dialog->btnOkBase);
        return d->result();
    });
    ASSERT_TRUE(Pfrm_SmEditCountsRc(nullptr, *sheet, &view, rows, *filter)) << asked.join('|').toStdString();
    // Comparing the full list proves the order: the missing value, the confirmation, then the
    // question about leaving.
    EXPECT_EQ(asked, (QStringList{"请输入修改的内容!", "批量修改不生成日志记录,是否确认修改?",
                                  "修改完毕,是否退出修改页面"}));
    const auto tel1 = [](const QString &id) {
        return query("select TelWork1 from s_customer where ID = :P0", {id}).AsString("TelWork1");
    };
    EXPECT_EQ(tel1(ids[0]), "021-88");
    EXPECT_EQ(tel1(ids[4]), "021-88");
    EXPECT_EQ(tel1(ids[3]), "010-1") << "a read-only record stays";
    EXPECT_EQ(tel1(ids[1]), "010-1") << "an unselected record stays";
    const TClientDataSet log =
        query("select MstRCID, MstRCIDValue, Remark from s_log where Type = '批量修改' order by "
              "MstRCIDValue");
    // The query sorts by customer name, so 客户0 comes first and 客户4 second. The read-only record
    // has no row here.
    ASSERT_EQ(log.RecordCount(), 2);
    EXPECT_EQ(log.AsString("MstRCID"), ids[0]);
    EXPECT_EQ(log.AsString("MstRCIDValue"), "客户0");
    // The history text holds the old and new value as old-->new.
    EXPECT_TRUE(log.AsString("Remark").contains("010-1-->021-88")) << log.AsString("Remark").toStdString();
    EXPECT_EQ(query("select RcLastModifyUserID from s_customer where ID = :P0", {ids[0]})
                  .AsString("RcLastModifyUserID"),
              ag_CurrUser()->ID);
}

// Calls the write directly, without the dialog. The return value is the number of records changed,
// and the last argument limits the write to records whose field is empty.
TEST_P(ListTools, OnlyEmptyValuesAndEmptyingAreOptionsOfTheWrite)
{
    const QList<QDomElement> fields = EditCountFields(*sheet, QDomDocument());
    QDomElement telField;
    for (const QDomElement &f : fields)
        if (f.attribute("DBFieldName") == "TelWork1")
            telField = f;
    ASSERT_FALSE(telField.isNull());
    const TEditField tel(telField);
    EXPECT_EQ(tel.Kind(), EEditValueKind::Text);
    // Two IDs go in and 1 comes back: the first customer has 010-1 already and keeps it, while the
    // fifth has no telephone and gets 1.
    EXPECT_EQ(ModifyRecords(*sheet, tel, {ids[0], ids[4]}, QString("1"), {}, true), 1);
    EXPECT_EQ(query("select TelWork1 from s_customer where ID = :P0", {ids[0]}).AsString("TelWork1"),
              "010-1");
    EXPECT_EQ(query("select TelWork1 from s_customer where ID = :P0", {ids[4]}).AsString("TelWork1"), "1");
    // A null value empties the field, and the column is stored as null.
    EXPECT_EQ(ModifyRecords(*sheet, tel, {ids[0]}, QVariant(), {}, false), 1);
    EXPECT_TRUE(
        query("select TelWork1 from s_customer where ID = :P0", {ids[0]}).FieldValue("TelWork1").isNull());
    // Naming a read-only record directly does not help: it is passed over and the count is 0.
    EXPECT_EQ(ModifyRecords(*sheet, tel, {ids[3]}, QString("2"), {}, false), 0) << "read-only";
}

} // namespace

// The lambda replaces the numeric suffix of each test with the engine's name, so a failure shows
// at once where it happened. Googletest allows just letters, digits and underscores in such names.
INSTANTIATE_TEST_SUITE_P(Engines, ListTools, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         [](const auto &info) {
                             return info.param == TBackend::Sqlite ? "sqlite" : "mariadb";
                         });
