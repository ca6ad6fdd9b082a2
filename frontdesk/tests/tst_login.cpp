/*
 * Drives the login dialog by filling its widgets, clicking its buttons and then comparing what it
 * leaves behind: the dialog result, the collected message texts, the ini at ClientIniPath() and
 * the rows of the local database. Building TfrmLogin already reads the ini and creates it when
 * there is none, so a test that needs certain settings writes them before it constructs the
 * dialog. The login itself happens on the OK click or the Return key. After a save or a login the
 * ini is opened again and read back, and in places a second dialog checks that the values are
 * picked up.
 */
#include "THintControl.h"
#include "TIniFile.h"
#include "tstClientHome.h"
#include "ufrmLogin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>

namespace
{

// Returns -1 when the database cannot be opened or the query fails, which keeps a broken file
// apart from a readable table with 0 matching rows.
int adminRows(const QString &dbFile)
{
    int count = -1;
    {
        // The connection and the query live in their own scope because Qt wants no object using a
        // connection to be alive when removeDatabase runs for it.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
        db.setDatabaseName(dbFile);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec("select count(*) from s_user where LoginName = 'Admin'") && q.next())
                count = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase("check");
    return count;
}

void type(QLineEdit *edit, const QString &text)
{
    // keyClicks types at the cursor, so without the clear a second password would be appended to
    // the first one.
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Gives an empty string while no hint window exists or it is hidden, so the text of an earlier,
// already hidden hint is not taken for a new one.
QString hintText(const TfrmLogin &login)
{
    return login.Hint->HintWindow() && login.Hint->HintWindow()->isVisible()
               ? login.Hint->HintWindow()->text()
               : QString();
}

} // namespace

class Login : public TClientTest
{
};

TEST_F(Login, TheFirstStartShowsTheGuideWritesTheIniAndBuildsTheDatabase)
{
    // The first start is recognised by the absent ini, so this must hold before the dialog is
    // built.
    ASSERT_FALSE(QFileInfo::exists(ClientIniPath()));
    TfrmLogin login;
    EXPECT_EQ(modals, QStringList({"frmPersonTeacher"}));
    // The dialog is not shown yet, so isVisible() would be false for any child; isVisibleTo asks
    // whether the label would appear together with the dialog.
    EXPECT_TRUE(login.lblPws->isVisibleTo(&login));
    ASSERT_TRUE(QFileInfo::exists(ClientIniPath()));
    EXPECT_EQ(TIniFile(ClientIniPath()).ReadInteger("Connect", "RemotePort", 0), 1118);
    EXPECT_EQ(login.SpdAppPort->value(), 1118);
    EXPECT_EQ(login.windowTitle(), QStringLiteral("欢迎使用沐禾M5 CRM软件V1.26"));

    login.show();
    type(login.cxtxtdLoginName, "Admin");
    // No password is typed: with the settings of a first start Admin gets in with an empty one.
    // The database is looked at after this click.
    QTest::mouseClick(login.btnOk, Qt::LeftButton);
    EXPECT_EQ(login.result(), int(QDialog::Accepted)) << messages.join("|").toStdString();
    EXPECT_EQ(adminRows(mhhome::homePath("data/SingleDB.db")), 1);
    EXPECT_EQ(ag_LoginType(), 1);
}

TEST_F(Login, AdminLogsInWithTheConfiguredFirstPassword)
{
    // This write also creates the ini, so the constructor no longer sees a first start: no guide
    // is opened and lblPws stays hidden.
    TIniFile(ClientIniPath()).WriteString("DataBase", "AdminPassword", "Erst-9");
    TfrmLogin login;
    EXPECT_TRUE(modals.isEmpty());
    EXPECT_FALSE(login.lblPws->isVisibleTo(&login));
    login.show();
    type(login.cxtxtdLoginName, "Admin");
    type(login.cxtxtdPwd, "falsch");
    QTest::mouseClick(login.btnOk, Qt::LeftButton);
    // QDialog::Rejected is 0 as well and so is a fresh result, so this line proves only that the
    // wrong password was not accepted.
    EXPECT_EQ(login.result(), 0);
    type(login.cxtxtdPwd, "Erst-9");
    QTest::keyClick(login.cxtxtdPwd, Qt::Key_Return);
    EXPECT_EQ(login.result(), int(QDialog::Accepted));
    // The one wrong try is still counted after the successful login; success does not set the
    // counter back.
    EXPECT_EQ(login.FailCount, 1);
}

TEST_F(Login, ThreeFailedLoginsEndTheProgramAfterTwoHints)
{
    TfrmLogin login;
    login.show();
    type(login.cxtxtdLoginName, "Admin");
    type(login.cxtxtdPwd, "wrong");
    QStringList hints;
    // The first failure leaves 2 chances and the second leaves 1. Hiding the hint after each read
    // makes sure that the next text comes from a newly shown hint. The third failure, after the
    // loop, gives a message box and rejects the dialog instead.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(login.btnOk, Qt::LeftButton);
        hints << hintText(login);
        login.Hint->HideHint();
    }
    EXPECT_EQ(hints, QStringList({QStringLiteral("用户名或密码错误，您还有2次登录机会"),
                                  QStringLiteral("用户名或密码错误，您还有1次登录机会")}));
    EXPECT_TRUE(login.isVisible());
    QTest::mouseClick(login.btnOk, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList({QStringLiteral("您已错误登录三次，程序即将退出")}));
    EXPECT_EQ(login.result(), int(QDialog::Rejected));
    EXPECT_FALSE(login.isVisible());
}

// One case: whether the user ticks the save box, followed by the ini values expected after the
// login.
struct TRemember {
    const char *name;
    bool save;
    // The expected ini entry, not the typed name; both cases type Admin.
    const char *loginName;
    int loginType;
    // Also an expectation. The hide box is ticked in both cases, but its value is kept only when
    // the login is remembered, so the forgotten case expects false.
    bool hide;
};

class Remember : public TClientTest, public ::testing::WithParamInterface<TRemember>
{
};

TEST_P(Remember, ASuccessfulLoginWritesWhatIsRemembered)
{
    const TRemember c = GetParam();
    TIniFile ini(ClientIniPath());
    // The empty first password lets the login pass without typing one. The name Someone differs
    // from both expected results, Admin and the empty string, so an entry that was left untouched
    // is noticed.
    ini.WriteString("DataBase", "AdminPassword", "");
    ini.WriteBool("LoginMg", "SaveLoginInfo", false);
    ini.WriteString("LoginMg", "LoginName", "Someone");
    {
        TfrmLogin login;
        // Not remembered: the name in the ini is not shown.
        EXPECT_TRUE(login.cxtxtdLoginName->text().isEmpty());
        login.show();
        type(login.cxtxtdLoginName, "Admin");
        login.chkSaveInfo->setChecked(c.save);
        login.chkbxHide->setChecked(true);
        QTest::mouseClick(login.btnOk, Qt::LeftButton);
        ASSERT_EQ(login.result(), int(QDialog::Accepted)) << messages.join("|").toStdString();
    }
    const TIniFile read(ClientIniPath());
    // The default passed to each read is the opposite of, or different from, the expected value,
    // so a key that was not written fails the check. With save true the default is false.
    EXPECT_EQ(read.ReadBool("LoginMg", "SaveLoginInfo", !c.save), c.save);
    EXPECT_EQ(read.ReadString("LoginMg", "LoginName", "?"), QString::fromLatin1(c.loginName));
    EXPECT_EQ(read.ReadInteger("LoginMg", "LoginType", -1), c.loginType);
    EXPECT_EQ(read.ReadBool("LoginMg", "LoginHide", !c.hide), c.hide);

    // Closes the circle: a new dialog fills in the name only if the previous login was remembered.
    TfrmLogin again;
    EXPECT_EQ(again.cxtxtdLoginName->text(), QString::fromLatin1(c.save ? "Admin" : ""));
}

// The first field of a case becomes the last part of the test's name, so it may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(, Remember,
                         ::testing::Values(TRemember{"Remembered", true, "Admin", 1, true},
                                           TRemember{"Forgotten", false, "", 1, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Login, SavingTheSettingsPutsTheFileStoreOnTheServersHost)
{
    TfrmLogin login;
    type(login.EdtSvcIp, "10.1.2.3");
    type(login.EdtSvcIp1, "10.1.2.4");
    login.SpdAppPort->setValue(2118);
    login.spdFtpPort->setValue(2121);
    login.spdUDPPort->setValue(3859);
    login.SpdRmPageCount->setValue(120);
    QTest::mouseClick(login.btnSaveCfg, Qt::LeftButton);
    const TIniFile ini(ClientIniPath());
    // Only one main address is entered, and saving writes it to both RemoteHost and FtpHost. The
    // second address goes to RemoteHost1 alone.
    EXPECT_EQ(ini.ReadString("Connect", "RemoteHost", ""), "10.1.2.3");
    EXPECT_EQ(ini.ReadString("Ftp", "FtpHost", ""), "10.1.2.3");
    EXPECT_EQ(ini.ReadString("Connect", "RemoteHost1", ""), "10.1.2.4");
    EXPECT_EQ(ini.ReadInteger("Connect", "RemotePort", 0), 2118);
    EXPECT_EQ(ini.ReadInteger("Ftp", "FtpPort", 0), 2121);
    EXPECT_EQ(ini.ReadInteger("UdpMsg", "Udp_Svc_Port", 0), 3859);
    EXPECT_EQ(ini.ReadInteger("DataBase", "RmPageRowCount", 0), 120);

    // The reply to the confirmation has to be set before the click, because the question is asked
    // while the click is being handled.
    answer = QMessageBox::Ok;
    QTest::mouseClick(login.btnLoadDef, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList({QStringLiteral("您确定要恢复出厂设置吗")}));
    EXPECT_EQ(login.SpdAppPort->value(), 1118);
    // Restoring the defaults also reaches the ini at once, without another click on save: 2118 is
    // back to 1118 there.
    EXPECT_EQ(TIniFile(ClientIniPath()).ReadInteger("Connect", "RemotePort", 0), 1118);
}

TEST_F(Login, ThePortTestColoursEachLabelAndJoinsTheFailures)
{
    TfrmLogin login;
    QTcpServer app, ftp;
    // No port is given, so the system picks a free one; the spin boxes then take the number from
    // serverPort().
    ASSERT_TRUE(app.listen(QHostAddress::LocalHost));
    ASSERT_TRUE(ftp.listen(QHostAddress::LocalHost));
    type(login.EdtSvcIp, "127.0.0.1");
    login.SpdAppPort->setValue(app.serverPort());
    login.spdFtpPort->setValue(ftp.serverPort());
    login.spdUDPPort->setValue(1); // nothing answers there
    QTest::mouseClick(login.btnTest, Qt::LeftButton);
    EXPECT_TRUE(login.lblTcp->styleSheet().contains("green"));
    EXPECT_TRUE(login.lblFtp->styleSheet().contains("green"));
    EXPECT_TRUE(login.lblUdp->styleSheet().contains("red"));
    ASSERT_EQ(messages.size(), 1);
    // A failure that is not the last in the order TCP, UDP, FTP carries a trailing carriage
    // return. UDP alone therefore ends with one, while the list of all three further down ends
    // without.
    EXPECT_EQ(messages[0], QStringLiteral("UDP通讯故障\r"));
    EXPECT_EQ(kinds[0], int(mkWarning));

    // serverPort() returns 0 once a server is closed, so both numbers are kept first. The second
    // run then tries the same ports with nobody listening.
    const quint16 appPort = app.serverPort(), ftpPort = ftp.serverPort();
    app.close();
    ftp.close();
    login.SpdAppPort->setValue(appPort);
    login.spdFtpPort->setValue(ftpPort);
    messages.clear();
    QTest::mouseClick(login.btnTest, Qt::LeftButton);
    for (QLabel *label : {login.lblTcp, login.lblUdp, login.lblFtp})
        EXPECT_TRUE(label->styleSheet().contains("red")) << label->text().toStdString();
    EXPECT_EQ(messages, QStringList({QStringLiteral("TCP通讯故障\rUDP通讯故障\rFTP通讯故障")}));
}

TEST_F(Login, TheSettingsPanelOpensOnlyForTheNetworkEdition)
{
    TfrmLogin login;
    // isVisible() depends on the parents being shown, so the checks on the button and the panel
    // need the dialog on screen.
    login.show();
    EXPECT_EQ(login.ConnectType, 1);
    EXPECT_FALSE(login.btnOperate->isVisible());
    // Index 0 switches ConnectType from 1 to 2, and only then is the settings button there to be
    // clicked. Its arrows turn from >> to << when the panel opens.
    login.cbbLoginType->setCurrentIndex(0);
    EXPECT_EQ(login.ConnectType, 2);
    EXPECT_EQ(login.btnOperate->text(), QStringLiteral("连接设置>>"));
    QTest::mouseClick(login.btnOperate, Qt::LeftButton);
    EXPECT_TRUE(login.cxgrpbxOption->isVisible());
    EXPECT_EQ(login.btnOperate->text(), QStringLiteral("连接设置<<"));
}
