#pragma once

#include <QObject>
#include <QPointer>

class QSystemTrayIcon;
class QWidget;

// The client's data module: what the start-up stages and the main window share for the program's life.
class TMainModule : public QObject
{
    Q_OBJECT
public:
    explicit TMainModule(QObject *parent = nullptr);
    ~TMainModule() override;

    // The one module of the program, made by ClientMain; nullptr before.
    static TMainModule *Instance();

    // The login dialog's "隐身登录".
    bool LoginHidden = false;
    QPointer<QWidget> MainHandle;

    // The first start-up stage: the tray icon with the application's caption.
    void InitModule();

    // "退出(&Q)": asks "您确定要退出程序吗", then ExitApp.
    static void CloseApp(QWidget *owner);
    // Logs out, clears TempDoc when the system setting AutoClearHistory is 1 (a failure is shown) and ends
    // the program, also when a step fails.
    static void ExitApp(QWidget *owner);

private:
    QSystemTrayIcon *m_tray = nullptr;
};
