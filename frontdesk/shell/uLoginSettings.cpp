/*
 * Moves the connection settings and the remembered login between plain structs and the client ini.
 * Loading and saving share section and key names, so a key renamed on one side must be renamed on
 * the other.
 */
#include "uLoginSettings.h"

#include "TIniFile.h"
#include "corehub.h"
#include "mhAppHome.h"

#include <QFileInfo>

QString ClientIniPath()
{
    return mhhome::homePath(QStringLiteral("mhClient.ini"));
}

// The file is created before TIniFile opens it, so a first start already reads the written
// defaults. A key that is absent gives an empty string or 0.
TConnectSettings LoadConnectSettings(quint8 connectType)
{
    if (!QFileInfo::exists(ClientIniPath()))
        ag_CreateIniFile(connectType);
    const TIniFile ini(ClientIniPath());
    TConnectSettings s;
    s.RemoteHost = ini.ReadString("Connect", "RemoteHost", QString());
    s.RemoteHost1 = ini.ReadString("Connect", "RemoteHost1", QString());
    s.RemoteHost2 = ini.ReadString("Connect", "RemoteHost2", QString());
    s.RemotePort = ini.ReadInteger("Connect", "RemotePort", 0);
    s.FtpPort = ini.ReadInteger("Ftp", "FtpPort", 0);
    s.UdpPort = ini.ReadInteger("UdpMsg", "Udp_Svc_Port", 0);
    s.RmPageRowCount = ini.ReadInteger("DataBase", "RmPageRowCount", 0);
    return s;
}

void SaveConnectSettings(const TConnectSettings &s)
{
    TIniFile ini(ClientIniPath());
    ini.WriteString("Connect", "RemoteHost", s.RemoteHost);
    ini.WriteString("Connect", "RemoteHost1", s.RemoteHost1);
    ini.WriteString("Connect", "RemoteHost2", s.RemoteHost2);
    // The FTP host has no field of its own and is overwritten with RemoteHost on each save.
    ini.WriteString("Ftp", "FtpHost", s.RemoteHost);
    ini.WriteInteger("Connect", "RemotePort", s.RemotePort);
    ini.WriteInteger("Ftp", "FtpPort", s.FtpPort);
    ini.WriteInteger("UdpMsg", "Udp_Svc_Port", s.UdpPort);
    ini.WriteInteger("DataBase", "RmPageRowCount", s.RmPageRowCount);
}

// When the save flag is off the other keys are not read, so the caller gets an empty name, type
// index 1 and Hide false.
TSavedLogin ReadSavedLogin(const TIniFile &ini)
{
    TSavedLogin login;
    login.Save = ini.ReadBool("LoginMg", "SaveLoginInfo", false);
    if (login.Save) {
        login.LoginName = ini.ReadString("LoginMg", "LoginName", QString());
        login.LoginType = ini.ReadInteger("LoginMg", "LoginType", 1);
        login.Hide = ini.ReadBool("LoginMg", "LoginHide", false);
    }
    return login;
}

void WriteSavedLogin(TIniFile &ini, const TSavedLogin &login)
{
    // Writing a default struct, rather than skipping the write, wipes a name remembered earlier.
    const TSavedLogin written = login.Save ? login : TSavedLogin();
    ini.WriteBool("LoginMg", "SaveLoginInfo", written.Save);
    ini.WriteString("LoginMg", "LoginName", written.LoginName);
    ini.WriteInteger("LoginMg", "LoginType", written.LoginType);
    ini.WriteBool("LoginMg", "LoginHide", written.Hide);
}
