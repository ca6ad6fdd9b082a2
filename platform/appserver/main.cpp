// The application server: the remote data module of network sessions over the server side's database.
#include "TAppServer.h"
#include "TDbAccounts.h"
#include "TFtpStore.h"
#include "TSvcRDM.h"

#include "TIniFile.h"
#include "corehub.h"
#include "mhAppHome.h"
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

// A whole number setting within [Min, Max], Def when the key is absent. Anything else is an error in the
// log, and the server does not start on a setting it cannot honour.
bool readSetting(const TIniFile &ini, const char *section, const char *key, int def, int min, int max,
                 int &value)
{
    const QString text = ini.ReadString(section, key, QString()).trimmed();
    bool ok = true;
    value = text.isEmpty() ? def : text.toInt(&ok);
    if (ok && value >= min && value <= max)
        return true;
    qCCritical(lcAppServer).noquote()
        << QStringLiteral("mhSvc.ini: [%1] %2=%3 must be a whole number from %4 to %5")
               .arg(QLatin1String(section), QLatin1String(key), text)
               .arg(min)
               .arg(max);
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mhcrm"));
    if (sodium_init() < 0) {
        qCCritical(lcAppServer) << "libsodium cannot start";
        return 1;
    }
    TDbAccounts accounts;
    try {
        // synclib then answers the structure and record calls from the server session's own database.
        ag_InitGlobal(nullptr, 3, 0);
        accounts.Prepare();
    } catch (const std::exception &e) {
        qCCritical(lcAppServer).noquote() << "cannot start:" << e.what();
        return 1;
    }
    TIniFile &ini = *ag_AppIni();
    int port = 0, timeoutSec = 0, idleSec = 0, silentSec = 0;
    TConnectionLimits limits;
    if (!readSetting(ini, "Connect", "RemotePort", mhwire::DefaultPort, 1, 65535, port) ||
        !readSetting(ini, "LoginMg", "SessionTimeout", DefaultSessionTimeoutSec, 1, 86400, timeoutSec) ||
        !readSetting(ini, "Connect", "IdleTimeout", limits.IdleMs / 1000, 1, 86400, idleSec) ||
        !readSetting(ini, "Connect", "SilentTimeout", limits.SilentMs / 1000, 1, 3600, silentSec) ||
        !readSetting(ini, "Connect", "MaxConnections", limits.MaxConnections, 1, 10000, limits.MaxConnections))
        return 1;
    limits.IdleMs = idleSec * 1000;
    limits.SilentMs = silentSec * 1000;
    TLoginGuard::TLimits loginLimits;
    int windowSec = 0;
    if (!readSetting(ini, "LoginMg", "HashSlots", loginLimits.HashSlots, 1, 64, loginLimits.HashSlots) ||
        !readSetting(ini, "LoginMg", "LoginFailureWindow", int(loginLimits.WindowMs / 1000), 1, 86400, windowSec))
        return 1;
    loginLimits.WindowMs = qint64(windowSec) * 1000;
    TSvcRDM rdm(accounts, qint64(timeoutSec) * 1000, ini.ReadBool("LoginMg", "MultilLogin", true), loginLimits);
    TAppServer server(rdm, limits);
    int ftpPort = 0;
    if (!readSetting(ini, "Ftp", "FtpPort", 21, 1, 65535, ftpPort))
        return 1;
    TFtpStore::TSettings store;
    store.Root = ini.ReadString("Ftp", "FtpPath", mhhome::appHome() + QStringLiteral("/FtpDoc/"));
    store.IdleMs = limits.IdleMs;
    store.SilentMs = limits.SilentMs;
    TFtpStore ftp(store, [&rdm](const QString &key) { return rdm.SessionLive(key); });
    QString ftpError;
    if (!ftp.Start(quint16(ftpPort), ftpError)) {
        qCCritical(lcAppServer).noquote() << "file store: cannot listen on port" << ftpPort << ":" << ftpError;
        return 1;
    }
    if (!server.Listen(quint16(port))) {
        qCCritical(lcAppServer).noquote() << "cannot listen on port" << port << ":" << server.ErrorString();
        return 1;
    }
    return app.exec();
}
