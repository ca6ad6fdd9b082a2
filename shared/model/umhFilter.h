#pragma once

#include "mhExport.h"
#include "umhInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// The description of a record query: a tree of conditions, the fields to select, the order, joined tables and
// the page. Callers build it, the business library adds the user's rights to a copy, the SQL compiler turns
// it into a statement and saved searches store it as XML.

class TFilters;
class QDomDocument;
class QDomElement;

// One condition. Kinds (FilterItemType): 0 text, 1 number, 2 Boolean, 3 time, 4 date, 5 date-time, 6 today,
// 7 anniversary, 8 range, 9 record rule, 11 group (no kind 10). Relation: 0 and, 1 or, joining the condition
// to the ones before it in its list. The compiler dispatches on the kind byte, never on the class.
class MH_EXPORT TFilterItemBase
{
public:
    // SubFilters is created empty on the owner's table.
    explicit TFilterItemBase(TFilters *owner, quint8 filterItemType = 0);
    virtual ~TFilterItemBase();
    TFilterItemBase(const TFilterItemBase &) = delete;
    TFilterItemBase &operator=(const TFilterItemBase &) = delete;

    // Copies every field; SubFilters deeply.
    void Assign(const TFilterItemBase &other);

    const QVariant &FilterValue1() const { return m_filterValue1; }
    void SetFilterValue1(const QVariant &value) { m_filterValue1 = value; }
    // Upper bound of a range.
    const QVariant &FilterValue2() const { return m_filterValue2; }
    void SetFilterValue2(const QVariant &value) { m_filterValue2 = value; }
    // Operator code of the kind (see the operator table); only its low 7 bits are kept.
    int FilterTypeIntValue() const { return m_filterTypeIntValue; }
    void SetFilterTypeIntValue(int code) { m_filterTypeIntValue = code & 127; }
    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name) { m_fieldName = name; }
    const QString &Comment() const { return m_comment; }
    void SetComment(const QString &comment) { m_comment = comment; }
    TFilters &SubFilters() { return *m_subFilters; }
    const TFilters &SubFilters() const { return *m_subFilters; }
    quint8 FilterItemType() const { return m_filterItemType; }
    void SetFilterItemType(quint8 kind) { m_filterItemType = kind; }
    quint8 Relation() const { return m_relation; }
    void SetRelation(quint8 relation) { m_relation = relation; }
    // Form of a range (kind 8): 0 and 3 the values, 1 times of day, 2 whole days, 4 years, 5 months of the
    // first value's year, 6 days of the first value's month.
    quint8 BetweenType() const { return m_betweenType; }
    void SetBetweenType(quint8 type) { m_betweenType = type; }
    // The operator's display text ("包含"); not used in SQL.
    const QString &FilterTypeStrValue() const { return m_filterTypeStrValue; }
    void SetFilterTypeStrValue(const QString &text) { m_filterTypeStrValue = text; }

    // Set only by program code that built the value of an in-list condition (text codes 6 and 7) as SQL of
    // its own, a sub-select for instance. Without it the value must be a list of quoted literals, which the
    // compiler binds item by item. Copied by Assign; never read from or written to stored searches.
    bool TrustedSqlValue() const { return m_trustedSqlValue; }
    void SetTrustedSqlValue(bool trusted) { m_trustedSqlValue = trusted; }

protected:
    void Init(const QString &fieldName, int filterType, const QVariant &value, quint8 relation);

private:
    QVariant m_filterValue1;
    QVariant m_filterValue2;
    int m_filterTypeIntValue = 0;
    QString m_fieldName;
    QString m_comment;
    std::unique_ptr<TFilters> m_subFilters;
    quint8 m_filterItemType;
    quint8 m_relation = 0;
    quint8 m_betweenType = 0;
    QString m_filterTypeStrValue;
    bool m_trustedSqlValue = false;
};

// The kind classes only fill the fields; build them through TFilters.
class MH_EXPORT TFilterStrItem : public TFilterItemBase
{
public:
    TFilterStrItem(TFilters *owner, const QString &fieldName, int filterType, const QString &value,
                   quint8 relation);
};

class MH_EXPORT TFilterNumItem : public TFilterItemBase
{
public:
    TFilterNumItem(TFilters *owner, const QString &fieldName, int filterType, const QVariant &value,
                   quint8 relation);
};

class MH_EXPORT TFilterBoolItem : public TFilterItemBase
{
public:
    TFilterBoolItem(TFilters *owner, const QString &fieldName, int filterType, quint8 relation);
};

class MH_EXPORT TFilterTimeItem : public TFilterItemBase
{
public:
    TFilterTimeItem(TFilters *owner, const QString &fieldName, int filterType, const QVariant &value,
                    quint8 relation);
};

class MH_EXPORT TFilterDateItem : public TFilterItemBase
{
public:
    TFilterDateItem(TFilters *owner, const QString &fieldName, int filterType, const QVariant &value,
                    quint8 relation);
};

class MH_EXPORT TFilterDateTimeItem : public TFilterItemBase
{
public:
    TFilterDateTimeItem(TFilters *owner, const QString &fieldName, int filterType, const QVariant &value,
                        quint8 relation);
};

// Compared with today; the value is kept but not used.
class MH_EXPORT TFilterTodayItem : public TFilterItemBase
{
public:
    TFilterTodayItem(TFilters *owner, const QString &fieldName, int filterType, const QVariant &value,
                     quint8 relation);
};

class MH_EXPORT TFilterBirthdayItem : public TFilterItemBase
{
public:
    TFilterBirthdayItem(TFilters *owner, const QString &fieldName, int filterType, const QVariant &value,
                        quint8 relation);
};

// The operator code stays 0; the form is BetweenType.
class MH_EXPORT TFilterBetweenItem : public TFilterItemBase
{
public:
    TFilterBetweenItem(TFilters *owner, const QString &fieldName, quint8 betweenType, const QVariant &value1,
                       const QVariant &value2, quint8 relation);
};

// The value is a bit mask; raises 904 when it is not an integer.
class MH_EXPORT TFilterRcRuleItem : public TFilterItemBase
{
public:
    TFilterRcRuleItem(TFilters *owner, const QString &fieldName, int filterType, const QVariant &value,
                      quint8 relation);
};

// No condition of its own: its SubFilters form one bracketed condition.
class MH_EXPORT TFilterGroupItem : public TFilterItemBase
{
public:
    TFilterGroupItem(TFilters *owner, quint8 relation);
};

// An ordered list of conditions on one table. AliasTableName qualifies the fields in SQL and takes
// DbTableName whenever it is empty.
class MH_EXPORT TFilters
{
public:
    explicit TFilters(const QString &dbTableName = QString());
    ~TFilters();
    TFilters(const TFilters &) = delete;
    TFilters &operator=(const TFilters &) = delete;

    const QString &DbTableName() const { return m_dbTableName; }
    void SetDbTableName(const QString &name);
    const QString &AliasTableName() const { return m_aliasTableName; }
    void SetAliasTableName(const QString &alias);

    int Count() const { return int(m_items.size()); }
    TFilterItemBase *GetItem(int index) const { return m_items.at(size_t(index)).get(); }
    void Clear() { m_items.clear(); }
    // Frees the item, which leaves the list; false when it is not one of the list's.
    bool Remove(const TFilterItemBase *item);
    // Both names, then a copy of every item (as the base class with the same kind byte).
    void Assign(const TFilters &other);

    // One "FilterItem" child of Element per item / an appended item per child element of Element.
    void SaveToXmlNode(QDomElement &element) const;
    void LoadFromXmlNode(const QDomElement &element);

    // Builds an item of class T at the end of the list (today items are made this way).
    template <class T, class... Args> T *Add(Args &&...args)
    {
        auto item = std::make_unique<T>(this, std::forward<Args>(args)...);
        T *p = item.get();
        m_items.push_back(std::move(item));
        return p;
    }

    TFilterStrItem *AddStrItem(const QString &fieldName, int filterType, const QString &value,
                               quint8 relation);
    TFilterNumItem *AddNumItem(const QString &fieldName, int filterType, const QVariant &value,
                               quint8 relation);
    TFilterTimeItem *AddTimeItem(const QString &fieldName, int filterType, const QVariant &value,
                                 quint8 relation);
    TFilterDateItem *AddDateItem(const QString &fieldName, int filterType, const QVariant &value,
                                 quint8 relation);
    TFilterDateTimeItem *AddDateTimeItem(const QString &fieldName, int filterType, const QVariant &value,
                                         quint8 relation);
    TFilterBirthdayItem *AddBirthdayItem(const QString &fieldName, int filterType, const QVariant &value,
                                         quint8 relation);
    TFilterRcRuleItem *AddRcRuleItem(const QString &fieldName, int filterType, const QVariant &value,
                                     quint8 relation);
    TFilterBoolItem *AddBoolItem(const QString &fieldName, int filterType, quint8 relation);
    TFilterBetweenItem *AddBetweenItem(const QString &fieldName, quint8 betweenType, const QVariant &value1,
                                       const QVariant &value2, quint8 relation);
    TFilterGroupItem *AddGroupItem(quint8 relation);

private:
    QString m_dbTableName;
    QString m_aliasTableName;
    std::vector<std::unique_ptr<TFilterItemBase>> m_items;
};

// One selected column. AggregateKind: 0 the plain column, 1 Count, 2 Sum, 3 Min, 4 Max, 5 Avg, 6 FieldName
// is an SQL expression used verbatim. FieldCaption is the output name.
class MH_EXPORT TSelFieldItem
{
public:
    TSelFieldItem(const QString &fieldName, const QString &fieldCaption, quint8 aggregateKind)
        : m_fieldCaption(fieldCaption), m_fieldName(fieldName), m_aggregateKind(aggregateKind)
    {
    }

    const QString &FieldCaption() const { return m_fieldCaption; }
    void SetFieldCaption(const QString &caption) { m_fieldCaption = caption; }
    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name) { m_fieldName = name; }
    quint8 AggregateKind() const { return m_aggregateKind; }
    void SetAggregateKind(quint8 kind) { m_aggregateKind = kind; }

private:
    QString m_fieldCaption;
    QString m_fieldName;
    quint8 m_aggregateKind;
};

// The columns of a query; empty means all columns of the main table. An empty alias takes the table name.
class MH_EXPORT TSelFields
{
public:
    explicit TSelFields(const QString &dbTableName = QString(), const QString &aliasTableName = QString());
    TSelFields(const TSelFields &) = delete;
    TSelFields &operator=(const TSelFields &) = delete;

    const QString &DbTableName() const { return m_dbTableName; }
    void SetDbTableName(const QString &name);
    const QString &AliasTableName() const { return m_aliasTableName; }
    void SetAliasTableName(const QString &alias);

    TSelFieldItem *Add(const QString &fieldName, const QString &fieldCaption, quint8 aggregateKind);
    int Count() const { return int(m_items.size()); }
    TSelFieldItem *GetItem(int index) const { return m_items.at(size_t(index)).get(); }
    void Clear() { m_items.clear(); }
    // Both names, then the items.
    void Assign(const TSelFields &other);
    // One "SelectFieldItem" per item; items read back as plain columns (the aggregate kind is not stored).
    void SaveToXmlNode(QDomElement &element) const;
    void LoadFromXmlNode(const QDomElement &element);
    // True when an item has a kind other than 0 and 6.
    bool HasAggregates() const;

private:
    QString m_dbTableName;
    QString m_aliasTableName;
    std::vector<std::unique_ptr<TSelFieldItem>> m_items;
};

enum EOrderType : quint8 { otAsc = 0, otDesc = 1 };

class MH_EXPORT TOrderByItem
{
public:
    TOrderByItem(const QString &orderFieldName, EOrderType orderType)
        : m_orderType(orderType), m_orderFieldName(orderFieldName)
    {
    }

    EOrderType OrderType() const { return m_orderType; }
    void SetOrderType(EOrderType type) { m_orderType = type; }
    const QString &OrderFieldName() const { return m_orderFieldName; }
    void SetOrderFieldName(const QString &name) { m_orderFieldName = name; }

private:
    EOrderType m_orderType;
    QString m_orderFieldName;
};

class MH_EXPORT TOrderBys
{
public:
    explicit TOrderBys(const QString &dbTableName = QString()) : m_dbTableName(dbTableName) {}
    TOrderBys(const TOrderBys &) = delete;
    TOrderBys &operator=(const TOrderBys &) = delete;

    const QString &DbTableName() const { return m_dbTableName; }
    void SetDbTableName(const QString &name) { m_dbTableName = name; }

    TOrderByItem *Add(const QString &orderFieldName, EOrderType orderType);
    int Count() const { return int(m_items.size()); }
    TOrderByItem *GetItem(int index) const { return m_items.at(size_t(index)).get(); }
    void Clear() { m_items.clear(); }
    void Assign(const TOrderBys &other);
    void SaveToXmlNode(QDomElement &element) const;
    void LoadFromXmlNode(const QDomElement &element);

private:
    QString m_dbTableName;
    std::vector<std::unique_ptr<TOrderByItem>> m_items;
};

// A further ON condition of a join: the joined column FieldName followed by Expree ("= 1").
class MH_EXPORT TJoinOnExpressItem
{
public:
    TJoinOnExpressItem(const QString &fieldName, const QString &expree)
        : m_fieldName(fieldName), m_expree(expree)
    {
    }

    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name) { m_fieldName = name; }
    const QString &Expree() const { return m_expree; }
    void SetExpree(const QString &expree) { m_expree = expree; }

private:
    QString m_fieldName;
    QString m_expree;
};

class MH_EXPORT TJoinOnExpressList
{
public:
    explicit TJoinOnExpressList(const QString &tableName = QString()) : m_tableName(tableName) {}
    TJoinOnExpressList(const TJoinOnExpressList &) = delete;
    TJoinOnExpressList &operator=(const TJoinOnExpressList &) = delete;

    const QString &TableName() const { return m_tableName; }
    void SetTableName(const QString &name) { m_tableName = name; }

    TJoinOnExpressItem *Add(const QString &fieldName, const QString &expree);
    int Count() const { return int(m_items.size()); }
    TJoinOnExpressItem *GetItem(int index) const { return m_items.at(size_t(index)).get(); }
    void Clear() { m_items.clear(); }
    void Assign(const TJoinOnExpressList &other);
    void SaveToXmlNode(QDomElement &element) const;
    void LoadFromXmlNode(const QDomElement &element);

private:
    QString m_tableName;
    std::vector<std::unique_ptr<TJoinOnExpressItem>> m_items;
};

// One joined table: JoinTableName.FS_Key equals M_Key of the main table. JoinType 0 inner, 1 left, 2 right.
// Its four collections are created on JoinTableName; the compiler names AliasTableName.
class MH_EXPORT TJoinFilterItem
{
public:
    TJoinFilterItem(const QString &joinTableName, const QString &mKey, const QString &fsKey, quint8 joinType);
    TJoinFilterItem(const TJoinFilterItem &) = delete;
    TJoinFilterItem &operator=(const TJoinFilterItem &) = delete;

    // All nine fields; the collections deeply.
    void Assign(const TJoinFilterItem &other);

    const QString &JoinTableName() const { return m_joinTableName; }
    void SetJoinTableName(const QString &name) { m_joinTableName = name; }
    const QString &M_Key() const { return m_mKey; }
    void SetM_Key(const QString &key) { m_mKey = key; }
    const QString &FS_Key() const { return m_fsKey; }
    void SetFS_Key(const QString &key) { m_fsKey = key; }
    TFilters &Filters() { return m_filters; }
    const TFilters &Filters() const { return m_filters; }
    TJoinOnExpressList &JoinOnExpressList() { return m_joinOnExpressList; }
    const TJoinOnExpressList &JoinOnExpressList() const { return m_joinOnExpressList; }
    quint8 JoinType() const { return m_joinType; }
    void SetJoinType(quint8 type) { m_joinType = type; }
    const QString &AliasTableName() const { return m_aliasTableName; }
    void SetAliasTableName(const QString &alias) { m_aliasTableName = alias; }
    TSelFields &SelectFields() { return m_selectFields; }
    const TSelFields &SelectFields() const { return m_selectFields; }
    TOrderBys &OrderBys() { return m_orderBys; }
    const TOrderBys &OrderBys() const { return m_orderBys; }

private:
    QString m_joinTableName;
    QString m_mKey;
    QString m_fsKey;
    TFilters m_filters;
    TJoinOnExpressList m_joinOnExpressList;
    quint8 m_joinType;
    QString m_aliasTableName;
    TSelFields m_selectFields;
    TOrderBys m_orderBys;
};

// The joins of a query; TableName is the query's main table.
class MH_EXPORT TJoinFilterList
{
public:
    explicit TJoinFilterList(const QString &tableName = QString()) : m_tableName(tableName) {}
    TJoinFilterList(const TJoinFilterList &) = delete;
    TJoinFilterList &operator=(const TJoinFilterList &) = delete;

    const QString &TableName() const { return m_tableName; }
    void SetTableName(const QString &name) { m_tableName = name; }

    TJoinFilterItem *Add(const QString &joinTableName, const QString &mKey, const QString &fsKey,
                         quint8 joinType);
    int Count() const { return int(m_items.size()); }
    TJoinFilterItem *GetItem(int index) const { return m_items.at(size_t(index)).get(); }
    void Clear() { m_items.clear(); }
    void Assign(const TJoinFilterList &other);
    // The items only, each a "JoinFilterItem" with its four collections.
    void SaveToXmlNode(QDomElement &element) const;
    void LoadFromXmlNode(const QDomElement &element);

private:
    QString m_tableName;
    std::vector<std::unique_ptr<TJoinFilterItem>> m_items;
};

// The description of one query (InfoKind 0). PageIndex: -1 no paging, 1, 2, ... the page; 0 when new.
class MH_EXPORT TFilterBase : public TInfoBase
{
public:
    explicit TFilterBase(const QString &dbTableName = QString());
    // The sheet constructor (CreateForSheet).
    TFilterBase(const QString &mdSheetID, const QString &rcIdentifier, const QString &dbTableName,
                int pageIndex, bool rule);
    ~TFilterBase() override;
    TFilterBase(const TFilterBase &) = delete;
    TFilterBase &operator=(const TFilterBase &) = delete;

    // Everything but LoadCaption and Join, collections deeply; a plain TInfoBase gives its two fields only.
    void Assign(const TInfoBase &other) override;

    const QString &DBTableName() const { return m_dbTableName; }
    // Also names SelectFields, OrderBys and Filters; the joins keep their names.
    void SetDBTableName(const QString &name);

    // Saved searches: Doc becomes a new GBK-declared "FilterInfo" document. MdSheetID, GroupFields, the
    // aggregate kinds and the Name are not stored.
    void SaveToXml(QDomDocument &doc) const;
    // Reads a "FilterInfo" document into this (fresh) description; another root or a null document changes
    // nothing and gives false. A malformed value, or one that must not reach SQL (see umhFilterXml.h),
    // raises TMhRegError and leaves what was read so far.
    bool LoadFromXml(const QDomDocument &doc);
    void ReadFromXmlNode(const QDomElement &element);

    TFilters &Filters() { return m_filters; }
    const TFilters &Filters() const { return m_filters; }
    // True: the business library adds the user's rights conditions.
    bool Rule() const { return m_rule; }
    void SetRule(bool rule) { m_rule = rule; }
    int PageIndex() const { return m_pageIndex; }
    void SetPageIndex(int index) { m_pageIndex = index; }
    // LoadCaption, SqlStr and Join are kept for saved searches; the query services do not read them.
    bool LoadCaption() const { return m_loadCaption; }
    void SetLoadCaption(bool load) { m_loadCaption = load; }
    const QString &SqlStr() const { return m_sqlStr; }
    void SetSqlStr(const QString &sql) { m_sqlStr = sql; }
    TOrderBys &OrderBys() { return m_orderBys; }
    const TOrderBys &OrderBys() const { return m_orderBys; }
    bool Join() const { return m_join; }
    void SetJoin(bool join) { m_join = join; }
    const QString &Comment() const { return m_comment; }
    void SetComment(const QString &comment) { m_comment = comment; }
    const QString &Caption() const { return m_caption; }
    void SetCaption(const QString &caption) { m_caption = caption; }
    TSelFields &SelectFields() { return m_selectFields; }
    const TSelFields &SelectFields() const { return m_selectFields; }
    TJoinFilterList &JoinFilters() { return m_joinFilters; }
    const TJoinFilterList &JoinFilters() const { return m_joinFilters; }
    // A new GUID text with braces unless set; made when first read (most filters, such as the conditions
    // of every write, never are).
    const QString &FilterName() const;
    void SetFilterName(const QString &name);
    bool SysHold() const { return m_sysHold; }
    void SetSysHold(bool hold) { m_sysHold = hold; }
    // Field names to count by.
    QStringList &GroupFields() { return m_groupFields; }
    const QStringList &GroupFields() const { return m_groupFields; }
    // When set, the business library adds an equality condition on the column RcIdentifier.
    const QString &RcIdentifier() const { return m_rcIdentifier; }
    void SetRcIdentifier(const QString &identifier) { m_rcIdentifier = identifier; }
    const QString &MdSheetID() const { return m_mdSheetID; }
    void SetMdSheetID(const QString &id) { m_mdSheetID = id; }
    // Keyset continuation of a paged list: when not empty, the list holds only the rows that follow, in
    // this filter's order, the row whose values these are (by column name, any letter case; every order
    // column must be among them and the order must end in the unique Serial), and only while that row
    // still holds them; PageIndex then counts pages from that row on. A list continues from a page it
    // read this way without skipping the rows before it. When the first order column is descending and
    // the row's value in it is not NULL, the rows with NULL there (which come last) are left out, so that
    // an index on it seeks: the caller reads them on their own. Not stored with saved searches.
    const QVariantMap &SeekAfter() const { return m_seekAfter; }
    void SetSeekAfter(const QVariantMap &rowValues);
    // When Count is above 0, the list holds at most Count rows after the First ones of its order, whatever
    // PageIndex says: a page read from the other end takes only the rows it needs. Not stored with saved
    // searches.
    void SetRowRange(qint64 first, int count);
    qint64 RowRangeFirst() const { return m_rowRangeFirst; }
    int RowRangeCount() const { return m_rowRangeCount; }

private:
    QString m_dbTableName;
    TFilters m_filters;
    bool m_rule = false;
    int m_pageIndex = 0;
    bool m_loadCaption = false;
    QString m_sqlStr;
    TOrderBys m_orderBys;
    bool m_join = false;
    QString m_comment;
    QString m_caption;
    TSelFields m_selectFields;
    TJoinFilterList m_joinFilters;
    mutable QString m_filterName;
    mutable std::once_flag m_filterNamed;
    bool m_sysHold = false;
    QStringList m_groupFields;
    QString m_rcIdentifier;
    QString m_mdSheetID;
    QVariantMap m_seekAfter; // keys lower case
    qint64 m_rowRangeFirst = 0;
    int m_rowRangeCount = 0;
};

// The record filter of one sheet.
class MH_EXPORT TRcFilter : public TFilterBase
{
public:
    using TFilterBase::TFilterBase;
};

// A record filter that counts records per value of its group fields.
class MH_EXPORT TRcGroupFilter : public TRcFilter
{
public:
    TRcGroupFilter(const QString &mdSheetID, const QString &rcIdentifier, const QString &dbTableName,
                   const QStringList &groupFields, int pageIndex, bool rule);
};

class TRcGroups;

// One group value of a level of grouped counts. GroupValue "$null" stands for an empty value. The values,
// texts and counts are filled by the record-group handler.
class MH_EXPORT TRcGroupItem
{
public:
    explicit TRcGroupItem(TRcGroups *owner);
    ~TRcGroupItem();
    TRcGroupItem(const TRcGroupItem &) = delete;
    TRcGroupItem &operator=(const TRcGroupItem &) = delete;

    int Count() const { return m_count; }
    void SetCount(int count) { m_count = count; }
    const QString &GroupValue() const { return m_groupValue; }
    void SetGroupValue(const QString &value) { m_groupValue = value; }
    const QString &DisplayText() const { return m_displayText; }
    void SetDisplayText(const QString &text) { m_displayText = text; }
    // The dataset field type of the group field.
    quint8 DataType() const { return m_dataType; }
    void SetDataType(quint8 type) { m_dataType = type; }
    // The owner's group fields.
    const QStringList &GroupFields() const { return *m_groupFields; }
    // The next level, over the remaining group fields, with this item as Parent.
    TRcGroups &Children() { return *m_children; }
    const TRcGroups &Children() const { return *m_children; }
    const QString &TableName() const { return m_tableName; }
    TRcGroupItem *Parent() const { return m_parent; }
    const QString &GroupFieldName() const { return m_groupFieldName; }
    const QString &MdSheetID() const { return m_mdSheetID; }
    const QString &RcIdentifier() const { return m_rcIdentifier; }

private:
    int m_count = 0;
    QString m_groupValue;
    QString m_displayText;
    quint8 m_dataType = 0;
    const QStringList *m_groupFields;
    QString m_tableName;
    TRcGroupItem *m_parent;
    QString m_groupFieldName;
    QString m_mdSheetID;
    QString m_rcIdentifier;
    std::unique_ptr<TRcGroups> m_children;
};

// One level of a tree of grouped record counts, over the first of its group fields.
class MH_EXPORT TRcGroups
{
public:
    TRcGroups(const QString &mdSheetID, const QStringList &groupFields, const QString &tableName,
              const QString &rcIdentifier, TRcGroupItem *parent = nullptr);
    ~TRcGroups();
    TRcGroups(const TRcGroups &) = delete;
    TRcGroups &operator=(const TRcGroups &) = delete;

    TRcGroupItem *Add();
    int Count() const { return int(m_items.size()); }
    TRcGroupItem *GetItem(int index) const { return m_items.at(size_t(index)).get(); }
    void Clear() { m_items.clear(); }

    const QStringList &GroupFields() const { return m_groupFields; }
    const QString &TableName() const { return m_tableName; }
    // The item one level up; null at the top.
    TRcGroupItem *Parent() const { return m_parent; }
    const QString &MdSheetID() const { return m_mdSheetID; }
    const QString &RcIdentifier() const { return m_rcIdentifier; }

private:
    QStringList m_groupFields;
    QString m_tableName;
    TRcGroupItem *m_parent;
    QString m_mdSheetID;
    QString m_rcIdentifier;
    std::vector<std::unique_ptr<TRcGroupItem>> m_items;
};

// ---- Kinds and operator codes by name. Every search dialog builds its conditions with these, so saved
// searches, advanced searches and the quick search panel mean the same by a code.

namespace FilterKind
{
inline constexpr quint8 Str = 0, Num = 1, Bool = 2, Time = 3, Date = 4, DateTime = 5, Today = 6, Birthday = 7,
                        Between = 8, RcRule = 9, RltField = 10, Group = 11;
} // namespace FilterKind

// Relation of a condition to the ones before it in its list.
namespace FilterRel
{
inline constexpr quint8 And = 0, Or = 1;
} // namespace FilterRel

// FilterTypeIntValue by kind; a range (kind 8) carries its form in BetweenType instead.
namespace FilterOp
{
// text
inline constexpr int StrEmpty = 0, StrNotEmpty = 1, StrEqual = 2, StrNotEqual = 3, StrContains = 4,
                     StrNotContains = 5, StrInList = 6, StrNotInList = 7, StrBlank = 16;
// number
inline constexpr int NumNull = 0, NumNotNull = 1, NumEqual = 2, NumNotEqual = 3, NumLess = 4, NumNotMore = 5,
                     NumMore = 6, NumNotLess = 7;
// Boolean
inline constexpr int BoolNull = 0, BoolNotNull = 1, BoolTrue = 2, BoolFalse = 3;
// time of day: "不晚于" and "不早于" include the time given
inline constexpr int TimeNull = 0, TimeNotNull = 1, TimeBefore = 2, TimeAfter = 3, TimeEqual = 4,
                     TimeNotLater = 5, TimeNotEarlier = 6;
// date, by whole days: "不晚于" and "不早于" include the day given
inline constexpr int DateNull = 0, DateNotNull = 1, DateEqual = 2, DateNotEqual = 3, DateBefore = 4,
                     DateNotLater = 5, DateAfter = 6, DateNotEarlier = 7, DateYesterday = 8, DateToday = 9,
                     DateNotAfterToday = 10, DateNotBeforeToday = 11, DateTomorrow = 12, DateLastWeek = 13,
                     DateThisWeek = 14, DateNextWeek = 15, DateLastMonth = 16, DateThisMonth = 17,
                     DateNextMonth = 18, DateLastQuarter = 19, DateThisQuarter = 20, DateLastYear = 22,
                     DateThisYear = 23, DateMoreDaysAgo = 25, DateFewerDaysAgo = 26;
// date-time
inline constexpr int DateTimeNull = 0, DateTimeNotNull = 1, DateTimeBefore = 2, DateTimeAfter = 3,
                     DateTimeEqual = 4;
// compared with today, by whole days
inline constexpr int TodayNull = 0, TodayNotNull = 1, TodayEqual = 2, TodayNotEqual = 3, TodayBefore = 4,
                     TodayNotLater = 5, TodayAfter = 6, TodayNotEarlier = 7;
// anniversary: day and month
inline constexpr int BirthdayNull = 0, BirthdayNotNull = 1, BirthdayEqual = 2, BirthdayToday = 3,
                     BirthdayThisWeek = 4, BirthdayThisMonth = 5;
// record rule: all bits of the mask set, or not all
inline constexpr int RcRuleAll = 0, RcRuleNotAll = 1;
} // namespace FilterOp

// BetweenType of a range (kind 8).
namespace FilterBetween
{
inline constexpr quint8 Values = 0, Times = 1, Days = 2, DateTimes = 3, Years = 4, Months = 5, MonthDays = 6;
} // namespace FilterBetween

// ---- The operator table: the one place that gives each (kind, operator code) its condition.

// What fills the placeholder {n} of a condition text. "Bound" arguments become statement parameters; the
// others are written into the text and are numbers the program computes, or an in list (see List1).
enum class EFilterArg : quint8 {
    Value1,       // bound: FilterValue1 as it is
    Value2,       // bound: FilterValue2 as it is
    Text1,        // bound: FilterValue1 as text
    Like1,        // bound: "%" + FilterValue1 as text + "%"
    PeriodStart,  // bound: start of the operator's period (GetPeriodDateRange)
    PeriodEnd,    // bound: end of that period
    List1,        // FilterValue1 as an in list: SplitQuotedSqlList items, each bound; written as it stands
                  // only when the item has TrustedSqlValue
    Int1,         // written: FilterValue1 as an integer
    Day1,         // written: day of month of FilterValue1
    Day2,         // written: day of month of FilterValue2
    PeriodDayKey, // written: Month * 100 + Day of the period's start
    PeriodDaySpan, // written: (key of the period's end - PeriodDayKey + 1300) mod 1300
    // Bound as "yyyy-MM-dd", so a day is a range of the column an index serves: the day itself, or the day
    // after it (the first moment no longer in it).
    DayOf1,        // the date of FilterValue1
    DayAfter1,     // the day after the date of FilterValue1
    DayAfter2,     // the day after the date of FilterValue2
    PeriodFirstDay, // the first day of the operator's period
    PeriodDayAfter  // the day after the period's last day
};

// One operator. Condition is the MySQL text: {f} is the qualified column (alias "." FieldName), {1}..{n}
// are Args in order. Code is the operator code, for ranges (kind 8) the BetweenType.
struct MH_EXPORT TFilterOperator {
    quint8 Kind;
    quint8 Code;
    QString Condition;
    QList<EFilterArg> Args;
    qint8 PeriodKind; // for PeriodStart, PeriodEnd, PeriodDayKey and PeriodDaySpan; -1 when none

    // Condition with {f} := column and {n} := args[n - 1], in one pass (values may hold braces).
    QString Expand(const QString &column, const QStringList &args) const;
};

MH_EXPORT const QList<TFilterOperator> &FilterOperatorTable();
// Null when the kind has no such code (kinds 10, 11 and above have no operators).
MH_EXPORT const TFilterOperator *FindFilterOperator(quint8 kind, quint8 code);
// The operator of a condition of kinds 0-9 (by BetweenType for ranges); raises 904 with the kind's text,
// "DateFilter查询类别[21]与数据类型不匹配" or "BetweenFilter于类别[7]与数据类型不匹配", for a code outside
// its table (other kinds raise 904 as well: they have no condition of their own).
MH_EXPORT const TFilterOperator &RequireFilterOperator(const TFilterItemBase &item);

// Splits an in list of quoted SQL literals ('a','b''c') or integers into its values; false for anything
// else, an empty text included.
MH_EXPORT bool SplitQuotedSqlList(const QString &text, QStringList &values);
