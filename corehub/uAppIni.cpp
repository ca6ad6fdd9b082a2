/*
 * Supplies the ini settings of each login type: the file name, the full set of defaults and the
 * test of the version stamp. A start that finds another stamp calls WriteMissingDefaults, which
 * rewrites a client's ini completely but only fills the gaps in a server's. The server's defaults
 * are therefore kept as one list passed to a callback, so that the unconditional and the filling
 * writer cannot drift apart.
 */
#include "uAppIni.h"

#include "TIniFile.h"
#include "mhAppHome.h"

#include <functional>

namespace
{

// Where a client finds the application server and the file store until an administrator sets them.
const QString DefaultServerHost = QStringLiteral("127.0.0.1");

// Overwrites whatever the keys held before, for both client login types. Paths are joined by plain
// appending, so appPath has to end with a separator.
void writeClientDefaults(TIniFile &ini, const QString &appPath)
{
    ini.WriteString("Version", "CopyRight", AppIniStamp);
    ini.WriteInteger("Style", "LookAndFeel", 3);
    ini.WriteString("Connect", "RemoteHost", DefaultServerHost);
    ini.WriteInteger("Connect", "RemotePort", 1118);
    ini.WriteBool("Connect", "Intercept", false);
    ini.WriteString("Ftp", "FtpHost", DefaultServerHost);
    ini.WriteInteger("Ftp", "FtpPort", 21);
    ini.WriteInteger("UdpMsg", "Udp_Svc_Port", 3858);
    ini.WriteString("Doc", "LocalDocDir", appPath + "LocalDoc/");
    ini.WriteInteger("DataBase", "RmPageRowCount", 50);
    ini.WriteInteger("DataBase", "LcPageRowCount", 80);
    ini.WriteBool("LoginMg", "SaveLoginInfo", true);
    ini.WriteString("LoginMg", "LoginName", "Admin");
    ini.WriteInteger("LoginMg", "LoginType", 1);
    ini.WriteBool("LoginMg", "LoginHide", false);
    // An empty text, so the key exists in the file although nothing is chosen.
    ini.WriteString("LoginMg", "DefIme", QString());
    ini.WriteInteger("Reservoir", "ConnectLifeTime", 5);
    ini.WriteInteger("Reservoir", "MaxCon", 5);
    ini.WriteInteger("Reservoir", "MinCon", 1);
    ini.WriteBool("AppOption", "CloseQuery", true);
    ini.WriteInteger("AppOption", "CloseType", 0);
}

// The server's defaults, in order, handed to Put as texts (Booleans 1/0).
void serverDefaults(const std::function<void(const char *, const char *, const QString &)> &put,
                    const QString &appPath)
{
    put("Version", "CopyRight", AppIniStamp);
    put("Connect", "RemotePort", "1118");
    put("Connect", "Intercept", "0");
    put("Ftp", "FtpPort", "21");
    put("Ftp", "FtpPath", appPath + "FtpDoc/");
    put("UdpMsg", "Udp_Svc_Port", "3858");
    put("DataBase", "BackupPath", appPath + "DataBackup/");
    put("DataBase", "AutoBackup", "1");
    put("DataBase", "AutoBackupTime", "23:00:00");
    put("DataBase", "BackupHoldDay", "30");
    put("DataBase", "DbBackupAutoClear", "0");
    put("DataBase", "RmPageRowCount", "50");
    put("Log", "LogPath", appPath + "Log/");
    put("Log", "LogAutoClear", "0");
    put("Log", "LogHoldDay", "30");
    put("LoginMg", "MultilLogin", "1");
    put("Reservoir", "ConnectLifeTime", "5");
    put("Reservoir", "MaxCon", "5");
    put("Reservoir", "MinCon", "1");
}

// Writes the list without looking at existing values; WriteMissingDefaults passes the same list a
// callback that looks first.
void writeServerDefaults(TIniFile &ini, const QString &appPath)
{
    serverDefaults([&](const char *section, const char *key, const QString &value) {
        ini.WriteString(section, key, value);
    }, appPath);
}

} // namespace

QString AppIniFileName(quint8 loginType)
{
    switch (loginType) {
    case 1:
    case 2:
        return mhhome::homePath("mhClient.ini");
    case 3:
        return mhhome::homePath("mhSvc.ini");
    default:
        return QString();
    }
}

// Login types other than 1, 2 and 3 have no ini, so nothing is written for them.
void WriteDefaultIni(TIniFile &ini, quint8 loginType, const QString &appPath)
{
    if (loginType == 1 || loginType == 2)
        writeClientDefaults(ini, appPath);
    else if (loginType == 3)
        writeServerDefaults(ini, appPath);
}

void WriteMissingDefaults(TIniFile &ini, quint8 loginType, const QString &appPath)
{
    // A client keeps none of its values here: a changed RemoteHost goes back to the default as
    // well.
    if (loginType != 3) {
        WriteDefaultIni(ini, loginType, appPath);
        return;
    }
    // A text nobody would type as a setting, so a key that is missing can be told from one
    // deliberately left empty.
    static const QString absent = QStringLiteral("\x01");
    serverDefaults([&](const char *section, const char *key, const QString &value) {
        // The stamp is written even when present, or the old one would stay and every start would
        // come here again. Other keys are written only when absent: a RemotePort of 2000 stays,
        // while a missing MaxCon becomes 5.
        if (qstrcmp(section, "Version") == 0 || ini.ReadString(section, key, absent) == absent)
            ini.WriteString(section, key, value);
    }, appPath);
}

// A missing stamp reads as an empty text and so counts as different.
bool AppIniStampDiffers(const TIniFile &ini)
{
    return ini.ReadString("Version", "CopyRight", QString()) != QLatin1String(AppIniStamp);
}
