/*
 * Answers the requests of the loopback server it creates and hands accepted numbers to one
 * registered listener. MainServerCommandGet checks the form of the request, then that there is a
 * listener, then, through HandleCallIn, the number; the first check that fails decides the answer.
 */
#include "HttpDM.h"

#include "CallInListenerClasses.h"
#include "TLoopbackHttpServer.h"
#include "uCallLog.h"

#include <QUrl>

namespace
{
THttpDataModule *instance = nullptr;
} // namespace

THttpDataModule::THttpDataModule(quint16 port, QObject *parent)
    : QObject(parent),
      MainServer(new TLoopbackHttpServer(
          port, [this](const TMhHttpRequest &request) { return MainServerCommandGet(request); }, this))
{
    instance = this;
}

THttpDataModule::~THttpDataModule()
{
    // The module made last holds the pointer, so an older one going away must not clear it.
    if (instance == this)
        instance = nullptr;
}

THttpDataModule *THttpDataModule::Instance()
{
    return instance;
}

quint16 THttpDataModule::Port() const
{
    return MainServer->Port();
}

void THttpDataModule::SetListener(ICallInListener *listener)
{
    m_listener = listener;
}

QByteArray THttpDataModule::MainServerCommandGet(const TMhHttpRequest &request)
{
    if (request.Method != "GET" || request.Path.toLower() != QLatin1String("/callin"))
        return QByteArrayLiteral("ERROR REQUEST");
    if (!m_listener)
        return QByteArray();
    if (!HandleCallIn(request.Query))
        return QByteArrayLiteral("ERROR PARAMETERS");
    return QByteArrayLiteral("OK");
}

bool THttpDataModule::HandleCallIn(const QUrlQuery &params)
{
    // Any program on this machine, a web page in a browser included, can send this request: the number is
    // checked before it goes anywhere.
    const QString number = params.queryItemValue(QStringLiteral("no"), QUrl::FullyDecoded);
    if (!IsTelNo(number))
        return false;
    // The pointer is used unchecked: MainServerCommandGet has already turned away requests that
    // come without a listener.
    m_listener->IncomingCall(number);
    return true;
}
