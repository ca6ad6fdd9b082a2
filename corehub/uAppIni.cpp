#include "uAppIni.h"

#include "TIniFile.h"
#include "mhAppHome.h"

namespace
{

// Where a client finds the application server and the file store until an administrator sets them.
const QString DefaultServerHost = QStringLiteral("127.0.0.1");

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
    ini.WriteString("LoginMg", "DefIme", QString());
    ini.WriteInteger("Reservoir", "ConnectLifeTime", 5);
    ini.WriteInteger("Reservoir", "MaxCon", 5);
    ini.WriteInteger("Reservoir", "MinCon", 1);
    ini.WriteBool("AppOption", "CloseQuery", true);
    ini.WriteInteger("AppOption", "CloseType", 0);
}

void writeServerDefaults(TIniFile &ini, const QString &appPath)
{
    ini.WriteString("Version", "CopyRight", AppIniStamp);
    ini.WriteInteger("Connect", "RemotePort", 1118);
    ini.WriteBool("Connect", "Intercept", false);
    ini.WriteInteger("Ftp", "FtpPort", 21);
    ini.WriteString("Ftp", "FtpPath", appPath + "FtpDoc/");
    ini.WriteInteger("UdpMsg", "Udp_Svc_Port", 3858);
    ini.WriteString("DataBase", "BackupPath", appPath + "DataBackup/");
    ini.WriteBool("DataBase", "AutoBackup", true);
    ini.WriteString("DataBase", "AutoBackupTime", "23:00:00");
    ini.WriteInteger("DataBase", "BackupHoldDay", 30);
    ini.WriteBool("DataBase", "DbBackupAutoClear", false);
    ini.WriteString("Log", "LogPath", appPath + "Log/");
    ini.WriteBool("Log", "LogAutoClear", false);
    ini.WriteInteger("Log", "LogHoldDay", 30);
    ini.WriteBool("LoginMg", "MultilLogin", true);
    ini.WriteInteger("Reservoir", "ConnectLifeTime", 5);
    ini.WriteInteger("Reservoir", "MaxCon", 5);
    ini.WriteInteger("Reservoir", "MinCon", 1);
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

void WriteDefaultIni(TIniFile &ini, quint8 loginType, const QString &appPath)
{
    if (loginType == 1 || loginType == 2)
        writeClientDefaults(ini, appPath);
    else if (loginType == 3)
        writeServerDefaults(ini, appPath);
}

bool AppIniStampDiffers(const TIniFile &ini)
{
    return ini.ReadString("Version", "CopyRight", QString()) != QLatin1String(AppIniStamp);
}
