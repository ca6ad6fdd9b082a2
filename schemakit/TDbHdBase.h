#pragma once

#include "IDBExec.h"
#include "IDbHd.h"
#include "IReservoir.h"
#include "mhExport.h"

#include <QVariant>

class TClientDataSet;
class TDbDialect;
class TSqlInfoList;

// What both dialects' handlers share: the pool made for the handler, the session key copied at creation
// and the executor over the pool. Names are checked and quoted by the dialect, values are bound.
class MH_EXPORT TDbHdBase : public IDbHd
{
public:
    // The pool is made active; the executor follows its kind.
    TDbHdBase(std::shared_ptr<IReservoir> pool, const QString &userKey, const TDbDialect &dialect);
    ~TDbHdBase() override;

    // The name checked and in the dialect's identifier quotes.
    QString QuoteName(const QString &name) const;
    // Type text of a column that is added or changed, with NOT NULL and its default when the field is
    // not null (an unassigned default is the empty text, a null one writes none).
    virtual QString ColumnSql(const TDTFieldInfoBase &field) const = 0;

    // The statements that create the described table, in order; one transaction runs them whole.
    virtual void CreateTableSql(const QDomDocument &xml, TSqlInfoList &list) const = 0;
    virtual QString DropTableSql(const QString &tableName) const = 0;
    virtual QString DropIndexSql(const QString &tableName, const QString &indexName) const = 0;
    // Runs the statements as one transaction: false when the database refuses one of them, and then
    // nothing of the list remains.
    bool ExecStatements(const TSqlInfoList &list);
    // Why the database refused the last statement or list that gave false.
    const QString &LastError() const { return m_lastError; }
    // The rows of a select, as a dataset.
    TClientDataSet OpenSql(const QString &sql, const QString &tableName = QString());

    void GetDbExec(std::shared_ptr<IDBExec> &exec) override;
    void GetTableXml(const QString &tableName, QDomDocument &xml) override;
    bool FieldExists(const QString &tableName, const QString &fieldName) override;
    bool DropColumn(const QString &tableName, const QString &fieldName) override;
    bool AddColumn(const TDTFieldInfoBase &field) override;
    // The structure of a table as the database has it now (read without the session).
    QDomDocument CurrentTableXml(const QString &tableName) const;
    // An index over Fields of a table that exists, named after the table and its fields.
    bool AddIndex(const QString &tableName, const QStringList &fields, bool unique);
    bool DropIndex(const QString &tableName, const QString &indexName);
    // Gives the query planner statistics of a table that has enough rows to need them and has none yet.
    // True when none were needed or they are written; false with LastError when the database refused.
    // A server keeps its own statistics: nothing to do there.
    virtual bool EnsureStatistics(const QString &tableName);

protected:
    const TDbDialect &Dialect() const { return m_dialect; }
    bool Exec(const QString &sql);
    IDBExec &Executor() const { return *m_exec; }

private:
    std::shared_ptr<IReservoir> m_pool;
    QString m_userKey;
    std::shared_ptr<IDBExec> m_exec;
    const TDbDialect &m_dialect;
    QString m_lastError;
};

// The " NOT NULL " and default tail of a column that is added or changed.
QString NotNullDefaultSql(const TDTFieldInfoBase &field);
