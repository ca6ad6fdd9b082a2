#pragma once

#include "IDBExec.h"
#include "IReservoir.h"

#include <memory>

// The executor over a database pool: every call runs on the calling thread's connection of the pool.
class TLocalDBExec final : public IDBExec
{
public:
    explicit TLocalDBExec(std::shared_ptr<IReservoir> pool);

    void OpenQuery(const TSqlInfo &sql, QVariant &data) override;
    int ExecSql(const TSqlInfo &sql) override;
    int ExecTransaction(const TSqlInfoList &list) override;
    void SetExecFlag(quint8 flag) override;
    void SetUserKey(const QString &key) override;
    QDateTime GetServerTime() override;

private:
    static TAdoConnection &connection(const TConnectionLock &lock);
    static QSqlDatabase database(const TConnectionLock &lock);

    std::shared_ptr<IReservoir> m_pool;
};
