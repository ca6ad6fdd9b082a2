#pragma once

#include <QString>

class TIniFile;

// The client ini beside the program.
QString ClientIniPath();

// The connection settings of the login dialog's settings panel.
struct TConnectSettings {
    QString RemoteHost;
    QString RemoteHost1;
    QString RemoteHost2;
    int RemotePort = 0;
    int FtpPort = 0;
    int UdpPort = 0;
    int RmPageRowCount = 0;
};

// Reads the panel's keys; a missing ini is first written with the defaults of that login type.
TConnectSettings LoadConnectSettings(quint8 connectType);
// Writes the panel's keys; the file store is on the application server's host.
void SaveConnectSettings(const TConnectSettings &settings);

// The remembered login. LoginType is the item index of the login-type box, not a login type.
struct TSavedLogin {
    bool Save = false;
    QString LoginName;
    int LoginType = 1;
    bool Hide = false;
};

// What the dialog shows at start: the login itself only when it is remembered.
TSavedLogin ReadSavedLogin(const TIniFile &ini);
// After a successful login: the login when it is to be remembered, else the forgotten values.
void WriteSavedLogin(TIniFile &ini, const TSavedLogin &login);
