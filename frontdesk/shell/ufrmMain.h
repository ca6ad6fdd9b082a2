#pragma once

#include <QMainWindow>

class QAction;
class QNetworkAccessManager;
class QTabWidget;
class QTextBrowser;
class TCallInHandler;

// The main window of the client: the module tabs under the news strip.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    QTabWidget *pgcMain;
    QTextBrowser *tabNews;
    // "来电": enabled by the first incoming call; opens the last caller's records.
    QAction *dxBarbtnCallIn;
    // Incoming calls: the window is the call-in listener once shown.
    TCallInHandler *CallIn;

    // The caption with the logged-in user.
    void SetupEnvironment();
    // Posts the adapter address to the product's news page ([AppOption] NewsHost, none by default) and
    // shows the page in the news strip once it has loaded.
    void ShowNewsPage(const QString &mac);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QNetworkAccessManager *m_net = nullptr;
};
