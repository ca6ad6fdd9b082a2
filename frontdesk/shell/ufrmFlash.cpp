/*
 * Runs the program's start-up behind a splash dialog. Showing the dialog starts a single-shot
 * timer, whose handler works through a fixed list of stages and reports each by label and signal.
 * The stages share m_main: the second one creates it and the later ones use it, so their order
 * matters. The last stage accepts the dialog; a stage that throws ends it with reject.
 */
#include "ufrmFlash.h"

#include "mhMsgBox.h"
#include "uMainModule.h"
#include "ufrmMain.h"

#include <QApplication>
#include <QLabel>
#include <QNetworkInterface>
#include <QTimer>
#include <QVBoxLayout>

TfrmFlash::TfrmFlash(QWidget *owner)
    : QDialog(owner, Qt::FramelessWindowHint), lblInfo(new QLabel(QStringLiteral("系统加载中..."), this)),
      tmr1(new QTimer(this))
{
    setObjectName(QStringLiteral("frmFlash"));
    resize(420, 240);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    auto *title = new QLabel(QStringLiteral("客户关系管理"), this);
    QFont font = title->font();
    font.setPointSize(font.pointSize() * 2);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title, 1);
    layout->addWidget(lblInfo);
    tmr1->setInterval(500);
    tmr1->setSingleShot(true);
    connect(tmr1, &QTimer::timeout, this, [this] {
        // RunShowingErrors reports a throwing stage and returns false; the remaining stages are
        // then skipped.
        if (!RunShowingErrors(this, [this] { tmr1Timer(); }))
            reject();
    });
}

TfrmFlash::~TfrmFlash() = default;

void TfrmFlash::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    tmr1->start();
}

QString TfrmFlash::AdapterAddress()
{
    for (const QNetworkInterface &nic : QNetworkInterface::allInterfaces()) {
        if (nic.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        // "00:1a:2b:3c:4d:5e" becomes "001A2B3C4D5E". Addresses of another length and all-zero
        // ones are passed over, and the first match wins.
        QString mac = nic.hardwareAddress().remove(QLatin1Char(':')).toUpper();
        if (mac.size() == 12 && mac != QStringLiteral("000000000000"))
            return mac;
    }
    return QString();
}

void TfrmFlash::PostMacToNewsPage()
{
    // Does nothing until stage 2 has made the main window.
    if (m_main)
        m_main->ShowNewsPage(AdapterAddress());
}

void TfrmFlash::tmr1Timer()
{
    tmr1->stop();
    const std::vector<std::pair<QString, std::function<void()>>> stages = {
        {QStringLiteral("系统模块初始化"),
         [] {
             if (TMainModule *module = TMainModule::Instance())
                 module->InitModule();
         }},
        {QStringLiteral("创建主控窗体组件"),
         [this] {
             m_main = new TfrmMain;
             if (TMainModule *module = TMainModule::Instance())
                 module->MainHandle = m_main;
         }},
        {QStringLiteral("创建服务信息"), [this] { PostMacToNewsPage(); }},
        {QStringLiteral("设置系统运行环境"), [this] { m_main->SetupEnvironment(); }},
        // The update check has no server to ask in this edition; the stage only reports itself.
        {QStringLiteral("加载QQ"), [] {}},
        {QStringLiteral("启动主窗口"),
         [this] {
             m_main->hide();
             accept();
         }},
    };
    for (size_t i = 0; i < stages.size(); ++i) {
        lblInfo->setText(stages[i].first);
        emit StageStarted(int(i) + 1, stages[i].first);
        // The stages run inside one timer event, so without this call the new label text would not
        // be painted before the stage's work blocks the loop.
        QApplication::processEvents();
        stages[i].second();
    }
}
