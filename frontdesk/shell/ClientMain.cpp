#include "ClientMain.h"

#include "HttpDM.h"
#include "corehub.h"
#include "mhMsgBox.h"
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
    // The call-in listener works from here on; its port taken (another client on this machine) ends the
    // start.
    std::unique_ptr<THttpDataModule> http;
    if (!RunShowingErrors(nullptr, [&http] { http = std::make_unique<THttpDataModule>(); }))
        return 1;
    // Questions of the start-up are asked here, never by the libraries.
    ag_SetStartAsker([](const QString &question) { return AskYesNo(nullptr, question); });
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
