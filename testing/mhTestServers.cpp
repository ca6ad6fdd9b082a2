#include "mhTestServers.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QUuid>

namespace mhtest {

static QString harnessDir()
{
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
    return info.port > 0;
}

QString freshMariaDatabase(const QString &name)
{
    ServerInfo info;
    if (!serverInfo("mariadb", info))
        return {};
    const QString conn = "mhtest-admin-" + QUuid::createUuid().toString(QUuid::Id128);
    QString result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", conn);
        db.setHostName(info.host);
        db.setPort(info.port);
        db.setUserName(info.user);
        db.setPassword(info.password);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec("DROP DATABASE IF EXISTS `" + name + "`")
                && q.exec("CREATE DATABASE `" + name + "` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"))
                result = name;
            else
                qWarning("cannot create test database %s: %s", qPrintable(name),
                         qPrintable(q.lastError().text()));
        } else {
            qWarning("cannot reach test MariaDB: %s", qPrintable(db.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return result;
}

} // namespace mhtest
