#pragma once

#include "TMhRegError.h"
#include "mhExport.h"

#include <QString>

#include <QDomNode>
#include <QList>
#include <QVariant>
#include <memory>
#include <vector>

class TParameList;

// One named parameter. In a statement's list the name is the placeholder with its colon (":Name",
// ":PRM_1"); in the value lists of a write description it is the bare column name.
class MH_EXPORT TParame
{
public:
    explicit TParame(TParameList *owner) : m_owner(owner) {}

    const QString &Name() const { return m_name; }
    // Raises 305 "[" + name + "]" when any item of the list (this one included) already has the name,
    // compared without letter case; the name stays unchanged then.
    void SetName(const QString &name);

    const QVariant &Value() const { return m_value; }
    // Booleans become 1/0, date-times the text "yyyy-MM-dd hh:mm:ss"; anything else is kept as given.
    void SetValue(const QVariant &value);

    // 1: Value is SQL text that the update compiler writes literally into its assignment.
    quint8 IsExpression() const { return m_isExpression; }
    void SetIsExpression(quint8 flag) { m_isExpression = flag; }

private:
    friend class TParameList;

    TParameList *m_owner;
    QString m_name;
    // The name as the list compares it, hashed: most comparisons are one of integers.
    quint32 m_key = 0;
    QVariant m_value;
    quint8 m_isExpression = 0;
};

class MH_EXPORT TParameList
{
public:
    explicit TParameList(const QString &name = QString()) : m_name(name) {}
    TParameList(const TParameList &) = delete;
    TParameList &operator=(const TParameList &) = delete;

    // In write descriptions the table name, which the update compiler puts before each column.
    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    TParame *Add(const QString &name, const QVariant &value, quint8 isExpression = 0);
    TParame *Insert(int index, const QString &name, quint8 isExpression, const QVariant &value);
    // Clears the list and adds a copy of each item of Other in order; the list's own Name stays.
    void Assign(const TParameList &other);
    // Replaces the list's items with Other's, in order and without copying them; Other is left empty.
    void TakeFrom(TParameList &other);
    void Clear();
    void Delete(int index);

    int Count() const { return int(m_items.size()); }
    TParame *GetItem(int index) const { return m_items.at(size_t(index)).get(); }
    // Compared trimmed and without letter case.
    TParame *FindParam(const QString &name) const;
    int IndexOfParam(const QString &name) const;

private:
    friend class TParame;

    TParame *addAt(int index, const QString &name, const QVariant &value, quint8 isExpression);

    QString m_name;
    std::vector<std::unique_ptr<TParame>> m_items;
};

// One statement for the executor: SQL text with :Name placeholders and its parameters.
class MH_EXPORT TSqlInfo
{
public:
    explicit TSqlInfo(const QString &sql = QString()) : m_sql(sql) {}
    TSqlInfo(const TSqlInfo &) = delete;
    TSqlInfo &operator=(const TSqlInfo &) = delete;

    void AddSql(const QString &text) { m_sql += text; }
    const QString &GetSql() const { return m_sql; }
    void SetSql(const QString &sql) { m_sql = sql; }
    TParameList *GetParams() { return &m_params; }
    const TParameList *GetParams() const { return &m_params; }

    // A state change names the state it expects: in a transaction, a statement that changes fewer rows
    // than this rolls the whole transaction back. 0 asks nothing.
    int MinRowsAffected() const { return m_minRowsAffected; }
    void SetMinRowsAffected(int rows) { m_minRowsAffected = rows; }

private:
    TParameList m_params;
    QString m_sql;
    int m_minRowsAffected = 0;
};

// Owning list of statements run in one transaction.
class MH_EXPORT TSqlInfoList
{
public:
    TSqlInfoList() = default;
    TSqlInfoList(const TSqlInfoList &) = delete;
    TSqlInfoList &operator=(const TSqlInfoList &) = delete;

    void Add(TSqlInfo *statement) { m_items.emplace_back(statement); }
    int Count() const { return int(m_items.size()); }
    TSqlInfo *GetItem(int index) const { return m_items.at(size_t(index)).get(); }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TSqlInfo>> m_items;
};

// Named base of the query descriptions (InfoKind 0) and the write descriptions (InfoKind 2).
class MH_EXPORT TInfoBase
{
public:
    explicit TInfoBase(const QString &name = QString(), int infoKind = 0) : m_name(name), m_infoKind(infoKind)
    {
    }
    virtual ~TInfoBase();

    virtual void Assign(const TInfoBase &other);
    const QString &GetName() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    int InfoKind() const { return m_infoKind; }

protected:
    TInfoBase(const TInfoBase &) = default;
    TInfoBase &operator=(const TInfoBase &) = default;

private:
    QString m_name;
    int m_infoKind;
};

// A text key and its value (the edited property of the designer's inspector, among others).
struct RKeyValue {
    QString Key;
    QVariant Value;
};

// A list of pointers to key/value records; the records belong to the code that adds them.
class MH_EXPORT TKeyValueList
{
public:
    void Add(RKeyValue *record) { m_items.append(record); }
    RKeyValue *GetItem(int index) const { return m_items.at(index); }
    int Count() const { return int(m_items.size()); }
    // Exact, case-sensitive comparison.
    int IndexOfKey(const QString &key) const;

private:
    QList<RKeyValue *> m_items;
};

// Holders for the object slot of string lists and tree nodes.
class MH_EXPORT TValueObj
{
public:
    explicit TValueObj(const QVariant &value) : Value(value) {}
    QVariant Value;
};

class MH_EXPORT TXmlNdObj
{
public:
    explicit TXmlNdObj(const QDomNode &node) : Node(node) {}
    QDomNode Node;
};
