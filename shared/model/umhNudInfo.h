#pragma once

#include "mhExport.h"
#include "umhFilter.h"
#include "umhInfo.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

// A write description (InfoKind 2) that the ledger compiles and runs. NudType: 0 insert, 1 update, 2 delete,
// 3 insert or update (TUpsertInfoBase), 4 a statement of the program's own (TSqlNudInfo).
// The value lists are named after the table and hold bare column names; an update value with the expression
// flag is SQL text written into its assignment. Where's Filters select the rows of an update or a delete.
// Name is the ID of the record to insert; the ledger makes one when it is empty.
class MH_EXPORT TNudInfoBase : public TInfoBase
{
public:
    TNudInfoBase(const QString &tableName, quint8 nudType);
    ~TNudInfoBase() override;
    TNudInfoBase(const TNudInfoBase &) = delete;
    TNudInfoBase &operator=(const TNudInfoBase &) = delete;

    quint8 NudType() const { return m_nudType; }
    const QString &TableName() const { return m_tableName; }
    TParameList &InsertValues() { return m_insertValues; }
    const TParameList &InsertValues() const { return m_insertValues; }
    TParameList &UpdateValues() { return m_updateValues; }
    const TParameList &UpdateValues() const { return m_updateValues; }
    TFilterBase &Where() { return m_where; }
    const TFilterBase &Where() const { return m_where; }
    // In a transaction: the fewest rows this write must change, else nothing of the list stays (an update
    // whose Where names the state the record must still be in). 0 asks nothing.
    int MinRowsAffected() const { return m_minRowsAffected; }
    void SetMinRowsAffected(int rows) { m_minRowsAffected = rows; }

private:
    int m_minRowsAffected = 0;
    quint8 m_nudType;
    TParameList m_insertValues;
    TFilterBase m_where;
    TParameList m_updateValues;
    QString m_tableName;
};

class MH_EXPORT TNewInfoBase : public TNudInfoBase
{
public:
    explicit TNewInfoBase(const QString &tableName) : TNudInfoBase(tableName, 0) {}
};

class MH_EXPORT TUpdateInfoBase : public TNudInfoBase
{
public:
    explicit TUpdateInfoBase(const QString &tableName) : TNudInfoBase(tableName, 1) {}
};

class MH_EXPORT TDeleteInfoBase : public TNudInfoBase
{
public:
    explicit TDeleteInfoBase(const QString &tableName) : TNudInfoBase(tableName, 2) {}
};

// Insert, or where the table already holds a row with the same values in KeyFields (a unique key of the
// table) apply the update values to that row instead (NudType 3). The update values are SQL text of the
// program over the row's own columns ("BookCount + 2"), flagged as expressions.
class MH_EXPORT TUpsertInfoBase : public TNudInfoBase
{
public:
    TUpsertInfoBase(const QString &tableName, const QStringList &keyFields)
        : TNudInfoBase(tableName, 3), m_keyFields(keyFields)
    {
    }
    const QStringList &KeyFields() const { return m_keyFields; }

private:
    QStringList m_keyFields;
};

// A statement the program wrote, with its values bound (NudType 4), run as it stands at its place in the
// list: a write whose amounts are read by the statement itself from rows the same transaction sees
// ("... set Count = Count + (select sum(...) ...)"). Its text holds names and SQL of the program only.
class MH_EXPORT TSqlNudInfo : public TNudInfoBase
{
public:
    explicit TSqlNudInfo(const QString &sql) : TNudInfoBase(QString(), 4), m_statement(sql) {}
    TSqlInfo &Statement() { return m_statement; }
    const TSqlInfo &Statement() const { return m_statement; }

private:
    TSqlInfo m_statement;
};

// Write descriptions posted in one transaction, in list order; the list owns them.
class MH_EXPORT TNUDInfoList
{
public:
    TNUDInfoList() = default;
    TNUDInfoList(const TNUDInfoList &) = delete;
    TNUDInfoList &operator=(const TNUDInfoList &) = delete;

    void Add(TNudInfoBase *description) { m_items.emplace_back(description); }
    void Insert(int index, TNudInfoBase *description);
    int Count() const { return int(m_items.size()); }
    TNudInfoBase *GetItem(int index) const { return m_items.at(size_t(index)).get(); }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TNudInfoBase>> m_items;
};

// One column to add to or change in a table. Size is the size as entered (decimal places for float and
// currency), DataType the field data type code; NotNull 1 means NOT NULL.
class MH_EXPORT TDTFieldInfoBase
{
public:
    TDTFieldInfoBase(const QString &tableName, int size, int dataType, const QString &fieldName)
        : Size(size), TableName(tableName), FieldName(fieldName), DataType(dataType)
    {
    }

    int Size;
    QString TableName;
    QString FieldName;
    int DataType;
    quint8 NotNull = 0;
    QVariant DefaultValue;
};
