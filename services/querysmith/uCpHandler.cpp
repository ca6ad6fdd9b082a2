/*
 * Turns descriptions of filters, sorting, selected fields, joins and written values into SQL
 * clause texts with bound parameters. The clause builders write into one shared TCpInfo work
 * record, and flags in its Built part make a repeated call of a flagged builder do nothing.
 * BuildWhere, BuildSelFields and BuildOrderBy assign their clause while BuildJoins extends the
 * same three, so the joins have to come after them. BuildSeek wraps the Where clause it finds, so
 * it belongs after BuildWhere. At the end a dialect class puts the clauses together, adds its
 * paging text and hands text and parameters over as a TSqlInfo.
 */
#include "uCpHandler.h"

#include "IReservoir.h"
#include "mhSqlNames.h"
#include "uInfo.h"
#include "uSession.h"
#include "uSqlNames.h"
#include "umhFilter.h"
#include "umhInfo.h"
#include "umhPeriod.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <atomic>

using qsnames::RequireName;

namespace
{

// Both connectors are five characters long; the list texts are cut by that length.
const QString AndConnector = QStringLiteral(" and ");
// The second trailing space pads this connector to the length of the other one.
const QString OrConnector = QStringLiteral(" or  ");
constexpr int ConnectorLength = 5;

// The escape character of "contains" patterns whose value holds a wildcard, the escape itself or a
// backslash (an escape on MySQL servers that do not run with NO_BACKSLASH_ESCAPES).
constexpr char16_t LikeEscape = u'!';

// Serves error messages only. The kind is the index, so the order of the names must follow the
// numbers of FilterItemType: 4 gives "DateFilter", and 10 or more falls back to "FilterItem".
QString kindName(quint8 kind)
{
    static const char *const names[] = {"StrFilter",     "NumFilter",      "BoolFilter",  "TimeFilter",
                                        "DateFilter",    "DateTimeFilter", "TodayFilter", "BirthdayFilter",
                                        "BetweenFilter", "RcRuleFilter"};
    return QString::fromLatin1(kind < 10 ? names[kind] : "FilterItem");
}

// Never returns, so code after a failed check may rely on a valid value.
[[noreturn]] void badValue(const TFilterItemBase &item, const QVariant &value)
{
    throw TMhRegError(904, 2,
                      kindName(item.FilterItemType()) + "查询值[" + value.toString() + "]与数据类型不匹配");
}

// The date of a filter value: a date, a date-time or a text beginning with year, month and day.
QDate dateOf(const TFilterItemBase &item, const QVariant &value)
{
    QDate d;
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime) {
        d = value.toDate();
    } else {
        // Any non-digit separates the parts and whatever follows the day is ignored, so "2024/3/1
        // 10:00" gives 2024-03-01. The pattern checks digits only: "2024-13-01" matches too, but
        // yields an invalid QDate.
        static const QRegularExpression datePart(QStringLiteral("^\\s*(\\d{4})\\D(\\d{1,2})\\D(\\d{1,2})"));
        const QRegularExpressionMatch m = datePart.match(value.toString());
        if (m.hasMatch())
            d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    }
    // Catches a text that did not match, a day that is not in the calendar and a null date alike.
    if (!d.isValid())
        badValue(item, value);
    return d;
}

// The result goes into the SQL as plain digits instead of a parameter, so a text that is no whole
// number, the empty one included, must raise here.
qint64 integerOf(const TFilterItemBase &item, const QVariant &value)
{
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (!ok)
        badValue(item, value);
    return n;
}

// A day count (date codes 25 and 26) as a whole number, 0 when empty. It is bound as a number: SQLite
// compares a computed number with a text value as never equal.
qint64 dayCountOf(const TFilterItemBase &item, const QVariant &value)
{
    if (value.isNull() || value.toString().trimmed().isEmpty())
        return 0;
    bool ok = false;
    const double n = value.toDouble(&ok);
    if (!ok)
        badValue(item, value);
    // The cast cuts toward zero: "7.9" becomes 7.
    return qint64(n);
}

// Times of day travel as text, like dates.
QVariant boundValue(const QVariant &value)
{
    // Milliseconds are dropped, so 08:05:09.250 is bound as "08:05:09". Values of other types pass
    // unchanged.
    if (value.typeId() == QMetaType::QTime)
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    return value;
}

// A day as both engines compare it with a date-time column: "2024-03-01" sorts before every moment of
// that day and after every moment of the day before.
QString dayText(const QDate &d)
{
    // The buffer below holds exactly four year digits, so other years go through Qt's formatter,
    // and an invalid date becomes an empty text.
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    // Written digit by digit: the locale's formatter costs more than the rest of a condition.
    const int fields[] = {d.year(), d.month(), d.day()};
    char16_t text[10];
    int at = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            text[at++] = u'-';
        // Walks from the highest digit down, which also writes leading zeros: month 3 gives 3 / 10
        // % 10 = 0 and then 3 / 1 % 10 = 3, so "03". With the two dashes this makes 4 + 1 + 2 + 1
        // + 2 = 10 characters.
        for (int scale = i == 0 ? 1000 : 10; scale > 0; scale /= 10)
            text[at++] = char16_t(u'0' + fields[i] / scale % 10);
    }
    return QString(reinterpret_cast<const QChar *>(text), at);
}

// Places a day within the year without the year itself: 5 March gives 305 and 31 December 1231.
// Later days have larger keys, but the keys have gaps between months.
int dayKey(const QDate &d)
{
    return d.month() * 100 + d.day();
}

} // namespace

// ---- names and parameters

QString TCpHandlerBase::QuoteName(const QString &name) const
{
    // The base writes names bare. Builders still send them through here so that a dialect can add
    // its own quoting.
    return name;
}

QString TCpHandlerBase::UpdateColumn(const QString &table, const QString &column) const
{
    return RequireName(table) + "." + QuoteName(column);
}

// Names are short and never repeat in the process, so conditions compiled apart (a saved search, the
// rights) can share one statement; the prefix keeps them apart from the columns' own placeholders.
QString TCpHandlerBase::AddValueParam(const QVariant &value, TCpInfo &info)
{
    // One counter for all handlers and threads; being atomic, it gives no number twice to callers
    // that run at the same time.
    static std::atomic<quint64> next{0};
    // ":PRM_" and the number in base 36, written in place: one allocation per name.
    char16_t text[5 + 13] = {u':', u'P', u'R', u'M', u'_'};
    // The largest 64-bit number takes 13 digits in base 36.
    char16_t digits[13];
    int count = 0;
    // Digits come out lowest first and are copied in reverse below: 46 = 1 * 36 + 10 yields 'a'
    // and then '1', and the name becomes ":PRM_1a". The test for count == 0 makes sure that even
    // the number 0 gives one digit.
    for (quint64 n = ++next; n > 0 || count == 0; n /= 36)
        digits[count++] = char16_t(n % 36 < 10 ? u'0' + n % 36 : u'a' + n % 36 - 10);
    for (int i = 0; i < count; ++i)
        text[5 + i] = digits[count - 1 - i];
    const QString name(reinterpret_cast<const QChar *>(text), 5 + count);
    info.Params.Add(name, value, 0);
    return name;
}

// ---- conditions

void TCpHandlerBase::BuildFilterStr(const QString &alias, TFilterItemBase &item, QString &text, TCpInfo &info)
{
    // Kind 11 is a group and has no condition of its own. Kind 10 and kinds above 11 leave the
    // text as the caller passed it; FiltersText passes an empty one and takes a text that is still
    // empty as an invalid kind.
    const quint8 kind = item.FilterItemType();
    if (kind == 11)
        text.clear();
    else if (kind <= 9)
        text = ConditionText(alias, item, info);
}

// Looks up the operator of the item, turns each argument the operator names into one SQL fragment,
// in the operator's order, and lets Expand set column and fragments into the operator's text. A
// fragment is a placeholder, a list of placeholders, a number written out or, for a marked list,
// SQL text.
QString TCpHandlerBase::ConditionText(const QString &alias, const TFilterItemBase &item, TCpInfo &info)
{
    const TFilterOperator &op = RequireFilterOperator(item);
    const QString column = RequireName(alias) + "." + RequireName(item.FieldName());
    const bool dayCount = item.FilterItemType() == 4 && (op.Code == 25 || op.Code == 26);

    // Both stay null for an operator with a negative PeriodKind, so an operator that uses one of
    // the Period arguments needs a kind of 0 or more.
    QDateTime periodStart, periodEnd;
    if (op.PeriodKind >= 0)
        GetPeriodDateRange(quint8(op.PeriodKind), periodStart, periodEnd);

    QString likeParam; // the pattern parameter when it needs the escape clause
    QStringList args;
    args.reserve(op.Args.size());
    for (const EFilterArg arg : op.Args) {
        switch (arg) {
        case EFilterArg::Value1:
            args << AddValueParam(dayCount ? QVariant(dayCountOf(item, item.FilterValue1()))
                                           : boundValue(item.FilterValue1()),
                                  info);
            break;
        case EFilterArg::Value2:
            args << AddValueParam(boundValue(item.FilterValue2()), info);
            break;
        case EFilterArg::Text1:
            // Bound as text whatever type the value has: the number 5 becomes "5".
            args << AddValueParam(item.FilterValue1().toString(), info);
            break;
        case EFilterArg::Like1: {
            QString value = item.FilterValue1().toString();
            // A backslash is not prefixed in the loop below. It only switches the ESCAPE clause
            // on, which makes the backslash an ordinary character in the pattern.
            const bool escape = value.contains(u'%') || value.contains(u'_') || value.contains(LikeEscape) ||
                                value.contains(u'\\');
            if (escape) {
                QString escaped;
                // The escape character must be escaped as well, or it would swallow the character
                // after it: "50%_a!b" becomes "50!%!_a!!b".
                for (const QChar c : value) {
                    if (c == u'%' || c == u'_' || c == LikeEscape)
                        escaped += LikeEscape;
                    escaped += c;
                }
                value = escaped;
            }
            // The outer wildcards are added after escaping so that they keep their meaning. An
            // empty value gives "%%", which matches every text but not NULL.
            args << AddValueParam(QString(u'%' + value + u'%'), info);
            if (escape)
                likeParam = args.last();
            break;
        }
        case EFilterArg::PeriodStart:
            args << AddValueParam(periodStart, info);
            break;
        case EFilterArg::PeriodEnd:
            args << AddValueParam(periodEnd, info);
            break;
        case EFilterArg::List1:
            args << InListArg(item, info);
            break;
        case EFilterArg::Int1:
            args << QString::number(integerOf(item, item.FilterValue1()));
            break;
        case EFilterArg::Day1:
            // Only the day of the month is used, a number from 1 to 31.
            args << QString::number(dateOf(item, item.FilterValue1()).day());
            break;
        case EFilterArg::Day2:
            args << QString::number(dateOf(item, item.FilterValue2()).day());
            break;
        case EFilterArg::PeriodDayKey:
            args << QString::number(dayKey(periodStart.date()));
            break;
        case EFilterArg::PeriodDaySpan:
            // The length of the period in day keys. Adding 1300, which is above every key, keeps
            // the result positive across New Year: 28 December to 3 January gives 103 - 1228 +
            // 1300 = 175. Within a year the remainder takes it off again: 1 to 31 March gives (331
            // - 301 + 1300) % 1300 = 30.
            args << QString::number((dayKey(periodEnd.date()) - dayKey(periodStart.date()) + 1300) % 1300);
            break;
        case EFilterArg::DayOf1:
            args << AddValueParam(dayText(dateOf(item, item.FilterValue1())), info);
            break;
        case EFilterArg::DayAfter1:
            // The day is moved as a date before it becomes text, so month ends come out right:
            // 2024-02-29 gives "2024-03-01". A "less than" against that text takes in every moment
            // of the day itself.
            args << AddValueParam(dayText(dateOf(item, item.FilterValue1()).addDays(1)), info);
            break;
        case EFilterArg::DayAfter2:
            args << AddValueParam(dayText(dateOf(item, item.FilterValue2()).addDays(1)), info);
            break;
        case EFilterArg::PeriodFirstDay:
            args << AddValueParam(dayText(periodStart.date()), info);
            break;
        case EFilterArg::PeriodDayAfter:
            args << AddValueParam(dayText(periodEnd.date().addDays(1)), info);
            break;
        }
    }
    QString text = op.Expand(column, args);
    // The closing parenthesis belongs to the search text, so ":PRM_1" is not found inside
    // ":PRM_1a". The operator's text has to spell "Like(" exactly this way, otherwise the clause
    // is not added and the "!" signs would be matched literally.
    if (!likeParam.isEmpty()) {
        const QString pattern = "Like(" + likeParam + ")";
        text.replace(pattern, pattern + " ESCAPE '" + QChar(LikeEscape) + "'");
    }
    return text;
}

// The values of an in list become parameters of their own; only program code that marked the item may
// put SQL of its own (a sub-select) there.
QString TCpHandlerBase::InListArg(const TFilterItemBase &item, TCpInfo &info)
{
    const QString text = item.FilterValue1().toString();
    if (item.TrustedSqlValue())
        return text;
    // A text that cannot be split into quoted values raises an error and never reaches the
    // statement.
    QStringList values;
    if (!SplitQuotedSqlList(text, values))
        throw TMhRegError(904, 2,
                          kindName(item.FilterItemType()) + "查询类别[" +
                              QString::number(item.FilterTypeIntValue()) + "]的值[" + text +
                              "]不是带引号的值列表");
    QStringList names;
    // Three values give a text such as ":PRM_1,:PRM_2,:PRM_3", without parentheses. Equal values
    // get a parameter each.
    for (const QString &v : values)
        names << AddValueParam(v, info);
    return names.join(u',');
}

// The result begins with the connector of the first item that added text, and callers cut it off
// or use it to append. One condition gives " and A"; two or more are bracketed behind the
// connector, as in " and (A or  B)". It is empty when no item adds a condition.
QString TCpHandlerBase::FiltersText(TFilters &filters, TCpInfo &info)
{
    QString acc;
    acc.reserve(filters.Count() * 128);
    int parts = 0;
    for (int i = 0; i < filters.Count(); ++i) {
        TFilterItemBase &item = *filters.GetItem(i);
        const QString &connector = item.Relation() == 1 ? OrConnector : AndConnector;
        TFilters &sub = item.SubFilters();
        // Nested items name the same table as their parent, so both names must be handed down
        // before the recursive call reads them.
        sub.SetDbTableName(filters.DbTableName());
        sub.SetAliasTableName(filters.AliasTableName());
        const QString subText = sub.Count() > 0 ? FiltersText(sub, info) : QString();

        QString condition;
        if (item.FilterItemType() == 11) {
            // A group without conditions (also one holding only empty groups) adds none.
            if (subText.isEmpty())
                continue;
            // The group's own connector replaces the one its content starts with: " and (X or  Y)"
            // inside an "or" group becomes " or  (X or  Y)".
            acc += connector;
            acc += QStringView(subText).mid(ConnectorLength);
        } else {
            BuildFilterStr(filters.AliasTableName(), item, condition, info);
            // Skipping such an item would silently widen the result, so it raises instead.
            if (condition.isEmpty())
                throw TMhRegError(904, 2, "查询条件类别[" + QString::number(item.FilterItemType()) + "]无效");
            acc += connector;
            // An item with sub-filters is bracketed together with them, as in "(A and (X or  Y))",
            // so that a following connector applies to the whole.
            if (sub.Count() == 0 || subText.isEmpty()) {
                acc += condition;
            } else {
                acc += u'(';
                acc += condition;
                acc += subText;
                acc += u')';
            }
        }
        // Counts only items that added text; empty groups have left the loop turn before this.
        ++parts;
    }
    // Brackets are needed from two parts on, so that "and" and "or" inside cannot mix with
    // conditions the caller puts next to them.
    if (parts < 2)
        return acc;
    return acc.left(ConnectorLength) + "(" + acc.mid(ConnectorLength) + ")";
}

void TCpHandlerBase::BuildWhere(TFilterBase &description, TCpInfo &info)
{
    // The flag goes up even when there was nothing to build, so filters added to the description
    // after the first call have no effect on this record.
    if (info.Built.Where)
        return;
    TFilters &filters = description.Filters();
    if (filters.Count() > 0) {
        // The main table is queried without an alias, so its conditions use the table name itself.
        filters.SetAliasTableName(filters.DbTableName());
        // Cutting four characters removes the word of either connector and leaves one space: " and
        // A" and " or  A" both become " A".
        const QString conditions = FiltersText(filters, info);
        if (!conditions.isEmpty())
            info.WhereClause = " Where " + conditions.mid(4);
    }
    info.Built.Where = true;
}

// ---- select list, order, grouping

QString TCpHandlerBase::SelFieldsText(TSelFields &selectFields)
{
    static const char *const aggregates[] = {"Count(", "Sum(", "Min(", "Max(", "Avg("};
    QString text;
    for (int i = 0; i < selectFields.Count(); ++i) {
        TSelFieldItem &item = *selectFields.GetItem(i);
        const quint8 kind = item.AggregateKind();
        if (kind == 6) {
            // An SQL expression of the module sheet, used as it stands.
            text += item.FieldName();
        } else if (kind <= 5) {
            const QString column = QuoteName(RequireName(selectFields.AliasTableName())) + "." +
                                   QuoteName(RequireName(item.FieldName()));
            // Kind 0 is the bare column; kinds 1 to 5 pick the function at kind - 1, so 2 gives
            // "Sum(" and 5 gives "Avg(".
            text += kind == 0 ? column : QString::fromLatin1(aggregates[kind - 1]) + column + ")";
        }
        // An item without a caption gets its quoted column name written back as caption, so
        // building the text changes the description it is built from.
        if (!item.FieldCaption().isEmpty())
            text += " AS " + RequireSqlCaption(item.FieldCaption());
        else if (kind != 6) // an expression is no output name
            item.SetFieldCaption(QuoteName(item.FieldName()));
        // Every field ends in a comma; both callers chop the last one.
        text += ",";
    }
    return text;
}

void TCpHandlerBase::BuildSelFields(TSelFields &selectFields, TCpInfo &info)
{
    if (info.Built.SelFields)
        return;
    if (selectFields.Count() > 0) {
        const QString text = SelFieldsText(selectFields);
        if (!text.isEmpty())
            info.FieldList = " " + text.chopped(1);
    }
    info.Built.SelFields = true;
}

void TCpHandlerBase::BuildOrderBy(TOrderBys &orderBys, TCpInfo &info)
{
    if (info.Built.Order)
        return;
    if (orderBys.Count() > 0) {
        QString order = QStringLiteral(" Order By ");
        for (int i = 0; i < orderBys.Count(); ++i) {
            const TOrderByItem &item = *orderBys.GetItem(i);
            // Ascending order is SQL's default, so only the descending case writes a word.
            order += RequireName(orderBys.DbTableName()) + "." +
                     QuoteName(RequireName(item.OrderFieldName())) + " " +
                     (item.OrderType() == otDesc ? " Desc " : "") + ",";
        }
        info.OrderClause = order.chopped(1);
    }
    info.Built.Order = true;
}

void TCpHandlerBase::BuildGroupBy(const QString &table, const QStringList &groupFields, TCpInfo &info)
{
    if (info.Built.Group)
        return;
    if (!groupFields.isEmpty()) {
        QString group = QStringLiteral(" GROUP BY ");
        for (const QString &field : groupFields)
            group += " " + RequireName(table) + "." + RequireName(field) + ",";
        info.GroupClause = group.chopped(1);
    }
    info.Built.Group = true;
}

// ---- keyset continuation

void TCpHandlerBase::BuildSeek(const TOrderBys &orderBys, const QVariantMap &rowValues, TCpInfo &info)
{
    // The sort must end in Serial, in any letter case. Being unique, it decides between rows that
    // tie in all columns before it; without it, tied rows could be skipped or repeated from page
    // to page.
    const int n = orderBys.Count();
    if (n == 0 ||
        orderBys.GetItem(n - 1)->OrderFieldName().compare(QLatin1String("serial"), Qt::CaseInsensitive) != 0)
        throw TMhRegError(904, 2, QStringLiteral("续页查询的排序必须以Serial结束"));
    // Both engines put NULL before every value in ascending order and after them in descending order.
    const QString table = RequireName(orderBys.DbTableName());
    QStringList columns, guard;
    QList<QVariant> values;
    for (int i = 0; i < n; ++i) {
        const QString name = RequireName(orderBys.GetItem(i)->OrderFieldName());
        // The keys of rowValues must be in lower case, since the column name is lowered for the
        // search. A null value is allowed, a missing one raises.
        const auto value = rowValues.constFind(name.toLower());
        if (value == rowValues.cend())
            throw TMhRegError(904, 2, "续页查询缺少排序字段[" + name + "]的值");
        columns.append(table + "." + QuoteName(name));
        values.append(*value);
        // The guard conditions describe the row the previous page ended with, under the alias
        // mhSeek. Comparing with "= NULL" is never true, so null values need IS NULL.
        const QString own = "mhSeek." + QuoteName(name);
        guard.append(value->isNull() ? QString(own + " IS NULL")
                                     : QString(own + " = " + AddValueParam(*value, info)));
    }
    const auto equal = [&](int i, const QString &param) {
        return values.at(i).isNull() ? QString(columns.at(i) + " IS NULL")
                                     : QString(columns.at(i) + " = " + param);
    };
    // Strictly after in column I alone; empty when nothing is.
    QStringList params;
    // Null columns get an empty name. The code below tests for null first and so never writes it.
    for (int i = 0; i < n; ++i)
        params.append(values.at(i).isNull() ? QString() : AddValueParam(values.at(i), info));
    // A descending first column's NULLs come after all its values; "or NULL" there would keep an index on it
    // from seeking, so they are left to the caller (see TFilterBase::SeekAfter).
    const bool firstDesc = orderBys.GetItem(0)->OrderType() == otDesc;
    const bool nullsApart = firstDesc && !values.at(0).isNull();
    // For value 5, ascending gives "C > 5" and descending "(C < 5 OR C IS NULL)". For a null
    // value, ascending gives "C IS NOT NULL", while descending gives an empty text because NULLs
    // end that order.
    const auto after = [&](int i, const QString &param) -> QString {
        const bool desc = orderBys.GetItem(i)->OrderType() == otDesc;
        if (values.at(i).isNull())
            return desc ? QString() : QString(columns.at(i) + " IS NOT NULL");
        if (desc && !(i == 0 && nullsApart))
            return "(" + columns.at(i) + " < " + param + " OR " + columns.at(i) + " IS NULL)";
        return columns.at(i) + " " + (desc ? "<" : ">") + " " + param;
    };
    // after0 OR (equal0 AND (after1 OR (equal1 AND ...))), built from the unique last column back.
    QString rest = after(n - 1, params.at(n - 1));
    // Only reached when the last column is descending and its value null: no row can follow, and
    // the false term keeps the SQL complete.
    if (rest.isEmpty())
        rest = QStringLiteral("1 = 0");
    // Each turn wraps the text so far: ascending columns A and Serial with the values 5 and 9 give
    // "(A > 5 OR (A = 5 AND Serial > 9))", with parameters in place of the numbers. If nothing can
    // lie strictly after in a column, only the tied branch remains.
    for (int i = n - 2; i >= 0; --i) {
        const QString strictly = after(i, params.at(i));
        const QString tied = "(" + equal(i, params.at(i)) + " AND " + rest + ")";
        rest = strictly.isEmpty() ? tied : QString("(" + strictly + " OR " + tied + ")");
    }
    // The first column's bound alone, so that an index on it seeks to the row instead of scanning to it.
    QString bound;
    if (values.at(0).isNull() && firstDesc)
        bound = columns.at(0) + " IS NULL";
    else if (nullsApart)
        bound = columns.at(0) + " <= " + params.at(0);
    else if (!values.at(0).isNull())
        bound = columns.at(0) + " >= " + params.at(0);
    // If the row was deleted or one of its sort values changed, EXISTS is false and the query
    // returns no rows instead of continuing from a place that is gone.
    QString condition = "EXISTS (SELECT 1 FROM " + QuoteName(info.TableName) + " mhSeek WHERE " +
                        guard.join(QLatin1String(" AND ")) + ")";
    if (!bound.isEmpty())
        condition += " AND " + bound;
    condition += " AND " + rest;
    // Also used to cut the existing clause, so each method that fills WhereClause must start it
    // with exactly this text.
    static const QString where = QStringLiteral(" Where ");
    // The list's own conditions may join their items with OR: they stay one term.
    if (info.WhereClause.isEmpty())
        info.WhereClause = where + condition;
    else
        info.WhereClause = where + "(" + info.WhereClause.mid(where.size()) + ") AND " + condition;
}

// ---- joins

QString TCpHandlerBase::JoinClause(const QString &mainTable, const QString &mKey, const QString &joinTable,
                                   const QString &alias, const QString &fsKey, quint8 joinType,
                                   const TJoinOnExpressList &onExpressions) const
{
    // The join type is the index: 0 inner, 1 left, 2 right. Alias, joined table and both keys
    // arrive already quoted from BuildJoins. A result looks like " Left Join T T_0 ON ((M.K =
    // T_0.F) and (T_0.X = 1))".
    static const char *const kinds[] = {" Inner Join ", " Left Join ", " Right Join "};
    if (joinType > 2)
        throw TMhRegError(904, 2, "关联类型[" + QString::number(joinType) + "]无效");
    QString more;
    for (int i = 0; i < onExpressions.Count(); ++i) {
        const TJoinOnExpressItem &e = *onExpressions.GetItem(i);
        // Expree is an operator and value written by the module sheet ("= 1").
        more += " and (" + alias + "." + RequireName(e.FieldName()) + " " + e.Expree() + ")";
    }
    return QString::fromLatin1(kinds[joinType]) + joinTable + " " + alias + " ON ((" +
           RequireName(mainTable) + "." + mKey + " = " + alias + "." + fsKey + ")" + more + ")";
}

void TCpHandlerBase::AppendJoin(TCpInfo &info, const QString &joinText) const
{
    // Joins simply follow one another; a dialect that needs nesting overrides this.
    info.FromTable += joinText;
}

void TCpHandlerBase::BuildJoins(TJoinFilterList &joinFilters, TCpInfo &info)
{
    if (info.Built.Joins)
        return;
    for (int i = 0; i < joinFilters.Count(); ++i) {
        TJoinFilterItem &join = *joinFilters.GetItem(i);
        // The position in the list keeps aliases apart when a table is joined twice: Item_0 and
        // Item_1.
        const QString alias = RequireName(join.JoinTableName(), false) + "_" + QString::number(i);
        join.SetAliasTableName(alias);
        const QString quotedAlias = QuoteName(alias);
        const QString joinTable = QuoteName(join.JoinTableName());
        AppendJoin(info, JoinClause(joinFilters.TableName(), QuoteName(RequireName(join.M_Key())), joinTable,
                                    quotedAlias, QuoteName(RequireName(join.FS_Key())), join.JoinType(),
                                    join.JoinOnExpressList()));

        // FiltersText reads both names from the filters, so they must be set before the call. The
        // quoted table name is needed only for that time and is put back to the plain one
        // afterwards.
        join.Filters().SetDbTableName(joinTable);
        join.Filters().SetAliasTableName(quotedAlias);
        const QString conditions = FiltersText(join.Filters(), info);
        if (!conditions.isEmpty()) {
            // The text already starts with its connector, so it can be appended to existing
            // conditions as it is; as the first condition it loses that connector.
            if (!info.WhereClause.isEmpty())
                info.WhereClause += conditions;
            else
                info.WhereClause = " Where " + conditions.mid(4);
        }
        join.Filters().SetDbTableName(join.JoinTableName());

        // The plain alias is set here because SelFieldsText quotes it itself. The result is
        // appended behind a comma, so FieldList must already hold the main table's fields.
        join.SelectFields().SetAliasTableName(alias);
        const QString fields = SelFieldsText(join.SelectFields());
        if (!fields.isEmpty())
            info.FieldList += "," + fields.chopped(1);

        const TOrderBys &orderBys = join.OrderBys();
        if (orderBys.Count() > 0) {
            // Sorting by joined columns continues an existing order clause, so the main table's
            // columns decide first.
            QString order =
                info.OrderClause.isEmpty() ? QStringLiteral(" Order By ") : info.OrderClause + ",";
            for (int k = 0; k < orderBys.Count(); ++k) {
                const TOrderByItem &item = *orderBys.GetItem(k);
                order += alias + "." + RequireName(item.OrderFieldName()) + " " +
                         (item.OrderType() == otDesc ? " Desc " : "") + ",";
            }
            info.OrderClause = order.chopped(1);
        }
    }
    info.Built.Joins = true;
}

// ---- writes

void TCpHandlerBase::BuildInsertValues(const TParameList &values, TCpInfo &info)
{
    if (info.Built.InsertValues)
        return;
    if (values.Count() > 0) {
        QString columns = QStringLiteral("(");
        QString placeholders = QStringLiteral("(");
        for (int i = 0; i < values.Count(); ++i) {
            const TParame &p = *values.GetItem(i);
            if (!p.Value().isValid()) // never assigned
                continue;
            // The column name doubles as the placeholder: Name and Age give "(Name,Age) values
            // (:Name,:Age)". An assigned null is still a valid QVariant and is written, while an
            // unassigned column is left out of both lists.
            const QString &name = RequireName(p.Name(), false);
            columns += QuoteName(name) + ",";
            placeholders += ":" + name + ",";
            info.Params.Add(":" + name, p.Value(), 0);
        }
        info.InsertValues = columns.chopped(1) + ")" + " values " + placeholders.chopped(1) + ")";
    }
    info.Built.InsertValues = true;
}

void TCpHandlerBase::BuildUpdateSet(const TParameList &values, TCpInfo &info)
{
    if (info.Built.Set)
        return;
    if (values.Count() > 0) {
        QString set = QStringLiteral(" Set ");
        for (int i = 0; i < values.Count(); ++i) {
            const TParame &p = *values.GetItem(i);
            const QString &name = RequireName(p.Name(), false);
            // An expression adds no parameter: its text goes straight into the statement, giving
            // for example "PurchaseCount = PurchaseCount + 1". The type check keeps a plain value
            // from being written as SQL.
            if (p.IsExpression()) {
                // SQL text of the program ("PurchaseCount + 1"), written as it stands.
                if (p.Value().typeId() != QMetaType::QString)
                    throw TMhRegError(904, 2, "更新表达式[" + name + "]不是文本");
                set += " " + UpdateColumn(values.Name(), name) + " = " + p.Value().toString() + ",";
            } else if (p.Value().isValid()) {
                set += " " + UpdateColumn(values.Name(), name) + " = :" + name + ",";
                info.Params.Add(":" + name, p.Value(), 0);
            }
        }
        info.SetClause = set.chopped(1);
    }
    info.Built.Set = true;
}

// MySQL detects the existing row through any unique key of the table, so the key fields are not
// needed here.
QString TCpHandlerBase::UpsertTail(const QStringList &, const QString &assignments) const
{
    return " ON DUPLICATE KEY UPDATE " + assignments;
}

QString TAccessHd::UpsertTail(const QStringList &keyFields, const QString &assignments) const
{
    // SQLite wants the conflict columns named, and they must match a primary key or unique index
    // of the table, otherwise it rejects the statement.
    QStringList keys;
    for (const QString &k : keyFields)
        keys << QuoteName(RequireName(k));
    return " ON CONFLICT (" + keys.join(u',') + ") DO UPDATE SET " + assignments;
}

// ---- assembly

QString TCpHandlerBase::SelectText(const TCpInfo &info)
{
    return info.SelectKeyword + " " + info.FieldList + " " + info.FromKeyword + " " + " " + info.FromTable +
           " " + info.WhereClause + " " + info.OrderClause;
}

QString TCpHandlerBase::GroupText(const TCpInfo &info)
{
    // SQL requires the grouping between conditions and order.
    return info.SelectKeyword + " " + info.FieldList + " " + info.FromKeyword + " " + " " + info.FromTable +
           " " + info.WhereClause + " " + info.GroupClause + " " + info.OrderClause;
}

std::unique_ptr<TSqlInfo> TCpHandlerBase::Statement(const QString &sql, TCpInfo &info)
{
    auto statement = std::make_unique<TSqlInfo>(sql);
    statement->GetParams()->TakeFrom(info.Params);
    return statement;
}

std::unique_ptr<TSqlInfo> TCpHandlerBase::BuildSelectSql(TCpInfo &, const TPagePart &)
{
    // TMsSqlHd inherits this, so callers that may hold that handler have to test for null.
    return nullptr;
}

std::unique_ptr<TSqlInfo> TCpHandlerBase::BuildGroupSql(TCpInfo &, const TPagePart &)
{
    return nullptr;
}

namespace
{

// First is a zero-based row offset, and a Count of 0 or less means no paging. First 20 with Count
// 10 gives " Limit 20,10".
QString mySqlLimit(const TPagePart &page)
{
    if (page.Count <= 0)
        return QString();
    return " Limit " + QString::number(page.First) + "," + QString::number(page.Count);
}

// SQLite's form names the row count first: First 20 with Count 10 gives " Limit 10 Offset 20".
QString sqliteLimit(const TPagePart &page)
{
    if (page.Count <= 0)
        return QString();
    return " Limit " + QString::number(page.Count) + " Offset " + QString::number(page.First);
}

} // namespace

// An offset of 999 still gets the plain form, 1000 the two-step one. Once BuildJoins has added a
// join, FromTable differs from TableName and the plain form is used at any depth.
QString TCpHandlerBase::PagedSelectText(const TCpInfo &info, const TPagePart &page, const QString &limit) const
{
    // An ordered list of one table: a deep page reads the keys of its rows first and then only those rows,
    // so the rows it skips are never read whole. The order is applied inside and again outside, so the
    // rows and their order are the plain offset's whenever the order decides between every two rows.
    if (page.Count <= 0 || page.First < DeepPageOffset || info.OrderClause.isEmpty() ||
        info.FromTable != info.TableName)
        return SelectText(info) + limit;
    // The two-step form relies on the table having an ID column that is unique; a repeated ID
    // would multiply rows in the join.
    const QString key = QuoteName(info.TableName) + "." + QuoteName(QStringLiteral("ID"));
    // The conditions and the limit stand only in the inner select, which already settles the rows
    // of the page. The order is repeated outside because a join does not promise to keep the order
    // of its inputs.
    return info.SelectKeyword + " " + info.FieldList + " " + info.FromKeyword + " " + info.FromTable +
           " Inner Join (SELECT " + key + " AS mhPageKey FROM " + info.FromTable + " " + info.WhereClause +
           " " + info.OrderClause + limit + ") mhPage ON (" + key + " = mhPage.mhPageKey) " +
           info.OrderClause;
}

std::unique_ptr<TSqlInfo> TMySqlHd::BuildSelectSql(TCpInfo &info, const TPagePart &page)
{
    return Statement(PagedSelectText(info, page, " " + mySqlLimit(page)), info);
}

std::unique_ptr<TSqlInfo> TMySqlHd::BuildGroupSql(TCpInfo &info, const TPagePart &page)
{
    return Statement(GroupText(info) + " " + mySqlLimit(page), info);
}

QString TAccessHd::QuoteName(const QString &name) const
{
    // SQLite accepts bracketed names, so a column named like a keyword still parses.
    return "[" + name + "]";
}

void TAccessHd::AppendJoin(TCpInfo &info, const QString &joinText) const
{
    // Each join encloses everything before it: two joins give "((M Join A) Join B)", with the ON
    // parts left out here.
    info.FromTable = "(" + info.FromTable + joinText + ")";
}

QString TAccessHd::UpdateColumn(const QString &, const QString &column) const
{
    return QuoteName(column);
}

std::unique_ptr<TSqlInfo> TAccessHd::BuildSelectSql(TCpInfo &info, const TPagePart &page)
{
    return Statement(PagedSelectText(info, page, sqliteLimit(page)), info);
}

std::unique_ptr<TSqlInfo> TAccessHd::BuildGroupSql(TCpInfo &info, const TPagePart &page)
{
    return Statement(GroupText(info) + sqliteLimit(page), info);
}

// Creates a new object on each call and reads the database type at that moment, so a handler that
// is kept does not follow a later change of type.
std::shared_ptr<ICpHandler> CreateCpHandler()
{
    switch (qssession::DBType()) {
    case dbtMySql:
        return std::make_shared<TMySqlHd>();
    case dbtLocal:
        return std::make_shared<TAccessHd>();
    case dbtMsSql:
        return std::make_shared<TMsSqlHd>();
    default:
        throw TMhRegError(1, 2, QStringLiteral("没有对应的Sql编译器"));
    }
}
