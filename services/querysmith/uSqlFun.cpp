/*
 * Writes the SQL that differs per database, a date formatted as text and a row limit, behind one
 * interface chosen by the session's database type. Names and formats are checked before they are
 * joined into the text.
 */
#include "uSqlFun.h"

#include "IReservoir.h"
#include "uSession.h"
#include "uSqlNames.h"
#include "umhInfo.h"


namespace
{

// YYYY, MM and DD (in any letter case) as strftime/DATE_FORMAT codes. The format goes into a quoted
// literal, so it may hold no quote or backslash.
QString dateCodes(const QString &format)
{
    if (format.contains(u'\'') || format.contains(u'\\'))
        throw TMhRegError(904, 2, "日期格式[" + format + "]无效");
    QString f = format;
    // "yyyy-MM-dd" becomes "%Y-%m-%d"; characters outside the three patterns stay as they are.
    f.replace(QLatin1String("YYYY"), QLatin1String("%Y"), Qt::CaseInsensitive);
    f.replace(QLatin1String("MM"), QLatin1String("%m"), Qt::CaseInsensitive);
    f.replace(QLatin1String("DD"), QLatin1String("%d"), Qt::CaseInsensitive);
    return f;
}

QString column(const QString &table, const QString &field)
{
    // The table may be dotted, the field must be a single part.
    return qsnames::RequireName(table) + "." + qsnames::RequireName(field, false);
}

} // namespace

void TSqlFunBase::DateFormatSql(const QString &, const QString &, const QString &, QString &text)
{
    // Emptied so that text from an earlier call cannot pass for a result.
    text.clear();
}

void TSqlFunBase::TopSql(TSqlInfo &statement, int n)
{
    QString sql = statement.GetSql();
    statement.SetSql(
        sql.replace(QLatin1String("Select"), "Select Top " + QString::number(n), Qt::CaseSensitive));
}

void TAccessFun::DateFormatSql(const QString &table, const QString &field, const QString &format,
                               QString &text)
{
    text = " strftime('" + dateCodes(format) + "'," + column(table, field) + ")";
}

void TAccessFun::TopSql(TSqlInfo &statement, int n)
{
    // SQLite takes LIMIT after ORDER BY, so the order must already be in the statement.
    statement.AddSql(" Limit " + QString::number(n));
}

void TMySqlFun::DateFormatSql(const QString &table, const QString &field, const QString &format,
                              QString &text)
{
    // DATE_FORMAT takes the column first, the reverse of strftime.
    text = " DATE_FORMAT(" + column(table, field) + ",'" + dateCodes(format) + "')";
}

void TMySqlFun::TopSql(TSqlInfo &statement, int n)
{
    statement.AddSql(" Limit " + QString::number(n));
}

std::shared_ptr<ISqlFun> CreateSqlFun()
{
    // The dialect is fixed here; an object kept across a change of database goes on writing the
    // old one.
    switch (qssession::DBType()) {
    case dbtMySql:
        return std::make_shared<TMySqlFun>();
    case dbtLocal:
        return std::make_shared<TAccessFun>();
    case dbtMsSql:
        return std::make_shared<TSqlFunBase>();
    default:
        throw TMhRegError(1, 2, QStringLiteral("没有对应的SqlFun编译器"));
    }
}
