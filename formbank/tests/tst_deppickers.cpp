// The department and user pickers and the owner change on both engines: the rules against the stored
// rows, the dialogs opened through their exports and worked through their own controls.
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TmhCkTreeList.h"
#include "formbank.h"
#include "mhModal.h"
#include "tstFormDriver.h"
#include "tstSheets.h"
#include "uFrmSelDep.h"
#include "uOwnerChange.h"
#include "ufrmSelDepUser.h"
#include "ufrmUsChange.h"
#include "umhGlobalRoutines.h"
#include "umhUtils.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace tstsystem;
using namespace tstform;
using namespace tstsheets;

namespace
{

// These ids contain letters that are not hexadecimal digits, so they work as plain text only and
// would not parse as a QUuid.
const QString Sales = QStringLiteral("{D0000000-0000-0000-0000-00000000000S}");
const QString Group = QStringLiteral("{D0000000-0000-0000-0000-00000000000G}");
const QString Zhang = QStringLiteral("{U0000000-0000-0000-0000-0000000000Z1}");
const QString Li = QStringLiteral("{U0000000-0000-0000-0000-0000000000L1}");
const QString Wang = QStringLiteral("{U0000000-0000-0000-0000-0000000000W1}");
const QString Record = QStringLiteral("{R0000000-0000-0000-0000-000000000001}");

// Looks the export up by name at run time, as a caller outside the library would. A misspelled
// name therefore shows only when the test runs, and Fn has to match the export's signature.
template <typename Fn> Fn exportOf(const char *name)
{
    void *handle = nullptr;
    return LoadDllProcAs<Fn>("formbank.dll", QString::fromLatin1(name), handle);
}

} // namespace

// Sets up a department tree of three levels, one user on each level and one customer owned by 张三.
// The names with commas are there to catch code that splits or joins lists carelessly.
class DepPickers : public TFormTest
{
protected:
    void SetUp() override
    {
        TFormTest::SetUp();
        // 总公司 > 销售部 > 华东,华南组; 张三 in 销售部, 李四 in the group, 王五 at the top.
        const QString topPath = TopOrg + QLatin1Char(',');
        // ParentNo is the path from the top down to the department itself, each id followed by a
        // comma. For the sales department it reads "TopOrg,Sales,".
        ASSERT_EQ(execSql("insert into s_org (ID, Code, Caption, ParentID, ParentNo, TreeLevel, Actived) "
                          "values (:P0, 'S', '销售部', :P1, :P2, 1, 1)",
                          {Sales, TopOrg, topPath + Sales + ","}),
                  1);
        // The group sits below the sales department, so its path has three ids and its level is 2.
        // Its caption is one name that contains a comma.
        ASSERT_EQ(execSql("insert into s_org (ID, Code, Caption, ParentID, ParentNo, TreeLevel, Actived) "
                          "values (:P0, 'G', '华东,华南组', :P1, :P2, 2, 1)",
                          {Group, Sales, topPath + Sales + "," + Group + ","}),
                  1);
        // Each entry holds id, code, name, department id and department name. The code also serves
        // as the login name, as :P1 is used twice in the insert.
        const QList<QStringList> users{{Zhang, "001", "张三", Sales, "销售部"},
                                       {Li, "002", "李四, 小李", Group, "华东,华南组"},
                                       {Wang, "003", "王五", TopOrg, "公司总部"}};
        for (const QStringList &u : users)
            ASSERT_EQ(execSql("insert into s_user (ID, Code, Name, LoginName, OwnerOrgID, OwnerOrgIDValues, "
                              "Actived, SuperUser) values (:P0, :P1, :P2, :P1, :P3, :P4, 1, 0)",
                              {u[0], u[1], u[2], u[3], u[4]}),
                      1);
        std::shared_ptr<IAppCache> cache = SessionServices()->AppCache();
        // Departments and users were inserted by plain SQL, so both lists are fetched again before
        // a dialog shows them.
        cache->GetOrgs(true);
        cache->GetQueryUsers(true);
        // The record stores its owner and department twice, as id and as display text. An owner
        // change has to keep the two in step.
        ASSERT_EQ(
            execSql("insert into s_customer (ID, Code, Name, RcIdentifier, OwnerUserID, OwnerUserIDValues, "
                    "OwnerOrgID, OwnerOrgIDValues) values (:P0, 'KH000001', '老客户', "
                    "'{A225ADB2-162D-46A7-892C-BF87BF061B25}', :P1, '张三', :P2, '销售部')",
                    {Record, Zhang, Sales}),
            1);
        sheet = cache->GetMdSheet(Customers, false);
        ASSERT_NE(sheet, nullptr);
    }
    // The text is whatever follows "from", so it may carry a where clause with :P0 and so on.
    int rows(const QString &sql, const QVariantList &values = {})
    {
        return int(query("select count(*) AS N from " + sql, values).AsInteger("N"));
    }

    // Comes from the cache in SetUp and is not deleted here.
    TMdSheet *sheet = nullptr;
};

TEST_P(DepPickers, TheOwnerChangeWritesItsThreeRowsAtTheServersTimeWithOneId)
{
    TOwnerChange change(exec(), *sheet, Record, QStringLiteral("老客户"));
    // Load reads the present owner, which the later steps compare with, so it comes before
    // SetNewOwner and Apply.
    change.Load();
    EXPECT_EQ(change.OldOwnerID, Zhang);
    EXPECT_EQ(change.OldOwnerName, QStringLiteral("张三"));
    // The present owner is refused as the new one, and the lower-case id shows that the comparison
    // ignores case.
    EXPECT_THROW(change.SetNewOwner(Zhang.toLower(), "张三", Sales, "销售部"), TMhRegError);
    // The refused call above set nothing, so there is still no new owner to apply.
    EXPECT_THROW(change.Apply(QStringLiteral("调岗"), SessionServices()->CurrUser()),
                 TMhRegError); // no one yet
    change.SetNewOwner(Li, QStringLiteral("李四, 小李"), Group, QStringLiteral("华东,华南组"));
    // Times are stored in whole seconds, so a second is taken off. At 10:00:00.7 the row may say
    // 10:00:00, which would lie before an exact start time but not before 09:59:59.7.
    const QDateTime before = exec()->GetServerTime().addSecs(-1);
    // The returned id is the key of both the history row and the log row, which is how the two are
    // found below.
    const QString id = change.Apply(QStringLiteral("调岗"), SessionServices()->CurrUser());

    const TClientDataSet history = query("select * from s_UserChange where ID = :P0", {id});
    ASSERT_EQ(history.RecordCount(), 1);
    EXPECT_EQ(history.AsString("MdSheetId"), Customers);
    EXPECT_EQ(history.AsString("RcID"), Record);
    EXPECT_EQ(history.AsString("OldUserID"), Zhang);
    EXPECT_EQ(history.AsString("CurrUserID"), Li);
    EXPECT_EQ(history.AsString("OldUserIDValues"), QStringLiteral("张三"));
    EXPECT_EQ(history.AsString("CurrUserIDValues"), QStringLiteral("李四, 小李"));
    EXPECT_EQ(history.AsString("Remark"), QStringLiteral("调岗"));
    EXPECT_EQ(history.AsString("CreateUserID"), SessionServices()->CurrUser().ID);
    const TClientDataSet log = query("select * from s_log where ID = :P0", {id});
    ASSERT_EQ(log.RecordCount(), 1);
    EXPECT_EQ(log.AsString("Type"), QStringLiteral("所属人变更"));
    EXPECT_EQ(log.AsString("MstRcMDSheetID"), Customers);
    EXPECT_EQ(log.AsString("MstRcMdSheetIDValues"), sheet->GetCaption());
    EXPECT_EQ(log.AsString("MstRCID"), Record);
    EXPECT_EQ(log.AsString("MstRCIDValue"), QStringLiteral("老客户"));
    EXPECT_EQ(log.AsString("OwnerUserId"), SessionServices()->CurrUser().ID);
    EXPECT_EQ(log.AsInteger("RcRule"), 2);
    // The log text is put together from the old and the new owner's names, with the comma in the
    // new name left as it is.
    EXPECT_EQ(log.AsString("Remark"), QStringLiteral("原所属人员:张三;变更后人员:李四, 小李"));
    // Both rows carry one time, the server's.
    const QDateTime changed = QDateTime::fromString(history.AsString("ChangeDate"), "yyyy-MM-dd hh:mm:ss");
    EXPECT_EQ(history.AsString("ChangeDate"), log.AsString("CreateDate"));
    EXPECT_GE(changed, before);
    EXPECT_LE(changed, exec()->GetServerTime().addSecs(1));
    // The record itself must have all four owner columns changed, ids and texts alike.
    const TClientDataSet record = query("select * from s_customer where ID = :P0", {Record});
    EXPECT_EQ(record.AsString("OwnerUserID"), Li);
    EXPECT_EQ(record.AsString("OwnerUserIDValues"), QStringLiteral("李四, 小李"));
    EXPECT_EQ(record.AsString("OwnerOrgID"), Group);
    EXPECT_EQ(record.AsString("OwnerOrgIDValues"), QStringLiteral("华东,华南组"));
}

TEST_P(DepPickers, AFailedOrStaleOwnerChangeWritesNothing)
{
    // Both objects load while 张三 is the owner. Once the first is applied the record belongs to 李四,
    // but the second still remembers 张三.
    TOwnerChange stale(exec(), *sheet, Record, QStringLiteral("老客户"));
    stale.Load();
    TOwnerChange first(exec(), *sheet, Record, QStringLiteral("老客户"));
    first.Load();
    first.SetNewOwner(Li, QStringLiteral("李四"), Group, QStringLiteral("华东,华南组"));
    first.Apply(QString(), SessionServices()->CurrUser());

    // Another user moved the record after this one read it.
    stale.SetNewOwner(Wang, QStringLiteral("王五"), TopOrg, QStringLiteral("公司总部"));
    // Written out instead of EXPECT_THROW because the code matters: 302 tells a stale owner from
    // other errors of the same type. ADD_FAILURE does not throw, so the handler cannot swallow it.
    try {
        stale.Apply(QStringLiteral("再调"), SessionServices()->CurrUser());
        ADD_FAILURE() << "no error";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Code(), 302);
    }
    // The history text is too long for its column: the last statement fails, the first two are undone.
    TOwnerChange tooLong(exec(), *sheet, Record, QString(300, QLatin1Char('x')));
    // Loaded after the first change, so it knows 李四 as the owner. It cannot fail as stale, which
    // leaves the long text as the cause.
    tooLong.Load();
    tooLong.SetNewOwner(Wang, QStringLiteral("王五"), TopOrg, QStringLiteral("公司总部"));
    EXPECT_THROW(tooLong.Apply(QString(), SessionServices()->CurrUser()), TMhRegError);

    // The one history row and the one log row are those of the first change. Neither failed
    // attempt left a trace, and the owner is still 李四.
    EXPECT_EQ(rows("s_UserChange where RcID = :P0", {Record}), 1);
    EXPECT_EQ(rows("s_log where MstRCID = :P0", {Record}), 1);
    EXPECT_EQ(query("select OwnerUserID from s_customer where ID = :P0", {Record}).AsString("OwnerUserID"),
              Li);

    // Only a stored record changes owner.
    for (const QString &id : {QString(), QStringLiteral("{NOT-STORED}")}) {
        // An empty id and an id without a row are both refused already by Load, before any owner
        // can be set.
        TOwnerChange unsaved(exec(), *sheet, id, QString());
        EXPECT_THROW(unsaved.Load(), TMhRegError) << id.toStdString();
    }
}

TEST_P(DepPickers, TheOwnerChangeDialogPicksTheNewOwnerAndStoresTheChange)
{
    // Records how far the dialogs got: 1 for the owner change, 2 once the user picker has opened
    // from it.
    int step = 0;
    // One handler serves both dialogs. The picker opens while the handler is still busy with the
    // owner change, so it is entered a second time and has to look at the type first.
    answer([&](QDialog *d) {
        if (auto *picker = qobject_cast<TfrmSelDepUser *>(d)) {
            step = 2;
            QTreeWidgetItem *sales = findItem(picker->cklstDep, QStringLiteral("销售部"));
            EXPECT_NE(sales, nullptr);
            clickRow(picker->cklstDep, sales);
            // The department lists its group's users too.
            QTreeWidgetItem *li = findItem(picker->cklstUser, QStringLiteral("李四, 小李"), 1);
            EXPECT_NE(li, nullptr);
            EXPECT_NE(findItem(picker->cklstUser, QStringLiteral("张三"), 1), nullptr);
            clickRow(picker->cklstUser, li);
            click(picker->btnOkBase);
            return d->result();
        }
        auto *dlg = qobject_cast<TfrmUsChange *>(d);
        EXPECT_NE(dlg, nullptr);
        step = 1;
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("数据所属人员变更"));
        EXPECT_EQ(dlg->lblOldUserName->text(), QStringLiteral("张三"));
        EXPECT_EQ(dlg->cxmRemark->toPlainText(), QStringLiteral("(无)"));
        // OK without a new owner only shows the message. The dialog stays open, and the steps
        // below go on in it.
        click(dlg->btnOkBase);
        EXPECT_EQ(boxes, QStringList{QStringLiteral("请选择变更后人员")});
        // The trigger returns only when the picker has closed, so step and the edit text can be
        // checked straight after it.
        dlg->btnEdtUsChange->findChild<QAction *>("btnEdtUsChangeButton")->trigger();
        EXPECT_EQ(step, 2);
        EXPECT_EQ(dlg->btnEdtUsChange->text(), QStringLiteral("李四, 小李"));
        dlg->cxmRemark->setFocus();
        // Selects the default "(无)" so that the typed text replaces it instead of being added to
        // it.
        QTest::keyClick(dlg->cxmRemark, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dlg->cxmRemark, QStringLiteral("transfer"));
        click(dlg->btnOkBase);
        return d->result();
    });
    // The export gets ids only, so the old owner's name in the dialog must have been read from the
    // stored record.
    EXPECT_TRUE(exportOf<TPfrmSmUsChangeProc>("pfrm_SmUsChange")(nullptr, Customers, Record));
    EXPECT_EQ(step, 2);
    const TClientDataSet history = query("select * from s_UserChange where RcID = :P0", {Record});
    ASSERT_EQ(history.RecordCount(), 1);
    EXPECT_EQ(history.AsString("CurrUserID"), Li);
    EXPECT_EQ(history.AsString("Remark"), QStringLiteral("transfer"));
    // The log row is looked up with the history row's id, which checks the shared id through the
    // dialog as well.
    EXPECT_EQ(rows("s_log where ID = :P0", {history.AsString("ID")}), 1);

    // A record that is not stored: the user is told, nothing opens.
    boxes.clear();
    // Replaces the earlier handler, so any dialog that opens now is a failure.
    answer([](QDialog *d) {
        ADD_FAILURE() << "opened " << d->metaObject()->className();
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(
        exportOf<TPfrmSmUsChangeProc>("pfrm_SmUsChange")(nullptr, Customers, QStringLiteral("{NEW}")));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("记录尚未保存，不能变更所属人员")});
}

TEST_P(DepPickers, SeveralDepartmentsAreTickedWithTheirSubDepartments)
{
    answer([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmSelDep *>(d);
        EXPECT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("请选择部门"));
        // The box for sub-departments is shown when several departments may be picked. The single
        // pick below expects it hidden.
        EXPECT_TRUE(dlg->chkBxRecOrg->isVisible());
        QTreeWidgetItem *sales = findItem(dlg->lstDep, QStringLiteral("销售部"));
        QTreeWidgetItem *group = findItem(dlg->lstDep, QStringLiteral("华东,华南组"));
        EXPECT_TRUE(sales && group);
        // The caller's department is ticked.
        EXPECT_EQ(TmhCkTreeList::ImageIndex(findItem(dlg->lstDep, QStringLiteral("公司总部"))), 2);
        // The preselected top department is unticked, so that only the sales branch comes back.
        tickBox(dlg->lstDep, findItem(dlg->lstDep, QStringLiteral("公司总部")));
        // A check box reacts on its indicator and label only, and the widget can be wider than
        // both. The click therefore goes near the left edge, not to the centre.
        QTest::mouseClick(dlg->chkBxRecOrg, Qt::LeftButton, {}, QPoint(8, dlg->chkBxRecOrg->height() / 2));
        // With the box switched on, one tick on the sales department must tick the group below it
        // too.
        tickBox(dlg->lstDep, sales);
        EXPECT_EQ(TmhCkTreeList::ImageIndex(group), 2);
        click(dlg->btnOkBase);
        return d->result();
    });
    // Both strings go in and come out. For several departments the ids form a list of quoted ids
    // separated by commas, and values is overwritten with the names.
    QString ids = "'" + TopOrg + "'", values = QStringLiteral("old");
    EXPECT_TRUE(exportOf<TPfrmSmSelDepProc>("Pfrm_SmSelDep")(nullptr, ids, values, 1, QString()));
    EXPECT_EQ(ids, "'" + Sales + "','" + Group + "'");
    // Each name comes back in brackets. The group's name stays one entry despite its comma, so two
    // departments give two names and not three.
    EXPECT_EQ(SplitListValues(values), (QStringList{"[销售部]", "[华东,华南组]"}));

    // Cancel: the ids stay, the values are cleared.
    answer([](QDialog *d) {
        click(qobject_cast<TfrmSelDep *>(d)->btnCancelBase);
        return d->result();
    });
    values = QStringLiteral("old");
    EXPECT_FALSE(
        exportOf<TPfrmSmSelDepProc>("Pfrm_SmSelDep")(nullptr, ids, values, 1, QStringLiteral("Code")));
    EXPECT_EQ(ids, "'" + Sales + "','" + Group + "'");
    EXPECT_TRUE(values.isEmpty());
}

TEST_P(DepPickers, OneDepartmentComesBackPlainWithTheNamedColumn)
{
    answer([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmSelDep *>(d);
        EXPECT_FALSE(dlg->chkBxRecOrg->isVisible());
        // The preselected department has the focus.
        EXPECT_EQ(dlg->lstDep->currentItem()->text(0), QStringLiteral("华东,华南组"));
        clickRow(dlg->lstDep, findItem(dlg->lstDep, QStringLiteral("销售部")));
        click(dlg->btnOkBase);
        // The level is that of the chosen row: the sales department was inserted with level 1.
        EXPECT_EQ(dlg->ChosenTreeLevel, 1);
        return d->result();
    });
    // For a single pick the id goes in and comes out plain, without quotes.
    QString ids = Group, values;
    EXPECT_TRUE(
        exportOf<TPfrmSmSelDepProc>("Pfrm_SmSelDep")(nullptr, ids, values, 0, QStringLiteral("Code")));
    EXPECT_EQ(ids, Sales);
    // The last argument names the column to return, here Code with the value "S". An empty name
    // gives the caption, as the shared routine shows below.
    EXPECT_EQ(values, QStringLiteral("S"));
    // The shared routine sends department fields to this picker.
    const QString orgSheet =
        query(QStringLiteral("select ID from s_mdsheet where DtName = 's_org'")).AsString("ID");
    // This part runs only if the catalogue has a sheet on s_org.
    if (!orgSheet.isEmpty()) {
        // The handler from above is still in place and expects the group to be current, so the
        // group is preselected again.
        ids = Group;
        EXPECT_TRUE(SelectRelatedRecords(orgSheet, QString(), ids, nullptr, false, values));
        EXPECT_EQ(ids, Sales);
        EXPECT_EQ(values, QStringLiteral("销售部"));
    }
}

TEST_P(DepPickers, UsersTickedInTwoDepartmentsComeBackTogether)
{
    answer([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmSelDepUser *>(d);
        EXPECT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("选择人员"));
        // The first department is shown at once, with every user below it.
        EXPECT_EQ(dlg->cklstDep->currentItem()->text(0), QStringLiteral("公司总部"));
        EXPECT_NE(findItem(dlg->cklstUser, QStringLiteral("李四, 小李"), 1), nullptr);
        // The list narrows to the group. 张三 belongs to the department above it and must disappear.
        clickRow(dlg->cklstDep, findItem(dlg->cklstDep, QStringLiteral("华东,华南组")));
        EXPECT_EQ(findItem(dlg->cklstUser, QStringLiteral("张三"), 1), nullptr);
        tickBox(dlg->cklstUser, findItem(dlg->cklstUser, QStringLiteral("李四, 小李"), 1));
        // Going back fills the user list anew, so the tick set under the group has to be
        // remembered outside the list.
        clickRow(dlg->cklstDep, findItem(dlg->cklstDep, QStringLiteral("公司总部")));
        // Still ticked when its department shows again.
        EXPECT_EQ(TmhCkTreeList::ImageIndex(findItem(dlg->cklstUser, QStringLiteral("李四, 小李"), 1)), 2);
        tickBox(dlg->cklstUser, findItem(dlg->cklstUser, QStringLiteral("王五"), 1));
        click(dlg->btnOkBase);
        return d->result();
    });
    // Neither start value may survive: a confirmed pick replaces both strings.
    QString ids = QStringLiteral("kept"), values = QStringLiteral("old");
    EXPECT_TRUE(exportOf<TPfrmSmSelDepUserProc>("Pfrm_SmSelDepUser")(nullptr, ids, values, 1, 1, QString()));
    const QStringList picked = IdListItems(ids);
    // Size and membership are checked apart because the order of the picked users is not part of
    // what is tested. The names below are sorted for the same reason.
    EXPECT_EQ(picked.size(), 2);
    EXPECT_TRUE(picked.contains(Li) && picked.contains(Wang)) << ids.toStdString();
    EXPECT_TRUE(ids.startsWith(QLatin1Char('\'')));
    QStringList names = SplitListValues(values);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("李四, 小李"), QStringLiteral("王五")}));

    // "选择空值" confirms with nothing chosen.
    answer([](QDialog *d) {
        click(qobject_cast<TfrmSelDepUser *>(d)->btnNull);
        return d->result();
    });
    // The call returns true although nobody was chosen, so an empty result counts as an answer and
    // replaces the two users picked before.
    EXPECT_TRUE(exportOf<TPfrmSmSelDepUserProc>("Pfrm_SmSelDepUser")(nullptr, ids, values, 0, 1, QString()));
    EXPECT_TRUE(ids.isEmpty());
    EXPECT_TRUE(values.isEmpty());
}

TEST_P(DepPickers, OneUserComesBackPlainAndOkWithoutOneIsRefused)
{
    answer([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrmSelDepUser *>(d);
        // 李四 is the only user in the group, so the first row used below is his.
        clickRow(dlg->cklstDep, findItem(dlg->cklstDep, QStringLiteral("华东,华南组")));
        // Without a current row OK has nobody to return. It must show the message and keep the
        // dialog open.
        dlg->cklstUser->setCurrentItem(nullptr);
        click(dlg->btnOkBase);
        EXPECT_EQ(boxes, QStringList{QStringLiteral("请选择人员")});
        EXPECT_TRUE(dlg->isVisible());
        // A double click on a user picks him and closes the dialog, with no click on OK.
        doubleClick(dlg->cklstUser->viewport(),
                    dlg->cklstUser->visualItemRect(dlg->cklstUser->topLevelItem(0)).center());
        // The picker also reports the department of the chosen user, as a plain id and name.
        EXPECT_EQ(dlg->OrgIds, Group);
        EXPECT_EQ(dlg->OrgNames, QStringLiteral("华东,华南组"));
        return d->result();
    });
    QString ids, values;
    EXPECT_TRUE(exportOf<TPfrmSmSelDepUserProc>("Pfrm_SmSelDepUser")(nullptr, ids, values, 0, 1,
                                                                     QStringLiteral("Code")));
    EXPECT_EQ(ids, Li);
    // The Code column was asked for, so the value is the user's code "002" and not his name.
    EXPECT_EQ(values, QStringLiteral("002"));
}

// The prefix is empty, so the test names start with the fixture's name.
INSTANTIATE_TEST_SUITE_P(, DepPickers, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
