#pragma once

#include "mhDataSet.h"
#include "mhExport.h"

#include <QDomDocument>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class TMdSheet;
class TNewInfoBase;
class TNUDInfoList;
class TParameList;
class TUpdateInfoBase;

// The writes of a record edit form, without widgets: the row it shows, the uniqueness test, the insert or
// update of the record and its history row in s_log, all posted with the form's queued writes in one
// transaction. Every value is bound; the sheet's table and field names must be SQL names.
// The most customers one user may own by the customer options (strategy 2: MaxCount / MaxCountDay, for
// potential customers WMaxCount / WMaxCountDay); -1 when the strategy is off or there are no options.
MH_EXPORT int CustomerLimitOf(const QDomDocument &customerOption, bool potential);

class MH_EXPORT TEdRecordPost
{
public:
    explicit TEdRecordPost(const TMdSheet &sheet);

    const TMdSheet &Sheet() const { return m_sheet; }
    const QString &TableName() const { return m_table; }

    // The stored row of the record; for an empty ID the table's structure without a row.
    TClientDataSet ReadRow(const QString &recordID) const;
    // True when no record of the table holds Value in the field, the record ExcludeID aside (none when
    // empty). A null value counts as ''.
    bool IsValueUnique(const QString &fieldName, const QVariant &value, const QString &excludeID) const;

    // How many records of the sheet (its table, its RcIdentifier when it has one) the user owns.
    int OwnedRecordCount(const QString &userID) const;

    // The insert of a new record with Values (and the sheet's RcIdentifier when it has one).
    std::unique_ptr<TNewInfoBase> NewRecord(const QString &recordID, const TParameList &values) const;
    // The update of a stored record; a null value clears its column. A record that is gone (deleted
    // meanwhile) fails the transaction.
    std::unique_ptr<TUpdateInfoBase> UpdateRecord(const QString &recordID, const TParameList &values) const;

    // History rows: "新增", and "编辑" with the text of the changes.
    std::unique_ptr<TNewInfoBase> NewLog(const QString &recordID, const QString &displayValue) const;
    std::unique_ptr<TNewInfoBase> EditLog(const QString &recordID, const QString &displayValue,
                                          const QString &changes) const;
    // One line per value of Values that differs from the stored row: the field's caption, ": ", the old
    // value,
    // "-->", the new value and a carriage return. Values compare as the column's type (25 and 25.00 are one
    // money value); a value the row or the sheet's main table does not know adds nothing.
    QString ChangeText(const TClientDataSet &oldRow, const TParameList &values) const;
    // The value of the sheet's display field (QuickQryName) in the row, as text.
    QString DisplayValue(const TClientDataSet &row) const;

    // Posts the list in one transaction, in list order, and empties it, also when it raises. A failure raises
    // TMhRegError with the reason; nothing of the list remains then.
    static void Post(TNUDInfoList &posts);
    // A new record ID: a GUID text with braces.
    static QString NewRecordID();
    // Sets Name to Value, replacing an item of that name, so a value collected twice is posted once.
    static void SetValue(TParameList &list, const QString &name, const QVariant &value);

private:
    std::unique_ptr<TNewInfoBase> logRow(const QString &type, const QString &recordID,
                                         const QString &displayValue,
                                         const std::optional<QString> &remark) const;

    const TMdSheet &m_sheet;
    QString m_table;
};
