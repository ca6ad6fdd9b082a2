#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TClientDataSet;
class TMdSheet;
class TRcFilter;
class TSqlInfo;
class TUserInfo;

// What the record page does to its records, without widgets: the delete, the owner change and the
// sharing run, and the filters of the sharing views and the duplicate search. Every id and value is bound;
// table and field names must be SQL names. Sheets, executor and user come from the session.

// The IDs of the rows (indexes into Rows) that may be deleted or converted: neither read-only nor
// protected (Protected 0 or null).
QStringList DeletableRowIds(const TClientDataSet &rows, const QList<int> &rowIndexes);
// The IDs of all those rows.
QStringList RowIds(const TClientDataSet &rows, const QList<int> &rowIndexes);

// Deletes the records of the sheet among Ids that are neither read-only nor protected, in one transaction:
// with History a "删除" row in s_log for each, then the rows of the sheet's detail sheets (MstBillId) or, for
// an audited sheet without detail sheets, its audit rows (s_audit), then the records. A record approved
// ("审核通过") keeps the stock and money effects of its audit, so a selection holding one deletes nothing
// and raises TMhRegError naming it; so does a record that changed meanwhile (302). Returns the IDs
// deleted; none when no record may go, and then nothing is written.
QStringList DeleteRecords(const TMdSheet &sheet, const QStringList &ids, bool history);

// The column of a related sheet that holds the master record's ID: MstRcID for relation types 0 and 2,
// the mapping field for type 1; empty for the many-to-many type 3, whose records are not followed.
QString RelationLinkField(int rltType, const QString &mappingField);

// A related module ticked in the owner-change or sharing dialog: its records linked to a changed record
// change with it, all of them or only those of the record's owner.
struct TRelatedChange {
    QString SheetID;
    bool OwnerRecordsOnly = false;
};

// What a change run writes: a new owner, or the users a record is shared with.
struct TChangeRequest {
    bool Share = false;
    QString NewIds;   // the new owner's id, or the shared users' ids
    QString NewNames; // his name, or theirs
    QString NewOrgID, NewOrgName;
    QString Reason;
    QList<TRelatedChange> Related;
};

// The stored state of one record the run changes.
struct TChangeRow {
    QString ID;
    QString OwnerUserID, OwnerUserIDValues;
    QString DisplayValue;
};

// Changes records one at a time, each in a transaction of its own: for an owner change the s_UserChange row
// and the "所属人变更" s_log row (sharing: the "数据共享" row), the linked records of the ticked related
// modules, and the record itself. A record whose owner changed since it was read fails alone and leaves
// nothing; so a stopped or failing run leaves only whole changes.
class TRcChangeRun
{
public:
    TRcChangeRun(const TMdSheet &sheet, TChangeRequest request);

    // The statement that changes the record itself; by default the new owner (only from the owner it was
    // read with) or the new sharing. Now is the time of the change.
    using TMasterUpdate = std::function<std::unique_ptr<TSqlInfo>(const TChangeRow &row, const QString &now)>;
    void SetMasterUpdate(TMasterUpdate update) { m_masterUpdate = std::move(update); }

    struct TResult {
        QStringList Changed;
        QStringList Failed;
        QString FirstError;
        bool Stopped = false;
    };
    // KeepGoing is asked before every record; false ends the run there.
    TResult Run(const QStringList &ids, const std::function<bool()> &keepGoing = {}) const;

private:
    void changeRow(const TChangeRow &row) const;
    std::unique_ptr<TSqlInfo> defaultMasterUpdate(const TChangeRow &row, const QString &now) const;

    const TMdSheet &m_sheet;
    TChangeRequest m_request;
    QString m_table;
    TMasterUpdate m_masterUpdate;
};

// A condition on the owner column as Row was read: its owner, or none.
QString OwnerIsCondition(const QString &ownerParam, const QString &ownerId);

// "我共享的数据": the user's own records that are shared with somebody.
std::unique_ptr<TRcFilter> MySharedFilter(const TMdSheet &sheet, const QString &userId);
// "共享给我的数据": records whose ShareIDs holds the user, whoever owns them; the rule restrictions are
// left out on purpose, since sharing is what lets the user see them.
std::unique_ptr<TRcFilter> SharedToMeFilter(const TMdSheet &sheet, const QString &userId);
// The duplicate search: records with at least one other record of equal values in every field of Fields,
// through a sub-select of the program (the field names are checked as SQL names, no value goes in).
std::unique_ptr<TRcFilter> DuplicateFilter(const TMdSheet &sheet, const QStringList &fields);
// The recipients the SMS page takes: mobile, display field, ID, and the sheet's id and caption, of Ids.
std::unique_ptr<TRcFilter> SmsRecipientsFilter(const TMdSheet &sheet, const QString &mobileField,
                                               const QString &quickField, const QStringList &ids);

// The id list of a text condition with operator 6: each id quoted, inner quotes doubled; "'-1'" for none.
QString QuotedIdList(const QStringList &ids);
// ":<Prefix>0,:<Prefix>1..." with each id bound in Sql.
QString BindIdList(TSqlInfo &sql, const QString &prefix, const QStringList &ids);
