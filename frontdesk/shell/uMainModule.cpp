#include "uMainModule.h"

#include "corehub.h"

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
    if (!m_tray)
        m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
    QString caption;
    ag_AppCaption(caption);
    m_tray->setToolTip(caption);
    m_tray->show();
}
