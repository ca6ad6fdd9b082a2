#include "ClientMain.h"

#include "uMainModule.h"
#include "ufrmFlash.h"
#include "ufrmLogin.h"
#include "ufrmMain.h"

#include <QApplication>
#include <memory>

int ClientMain(QApplication &app)
{
    app.setApplicationDisplayName(QStringLiteral("欢迎使用沐禾M5 CRM软件"));
    TMainModule module;
    std::unique_ptr<TfrmMain> main;
    {
        TfrmLogin login;
        if (login.exec() != QDialog::Accepted)
            return 0;
        login.hide();
        TfrmFlash flash;
        const bool started = flash.exec() == QDialog::Accepted;
        main.reset(flash.MainWindow());
        if (!started)
            return 1;
    }
    if (!main)
        return 1;
    main->showMaximized();
    return app.exec();
}
