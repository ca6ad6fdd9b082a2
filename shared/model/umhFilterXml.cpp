/*
 * Writes a filter with its conditions, joins, output fields and sort order to a FilterInfo
 * document and reads it back. Saving starts at SaveToXml and loading at LoadFromXml; both go
 * through one collection method per list, and conditions recurse into their nested lists. Names
 * are checked while reading, before they reach a list, because they end up in SQL text. The
 * loaders add to their lists without emptying them first, and bad content throws TMhRegError,
 * leaving in place whatever was read before it.
 */
#include "umhFilterXml.h"

#include "mhFormat.h"
#include "mhGbk.h"
#include "mhSqlNames.h"
#include "umhFilter.h"

#include <QDomDocument>
#include <QDomElement>
#include <QRegularExpression>

// ---- expression check

bool IsSafeJoinOnExpree(const QString &expree)
{
    // Only ASCII blanks separate the parts (the database takes no other space for one); a backslash would
    // end a literal early on a server that escapes with it.
    static const QRegularExpression safe(
        QStringLiteral("\\A[ \\t]*(?:is[ \\t]+(?:not[ \\t]+)?null"
                       "|(?:<>|!=|<=|>=|=|<|>)[ \\t]*(?:-?[0-9]+(?:\\.[0-9]+)?"
                       "|'(?:[^'\\\\\\x{0}-\\x{1f}\\x{7f}-\\x{9f}]|'')*'))[ \\t]*\\z"),
        QRegularExpression::CaseInsensitiveOption);
    // The pattern is anchored at both ends, so the expression must be exactly one comparison with
    // a constant or one null test. For example, ">= -2.5" and "= 'O''Brien'" pass, while "= 1 or
    // 2" fails at the text after the 1. An empty expression fails too, since an operator is
    // required.
    return safe.match(expree).hasMatch();
}

// ---- reading helpers

namespace
{

// Deeper nesting than any search the program builds; it keeps a hostile document off the stack's limit.
constexpr int MaxFilterDepth = 32;

QString shown(const QString &value)
{
    // A text of 60 characters is shown whole; one of 61 is cut to its first 60 and an ellipsis.
    return value.size() > 60 ? value.left(60) + QStringLiteral("…") : value;
}

// For a value that was read but is not allowed, reported with code 904; text that cannot be
// converted goes through notConvertible with code 1.
[[noreturn]] void refuse(const QDomElement &e, const char *attribute, const QString &value, const char *why)
{
    // All parts go in through a single arg call, which substitutes in one pass, so a "%1" inside
    // the quoted value stays as it is.
    throw TMhRegError(904, 2,
                      QStringLiteral("FilterInfo的%1属性[%2]的值'%3'%4")
                          .arg(e.tagName(), QLatin1String(attribute), shown(value), QString::fromUtf8(why)));
}

// The run time's conversion error, naming the attribute.
[[noreturn]] void notConvertible(const QDomElement &e, const char *attribute, const char *type)
{
    // A missing attribute and an empty one both read as an empty string, so only hasAttribute can
    // tell which message fits.
    if (!e.hasAttribute(QLatin1String(attribute)))
        throw TMhRegError(
            1, 2, QStringLiteral("FilterInfo的%1缺少属性[%2]").arg(e.tagName(), QLatin1String(attribute)));
    throw TMhRegError(1, 2,
                      QStringLiteral("FilterInfo的%1属性[%2]的值'%3'不是有效的%4")
                          .arg(e.tagName(), QLatin1String(attribute),
                               shown(e.attribute(QLatin1String(attribute))), QString::fromUtf8(type)));
}

int intAttr(const QDomElement &e, const char *attribute)
{
    bool ok = false;
    // Decimal text only. A missing or blank attribute fails, and so does a number outside the int
    // range such as 3000000000.
    const int value = e.attribute(QLatin1String(attribute)).trimmed().toInt(&ok);
    if (!ok)
        notConvertible(e, attribute, "整数");
    return value;
}

quint8 byteAttr(const QDomElement &e, const char *attribute)
{
    // Larger numbers wrap instead of failing: 256 gives 0 and -1 gives 255. Text that is not a
    // number still throws in intAttr.
    return quint8(intAttr(e, attribute) & 0xFF);
}

// "True"/"False" as written, and numbers as the run time's variant conversion takes them.
bool boolAttr(const QDomElement &e, const char *attribute)
{
    // A missing attribute becomes empty text here, matches neither word and then fails the number
    // conversion, so it is an error and not false. Any nonzero number counts as true, "-1"
    // included.
    const QString text = e.attribute(QLatin1String(attribute)).trimmed();
    if (text.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    if (!ok)
        notConvertible(e, attribute, "布尔值");
    return number != 0;
}

QString textAttr(const QDomElement &e, const char *attribute)
{
    return e.attribute(QLatin1String(attribute));
}

// A name that goes into the SQL text; empty is harmless and kept.
QString nameAttr(const QDomElement &e, const char *attribute)
{
    // A missing attribute also reads as empty and passes, unlike in the number and Boolean
    // readers, which throw.
    const QString name = textAttr(e, attribute);
    if (!name.isEmpty() && !IsSqlName(name))
        refuse(e, attribute, name, "不是有效的名称");
    return name;
}

// A filter value as read: the attribute text, null when it is missing.
QVariant valueAttr(const QDomElement &e, const char *attribute)
{
    const QLatin1String name(attribute);
    // Missing gives a null variant, present but empty gives an empty string. Since the writer
    // stores a null value as an empty attribute, a saved null comes back as an empty string.
    return e.hasAttribute(name) ? QVariant(e.attribute(name)) : QVariant();
}

// Values are stored in their text form; dates the way they travel as SQL parameters, so a condition
// compiles to the same statement after a round trip, and numbers locale-independent.
QString storedText(const QVariant &value)
{
    // Tested before the type, so that a null date or number is stored as empty text and not as
    // some default value.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        // A plain date is widened to a date-time at the start of its day, so both types share one
        // text form.
        return DateTimeToSqlText(value.toDateTime());
    case QMetaType::QTime:
        // Whole seconds only: 14:05:09.250 is stored as 14:05:09.
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    default:
        return value.toString();
    }
}

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QDomElement addChild(QDomElement &parent, const QString &name)
{
    // QDomElement is a handle to a shared node, so callers can go on filling the returned child
    // after it has been appended.
    QDomElement child = parent.ownerDocument().createElement(name);
    parent.appendChild(child);
    return child;
}

// The table's collection element: DbTableName, and AliasTableName where the form has one.
QDomElement addCollection(QDomElement &parent, const QString &name, const QString &table,
                          const QString *alias = nullptr)
{
    QDomElement child = addChild(parent, name);
    child.setAttribute(QStringLiteral("DbTableName"), table);
    // A null pointer leaves the attribute out, whereas an empty alias is still written. The
    // loaders in this unit do not read either table attribute back from a collection element.
    if (alias)
        child.setAttribute(QStringLiteral("AliasTableName"), *alias);
    return child;
}

void saveFilterItems(const TFilters &filters, QDomElement &element)
{
    // Every item gets the same attributes whatever its kind; the loader picks those its kind
    // needs. List order is kept in the element order.
    for (int i = 0; i < filters.Count(); ++i) {
        const TFilterItemBase *item = filters.GetItem(i);
        QDomElement e = addChild(element, QStringLiteral("FilterItem"));
        e.setAttribute(QStringLiteral("FilterValue1"), storedText(item->FilterValue1()));
        e.setAttribute(QStringLiteral("FilterValue2"), storedText(item->FilterValue2()));
        e.setAttribute(QStringLiteral("FilterTypeIntValue"), item->FilterTypeIntValue());
        e.setAttribute(QStringLiteral("FilterTypeStrValue"), item->FilterTypeStrValue());
        e.setAttribute(QStringLiteral("FilterItemType"), item->FilterItemType());
        e.setAttribute(QStringLiteral("FieldName"), item->FieldName());
        e.setAttribute(QStringLiteral("Comment"), item->Comment());
        e.setAttribute(QStringLiteral("Relation"), item->Relation());
        e.setAttribute(QStringLiteral("BetweenType"), item->BetweenType());
        const TFilters &sub = item->SubFilters();
        // Items without sub-conditions get no Filters child, which is also where the recursion
        // ends.
        if (sub.Count() > 0) {
            QDomElement nested =
                addCollection(e, QStringLiteral("Filters"), sub.DbTableName(), &sub.AliasTableName());
            saveFilterItems(sub, nested);
        }
    }
}

void loadFilterItems(TFilters &filters, const QDomElement &element, int depth)
{
    // The outermost list is depth 0, so a list at depth 32 is still read and one at 33 is refused
    // before any of its items.
    if (depth > MaxFilterDepth)
        throw TMhRegError(904, 2, QStringLiteral("FilterInfo的查询条件嵌套超过%1层").arg(MaxFilterDepth));
    // Tag names are not looked at here: each child element is taken as a condition. The number
    // attributes read at the top of the loop are required for all kinds, even where the kind then
    // ignores them.
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString fieldName = nameAttr(e, "FieldName");
        const QString comment = textAttr(e, "Comment");
        const int kind = intAttr(e, "FilterItemType");
        const quint8 op = byteAttr(e, "FilterTypeIntValue");
        const QString opText = textAttr(e, "FilterTypeStrValue");
        const quint8 rel = byteAttr(e, "Relation");
        const QVariant v1 = valueAttr(e, "FilterValue1");
        const QVariant v2 = valueAttr(e, "FilterValue2");

        TFilterItemBase *item = nullptr;
        switch (kind) {
        case 0: {
            const QString text = v1.toString();
            // An in list from a stored search is bound item by item, so it must split into literals.
            const int code = op & 127;
            // Needed only as the output of the split check; the item receives the original text.
            // The code compared has its top bit masked off, so 134 (128 + 6) is checked like 6,
            // while the item keeps the full 134.
            QStringList values;
            if ((code == 6 || code == 7) && !SplitQuotedSqlList(text, values))
                throw TMhRegError(904, 2,
                                  QStringLiteral("FilterInfo的查询条件[%1]的列表值'%2'不是带引号的值列表")
                                      .arg(fieldName, shown(text)));
            item = filters.AddStrItem(fieldName, op, text, rel);
            break;
        }
        case 1:
            item = filters.AddNumItem(fieldName, op, v1, rel);
            break;
        case 2:
            item = filters.AddBoolItem(fieldName, op, rel);
            break;
        case 3:
            item = filters.AddTimeItem(fieldName, op, v1, rel);
            break;
        case 4:
            item = filters.AddDateItem(fieldName, op, v1, rel);
            break;
        case 5:
            item = filters.AddDateTimeItem(fieldName, op, v1, rel);
            break;
        case 6:
            item = filters.Add<TFilterTodayItem>(fieldName, int(op), v1, rel);
            break;
        case 7:
            item = filters.AddBirthdayItem(fieldName, op, v1, rel);
            break;
        case 8:
            // BetweenType takes the place of the operator and is read only in this case, so other
            // kinds may lack it.
            item = filters.AddBetweenItem(fieldName, byteAttr(e, "BetweenType"), v1, v2, rel);
            break;
        case 9:
            item = filters.AddRcRuleItem(fieldName, op, v1, rel);
            break;
        case 11:
            // A group passes on just its relation; its conditions come from the nested Filters
            // elements read below.
            item = filters.AddGroupItem(rel);
            break;
        default:
            // The writer never stores another kind; the compiler would skip it silently.
            refuse(e, "FilterItemType", QString::number(kind), "不是有效的查询条件类别");
        }
        // The pointer is set by now, because each case above either assigns it or throws.
        item->SetFilterTypeStrValue(opText);
        item->SetComment(comment);
        // The loop stops at the first child that is not a Filters element, so anything after it is
        // not read. Several Filters children in a row all add to the same sub-list.
        for (QDomElement sub = e.firstChildElement(); !sub.isNull() && sub.tagName() == u"Filters";
             sub = sub.nextSiblingElement())
            loadFilterItems(item->SubFilters(), sub, depth + 1);
    }
}

} // namespace

// ---- collections

void TFilters::SaveToXmlNode(QDomElement &element) const
{
    saveFilterItems(*this, element);
}

void TFilters::LoadFromXmlNode(const QDomElement &element)
{
    // The depth count starts again at 0 for each list loaded through this method, including the
    // filters of each join.
    loadFilterItems(*this, element, 0);
}

void TSelFields::SaveToXmlNode(QDomElement &element) const
{
    for (const auto &item : m_items) {
        QDomElement e = addChild(element, QStringLiteral("SelectFieldItem"));
        e.setAttribute(QStringLiteral("FieldName"), item->FieldName());
        e.setAttribute(QStringLiteral("FieldCaption"), item->FieldCaption());
    }
}

void TSelFields::LoadFromXmlNode(const QDomElement &element)
{
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString fieldName = nameAttr(e, "FieldName");
        // The caption becomes the column's output name in the statement.
        const QString caption = textAttr(e, "FieldCaption");
        // An empty caption skips the check and is passed on as it is.
        if (!caption.isEmpty() && !IsSqlCaption(caption))
            refuse(e, "FieldCaption", caption, "不是有效的名称");
        Add(fieldName, caption, 0);
    }
}

void TOrderBys::SaveToXmlNode(QDomElement &element) const
{
    for (const auto &item : m_items) {
        QDomElement e = addChild(element, QStringLiteral("OrderByItem"));
        e.setAttribute(QStringLiteral("OrderFieldName"), item->OrderFieldName());
        // Stored as the number behind the enum, so renumbering EOrderType would change the sort
        // order of searches already saved.
        e.setAttribute(QStringLiteral("OrderType"), int(item->OrderType()));
    }
}

void TOrderBys::LoadFromXmlNode(const QDomElement &element)
{
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString fieldName = nameAttr(e, "OrderFieldName");
        Add(fieldName, EOrderType(byteAttr(e, "OrderType")));
    }
}

void TJoinOnExpressList::SaveToXmlNode(QDomElement &element) const
{
    for (const auto &item : m_items) {
        QDomElement e = addChild(element, QStringLiteral("JoinOnExpreeItem"));
        e.setAttribute(QStringLiteral("FieldName"), item->FieldName());
        e.setAttribute(QStringLiteral("Expree"), item->Expree());
    }
}

void TJoinOnExpressList::LoadFromXmlNode(const QDomElement &element)
{
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString fieldName = nameAttr(e, "FieldName");
        const QString expree = textAttr(e, "Expree");
        // Checked before Add, so a refused expression never enters the list. An empty or missing
        // Expree is refused as well.
        if (!IsSafeJoinOnExpree(expree))
            refuse(e, "Expree", expree, "不是允许的连接条件（只能是与一个常量的比较或is [not] null）");
        Add(fieldName, expree);
    }
}

void TJoinFilterList::SaveToXmlNode(QDomElement &element) const
{
    // The join's own attributes go on the item element, and its four lists become child elements,
    // each labelled with the joined table. All four are written even when empty; an empty element
    // simply loads nothing.
    for (const auto &item : m_items) {
        QDomElement e = addChild(element, QStringLiteral("JoinFilterItem"));
        e.setAttribute(QStringLiteral("JoinTableName"), item->JoinTableName());
        e.setAttribute(QStringLiteral("M_Key"), item->M_Key());
        e.setAttribute(QStringLiteral("FS_Key"), item->FS_Key());
        e.setAttribute(QStringLiteral("JoinType"), item->JoinType());
        e.setAttribute(QStringLiteral("AliasTableName"), item->AliasTableName());
        const QString &table = item->JoinTableName();
        QDomElement filters = addCollection(e, QStringLiteral("Filters"), table);
        item->Filters().SaveToXmlNode(filters);
        QDomElement onList = addCollection(e, QStringLiteral("JoinOnExpressList"), table);
        item->JoinOnExpressList().SaveToXmlNode(onList);
        QDomElement fields = addCollection(e, QStringLiteral("SelectFields"), table);
        item->SelectFields().SaveToXmlNode(fields);
        QDomElement orders = addCollection(e, QStringLiteral("OrderBys"), table);
        item->OrderBys().SaveToXmlNode(orders);
    }
}

void TJoinFilterList::LoadFromXmlNode(const QDomElement &element)
{
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString table = nameAttr(e, "JoinTableName");
        const QString mKey = nameAttr(e, "M_Key");
        const QString fsKey = nameAttr(e, "FS_Key");
        const quint8 joinType = byteAttr(e, "JoinType");
        // Every key is taken from its own attribute: the writer stores them by name, so each stored join
        // keeps its join column and its join type.
        TJoinFilterItem *item = Add(table, mKey, fsKey, joinType);
        // The item has to exist before its children are read, since they are loaded straight into
        // the lists it holds.
        item->SetAliasTableName(nameAttr(e, "AliasTableName"));
        // Lists are recognised by tag name, so their order does not matter and unknown elements
        // are skipped. A new list in the writer needs a branch here, or it is lost on loading
        // without an error.
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            const QString name = c.tagName();
            if (name == u"OrderBys")
                item->OrderBys().LoadFromXmlNode(c);
            else if (name == u"SelectFields")
                item->SelectFields().LoadFromXmlNode(c);
            else if (name == u"Filters")
                item->Filters().LoadFromXmlNode(c);
            else if (name == u"JoinOnExpressList")
                item->JoinOnExpressList().LoadFromXmlNode(c);
        }
    }
}

// ---- the document

void TFilterBase::SaveToXml(QDomDocument &doc) const
{
    // Whatever the caller's document held before is replaced.
    doc = mhgbk::newXml(QStringLiteral("FilterInfo"));
    QDomElement root = doc.documentElement();
    root.setAttribute(QStringLiteral("RcIdentifier"), m_rcIdentifier);
    root.setAttribute(QStringLiteral("FilterName"), FilterName());
    root.setAttribute(QStringLiteral("DBTableName"), m_dbTableName);
    // Booleans are written as "True" or "False", which boolAttr reads back regardless of case.
    root.setAttribute(QStringLiteral("Rule"), boolText(m_rule));
    root.setAttribute(QStringLiteral("PageIndex"), m_pageIndex);
    root.setAttribute(QStringLiteral("LoadCaption"), boolText(m_loadCaption));
    root.setAttribute(QStringLiteral("Join"), boolText(m_join));
    root.setAttribute(QStringLiteral("Comment"), m_comment);
    root.setAttribute(QStringLiteral("Caption"), m_caption);
    root.setAttribute(QStringLiteral("SqlStr"), m_sqlStr);
    root.setAttribute(QStringLiteral("SysHold"), boolText(m_sysHold));

    QDomElement orders = addCollection(root, QStringLiteral("OrderBys"), m_orderBys.DbTableName());
    m_orderBys.SaveToXmlNode(orders);
    QDomElement fields = addCollection(root, QStringLiteral("SelectFields"), m_selectFields.DbTableName(),
                                       &m_selectFields.AliasTableName());
    m_selectFields.SaveToXmlNode(fields);
    // This collection carries no table attributes, because every join item names its own table.
    QDomElement joins = addChild(root, QStringLiteral("JoinFilters"));
    m_joinFilters.SaveToXmlNode(joins);
    QDomElement filters =
        addCollection(root, QStringLiteral("Filters"), m_filters.DbTableName(), &m_filters.AliasTableName());
    m_filters.SaveToXmlNode(filters);
}

bool TFilterBase::LoadFromXml(const QDomDocument &doc)
{
    const QDomElement root = doc.documentElement();
    // False means the document is not a filter at all, and the object is untouched. Errors inside
    // a FilterInfo root are thrown instead, so callers have to handle both.
    if (root.isNull() || root.tagName() != u"FilterInfo")
        return false;
    ReadFromXmlNode(root);
    return true;
}

void TFilterBase::ReadFromXmlNode(const QDomElement &element)
{
    SetFilterName(textAttr(element, "FilterName"));
    m_rcIdentifier = textAttr(element, "RcIdentifier");
    // Rule, PageIndex, LoadCaption, Join and SysHold must be present and convertible, or reading
    // stops with an exception; the text attributes and this name may be missing and then read as
    // empty.
    SetDBTableName(nameAttr(element, "DBTableName"));
    m_rule = boolAttr(element, "Rule");
    m_pageIndex = intAttr(element, "PageIndex");
    m_loadCaption = boolAttr(element, "LoadCaption");
    m_join = boolAttr(element, "Join");
    m_comment = textAttr(element, "Comment");
    m_caption = textAttr(element, "Caption");
    m_sqlStr = textAttr(element, "SqlStr");
    m_sysHold = boolAttr(element, "SysHold");

    // The lists are read after the root's own attributes, in whatever order they appear. A
    // repeated element adds to the same list again.
    for (QDomElement c = element.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        const QString name = c.tagName();
        if (name == u"OrderBys")
            m_orderBys.LoadFromXmlNode(c);
        else if (name == u"SelectFields")
            m_selectFields.LoadFromXmlNode(c);
        else if (name == u"Filters")
            m_filters.LoadFromXmlNode(c);
        else if (name == u"JoinFilters")
            m_joinFilters.LoadFromXmlNode(c);
    }
}
