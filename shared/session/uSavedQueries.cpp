/*
 * Lists, loads, stores and deletes saved searches and classifications, which share one set of
 * functions and differ by table and body column. Listing a sheet's queries and running a search
 * both go through visibleWhere with visibleParams, so a search that is not listed for the user
 * cannot be run by its ID either. A search is written as scrambled XML by StorableFilterText,
 * stored as the body by SaveStoredQuery and read back by SavedSearchFilter, which passes on its
 * conditions alone. ReadStoredQuery and MayChangeStoredQuery serve editing, and the update
 * statement applies the change rule once more.
 */
#include "uSavedQueries.h"

#include "ISessionServices.h"
#include "TMhRegError.h"
#include "TUserInfo.h"
#include "mhOpenDataSet.h"
#include "umhScramble.h"

#include <QDomDocument>
#include <QUuid>

namespace
{

// Table and column names cannot be bound as parameters, so they are put into the SQL text from
// these fixed literals.
QString tableOf(ESavedQueryKind kind)
{
    return kind == ESavedQueryKind::Search ? QStringLiteral("s_customsearch") : QStringLiteral("s_customsort");
}

// SaveStoredQuery also uses this column name as the name of the body's parameter.
QString bodyOf(ESavedQueryKind kind)
{
    return kind == ESavedQueryKind::Search ? QStringLiteral("FtStream") : QStringLiteral("FtSortSpStr");
}

// The sheet test applies to all three ways of access, hence the brackets around the "or" part. The
// text can follow another condition and "and", and its parameters are those of visibleParams;
// change the two together.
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
    // Names are set on this level first, then on each item's nested group; a group without items
    // ends the recursion.
    filters.SetDbTableName(tableName);
    filters.SetAliasTableName(tableName);
    for (int i = 0; i < filters.Count(); ++i)
        onTable(filters.GetItem(i)->SubFilters(), tableName);
}

void requireStorable(const TFilters &filters)
{
    for (int i = 0; i < filters.Count(); ++i) {
        const TFilterItemBase *item = filters.GetItem(i);
        const int code = item->FilterTypeIntValue();
        // Filled by SplitQuotedSqlList and then ignored: the call serves only to test that the
        // value is a list of quoted literals.
        QStringList values;
        if (item->TrustedSqlValue() ||
            (item->FilterItemType() == FilterKind::Str && (code == FilterOp::StrInList || code == FilterOp::StrNotInList) &&
             !SplitQuotedSqlList(item->FilterValue1().toString(), values)))
            throw TMhRegError(904, 2, QStringLiteral("查询条件[%1]的值不能保存").arg(item->FieldName()));
        requireStorable(item->SubFilters());
    }
}

void addParams(TSqlInfo &sql, const QList<QPair<QString, QVariant>> &params)
{
    // Parameters are appended, so one statement can take a shared list and then its own, as
    // SaveStoredQuery does.
    for (const auto &[name, value] : params)
        sql.GetParams()->Add(name, value);
}

} // namespace

QList<TSavedQuery> VisibleSavedQueries(ESavedQueryKind kind, const QString &mdSheetId)
{
    const bool sort = kind == ESavedQueryKind::Sort;
    // The group fields are read along for classifications only; a search's body is left out of the
    // list and fetched by SavedSearchFilter when needed.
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
    // The ID is tested together with the visibility rule, at the time the search is used. A search
    // that was deleted, is no longer shared or belongs to another sheet gives no row and ends in
    // the same error.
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
    // The stored filter is loaded into an object of its own, so its joins, orders and select
    // fields do not get into the returned one.
    TRcFilter saved(tableName);
    saved.LoadFromXml(doc);

    auto filter = std::make_unique<TRcFilter>(mdSheetId, rcIdentifier, tableName, -1, false);
    // The stored conditions stay together in one group. If they are "A or B" and the caller adds C
    // with "and", the result is (A or B) and C, not A or (B and C).
    TFilterGroupItem *group = filter->Filters().AddGroupItem(FilterRel::And);
    group->SubFilters().Assign(saved.Filters());
    // Comes after Assign, because it walks the copied items.
    onTable(group->SubFilters(), tableName);
    return filter;
}

bool DeleteSavedQuery(ESavedQueryKind kind, const QString &id)
{
    TSqlInfo sql(QStringLiteral("Delete from ") + tableOf(kind) + QStringLiteral(" where ID = :ID"));
    sql.GetParams()->Add(QStringLiteral(":ID"), id);
    // The result rests on the number of rows deleted, so an unknown ID gives false.
    return SessionServices()->DbExec()->ExecSql(sql) > 0;
}

TStoredQuery ReadStoredQuery(ESavedQueryKind kind, const QString &id)
{
    TClientDataSet row = OpenDataSet(
        *SessionServices()->DbExec(),
        QStringLiteral("Select Name,Remark,OwnerUserID,RcRule,ReadOnly,%1 from %2 where ID = :ID")
            .arg(bodyOf(kind), tableOf(kind)),
        {{QStringLiteral(":ID"), id}});
    TStoredQuery q;
    // A missing row is no error here: the caller gets the defaults with Found false.
    if (row.RecordCount() == 0)
        return q;
    q.Found = true;
    // Columns are read by position, so their order in the select must match the indexes 0 to 5.
    q.Name = row.RowValue(0, 0).toString();
    q.Remark = row.RowValue(0, 1).toString();
    q.OwnerUserID = row.RowValue(0, 2).toString();
    q.RcRule = row.RowValue(0, 3).toInt();
    // Anything but 1 counts as changeable, which agrees with the null and "<> 1" tests in
    // SaveStoredQuery's update.
    q.ReadOnly = row.RowValue(0, 4).toInt() == 1;
    q.Body = row.RowValue(0, 5).toString();
    return q;
}

bool MayChangeStoredQuery(const TStoredQuery &query)
{
    // For a query that was not found this returns true, as ReadOnly is then false, so Found needs
    // its own test. The same rule stands in the where clause of SaveStoredQuery, which decides at
    // the time of writing; keep the two alike.
    return !query.ReadOnly || query.OwnerUserID == SessionServices()->CurrUser().ID;
}

void SaveStoredQuery(ESavedQueryKind kind, QString &id, const QString &mdSheetId, const QString &name,
                     const QString &remark, int rcRule, bool readOnly, const QString &body)
{
    const TUserInfo &user = SessionServices()->CurrUser();
    // These values go into both the update and the insert. The body's parameter is named after its
    // column, such as :FtStream, to match ":%2" in both statements.
    const QList<QPair<QString, QVariant>> values = {{QStringLiteral(":Name"), name},
                                                    {QStringLiteral(":Remark"), remark},
                                                    {QStringLiteral(":OwnerUserID"), user.ID},
                                                    {QStringLiteral(":MsID"), mdSheetId},
                                                    {":" + bodyOf(kind), body},
                                                    {QStringLiteral(":RcRule"), rcRule},
                                                    {QStringLiteral(":ReadOnly"), readOnly ? 1 : 0}};
    const std::shared_ptr<IDBExec> db = SessionServices()->DbExec();
    // An ID of blanks counts as empty and leads to the insert.
    if (!id.trimmed().isEmpty()) {
        // The owner becomes the last editor; a read-only query stays its owner's.
        TSqlInfo update(QStringLiteral("update %1 set Name = :Name,Remark = :Remark,OwnerUserID = :OwnerUserID,"
                                       "MsID = :MsID,%2 = :%2,RcRule = :RcRule,ReadOnly = :ReadOnly,"
                                       "RcLastModifyUserID = :RcLastModifyUserID,RcLastModifyUserIDValues = "
                                       ":RcLastModifyUserIDValues,RcLastModifyDate = :RcLastModifyDate where ID = "
                                       ":ID and ((ReadOnly is null) or (ReadOnly <> 1) or (OwnerUserID = :Me))")
                            .arg(tableOf(kind), bodyOf(kind)));
        addParams(update, values);
        // The same user ID is bound twice: :OwnerUserID is the new owner, while :Me is compared
        // with the owner stored before the update.
        addParams(update, {{QStringLiteral(":RcLastModifyUserID"), user.ID},
                           {QStringLiteral(":RcLastModifyUserIDValues"), user.Name},
                           {QStringLiteral(":RcLastModifyDate"), db->GetServerTime()},
                           {QStringLiteral(":ID"), id},
                           {QStringLiteral(":Me"), user.ID}});
        // No row changed means that the ID is gone or that the query is read-only and owned by
        // someone else.
        if (db->ExecSql(update) <= 0)
            throw TMhRegError(1, 1, QStringLiteral("该查询已不存在或您无权修改"));
        return;
    }
    // Kept in a local until the insert has run, so an exception leaves the caller's ID empty and a
    // second try is again an insert.
    const QString newId = QUuid::createUuid().toString().toUpper();
    TSqlInfo insert(QStringLiteral("insert into %1 (ID,Name,Remark,OwnerUserID,OwnerUserIDValues,OwnerOrgID,"
                                   "OwnerOrgIDValues,MsID,%2,RcRule,ReadOnly) values (:ID,:Name,:Remark,"
                                   ":OwnerUserID,:OwnerUserIDValues,:OwnerOrgID,:OwnerOrgIDValues,:MsID,:%2,"
                                   ":RcRule,:ReadOnly)")
                        .arg(tableOf(kind), bodyOf(kind)));
    addParams(insert, values);
    addParams(insert, {{QStringLiteral(":ID"), newId},
                       {QStringLiteral(":OwnerUserIDValues"), user.Name},
                       {QStringLiteral(":OwnerOrgID"), user.OrgID},
                       {QStringLiteral(":OwnerOrgIDValues"), user.OrgName}});
    db->ExecSql(insert);
    id = newId;
}

QString StorableFilterText(const TFilterBase &filter)
{
    // The checks run before any XML is made. The conditions of joins are checked too, although
    // SavedSearchFilter does not use them, because the whole filter is written out.
    requireStorable(filter.Filters());
    for (int i = 0; i < filter.JoinFilters().Count(); ++i)
        requireStorable(filter.JoinFilters().GetItem(i)->Filters());
    QDomDocument doc;
    filter.SaveToXml(doc);
    return SaveXmlToScrambled(doc);
}
