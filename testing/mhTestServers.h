#pragma once

#include <QSqlDatabase>
#include <QString>

// Access to the servers the harness started for this test run (see harness/servers.sh).
namespace mhtest
{

struct ServerInfo {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString extra; // FTP root folder or SMTP spool folder
};

// Reads <harness>/<server>.env. Returns false when the server is not running; under CI=true that
// is a failure the caller must not hide, so use the MHTEST_REQUIRE_SERVER macro.
bool serverInfo(const QString &server, ServerInfo &info);
bool underCi();

// Creates (or empties) a database on the harness's MariaDB and returns its name.
QString freshMariaDatabase(const QString &name);
// Points the server side's settings (mhSvc.ini in the application home) at that database of the harness's
// MariaDB.
void writeServerIni(const ServerInfo &maria, const QString &database);
// Ends a session of the harness's MariaDB, the way an idle timeout or a server restart ends it, and waits
// until the server has let it go; false when that could not be done.
bool killMariaSession(qint64 connectionId);

// Folder of the programs and libraries under test.
QString binDir();

} // namespace mhtest

#define MHTEST_REQUIRE_SERVER(server, info)                                                                  \
    do {                                                                                                     \
        if (!mhtest::serverInfo(QStringLiteral(server), info)) {                                             \
            if (mhtest::underCi())                                                                           \
                FAIL() << "test server " server " is not running";                                           \
            GTEST_SKIP() << "test server " server " is not running";                                         \
        }                                                                                                    \
    } while (0)
