#pragma once

#include <QMainWindow>

class QNetworkAccessManager;
class QTabWidget;
class QTextBrowser;

// The main window of the client: the module tabs under the news strip.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    QTabWidget *pgcMain;
    QTextBrowser *tabNews;

    // The caption with the logged-in user.
    void SetupEnvironment();
    // Posts the adapter address to the product's news page ([AppOption] NewsHost, none by default) and
    // shows the page in the news strip once it has loaded.
    void ShowNewsPage(const QString &mac);

private:
    QNetworkAccessManager *m_net = nullptr;
};
