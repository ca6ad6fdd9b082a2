#pragma once

// The session's executor, except that inserts, updates and deletes naming one table write nothing and match
// no row, as on a database that ignores them; registered over the session for one scope.

#include "IDBExec.h"
#include "tstSessionOverlay.h"
#include "umhInfo.h"

#include <memory>

class TUnwrittenTableExec : public IDBExec
{
public:
    TUnwrittenTableExec(std::shared_ptr<IDBExec> under, const QString &table)
        : m_under(std::move(under)), m_table(table)
    {
    }

    void OpenQuery(const TSqlInfo &sql, QVariant &data) override { m_under->OpenQuery(sql, data); }
    int ExecSql(const TSqlInfo &sql) override
    {
        return sql.GetSql().contains(m_table, Qt::CaseInsensitive) ? 0 : m_under->ExecSql(sql);
    }
    int ExecTransaction(const TSqlInfoList &list) override { return m_under->ExecTransaction(list); }
    void SetExecFlag(quint8 flag) override { m_under->SetExecFlag(flag); }
    void SetUserKey(const QString &key) override { m_under->SetUserKey(key); }
    QDateTime GetServerTime() override { return m_under->GetServerTime(); }

private:
    std::shared_ptr<IDBExec> m_under;
    QString m_table;
};

// While it lives, writes of Table through the session's executor store nothing.
class TUnwrittenTableScope
{
public:
    explicit TUnwrittenTableScope(const QString &table)
    {
        m_scope.Overlay->Exec =
            std::make_shared<TUnwrittenTableExec>(m_scope.Overlay->Under()->DbExec(), table);
    }

private:
    TOverlayScope m_scope;
};
