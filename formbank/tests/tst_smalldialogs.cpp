/*
 * Tests five small dialogs: the audit remark, the countersign opinion, the password change, the
 * adding of a table column to a sheet, and the phrase list. The fixture collects the text of
 * message boxes, and most tests show a dialog, type and click, then compare its result with those
 * texts. The audit remark is opened through its library export and answered by a modal hook. Tests
 * that need a session start one themselves, with ag_InitGlobal before ag_Login. What was stored is
 * checked by reading it again or logging in again.
 */
#include "ISessionServices.h"
#include "TIniFile.h"
#include "TMdSheet.h"
#include "corehub.h"
#include "formbank.h"
#include "mhAppHome.h"
#include "mhLoader.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "mhOpenDataSet.h"
#include "mhTestServers.h"
#include "tstBoxes.h"
#include "tstSheets.h"
#include "ufrmAuditRemark.h"
#include "ufrmChangPwd.h"
#include "ufrmEdPhrase.h"
#include "ufrmNewMstFtByDb.h"
#include "ufrmOpinion.h"
#include "umhGlobalRoutines.h"
#include "umhInfo.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tstsheets;

class SmallDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mhhome::setProgramDir(mhtest::binDir());
        tstboxes::KeepBoxTexts(messages);
    }
    void TearDown() override
    {
        // The hooks belong to the whole program, while the list of messages goes with the test
        // object. Removing them here keeps later tests from running into this test's answers.
        SetMsgBoxHook(nullptr);
        SetModalHook(nullptr);
    }
    QStringList messages;
};

TEST_F(SmallDialogs, TheAuditRemarkNamesTheActionAndIsSetOnlyOnOk)
{
    void *handle = nullptr;
    const auto ask = LoadDllProcAs<TPfrmSmAuditRemarkProc>("formbank.dll", "Pfrm_SmAuditRemark", handle);
    ASSERT_TRUE(ask);
    SetModalHook([](QDialog *d) {
        auto *remark = qobject_cast<TfrmAuditRemark *>(d);
        EXPECT_EQ(remark->windowTitle(), QStringLiteral("驳回"));
        EXPECT_EQ(remark->lblAuditType->text(), QStringLiteral("审核操作：驳回"));
        QTest::keyClicks(remark->cxm1, "ok");
        return int(QDialog::Accepted);
    });
    QString text = "kept";
    // The flag 128 on top of action 3 makes 131, and the dialog must still show plain 驳回. The
    // result is "ok" and not "keptok", so the remark replaces the caller's text.
    ask(text, nullptr, 3 | 128);
    EXPECT_EQ(text, "ok");
    SetModalHook([](QDialog *) { return int(QDialog::Rejected); });
    // On a rejected dialog the text from the call before has to stay as it was.
    ask(text, nullptr, 1);
    EXPECT_EQ(text, "ok");
    // The function pointer points into the library, so it must not be called after this.
    FreeDllHandle(handle);
}

TEST_F(SmallDialogs, ABlankOpinionIsRefused)
{
    TfrmOpinion dialog;
    dialog.show();
    // Blanks alone count as no opinion. The x is later typed behind them, so leading blanks do no
    // harm once there is real text.
    QTest::keyClicks(dialog.cxm1, "   ");
    QTest::mouseClick(dialog.btnOkBase, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList({QStringLiteral("请输入会签意见")}));
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClicks(dialog.cxm1, QStringLiteral("x"));
    QTest::mouseClick(dialog.btnOkBase, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

TEST_F(SmallDialogs, ThePasswordChangesThroughTheLoginAndAWrongOldOneIsRefused)
{
    // The password has to be in the settings before ag_InitGlobal, as the first login below
    // already relies on it.
    TIniFile(mhhome::homePath("mhClient.ini")).WriteString("DataBase", "AdminPassword", "alt-1");
    ag_InitGlobal(nullptr, 1, 0);
    ASSERT_TRUE(ag_Login("Admin", "alt-1"));

    TfrmChangePwd dialog;
    dialog.show();
    // Fills in all three fields afresh and clicks OK. The messages are cleared just before the
    // click, so the returned text belongs to this attempt alone.
    const auto attempt = [&](const QString &old, const QString &fresh, const QString &again) {
        for (auto [edit, text] :
             {std::pair{dialog.edtOld, old}, {dialog.edtNew, fresh}, {dialog.edtRep, again}}) {
            edit->clear();
            QTest::keyClicks(edit, text);
        }
        messages.clear();
        QTest::mouseClick(dialog.btnOkBase, Qt::LeftButton);
        return messages.join("|");
    };
    EXPECT_EQ(attempt("alt-1", "neu-2", "neu-3"), QStringLiteral("重复输入密码不同，请重新输入"));
    EXPECT_EQ(attempt("falsch", "neu-2", "neu-2"), QStringLiteral("密码更新失败"));
    EXPECT_TRUE(dialog.isVisible());
    // Blanks around the old password and the repeated one are ignored; compared as typed, the
    // repetition would differ from the new password and be refused.
    EXPECT_EQ(attempt(" alt-1 ", "neu-2", " neu-2 "), QStringLiteral("密码更新成功"));
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    // A success message alone proves little, so both passwords are tried: the old one must fail
    // and the new one work.
    EXPECT_FALSE(ag_Login("Admin", "alt-1"));
    EXPECT_TRUE(ag_Login("Admin", "neu-2"));
}

TEST_F(SmallDialogs, AColumnOfTheTableBecomesAFieldOfTheStoredSheet)
{
    ag_InitGlobal(nullptr, 1, 0);
    ASSERT_TRUE(ag_Login("Admin", ""));
    // The column is added behind the sheet's back, so the table has it while the sheet loaded next
    // does not. That gap is what the dialog offers to fill.
    ASSERT_GE(SessionServices()->DbExec()->ExecSql(
                  TSqlInfo("alter table s_customer add column Zusatz varchar(30)")),
              0);
    std::unique_ptr<TMdSheet> sheet = LoadMdSheet(Customers);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->MstTbNode.firstChildElement("Zusatz").isNull());

    TfrmNewMstFtByDb dialog(nullptr, *sheet);
    dialog.show();
    // MatchFixedString ignores case, so it does not matter how the engine reports the column's
    // name.
    const auto found = dialog.lstColumns->findItems("Zusatz", Qt::MatchFixedString);
    ASSERT_EQ(found.size(), 1);
    QTest::mouseClick(dialog.btnOkBase, Qt::LeftButton); // nothing chosen yet
    EXPECT_TRUE(messages.isEmpty());
    dialog.lstColumns->setCurrentItem(found.first());
    QTest::mouseClick(dialog.btnOkBase, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList({QStringLiteral("您确定要加入选中的字段吗")}));
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    // The sheet is loaded anew, so the field must have been stored and not just added to the
    // object the dialog worked on.
    const QDomElement field = LoadMdSheet(Customers)->MstTbNode.firstChildElement("Zusatz");
    ASSERT_FALSE(field.isNull());
    EXPECT_EQ(field.attribute("Caption"), "Zusatz");
}

TEST_F(SmallDialogs, PhrasesOfOneKeyAreStoredWithoutTouchingTheOthers)
{
    ag_InitGlobal(nullptr, 1, 0);
    ASSERT_TRUE(ag_Login("Admin", ""));
    const auto rows = [&] {
        return OpenDataSet(*SessionServices()->DbExec(),
                           "select count(*) as N from s_user_md_config where MdSheetID = :M",
                           {{":M", Customers}})
            .FieldValue("N")
            .toInt();
    };
    // The tests compare with this starting count, since the sheet may already have rows in the
    // table.
    const int before = rows();
    const auto save = [&](const QString &key, const QStringList &phrases) {
        TfrmEdPhrasse dialog(nullptr, Customers, key);
        dialog.show();
        dialog.SetItems(phrases);
        QTest::mouseClick(dialog.btnOkBase, Qt::LeftButton);
        return dialog.result() == QDialog::Accepted;
    };
    // The dialog is not shown here; its constructor alone loads the phrases stored for the key.
    const auto read = [&](const QString &key) {
        TfrmEdPhrasse dialog(nullptr, Customers, key);
        return dialog.Items();
    };
    EXPECT_TRUE(read("Remark").isEmpty());
    // The apostrophe in the second phrase checks that quotes survive the way into the database and
    // back.
    ASSERT_TRUE(save("Remark", {QStringLiteral("已电话联系"), QStringLiteral("客户'满意")}));
    EXPECT_EQ(rows(), before + 1);
    ASSERT_TRUE(save("Topic", {QStringLiteral("回访")}));
    // Both keys share one row: the first save adds it, the second puts Topic in beside Remark. A
    // save that wrote its own key alone would lose the other's phrases.
    EXPECT_EQ(rows(), before + 1);
    EXPECT_EQ(read("Remark"), QStringList({QStringLiteral("已电话联系"), QStringLiteral("客户'满意")}));
    EXPECT_EQ(read("Topic"), QStringList({QStringLiteral("回访")}));
    // An empty list stores nothing and keeps the dialog open.
    EXPECT_FALSE(save("Remark", {}));
    EXPECT_EQ(read("Remark").size(), 2);
}
