#pragma once

#include "mhCurrency.h"
#include "mhExport.h"

#include <QCborValue>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QSqlQuery;
class TClientDataSet;

enum TFieldType {
    ftUnknown = 0,
    ftString,
    ftInteger,
    ftLargeint,
    ftFloat,
    ftCurrency,
    ftBoolean,
    ftDate,
    ftTime,
    ftDateTime,
    ftMemo,
    ftBlob
};

struct TFieldDef {
    QString Name;
    TFieldType DataType = ftString;
    int Size = 0;
};

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum TUpdateStatus { usUnmodified, usModified, usInserted };
enum TLocateOption { loCaseInsensitive = 0x1 };
enum TIndexOption { ixDescending = 0x1, ixCaseInsensitive = 0x2 };

// Told about every change a grid has to show; rows are positions in the filtered, sorted view.
class MH_EXPORT IDataSetObserver
{
public:
    virtual ~IDataSetObserver();
    virtual void DataSetReset() = 0;
    virtual void RowInserted(int row) = 0;
    virtual void RowRemoved(int row) = 0;
    virtual void RowChanged(int row) = 0;
    virtual void DataSetDestroyed() = 0;
};

// The row a filter predicate decides on. Text comparisons follow the dataset's case-insensitive option.
class MH_EXPORT TDataRow
{
public:
    TDataRow(const TClientDataSet &dataSet, const QVariantList &values) : m_ds(dataSet), m_values(values) {}

    // Raises TMhRegError 904 naming the field when the dataset has no such field.
    QVariant Value(const QString &field) const;
    QString AsString(const QString &field) const;
    bool IsNull(const QString &field) const { return !Value(field).isValid(); }
    // The value converted to the field's type first; false when it does not convert. Null equals null.
    bool Equals(const QString &field, const QVariant &value) const;
    bool StartsWith(const QString &field, const QString &prefix) const;
    bool In(const QString &field, const QStringList &texts) const;

private:
    const TClientDataSet &m_ds;
    const QVariantList &m_values;
};

using TFilterFunc = std::function<bool(const TDataRow &)>;

// In-memory table standing in for the client dataset: named, typed columns, rows of QVariant, a current
// record, edit/append/delete, a predicate filter and one sort index. NULL is an invalid QVariant; a value is
// converted to its column's type when set (money as TCurrency, dates as QDate/QTime/QDateTime, blobs as
// QByteArray). Copies are deep and carry no observers.
class MH_EXPORT TClientDataSet
{
public:
    TClientDataSet();
    TClientDataSet(const TClientDataSet &other);
    TClientDataSet(TClientDataSet &&other) noexcept;
    TClientDataSet &operator=(const TClientDataSet &other);
    TClientDataSet &operator=(TClientDataSet &&other) noexcept;
    ~TClientDataSet();

    // Structure, while closed. Names are unique without letter case; a duplicate or empty name raises 904.
    void AddFieldDef(const QString &name, TFieldType type, int size = 0);
    void CreateDataSet(); // makes the structure active, empty
    int FieldCount() const { return int(m_fields.size()); }
    const TFieldDef &FieldDef(int i) const;
    // All of them, shared with the dataset until either changes.
    QList<TFieldDef> FieldDefs() const { return m_fields; }
    int FieldIndex(const QString &name) const; // case-insensitive, -1 when missing

    bool Active() const { return m_active; }
    void Close(); // drops rows; the field definitions stay
    void EmptyDataSet();
    TDataSetState State() const;

    // Data packet of all rows, filter and sort aside: in memory a QVariant holding a dataset that shares the
    // rows until either side changes them; on the wire a QCborValue map {cols: [[name, type(, size)]],
    // rows: [[...]]} (ToCbor), which SetData reads as well. A null packet closes the dataset; a malformed
    // one raises 904 and leaves the dataset as it was. Loading keeps the filter and drops the sort; every
    // loaded row is unmodified.
    QVariant Data() const;
    void SetData(const QVariant &packet);
    QCborValue ToCbor() const;
    void FromCbor(const QCborValue &v);

    // Columns named and typed from the query's record, every remaining row fetched; nulls stay null. A type
    // of Types other than ftUnknown is the column's type when every value fits it (the engine's declaration);
    // otherwise the column is typed from the record and its values.
    static TClientDataSet FromQuery(QSqlQuery &q, const QList<TFieldType> &types = {});
    static TFieldType FieldTypeOfSql(QMetaType type);
    // The run time's field-type number (1 string, 3 integer, 5 Boolean, 6 float, 7 currency, 9 date,
    // 10 time, 11 date-time, 15 blob, 16 memo, 25 largeint).
    static int FieldTypeCode(TFieldType type);
    // Chinese name of a type, as error texts show it.
    static QString FieldTypeText(TFieldType type);

    // Navigation over the filtered, sorted view. Moving posts a pending change (or cancels an untouched one).
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const;
    int RecNo() const;        // 1-based; -1 without a current record or while inserting
    void SetRecNo(int recNo); // ignored outside 1..RecordCount
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    // Case-insensitive compare of text fields with loCaseInsensitive; fields "A;B" take a QVariantList.
    bool Locate(const QString &fields, const QVariant &values, int options = 0);

    // The current record (the edit buffer while editing); null without one. Missing fields raise 904.
    QVariant FieldValue(const QString &name) const;
    QVariant FieldValue(int index) const;
    bool IsNull(const QString &name) const { return !FieldValue(name).isValid(); }
    QString AsString(const QString &name) const; // null gives ""
    qint64 AsInteger(const QString &name) const; // null gives 0; raises 904 when not a whole number
    double AsFloat(const QString &name) const;
    TCurrency AsCurrency(const QString &name) const;
    bool AsBoolean(const QString &name) const;
    // usInserted for records appended since the last load, usModified for posted edits of loaded ones.
    TUpdateStatus UpdateStatus() const;

    // A value of row `row` (0-based view position), as stored; null when out of range.
    QVariant RowValue(int row, int field) const;
    // All values of the row, in field order, shared with the dataset until either changes; empty when out
    // of range.
    QVariantList RowValues(int row) const;

    void Append();
    void Insert(); // before the current record
    void Edit();   // on an empty dataset: Insert
    void SetFieldValue(const QString &name, const QVariant &value);
    void SetFieldValue(int index, const QVariant &value);
    void Post();
    void Cancel();
    void Delete(); // raises 904 on an empty dataset
    void AppendRecord(const QVariantList &values);
    // Rows From..From+Count-1 of Source's view appended as they are stored, no value converted again: the
    // packet is the one AppendRecord of their values gives. Source has the same field names and types
    // (else 904); a pending change is posted first; the first record becomes current.
    void AppendRows(const TClientDataSet &source, int from, int count);
    // All rows, filter and sort aside, in the reverse order (a sort index still orders the view); no value
    // is converted again and each row keeps its update status. The first record becomes current.
    void ReverseRows();
    bool Modified() const { return m_modified; }

    // The predicate decides while Filtered is on; changing either goes to the first record.
    void SetFilter(TFilterFunc predicate);
    void SetFiltered(bool on);
    bool Filtered() const { return m_filtered; }
    void SetFilterCaseInsensitive(bool on);
    bool FilterCaseInsensitive() const { return m_filterCaseInsensitive; }

    // The one sort index: ';'-separated field lists, TIndexOption flags for all fields; nulls sort first
    // ascending. Empty fields drop the index, as does loading a structure. The current record stays current.
    void SetSort(const QString &fields, int options = 0, const QString &descFields = QString(),
                 const QString &caseInsFields = QString());
    QString SortFields() const { return m_sortText; }

    void AddObserver(IDataSetObserver *observer);
    void RemoveObserver(IDataSetObserver *observer);
    // Nested; while disabled observers hear nothing, and one reset follows when enabled again.
    void DisableControls() { ++m_disableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // The value converted to the type of field `index`; raises 904 naming the field when it does not fit.
    QVariant ConvertValue(int index, const QVariant &value) const;
    // Display text of a stored value: "" for null, "yyyy-MM-dd hh:mm:ss" for date-times, exact money digits.
    static QString ValueText(const QVariant &value);

private:
    friend class TDataRow;
    struct TRow {
        QVariantList Values;
        TUpdateStatus Status = usUnmodified;
    };
    struct TSortKey {
        int Field;
        bool Descending;
        bool CaseInsensitive;
    };

    void loadPacket(const TClientDataSet &packet);
    void becomeLoaded(TClientDataSet &fresh);
    void copyFrom(const TClientDataSet &other);
    void moveFrom(TClientDataSet &other);
    void checkActive() const;
    void checkBrowseMode();
    int fieldIndexOrThrow(const QString &name) const;
    void rebuildView();
    bool passesFilter(const QVariantList &values) const;
    int compareRows(const QVariantList &a, const QVariantList &b) const;
    int sortedPosition(const QVariantList &values) const;
    void resetNotify();
    template <typename F> void notify(F &&f);

    QList<TFieldDef> m_fields;
    QHash<QString, int> m_index;
    QList<TRow> m_rows;
    QList<int> m_view; // physical row numbers in view order
    int m_cur = -1;
    bool m_bof = true;
    bool m_eof = true;
    bool m_active = false;

    TDataSetState m_state = dsInactive;
    QVariantList m_buffer;
    bool m_modified = false;
    int m_insertPhysical = -1;
    int m_insertRow = -1;

    TFilterFunc m_filter;
    bool m_filtered = false;
    bool m_filterCaseInsensitive = false;
    QList<TSortKey> m_sort;
    QString m_sortText;

    QList<IDataSetObserver *> m_observers;
    int m_disableCount = 0;
    bool m_pendingReset = false;
};

Q_DECLARE_METATYPE(TClientDataSet)
