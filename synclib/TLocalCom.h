#pragma once

#include "TSynclibBase.h"

// The common functions on the database of the session's own pool (the stand-alone file, or the server
// side's database), each call on a connection of that pool.
class TLocalCom final : public TSynclibBase
{
public:
    void CreateTableXml(const QString &tableName, QDomDocument &xml) override;
    bool SyncRecords(const QString &tableName, const QVariant &data) override;
};
