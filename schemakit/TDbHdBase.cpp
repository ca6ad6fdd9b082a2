#include "TDbHdBase.h"

#include "TDbDialect.h"
#include "mhDataSet.h"
#include "mhOpenDataSet.h"
#include "synclib.h"
#include "tablegate.h"
#include "uDbIdentifier.h"
#include "umhInfo.h"
#include "umhNudInfo.h"

TDbHdBase::TDbHdBase(std::shared_ptr<IReservoir> pool, const QString &userKey, const TDbDialect &dialect)
    : m_pool(std::move(pool)), m_userKey(userKey), m_dialect(dialect)
{
    if (!m_pool)
        throw TMhRegError(1, 2, QStringLiteral("没有连接池"));
    m_pool->SetActive(true);
    // The server's tables of a network session are reached through the application server.
    if (m_pool->GetPoolKind() == pkAppServer)
        dh_GetRemoteDBExec(m_exec, m_pool, m_userKey);
    else if (m_pool->GetPoolKind() == pkDatabase)
        dh_GetLocalDBExec(m_exec, m_pool);
    else
        throw TMhRegError(1, 2, QStringLiteral("连接池类型[%1]没有数据库执行器").arg(m_pool->GetPoolKind()));
}

TDbHdBase::~TDbHdBase() = default;

QString TDbHdBase::QuoteName(const QString &name) const
{
    return m_dialect.QuoteName(name);
}

// 302 is the database refusing a statement: the handler's answer is false and the reason is kept.
// Anything else (no connection) is the caller's.
bool TDbHdBase::Exec(const QString &sql)
{
    try {
        m_exec->ExecSql(TSqlInfo(sql));
        return true;
    } catch (const TMhRegError &e) {
        if (e.Code() != 302)
            throw;
        m_lastError = e.Message();
        return false;
    }
}

bool TDbHdBase::ExecStatements(const TSqlInfoList &list)
{
    try {
        return m_exec->ExecTransaction(list) != 0;
    } catch (const TMhRegError &e) {
        if (e.Code() != 302)
            throw;
        m_lastError = e.Message();
        return false;
    }
}

TClientDataSet TDbHdBase::OpenSql(const QString &sql, const QString &tableName)
{
    if (tableName.isNull())
        return OpenDataSet(*m_exec, sql);
    return OpenDataSet(*m_exec, sql, {{QStringLiteral(":T"), tableName}});
}

void TDbHdBase::GetDbExec(std::shared_ptr<IDBExec> &exec)
{
    exec = m_exec;
}

// The document comes from the session's database (through the application server in a network session),
// which is what the structure run reads the server's tables with.
void TDbHdBase::GetTableXml(const QString &tableName, QDomDocument &xml)
{
    cf_CreateDBTBxml(xml, tableName);
}

bool TDbHdBase::FieldExists(const QString &tableName, const QString &fieldName)
{
    const TClientDataSet ds =
        OpenSql(QStringLiteral("Select * from %1 where 1 = -1").arg(QuoteName(tableName)));
    return ds.FieldIndex(fieldName) >= 0;
}

bool TDbHdBase::DropColumn(const QString &tableName, const QString &fieldName)
{
    return Exec(
        QStringLiteral("Alter Table %1 DROP COLUMN %2").arg(QuoteName(tableName), QuoteName(fieldName)));
}

bool TDbHdBase::AddColumn(const TDTFieldInfoBase &field)
{
    const QString column = ColumnSql(field);
    return Exec(
        QStringLiteral("Alter Table %1 ADD %2").arg(QuoteName(field.TableName), QuoteName(field.FieldName)) +
        column);
}

QDomDocument TDbHdBase::CurrentTableXml(const QString &tableName) const
{
    return m_dialect.WriteTableXml(*m_exec, tableName);
}

bool TDbHdBase::AddIndex(const QString &tableName, const QStringList &fields, bool unique)
{
    QStringList quoted;
    for (const QString &f : fields)
        quoted.append(QuoteName(f));
    // SQLite's index names are one name space for the whole file, and an index may lead with the field
    // of one it replaces; a name too long for an identifier falls back on a hash of the table and fields.
    QString name = tableName + QStringLiteral("_ix_") + fields.join(u'_');
    if (name.size() > 64)
        name = QStringLiteral("ix_%1").arg(qHash((tableName + u':' + fields.join(u',')).toLower()), 16, 16,
                                           QLatin1Char('0'));
    return Exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                    .arg(unique ? QStringLiteral("UNIQUE ") : QString(), QuoteName(name),
                         QuoteName(tableName), quoted.join(u',')));
}

bool TDbHdBase::DropIndex(const QString &tableName, const QString &indexName)
{
    return Exec(DropIndexSql(tableName, indexName));
}

bool TDbHdBase::EnsureStatistics(const QString &)
{
    return true;
}

QString NotNullDefaultSql(const TDTFieldInfoBase &field)
{
    if (field.NotNull == 0)
        return QString();
    QString sql = QStringLiteral(" NOT NULL ");
    const QVariant &v = field.DefaultValue;
    if (!v.isValid())
        sql += QStringLiteral(" DEFAULT ''");
    else if (!v.isNull())
        sql += QStringLiteral(" DEFAULT ") + QuotedStr(v.toString());
    return sql;
}
