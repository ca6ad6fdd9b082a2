/*
 * Holds the program-wide module pointer, sets up the tray icon and ends the program. CloseApp asks
 * first and then calls ExitApp, which can also be called directly to leave without the question.
 */
#include "uMainModule.h"

#include "TUserInfo.h"
#include "corehub.h"
#include "mhMsgBox.h"
#include "uShellRoutines.h"
#include "umhGlobalRoutines.h"

#include <QApplication>
#include <QSystemTrayIcon>

namespace
{
TMainModule *instance = nullptr;
}

TMainModule::TMainModule(QObject *parent) : QObject(parent)
{
    instance = this;
}

// Clears the pointer only if it still refers to this object, so a module made later stays
// reachable.
TMainModule::~TMainModule()
{
    if (instance == this)
        instance = nullptr;
}

TMainModule *TMainModule::Instance()
{
    return instance;
}

void TMainModule::InitModule()
{
    // Desktops without a tray (and offscreen runs) simply have no icon.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // The icon is created once; a repeated call only renews its caption.
    if (!m_tray)
        m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
    QString caption;
    ag_AppCaption(caption);
    m_tray->setToolTip(caption);
    m_tray->show();
}

void TMainModule::CloseApp(QWidget *owner)
{
    if (ShowMsgBox(owner, QStringLiteral("您确定要退出程序吗"), mkWarning,
                   QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok)
        ExitApp(owner);
}

void TMainModule::ExitApp(QWidget *owner)
{
    try {
        QVariant clear;
        GetSysSetValue(QStringLiteral("AutoClearHistory"), clear);
        // There may be no current user, in which case the logout gets an empty key.
        const TUserInfo *user = ag_CurrUser();
        ag_Logout(user ? user->UserKey : QString());
        if (clear.toInt() == 1 && !ClearTempDocFolder())
            ShowMsgBox(owner, QStringLiteral("历史查看文档清除失败，请手工清除"), mkInfo);
    } catch (...) {
        // The program ends whatever the logout says.
    }
    // Makes the app.exec in ClientMain return 0.
    QApplication::exit(0);
}
