/*
 * Describes a query in memory (conditions, selected fields, order, joins, grouped counts) and
 * holds the table of SQL patterns for the conditions. A TFilters owns its items and each item owns
 * a nested TFilters, so conditions form a tree; the Assign methods copy such trees item by item.
 * To turn an item into SQL, RequireFilterOperator finds its pattern by kind and code, and Expand
 * puts the column and the argument texts into it. The kind numbers in the item constructors, the
 * table and kindName have to agree.
 */
#include "umhFilter.h"

#include <QUuid>

// ---- condition items

TFilterItemBase::TFilterItemBase(TFilters *owner, quint8 filterItemType)
    : m_subFilters(std::make_unique<TFilters>(owner ? owner->DbTableName() : QString())),
      m_filterItemType(filterItemType)
{
}

TFilterItemBase::~TFilterItemBase() = default;

// Sets what the item kinds have in common. The second value and the between type are left alone,
// so TFilterBetweenItem sets them itself afterwards.
void TFilterItemBase::Init(const QString &fieldName, int filterType, const QVariant &value, quint8 relation)
{
    m_fieldName = fieldName;
    SetFilterTypeIntValue(filterType);
    m_filterValue1 = value;
    m_relation = relation;
}

// Copies the kind number too, so the target behaves as the source's kind whatever class it was
// created as. The nested conditions are copied in depth, and the two items share none of them.
void TFilterItemBase::Assign(const TFilterItemBase &other)
{
    if (&other == this)
        return;
    m_filterValue1 = other.m_filterValue1;
    m_filterValue2 = other.m_filterValue2;
    m_filterTypeIntValue = other.m_filterTypeIntValue;
    m_fieldName = other.m_fieldName;
    m_comment = other.m_comment;
    m_subFilters->Assign(*other.m_subFilters);
    m_filterItemType = other.m_filterItemType;
    m_relation = other.m_relation;
    m_betweenType = other.m_betweenType;
    m_filterTypeStrValue = other.m_filterTypeStrValue;
    m_trustedSqlValue = other.m_trustedSqlValue;
}

// The number each of these constructors passes to the base is the kind RequireFilterOperator
// searches for, from 0 for text to 9 for RcRule. A changed number would send the item to another
// kind's patterns.
TFilterStrItem::TFilterStrItem(TFilters *owner, const QString &fieldName, int filterType,
                               const QString &value, quint8 relation)
    : TFilterItemBase(owner, 0)
{
    Init(fieldName, filterType, value, relation);
}

TFilterNumItem::TFilterNumItem(TFilters *owner, const QString &fieldName, int filterType,
                               const QVariant &value, quint8 relation)
    : TFilterItemBase(owner, 1)
{
    Init(fieldName, filterType, value, relation);
}

// Takes no value, since the Bool patterns have no argument.
TFilterBoolItem::TFilterBoolItem(TFilters *owner, const QString &fieldName, int filterType, quint8 relation)
    : TFilterItemBase(owner, 2)
{
    Init(fieldName, filterType, QVariant(), relation);
}

TFilterTimeItem::TFilterTimeItem(TFilters *owner, const QString &fieldName, int filterType,
                                 const QVariant &value, quint8 relation)
    : TFilterItemBase(owner, 3)
{
    Init(fieldName, filterType, value, relation);
}

TFilterDateItem::TFilterDateItem(TFilters *owner, const QString &fieldName, int filterType,
                                 const QVariant &value, quint8 relation)
    : TFilterItemBase(owner, 4)
{
    Init(fieldName, filterType, value, relation);
}

TFilterDateTimeItem::TFilterDateTimeItem(TFilters *owner, const QString &fieldName, int filterType,
                                         const QVariant &value, quint8 relation)
    : TFilterItemBase(owner, 5)
{
    Init(fieldName, filterType, value, relation);
}

// The value is stored, but the Today patterns compare with the database's current day and take no
// argument.
TFilterTodayItem::TFilterTodayItem(TFilters *owner, const QString &fieldName, int filterType,
                                   const QVariant &value, quint8 relation)
    : TFilterItemBase(owner, 6)
{
    Init(fieldName, filterType, value, relation);
}

// Of the Birthday patterns only BirthdayEqual uses the value.
TFilterBirthdayItem::TFilterBirthdayItem(TFilters *owner, const QString &fieldName, int filterType,
                                         const QVariant &value, quint8 relation)
    : TFilterItemBase(owner, 7)
{
    Init(fieldName, filterType, value, relation);
}

TFilterBetweenItem::TFilterBetweenItem(TFilters *owner, const QString &fieldName, quint8 betweenType,
                                       const QVariant &value1, const QVariant &value2, quint8 relation)
    : TFilterItemBase(owner, 8)
{
    // The filter type stays 0 because this kind is looked up by its between type instead.
    Init(fieldName, 0, value1, relation);
    SetFilterValue2(value2);
    SetBetweenType(betweenType);
}

TFilterRcRuleItem::TFilterRcRuleItem(TFilters *owner, const QString &fieldName, int filterType,
                                     const QVariant &value, quint8 relation)
    : TFilterItemBase(owner, 9)
{
    bool ok = false;
    const int mask = value.toInt(&ok);
    // The mask is written into the SQL text, so only a number may get there.
    if (!ok)
        throw TMhRegError(904, 2, "RcRuleFilter查询值[" + value.toString() + "]与数据类型不匹配");
    // The converted number is stored, not the value as given: the text "5" becomes the integer 5.
    Init(fieldName, filterType, mask, relation);
}

// Has neither field nor value; its content is the nested TFilters made by the base constructor.
TFilterGroupItem::TFilterGroupItem(TFilters *owner, quint8 relation) : TFilterItemBase(owner, 11)
{
    Init(QString(), 0, QVariant(), relation);
}

// ---- TFilters

TFilters::TFilters(const QString &dbTableName)
{
    // The alias is still empty at this point, so it takes the table name as well.
    SetDbTableName(dbTableName);
}

TFilters::~TFilters() = default;

void TFilters::SetDbTableName(const QString &name)
{
    m_dbTableName = name;
    if (m_aliasTableName.isEmpty())
        m_aliasTableName = name;
}

void TFilters::SetAliasTableName(const QString &alias)
{
    // An empty alias means the table's own name, so columns always get a qualifier when there is a
    // table name.
    m_aliasTableName = alias.isEmpty() ? m_dbTableName : alias;
}

// Compares addresses, not contents, and searches this level only; an item inside a group must be
// removed from that group's list. The item is destroyed, so the caller's pointer is dead after a
// true result.
bool TFilters::Remove(const TFilterItemBase *item)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->get() == item) {
            m_items.erase(it);
            return true;
        }
    }
    return false;
}

void TFilters::Assign(const TFilters &other)
{
    if (&other == this)
        return;
    // The table comes first, then the alias explicitly, so that an alias this list had before does
    // not survive.
    SetDbTableName(other.m_dbTableName);
    SetAliasTableName(other.m_aliasTableName);
    // The old items go before the new ones are copied. The source must therefore not be a list
    // nested below this one, because it would be destroyed with them.
    Clear();
    // Copies are created as plain TFilterItemBase with the source's kind number. Code that handles
    // copied filters must go by FilterItemType, as a cast to TFilterStrItem or the like would not
    // succeed.
    for (const auto &item : other.m_items)
        Add<TFilterItemBase>(item->FilterItemType())->Assign(*item);
}

// The Add...Item methods return a pointer for further settings, but the list keeps ownership; the
// pointer is good until the item is removed or the list is cleared or destroyed.
TFilterStrItem *TFilters::AddStrItem(const QString &fieldName, int filterType, const QString &value,
                                     quint8 relation)
{
    return Add<TFilterStrItem>(fieldName, filterType, value, relation);
}

TFilterNumItem *TFilters::AddNumItem(const QString &fieldName, int filterType, const QVariant &value,
                                     quint8 relation)
{
    return Add<TFilterNumItem>(fieldName, filterType, value, relation);
}

TFilterTimeItem *TFilters::AddTimeItem(const QString &fieldName, int filterType, const QVariant &value,
                                       quint8 relation)
{
    return Add<TFilterTimeItem>(fieldName, filterType, value, relation);
}

TFilterDateItem *TFilters::AddDateItem(const QString &fieldName, int filterType, const QVariant &value,
                                       quint8 relation)
{
    return Add<TFilterDateItem>(fieldName, filterType, value, relation);
}

TFilterDateTimeItem *TFilters::AddDateTimeItem(const QString &fieldName, int filterType,
                                               const QVariant &value, quint8 relation)
{
    return Add<TFilterDateTimeItem>(fieldName, filterType, value, relation);
}

TFilterBirthdayItem *TFilters::AddBirthdayItem(const QString &fieldName, int filterType,
                                               const QVariant &value, quint8 relation)
{
    return Add<TFilterBirthdayItem>(fieldName, filterType, value, relation);
}

TFilterRcRuleItem *TFilters::AddRcRuleItem(const QString &fieldName, int filterType, const QVariant &value,
                                           quint8 relation)
{
    // Throws when the value is no number, because the item's constructor checks it.
    return Add<TFilterRcRuleItem>(fieldName, filterType, value, relation);
}

TFilterBoolItem *TFilters::AddBoolItem(const QString &fieldName, int filterType, quint8 relation)
{
    return Add<TFilterBoolItem>(fieldName, filterType, relation);
}

TFilterBetweenItem *TFilters::AddBetweenItem(const QString &fieldName, quint8 betweenType,
                                             const QVariant &value1, const QVariant &value2, quint8 relation)
{
    return Add<TFilterBetweenItem>(fieldName, betweenType, value1, value2, relation);
}

TFilterGroupItem *TFilters::AddGroupItem(quint8 relation)
{
    return Add<TFilterGroupItem>(relation);
}

// ---- select fields, order, joins

TSelFields::TSelFields(const QString &dbTableName, const QString &aliasTableName)
{
    // Must be set before the alias, which falls back to it when empty.
    m_dbTableName = dbTableName;
    SetAliasTableName(aliasTableName);
}

void TSelFields::SetDbTableName(const QString &name)
{
    // An alias that only stood for the table follows it; "A.Name ... FROM B" would fail.
    if (m_aliasTableName.isEmpty() || m_aliasTableName == m_dbTableName)
        m_aliasTableName = name;
    // Changed last, because the test above needs the old name. With table A and alias A, setting B
    // gives B for both; with alias x, the alias stays x.
    m_dbTableName = name;
}

void TSelFields::SetAliasTableName(const QString &alias)
{
    m_aliasTableName = alias.isEmpty() ? m_dbTableName : alias;
}

TSelFieldItem *TSelFields::Add(const QString &fieldName, const QString &fieldCaption, quint8 aggregateKind)
{
    m_items.push_back(std::make_unique<TSelFieldItem>(fieldName, fieldCaption, aggregateKind));
    return m_items.back().get();
}

void TSelFields::Assign(const TSelFields &other)
{
    if (&other == this)
        return;
    // Set directly, since the next line decides the alias anyway.
    m_dbTableName = other.m_dbTableName;
    SetAliasTableName(other.m_aliasTableName);
    Clear();
    // Items are rebuilt from these three properties; a new property of TSelFieldItem has to be
    // added here or copies lose it.
    for (const auto &item : other.m_items)
        Add(item->FieldName(), item->FieldCaption(), item->AggregateKind());
}

// Kinds 0 and 6 do not count; a single item of another kind is enough. An empty list gives false.
bool TSelFields::HasAggregates() const
{
    for (const auto &item : m_items) {
        if (item->AggregateKind() != 0 && item->AggregateKind() != 6)
            return true;
    }
    return false;
}

TOrderByItem *TOrderBys::Add(const QString &orderFieldName, EOrderType orderType)
{
    m_items.push_back(std::make_unique<TOrderByItem>(orderFieldName, orderType));
    return m_items.back().get();
}

void TOrderBys::Assign(const TOrderBys &other)
{
    if (&other == this)
        return;
    m_dbTableName = other.m_dbTableName;
    Clear();
    // The order of the items is kept, which matters because the first one sorts before the second.
    for (const auto &item : other.m_items)
        Add(item->OrderFieldName(), item->OrderType());
}

TJoinOnExpressItem *TJoinOnExpressList::Add(const QString &fieldName, const QString &expree)
{
    m_items.push_back(std::make_unique<TJoinOnExpressItem>(fieldName, expree));
    return m_items.back().get();
}

void TJoinOnExpressList::Assign(const TJoinOnExpressList &other)
{
    if (&other == this)
        return;
    m_tableName = other.m_tableName;
    Clear();
    for (const auto &item : other.m_items)
        Add(item->FieldName(), item->Expree());
}

TJoinFilterItem::TJoinFilterItem(const QString &joinTableName, const QString &mKey, const QString &fsKey,
                                 quint8 joinType)
    : m_joinTableName(joinTableName), m_mKey(mKey), m_fsKey(fsKey), m_filters(joinTableName),
      m_joinOnExpressList(joinTableName), m_joinType(joinType), m_selectFields(joinTableName),
      m_orderBys(joinTableName)
{
}

void TJoinFilterItem::Assign(const TJoinFilterItem &other)
{
    if (&other == this)
        return;
    m_joinTableName = other.m_joinTableName;
    m_mKey = other.m_mKey;
    m_fsKey = other.m_fsKey;
    // The nested lists are copied through their own Assign, so the two joins can be changed
    // independently afterwards.
    m_filters.Assign(other.m_filters);
    m_joinOnExpressList.Assign(other.m_joinOnExpressList);
    m_joinType = other.m_joinType;
    m_aliasTableName = other.m_aliasTableName;
    m_selectFields.Assign(other.m_selectFields);
    m_orderBys.Assign(other.m_orderBys);
}

TJoinFilterItem *TJoinFilterList::Add(const QString &joinTableName, const QString &mKey, const QString &fsKey,
                                      quint8 joinType)
{
    m_items.push_back(std::make_unique<TJoinFilterItem>(joinTableName, mKey, fsKey, joinType));
    return m_items.back().get();
}

void TJoinFilterList::Assign(const TJoinFilterList &other)
{
    if (&other == this)
        return;
    m_tableName = other.m_tableName;
    Clear();
    // The new item starts with placeholder arguments, and Assign then fills in the names, keys,
    // join type and nested lists.
    for (const auto &item : other.m_items)
        Add(QString(), QString(), QString(), 0)->Assign(*item);
}

// ---- query descriptions

TFilterBase::TFilterBase(const QString &dbTableName)
    : TInfoBase(QString(), 0), m_dbTableName(dbTableName), m_filters(dbTableName), m_orderBys(dbTableName),
      m_selectFields(dbTableName), m_joinFilters(dbTableName)
{
}

TFilterBase::TFilterBase(const QString &mdSheetID, const QString &rcIdentifier, const QString &dbTableName,
                         int pageIndex, bool rule)
    : TFilterBase(dbTableName)
{
    m_mdSheetID = mdSheetID;
    m_rcIdentifier = rcIdentifier;
    m_pageIndex = pageIndex;
    m_rule = rule;
}

TFilterBase::~TFilterBase() = default;

const QString &TFilterBase::FilterName() const
{
    // The name is made on first use, and call_once gives threads that ask at the same time the
    // same one. Queries whose name nobody asks for never create a GUID.
    std::call_once(m_filterNamed,
                   [this] { m_filterName = QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); });
    return m_filterName;
}

void TFilterBase::SetFilterName(const QString &name)
{
    // Uses up the flag without doing anything; otherwise the next FilterName would replace the
    // given name with a GUID. The assignment below is not covered by the flag, so the name has to
    // be set before other threads read it.
    std::call_once(m_filterNamed, [] {});
    m_filterName = name;
}

// The select list, order and conditions each hold their own copy of the table name, so setting
// m_dbTableName alone would leave them on the old table.
void TFilterBase::SetDBTableName(const QString &name)
{
    m_dbTableName = name;
    m_selectFields.SetDbTableName(name);
    m_orderBys.SetDbTableName(name);
    m_filters.SetDbTableName(name);
}

void TFilterBase::Assign(const TInfoBase &other)
{
    if (&other == this)
        return;
    // The common part is copied from any TInfoBase. If the source is no TFilterBase, the copy ends
    // there and the query settings stay as they were.
    TInfoBase::Assign(other);
    const auto *src = dynamic_cast<const TFilterBase *>(&other);
    if (!src)
        return;
    m_mdSheetID = src->m_mdSheetID;
    m_rcIdentifier = src->m_rcIdentifier;
    SetDBTableName(src->m_dbTableName);
    m_filters.Assign(src->m_filters);
    m_rule = src->m_rule;
    m_pageIndex = src->m_pageIndex;
    m_sqlStr = src->m_sqlStr;
    m_orderBys.Assign(src->m_orderBys);
    m_comment = src->m_comment;
    m_caption = src->m_caption;
    m_selectFields.Assign(src->m_selectFields);
    m_joinFilters.Assign(src->m_joinFilters);
    m_sysHold = src->m_sysHold;
    // Asking for the name creates it in the source if it has none yet, so source and copy end up
    // with the same name.
    SetFilterName(src->FilterName());
    m_groupFields = src->m_groupFields;
    m_seekAfter = src->m_seekAfter;
    m_rowRangeFirst = src->m_rowRangeFirst;
    m_rowRangeCount = src->m_rowRangeCount;
}

void TFilterBase::SetRowRange(qint64 first, int count)
{
    // A negative start becomes 0, so -5 starts at the first row. The count is stored as given.
    m_rowRangeFirst = qMax<qint64>(first, 0);
    m_rowRangeCount = count;
}

void TFilterBase::SetSeekAfter(const QVariantMap &rowValues)
{
    // Replaces the earlier values rather than adding to them. Keys are stored in lower case, so
    // lookups must use lower case; if both "ID" and "id" are given, "id" wins because the map
    // yields it later.
    m_seekAfter.clear();
    for (auto i = rowValues.cbegin(); i != rowValues.cend(); ++i)
        m_seekAfter.insert(i.key().toLower(), i.value());
}

TRcGroupFilter::TRcGroupFilter(const QString &mdSheetID, const QString &rcIdentifier,
                               const QString &dbTableName, const QStringList &groupFields, int pageIndex,
                               bool rule)
    : TRcFilter(mdSheetID, rcIdentifier, dbTableName, pageIndex, rule)
{
    GroupFields() = groupFields;
}

// ---- grouped counts

TRcGroupItem::TRcGroupItem(TRcGroups *owner)
    : m_groupFields(&owner->GroupFields()), m_tableName(owner->TableName()), m_parent(owner->Parent()),
      m_groupFieldName(owner->GroupFields().value(0)),
      // The sheet travels down with the table, so a deeper level is counted under the same sheet's rights.
      m_mdSheetID(owner->MdSheetID()), m_rcIdentifier(owner->RcIdentifier()),
      m_children(std::make_unique<TRcGroups>(m_mdSheetID, owner->GroupFields().mid(1), m_tableName,
                                             m_rcIdentifier, this))
{
}

TRcGroupItem::~TRcGroupItem() = default;

TRcGroups::TRcGroups(const QString &mdSheetID, const QStringList &groupFields, const QString &tableName,
                     const QString &rcIdentifier, TRcGroupItem *parent)
    : m_groupFields(groupFields), m_tableName(tableName), m_parent(parent), m_mdSheetID(mdSheetID),
      m_rcIdentifier(rcIdentifier)
{
}

TRcGroups::~TRcGroups() = default;

// Builds one level of the grouping. With the fields Region and City, an item added here groups by
// Region and its children receive just City; items added there get an empty remainder. A new item
// has a child list but no child items, so the construction does not run on by itself.
TRcGroupItem *TRcGroups::Add()
{
    // The item keeps the address of this list's field names and a pointer to its parent, so it
    // must not outlive the list.
    m_items.push_back(std::make_unique<TRcGroupItem>(this));
    return m_items.back().get();
}

// ---- operator table

namespace
{

using A = EFilterArg;

// args says what goes into {1}, {2} and so on, in that order, while {f} is the column. A
// periodKind of -1 marks a pattern that belongs to no calendar period.
TFilterOperator op(quint8 kind, quint8 code, const QString &condition, QList<EFilterArg> args = {},
                   qint8 periodKind = -1)
{
    return TFilterOperator{kind, code, condition, std::move(args), periodKind};
}

// Two patterns worked through. With today the 10th and N = 3, more days ago means before the 7th,
// and fewer days ago means from the 8th on. For a birthday week from 29 December to 4 January, the
// first day's key is 1229 and the span 175: 31 December gives (1231 + 1300 - 1229) % 1300 = 2 and
// 2 January gives 173, both inside, while 5 January gives 176 and falls outside.
QList<TFilterOperator> buildTable()
{
    using namespace FilterOp;
    namespace K = FilterKind;
    namespace B = FilterBetween;
    QList<TFilterOperator> t;
    const char *isNull = "({f} is null )";
    const char *notNull = "(not({f} is null ))";

    // A NULL column makes a comparison unknown, and its negation as well. StrNotEqual,
    // StrNotContains and StrNotInList therefore leave out rows where the column is NULL, just as
    // their positive forms do.
    t << op(K::Str, StrEmpty, "(({f} is null ) or ({f} = ''))")
      << op(K::Str, StrNotEmpty, "(not(({f} is null ) or ({f} = '')))")
      << op(K::Str, StrEqual, "({f} = {1})", {A::Text1})
      << op(K::Str, StrNotEqual, "(not({f} = {1}))", {A::Text1})
      << op(K::Str, StrContains, "({f} Like({1}))", {A::Like1})
      << op(K::Str, StrNotContains, "(not({f} Like({1})))", {A::Like1})
      << op(K::Str, StrInList, "({f} in ({1})) ", {A::List1})
      << op(K::Str, StrNotInList, "(not({f} in ({1}))) ", {A::List1});
    // Null or nothing but blanks: one group of the grouped counts holds all of them, on every engine.
    t << op(K::Str, StrBlank, "(({f} is null ) or (trim({f}) = ''))");

    t << op(K::Num, NumNull, isNull) << op(K::Num, NumNotNull, notNull)
      << op(K::Num, NumEqual, "({f} = {1})", {A::Value1})
      << op(K::Num, NumNotEqual, "(not({f} = {1}))", {A::Value1})
      << op(K::Num, NumLess, "({f} < {1})", {A::Value1})
      << op(K::Num, NumNotMore, "({f} <= {1})", {A::Value1})
      << op(K::Num, NumMore, "({f} > {1})", {A::Value1})
      << op(K::Num, NumNotLess, "({f} >= {1})", {A::Value1});

    // A NULL is neither true nor false here: BoolFalse finds stored zeros only, and BoolNull is
    // needed for the rest.
    t << op(K::Bool, BoolNull, isNull) << op(K::Bool, BoolNotNull, notNull)
      << op(K::Bool, BoolTrue, "({f} = 1 )") << op(K::Bool, BoolFalse, "({f} = 0 )");

    // Time() on both sides drops the day, so 08:30 on two different days counts as equal.
    t << op(K::Time, TimeNull, isNull) << op(K::Time, TimeNotNull, notNull)
      << op(K::Time, TimeBefore, "(Time({f}) < Time({1}))", {A::Value1})
      << op(K::Time, TimeAfter, "(Time({f}) > Time({1}))", {A::Value1})
      << op(K::Time, TimeEqual, "(Time({f}) = Time({1}))", {A::Value1})
      << op(K::Time, TimeNotLater, "(Time({f}) <= Time({1}))", {A::Value1})
      << op(K::Time, TimeNotEarlier, "(Time({f}) >= Time({1}))", {A::Value1});

    // Dates by whole days. Each day is written as a range of the column, the day itself up to the next one,
    // so an index on the column serves it; "today" is the database's (date(now())).
    const QString today = QStringLiteral("date(now())");
    const QString tomorrow = QStringLiteral("adddate(date(now()), 1)");
    // The upper end is excluded, so a time late in the last day still belongs to it and midnight
    // of the next day does not.
    const char *day = "(({f} >= {1}) and ({f} < {2}))";
    // For a value on the 5th, DateBefore compares with the start of the 5th, DateNotLater and
    // DateAfter with the start of the 6th. A record from the 5th at 23:59 is thus not later, and
    // not after.
    t << op(K::Date, DateNull, isNull) << op(K::Date, DateNotNull, notNull)
      << op(K::Date, DateEqual, day, {A::DayOf1, A::DayAfter1})
      << op(K::Date, DateNotEqual, "(not(({f} >= {1}) and ({f} < {2})))", {A::DayOf1, A::DayAfter1})
      << op(K::Date, DateBefore, "({f} < {1})", {A::DayOf1})
      << op(K::Date, DateNotLater, "({f} < {1})", {A::DayAfter1})
      << op(K::Date, DateAfter, "({f} >= {1})", {A::DayAfter1})
      << op(K::Date, DateNotEarlier, "({f} >= {1})", {A::DayOf1});
    // arg() fills %1 and %2 now, while {f} and {1} remain for Expand. In DateTomorrow the two are
    // swapped: %1 is tomorrow, and the upper end is today plus 2.
    t << op(K::Date, DateYesterday, QString("(({f} >= adddate(%1, -1)) and ({f} < %1))").arg(today))
      << op(K::Date, DateToday, QString("(({f} >= %1) and ({f} < %2))").arg(today, tomorrow))
      << op(K::Date, DateNotAfterToday, QString("({f} < %1)").arg(tomorrow))
      << op(K::Date, DateNotBeforeToday, QString("({f} >= %1)").arg(today))
      << op(K::Date, DateTomorrow, QString("(({f} >= %1) and ({f} < adddate(%2, 2)))").arg(tomorrow, today));
    // Last week to this quarter are periods 0 to 7; last year and this year periods 9 and 10 (next quarter
    // and next year have no code).
    for (int code = DateLastWeek; code <= DateThisQuarter; ++code)
        t << op(K::Date, quint8(code), day, {A::PeriodFirstDay, A::PeriodDayAfter},
                qint8(code - DateLastWeek));
    t << op(K::Date, DateLastYear, day, {A::PeriodFirstDay, A::PeriodDayAfter}, 9)
      << op(K::Date, DateThisYear, day, {A::PeriodFirstDay, A::PeriodDayAfter}, 10);
    // More than / fewer than N days ago, counted in whole days.
    t << op(K::Date, DateMoreDaysAgo, QString("({f} < adddate(%1, -{1}))").arg(today), {A::Value1})
      << op(K::Date, DateFewerDaysAgo, QString("({f} >= adddate(%1, 1 - {1}))").arg(today), {A::Value1});

    // Compared as exact moments and not by whole days, so DateTimeEqual finds only records with
    // the very same time of day.
    t << op(K::DateTime, DateTimeNull, isNull) << op(K::DateTime, DateTimeNotNull, notNull)
      << op(K::DateTime, DateTimeBefore, "({f} < {1})", {A::Value1})
      << op(K::DateTime, DateTimeAfter, "({f} > {1})", {A::Value1})
      << op(K::DateTime, DateTimeEqual, "({f} = {1})", {A::Value1});

    // Compared with today, by whole days and as ranges of the column like the dates.
    t << op(K::Today, TodayNull, isNull) << op(K::Today, TodayNotNull, notNull)
      << op(K::Today, TodayEqual, QString("(({f} >= %1) and ({f} < %2))").arg(today, tomorrow))
      << op(K::Today, TodayNotEqual, QString("(not(({f} >= %1) and ({f} < %2)))").arg(today, tomorrow))
      << op(K::Today, TodayBefore, QString("({f} < %1)").arg(today))
      << op(K::Today, TodayNotLater, QString("({f} < %1)").arg(tomorrow))
      << op(K::Today, TodayAfter, QString("({f} >= %1)").arg(tomorrow))
      << op(K::Today, TodayNotEarlier, QString("({f} >= %1)").arg(today));

    // "This week" compares day and month with the days of the current week (Monday to Sunday, across a year
    // end too): week() of the stored date counts weeks of that date's own year.
    t << op(K::Birthday, BirthdayNull, isNull) << op(K::Birthday, BirthdayNotNull, notNull)
      << op(K::Birthday, BirthdayEqual, "((day({f}) = day({1})) and (month({f}) = month({2})))",
            {A::Value1, A::Value1})
      << op(K::Birthday, BirthdayToday, "((day({f}) = day(now())) and (month({f}) = month(now())))")
      << op(K::Birthday, BirthdayThisWeek, "((((Month({f}) * 100 + day({f})) + 1300 - {1}) % 1300) <= {2})",
            {A::PeriodDayKey, A::PeriodDaySpan}, 1)
      << op(K::Birthday, BirthdayThisMonth, "(month({f}) = month(now()))");

    // BETWEEN includes both ends. Days uses the half-open day range instead, up to the day after
    // the second value, so the whole last day counts.
    const char *plain = "({f} BETWEEN {1} AND {2})";
    // Months takes its year from the first value alone, and MonthDays its month, so both values
    // should lie in the same year or month: March to June works, while November to February would
    // match nothing. An argument may be listed twice, as Value1 is for Months, where {1} gives the
    // year and {2} the first month.
    t << op(K::Between, B::Values, plain, {A::Value1, A::Value2})
      << op(K::Between, B::Times, "(Time({f}) BETWEEN Time({1}) AND Time({2}))", {A::Value1, A::Value2})
      << op(K::Between, B::Days, day, {A::DayOf1, A::DayAfter2})
      << op(K::Between, B::DateTimes, plain, {A::Value1, A::Value2})
      << op(K::Between, B::Years, "(year({f}) between year({1}) and year({2}))", {A::Value1, A::Value2})
      << op(K::Between, B::Months,
            "((year({f}) = year({1})) and (Month({f}) between month({2}) and month({3})))",
            {A::Value1, A::Value1, A::Value2})
      << op(K::Between, B::MonthDays, "((Month({f}) = Month({1})) and (day({f}) between {2} and {3}))",
            {A::Value1, A::Day1, A::Day2});

    // With mask 5, a stored 7 has all the bits (7 & 5 = 5), and a stored 6 does not (6 & 5 = 4).
    // NotAll means that at least one bit is missing, not that all are. A mask of 0 is met by every
    // value that is not NULL.
    t << op(K::RcRule, RcRuleAll, "(({f} & {1}) = {1})", {A::Int1})
      << op(K::RcRule, RcRuleNotAll, "(({f} & {1}) <> {1})", {A::Int1});
    return t;
}

// Used for error texts. The array is indexed by kind, so its order must follow the numbers in the
// item constructors; kinds from 10 up, such as groups with 11, get the general name.
const char *kindName(quint8 kind)
{
    static const char *const names[] = {"StrFilter",     "NumFilter",      "BoolFilter",  "TimeFilter",
                                        "DateFilter",    "DateTimeFilter", "TodayFilter", "BirthdayFilter",
                                        "BetweenFilter", "RcRuleFilter"};
    return kind < 10 ? names[kind] : "FilterItem";
}

} // namespace

// Expands "({f} = {1})" with column A.Name and argument 'x' to (A.Name = 'x'). Inserted text is
// not scanned again, so a value that itself contains {1} stays as it is. Nothing is quoted or
// escaped here: the arguments must already be finished SQL text.
QString TFilterOperator::Expand(const QString &column, const QStringList &args) const
{
    QString out;
    // An estimate for reserve only. A pattern that uses the column or an argument twice can come
    // out longer, and the string then grows as usual.
    qsizetype length = Condition.size() + column.size();
    for (const QString &a : args)
        length += a.size();
    out.reserve(length);
    // One pass over the short operator text by hand: Qt's searches cost more than the text is long.
    const QChar *text = Condition.constData();
    const qsizetype size = Condition.size();
    qsizetype run = 0; // start of the text not yet written
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] != u'{')
            continue;
        qsizetype close = i + 1;
        while (close < size && text[close] != u'}')
            ++close;
        // A brace without an end: the remainder is written unchanged by the append after the loop.
        if (close >= size)
            break;
        // {f} and {1} .. {9}; anything else in braces stays as it stands.
        const char16_t name = close == i + 2 ? text[i + 1].unicode() : u'\0';
        const QString *value = nullptr;
        if (name == u'f')
            value = &column;
        else if (name >= u'1' && name <= u'9' && name - u'0' <= args.size())
            value = &args.at(name - u'1');
        if (value) {
            // Writes the plain text since the last placeholder, then the value, and moves run
            // behind the closing brace.
            out.append(text + run, i - run);
            out.append(*value);
            run = close + 1;
        }
        // Goes on behind the brace in either case. If nothing was replaced, run has not moved, so
        // the braces and their content are written later with the surrounding text.
        i = close;
    }
    out.append(text + run, size - run);
    return out;
}

const QList<TFilterOperator> &FilterOperatorTable()
{
    // Built on first use, once even with several threads, and never changed afterwards. That is
    // why the functions below can hand out pointers and references to its entries.
    static const QList<TFilterOperator> table = buildTable();
    return table;
}

// Returns null for an unknown pair, for callers that want to test; RequireFilterOperator throws
// instead.
const TFilterOperator *FindFilterOperator(quint8 kind, quint8 code)
{
    for (const TFilterOperator &o : FilterOperatorTable()) {
        if (o.Kind == kind && o.Code == code)
            return &o;
    }
    return nullptr;
}

const TFilterOperator &RequireFilterOperator(const TFilterItemBase &item)
{
    const quint8 kind = item.FilterItemType();
    const bool range = kind == 8;
    // For all kinds but Between, just the lower seven bits of the filter type select the pattern:
    // 130 leads to the same entry as 2. Group items have no entry, so asking for theirs ends in
    // the error below.
    const int code = range ? item.BetweenType() : (item.FilterTypeIntValue() & 127);
    if (const TFilterOperator *o = FindFilterOperator(kind, quint8(code)))
        return *o;
    const QString name = QString::fromLatin1(kindName(kind));
    throw TMhRegError(904, 2,
                      name + (range ? "于类别[" : "查询类别[") + QString::number(code) + "]与数据类型不匹配");
}

// Takes apart a comma-separated list of quoted texts and whole numbers: 'a''b', -12 gives a'b and
// -12. Anything else in the text, such as a column name or 1.5, makes the result false. Quoted and
// bare numbers come out alike, as strings.
bool SplitQuotedSqlList(const QString &text, QStringList &values)
{
    // Collected separately, so the caller's list is unchanged when the result is false.
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text.at(i).isSpace())
            ++i;
    };
    for (;;) {
        skipBlanks();
        if (i >= n)
            return false; // empty text, or nothing after a comma
        QString value;
        if (text.at(i) == u'\'') {
            for (++i;; ++i) {
                if (i >= n)
                    return false; // unterminated literal
                if (text.at(i) == u'\'') {
                    // Two quotes in a row stand for one quote inside the text; a single one ends
                    // it. A backslash has no special meaning and is kept as a character.
                    if (i + 1 < n && text.at(i + 1) == u'\'') {
                        value += u'\'';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text.at(i);
            }
        } else {
            const qsizetype start = i;
            if (text.at(i) == u'-')
                ++i;
            // isDigit also accepts digits of other scripts, so the limit to codes below 128 leaves
            // only 0 to 9.
            while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128)
                ++i;
            value = text.mid(start, i - start);
            // Nothing was read, or a minus sign without digits.
            if (value.isEmpty() || value == u"-")
                return false;
        }
        out << value;
        skipBlanks();
        if (i >= n)
            break;
        if (text.at(i) != u',')
            return false;
        // After a comma the loop starts again and demands another value, so a trailing comma is
        // refused.
        ++i;
    }
    values = out;
    return true;
}
