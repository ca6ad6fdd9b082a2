#include "uQuerysmith.h"

#include "uCpHandler.h"
#include "uInfo.h"
#include "uSession.h"
#include "uSqlNames.h"
#include "umhFilter.h"
#include "umhNudInfo.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcQuerysmith, "mh.querysmith", QtWarningMsg)

using qsnames::RequireName;

namespace
{

// Only the text: parameter values stay out of the log.
std::unique_ptr<TSqlInfo> logged(std::unique_ptr<TSqlInfo> statement)
{
    qCDebug(lcQuerysmith).noquote() << "compiled:" << statement->GetSql();
    return statement;
}

// The statement takes the parameters of Info, which is done with.
std::unique_ptr<TSqlInfo> statementOf(const QString &sql, TCpInfo &info)
{
    auto statement = std::make_unique<TSqlInfo>(sql);
    statement->GetParams()->TakeFrom(info.Params);
    return logged(std::move(statement));
}

// The rows of the description's page: its row range when it has one, else its page of the session's
// page size. An index below 1 but -1 (a filter no pager has set) is the first page.
TPagePart pagePart(const TFilterBase &filter)
{
    if (filter.RowRangeCount() > 0)
        return {filter.RowRangeFirst(), filter.RowRangeCount()};
    const int rows = qssession::PgRowCount();
    if (filter.PageIndex() == -1 || rows <= 0)
        return {};
    return {qint64(rows) * (qMax(filter.PageIndex(), 1) - 1), rows};
}

[[noreturn]] void noCompiler()
{
    throw TMhRegError(1, 2, QStringLiteral("没有对应的Sql编译器"));
}

// A join cannot be part of these statements; dropping it would touch rows the description excludes.
void refuseJoins(const TNudInfoBase &description, const char *statement)
{
    if (description.Where().JoinFilters().Count() > 0)
        throw TMhRegError(904, 2,
                          QString::fromUtf8(statement) + "[" + description.TableName() + "]不能带关联表条件");
}

} // namespace

TCompileBase::TCompileBase() : m_handler(CreateCpHandler())
{
}

std::unique_ptr<TSqlInfo> TselectCp::Compile(TFilterBase &filter)
{
    const QString &table = RequireName(filter.DBTableName(), false);
    TCpInfo info(table);
    info.SelectKeyword = QStringLiteral(" SELECT ");
    info.FieldList = " " + table + ".* ";
    info.FromKeyword = QStringLiteral(" FROM ");
    info.FromTable = table;
    if (filter.SelectFields().Count() > 0)
        m_handler->BuildSelFields(filter.SelectFields(), info);
    if (filter.OrderBys().Count() > 0 && !filter.SelectFields().HasAggregates())
        m_handler->BuildOrderBy(filter.OrderBys(), info);
    if (filter.Filters().Count() > 0)
        m_handler->BuildWhere(filter, info);
    if (filter.JoinFilters().Count() > 0)
        m_handler->BuildJoins(filter.JoinFilters(), info);
    if (!filter.SeekAfter().isEmpty()) {
        for (int i = 0; i < filter.JoinFilters().Count(); ++i) {
            if (filter.JoinFilters().GetItem(i)->OrderBys().Count() > 0)
                throw TMhRegError(904, 2, QStringLiteral("续页查询不能按关联表排序"));
        }
        m_handler->BuildSeek(filter.OrderBys(), filter.SeekAfter(), info);
    }
    auto statement = m_handler->BuildSelectSql(info, pagePart(filter));
    if (!statement)
        noCompiler();
    return logged(std::move(statement));
}

std::unique_ptr<TSqlInfo> TRcGroupCP::Compile(TRcGroupFilter &filter)
{
    const QString &table = RequireName(filter.DBTableName(), false);
    TCpInfo info(table);
    info.SelectKeyword = QStringLiteral(" SELECT ");
    info.FromKeyword = QStringLiteral(" FROM ");
    info.FromTable = table;
    if (filter.SelectFields().Count() == 0) {
        for (const QString &field : filter.GroupFields())
            filter.SelectFields().Add(field, QString(), 0);
    }
    if (filter.SelectFields().Count() > 0)
        m_handler->BuildSelFields(filter.SelectFields(), info);
    // The rows are counted, which an index serving the conditions answers alone; a right join brings rows
    // without a record of the table, which count as none.
    bool rightJoin = false;
    for (int i = 0; i < filter.JoinFilters().Count(); ++i)
        rightJoin = rightJoin || filter.JoinFilters().GetItem(i)->JoinType() == 2;
    info.FieldList = (rightJoin ? " Count(" + table + ".ID)" : QStringLiteral(" Count(*)")) + " AS aCount," +
                     info.FieldList;
    if (filter.Filters().Count() > 0)
        m_handler->BuildWhere(filter, info);
    // The order of the main table goes first, so that the joins' order items are appended to it rather
    // than replaced by it.
    if (filter.OrderBys().Count() > 0)
        m_handler->BuildOrderBy(filter.OrderBys(), info);
    if (filter.JoinFilters().Count() > 0)
        m_handler->BuildJoins(filter.JoinFilters(), info);
    if (!filter.GroupFields().isEmpty())
        m_handler->BuildGroupBy(table, filter.GroupFields(), info);
    auto statement = m_handler->BuildGroupSql(info, pagePart(filter));
    if (!statement)
        noCompiler();
    return logged(std::move(statement));
}

std::unique_ptr<TSqlInfo> TAggregateCp::Compile(TFilterBase &filter)
{
    static const char *const functions[] = {"Count(", "SUM(", "Min(", "MAX(", "AVG("};
    const QString &table = RequireName(filter.DBTableName(), false);
    TCpInfo info(table);
    info.FromKeyword = QStringLiteral(" FROM ");
    info.FromTable = table;
    const TSelFields &fields = filter.SelectFields();
    if (fields.Count() == 0) {
        info.SelectKeyword = " select Count(" + table + ".id) as aCount ";
    } else {
        QString list;
        for (int i = 0; i < fields.Count(); ++i) {
            const TSelFieldItem &item = *fields.GetItem(i);
            const quint8 kind = item.AggregateKind();
            if (kind < 1 || kind > 5)
                continue;
            const QString &name = item.FieldCaption().isEmpty() ? item.FieldName() : item.FieldCaption();
            // A count of no field counts the rows, which an index serving the conditions answers alone.
            const QString argument = kind == 1 && item.FieldName().isEmpty()
                                         ? QStringLiteral("*")
                                         : table + "." + RequireName(item.FieldName());
            // The output name is a quoted literal, so any caption is fine once its quotes are doubled
            // (both engines read backslashes as plain characters).
            list += QString::fromLatin1(functions[kind - 1]) + argument + ") as '" +
                    QString(name).replace(QLatin1Char('\''), QStringLiteral("''")) + "',";
        }
        // Plain and expression fields have no place in a total; without one total there is nothing to select.
        if (list.isEmpty())
            throw TMhRegError(904, 2, "汇总查询[" + table + "]没有汇总字段");
        info.SelectKeyword = " select " + list.chopped(1);
    }
    if (filter.Filters().Count() > 0)
        m_handler->BuildWhere(filter, info);
    if (filter.JoinFilters().Count() > 0)
        m_handler->BuildJoins(filter.JoinFilters(), info);
    return statementOf(info.SelectKeyword + " " + info.FieldList + " " + info.FromKeyword + " " + " " +
                           info.FromTable + " " + info.WhereClause,
                       info);
}

std::unique_ptr<TSqlInfo> TInsertCp::Compile(TNudInfoBase &description)
{
    const QString &table = RequireName(description.TableName(), false);
    TCpInfo info(table);
    info.InsertKeyword = QStringLiteral(" Insert Into ");
    info.FromKeyword = " " + table + " ";
    m_handler->BuildInsertValues(description.InsertValues(), info);
    return statementOf(info.InsertKeyword + " " + info.FromKeyword + " " + info.InsertValues, info);
}

std::unique_ptr<TSqlInfo> TUpsertCp::Compile(TNudInfoBase &description)
{
    const auto *upsert = dynamic_cast<const TUpsertInfoBase *>(&description);
    const QString &table = RequireName(description.TableName(), false);
    if (!upsert || upsert->KeyFields().isEmpty() || description.UpdateValues().Count() == 0)
        throw TMhRegError(904, 2, "插入或更新语句[" + table + "]缺少关键字段或更新值");
    for (int i = 0; i < description.UpdateValues().Count(); ++i) {
        if (!description.UpdateValues().GetItem(i)->IsExpression())
            throw TMhRegError(904, 2,
                              "插入或更新语句[" + table + "]的更新值[" +
                                  description.UpdateValues().GetItem(i)->Name() + "]不是表达式");
    }
    TCpInfo info(table);
    info.InsertKeyword = QStringLiteral(" Insert Into ");
    info.FromKeyword = " " + table + " ";
    m_handler->BuildInsertValues(description.InsertValues(), info);
    m_handler->BuildUpdateSet(description.UpdateValues(), info);
    const QString assignments = info.SetClause.mid(QStringLiteral(" Set ").size());
    return statementOf(info.InsertKeyword + " " + info.FromKeyword + " " + info.InsertValues +
                           m_handler->UpsertTail(upsert->KeyFields(), assignments),
                       info);
}

std::unique_ptr<TSqlInfo> TUpdateCp::Compile(TNudInfoBase &description)
{
    const QString &table = RequireName(description.TableName(), false);
    refuseJoins(description, "更新语句");
    TCpInfo info(table);
    info.UpdateKeyword = QStringLiteral(" Update ");
    m_handler->BuildUpdateSet(description.UpdateValues(), info);
    if (description.Where().Filters().Count() > 0)
        m_handler->BuildWhere(description.Where(), info);
    return statementOf(info.UpdateKeyword + " " + info.TableName + " " + info.FromTable + " " +
                           info.SetClause + " " + info.WhereClause,
                       info);
}

std::unique_ptr<TSqlInfo> TDeleteCp::Compile(TNudInfoBase &description)
{
    const QString &table = RequireName(description.TableName(), false);
    refuseJoins(description, "删除语句");
    TCpInfo info(table);
    info.DeleteKeyword = QStringLiteral(" Delete ");
    info.FromKeyword = QStringLiteral(" FROM ");
    info.FromTable = table;
    if (description.Where().Filters().Count() > 0)
        m_handler->BuildWhere(description.Where(), info);
    return statementOf(
        info.DeleteKeyword + " " + info.FromKeyword + " " + info.FromTable + " " + info.WhereClause, info);
}
