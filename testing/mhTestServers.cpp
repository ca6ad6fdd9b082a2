/*
 * Connects tests to the servers described by the harness's .env files and manages databases and
 * sessions on its MariaDB. serverInfo parses such a file, and withMariaAdmin uses the result to
 * open a short-lived connection on which freshMariaDatabase and killMariaSession run their
 * statements. Those two report through a captured variable, because withMariaAdmin itself tells
 * only whether the server was reached.
 */
#include "mhTestServers.h"

#include "TIniFile.h"
#include "mhAppHome.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>
#include <QUuid>
#include <functional>

namespace mhtest
{

static QString harnessDir()
{
    // The environment variable wins over the folder compiled in.
    const QByteArray env = qgetenv("MH_HARNESS_DIR");
    return env.isEmpty() ? QStringLiteral(MH_TEST_HARNESS_DIR) : QString::fromLocal8Bit(env);
}

QString binDir()
{
    const QByteArray env = qgetenv("MH_BIN_DIR");
    return env.isEmpty() ? QStringLiteral(MH_TEST_BIN_DIR) : QString::fromLocal8Bit(env);
}

bool underCi()
{
    return qgetenv("CI") == "true";
}

bool serverInfo(const QString &server, ServerInfo &info)
{
    QFile f(harnessDir() + "/" + server + ".env");
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Cuts at the first "=", so a value may contain more of them: "X_PASSWORD=a=b" gives
        // "a=b". Lines without one are skipped.
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (key.endsWith("_HOST"))
            info.host = value;
        else if (key.endsWith("_PORT"))
            info.port = value.toInt();
        else if (key.endsWith("_USER"))
            info.user = value;
        else if (key.endsWith("_PASSWORD"))
            info.password = value;
        else
            info.extra = value;
    }
    // A missing or non-numeric port leaves 0, which counts as not running.
    return info.port > 0;
}

// Runs the work on a fresh administrator connection to the harness's MariaDB; false when it cannot be
// reached.
static bool withMariaAdmin(const std::function<void(QSqlQuery &)> &work)
{
    ServerInfo info;
    if (!serverInfo("mariadb", info))
        return false;
    // A unique name keeps this connection from replacing another one registered with Qt.
    const QString conn = "mhtest-admin-" + QUuid::createUuid().toString(QUuid::Id128);
    bool reached = false;
    {
        // The database handle and the query live in this inner block because both must be gone
        // before removeDatabase, which otherwise warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", conn);
        db.setHostName(info.host);
        db.setPort(info.port);
        db.setUserName(info.user);
        db.setPassword(info.password);
        if (db.open()) {
            reached = true;
            QSqlQuery q(db);
            work(q);
        } else {
            qWarning("cannot reach test MariaDB: %s", qPrintable(db.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return reached;
}

void writeServerIni(const ServerInfo &maria, const QString &database)
{
    TIniFile ini(mhhome::homePath("mhSvc.ini"));
    ini.WriteString("DataBase", "DbHost", maria.host);
    ini.WriteInteger("DataBase", "DbPort", maria.port);
    ini.WriteString("DataBase", "DbUser", maria.user);
    ini.WriteString("DataBase", "DbPassword", maria.password);
    ini.WriteString("DataBase", "DbName", database);
}

QString freshMariaDatabase(const QString &name)
{
    QString result;
    withMariaAdmin([&](QSqlQuery &q) {
        // The drop makes leftovers from an earlier run vanish; the name is returned only if both
        // statements succeed, otherwise the result stays empty.
        if (q.exec("DROP DATABASE IF EXISTS `" + name + "`") &&
            q.exec("CREATE DATABASE `" + name + "` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"))
            result = name;
        else
            qWarning("cannot create test database %s: %s", qPrintable(name),
                     qPrintable(q.lastError().text()));
    });
    return result;
}

bool killMariaSession(qint64 connectionId)
{
    bool done = false;
    withMariaAdmin([&](QSqlQuery &q) {
        done = q.exec("KILL " + QString::number(connectionId));
        // KILL can return before the session has ended, so the process list is polled until the id
        // disappears: at most 100 rounds with 20 ms pauses, about two seconds plus query time. A
        // failing query ends the wait too.
        for (int i = 0; done && i < 100; ++i) {
            if (!q.exec("select count(*) from information_schema.PROCESSLIST where ID = " +
                        QString::number(connectionId)) ||
                !q.next() || q.value(0).toInt() == 0)
                break;
            QThread::msleep(20);
        }
    });
    return done;
}

} // namespace mhtest
