#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class TFilterBase;
class TFilterItemBase;
class TJoinFilterList;
class TOrderBys;
class TParameList;
class TSelFields;
class TSqlInfo;
struct TCpInfo;

// The rows a paged statement reads: Count rows after the First ones; Count 0 or less: every row.
struct TPagePart {
    qint64 First = 0;
    int Count = 0;
};

// The clause builders of one SQL dialect. Each builder fills its clause of the work record and writes
// into the description it is given (aliases, captions); statements come out of BuildSelectSql and
// BuildGroupSql, or are assembled by the compilers from the clauses.
class ICpHandler
{
public:
    virtual ~ICpHandler() = default;

    virtual void BuildSelFields(TSelFields &selectFields, TCpInfo &info) = 0;
    virtual void BuildOrderBy(TOrderBys &orderBys, TCpInfo &info) = 0;
    virtual void BuildWhere(TFilterBase &description, TCpInfo &info) = 0;
    virtual void BuildJoins(TJoinFilterList &joinFilters, TCpInfo &info) = 0;
    virtual void BuildInsertValues(const TParameList &values, TCpInfo &info) = 0;
    virtual void BuildUpdateSet(const TParameList &values, TCpInfo &info) = 0;
    // The paged select, or null when the dialect has none.
    virtual std::unique_ptr<TSqlInfo> BuildSelectSql(TCpInfo &info, const TPagePart &page) = 0;
    virtual std::unique_ptr<TSqlInfo> BuildGroupSql(TCpInfo &info, const TPagePart &page) = 0;
    virtual void BuildGroupBy(const QString &table, const QStringList &groupFields, TCpInfo &info) = 0;
    // Narrows the where clause to the rows after the row whose values RowValues are (lower-case column names)
    // in the order OrderBys, which must end in Serial; also to none once that row no longer holds them.
    virtual void BuildSeek(const TOrderBys &orderBys, const QVariantMap &rowValues, TCpInfo &info) = 0;
    // What follows an insert so that a row already holding the key values gets Assignments instead
    // ("col = expr, ..." as the update's set clause writes them).
    virtual QString UpsertTail(const QStringList &keyFields, const QString &assignments) const = 0;
    // The condition of one item without its SubFilters; kind 11 gives an empty text, unknown kinds leave
    // Text as it was.
    virtual void BuildFilterStr(const QString &alias, TFilterItemBase &item, QString &text,
                                TCpInfo &info) = 0;
};
