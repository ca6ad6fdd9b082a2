#pragma once

#include "ICpHandler.h"

#include <QString>
#include <QVariant>
#include <memory>

class TFilters;
class TJoinOnExpressList;

// The clause builders with the MySQL texts; the dialects below change only quoting, join nesting, the
// columns of an update and the final assembly. Conditions come from the filter model's operator table.
class TCpHandlerBase : public ICpHandler
{
public:
    void BuildSelFields(TSelFields &selectFields, TCpInfo &info) override;
    void BuildOrderBy(TOrderBys &orderBys, TCpInfo &info) override;
    void BuildWhere(TFilterBase &description, TCpInfo &info) override;
    void BuildJoins(TJoinFilterList &joinFilters, TCpInfo &info) override;
    void BuildInsertValues(const TParameList &values, TCpInfo &info) override;
    void BuildUpdateSet(const TParameList &values, TCpInfo &info) override;
    // The base has no select assembly: both give null.
    std::unique_ptr<TSqlInfo> BuildSelectSql(TCpInfo &info, const TPagePart &page) override;
    std::unique_ptr<TSqlInfo> BuildGroupSql(TCpInfo &info, const TPagePart &page) override;
    void BuildGroupBy(const QString &table, const QStringList &groupFields, TCpInfo &info) override;
    void BuildSeek(const TOrderBys &orderBys, const QVariantMap &rowValues, TCpInfo &info) override;
    // " ON DUPLICATE KEY UPDATE ..."
    QString UpsertTail(const QStringList &keyFields, const QString &assignments) const override;
    void BuildFilterStr(const QString &alias, TFilterItemBase &item, QString &text, TCpInfo &info) override;

protected:
    virtual QString QuoteName(const QString &name) const;
    virtual void AppendJoin(TCpInfo &info, const QString &joinText) const;
    // The column an update assignment sets: table.column.
    virtual QString UpdateColumn(const QString &table, const QString &column) const;

    // The select and the grouped count up to their order clause.
    static QString SelectText(const TCpInfo &info);
    static QString GroupText(const TCpInfo &info);
    // A new statement with the work record's parameters, taken from Info, which is done with.
    static std::unique_ptr<TSqlInfo> Statement(const QString &sql, TCpInfo &info);
    // The select with its page part Limit; from DeepPageOffset rows before the page on, an ordered select
    // of one table finds the page's IDs first and joins them to their rows.
    QString PagedSelectText(const TCpInfo &info, const TPagePart &page, const QString &limit) const;
    static constexpr qint64 DeepPageOffset = 1000;

private:
    QString SelFieldsText(TSelFields &selectFields);
    QString FiltersText(TFilters &filters, TCpInfo &info);
    QString ConditionText(const QString &alias, const TFilterItemBase &item, TCpInfo &info);
    QString InListArg(const TFilterItemBase &item, TCpInfo &info);
    static QString AddValueParam(const QVariant &value, TCpInfo &info);
    QString JoinClause(const QString &mainTable, const QString &mKey, const QString &joinTable,
                       const QString &alias, const QString &fsKey, quint8 joinType,
                       const TJoinOnExpressList &onExpressions) const;
};

// MySQL/MariaDB: " Limit " offset "," rows.
class TMySqlHd : public TCpHandlerBase
{
public:
    std::unique_ptr<TSqlInfo> BuildSelectSql(TCpInfo &info, const TPagePart &page) override;
    std::unique_ptr<TSqlInfo> BuildGroupSql(TCpInfo &info, const TPagePart &page) override;
};

// The stand-alone database, an SQLite file: bracketed names, nested joins, " Limit " rows " Offset "
// offset, and update assignments without the table prefix (which SQLite refuses). The conditions keep
// the MySQL texts; the pool registers the MySQL date functions on every SQLite connection.
class TAccessHd : public TCpHandlerBase
{
public:
    std::unique_ptr<TSqlInfo> BuildSelectSql(TCpInfo &info, const TPagePart &page) override;
    std::unique_ptr<TSqlInfo> BuildGroupSql(TCpInfo &info, const TPagePart &page) override;

    // " ON CONFLICT (keys) DO UPDATE SET ..."
    QString UpsertTail(const QStringList &keyFields, const QString &assignments) const override;

protected:
    QString QuoteName(const QString &name) const override;
    void AppendJoin(TCpInfo &info, const QString &joinText) const override;
    QString UpdateColumn(const QString &table, const QString &column) const override;
};

// MS SQL keeps every base text and has no select assembly.
class TMsSqlHd : public TCpHandlerBase
{
};

// The dialect object of the session's database; raises "没有对应的Sql编译器" for none.
std::shared_ptr<ICpHandler> CreateCpHandler();
