/*
 * Carries out record actions of a page on the database: deleting, sharing or changing owners, and
 * building filters for special lists. DeleteRecords handles its ids in one transaction, all or
 * none, while TRcChangeRun uses one transaction per record, so a failure affects that record
 * alone. Both read the records first and repeat the decisive conditions in the final statement,
 * whose minimum row count catches changes made in between. The filter functions start from the
 * same unpaged listFilter and only describe a query; running it is left to the caller.
 */
#include "uRcPageActions.h"

#include "IAppCache.h"
#include "IDBExec.h"
#include "ISessionServices.h"
#include "TMdSheet.h"
#include "TMhRegError.h"
#include "TUserInfo.h"
#include "mhDataSet.h"
#include "mhOpenDataSet.h"
#include "mhSqlNames.h"
#include "umhFilter.h"
#include "umhHistoryRows.h"
#include "umhInfo.h"

namespace
{

const QString Approved = QStringLiteral("审核通过");

// A missing column, a null, an empty text and 0 give the same answer, so a sheet without the
// column puts no restriction on its rows. Text that is not a number also reads as 0.
bool isZeroOrNull(const TClientDataSet &rows, int row, const QString &field)
{
    const int index = rows.FieldIndex(field);
    if (index < 0)
        return true;
    const QVariant value = rows.RowValue(row, index);
    return value.isNull() || !value.isValid() || value.toString().isEmpty() || value.toInt() == 0;
}

QString rowId(const TClientDataSet &rows, int row)
{
    const int index = rows.FieldIndex(QStringLiteral("ID"));
    // A row number out of range or a missing ID column gives an empty id, which the callers below
    // skip.
    return index < 0 || row < 0 || row >= rows.RecordCount() ? QString()
                                                             : rows.RowValue(row, index).toString();
}

// Hands the same pointer back so that the call can be nested; ownership does not change.
TSqlInfo *withId(TSqlInfo *sql, const QString &id)
{
    sql->GetParams()->Add(QStringLiteral(":RcID"), id);
    return sql;
}

// The value of the sheet's display field in the current row; the ID when the sheet names none.
QString displayOf(const TClientDataSet &row, const QString &field)
{
    const int index = row.FieldIndex(field);
    return index < 0 ? row.AsString(QStringLiteral("ID")) : TClientDataSet::ValueText(row.FieldValue(index));
}

} // namespace

// Works on the rows as loaded, so it is only a preselection; DeleteRecords tests both flags again
// in the database.
QStringList DeletableRowIds(const TClientDataSet &rows, const QList<int> &rowIndexes)
{
    QStringList ids;
    for (int row : rowIndexes) {
        const QString id = rowId(rows, row);
        if (!id.isEmpty() && isZeroOrNull(rows, row, QStringLiteral("RcReadOnly")) &&
            isZeroOrNull(rows, row, QStringLiteral("Protected")))
            ids << id;
    }
    return ids;
}

QStringList RowIds(const TClientDataSet &rows, const QList<int> &rowIndexes)
{
    QStringList ids;
    for (int row : rowIndexes) {
        const QString id = rowId(rows, row);
        if (!id.isEmpty())
            ids << id;
    }
    return ids;
}

// Adds one parameter per id to the statement and returns the markers for its text: prefix Id with
// two ids gives ":Id0,:Id1". An empty list gives an empty text, which is no valid IN list, so
// callers must exclude that case first.
QString BindIdList(TSqlInfo &sql, const QString &prefix, const QStringList &ids)
{
    QStringList marks;
    for (int i = 0; i < ids.size(); ++i) {
        const QString mark = QStringLiteral(":%1%2").arg(prefix).arg(i);
        sql.GetParams()->Add(mark, ids.at(i));
        marks << mark;
    }
    return marks.join(QLatin1Char(','));
}

QString QuotedIdList(const QStringList &ids)
{
    // Keeps the IN list valid when there are no ids, with a literal in place of an empty pair of
    // brackets.
    if (ids.isEmpty())
        return QStringLiteral("'-1'");
    QStringList quoted;
    for (const QString &id : ids)
        quoted << QLatin1Char('\'') + QString(id).replace(QLatin1Char('\''), QStringLiteral("''")) +
                      QLatin1Char('\'');
    return quoted.join(QLatin1Char(','));
}

QStringList DeleteRecords(const TMdSheet &sheet, const QStringList &ids, bool history)
{
    if (ids.isEmpty())
        return {};
    const std::shared_ptr<ISessionServices> session = SessionServices();
    const std::shared_ptr<IDBExec> exec = session->DbExec();
    const QString table = RequireSqlName(sheet.GetDtName());
    const QString quickField = sheet.GetQuickQryName();
    // Used both for reading and for the final delete, so the two agree on which records may go.
    const QString guard = QStringLiteral("(RcReadOnly = 0) and ((Protected = 0)or(Protected is Null))");

    TSqlInfo read;
    read.SetSql(QStringLiteral("select * from %1 where (id in (%2)) and %3")
                    .arg(table, BindIdList(read, QStringLiteral("Id"), ids), guard));
    TClientDataSet rows = OpenDataSet(*exec, read);
    // Ids that are gone or protected are left out without an error. The returned list, not the
    // requested one, tells what was deleted.
    if (rows.IsEmpty())
        return {};

    QStringList deleted;
    QStringList approved;
    // The audit rules need both the sheet's setting and the column; without the column the
    // condition added to the delete below would name a field that does not exist.
    const bool audited = sheet.GetIsAuditObj() && rows.FieldIndex(QStringLiteral("AuditState")) >= 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        deleted << rows.AsString(QStringLiteral("ID"));
        if (audited && rows.AsString(QStringLiteral("AuditState")) == Approved)
            approved << displayOf(rows, quickField);
    }
    // One approved record stops the whole delete before anything is written, and the message names
    // all of them by their display value.
    if (!approved.isEmpty())
        throw TMhRegError(
            1, 0,
            QStringLiteral("记录[%1]已审核通过，请先反审核再删除").arg(approved.join(QLatin1Char(','))));

    TSqlInfoList list;
    // The entries are built from the rows read above, as the display value can't be fetched once
    // the records are deleted. All of them carry one server time.
    if (history) {
        const QString now = HistoryTimeText(exec->GetServerTime());
        for (rows.First(); !rows.Eof(); rows.Next())
            list.Add(THistoryRow(QStringLiteral("删除"), sheet, rows.AsString(QStringLiteral("ID")),
                                 displayOf(rows, quickField), session->CurrUser(), now)
                         .InsertSql()
                         .release());
    }
    // Text must contain %1 where the id markers belong. Each statement gets its own parameters for
    // the ids in deleted, and the list keeps the statement; the returned pointer only serves to
    // add to it.
    const auto addForIds = [&](const QString &text) {
        auto sql = std::make_unique<TSqlInfo>();
        sql->SetSql(text.arg(BindIdList(*sql, QStringLiteral("Id"), deleted)));
        list.Add(sql.get());
        return sql.release();
    };
    if (!sheet.DetailMSNode.firstChildElement().isNull()) {
        // The second argument puts a %1 back for addForIds to fill: with table T the text becomes
        // "Delete from T where MstBillId IN (%1)".
        for (QDomElement e = sheet.DetailMSNode.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            addForIds(QStringLiteral("Delete from %1 where MstBillId IN (%2)")
                          .arg(RequireSqlName(e.attribute(QStringLiteral("DtName"))), QStringLiteral("%1")));
    } else if (sheet.GetIsAuditObj()) {
        addForIds(QStringLiteral("Delete from s_audit where MstRCID IN (%1)"));
    }
    // The records last, as they were read: one protected or approved meanwhile takes the whole delete back.
    QString last =
        QStringLiteral("delete from %1 where (id in (%2)) and %3").arg(table, QStringLiteral("%1"), guard);
    // The null test is needed because in SQL a comparison of null with <> is not true, so records
    // never audited would otherwise be passed over.
    if (audited)
        last += QStringLiteral(" and ((AuditState is Null) or (AuditState <> :Approved))");
    TSqlInfo *records = addForIds(last);
    // Bound to this statement alone, as the others do not name :Approved.
    if (audited)
        records->GetParams()->Add(QStringLiteral(":Approved"), Approved);
    // With 3 records read and one protected since, only 2 rows are affected, which is below the
    // minimum, and the history and detail statements are undone too.
    records->SetMinRowsAffected(int(deleted.size()));
    exec->ExecTransaction(list);
    return deleted;
}

// Names the column of the child table that holds the master record's id. An unknown type gives an
// empty text, on which changeRow leaves that sheet out.
QString RelationLinkField(int rltType, const QString &mappingField)
{
    switch (rltType) {
    case 0:
    case 2:
        return QStringLiteral("MstRcID");
    case 1:
        return mappingField;
    default:
        return QString();
    }
}

// No owner may be stored as null or as an empty text, and both are accepted. In that case the
// condition does not contain ownerParam, so callers bind the parameter only when ownerId is not
// empty.
QString OwnerIsCondition(const QString &ownerParam, const QString &ownerId)
{
    return ownerId.isEmpty() ? QStringLiteral("((OwnerUserID is null) or (OwnerUserID = ''))")
                             : QStringLiteral("(OwnerUserID = %1)").arg(ownerParam);
}

TRcChangeRun::TRcChangeRun(const TMdSheet &sheet, TChangeRequest request)
    : m_sheet(sheet), m_request(std::move(request)), m_table(RequireSqlName(sheet.GetDtName()))
{
}

// Sharing matches the record by ID alone. An owner change also requires the owner that was read,
// so if someone else has reassigned the record meanwhile, no row is affected and changeRow's
// minimum of one fails.
std::unique_ptr<TSqlInfo> TRcChangeRun::defaultMasterUpdate(const TChangeRow &row, const QString &now) const
{
    auto sql = std::make_unique<TSqlInfo>();
    TParameList &p = *sql->GetParams();
    if (m_request.Share) {
        sql->SetSql(QStringLiteral("Update %1 set ShareIDs = :ShareIDs,ShareIDsValues = :ShareIDsValues,"
                                   "RcLastModifyDate = :Now where ID = :RcID")
                        .arg(m_table));
        p.Add(QStringLiteral(":ShareIDs"), m_request.NewIds);
        p.Add(QStringLiteral(":ShareIDsValues"), m_request.NewNames);
    } else {
        sql->SetSql(QStringLiteral("Update %1 set OwnerUserID = :OwnerUserID,OwnerUserIDValues = "
                                   ":OwnerUserIDValues,OwnerOrgId = :OwnerOrgId,OwnerOrgIdValues = "
                                   ":OwnerOrgIdValues, RcLastModifyDate = :Now where ID = :RcID and %2")
                        .arg(m_table, OwnerIsCondition(QStringLiteral(":OldOwner"), row.OwnerUserID)));
        p.Add(QStringLiteral(":OwnerUserID"), m_request.NewIds);
        p.Add(QStringLiteral(":OwnerUserIDValues"), m_request.NewNames);
        p.Add(QStringLiteral(":OwnerOrgId"), m_request.NewOrgID);
        p.Add(QStringLiteral(":OwnerOrgIdValues"), m_request.NewOrgName);
        // Follows OwnerIsCondition, whose text has no :OldOwner for a record without an owner.
        if (!row.OwnerUserID.isEmpty())
            p.Add(QStringLiteral(":OldOwner"), row.OwnerUserID);
    }
    p.Add(QStringLiteral(":Now"), now);
    withId(sql.get(), row.ID);
    return sql;
}

// Gathers the log entries, the related sheets' updates and the record's own update in one list, so
// that they are stored together or not at all.
void TRcChangeRun::changeRow(const TChangeRow &row) const
{
    const std::shared_ptr<ISessionServices> session = SessionServices();
    const std::shared_ptr<IDBExec> exec = session->DbExec();
    const std::shared_ptr<IAppCache> cache = session->AppCache();
    const TUserInfo &user = session->CurrUser();
    const QString now = HistoryTimeText(exec->GetServerTime());

    TSqlInfoList list;
    // Created before the other entries because the user change row below refers to log.ID.
    THistoryRow log(m_request.Share ? QStringLiteral("数据共享") : QStringLiteral("所属人变更"), m_sheet,
                    row.ID, row.DisplayValue, user, now);
    if (m_request.Share) {
        log.SetRemark(QStringLiteral("所属人员:%1;共享原因:%2").arg(row.OwnerUserIDValues, m_request.Reason));
    } else {
        log.SetRemark(
            QStringLiteral("原所属人员:%1;变更后人员:%2").arg(row.OwnerUserIDValues, m_request.NewNames));
        list.Add(UserChangeInsert(log.ID, m_sheet.ID, row.ID, row.OwnerUserID, row.OwnerUserIDValues,
                                  m_request.NewIds, m_request.NewNames, m_request.Reason, now, user)
                     .release());
    }
    list.Add(log.InsertSql().release());

    if (!m_request.Related.isEmpty()) {
        TClientDataSet relations = cache->GetMdSheetRltsOf(m_sheet.ID, false);
        for (const TRelatedChange &related : m_request.Related) {
            QString link;
            // Stops at the first relation to this sheet that yields a link column, which is why
            // the loop also tests link. A relation of an unknown type leaves it empty and the
            // search goes on.
            for (relations.First(); !relations.Eof() && link.isEmpty(); relations.Next()) {
                if (relations.AsString(QStringLiteral("ChildMdId"))
                        .compare(related.SheetID, Qt::CaseInsensitive) == 0)
                    link = RelationLinkField(relations.FieldValue(QStringLiteral("RltType")).toInt(),
                                             relations.AsString(QStringLiteral("RltDtMappingFtName")));
            }
            const TMdSheet *child = link.isEmpty() ? nullptr : cache->GetMdSheet(related.SheetID, false);
            // A sheet without a usable relation or definition is skipped, and the record's own
            // change still goes ahead.
            if (!child)
                continue;
            auto sql = std::make_unique<TSqlInfo>();
            TParameList &p = *sql->GetParams();
            QString set;
            if (m_request.Share) {
                set = QStringLiteral("ShareIDs = :ShareIDs,ShareIDsValues = :ShareIDsValues");
                p.Add(QStringLiteral(":ShareIDs"), m_request.NewIds);
                p.Add(QStringLiteral(":ShareIDsValues"), m_request.NewNames);
            } else {
                set = QStringLiteral("OwnerUserID = :OwnerUserID,OwnerUserIDValues = :OwnerUserIDValues,"
                                     "OwnerOrgId = :OwnerOrgId,OwnerOrgIdValues = :OwnerOrgIdValues");
                p.Add(QStringLiteral(":OwnerUserID"), m_request.NewIds);
                p.Add(QStringLiteral(":OwnerUserIDValues"), m_request.NewNames);
                p.Add(QStringLiteral(":OwnerOrgId"), m_request.NewOrgID);
                p.Add(QStringLiteral(":OwnerOrgIdValues"), m_request.NewOrgName);
            }
            // :RcID is the master record's id here, so one statement reaches all child rows linked
            // to it. No minimum is set, since a record may have no children.
            QString text = QStringLiteral("Update %1 set %2, RcLastModifyDate = :Now where %3 = :RcID")
                               .arg(RequireSqlName(child->GetDtName()), set, RequireSqlName(link));
            // Limits the update to child rows that have the same owner as the master had when it
            // was read; otherwise all linked rows change, whoever owns them.
            if (related.OwnerRecordsOnly) {
                text +=
                    QStringLiteral(" and ") + OwnerIsCondition(QStringLiteral(":OldOwner"), row.OwnerUserID);
                if (!row.OwnerUserID.isEmpty())
                    p.Add(QStringLiteral(":OldOwner"), row.OwnerUserID);
            }
            sql->SetSql(text);
            p.Add(QStringLiteral(":Now"), now);
            list.Add(withId(sql.release(), row.ID));
        }
    }

    // A callback, when set, replaces the default statement completely. The minimum row count below
    // applies to its statement as well, so it must affect at least one row.
    std::unique_ptr<TSqlInfo> master =
        m_masterUpdate ? m_masterUpdate(row, now) : defaultMasterUpdate(row, now);
    // The record changes only from the state it was read in.
    master->SetMinRowsAffected(1);
    list.Add(master.release());
    exec->ExecTransaction(list);
}

TRcChangeRun::TResult TRcChangeRun::Run(const QStringList &ids, const std::function<bool()> &keepGoing) const
{
    TResult result;
    const std::shared_ptr<IDBExec> exec = SessionServices()->DbExec();
    const QString quickField = m_sheet.GetQuickQryName();
    QString columns = QStringLiteral("ID, OwnerUserID, OwnerUserIDValues");
    // ID is already in the column list, so it is not selected a second time when it is also the
    // display field.
    if (quickField.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
        columns += QStringLiteral(", ") + RequireSqlName(quickField);
    for (const QString &id : ids) {
        // Asked before each record, never in the middle of one. Stopping keeps the records changed
        // so far, and the remaining ids appear in neither Changed nor Failed.
        if (keepGoing && !keepGoing()) {
            result.Stopped = true;
            break;
        }
        // The try is inside the loop so that one refused record does not end the run. Only
        // TMhRegError is caught; another exception leaves Run and the result is lost.
        try {
            // Read immediately before the change, since the owner found here becomes the condition
            // of the update and the old value in the log.
            const TClientDataSet stored =
                OpenDataSet(*exec, QStringLiteral("select %1 from %2 where ID = :ID").arg(columns, m_table),
                            {{QStringLiteral(":ID"), id}});
            if (stored.IsEmpty())
                throw TMhRegError(1, 0, QStringLiteral("记录[%1]已不存在").arg(id));
            TChangeRow row;
            row.ID = stored.AsString(QStringLiteral("ID"));
            row.OwnerUserID = stored.AsString(QStringLiteral("OwnerUserID"));
            row.OwnerUserIDValues = stored.AsString(QStringLiteral("OwnerUserIDValues"));
            row.DisplayValue = displayOf(stored, quickField);
            changeRow(row);
            result.Changed << id;
        } catch (const TMhRegError &e) {
            result.Failed << id;
            // Keeps the message of the first failure; later ones show only through their ids in
            // Failed.
            if (result.FirstError.isEmpty())
                result.FirstError = e.Message();
        }
    }
    return result;
}

namespace
{

std::unique_ptr<TRcFilter> listFilter(const TMdSheet &sheet)
{
    return std::make_unique<TRcFilter>(sheet.ID, sheet.GetRcIdentifier(), sheet.GetDtName(), -1, false);
}

} // namespace

std::unique_ptr<TRcFilter> MySharedFilter(const TMdSheet &sheet, const QString &userId)
{
    auto filter = listFilter(sheet);
    filter->Filters().AddStrItem(QStringLiteral("OwnerUserID"), FilterOp::StrEqual, userId, FilterRel::And);
    filter->Filters().AddStrItem(QStringLiteral("ShareIDs"), FilterOp::StrNotEqual, QStringLiteral(""),
                                 FilterRel::And);
    return filter;
}

std::unique_ptr<TRcFilter> SharedToMeFilter(const TMdSheet &sheet, const QString &userId)
{
    auto filter = listFilter(sheet);
    TFilterGroupItem *group = filter->Filters().AddGroupItem(FilterRel::And);
    // Tests for a part of the text, because ShareIDs can name several users in one value.
    group->SubFilters().AddStrItem(QStringLiteral("ShareIDs"), FilterOp::StrContains, userId, FilterRel::Or);
    return filter;
}

std::unique_ptr<TRcFilter> DuplicateFilter(const TMdSheet &sheet, const QStringList &fields)
{
    if (fields.isEmpty())
        throw TMhRegError(1, 0, QStringLiteral("至少要选择一个字段"));
    const QString table = RequireSqlName(sheet.GetDtName());
    // Joins the table with itself: a record is listed when another one, with a different id, has
    // equal values in all chosen fields. For Name and Mobile the text ends in a.Name=b.Name and
    // a.Mobile=b.Mobile. Null equals nothing in SQL, so records with a null in a chosen field are
    // not listed.
    QString select = QStringLiteral(" Select a.id FROM %1 a inner join %1 b on a.id<>b.id ").arg(table);
    for (const QString &field : fields) {
        const QString name = RequireSqlName(field);
        select += QStringLiteral(" and  a.%1=b.%1").arg(name);
    }
    auto filter = listFilter(sheet);
    TFilterStrItem *item =
        filter->Filters().AddStrItem(QStringLiteral("ID"), FilterOp::StrInList, select, FilterRel::And);
    // The value is a sub-select, not a list of literals, and has to go into the query as SQL. Its
    // variable parts are the table and field names, each passed through RequireSqlName above.
    item->SetTrustedSqlValue(true);
    return filter;
}

std::unique_ptr<TRcFilter> SmsRecipientsFilter(const TMdSheet &sheet, const QString &mobileField,
                                               const QString &quickField, const QStringList &ids)
{
    // Needed for the two constant columns below, where a quote in the caption would otherwise end
    // the literal early.
    const auto literal = [](const QString &text) {
        return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
               QLatin1Char('\'');
    };
    auto filter = listFilter(sheet);
    filter->SelectFields().Add(RequireSqlName(mobileField), QString(), 0);
    filter->SelectFields().Add(RequireSqlName(quickField), QString(), 0);
    filter->SelectFields().Add(QStringLiteral("ID"), QString(), 0);
    // Repeats the sheet's id and caption as constants in each row, so a recipient carries its
    // source sheet along.
    filter->SelectFields().Add(literal(sheet.ID), QStringLiteral("MdID"), 6);
    filter->SelectFields().Add(literal(sheet.GetCaption() + QStringLiteral("    ")),
                               QStringLiteral("MdValues"), 6);
    // With no ids the list is '-1' instead of empty brackets, so the query stays valid.
    filter->Filters().AddStrItem(QStringLiteral("ID"), FilterOp::StrInList, QuotedIdList(ids),
                                 FilterRel::And);
    return filter;
}
