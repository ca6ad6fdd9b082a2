/*
 * Drives the option dialog through its own widgets and checks the result in two places, the
 * widgets and the mhClient.ini it writes. The ini file is the state that the dialog, the tests and
 * the fixture share, so it is deleted before a test starts and a test that needs earlier settings
 * writes them first. Message boxes are caught by a hook that stores their texts, which lets a
 * click that asks for confirmation run to its end without a user. The last test goes through the
 * exported function instead of the class and answers the modal dialog from a timer.
 */
#include "TIniFile.h"
#include "formbank.h"
#include "mhAppHome.h"
#include "mhLoader.h"
#include "mhMsgBox.h"
#include "mhTestServers.h"
#include "tstBoxes.h"
#include "ufrmAppOption.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

class AppOption : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mhhome::setProgramDir(mhtest::binDir());
        // Without this the values applied by one test would be read as the settings of the next,
        // and the test of the defaults would depend on the run order.
        QFile::remove(iniPath());
        tstboxes::KeepBoxTexts(messages);
    }
    // The hook set in SetUp writes into a member of this fixture, so it is removed before the
    // fixture is destroyed.
    void TearDown() override { SetMsgBoxHook(nullptr); }

    static QString iniPath() { return mhhome::homePath("mhClient.ini"); }

    QStringList messages;
};

TEST_F(AppOption, AMissingIniIsWrittenWithTheDefaultsAndShownOnTheKindsPage)
{
    TfrmAppOption network(nullptr, 0);
    EXPECT_EQ(network.cxPageCtrMain->currentWidget(), network.cxtbshtRm);
    EXPECT_EQ(network.SpdAppPort->value(), 1118);
    EXPECT_EQ(network.EdtSvcIp->text(), "127.0.0.1");
    TfrmAppOption local(nullptr, 1);
    EXPECT_EQ(local.cxPageCtrMain->currentWidget(), local.cxtbshtLc);
    EXPECT_EQ(local.SpdLcPageCount->value(), 80);
}

TEST_F(AppOption, ApplyWritesBothPagesAndTheServerAddressTwice)
{
    // Opened on the local page, yet the network fields are set as well: Apply has to save the page
    // that is not showing too.
    TfrmAppOption dialog(nullptr, 1);
    dialog.EdtSvcIp->setText("10.0.0.8");
    dialog.SpdAppPort->setValue(2118);
    dialog.btnFileDir->setText("/srv/docs/");
    dialog.SpdLcPageCount->setValue(99);
    QTest::mouseClick(dialog.btnApply, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    const TIniFile ini(iniPath());
    EXPECT_EQ(ini.ReadString("Connect", "RemoteHost", ""), "10.0.0.8");
    EXPECT_EQ(ini.ReadString("Ftp", "FtpHost", ""), "10.0.0.8");
    EXPECT_EQ(ini.ReadInteger("Connect", "RemotePort", 0), 2118);
    EXPECT_EQ(ini.ReadString("Doc", "LocalDocDir", ""), "/srv/docs/");
    EXPECT_EQ(ini.ReadInteger("DataBase", "LcPageRowCount", 0), 99);
}

TEST_F(AppOption, RestoringTheDefaultsOverwritesEveryKey)
{
    {
        TIniFile ini(iniPath());
        ini.WriteString("Connect", "RemoteHost", "10.9.9.9");
        ini.WriteInteger("Connect", "RemotePort", 7);
    }
    TfrmAppOption dialog(nullptr, 2);
    EXPECT_EQ(dialog.EdtSvcIp->text(), "10.9.9.9");
    QTest::mouseClick(dialog.btnDefault, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList({QStringLiteral("您确定要恢复出厂设置吗")}));
    EXPECT_EQ(dialog.EdtSvcIp->text(), "127.0.0.1");
    EXPECT_EQ(TIniFile(iniPath()).ReadInteger("Connect", "RemotePort", 0), 1118);
}

TEST_F(AppOption, TheTestPaintsTheLabelsOfTheServerAndTheFileStore)
{
    TfrmAppOption dialog(nullptr, 2);
    QTcpServer app;
    // With no port given the system picks a free one. Nothing accepts the connection here; a
    // listening socket is enough for a connect to succeed.
    ASSERT_TRUE(app.listen(QHostAddress::LocalHost));
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // Read before close(), because a QTcpServer that is not listening reports port 0.
    const quint16 closedPort = closed.serverPort();
    closed.close();
    dialog.EdtSvcIp->setText("127.0.0.1");
    dialog.SpdAppPort->setValue(app.serverPort());
    dialog.spdFtpPort->setValue(closedPort);
    QTest::mouseClick(dialog.btnTest, Qt::LeftButton);
    EXPECT_TRUE(dialog.lblTcp->styleSheet().contains("green"));
    EXPECT_TRUE(dialog.lblFtp->styleSheet().contains("red"));

    // The .invalid domain is reserved and does not resolve. The first label was green a moment
    // ago, so this also shows that a second test repaints it.
    dialog.EdtSvcIp->setText("no-such-host.invalid");
    QTest::mouseClick(dialog.btnTest, Qt::LeftButton);
    EXPECT_TRUE(dialog.lblTcp->styleSheet().contains("red"));
    EXPECT_TRUE(dialog.lblFtp->styleSheet().contains("red"));
}

TEST_F(AppOption, TheExportIsReachedByName)
{
    void *handle = nullptr;
    const auto option = LoadDllProcAs<TPfrmSmAppOptionProc>("formbank.dll", "Pfrm_SmAppOption", handle);
    ASSERT_TRUE(option);
    // Queued before the call below, which blocks in the dialog's own event loop; the timer fires
    // inside that loop and finds the dialog as the active modal widget.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TfrmAppOption *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        QTest::mouseClick(dialog->btnApply, Qt::LeftButton);
    });
    EXPECT_TRUE(option(nullptr, 2));
    FreeDllHandle(handle);
}
