#pragma once

#include <QDomDocument>
#include <QString>
#include <QVariant>

// The three common server functions, answered alike on a database pool and through the application
// server. Held by std::shared_ptr.
class ISynclib
{
public:
    virtual ~ISynclib() = default;

    // Whether the user's server session is still valid.
    virtual bool RefreshUser(const QString &userKey) = 0;
    // The table-structure document of one table; a null document when there is none.
    virtual void CreateTableXml(const QString &tableName, QDomDocument &xml) = 0;
    // Replaces all rows of the table with the rows of the data packet.
    virtual bool SyncRecords(const QString &tableName, const QVariant &data) = 0;
};
