// The related-record picker on both engines: the records come through the business library, two to a
// page, within the caller's conditions; the dialog is opened through its export and worked with the mouse.
#include "ISessionServices.h"
#include "TIniFile.h"
#include "TMdSheet.h"
#include "TQuickSearch.h"
#include "TmhGridView.h"
#include "TmhRcPageNav.h"
#include "formbank.h"
#include "mhModal.h"
#include "tstFormDriver.h"
#include "tstSheets.h"
#include "uRltRcList.h"
#include "ufrmSelRltRc.h"
#include "umhFilter.h"
#include "umhGlobalRoutines.h"
#include "umhUtils.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace tstsystem;
using namespace tstform;
using namespace tstsheets;

namespace
{

// The number replaces the last digit before the closing brace, so n must have one digit to keep
// the id at its usual length. A test below reads that digit back to work out the customer's code.
QString customerId(int n)
{
    return QStringLiteral("{C0000000-0000-0000-0000-00000000000%1}").arg(n);
}

// Finds a navigator link by its exact text and clicks it once. The labels are looked up anew for
// each call, so no pointer is kept across a page change. A missing link is recorded as a failure,
// but the caller goes on.
void pressLink(TmhRcPageNav *nav, const QString &text)
{
    for (QLabel *l : nav->findChildren<QLabel *>())
        if (l->text() == text) {
            QTest::mouseClick(l, Qt::LeftButton);
            return;
        }
    ADD_FAILURE() << "no link " << text.toStdString();
}

// The grid row of the record with that id on the page shown, -1 when it is not there.
int rowOf(TfrmSelRltRc *dlg, const QString &id)
{
    const int field = dlg->CDSRc.FieldIndex(QStringLiteral("ID"));
    for (int r = 0; r < dlg->CDSRc.RecordCount(); ++r)
        if (dlg->CDSRc.RowValue(r, field).toString() == id)
            return r;
    return -1;
}

// Clicks the first cell of a row. A row of -1, as rowOf gives for a record not on the page, has no
// valid rectangle and fails here instead of clicking somewhere else. Without a modifier the click
// starts a new selection; with Control it adds the row or takes it out.
void clickRow(TfrmSelRltRc *dlg, int row, Qt::KeyboardModifiers keys = {})
{
    QTableView *table = dlg->gridTvRc->Table();
    const QRect cell = table->visualRect(table->model()->index(row, 0));
    ASSERT_TRUE(cell.isValid()) << row;
    QTest::mouseClick(table->viewport(), Qt::LeftButton, keys, cell.center());
}

// The data set holds one page at a time, so this gives at most two ids in this suite, in the order
// in which the grid shows them.
QStringList pageIds(TfrmSelRltRc *dlg)
{
    QStringList ids;
    const int field = dlg->CDSRc.FieldIndex(QStringLiteral("ID"));
    for (int r = 0; r < dlg->CDSRc.RecordCount(); ++r)
        ids << dlg->CDSRc.RowValue(r, field).toString();
    return ids;
}

} // namespace

// Gives the tests a session with two records to a page and six customers, so that picks have to
// survive page changes. The counts in the tests follow from this: all six fill three pages, and
// the five manufacturers make pages of two, two and one.
class SelRltRc : public TFormTest
{
protected:
    void SetUp() override
    {
        // Two records to a page: the first start writes the settings, the second reads the page size.
        TFormTest::SetUp();
        // Both keys are written to both files, so the page size is 2 whichever of them the session
        // goes by.
        for (const char *ini : {"mhClient.ini", "mhSvc.ini"})
            for (const char *key : {"RmPageRowCount", "LcPageRowCount"})
                TIniFile(mhhome::homePath(QString::fromLatin1(ini))).WriteInteger("DataBase", key, 2);
        // A fatal failure inside a called function does not end this one by itself; the wrapper
        // makes it do so.
        ASSERT_NO_FATAL_FAILURE(requireSession(GetParam(), nullptr));
        if (IsSkipped())
            return;
        keepBoxes();
        // The page walks in the tests are worked out for two records, so a setting that was not
        // taken over has to stop the test here.
        ASSERT_EQ(SessionServices()->PageRowCount(), 2);
        // Five manufacturers and one retailer; one name holds a comma.
        for (int n = 1; n <= 6; ++n)
            ASSERT_EQ(execSql("insert into s_customer (ID, Code, Name, Industry, RcIdentifier, OwnerUserID, "
                              "OwnerOrgID) values (:P0, :P1, :P2, :P3, :P4, :P5, :P6)",
                              {customerId(n), QStringLiteral("KH00000%1").arg(n),
                               n == 2 ? QStringLiteral("甲,乙公司") : QStringLiteral("客户%1").arg(n),
                               n == 6 ? QStringLiteral("零售") : QStringLiteral("制造"), CustomerKind,
                               SessionServices()->CurrUser().ID, SessionServices()->CurrUser().OrgID}),
                      1);
        // Fits customers 1 to 5. Number 6 is the retailer, so its turning up under this condition
        // means that the condition was lost on the way.
        manufacturers.AddStrItem(QStringLiteral("Industry"), FilterOp::StrEqual, QStringLiteral("制造"),
                                 FilterRel::And);
    }
    // Calls the picker the way a client does, through the export of the library and not through
    // the class. When the export cannot be loaded the result is false, with no call through a null
    // pointer. The filters may be null, which offers all customers.
    bool pick(const QString &field, QString &ids, QString &values, bool multi, const TFilters *filters)
    {
        void *handle = nullptr;
        const auto proc = LoadDllProcAs<TPfrmSmSelRltRcProc>("formbank.dll", "Pfrm_SmSelRltRc", handle);
        return proc && proc(nullptr, Customers, field, ids, values, multi ? 1 : 0, filters);
    }

    TFilters manufacturers{QStringLiteral("s_customer")};
};

TEST_P(SelRltRc, RecordsPickedOnTwoPagesComeBackQuotedWithTheirValues)
{
    QStringList seen;
    // The answer is set before pick() is called, because the dialog is opened and worked inside
    // that call.
    answer([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmSelRltRc *>(d);
        EXPECT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("请选择客户"));
        EXPECT_EQ(dlg->PgRcNavRc->TotalRecord(), 5);
        seen << pageIds(dlg);
        const QString first = pageIds(dlg).value(0);
        clickRow(dlg, 0);
        pressLink(dlg->PgRcNavRc, QStringLiteral("下页>"));
        EXPECT_EQ(dlg->PgRcNavRc->PageIndex(), 2);
        seen << pageIds(dlg);
        // Control makes the second click add row 1 to row 0. With the row picked on the first page
        // that makes three picks.
        clickRow(dlg, 0, Qt::ControlModifier);
        clickRow(dlg, 1, Qt::ControlModifier);
        pressLink(dlg->PgRcNavRc, QStringLiteral("下页>"));
        seen << pageIds(dlg);
        // Back on the first page its pick shows again.
        pressLink(dlg->PgRcNavRc, QStringLiteral("首页"));
        EXPECT_EQ(dlg->gridTvRc->SelectedRows(), QList<int>{rowOf(dlg, first)});
        // The grid can show the picks of the current page only, here one row; the list behind the
        // dialog holds all three.
        EXPECT_EQ(dlg->List().Picked().size(), 3);
        click(dlg->btnOkBase);
        return d->result();
    });
    QString ids, values;
    ASSERT_TRUE(pick(QString(), ids, values, true, &manufacturers));
    // Every page kept the caller's condition.
    seen.sort();
    // Pages of two, two and one add up to exactly customers 1 to 5: none twice, none left out, and
    // the retailer on no page.
    EXPECT_EQ(seen, (QStringList{customerId(1), customerId(2), customerId(3), customerId(4), customerId(5)}));
    const QStringList picked = IdListItems(ids);
    ASSERT_EQ(picked.size(), 3) << ids.toStdString();
    // With several records allowed, each id stands in single quotes with commas between and no
    // blanks, as in 'a','b','c'.
    EXPECT_EQ(ids, "'" + picked.join("','") + "'");
    QStringList codes;
    // No field was named, so the values are the customers' codes. The character before the closing
    // brace is the customer's number: an id ending in 3} gives KH000003. The codes are compared
    // unsorted, so they must come in the same order as the ids.
    for (const QString &id : picked)
        codes << QStringLiteral("KH00000") + id.at(id.size() - 2);
    EXPECT_EQ(SplitListValues(values), codes);
}

TEST_P(SelRltRc, ValuesWithCommasSplitBackAndStoppingTheGatheringKeepsWhatWasGathered)
{
    answer([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmSelRltRc *>(d);
        clickRow(dlg, 0);
        clickRow(dlg, 1, Qt::ControlModifier);
        pressLink(dlg->PgRcNavRc, QStringLiteral("下页>"));
        clickRow(dlg, 0, Qt::ControlModifier);
        clickRow(dlg, 1, Qt::ControlModifier);
        pressLink(dlg->PgRcNavRc, QStringLiteral("下页>"));
        // Without a condition there are six customers on three full pages. Picking two, two and
        // one gives the five that the handler below expects as its count.
        clickRow(dlg, 0, Qt::ControlModifier);
        // The user closes the progress panel while the second of five is gathered.
        QObject::connect(dlg, &TfrmSelRltRc::RecordGathered, dlg, [dlg](int index, int count) {
            // The signal arrives while the click on OK is still being handled, so this is where
            // the state during the gathering can be seen: the panel is up, the grid is locked and
            // the close image still works.
            EXPECT_EQ(count, 5);
            EXPECT_TRUE(dlg->pnlProcess->isVisible());
            EXPECT_FALSE(dlg->gridTvRc->isEnabled());
            EXPECT_TRUE(dlg->imgClose->isEnabled());
            if (index == 2)
                click(dlg->imgClose);
        });
        click(dlg->btnOkBase);
        EXPECT_FALSE(dlg->pnlProcess->isVisible());
        return d->result();
    });
    QString ids, values;
    // Stopping early still counts as OK: pick() returns true and hands over the two records
    // gathered up to then.
    ASSERT_TRUE(pick(QStringLiteral("Name"), ids, values, true, nullptr));
    EXPECT_EQ(IdListItems(ids).size(), 2) << ids.toStdString();

    // All six, names as they are.
    answer([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmSelRltRc *>(d);
        // The link is pressed after the third page too, so it must still be there on the last
        // page; otherwise pressLink would record a failure.
        for (int page = 1; page <= 3; ++page) {
            clickRow(dlg, 0, Qt::ControlModifier);
            clickRow(dlg, 1, Qt::ControlModifier);
            pressLink(dlg->PgRcNavRc, QStringLiteral("下页>"));
        }
        click(dlg->btnOkBase);
        return d->result();
    });
    ASSERT_TRUE(pick(QStringLiteral("Name"), ids, values, true, nullptr));
    // Six names come back although one of them holds a comma, so the joined text has to keep such
    // a comma apart from the separators. They are sorted since the order of the records is not
    // under test, and 客 sorts before 甲.
    QStringList names = SplitListValues(values);
    names.sort();
    EXPECT_EQ(names, (QStringList{"客户1", "客户3", "客户4", "客户5", "客户6", "甲,乙公司"}));
}

TEST_P(SelRltRc, OneRecordIsTheBareIdAndItsKeyFieldUnlessAFieldIsNamed)
{
    // With an empty field the value is the code; with a named field it is that field. The second
    // case also shows that a single value keeps its comma and gets no quotes.
    struct {
        QString field;
        QString value;
    } const cases[] = {{QString(), QStringLiteral("KH000002")},
                       {QStringLiteral("Name"), QStringLiteral("甲,乙公司")}};
    for (const auto &c : cases) {
        answer([&](QDialog *d) {
            auto *dlg = qobject_cast<TfrmSelRltRc *>(d);
            // Turns pages until customer 2 is shown, so the test does not depend on the sort
            // order. The check against the page count ends the loop when the record is nowhere;
            // clickRow then fails on row -1.
            while (rowOf(dlg, customerId(2)) < 0 && dlg->PgRcNavRc->PageIndex() < dlg->PgRcNavRc->PageCount())
                pressLink(dlg->PgRcNavRc, QStringLiteral("下页>"));
            clickRow(dlg, rowOf(dlg, customerId(2)));
            click(dlg->btnOkBase);
            return d->result();
        });
        QString ids, values;
        ASSERT_TRUE(pick(c.field, ids, values, false, nullptr));
        // Outside multiple choice the id comes without quotes, unlike in the tests above.
        EXPECT_EQ(ids, customerId(2));
        EXPECT_EQ(values, c.value);
    }

    // Nothing picked: the user is told and the dialog stays; cancel leaves the caller's texts.
    answer([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmSelRltRc *>(d);
        click(dlg->btnOkBase);
        EXPECT_TRUE(dlg->isVisible());
        click(dlg->btnCancelBase);
        return d->result();
    });
    // Both texts start with a value of their own, so that a cancel which clears or overwrites them
    // would show.
    QString ids = QStringLiteral("kept"), values = QStringLiteral("kept");
    EXPECT_FALSE(pick(QString(), ids, values, true, nullptr));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("请选择记录或退出")});
    EXPECT_EQ(ids, QStringLiteral("kept"));
    EXPECT_EQ(values, QStringLiteral("kept"));
}

TEST_P(SelRltRc, AQuickSearchReplacesTheOneBeforeAndKeepsTheCallersCondition)
{
    answer([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmSelRltRc *>(d);
        // The editor is reached through the object name of its area, since the search control
        // builds it to suit the chosen field.
        auto *value = dlg->qcksrch1->findChild<QWidget *>("ValueArea")->findChild<QLineEdit *>();
        EXPECT_NE(value, nullptr);
        auto *search = dlg->qcksrch1->findChild<QPushButton *>("btnSearch");
        EXPECT_EQ(dlg->qcksrch1->GetFieldNode().tagName(), QStringLiteral("Code"));
        struct {
            const char *text;
            int count;
        } const searches[] = {{"KH000006", 0}, {"KH00000", 5}, {"KH000003", 1}};
        // The order of the searches matters. KH000006 is the retailer, which the caller's
        // condition shuts out, so it finds 0. If that search stayed in force, the next could not
        // find 5; and 5 instead of 6 shows that the caller's condition still holds. The last
        // narrows the list to one.
        for (const auto &s : searches) {
            value->setFocus();
            // Selecting the whole text first makes the typing replace the previous search text
            // instead of adding to it.
            QTest::keyClick(value, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(value, QString::fromLatin1(s.text));
            click(search);
            EXPECT_EQ(dlg->PgRcNavRc->TotalRecord(), s.count) << s.text;
            EXPECT_EQ(dlg->PgRcNavRc->PageIndex(), 1);
        }
        EXPECT_EQ(pageIds(dlg), QStringList{customerId(3)});
        click(dlg->btnCancelBase);
        return d->result();
    });
    QString ids, values;
    EXPECT_FALSE(pick(QString(), ids, values, false, &manufacturers));
    // A search that finds nothing shows an empty list and raises no message box.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

TEST_P(SelRltRc, ACallersConditionWithoutATableIsOnThePickersOwnTable)
{
    // The same conditions are given once without a table name and once with the picker's own, and
    // both must lead to the same counts.
    for (const char *table : {"", "s_customer"}) {
        TFilters caller{QString::fromLatin1(table)};
        caller.AddStrItem(QStringLiteral("Industry"), FilterOp::StrEqual, QStringLiteral("制造"), FilterRel::And)
            ->SubFilters()
            .AddStrItem(QStringLiteral("Name"), FilterOp::StrNotEqual, QStringLiteral("客户1"), FilterRel::And);
        TRltRcList list(RequireMdSheet(Customers), QString(), &caller);
        // Five manufacturers less 客户1 leaves 4. The name condition hangs below the industry
        // condition as a sub-filter, so this also shows that nested conditions are carried over.
        EXPECT_EQ(list.Count(), 4) << table;
        // The search filter comes on top of the caller's: customer 3 fits both, which leaves 1.
        TFilters &search = list.NewFilter().Filters();
        search.AddStrItem(QStringLiteral("Code"), FilterOp::StrEqual, QStringLiteral("KH000003"), FilterRel::And);
        EXPECT_EQ(list.Count(), 1) << table;
        EXPECT_EQ(list.Page(1).RecordCount(), 1) << table;
    }
}

// The empty prefix leaves the suite's name as it is, so test names start with SelRltRc and end
// with the engine.
INSTANTIATE_TEST_SUITE_P(, SelRltRc, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
