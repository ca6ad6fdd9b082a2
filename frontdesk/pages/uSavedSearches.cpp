#include "uSavedSearches.h"

#include "ISessionServices.h"
#include "TMhRegError.h"
#include "TUserInfo.h"
#include "mhOpenDataSet.h"
#include "uDesk.h"
#include "umhScramble.h"

#include <QDomDocument>

namespace
{

QString tableOf(ESavedQueryKind kind)
{
    return kind == ESavedQueryKind::Search ? QStringLiteral("s_customsearch") : QStringLiteral("s_customsort");
}

// The rows the current user may use, by the shared visibility rule; the values bound.
QString visibleWhere()
{
    return QStringLiteral("(MsID = :MsID) and ((OwnerUserID = :UserID) or ((RcRule = 4) and (OwnerOrgID = "
                          ":OrgID)) or (RcRule = 8))");
}

QList<QPair<QString, QVariant>> visibleParams(const QString &mdSheetId)
{
    const TUserInfo &user = SessionServices()->CurrUser();
    return {{QStringLiteral(":MsID"), mdSheetId},
            {QStringLiteral(":UserID"), user.ID},
            {QStringLiteral(":OrgID"), user.OrgID}};
}

// Every level of the copied conditions names the page's table, whatever the stored search said.
void onTable(TFilters &filters, const QString &tableName)
{
    filters.SetDbTableName(tableName);
    filters.SetAliasTableName(tableName);
    for (int i = 0; i < filters.Count(); ++i)
        onTable(filters.GetItem(i)->SubFilters(), tableName);
}

} // namespace

QList<TSavedQuery> VisibleSavedQueries(ESavedQueryKind kind, const QString &mdSheetId)
{
    const bool sort = kind == ESavedQueryKind::Sort;
    const QString sql = QStringLiteral("Select ID,Name,Remark,RcRule%1 from %2 where %3 order by Serial")
                            .arg(sort ? QStringLiteral(",FtSortSpStr") : QString(), tableOf(kind), visibleWhere());
    TClientDataSet rows = OpenDataSet(*SessionServices()->DbExec(), sql, visibleParams(mdSheetId));
    QList<TSavedQuery> out;
    for (int i = 0; i < rows.RecordCount(); ++i) {
        TSavedQuery q;
        q.ID = rows.RowValue(i, rows.FieldIndex(QStringLiteral("ID"))).toString();
        q.Name = rows.RowValue(i, rows.FieldIndex(QStringLiteral("Name"))).toString();
        q.Remark = rows.RowValue(i, rows.FieldIndex(QStringLiteral("Remark"))).toString();
        q.RcRule = rows.RowValue(i, rows.FieldIndex(QStringLiteral("RcRule"))).toInt();
        if (sort)
            q.FtSortSpStr = rows.RowValue(i, rows.FieldIndex(QStringLiteral("FtSortSpStr"))).toString();
        out << q;
    }
    return out;
}

std::unique_ptr<TRcFilter> SavedSearchFilter(const QString &searchId, const QString &mdSheetId,
                                             const QString &rcIdentifier, const QString &tableName)
{
    QList<QPair<QString, QVariant>> params = visibleParams(mdSheetId);
    params << qMakePair(QStringLiteral(":ID"), QVariant(searchId));
    TClientDataSet row =
        OpenDataSet(*SessionServices()->DbExec(),
                    QStringLiteral("Select FtStream from s_customsearch where (ID = :ID) and ") + visibleWhere(),
                    params);
    if (row.RecordCount() == 0)
        throw TMhRegError(1, 1, QStringLiteral("该查询已不存在或您无权使用"));
    QDomDocument doc;
    LoadXmlFromScrambled(row.RowValue(0, 0).toString(), doc);
    TRcFilter saved(tableName);
    saved.LoadFromXml(doc);

    auto filter = std::make_unique<TRcFilter>(mdSheetId, rcIdentifier, tableName, -1, false);
    TFilterGroupItem *group = filter->Filters().AddGroupItem(FilterRel::And);
    group->SubFilters().Assign(saved.Filters());
    onTable(group->SubFilters(), tableName);
    return filter;
}

bool DeleteSavedQuery(ESavedQueryKind kind, const QString &id)
{
    TSqlInfo sql(QStringLiteral("Delete from ") + tableOf(kind) + QStringLiteral(" where ID = :ID"));
    sql.GetParams()->Add(QStringLiteral(":ID"), id);
    return SessionServices()->DbExec()->ExecSql(sql) > 0;
}

void AddSavedSearchToDesk(int mdId, const QString &mdSheetId, const QString &caption, const QString &searchId)
{
    TDeskItem item;
    item.MDID = mdId;
    item.MdSheetID = mdSheetId;
    item.Caption = caption;
    item.ItemType = DeskItemType::SavedSearch;
    item.ObjID = searchId;
    item.ImgIndex = 1;
    InsertDeskItem(&item);
}

QString SortNodeText(const TRcGroupItem &item)
{
    return item.DisplayText() + QStringLiteral("【") + QString::number(item.Count()) + QStringLiteral("】");
}
