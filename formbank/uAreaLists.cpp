/*
 * Reads the area, province and city reference tables into plain item lists. Each list method
 * builds its own SELECT and hands it to read(), which runs it and copies the rows in the order
 * they arrive; nothing is cached, so a repeated call queries again.
 */
#include "uAreaLists.h"

#include "IDBExec.h"
#include "mhDataSet.h"
#include "mhOpenDataSet.h"
#include "umhInfo.h"

namespace
{

// name and parent are column names; a null parent leaves ParentID empty, as for areas.
QList<TAreaItem> read(IDBExec &exec, TSqlInfo &sql, const char *name, const char *parent)
{
    TClientDataSet rows = OpenDataSet(exec, sql);
    QList<TAreaItem> items;
    for (rows.First(); !rows.Eof(); rows.Next())
        items.append({rows.AsString(QStringLiteral("ID")), rows.AsString(QLatin1String(name)),
                      parent ? rows.AsString(QLatin1String(parent)) : QString()});
    return items;
}

} // namespace

QList<TAreaItem> TAreaLists::Areas() const
{
    TSqlInfo sql(QStringLiteral("Select * from s_rm_area"));
    return read(*m_exec, sql, "Area", nullptr);
}

QList<TAreaItem> TAreaLists::Provinces(const QString &areaId) const
{
    TSqlInfo sql(QStringLiteral("Select * from s_rm_province"));
    if (!areaId.isEmpty()) {
        sql.AddSql(QStringLiteral(" where AreaID = :AreaID"));
        sql.GetParams()->Add(QStringLiteral(":AreaID"), areaId);
    }
    return read(*m_exec, sql, "Province", "AreaID");
}

QList<TAreaItem> TAreaLists::Cities(const QString &provinceId) const
{
    // Unlike in Provinces, the filter is always applied, so an empty id does not widen the result
    // to every city.
    TSqlInfo sql(QStringLiteral("Select * from s_rm_city where ProvinceID = :ProvinceID"));
    sql.GetParams()->Add(QStringLiteral(":ProvinceID"), provinceId);
    return read(*m_exec, sql, "City", "ProvinceID");
}
