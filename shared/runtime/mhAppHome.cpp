/*
 * Works out the writable home folder and the program folder that other paths are built on.
 */
#include "mhAppHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace mhhome
{

static QString &programDirOverride()
{
    static QString dir;
    return dir;
}

QString appHome()
{
    // Read again on each call, so a changed MH_HOME takes effect at once.
    QString home = QString::fromLocal8Bit(qgetenv("MH_HOME"));
    if (home.isEmpty())
        home = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(home);
    return QDir::cleanPath(home);
}

QString homePath(const QString &relative)
{
    QString rel = relative;
    rel.replace('\\', '/');
    return QDir::cleanPath(appHome() + "/" + rel);
}

QString programDir()
{
    if (!programDirOverride().isEmpty())
        return programDirOverride();
    return QCoreApplication::applicationDirPath();
}

void setProgramDir(const QString &dir)
{
    // An empty folder takes the override away again.
    programDirOverride() = dir;
}

} // namespace mhhome
