/*
 * Logs the user in and edits the connection settings kept in the client ini. The constructor fills
 * the fields from the ini; cbbLoginTypePropertiesChange then derives ConnectType and the visible
 * controls from the login type. OK first sets up the global session and then checks name and
 * password; success stores the login and accepts, and the third failure rejects. The buttons of
 * the option panel work on the panel's fields, so values typed there can be tested before they are
 * saved.
 */
#include "ufrmLogin.h"

#include "THintControl.h"
#include "TMhRegError.h"
#include "corehub.h"
#include "mhModal.h"
#include "mhMsgBox.h"
#include "mhPortProbe.h"
#include "uLoginSettings.h"
#include "uMainModule.h"
#include "ufrmPersonTeacher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace
{

// The range covers the port numbers 0 to 65535, so a value outside it cannot be typed.
QSpinBox *portBox(QWidget *owner, const char *name)
{
    auto *box = new QSpinBox(owner);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, 65535);
    return box;
}

// The colour stays on the label until the next test paints it again.
void paintProbe(QLabel *label, bool ok)
{
    label->setStyleSheet(ok ? QStringLiteral("color: green; font-weight: bold")
                            : QStringLiteral("color: red; font-weight: bold"));
}

} // namespace

// The member list makes the widgets as children of the dialog; the layouts below then move the
// connection fields into cxgrpbxOption, so hiding that box hides them all.
TfrmLogin::TfrmLogin(QWidget *owner)
    : QDialog(owner), cxtxtdLoginName(new QLineEdit(this)), cxtxtdPwd(new QLineEdit(this)),
      chkSaveInfo(new QCheckBox(QStringLiteral("记住登录信息"), this)),
      chkbxHide(new QCheckBox(QStringLiteral("隐身登录"), this)), cbbLoginType(new QComboBox(this)),
      btnOperate(new QPushButton(QStringLiteral("选项"), this)),
      cxgrpbxOption(new QGroupBox(QStringLiteral("连接设置"), this)), EdtSvcIp(new QLineEdit(this)),
      EdtSvcIp1(new QLineEdit(this)), EdtSvcIp2(new QLineEdit(this)), SpdAppPort(portBox(this, "SpdAppPort")),
      spdUDPPort(portBox(this, "spdUDPPort")), spdFtpPort(portBox(this, "spdFtpPort")),
      SpdRmPageCount(new QSpinBox(this)), lblTcp(new QLabel(QStringLiteral("TCP端口："), this)),
      lblUdp(new QLabel(QStringLiteral("UDP端口："), this)),
      lblFtp(new QLabel(QStringLiteral("FTP端口："), this)),
      btnTest(new QPushButton(QStringLiteral("测试连接"), this)),
      btnLoadDef(new QPushButton(QStringLiteral("恢复默认值"), this)),
      btnSaveCfg(new QPushButton(QStringLiteral("保存设置"), this)),
      btnOk(new QPushButton(QStringLiteral("登录"), this)),
      btnCancel(new QPushButton(QStringLiteral("取消"), this)),
      lblPws(new QLabel(QStringLiteral("提示:初始密码为空"), this)), Hint(new THintControl(this))
{
    setObjectName(QStringLiteral("frmLogin"));
    cxtxtdLoginName->setObjectName(QStringLiteral("cxtxtdLoginName"));
    cxtxtdPwd->setObjectName(QStringLiteral("cxtxtdPwd"));
    cxtxtdPwd->setEchoMode(QLineEdit::Password);
    cxtxtdPwd->setToolTip(QStringLiteral("提示:初始密码为空"));
    cbbLoginType->addItems({QStringLiteral("网络版"), QStringLiteral("单机版")});
    // No handler is connected yet, so setting the index here does not run
    // cbbLoginTypePropertiesChange.
    cbbLoginType->setCurrentIndex(1);
    cbbLoginType->setEnabled(false);
    cbbLoginType->setVisible(false);
    SpdRmPageCount->setObjectName(QStringLiteral("SpdRmPageCount"));
    SpdRmPageCount->setRange(30, 500);
    SpdRmPageCount->setValue(50);
    lblPws->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    lblPws->setVisible(false);
    btnOk->setDefault(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户名："), cxtxtdLoginName);
    form->addRow(QStringLiteral("密码："), cxtxtdPwd);
    auto *checks = new QHBoxLayout;
    checks->addWidget(chkSaveInfo);
    checks->addWidget(chkbxHide);
    checks->addWidget(cbbLoginType);
    checks->addStretch();
    checks->addWidget(btnOperate);

    auto *option = new QFormLayout(cxgrpbxOption);
    option->addRow(QStringLiteral("当前服务器IP："), EdtSvcIp);
    auto *alternatives = new QHBoxLayout;
    alternatives->addWidget(EdtSvcIp1);
    alternatives->addWidget(new QLabel(QStringLiteral("和"), cxgrpbxOption));
    alternatives->addWidget(EdtSvcIp2);
    option->addRow(QStringLiteral("备用服务器IP："), alternatives);
    option->addRow(lblTcp, SpdAppPort);
    option->addRow(lblUdp, spdUDPPort);
    option->addRow(lblFtp, spdFtpPort);
    option->addRow(QStringLiteral("数据分页条数："), SpdRmPageCount);
    auto *optionButtons = new QHBoxLayout;
    optionButtons->addWidget(btnTest);
    optionButtons->addWidget(btnLoadDef);
    optionButtons->addWidget(btnSaveCfg);
    option->addRow(optionButtons);
    cxgrpbxOption->setVisible(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblPws);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(checks);
    layout->addWidget(cxgrpbxOption);
    layout->addLayout(buttons);

    // Wraps a member handler so that an exception it throws is shown over this dialog and does not
    // escape into Qt's event loop.
    const auto guarded = [this](void (TfrmLogin::*handler)()) {
        return [this, handler] { RunShowingErrors(this, [this, handler] { (this->*handler)(); }); };
    };
    connect(btnOk, &QPushButton::clicked, this, guarded(&TfrmLogin::btnOkClick));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnTest, &QPushButton::clicked, this, guarded(&TfrmLogin::btnTestClick));
    connect(btnSaveCfg, &QPushButton::clicked, this, guarded(&TfrmLogin::btnSaveCfgClick));
    connect(btnLoadDef, &QPushButton::clicked, this, guarded(&TfrmLogin::btnLoadDefClick));
    connect(btnOperate, &QPushButton::clicked, this, guarded(&TfrmLogin::btnOperateClick));
    connect(cbbLoginType, &QComboBox::currentIndexChanged, this,
            guarded(&TfrmLogin::cbbLoginTypePropertiesChange));

    // FormCreate.
    RunShowingErrors(this, [this] {
        // Tested before anything below reads the ini: without the file the guide runs first, and
        // the hint about the empty initial password appears.
        if (!QFileInfo::exists(ClientIniPath())) {
            TfrmPersonTeacher guide(this);
            ExecModal(&guide);
            lblPws->setVisible(true);
        }
        InitFlag = 0;
        ConnectType = 2;
        LoadConnectSettings();
        FailCount = 0;
        setWindowTitle(QStringLiteral("欢迎使用沐禾M5 CRM软件V1.26"));
        const TIniFile ini(ClientIniPath());
        // Name, login type and hidden flag are restored just when saving was on; otherwise the
        // defaults set above remain.
        const TSavedLogin saved = ReadSavedLogin(ini);
        chkSaveInfo->setChecked(saved.Save);
        if (saved.Save) {
            cxtxtdLoginName->setText(saved.LoginName);
            cbbLoginType->setCurrentIndex(saved.LoginType);
            chkbxHide->setChecked(saved.Hide);
        }
        // Called directly because setCurrentIndex sends no signal when the index stays the same,
        // and the controls must match the type in that case too.
        cbbLoginTypePropertiesChange();
    });
}

TfrmLogin::~TfrmLogin() = default;

void TfrmLogin::LoadConnectSettings()
{
    // The leading :: picks the free function; without it the name would find this method, which
    // takes no argument.
    const TConnectSettings s = ::LoadConnectSettings(ConnectType);
    EdtSvcIp->setText(s.RemoteHost);
    EdtSvcIp1->setText(s.RemoteHost1);
    EdtSvcIp2->setText(s.RemoteHost2);
    SpdAppPort->setValue(s.RemotePort);
    spdFtpPort->setValue(s.FtpPort);
    spdUDPPort->setValue(s.UdpPort);
    SpdRmPageCount->setValue(s.RmPageRowCount);
}

// Index 0 gives ConnectType 2 with the option button and the hidden-login box; index 1 gives
// ConnectType 1 and hides both, together with the panel. Another index changes nothing.
void TfrmLogin::cbbLoginTypePropertiesChange()
{
    switch (cbbLoginType->currentIndex()) {
    case 0:
        ConnectType = 2;
        btnOperate->setText(QStringLiteral("连接设置") +
                            (cxgrpbxOption->isVisibleTo(this) ? QStringLiteral("<<") : QStringLiteral(">>")));
        btnOperate->setVisible(true);
        chkbxHide->setVisible(true);
        break;
    case 1:
        ConnectType = 1;
        btnOperate->setVisible(false);
        chkbxHide->setVisible(false);
        cxgrpbxOption->setVisible(false);
        break;
    default:
        break;
    }
}

void TfrmLogin::btnOperateClick()
{
    if (ConnectType != 2)
        return;
    // isVisibleTo tells whether the panel would show along with the dialog, so the answer is also
    // right while the dialog itself is not on screen yet.
    cxgrpbxOption->setVisible(!cxgrpbxOption->isVisibleTo(this));
    btnOperate->setText(cxgrpbxOption->isVisibleTo(this) ? QStringLiteral("连接设置<<")
                                                         : QStringLiteral("连接设置>>"));
}

void TfrmLogin::btnLoadDefClick()
{
    if (ShowMsgBox(this, QStringLiteral("您确定要恢复出厂设置吗"), mkInfo,
                   QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    ag_CreateIniFile(ConnectType);
    // Reading the settings again replaces whatever was typed in the fields but not saved.
    LoadConnectSettings();
}

void TfrmLogin::btnSaveCfgClick()
{
    TConnectSettings s;
    s.RemoteHost = EdtSvcIp->text();
    s.RemoteHost1 = EdtSvcIp1->text();
    s.RemoteHost2 = EdtSvcIp2->text();
    s.RemotePort = SpdAppPort->value();
    s.FtpPort = spdFtpPort->value();
    s.UdpPort = spdUDPPort->value();
    s.RmPageRowCount = SpdRmPageCount->value();
    SaveConnectSettings(s);
}

// Probes the values now in the fields, for the current server and not the two alternatives. The
// three probes run one after another before any result is painted.
void TfrmLogin::btnTestClick()
{
    const QString host = EdtSvcIp->text();
    const bool tcp = ProbeTcpPort(host, SpdAppPort->value());
    const bool udp = ProbeUdpPort(host, spdUDPPort->value());
    const bool ftp = ProbeTcpPort(host, spdFtpPort->value());
    paintProbe(lblTcp, tcp);
    paintProbe(lblUdp, udp);
    paintProbe(lblFtp, ftp);
    // One line per failed port: with TCP reachable and the other two not, the text is
    // "UDP通讯故障\rFTP通讯故障".
    QString failures;
    if (!tcp)
        failures += QStringLiteral("TCP通讯故障\r");
    if (!udp)
        failures += QStringLiteral("UDP通讯故障\r");
    if (!ftp)
        failures += QStringLiteral("FTP通讯故障");
    if (!failures.isEmpty())
        ShowMsgBox(this, failures, mkWarning);
    else
        ShowMsgBox(this, QStringLiteral("所有端口通讯正常"), mkInfo);
}

// Setting up the session and logging in fail differently. A TMhRegError from the set-up ends the
// dialog, while another exception there returns to it without using up a try. A TMhRegError from
// ag_Login is shown and then counted like a wrong password.
void TfrmLogin::btnOkClick()
{
    try {
        // Always the stand-alone session: this dialog never starts a network session. The data module
        // outlives the dialog and receives the session's messages.
        QObject *appWindow = TMainModule::Instance();
        ag_InitGlobal(appWindow ? appWindow : this, 1, InitFlag);
    } catch (const TMhRegError &e) {
        // The program cannot start: say why before it ends.
        ShowMsgBox(this, e.Message(), mkError);
        reject();
        return;
    } catch (const std::exception &e) {
        ShowMsgBox(this, QString::fromLocal8Bit(e.what()), mkInfo);
        return;
    }

    // A refusal with a code (the server's, rights that cannot be read) is raised for the program to show.
    bool loggedIn = false;
    try {
        loggedIn = ag_Login(cxtxtdLoginName->text(), cxtxtdPwd->text());
    } catch (const TMhRegError &e) {
        ShowMsgBox(this, e.Message(), mkInfo);
    }
    if (loggedIn) {
        // The login is handed over with Save off as well, so unticking the box reaches the ini.
        // The password is not part of it.
        TSavedLogin login;
        login.Save = chkSaveInfo->isChecked();
        login.LoginName = cxtxtdLoginName->text();
        login.LoginType = cbbLoginType->currentIndex();
        login.Hide = chkbxHide->isChecked();
        WriteSavedLogin(*ag_AppIni(), login);
        // The hidden flag goes to the data module, which is still there when this dialog is gone.
        if (TMainModule *module = TMainModule::Instance())
            module->LoginHidden = chkbxHide->isChecked();
        accept();
        return;
    }
    // FailCount 1 leaves two tries and 2 leaves one; at 3 the dialog rejects.
    ++FailCount;
    if (FailCount > 2) {
        ShowMsgBox(this, QStringLiteral("您已错误登录三次，程序即将退出"), mkInfo);
        reject();
        return;
    }
    Hint->ShowHint(QStringLiteral("用户名或密码错误，您还有%1次登录机会").arg(3 - FailCount),
                   cxtxtdLoginName);
}
