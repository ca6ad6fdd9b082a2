/*
 * Runs the main window's database, module choice and external program commands against a real
 * session, once for each of two database backends. Some tests call the command functions directly,
 * others trigger the actions of TfrmMain after SetupEnvironment and answer its modal dialogs
 * through SetModalHook. Box texts land in the fixture's messages list, which is cleared just
 * before the step under test. Results are judged by row counts and stored values in the database
 * as well as by what the window shows. The current user, the modal hook and the program directory
 * are shared between tests, so they are put back after use.
 */
#include "ISessionServices.h"
#include "TUserInfo.h"
#include "TmhCkTreeList.h"
#include "mhModal.h"
#include "tstBoxes.h"
#include "tstSystemSession.h"
#include "uMainCommands.h"
#include "uModuleChoice.h"
#include "uNavTree.h"
#include "ufrmMain.h"
#include "ufrmModuleSet.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using tstsystem::TSessionTest;

namespace
{

// The table name is joined into the SQL text, as a table cannot be a bound parameter; the callers
// pass literals.
int rowsOf(const QString &table)
{
    return int(tstsystem::query("select count(*) as N from " + table).AsInteger("N"));
}

// Puts one row into a table that the clear empties, so a count of 0 or 1 afterwards tells whether
// the clear took effect.
void addCustomer()
{
    tstsystem::execSql("insert into s_customer (ID, Name) values (:P0, :P1)",
                       {QStringLiteral("{C1}"), QStringLiteral("甲公司")});
}

QStringList topTexts(QTreeWidget *tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

} // namespace

class MainCommands : public TSessionTest
{
protected:
    void SetUp() override
    {
        // The base comes first, so the box texts are redirected once the session is set up.
        TSessionTest::SetUp();
        tstboxes::KeepBoxTexts(messages);
    }
    void TearDown() override
    {
        // A test may have made the shared user a plain one and may have left a hook installed.
        // Both are put back while the session still exists, before the base takes it down.
        SessionServices()->CurrUser().SuperUser = true;
        SetModalHook(nullptr);
        TSessionTest::TearDown();
    }
    QStringList messages;
};

TEST_P(MainCommands, OnlyTheAdministratorEmptiesTheDatabaseAndUsersStay)
{
    addCustomer();
    SessionServices()->CurrUser().SuperUser = false;
    try {
        ClearDatabase();
        FAIL() << "a plain user emptied the database";
    } catch (const TMhRegError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("只有系统管理员才能清空数据库"));
    }
    // The refusal comes before any deletion: the row added above is still there.
    EXPECT_EQ(rowsOf("s_customer"), 1);

    SessionServices()->CurrUser().SuperUser = true;
    // Counted before the clear, so the check does not depend on how many users the test database
    // starts with.
    const int users = rowsOf("s_user");
    ClearDatabase();
    EXPECT_EQ(rowsOf("s_customer"), 0);
    EXPECT_EQ(rowsOf("s_user"), users);
    // The module sheets are needed to run the program and outlive the clear just as the users do.
    EXPECT_GT(rowsOf("s_mdsheet"), 0);
}

TEST_P(MainCommands, AFailedClearChangesNothingAndSaysSo)
{
    addCustomer();
    // The last table of the list is missing: the whole transaction must go back.
    tstsystem::execSql("drop table s_service");
    TfrmMain main;
    main.SetupEnvironment();
    // Drops whatever the setup reported, so the list holds just the question and the outcome.
    messages.clear();
    main.actClearDB->trigger();
    ASSERT_EQ(messages.size(), 2) << messages.join("|").toStdString();
    EXPECT_EQ(messages.at(0), QStringLiteral("您确定要清空数据库吗"));
    // The error text comes from the backend and differs between the two, so it is only required
    // not to be the success message.
    EXPECT_NE(messages.at(1), QStringLiteral("数据库清空完毕!"));
    // The customer row had its turn before the missing table was reached; finding it again shows
    // the rollback.
    EXPECT_EQ(rowsOf("s_customer"), 1);
}

TEST_P(MainCommands, TheMenuEmptiesTheDatabaseAfterTheQuestion)
{
    addCustomer();
    TfrmMain main;
    main.SetupEnvironment();
    messages.clear();
    main.actClearDB->trigger();
    EXPECT_EQ(messages,
              QStringList({QStringLiteral("您确定要清空数据库吗"), QStringLiteral("数据库清空完毕!")}));
    EXPECT_EQ(rowsOf("s_customer"), 0);
}

TEST_P(MainCommands, TheModuleChoiceIsStoredAndShapesTheNavigationUntilItIsReset)
{
    TfrmMain main;
    main.SetupEnvironment();
    // The full navigation is remembered before any choice is stored; it serves as the comparison
    // after the reset.
    const QStringList all = topTexts(main.cxtvNav);
    ASSERT_GT(all.size(), 2);

    // Untick everything but the first group and its first module.
    SetModalHook([](QDialog *d) {
        auto *dialog = qobject_cast<TfrmModuleSet *>(d);
        EXPECT_TRUE(dialog);
        // In this tree image 1 is unticked, 2 is ticked and 3 is a group with only some children
        // ticked.
        for (int i = 0; i < dialog->tlModule->topLevelItemCount(); ++i)
            TmhCkTreeList::SetImageIndex(dialog->tlModule->topLevelItem(i), 1);
        // This first OK happens with nothing ticked. The dialog must stay unaccepted and report
        // it, and the same dialog is then used for the valid choice.
        QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
        EXPECT_FALSE(dialog->result() == QDialog::Accepted) << "nothing chosen";
        QTreeWidgetItem *first = dialog->tlModule->topLevelItem(0)->child(0);
        TmhCkTreeList::SetImageIndex(first, 2);
        // Setting an image changes that one item; the group above it gets its state from this
        // call.
        dialog->tlModule->UpdateParents(first);
        QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
        return dialog->result();
    });
    messages.clear();
    main.NModuleSet->trigger();
    EXPECT_EQ(messages, QStringList({QStringLiteral("请至少选择一个模块")}));
    // One ticked module leaves one group with one child in the navigation, rebuilt as soon as the
    // dialog is accepted.
    ASSERT_EQ(main.cxtvNav->topLevelItemCount(), 1);
    EXPECT_EQ(main.cxtvNav->topLevelItem(0)->text(0), all.first());
    ASSERT_EQ(main.cxtvNav->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(main.cxtvNav->topLevelItem(0)->child(0)->text(0), QStringLiteral("客户资料"));

    // The dialog shows the stored choice; "恢复到初始" removes it.
    SetModalHook([](QDialog *d) {
        auto *dialog = qobject_cast<TfrmModuleSet *>(d);
        // The stored choice comes back as 2 for the module, 3 for its partly chosen group and 1
        // for the next group.
        EXPECT_EQ(TmhCkTreeList::ImageIndex(dialog->tlModule->topLevelItem(0)->child(0)), 2);
        EXPECT_EQ(TmhCkTreeList::ImageIndex(dialog->tlModule->topLevelItem(0)), 3);
        EXPECT_EQ(TmhCkTreeList::ImageIndex(dialog->tlModule->topLevelItem(1)), 1);
        QTest::mouseClick(dialog->btnDefault, Qt::LeftButton);
        return dialog->result();
    });
    main.NModuleSet->trigger();
    EXPECT_EQ(topTexts(main.cxtvNav), all);
    QDomDocument stored;
    // A null result means there is no stored choice any more, as opposed to a stored choice that
    // happens to list every module.
    EXPECT_TRUE(ReadModuleChoice(stored).isNull());
}

TEST_P(MainCommands, AModuleChoiceTheDatabaseRefusesIsReportedAndTheStoredChoiceStays)
{
    // Reads the row of the current user and the navigation sheet, the one the dialog replaces when
    // it saves.
    const auto storedChoice = [] {
        return tstsystem::query("select Phrase from s_user_md_config where UserID = :P0 and MdSheetID = :P1",
                                {SessionServices()->CurrUser().ID, NavModuleChoiceSheet});
    };
    // Only the first group's first module is chosen and stored.
    const auto chooseFirst = [](TfrmModuleSet &dialog, bool alsoSecondGroup) {
        for (int i = 0; i < dialog.tlModule->topLevelItemCount(); ++i)
            TmhCkTreeList::SetImageIndex(dialog.tlModule->topLevelItem(i), 1);
        QTreeWidgetItem *first = dialog.tlModule->topLevelItem(0)->child(0);
        TmhCkTreeList::SetImageIndex(first, 2);
        dialog.tlModule->UpdateParents(first);
        // Ticking the second group makes the new choice differ from the stored one; with equal
        // choices the final comparison could not reveal an overwrite.
        if (alsoSecondGroup)
            TmhCkTreeList::SetImageIndex(dialog.tlModule->topLevelItem(1), 2);
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    };
    {
        // The dialog is built directly and clicked without running it modally, so no hook is
        // needed and its result can be read right after the click.
        TfrmModuleSet dialog(nullptr);
        ASSERT_GT(dialog.tlModule->topLevelItemCount(), 1);
        chooseFirst(dialog, false);
        ASSERT_EQ(dialog.result(), int(QDialog::Accepted));
    }
    const TClientDataSet before = storedChoice();
    ASSERT_EQ(before.RecordCount(), 1);

    // The database refuses the new row after the old one was deleted in the same transaction.
    if (GetParam() == TBackend::Sqlite)
        tstsystem::execSql("create trigger refuse_choice before insert on s_user_md_config "
                           "begin select raise(abort, 'refused'); end");
    else
        tstsystem::execSql("create trigger refuse_choice before insert on s_user_md_config for each row "
                           "signal sqlstate '45000' set message_text = 'refused'");
    messages.clear();
    {
        TfrmModuleSet dialog(nullptr);
        // Shown this time, because the test checks that a failed save leaves the dialog open.
        dialog.show();
        chooseFirst(dialog, true);
        EXPECT_NE(dialog.result(), int(QDialog::Accepted));
        EXPECT_TRUE(dialog.isVisible());
    }
    // Removed before the next ASSERT, which would leave the function on failure and keep the
    // trigger in the database.
    tstsystem::execSql("drop trigger refuse_choice");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("refused"))) << messages.first().toStdString();
    const TClientDataSet after = storedChoice();
    ASSERT_EQ(after.RecordCount(), 1);
    EXPECT_EQ(after.AsString("Phrase"), before.AsString("Phrase"));
}

TEST_P(MainCommands, TheDesignerGetsTheLoginOnItsCommandLineAndThePasswordOnItsInput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath("blueprint");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.args.tmp\"\nread -r pwd\nprintf '%s' \"$pwd\" > \"$0.pwd\"\n"
        "mv \"$0.args.tmp\" \"$0.args\"\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // StartDesigner looks for the program in the program directory, so that is pointed at the
    // script's folder for the call and set back directly afterwards, before any check can leave
    // the test.
    mhhome::setProgramDir(dir.path());
    TUserInfo user = SessionServices()->CurrUser();
    // A blank and non-ASCII characters show that the password arrives whole and as UTF-8.
    user.Password = QStringLiteral("geheim 密码");
    StartDesigner(user);
    mhhome::setProgramDir(mhtest::binDir());
    // The program runs on its own after StartDesigner returns, so the test waits up to 30 seconds
    // for its last file.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(script + ".args"), 30000);
    QFile args(script + ".args"), pwd(script + ".pwd");
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    ASSERT_TRUE(pwd.open(QIODevice::ReadOnly));
    // The password is not among the arguments: the line holds the login name, a bar, the login
    // type and a closing bar, nothing else.
    EXPECT_EQ(QString::fromUtf8(args.readAll()),
              user.LoginName + "|" + QString::number(user.LoginType) + "|");
    EXPECT_EQ(QString::fromUtf8(pwd.readAll()), user.Password);
}

TEST_P(MainCommands, AMissingDesignerOrAnalysisCentreIsNamedAndChangesNothing)
{
    QTemporaryDir dir;
    // An empty folder as program directory guarantees that no designer is found.
    mhhome::setProgramDir(dir.path());
    try {
        StartDesigner(SessionServices()->CurrUser());
        FAIL() << "started a designer that is not there";
    } catch (const TMhRegError &e) {
        EXPECT_TRUE(e.Message().contains("blueprint")) << e.Message().toStdString();
    }
    mhhome::setProgramDir(mhtest::binDir());
    TfrmMain main;
    main.SetupEnvironment();
    messages.clear();
    main.actReportCenter->trigger();
    ASSERT_EQ(messages.size(), 1);
    // Either name is accepted, so the check does not fix at which step the analysis centre turns
    // out to be missing.
    EXPECT_TRUE(messages.at(0).contains("INS_ShowInsight") || messages.at(0).contains("insight"))
        << messages.at(0).toStdString();
}

// Every TEST_P above runs once per backend, with backendName supplying the suffix of the test's
// name.
INSTANTIATE_TEST_SUITE_P(, MainCommands, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
