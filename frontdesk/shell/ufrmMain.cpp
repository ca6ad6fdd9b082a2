#include "ufrmMain.h"

#include "HttpDM.h"
#include "TCallInHandler.h"
#include "TIniFile.h"
#include "TUserInfo.h"
#include "corehub.h"
#include "mhMessage.h"
#include "uPageMessages.h"

#include <QAction>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTabWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent), pgcMain(new QTabWidget(this)), tabNews(new QTextBrowser(this)),
      dxBarbtnCallIn(new QAction(QStringLiteral("来电"), this)), CallIn(new TCallInHandler(this))
{
    setObjectName(QStringLiteral("frmMain"));
    resize(1024, 700);
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    tabNews->setObjectName(QStringLiteral("tabNews"));
    tabNews->setMaximumHeight(60);
    tabNews->setVisible(false);
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabNews);
    layout->addWidget(pgcMain, 1);
    setCentralWidget(central);
    dxBarbtnCallIn->setObjectName(QStringLiteral("dxBarbtnCallIn"));
    dxBarbtnCallIn->setEnabled(false);
    addAction(dxBarbtnCallIn);
    connect(CallIn, &TCallInHandler::CallArrived, dxBarbtnCallIn,
            [this] { dxBarbtnCallIn->setEnabled(true); });
    connect(dxBarbtnCallIn, &QAction::triggered, this,
            [this] { mhPostMessage(this, WM_OPEN_MODULE, 23, 23); });
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (THttpDataModule *http = THttpDataModule::Instance())
        http->SetListener(CallIn);
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::SetupEnvironment()
{
    QString caption;
    ag_AppCaption(caption);
    const TUserInfo *user = ag_CurrUser();
    setWindowTitle(user && !user->Name.isEmpty() ? caption + QStringLiteral(" - ") + user->Name : caption);
}

void TfrmMain::ShowNewsPage(const QString &mac)
{
    const TIniFile *ini = ag_AppIni();
    const QString host = ini ? ini->ReadString("AppOption", "NewsHost", QString()).trimmed() : QString();
    if (host.isEmpty())
        return;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(8080);
    url.setPath(QStringLiteral("/guest/news.jsp"));
    if (!url.isValid())
        return;
    if (!m_net)
        m_net = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = m_net->post(request, QByteArrayLiteral("&Mac=") + mac.toLatin1());
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            return;
        tabNews->setHtml(QString::fromUtf8(reply->readAll()));
        tabNews->setVisible(true);
    });
}
