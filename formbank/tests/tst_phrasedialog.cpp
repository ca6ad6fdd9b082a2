// The phrase dialog over a session on both engines: a list the database does not store is reported and the
// dialog stays open with it, so that OK can store it once the database takes it.
#include "ISessionServices.h"
#include "tstFormDriver.h"
#include "tstSheets.h"
#include "tstUnwrittenTable.h"
#include "ufrmEdPhrase.h"

#include <QPushButton>
#include <QTest>

using namespace tstsystem;
using namespace tstform;
using namespace tstsheets;

class PhraseDialog : public TFormTest
{
};

TEST_P(PhraseDialog, AListThatIsNotStoredIsReportedAndStaysInTheOpenDialog)
{
    const QStringList phrases{QStringLiteral("已电话联系"), QStringLiteral("客户满意")};
    TfrmEdPhrasse dialog(nullptr, Customers, QStringLiteral("Remark"));
    dialog.show();
    dialog.SetItems(phrases);
    {
        TUnwrittenTableScope unwritten(QStringLiteral("s_user_md_config"));
        QTest::mouseClick(dialog.btnOkBase, Qt::LeftButton);
    }
    EXPECT_EQ(boxes, QStringList{QStringLiteral("常用短语保存失败")});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.Items(), phrases);
    EXPECT_TRUE(TfrmEdPhrasse(nullptr, Customers, QStringLiteral("Remark")).Items().isEmpty());

    QTest::mouseClick(dialog.btnOkBase, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("常用短语保存失败")}) << "no box after a stored list";
    EXPECT_EQ(TfrmEdPhrasse(nullptr, Customers, QStringLiteral("Remark")).Items(), phrases);
}

INSTANTIATE_TEST_SUITE_P(, PhraseDialog, ::testing::Values(TBackend::Sqlite, TBackend::Maria), backendName);
