// The record actions of the record page and its customer-pool and open-balance pages driven as a user
// drives them, on both engines: the pages open by their registered names, delete, owner change, the
// sharing views, printing refused stand-alone, apply and approve, release, and the open-balance list.
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhCkTreeList.h"
#include "TmhGridView.h"
#include "mhModal.h"
#include "tstRcPageSession.h"
#include "tstSheets.h"
#include "tstXlsRead.h"
#include "uChangeUser.h"
#include "uPageRegistry.h"
#include "uRcPageRecordActions.h"
#include "ufrmCustomerSearch.h"
#include "ufrmRcPage.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace tstrcpage;
using namespace tstsheets;
using tstsystem::execSql;
using tstsystem::query;

namespace
{

// Each test writes its records by SQL, opens a page by class name and works it through clicks and
// triggered actions. What came of it is read twice: from the page's data set CDSMst, which is what
// the list shows, and from the tables. Dialogs and message boxes run inside the triggering call,
// so their hooks are set before the action is triggered; the texts of the boxes gather in boxes.
// One page is held at a time, in the fixture's page member.
class RcPageRecords : public TRcPageTest
{
protected:
    // The page is described to InitPage by a Module element with the module and sheet IDs. It is
    // sized and shown first, so that rows have places to click. The page member owns the result: a
    // further open deletes the page before, and pointers to it must not be used any more. Null
    // comes back if the class made is not a TPage.
    template <typename TPage = TfrmRcPage>
    TPage *open(const QString &className, int mdId, const QString &sheetId)
    {
        QDomDocument doc;
        QDomElement module = doc.createElement("Module");
        module.setAttribute("MdID", mdId);
        module.setAttribute("MDSheetID", sheetId);
        page.reset(static_cast<TfrmRcPage *>(CreatePage(className, nullptr)));
        page->resize(900, 600);
        page->show();
        page->InitPage(module, &main);
        return qobject_cast<TPage *>(page.get());
    }
    // An empty owner makes a record of the customer pool. The function returns the ID, so it can
    // only use EXPECT_EQ: GoogleTest's ASSERT macros need a void function. A failed insert
    // therefore does not stop the test here.
    QString customer(const QString &name, const QString &owner)
    {
        const QString id = QUuid::createUuid().toString().toUpper();
        EXPECT_EQ(
            execSql(
                "insert into s_customer (ID, Name, RcIdentifier, OwnerUserID, OwnerUserIDValues, RcReadOnly, "
                "Protected, RcRule, RcLastModifyDate) values (:P0, :P1, :P2, :P3, :P4, 0, 0, 8, :P5)",
                {id, name, CustomerKind, owner, owner.isEmpty() ? QString() : "管理员",
                 QDateTime::currentDateTime()}),
            1);
        return id;
    }
    QStringList names() const { return column(page->CDSMst.Data(), "Name"); }
    // A click on the row of that name.
    void clickRow(const QString &name)
    {
        // The row number in the data set is taken as the row of the grid, and of equal names the
        // first is clicked. A missing name ends this function only, hence the
        // ASSERT_NO_FATAL_FAILURE around its calls.
        const int row = int(names().indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        QTableView *table = page->gridTvMst->Table();
        const QRect r = table->visualRect(table->model()->index(row, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Actions are found by object name; a wrong name gives null.
    QAction *action(const char *name) const { return page->findChild<QAction *>(name); }
    // The field goes into the SQL text itself and not as a bound value, so it has to be a column
    // name written in the test.
    QString stored(const QString &id, const char *field) const
    {
        return query(QString("select %1 from s_customer where ID = :P0").arg(field), {id}).AsString(field);
    }

    QObject main;
};

TEST_P(RcPageRecords, DeleteAsksAndTakesTheSelectedRecordWithItsHistory)
{
    const QString id = customer("要删的", ag_CurrUser()->ID);
    customer("留下的", ag_CurrUser()->ID);
    open("TfrmRcPage", 23, CustomerSheetGuid);
    ASSERT_NO_FATAL_FAILURE(clickRow("要删的"));
    page->actDelete->trigger();
    // value(0) gives an empty text when no box came up, so a missing question fails the comparison
    // instead of reading past the list.
    EXPECT_EQ(boxes.value(0), "您确定要删除选中的记录吗");
    EXPECT_EQ(query("select count(*) AS N from s_customer where ID = :P0", {id}).AsInteger("N"), 0);
    // The record is gone from its table, but the log keeps an entry under its ID.
    EXPECT_EQ(query("select Type from s_log where MstRCID = :P0", {id}).AsString("Type"), "删除");
    EXPECT_FALSE(names().contains("要删的"));
    EXPECT_TRUE(names().contains("留下的"));
}

TEST_P(RcPageRecords, TheOwnerChangeDialogMovesTheSelectedRecords)
{
    const QString a = customer("甲", ag_CurrUser()->ID), b = customer("乙", ag_CurrUser()->ID);
    open("TfrmRcPage", 23, CustomerSheetGuid);
    ASSERT_TRUE(action("actChangeUser")->isVisible());
    page->gridTvMst->Table()->selectAll();
    // The hook takes the place of the user at the dialog and returns its result. On a dialog of
    // another type it rejects, so that the test fails without using a null pointer.
    SetModalHook([](QDialog *d) {
        auto *dialog = qobject_cast<TChangeUser *>(d);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return int(QDialog::Rejected);
        // What the user picker hands back.
        dialog->ChosenUserID = AdminId;
        dialog->ChosenUserName = "新主人";
        dialog->btnUsChange->setText("新主人");
        QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
        return d->result();
    });
    action("actChangeUser")->trigger();
    // Once the action returns, the progress panel must be hidden and, as checked at the end, the
    // page must take input again.
    EXPECT_FALSE(page->findChild<QFrame *>("pnlProcess")->isVisible());
    for (const QString &id : {a, b})
        EXPECT_EQ(stored(id, "OwnerUserIDValues"), "新主人");
    // One history entry for each moved record, so two for the two selected.
    EXPECT_EQ(query("select count(*) AS N from s_UserChange where RcID in (:P0, :P1)", {a, b}).AsInteger("N"),
              2);
    EXPECT_TRUE(page->centralWidget()->isEnabled());
}

TEST_P(RcPageRecords, SharedToMeListsAnotherOwnersSharedRecordAndTheToolsNotBuiltSaySo)
{
    const QString mine = ag_CurrUser()->ID;
    const QString shared = customer("别人共享的", "{OTHER}");
    customer("别人的", "{OTHER}");
    // ShareIDs holds user IDs in single quotes, so the quotes belong to the stored value. The
    // second foreign record gets none and must stay out of the list.
    execSql("update s_customer set ShareIDs = :P0 where ID = :P1", {"'" + mine + "'", shared});
    open("TfrmRcPage", 23, CustomerSheetGuid);
    action("actToMy")->trigger();
    EXPECT_EQ(names(), QStringList{"别人共享的"});
    // The rule has to be off in this view: the rights would hide the records of other owners that
    // it is there to show.
    EXPECT_FALSE(page->Query->PageFilter().Rule());

    // Stand-alone printing is refused; elsewhere the list printing, not built yet, gives the loader's error.
    boxes.clear();
    // The SQLite run stands for the stand-alone edition and gets the refusal. The list is cleared
    // before each trigger, so the one box found belongs to that action.
    action("actPrintRcList")->trigger();
    ASSERT_EQ(boxes.size(), 1);
    if (GetParam() == TBackend::Sqlite)
        EXPECT_EQ(boxes[0], "单机版不支持打印功能");
    else
        EXPECT_TRUE(boxes[0].contains("Pfrm_SmPrintRcList")) << boxes[0].toStdString();
    boxes.clear();
    action("actExortMailAdds")->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("Pfrm_SmExportMailAdds")) << boxes[0].toStdString();
}

TEST_P(RcPageRecords, TheCustomerPagesOpenAndRunTheirPoolActions)
{
    const QString free = customer("公海", QString());
    auto *search = open<TFrmCustomerSearch>("TFrmCustomerSearch", 23, CustomerSheetGuid);
    ASSERT_NE(search, nullptr);
    // The pool actions follow the first separator of the list menu.
    const QList<QAction *> menu = page->pmuMst->actions();
    // Without a separator the index equals the menu's size, and the assertion below stops the test
    // before the list is read past its end.
    const int separator = int(
        std::find_if(menu.begin(), menu.end(), [](QAction *a) { return a->isSeparator(); }) - menu.begin());
    ASSERT_LT(separator + 3, menu.size());
    EXPECT_EQ(menu[separator + 1], search->ApplyForCustomer);
    EXPECT_EQ(menu[separator + 2], search->ApproveRequisition);
    EXPECT_EQ(menu[separator + 3], search->RejectRequisition);

    ASSERT_NO_FATAL_FAILURE(clickRow("公海"));
    ASSERT_TRUE(search->ApplyForCustomer->isEnabled());
    search->ApplyForCustomer->trigger();
    // Applying only notes who asks for the record; the owner changes with the approval further
    // down.
    EXPECT_EQ(stored(free, "RequisitionUserID"), ag_CurrUser()->ID);
    // The row is clicked again so that the actions are judged by the record as it is now: applied
    // for, so not to be applied for twice, but open to approval.
    ASSERT_NO_FATAL_FAILURE(clickRow("公海"));
    EXPECT_FALSE(search->ApplyForCustomer->isEnabled());
    ASSERT_TRUE(search->ApproveRequisition->isVisible());
    ASSERT_TRUE(search->ApproveRequisition->isEnabled());
    search->ApproveRequisition->trigger();
    EXPECT_EQ(stored(free, "OwnerUserID"), ag_CurrUser()->ID);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();

    // The potential customers' page releases records back to the pool.
    const QString prospect = customer("潜在", ag_CurrUser()->ID);
    // customer() writes the kind of the customer sheet, so the record is turned into a prospect
    // before the page that lists prospects is opened.
    ASSERT_EQ(execSql("update s_customer set RcIdentifier = :P0 where ID = :P1", {ProspectKind, prospect}),
              1);
    // This replaces the search page, so search and its actions are gone from here on.
    auto *customers = open<TFrmCustomer>("TFrmCustomer", 22, PotentialCustomerSheetGuid);
    ASSERT_NE(customers, nullptr);
    const QList<QAction *> items = page->pmuMst->actions();
    const int apply = int(items.indexOf(customers->ApplyForCustomer));
    // value() yields null past the end of the menu, so a missing action shows up as a failed
    // comparison.
    EXPECT_EQ(items.value(apply + 1), customers->ReleaseCustomer);
    EXPECT_EQ(items.value(apply + 2), customers->ConvertToCustomer);
    ASSERT_NO_FATAL_FAILURE(clickRow("潜在"));
    ASSERT_TRUE(customers->ReleaseCustomer->isEnabled());
    customers->ReleaseCustomer->trigger();
    // Releasing empties the owner, which makes the record one of the pool, and leaves an entry in
    // s_UserChange with its own remark.
    EXPECT_EQ(stored(prospect, "OwnerUserID"), "");
    EXPECT_EQ(
        query("select count(*) AS N from s_UserChange where RcID = :P0 and Remark = '释放客户'", {prospect})
            .AsInteger("N"),
        1);
}

TEST_P(RcPageRecords, TheOpenBalancePageKeepsItsConditionsOnShowAll)
{
    const TMdSheet &sheet = *SessionServices()->AppCache()->GetMdSheet(SalesOrderLines, false);
    // Table and record identifier are taken from the sheet's definition, so the rows land where
    // the page looks for them.
    const QString table = sheet.GetDtName();
    struct Row {
        QString Code;
        double Open;
        QString State;
    };
    // Each of the last two rows fails one condition: B is approved but has nothing open, C has 3
    // open but is not submitted. Only A, approved with 2 open, may be listed.
    for (const Row &r :
         {Row{"{NB-A}", 2, "审核通过"}, Row{"{NB-B}", 0, "审核通过"}, Row{"{NB-C}", 3, "未提交"}})
        ASSERT_EQ(execSql("insert into " + table +
                              " (ID, NotBalanceCount, AuditState, RcIdentifier, OwnerUserID, "
                              "RcRule) values (:P0, :P1, :P2, :P3, :P4, 8)",
                          {r.Code, r.Open, r.State, sheet.GetRcIdentifier(), ag_CurrUser()->ID}),
                  1);
    open("TFrmNotBalanceCountPage", 48, SalesOrderLines);
    EXPECT_EQ(column(page->CDSMst.Data(), "ID"), QStringList{"{NB-A}"});
    // Showing all records drops what the user searched for, but the page's own conditions must
    // stay; otherwise B and C would appear now.
    page->brbtnShowAllRc->trigger();
    EXPECT_EQ(column(page->CDSMst.Data(), "ID"), QStringList{"{NB-A}"});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}

TEST_P(RcPageRecords, TheDuplicateSearchAndTheExportRunThroughTheirDialogs)
{
    for (const char *name : {"同名", "同名", "独有"})
        customer(name, ag_CurrUser()->ID);
    open("TfrmRcPage", 23, CustomerSheetGuid);
    SetModalHook([](QDialog *d) {
        auto *fields = d->findChild<TmhCkTreeList *>("cklstGridCol");
        EXPECT_NE(fields, nullptr);
        if (!fields)
            return int(QDialog::Rejected);
        const QList<QTreeWidgetItem *> found =
            fields->findItems("客户名称", Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1);
        if (found.isEmpty())
            return int(QDialog::Rejected);
        // The item is scrolled into view first, because the click goes to a position in the
        // viewport and would miss a row outside it. Clicking the check box ticks the field by
        // which records are compared.
        fields->scrollToItem(found.first());
        QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, fields->CheckRect(found.first()).center());
        QTest::mouseClick(d->findChild<QPushButton *>("btnOk"), Qt::LeftButton);
        return d->result();
    });
    action("actSameRecord")->trigger();
    // 独有 occurs once and drops out; both records of the shared name stay, not just one for the
    // name.
    EXPECT_EQ(names(), (QStringList{"同名", "同名"}));

    // The export is the library's, loaded by name; every record of the list goes into the file.
    QTemporaryDir dir;
    const QString path = dir.filePath("dup.xls");
    SetModalHook([&](QDialog *d) {
        auto *file = d->findChild<QLineEdit *>("btnFileName");
        auto *all = d->findChild<QRadioButton *>("rbAll");
        EXPECT_TRUE(file && all);
        if (!file || !all)
            return int(QDialog::Rejected);
        file->setFocus();
        QTest::keyClicks(file, path);
        QTest::mouseClick(all, Qt::LeftButton);
        // The confirming button is found by its caption.
        for (QPushButton *b : d->findChildren<QPushButton *>())
            if (b->text() == "确定")
                QTest::mouseClick(b, Qt::LeftButton);
        return d->result();
    });
    // This hook still notes the text but answers Cancel, so the finished file is not opened in
    // another program during the test.
    SetMsgBoxHook([this](QWidget *, const QString &, const QString &text, int, QMessageBox::StandardButtons) {
        boxes << text;
        return int(QMessageBox::Cancel);
    });
    action("actExportExcel")->trigger();
    // The whole list is compared, so this also shows that the duplicate search before it brought
    // up no box.
    EXPECT_EQ(boxes, QStringList{"文件导出成功，是否要立即查看生成的文件"});
    const tstxls::TSheet sheet = tstxls::readXls(path);
    ASSERT_EQ(sheet.Error, FREEXL_OK);
    // "All" means all records of the list as it stands: a header and two rows make 3. With 独有 from
    // the table it would be 4.
    EXPECT_EQ(sheet.Rows.size(), 3) << "the header and the two records the list shows";
}

} // namespace

// GoogleTest runs the TEST_P cases only through this, once for each engine, so a test that holds
// on one engine alone has to ask GetParam().
INSTANTIATE_TEST_SUITE_P(Engines, RcPageRecords, ::testing::Values(TBackend::Sqlite, TBackend::Maria),
                         engineName);
