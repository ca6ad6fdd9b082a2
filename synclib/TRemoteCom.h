#pragma once

#include "ISynclib.h"

// The common functions of a network session: methods of the application server, called with the
// session's key on a connection of the session's pool.
class TRemoteCom final : public ISynclib
{
public:
    bool RefreshUser(const QString &userKey) override;
    void CreateTableXml(const QString &tableName, QDomDocument &xml) override;
    bool SyncRecords(const QString &tableName, const QVariant &data) override;
};
