#pragma once

#include <QDateTime>
#include <QDomDocument>
#include <QString>

// The current user of the process, owned by corehub (ag_CurrUser); every deliverable reads this one
// definition. Filled only by a successful login.
class TUserInfo
{
public:
    QString ID;
    QString OrgName;
    QDateTime LoginTime;
    QString OrgID;
    QString LoginName;
    // As typed at the successful login; memory only, never written anywhere.
    QString Password;
    QString Name;
    // The application server's session key; empty for a database session.
    QString UserKey;
    quint8 LoginType = 0;
    bool SuperUser = false;
    bool IsMsgItem = false;
    bool IsSMSItem = false;
    QString SMSServer;
    // The user's customer-field settings; a null document when the user has none.
    QDomDocument CustomerField;
    QString LastProductWebVersion;
};
