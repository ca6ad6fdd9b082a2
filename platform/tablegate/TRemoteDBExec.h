#pragma once

#include "IDBExec.h"
#include "IReservoir.h"

#include <QMutex>
#include <memory>

// The executor of a network session: every operation is a method of the application server, called with
// the session key on a connection of the application-server pool.
class TRemoteDBExec final : public IDBExec
{
public:
    TRemoteDBExec(std::shared_ptr<IReservoir> pool, const QString &userKey);

    void OpenQuery(const TSqlInfo &sql, QVariant &data) override;
    int ExecSql(const TSqlInfo &sql) override;
    int ExecTransaction(const TSqlInfoList &list) override;
    void SetExecFlag(quint8 flag) override;
    void SetUserKey(const QString &key) override;
    QDateTime GetServerTime() override;

private:
    QString key() const;

    const std::shared_ptr<IReservoir> m_pool;
    mutable QMutex m_mutex;
    QString m_userKey;
};
