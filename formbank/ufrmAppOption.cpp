/*
 * Edits the client settings in mhClient.ini through a dialog with a page for the remote connection
 * and one for local storage. The constructor builds both pages, shows the one that fits the kind
 * and loads all fields; OK writes all of them back, those of the hidden page included. Until OK
 * the file is touched only when loadFields finds it missing or the user confirms a reset. The
 * connection test works on the values in the fields, saved or not.
 */
#include "ufrmAppOption.h"

#include "TIniFile.h"
#include "corehub.h"
#include "mhAppHome.h"
#include "mhMsgBox.h"
#include "mhPortProbe.h"
#include "umhFolderDialog.h"
#include "umhUtils.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace
{

QString iniPath()
{
    return mhhome::homePath(QStringLiteral("mhClient.ini"));
}

QSpinBox *spin(QWidget *owner, const char *name, int min, int max)
{
    auto *box = new QSpinBox(owner);
    box->setObjectName(QString::fromLatin1(name));
    // The range also bounds values set from code, because QSpinBox clamps them; a number read from
    // the file can therefore show up changed.
    box->setRange(min, max);
    return box;
}

void paint(QLabel *label, bool ok)
{
    label->setStyleSheet(ok ? QStringLiteral("color: green; font-weight: bold")
                            : QStringLiteral("color: red; font-weight: bold"));
}

} // namespace

// Kind 0 is kept as 2, and only kind 1 opens the local page; ag_CreateIniFile gets the mapped
// value too. The controls have Qt parents from the start, so they are deleted with the dialog and
// the destructor has nothing to do.
TfrmAppOption::TfrmAppOption(QWidget *owner, quint8 kind)
    : QDialog(owner), cxPageCtrMain(new QStackedWidget(this)), cxtbshtRm(new QWidget(this)),
      cxtbshtLc(new QWidget(this)), EdtSvcIp(new QLineEdit(this)),
      SpdAppPort(spin(this, "SpdAppPort", 0, 65535)), spdFtpPort(spin(this, "spdFtpPort", 0, 65535)),
      spdUDPPort(spin(this, "spdUDPPort", 0, 65535)), SpdRmPageCount(spin(this, "SpdRmPageCount", 30, 500)),
      chkZip(new QCheckBox(QStringLiteral("数据压缩传输："), this)), btnFileDir(new QLineEdit(this)),
      SpdLcPageCount(spin(this, "SpdLcPageCount", 30, 500)),
      lblTcp(new QLabel(QStringLiteral("TCP端口："), this)),
      lblFtp(new QLabel(QStringLiteral("FTP端口："), this)),
      btnTest(new QPushButton(QStringLiteral("测试连接"), this)),
      btnDefault(new QPushButton(QStringLiteral("还原默认值"), this)),
      btnApply(new QPushButton(QStringLiteral("确定"), this)),
      BtnCancel(new QPushButton(QStringLiteral("取消"), this)), m_kind(kind == 0 ? 2 : kind)
{
    setObjectName(QStringLiteral("frmAppOption"));
    setWindowTitle(QStringLiteral("参数设置"));
    resize(390, 133);
    EdtSvcIp->setObjectName(QStringLiteral("EdtSvcIp"));
    btnFileDir->setObjectName(QStringLiteral("btnFileDir"));
    // Lasts only until loadFields runs at the end of the constructor and sets the box from the
    // file.
    SpdRmPageCount->setValue(50);
    // Hidden from the user but still loaded and saved, so the Intercept setting in the file
    // survives an OK.
    chkZip->setVisible(false);
    btnApply->setDefault(true);

    auto *remote = new QFormLayout(cxtbshtRm);
    remote->addRow(QStringLiteral("服务器IP："), EdtSvcIp);
    remote->addRow(lblTcp, SpdAppPort);
    remote->addRow(lblFtp, spdFtpPort);
    remote->addRow(QStringLiteral("UDP端口："), spdUDPPort);
    remote->addRow(QStringLiteral("数据分页条数："), SpdRmPageCount);
    remote->addRow(chkZip);
    auto *local = new QFormLayout(cxtbshtLc);
    local->addRow(QStringLiteral("文件储存目录："), btnFileDir);
    local->addRow(QStringLiteral("数据分页条数："), SpdLcPageCount);
    cxPageCtrMain->addWidget(cxtbshtRm);
    cxPageCtrMain->addWidget(cxtbshtLc);
    QAction *browse =
        btnFileDir->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    browse->setObjectName(QStringLiteral("btnFileDirButton"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnTest);
    buttons->addWidget(btnDefault);
    buttons->addStretch();
    buttons->addWidget(btnApply);
    buttons->addWidget(BtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cxPageCtrMain);
    layout->addLayout(buttons);

    // Turns a member function into a slot that runs inside RunShowingErrors. The returned lambda
    // copies the pointer, so it stays valid after the constructor has ended. Cancel is connected
    // without it, as it only rejects.
    const auto guarded = [this](void (TfrmAppOption::*handler)()) {
        return [this, handler] { RunShowingErrors(this, [this, handler] { (this->*handler)(); }); };
    };
    connect(btnApply, &QPushButton::clicked, this, guarded(&TfrmAppOption::btnApplyClick));
    connect(btnDefault, &QPushButton::clicked, this, guarded(&TfrmAppOption::btnDefaultClick));
    connect(btnTest, &QPushButton::clicked, this, guarded(&TfrmAppOption::btnTestClick));
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(browse, &QAction::triggered, this, guarded(&TfrmAppOption::btnFileDirPropertiesButtonClick));

    cxPageCtrMain->setCurrentWidget(m_kind == 1 ? cxtbshtLc : cxtbshtRm);
    RunShowingErrors(this, [this] { loadFields(); });
}

TfrmAppOption::~TfrmAppOption() = default;

void TfrmAppOption::loadFields()
{
    // Creating the missing file first means the fields start from its contents; the fallbacks
    // below serve only for keys the file does not have.
    if (!QFileInfo::exists(iniPath()))
        ag_CreateIniFile(m_kind);
    const TIniFile ini(iniPath());
    EdtSvcIp->setText(ini.ReadString("Connect", "RemoteHost", QString()));
    SpdAppPort->setValue(ini.ReadInteger("Connect", "RemotePort", 0));
    spdFtpPort->setValue(ini.ReadInteger("Ftp", "FtpPort", 0));
    spdUDPPort->setValue(ini.ReadInteger("UdpMsg", "Udp_Svc_Port", 0));
    // A missing key gives 0, which the box raises to its minimum of 30; a following OK then stores
    // 30. The local page count behaves the same way.
    SpdRmPageCount->setValue(ini.ReadInteger("DataBase", "RmPageRowCount", 0));
    chkZip->setChecked(ini.ReadBool("Connect", "Intercept", false));
    btnFileDir->setText(ini.ReadString("Doc", "LocalDocDir", QString()));
    SpdLcPageCount->setValue(ini.ReadInteger("DataBase", "LcPageRowCount", 0));
}

void TfrmAppOption::btnApplyClick()
{
    TIniFile ini(iniPath());
    ini.WriteString("Connect", "RemoteHost", EdtSvcIp->text());
    // One address field serves both hosts, so a different FtpHost entered in the file by hand is
    // replaced on OK; loadFields reads RemoteHost alone.
    ini.WriteString("Ftp", "FtpHost", EdtSvcIp->text());
    ini.WriteInteger("Connect", "RemotePort", SpdAppPort->value());
    ini.WriteInteger("Ftp", "FtpPort", spdFtpPort->value());
    ini.WriteInteger("UdpMsg", "Udp_Svc_Port", spdUDPPort->value());
    ini.WriteInteger("DataBase", "RmPageRowCount", SpdRmPageCount->value());
    ini.WriteBool("Connect", "Intercept", chkZip->isChecked());
    ini.WriteString("Doc", "LocalDocDir", btnFileDir->text());
    ini.WriteInteger("DataBase", "LcPageRowCount", SpdLcPageCount->value());
    // Comes after the last write, so an exception on the way leaves the dialog open with the input
    // still in it.
    accept();
}

void TfrmAppOption::btnDefaultClick()
{
    if (ShowMsgBox(this, QStringLiteral("您确定要恢复出厂设置吗"), mkInfo,
                   QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // Acts on the file at once rather than on OK, so a later Cancel does not bring the earlier
    // settings back. Reloading replaces unsaved input on both pages.
    ag_CreateIniFile(m_kind);
    loadFields();
}

void TfrmAppOption::btnFileDirPropertiesButtonClick()
{
    // Carries the current text in and the chosen path out; when the choice is cancelled, the edit
    // keeps its text.
    QString folder = btnFileDir->text();
    if (!BrowseForFolder(this, folder, QStringLiteral("请选择文件储存目录"), 11))
        return;
    // A picked folder gets a closing separator unless it already has one of either kind: D:/docs
    // becomes D:/docs/, while a path ending in a backslash stays as it is. Text typed by hand does
    // not pass through here and is saved as entered.
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    btnFileDir->setText(folder);
}

void TfrmAppOption::btnTestClick()
{
    // The host is resolved once and both probes use the result. Each outcome shows only in the
    // colour of its port label; the UDP port is not probed.
    QString address;
    ResolveHostAddress(EdtSvcIp->text(), address);
    paint(lblTcp, ProbeTcpPort(address, SpdAppPort->value()));
    paint(lblFtp, ProbeFtpReply(address, spdFtpPort->value()));
}
