// The application server: the remote data module of network sessions over the server side's database.
#include "TAppServer.h"
#include "TSvcRDM.h"

#include "TIniFile.h"
#include "corehub.h"
#include "mhWire.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <exception>
#include <sodium.h>

Q_LOGGING_CATEGORY(lcAppServer, "mh.appserver", QtWarningMsg)

namespace
{

// A client refreshes every 30 seconds; a session silent for four of them is gone.
constexpr int DefaultSessionTimeoutSec = 120;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mhcrm"));
    if (sodium_init() < 0) {
        qCCritical(lcAppServer) << "libsodium cannot start";
        return 1;
    }
    try {
        // synclib then answers the structure and record calls from the server session's own database.
        ag_InitGlobal(nullptr, 3, 0);
    } catch (const std::exception &e) {
        qCCritical(lcAppServer).noquote() << "cannot start:" << e.what();
        return 1;
    }
    TIniFile &ini = *ag_AppIni();
    const int port = ini.ReadInteger("Connect", "RemotePort", mhwire::DefaultPort);
    const int timeoutSec = ini.ReadInteger("LoginMg", "SessionTimeout", DefaultSessionTimeoutSec);
    TSvcRDM rdm(qint64(timeoutSec) * 1000, ini.ReadBool("LoginMg", "MultilLogin", true));
    TAppServer server(rdm);
    if (!server.Listen(quint16(port))) {
        qCCritical(lcAppServer).noquote() << "cannot listen on port" << port << ":" << server.ErrorString();
        return 1;
    }
    return app.exec();
}
