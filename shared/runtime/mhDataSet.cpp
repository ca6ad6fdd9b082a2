/*
 * Keeps a table in memory. m_rows holds the records in physical order; m_view lists the numbers of
 * those that pass the filter, in sort order, and the cursor m_cur is a position in m_view. Values
 * enter through SetData, FromCbor, FromQuery or an edit and are brought to their column's type by
 * convertTo. An edit lives in m_buffer until Post stores it, places it in the view and tells the
 * observers. Navigation and reshaping calls first end a pending edit through checkBrowseMode. Code
 * that changes m_rows or m_view must keep the cursor, Bof and Eof in step.
 */
#include "mhDataSet.h"

#include "TMhRegError.h"
#include "mhFormat.h"
#include "mhValuesAsRead.h"

#include <QCborArray>
#include <QCborMap>
#include <QCollator>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{

// TCurrency travels in QVariants; without these, toString() and toDouble() on a money value give "" and 0.
const bool currencyConverters = [] {
    // Qt refuses a second converter for the same pair of types, so one already registered
    // elsewhere in the process is left in place.
    if (!QMetaType::hasRegisteredConverterFunction<TCurrency, QString>())
        QMetaType::registerConverter<TCurrency, QString>([](const TCurrency &c) { return c.ToString(); });
    if (!QMetaType::hasRegisteredConverterFunction<TCurrency, double>())
        QMetaType::registerConverter<TCurrency, double>([](const TCurrency &c) { return c.ToDouble(); });
    return true;
}();

// Below it (NaN is not) a double converts to money without fail; beyond it the general path decides.
constexpr double MoneyFromDoubleBound = 1e14;

const QString DateTimeText = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// The wire forms carry milliseconds, which the display form above drops.
const QString WireDateTime = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
const QString WireTime = QStringLiteral("HH:mm:ss.zzz");

bool isCurrency(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<TCurrency>();
}

// The value of an integer of a kind no wider than 32 bits; false for any other kind.
bool smallWholeOf(const QVariant &v, qint64 &out)
{
    // Reads the stored value in place instead of converting it. Each cast is valid because its
    // case has just confirmed the type held.
    const void *p = v.constData();
    switch (v.typeId()) {
    case QMetaType::Char:
        out = *static_cast<const char *>(p);
        return true;
    case QMetaType::SChar:
        out = *static_cast<const signed char *>(p);
        return true;
    case QMetaType::UChar:
        out = *static_cast<const uchar *>(p);
        return true;
    case QMetaType::Short:
        out = *static_cast<const short *>(p);
        return true;
    case QMetaType::UShort:
        out = *static_cast<const ushort *>(p);
        return true;
    case QMetaType::Int:
        out = *static_cast<const int *>(p);
        return true;
    case QMetaType::UInt:
        out = *static_cast<const uint *>(p);
        return true;
    default:
        return false;
    }
}

// Field names are found without letter case, and every read keys all its columns. Most names are ASCII,
// which lowers without Qt's Unicode tables.
QString fieldKey(const QString &name)
{
    bool upper = false;
    for (const QChar c : name) {
        // One character outside ASCII sends the whole name through Qt's lowering, so a mixed name
        // such as "ID编号" still gets a single consistent key.
        if (c.unicode() >= 0x80)
            return name.toLower();
        upper = upper || (c >= u'A' && c <= u'Z');
    }
    // A name without capitals is its own key and is returned as it is, sharing its text instead of
    // building a new one.
    if (!upper)
        return name;
    QString key(name.size(), Qt::Uninitialized);
    QChar *out = key.data();
    for (const QChar c : name)
        *out++ = c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c;
    return key;
}

bool isText(const QVariant &v)
{
    // Bytes count as text too; textOf reads them as UTF-8.
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

QString textOf(const QVariant &v)
{
    return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}

bool isIntegral(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Gives a whole number or false, and refuses to drop a fraction: money of 3.0000 gives 3, money of
// 2.5000 is refused. The output may have been written even when the result is false, so callers
// must look at the result first.
bool toInt64(const QVariant &v, qint64 &out)
{
    if (v.typeId() == QMetaType::Bool) {
        out = v.toBool() ? 1 : 0;
        return true;
    }
    // Unsigned values are tested before the general integer case, because one above 2^63 - 1 would
    // otherwise come out negative.
    if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) {
        const quint64 u = v.toULongLong();
        out = qint64(u);
        return u <= quint64(std::numeric_limits<qint64>::max());
    }
    if (isIntegral(v)) {
        out = v.toLongLong();
        return true;
    }
    if (isCurrency(v)) {
        const qint64 units = v.value<TCurrency>().Units();
        out = units / TCurrency::Scale;
        return units % TCurrency::Scale == 0;
    }
    double d = 0;
    if (isFloating(v)) {
        d = v.toDouble();
    } else if (isText(v)) {
        // Tried as an integer first, which keeps all digits of a long number; a double holds whole
        // numbers exactly only up to 2^53. "12.0" fails here and passes as the double 12.
        const QString s = textOf(v).trimmed();
        bool ok = false;
        out = s.toLongLong(&ok);
        if (ok)
            return true;
        d = s.toDouble(&ok);
        if (!ok)
            return false;
    } else {
        return false;
    }
    // A fraction would be lost silently; 2^63 itself does not fit.
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 9223372036854775808.0)
        return false;
    out = qint64(d);
    return true;
}

bool toDouble(const QVariant &v, double &out)
{
    bool ok = true;
    if (v.typeId() == QMetaType::Bool)
        out = v.toBool() ? 1 : 0;
    else if (isIntegral(v) || isFloating(v))
        out = v.toDouble();
    else if (isCurrency(v))
        out = v.value<TCurrency>().ToDouble();
    else if (isText(v))
        out = textOf(v).trimmed().toDouble(&ok);
    else
        return false;
    // Qt parses "nan" and "inf" as numbers; the finite test keeps them out of the columns.
    return ok && std::isfinite(out);
}

bool toCurrency(const QVariant &v, TCurrency &out)
{
    if (isCurrency(v)) {
        out = v.value<TCurrency>();
        return true;
    }
    if (isText(v))
        return TCurrency::TryParse(textOf(v), out);
    if (!isIntegral(v) && !isFloating(v))
        return false;
    // The conversion raises for a number outside the range of money or one that is not finite.
    // Here that becomes a plain false, so callers can try another type or word their own message.
    try {
        out = TCurrency::FromVariant(v);
    } catch (const TMhRegError &) {
        return false;
    }
    return true;
}

bool toBoolean(const QVariant &v, bool &out)
{
    if (v.typeId() == QMetaType::Bool) {
        out = v.toBool();
        return true;
    }
    if (isText(v)) {
        const QString s = textOf(v).trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
            s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            // The text is one of the two words by now, so its length tells them apart: four
            // letters is "true".
            out = s.size() == 4;
            return true;
        }
    }
    // Other values go by number: "2" and 0.5 are true, "0" is false, and a text that is not a
    // number is refused.
    double d = 0;
    if (!toDouble(v, d))
        return false;
    out = d != 0;
    return true;
}

QDateTime parseDateTime(const QString &text)
{
    // The general parser goes first; the ISO form with "T" and milliseconds is the second try. A
    // text that fits neither gives an invalid date-time, which the callers report as false.
    QDateTime dt = StrToDateTimeDef(text, QDateTime());
    if (!dt.isValid())
        dt = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    return dt;
}

// Takes the date part and drops any time. An invalid result counts as a failure, so an unreadable
// text is not stored as an empty date.
bool toDate(const QVariant &v, QDate &out)
{
    if (v.typeId() == QMetaType::QDate)
        out = v.toDate();
    else if (v.typeId() == QMetaType::QDateTime)
        out = v.toDateTime().date();
    else if (isText(v))
        out = parseDateTime(textOf(v)).date();
    else
        return false;
    return out.isValid();
}

bool toTime(const QVariant &v, QTime &out)
{
    if (v.typeId() == QMetaType::QTime) {
        out = v.toTime();
    } else if (v.typeId() == QMetaType::QDateTime) {
        out = v.toDateTime().time();
    } else if (isText(v)) {
        // A time alone is tried first, then a full date and time whose time part is taken:
        // "08:30:00" and "2024-05-01 08:30:00" both give 08:30.
        const QString s = textOf(v).trimmed();
        out = QTime::fromString(s, Qt::ISODateWithMs);
        if (!out.isValid())
            out = parseDateTime(s).time();
    } else {
        return false;
    }
    return out.isValid();
}

bool toDateTime(const QVariant &v, QDateTime &out)
{
    // A bare date becomes the start of that day in local time.
    if (v.typeId() == QMetaType::QDateTime)
        out = v.toDateTime();
    else if (v.typeId() == QMetaType::QDate)
        out = v.toDate().startOfDay();
    else if (isText(v))
        out = parseDateTime(textOf(v));
    else
        return false;
    return out.isValid();
}

// Invalid dates (MariaDB's zero dates among them) count as null, as does empty text in a non-text column.
bool isNullValue(TFieldType type, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QDate:
        return !v.toDate().isValid();
    case QMetaType::QTime:
        return !v.toTime().isValid();
    case QMetaType::QDateTime:
        return !v.toDateTime().isValid();
    default:
        break;
    }
    // Text columns keep an empty text apart from null. In a number or date column a text of blanks
    // alone says nothing and reads as null.
    const bool textColumn = type == ftString || type == ftMemo || type == ftBlob || type == ftUnknown;
    return !textColumn && isText(v) && textOf(v).trimmed().isEmpty();
}

// True when a value read from a database, not null, is already what converting it to the type gives.
bool alreadyOfType(TFieldType type, const QVariant &v)
{
    switch (type) {
    case ftString:
    case ftMemo:
        return v.typeId() == QMetaType::QString;
    case ftInteger:
        return v.typeId() == QMetaType::Int;
    case ftLargeint:
        return v.typeId() == QMetaType::LongLong;
    case ftFloat:
        // Infinity and NaN are turned away here and then refused by convertTo, which sends the
        // column to the widening step of FromQuery.
        return v.typeId() == QMetaType::Double && std::isfinite(*static_cast<const double *>(v.constData()));
    case ftCurrency:
        return isCurrency(v);
    case ftBoolean:
        return v.typeId() == QMetaType::Bool;
    case ftDate:
        // An invalid date fails this test so that convertTo can turn it into null.
        return v.typeId() == QMetaType::QDate && static_cast<const QDate *>(v.constData())->isValid();
    case ftTime:
        return v.typeId() == QMetaType::QTime && static_cast<const QTime *>(v.constData())->isValid();
    case ftDateTime:
        return v.typeId() == QMetaType::QDateTime && static_cast<const QDateTime *>(v.constData())->isValid();
    case ftBlob:
        return v.typeId() == QMetaType::QByteArray;
    case ftUnknown:
        break;
    }
    return false;
}

// The gate for values entering a typed column. Afterwards the value is either an invalid QVariant,
// meaning null, or holds the column's own kind, which compareValues and cellToCbor rely on. The
// output is left alone when the result is false.
bool convertTo(TFieldType type, const QVariant &v, QVariant &out)
{
    if (isNullValue(type, v)) {
        out = QVariant();
        return true;
    }
    switch (type) {
    case ftUnknown:
        out = v;
        return true;
    case ftString:
    case ftMemo:
        // A QString is kept as it is; the other listed kinds take the text form that ValueText
        // shows, so 2.5 becomes "2.5" and a true boolean "True".
        if (v.typeId() == QMetaType::QString)
            out = v;
        else if (isText(v) || isCurrency(v) || isIntegral(v) || isFloating(v) ||
                 v.typeId() == QMetaType::Bool || v.typeId() == QMetaType::QDate ||
                 v.typeId() == QMetaType::QTime || v.typeId() == QMetaType::QDateTime)
            out = TClientDataSet::ValueText(v);
        else
            return false;
        return true;
    case ftInteger:
    case ftLargeint: {
        qint64 i = 0;
        if (!toInt64(v, i))
            return false;
        if (type == ftLargeint) {
            out = QVariant(qlonglong(i));
            return true;
        }
        // Checked before the cast, which would otherwise change the number: 3000000000 fits
        // ftLargeint but is refused for ftInteger.
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
            return false;
        out = QVariant(int(i));
        return true;
    }
    case ftFloat: {
        double d = 0;
        if (!toDouble(v, d))
            return false;
        out = QVariant(d);
        return true;
    }
    case ftCurrency: {
        TCurrency c;
        if (!toCurrency(v, c))
            return false;
        out = QVariant::fromValue(c);
        return true;
    }
    case ftBoolean: {
        bool b = false;
        if (!toBoolean(v, b))
            return false;
        out = QVariant(b);
        return true;
    }
    case ftDate: {
        QDate d;
        if (!toDate(v, d))
            return false;
        out = QVariant(d);
        return true;
    }
    case ftTime: {
        QTime t;
        if (!toTime(v, t))
            return false;
        out = QVariant(t);
        return true;
    }
    case ftDateTime: {
        QDateTime dt;
        if (!toDateTime(v, dt))
            return false;
        out = QVariant(dt);
        return true;
    }
    case ftBlob:
        // Text goes into a binary column as its UTF-8 bytes; numbers and dates are refused, having
        // no agreed byte form here.
        if (v.typeId() == QMetaType::QByteArray)
            out = v;
        else if (v.typeId() == QMetaType::QString)
            out = QVariant(v.toString().toUtf8());
        else
            return false;
        return true;
    }
    return false;
}

template <typename T> int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Expects both values already converted to the column's type. The result is exactly -1, 0 or 1, so
// it can be negated for a descending sort.
int compareValues(TFieldType type, const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    // Null sorts before a value and equals another null: null against 5 gives 0 - 1 = -1.
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    switch (type) {
    case ftInteger:
    case ftLargeint:
        return threeWay(a.toLongLong(), b.toLongLong());
    case ftFloat:
        return threeWay(a.toDouble(), b.toDouble());
    case ftCurrency:
        return threeWay(a.value<TCurrency>(), b.value<TCurrency>());
    case ftBoolean:
        return threeWay(a.toBool(), b.toBool());
    case ftDate:
        return threeWay(a.toDate(), b.toDate());
    case ftTime:
        return threeWay(a.toTime(), b.toTime());
    case ftDateTime:
        return threeWay(a.toDateTime(), b.toDateTime());
    case ftBlob:
        return threeWay(a.toByteArray(), b.toByteArray());
    default:
        return std::clamp(QString::compare(a.toString(), b.toString(),
                                           caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive),
                          -1, 1);
    }
}

// The order users read lists in: Chinese by pinyin, Latin letters alphabetically whatever their case (case
// only breaks ties unless the sort ignores it). Equality stays exact; only sorting uses this.
int sortCompare(TFieldType type, const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    // Types other than text have one natural order and need no collation.
    if (type != ftString && type != ftMemo)
        return compareValues(type, a, b, caseInsensitive);
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    // Setting up a collator costs far more than a comparison, so each thread builds its pair once.
    // Keeping them per thread also means that no collator object is shared between threads.
    thread_local const QCollator caseSensitive = [] {
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    thread_local const QCollator caseBlind = [] {
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const QString x = a.toString(), y = b.toString();
    const int c = std::clamp((caseInsensitive ? caseBlind : caseSensitive).compare(x, y), -1, 1);
    // Texts the collation sees as equal keep a fixed order.
    return c != 0 || caseInsensitive ? c : std::clamp(QString::compare(x, y), -1, 1);
}

bool sameValue(TFieldType type, const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    // Null matches null and nothing else, so Locate can search for empty cells.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return compareValues(type, a, b, caseInsensitive) == 0;
}

QStringList splitFields(const QString &fields)
{
    QStringList names;
    // Blank parts are skipped: "ID; Name;" gives "ID" and "Name".
    for (const QString &part : fields.split(u';')) {
        if (!part.trimmed().isEmpty())
            names.append(part.trimmed());
    }
    return names;
}

[[noreturn]] void raiseError(const QString &text)
{
    throw TMhRegError(904, 2, text);
}

[[noreturn]] void malformed(const QString &what)
{
    raiseError(QStringLiteral("数据包格式错误：%1").arg(what));
}

QCborValue cellToCbor(TFieldType type, const QVariant &v)
{
    // Null is sent as CBOR null whatever the column type, and cellFromCbor reads it back before
    // looking at the type.
    if (!v.isValid())
        return QCborValue(QCborValue::Null);
    switch (type) {
    case ftString:
    case ftMemo:
        return v.toString();
    case ftInteger:
    case ftLargeint:
        return QCborValue(qint64(v.toLongLong()));
    case ftFloat:
        return QCborValue(v.toDouble());
    case ftCurrency:
        // Money travels as decimal text, so its four decimals arrive exactly; a binary double
        // could not promise that.
        return v.value<TCurrency>().ToString();
    case ftBoolean:
        return QCborValue(v.toBool());
    case ftDate:
        return v.toDate().toString(Qt::ISODate);
    case ftTime:
        return v.toTime().toString(WireTime);
    case ftDateTime:
        return v.toDateTime().toString(WireDateTime);
    case ftBlob:
        return QCborValue(v.toByteArray());
    case ftUnknown:
        break;
    }
    return QCborValue::fromVariant(v);
}

// Each column type has exactly one wire form, so a text in an integer column is a broken packet, not a value.
bool cellFromCbor(TFieldType type, const QCborValue &c, QVariant &out)
{
    // Starts out invalid. A branch whose kind test fails leaves it so, and the last line then
    // reports the cell as broken.
    out = QVariant();
    if (c.isNull())
        return true;
    switch (type) {
    case ftString:
    case ftMemo:
        // Qt reads an empty text as a null QString, which binds as SQL NULL: empty stays empty.
        if (c.isString())
            out = c.toString().isNull() ? QStringLiteral("") : c.toString();
        break;
    case ftInteger:
        // The range is tested on the 64-bit number before the cast, so a value too large for the
        // column breaks the packet instead of wrapping.
        if (c.isInteger() && c.toInteger() >= std::numeric_limits<int>::min() &&
            c.toInteger() <= std::numeric_limits<int>::max())
            out = int(c.toInteger());
        break;
    case ftLargeint:
        if (c.isInteger())
            out = qlonglong(c.toInteger());
        break;
    case ftFloat:
        // A whole number may also arrive as a CBOR integer and is taken as a double.
        if (c.isDouble() || c.isInteger())
            out = c.toDouble();
        break;
    case ftCurrency: {
        TCurrency money;
        if (c.isString() && TCurrency::TryParse(c.toString(), money))
            out = QVariant::fromValue(money);
        break;
    }
    case ftBoolean:
        if (c.isBool())
            out = c.toBool();
        break;
    case ftDate:
        if (c.isString())
            out = QDate::fromString(c.toString(), Qt::ISODate);
        break;
    case ftTime:
        if (c.isString())
            out = QTime::fromString(c.toString(), Qt::ISODateWithMs);
        break;
    case ftDateTime:
        if (c.isString())
            out = QDateTime::fromString(c.toString(), Qt::ISODateWithMs);
        break;
    case ftBlob:
        if (c.isByteArray())
            out = c.toByteArray().isNull() ? QByteArray("") : c.toByteArray();
        break;
    case ftUnknown:
        out = c.toVariant();
        return true;
    }
    // A date that did not parse still makes a valid QVariant around an invalid date, so the dates
    // and times must be asked themselves.
    if (out.typeId() == QMetaType::QDate)
        return out.toDate().isValid();
    if (out.typeId() == QMetaType::QTime)
        return out.toTime().isValid();
    if (out.typeId() == QMetaType::QDateTime)
        return out.toDateTime().isValid();
    return out.isValid();
}

} // namespace

IDataSetObserver::~IDataSetObserver() = default;

// ---- TDataRow

QVariant TDataRow::Value(const QString &field) const
{
    return m_values.at(m_ds.fieldIndexOrThrow(field));
}

QString TDataRow::AsString(const QString &field) const
{
    return TClientDataSet::ValueText(Value(field));
}

bool TDataRow::Equals(const QString &field, const QVariant &value) const
{
    // The value is converted to the column's type first, so the text "5" equals 5 in an integer
    // column. One that cannot be converted equals nothing and raises no error; an unknown field
    // does raise.
    const int i = m_ds.fieldIndexOrThrow(field);
    const TFieldType type = m_ds.m_fields.at(i).DataType;
    QVariant probe;
    if (!convertTo(type, value, probe))
        return false;
    return sameValue(type, m_values.at(i), probe, m_ds.m_filterCaseInsensitive);
}

bool TDataRow::StartsWith(const QString &field, const QString &prefix) const
{
    // Works on the text form of the value, so a date column can be matched by "2024-05".
    return AsString(field).startsWith(prefix,
                                      m_ds.m_filterCaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

bool TDataRow::In(const QString &field, const QStringList &texts) const
{
    return texts.contains(AsString(field),
                          m_ds.m_filterCaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

// ---- construction

template <typename F> void TClientDataSet::notify(F &&f)
{
    if (m_disableCount > 0) {
        // While notices are held back, single changes are not recorded. One full reset in
        // EnableControls stands for them.
        m_pendingReset = true;
        return;
    }
    // An observer may detach itself while being told.
    for (IDataSetObserver *o : QList<IDataSetObserver *>(m_observers)) {
        // The loop runs over a copy of the list, so the live list is asked again: an observer
        // removed by an earlier one must not be called, as it may be gone.
        if (m_observers.contains(o))
            f(o);
    }
}

TClientDataSet::TClientDataSet() = default;

TClientDataSet::TClientDataSet(const TClientDataSet &other)
{
    // Observers and the hold on notices belong to an object and are not copied, so a copy starts
    // with nobody listening.
    copyFrom(other);
}

TClientDataSet::TClientDataSet(TClientDataSet &&other) noexcept
{
    moveFrom(other);
    // The source has just been emptied, and its own observers have to learn that.
    other.resetNotify();
}

TClientDataSet &TClientDataSet::operator=(const TClientDataSet &other)
{
    if (this != &other) {
        copyFrom(other);
        resetNotify();
    }
    return *this;
}

TClientDataSet &TClientDataSet::operator=(TClientDataSet &&other) noexcept
{
    if (this != &other) {
        // Both sides change, so both sets of observers get a reset once the move is complete.
        moveFrom(other);
        other.resetNotify();
        resetNotify();
    }
    return *this;
}

TClientDataSet::~TClientDataSet()
{
    // Goes over a copy, since an observer may detach itself when told. This call does not pass
    // through notify and so reaches observers even while notices are held back.
    for (IDataSetObserver *o : QList<IDataSetObserver *>(m_observers))
        o->DataSetDestroyed();
}

void TClientDataSet::copyFrom(const TClientDataSet &other)
{
    // The copy is member by member, so a new data member must be added here or copies and moves
    // will lose it. The Qt containers share their contents until one side writes, which keeps
    // copying a large table cheap. A pending edit is copied along with its buffer.
    m_fields = other.m_fields;
    m_index = other.m_index;
    m_rows = other.m_rows;
    m_view = other.m_view;
    m_cur = other.m_cur;
    m_bof = other.m_bof;
    m_eof = other.m_eof;
    m_active = other.m_active;
    m_state = other.m_state;
    m_buffer = other.m_buffer;
    m_modified = other.m_modified;
    m_insertPhysical = other.m_insertPhysical;
    m_insertRow = other.m_insertRow;
    m_filter = other.m_filter;
    m_filtered = other.m_filtered;
    m_filterCaseInsensitive = other.m_filterCaseInsensitive;
    m_sort = other.m_sort;
    m_sortText = other.m_sortText;
}

void TClientDataSet::moveFrom(TClientDataSet &other)
{
    // Shares the containers first and then clears the source, which leaves the rows with a single
    // holder. The source ends closed, without columns or sort, but keeps its filter.
    copyFrom(other);
    other.m_fields.clear();
    other.m_index.clear();
    other.m_rows.clear();
    other.m_view.clear();
    other.m_cur = -1;
    other.m_bof = other.m_eof = true;
    other.m_active = false;
    other.m_state = dsInactive;
    other.m_buffer.clear();
    other.m_modified = false;
    other.m_sort.clear();
    other.m_sortText.clear();
}

// ---- structure

void TClientDataSet::AddFieldDef(const QString &name, TFieldType type, int size)
{
    // Stored rows hold one value per column, so a column added while open would leave them too
    // short.
    if (m_active)
        raiseError(QStringLiteral("数据集已打开，不能添加字段[%1]").arg(name));
    if (name.trimmed().isEmpty())
        raiseError(QStringLiteral("字段名不能为空"));
    if (FieldIndex(name) >= 0)
        raiseError(QStringLiteral("字段[%1]重复").arg(name));
    m_fields.append(TFieldDef{name, type, size});
    // The index maps the lowered name to the column's position and has to grow in step with
    // m_fields.
    m_index.insert(fieldKey(name), int(m_fields.size()) - 1);
}

void TClientDataSet::CreateDataSet()
{
    // Built aside and moved in as a whole. Columns and filter carry over; rows, a pending edit and
    // the sort order do not.
    TClientDataSet fresh;
    fresh.m_fields = m_fields;
    fresh.m_index = m_index;
    fresh.m_active = true;
    fresh.m_state = dsBrowse;
    fresh.m_filter = m_filter;
    fresh.m_filtered = m_filtered;
    fresh.m_filterCaseInsensitive = m_filterCaseInsensitive;
    moveFrom(fresh);
    resetNotify();
}

const TFieldDef &TClientDataSet::FieldDef(int i) const
{
    // This range check also serves FieldValue and ConvertValue, which call here before touching
    // the values.
    if (i < 0 || i >= FieldCount())
        raiseError(QStringLiteral("字段序号[%1]超出范围").arg(i));
    return m_fields.at(i);
}

int TClientDataSet::FieldIndex(const QString &name) const
{
    return m_index.value(fieldKey(name.trimmed()), -1);
}

int TClientDataSet::fieldIndexOrThrow(const QString &name) const
{
    const int i = FieldIndex(name);
    if (i < 0)
        raiseError(QStringLiteral("字段[%1]不存在").arg(name));
    return i;
}

void TClientDataSet::Close()
{
    // Drops the rows and a pending edit without posting it. The column definitions stay, so
    // CreateDataSet can open the dataset again with the same structure.
    m_rows.clear();
    m_view.clear();
    m_buffer.clear();
    m_cur = -1;
    m_bof = m_eof = true;
    m_active = false;
    m_state = dsInactive;
    m_modified = false;
    resetNotify();
}

void TClientDataSet::EmptyDataSet()
{
    // Unlike Close this leaves the dataset open, ready for new records; a pending edit is dropped
    // here too.
    checkActive();
    m_rows.clear();
    m_view.clear();
    m_buffer.clear();
    m_cur = -1;
    m_bof = m_eof = true;
    m_state = dsBrowse;
    m_modified = false;
    resetNotify();
}

TDataSetState TClientDataSet::State() const
{
    return m_state;
}

void TClientDataSet::checkActive() const
{
    if (!m_active)
        raiseError(QStringLiteral("数据集未打开"));
}

// ---- packets

QVariant TClientDataSet::Data() const
{
    if (!m_active)
        return QVariant();
    // The packet takes the stored rows in physical order, including those the filter hides, and
    // shares them until one side changes. The view is left out because the receiver builds its
    // own, and an edit not yet posted is not part of it.
    TClientDataSet packet;
    packet.m_fields = m_fields;
    packet.m_index = m_index;
    packet.m_rows = m_rows;
    packet.m_active = true;
    packet.m_state = dsBrowse;
    return QVariant::fromValue(packet);
}

// Takes over the structure and rows of a loaded packet, keeping this dataset's filter.
void TClientDataSet::becomeLoaded(TClientDataSet &fresh)
{
    fresh.m_active = true;
    fresh.m_state = dsBrowse;
    fresh.m_filter = m_filter;
    fresh.m_filtered = m_filtered;
    fresh.m_filterCaseInsensitive = m_filterCaseInsensitive;
    // Built on the loaded copy before the move, so a filter predicate that raises leaves this
    // dataset as it was. The loaded copy has no sort keys, so an earlier sort order ends here.
    fresh.rebuildView();
    moveFrom(fresh);
    First();
    resetNotify();
}

void TClientDataSet::loadPacket(const TClientDataSet &packet)
{
    // A closed packet closes the receiver, just as a null one does.
    if (!packet.m_active) {
        Close();
        return;
    }
    TClientDataSet fresh;
    fresh.m_fields = packet.m_fields;
    fresh.m_index = packet.m_index;
    fresh.m_rows = packet.m_rows;
    // Loaded rows count as unchanged. The status is read through a const view and written only
    // where it differs, because a write would make the list copy the storage it shares with the
    // packet.
    for (qsizetype r = 0; r < fresh.m_rows.size(); ++r) {
        if (std::as_const(fresh.m_rows).at(r).Status != usUnmodified)
            fresh.m_rows[r].Status = usUnmodified;
    }
    becomeLoaded(fresh);
}

void TClientDataSet::SetData(const QVariant &packet)
{
    // Null takes the same path as a CBOR null and closes the dataset.
    if (!packet.isValid() || packet.isNull())
        FromCbor(QCborValue(QCborValue::Null));
    else if (packet.metaType() == QMetaType::fromType<TClientDataSet>())
        loadPacket(*static_cast<const TClientDataSet *>(packet.constData()));
    else if (packet.metaType() == QMetaType::fromType<QCborValue>())
        FromCbor(packet.value<QCborValue>());
    else if (packet.metaType() == QMetaType::fromType<QCborMap>())
        FromCbor(QCborValue(packet.value<QCborMap>()));
    else
        malformed(QStringLiteral("不是数据包（%1）").arg(QString::fromLatin1(packet.typeName())));
}

QCborValue TClientDataSet::ToCbor() const
{
    // The packet is a map: "cols" holds name, type and, when above 0, size for each column, and
    // "rows" holds one array of cells per record in column order. Rows hidden by the filter are
    // included. A closed dataset becomes null, which FromCbor turns back into a closed one.
    if (!m_active)
        return QCborValue(QCborValue::Null);
    QCborArray cols;
    for (const TFieldDef &f : m_fields) {
        // The type travels as the enum's own number, so reordering TFieldType would change what
        // existing packets mean.
        QCborArray col{f.Name, int(f.DataType)};
        if (f.Size > 0)
            col.append(f.Size);
        cols.append(col);
    }
    QCborArray rows;
    for (const TRow &r : m_rows) {
        QCborArray cells;
        for (int i = 0; i < m_fields.size(); ++i)
            cells.append(cellToCbor(m_fields.at(i).DataType, r.Values.at(i)));
        rows.append(cells);
    }
    QCborMap m;
    m.insert(QStringLiteral("cols"), cols);
    m.insert(QStringLiteral("rows"), rows);
    return m;
}

void TClientDataSet::FromCbor(const QCborValue &v)
{
    if (v.isNull() || v.isUndefined()) {
        Close();
        return;
    }
    if (!v.isMap())
        malformed(QStringLiteral("应为映射"));
    const QCborMap m = v.toMap();
    const QCborValue cols = m.value(QStringLiteral("cols"));
    const QCborValue rows = m.value(QStringLiteral("rows"));
    if (!cols.isArray() || !rows.isArray())
        malformed(QStringLiteral("缺少cols或rows"));

    // The packet is read into a separate dataset, so one found malformed halfway raises without
    // touching the current rows.
    TClientDataSet fresh;
    for (const QCborValue &c : cols.toArray()) {
        const QCborArray col = c.toArray();
        // Kinds first: a double (1e30, NaN) converted to an integer is undefined.
        if (!c.isArray() || col.size() < 2 || col.size() > 3 || !col.at(0).isString() ||
            !col.at(1).isInteger() || (col.size() == 3 && !col.at(2).isInteger()))
            malformed(QStringLiteral("第%1列定义无效").arg(fresh.FieldCount() + 1));
        const qint64 type = col.at(1).toInteger();
        const qint64 size = col.size() == 3 ? col.at(2).toInteger() : 0;
        // The number is checked against the ends of the enum before it is cast, and the size
        // before it is cut to int.
        if (type < ftUnknown || type > ftBlob || size < 0 || size > std::numeric_limits<int>::max())
            malformed(QStringLiteral("第%1列定义无效").arg(fresh.FieldCount() + 1));
        const QString name = col.at(0).toString();
        // AddFieldDef would refuse these names as well; testing here first reports them as a fault
        // of the packet.
        if (name.trimmed().isEmpty() || fresh.FieldIndex(name) >= 0)
            malformed(QStringLiteral("列名[%1]为空或重复").arg(name));
        fresh.AddFieldDef(name, TFieldType(type), int(size));
    }
    const QCborArray rowList = rows.toArray();
    fresh.m_rows.reserve(rowList.size());
    for (qsizetype r = 0; r < rowList.size(); ++r) {
        const QCborArray cells = rowList.at(r).toArray();
        // Later code indexes a row by column without asking for its length, so each row must have
        // exactly as many cells as there are columns.
        if (!rowList.at(r).isArray() || cells.size() != fresh.FieldCount())
            malformed(QStringLiteral("第%1行的值个数不对").arg(r + 1));
        TRow row;
        row.Values.resize(fresh.FieldCount());
        for (int i = 0; i < fresh.FieldCount(); ++i) {
            if (!cellFromCbor(fresh.m_fields.at(i).DataType, cells.at(i), row.Values[i]))
                malformed(QStringLiteral("第%1行字段[%2]的值无效").arg(r + 1).arg(fresh.m_fields.at(i).Name));
        }
        fresh.m_rows.append(std::move(row));
    }
    becomeLoaded(fresh);
}

TFieldType TClientDataSet::FieldTypeOfSql(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Bool:
        return ftBoolean;
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
        return ftInteger;
    // Unsigned 32-bit values reach 4294967295, beyond a signed int, so they get the 64-bit type.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ftLargeint;
    case QMetaType::Float:
    case QMetaType::Double:
        return ftFloat;
    case QMetaType::QDate:
        return ftDate;
    case QMetaType::QTime:
        return ftTime;
    case QMetaType::QDateTime:
        return ftDateTime;
    case QMetaType::QByteArray:
        return ftBlob;
    default:
        return ftString;
    }
}

TClientDataSet TClientDataSet::FromQuery(QSqlQuery &q, const QList<TFieldType> &types)
{
    // Reads the rows still ahead of the query's position in two stages. Each column gets a first
    // type, and values are converted while they are fetched. A column with a value that does not
    // fit is kept as read from there on and retyped as a whole afterwards.
    const QSqlRecord rec = q.record();
    const bool sqlite = q.driver() && q.driver()->dbmsType() == QSqlDriver::SQLite;
    const int columns = rec.count();
    TClientDataSet ds;
    ds.m_index.reserve(columns);
    QList<TFieldType> recordTypes;
    for (int i = 0; i < columns; ++i) {
        const QSqlField f = rec.field(i);
        TFieldType type = FieldTypeOfSql(f.metaType());
        // MariaDB reports DECIMAL as Double with its scale as precision (DOUBLE columns say 31); a scale
        // that fits the four decimals of money is money.
        if (type == ftFloat && f.precision() >= 0 && f.precision() <= 4)
            type = ftCurrency;
        // SQLite's integers are 64-bit whatever the declaration says.
        if (sqlite && type == ftInteger)
            type = ftLargeint;
        // Kept apart from the caller's choice: when a given type turns out not to fit, the retry
        // starts from what the database reported.
        recordTypes.append(type);
        // The caller may give types for some columns; a missing entry or ftUnknown leaves the
        // choice to the record.
        const TFieldType given = i < types.size() ? types.at(i) : ftUnknown;
        const TFieldType first = given == ftUnknown ? type : given;
        // "select a.ID, b.ID" gives two ID columns; the second becomes ID_1.
        QString name = f.name();
        QString key = fieldKey(name);
        // Counts up until the name is free: three columns named ID become ID, ID_1 and ID_2.
        for (int n = 1; ds.m_index.contains(key.trimmed()); ++n) {
            name = f.name() + u'_' + QString::number(n);
            key = fieldKey(name);
        }
        if (name.trimmed().isEmpty())
            raiseError(QStringLiteral("字段名不能为空"));
        ds.m_fields.append(
            TFieldDef{name, first, first == ftString && first == type ? std::max(0, f.length()) : 0});
        ds.m_index.insert(key, i);
    }
    // Each value is converted as it is read, while its row is at hand (a pass per column would fetch every
    // row from memory again for each column). A column whose values do not all fit its type gets its values
    // back as read for the next try.
    TValuesAsRead asRead(columns);
    // One flag per column, cleared at the first value that does not fit its type. From then on the
    // column's values are stored as read.
    std::vector<char> typed(static_cast<size_t>(columns), true);
    QVariant out;
    while (q.next()) {
        // The number this row will have once appended; the notes of original values are filed
        // under it.
        const qsizetype r = ds.m_rows.size();
        TRow row;
        row.Values.resize(columns);
        for (int i = 0; i < columns; ++i) {
            QVariant v = q.value(i);
            if (typed[size_t(i)]) {
                // Null is null whatever the type (the row's value already is).
                if (v.isNull())
                    continue;
                const TFieldType type = ds.m_fields.at(i).DataType;
                // The common case: the value already has the right kind and is moved into the row
                // without conversion or note.
                if (alreadyOfType(type, v)) {
                    row.Values[i] = std::move(v);
                    continue;
                }
                // MariaDB's unsigned and small integer columns come as other kinds of integer.
                if (type == ftLargeint || type == ftInteger) {
                    qint64 whole = 0;
                    // An integer column takes the value only if it survives the cut to int;
                    // otherwise it goes on to the general conversion, which refuses it.
                    if (smallWholeOf(v, whole) && (type == ftLargeint || whole == qint64(int(whole)))) {
                        row.Values[i] =
                            type == ftLargeint ? QVariant(qlonglong(whole)) : QVariant(int(whole));
                        asRead.NoteInteger(i, r, std::move(v));
                        continue;
                    }
                }
                // MariaDB gives money as doubles: such a double converts as the general path would, without
                // its tries of every other kind.
                if (type == ftCurrency && v.typeId() == QMetaType::Double) {
                    const double read = *static_cast<const double *>(v.constData());
                    if (std::fabs(read) < MoneyFromDoubleBound) {
                        const TCurrency money = TCurrency::FromDouble(read);
                        row.Values[i] = QVariant::fromValue(money);
                        asRead.NoteMoney(i, r, read, money);
                        continue;
                    }
                }
                if (convertTo(type, v, out)) {
                    // The original is noted only when the conversion changed its kind; a value of
                    // the same kind can serve a later try as it stands.
                    if (out.metaType() != v.metaType())
                        asRead.Note(i, r, type, std::move(v), out);
                    row.Values[i] = std::move(out);
                    continue;
                }
                // From here the column is untyped. The rows already stored get their original
                // values back, and the current value is stored as read below, so the retry sees
                // the data as the database gave it.
                typed[size_t(i)] = false;
                asRead.Restore(i, [&ds, i](qsizetype k) -> QVariant & { return ds.m_rows[k].Values[i]; });
            }
            row.Values[i] = std::move(v);
        }
        ds.m_rows.append(std::move(row));
    }
    asRead.Clear();
    QVariantList converted;
    const auto convertColumn = [&ds, &converted](int c, TFieldType type) {
        // Converts the whole column aside and writes it back only when every value fits. A failed
        // try therefore leaves the original values for the next, wider type.
        converted.resize(ds.m_rows.size());
        for (qsizetype r = 0; r < ds.m_rows.size(); ++r) {
            if (!convertTo(type, std::as_const(ds.m_rows).at(r).Values.at(c), converted[r]))
                return false;
        }
        for (qsizetype r = 0; r < ds.m_rows.size(); ++r)
            ds.m_rows[r].Values[c] = std::move(converted[r]);
        return true;
    };
    for (int c = 0; c < columns; ++c) {
        if (typed[size_t(c)])
            continue;
        // SQLite types a column by its declaration or its first value; when a later value does not fit,
        // the column widens (integer -> float -> text) instead of losing or refusing the value.
        TFieldType type = recordTypes.at(c);
        ds.m_fields[c].Size = type == ftString ? std::max(0, rec.field(c).length()) : 0;
        // With 1, 2.5 and "x" in an integer column, the integer try fails at 2.5 and the float try
        // at "x"; text then gives "1", "2.5" and "x". Types other than the whole-number and money
        // ones go straight to text, and a value that even text refuses raises, which ends the
        // loop.
        while (!convertColumn(c, type)) {
            if (type == ftString)
                raiseError(QStringLiteral("字段[%1]的值不能读取").arg(ds.m_fields.at(c).Name));
            type = (type == ftInteger || type == ftLargeint || type == ftCurrency) ? ftFloat : ftString;
        }
        ds.m_fields[c].DataType = type;
    }
    // The dataset has to count as open before First, which raises on a closed one.
    ds.m_active = true;
    ds.m_state = dsBrowse;
    ds.rebuildView();
    ds.First();
    return ds;
}

int TClientDataSet::FieldTypeCode(TFieldType type)
{
    // A numbering separate from the one in ToCbor, which sends the enum's own value; the two must
    // not be mixed.
    switch (type) {
    case ftUnknown:
        return 0;
    case ftString:
        return 1;
    case ftInteger:
        return 3;
    case ftBoolean:
        return 5;
    case ftFloat:
        return 6;
    case ftCurrency:
        return 7;
    case ftDate:
        return 9;
    case ftTime:
        return 10;
    case ftDateTime:
        return 11;
    case ftBlob:
        return 15;
    case ftMemo:
        return 16;
    case ftLargeint:
        return 25;
    }
    return 0;
}

QString TClientDataSet::FieldTypeText(TFieldType type)
{
    switch (type) {
    case ftString:
        return QStringLiteral("文本");
    case ftInteger:
        return QStringLiteral("整数");
    case ftLargeint:
        return QStringLiteral("长整数");
    case ftFloat:
        return QStringLiteral("小数");
    case ftCurrency:
        return QStringLiteral("货币");
    case ftBoolean:
        return QStringLiteral("布尔");
    case ftDate:
        return QStringLiteral("日期");
    case ftTime:
        return QStringLiteral("时间");
    case ftDateTime:
        return QStringLiteral("日期时间");
    case ftMemo:
        return QStringLiteral("备注");
    case ftBlob:
        return QStringLiteral("二进制");
    case ftUnknown:
        break;
    }
    return QStringLiteral("未知类型");
}

// ---- navigation

void TClientDataSet::checkBrowseMode()
{
    checkActive();
    if (m_state == dsEdit || m_state == dsInsert) {
        // A changed record is posted, an untouched one dropped: Append followed by Next without
        // setting a field adds nothing. If the filter raises in Post, the edit stays pending and
        // the caller's move does not happen.
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void TClientDataSet::First()
{
    checkBrowseMode();
    m_cur = m_view.isEmpty() ? -1 : 0;
    // Bof is set even when there are rows, while Eof is set only for an empty view, so a loop on
    // "not Eof" starts right.
    m_bof = true;
    m_eof = m_view.isEmpty();
}

void TClientDataSet::Last()
{
    checkBrowseMode();
    // For an empty view this gives -1, the mark for no current record.
    m_cur = int(m_view.size()) - 1;
    m_eof = true;
    m_bof = m_view.isEmpty();
}

void TClientDataSet::Next()
{
    checkBrowseMode();
    if (m_view.isEmpty()) {
        m_bof = m_eof = true;
    } else if (m_cur + 1 < m_view.size()) {
        ++m_cur;
        m_bof = m_eof = false;
    } else {
        // On the last row the cursor stays and Eof is set: with three rows, the third Next after
        // First leaves m_cur at 2 and ends the loop.
        m_eof = true;
        m_bof = false;
    }
}

void TClientDataSet::Prior()
{
    checkBrowseMode();
    if (m_view.isEmpty()) {
        m_bof = m_eof = true;
    } else if (m_cur > 0) {
        --m_cur;
        m_bof = m_eof = false;
    } else {
        // The mirror of Next: the cursor stays on the first row and Bof is set.
        m_bof = true;
        m_eof = false;
    }
}

bool TClientDataSet::Eof() const
{
    return !m_active || m_eof;
}

bool TClientDataSet::Bof() const
{
    return !m_active || m_bof;
}

int TClientDataSet::RecNo() const
{
    // Numbers count from 1 within the view, so they change with filter and sort. A record still
    // being inserted has no number yet.
    if (!m_active || m_state == dsInsert || m_cur < 0)
        return -1;
    return m_cur + 1;
}

void TClientDataSet::SetRecNo(int recNo)
{
    checkBrowseMode();
    // A number outside the view is ignored and the cursor stays, though a pending edit has already
    // been ended.
    if (recNo < 1 || recNo > m_view.size())
        return;
    m_cur = recNo - 1;
    m_bof = m_eof = false;
}

int TClientDataSet::RecordCount() const
{
    // Counts the rows in view; hidden rows and a record not yet posted are left out.
    return m_active ? int(m_view.size()) : 0;
}

bool TClientDataSet::Locate(const QString &fields, const QVariant &values, int options)
{
    checkBrowseMode();
    const QStringList names = splitFields(fields);
    QVariantList given;
    // A single field may be given its value directly; several fields need a list with one value
    // for each, in the same order.
    if (names.size() == 1 && values.typeId() != QMetaType::QVariantList)
        given.append(values);
    else
        given = values.toList();
    if (names.isEmpty() || given.size() != names.size())
        raiseError(QStringLiteral("查找字段[%1]与值的个数不符").arg(fields));
    QList<int> idx;
    QVariantList probes;
    for (int k = 0; k < names.size(); ++k) {
        idx.append(fieldIndexOrThrow(names.at(k)));
        QVariant probe;
        // A value that cannot be converted to the column's type cannot occur there, so the answer
        // is "not found" rather than an error.
        if (!convertTo(m_fields.at(idx.last()).DataType, given.at(k), probe))
            return false;
        probes.append(probe);
    }
    const bool ci = options & loCaseInsensitive;
    // Goes through the rows in view order and stops at the first match, so hidden rows are not
    // found. The cursor moves only on a match.
    for (int r = 0; r < m_view.size(); ++r) {
        const QVariantList &row = m_rows.at(m_view.at(r)).Values;
        bool match = true;
        for (int k = 0; k < idx.size() && match; ++k)
            match = sameValue(m_fields.at(idx.at(k)).DataType, row.at(idx.at(k)), probes.at(k), ci);
        if (match) {
            m_cur = r;
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

// ---- row access

QVariant TClientDataSet::FieldValue(const QString &name) const
{
    return FieldValue(fieldIndexOrThrow(name));
}

QVariant TClientDataSet::FieldValue(int index) const
{
    checkActive();
    // Called for its range check alone; the result is not needed.
    FieldDef(index);
    // While editing, the reader sees the pending values, including those set a moment ago.
    if (m_state == dsEdit || m_state == dsInsert)
        return m_buffer.at(index);
    return m_cur < 0 ? QVariant() : m_rows.at(m_view.at(m_cur)).Values.at(index);
}

QString TClientDataSet::AsString(const QString &name) const
{
    return ValueText(FieldValue(name));
}

qint64 TClientDataSet::AsInteger(const QString &name) const
{
    QVariant v;
    // Null passes the conversion as an invalid QVariant and reads as 0. Text such as "12"
    // converts; a fraction raises rather than being cut.
    if (!convertTo(ftLargeint, FieldValue(name), v))
        raiseError(QStringLiteral("字段[%1]的值[%2]不是整数").arg(name, AsString(name)));
    return v.toLongLong();
}

double TClientDataSet::AsFloat(const QString &name) const
{
    QVariant v;
    // Null reads as 0 here too, and a value that is not a finite number raises.
    if (!convertTo(ftFloat, FieldValue(name), v))
        raiseError(QStringLiteral("字段[%1]的值[%2]不是数值").arg(name, AsString(name)));
    return v.toDouble();
}

TCurrency TClientDataSet::AsCurrency(const QString &name) const
{
    QVariant v;
    if (!convertTo(ftCurrency, FieldValue(name), v))
        raiseError(QStringLiteral("字段[%1]的值[%2]不是货币值").arg(name, AsString(name)));
    return v.isValid() ? v.value<TCurrency>() : TCurrency();
}

bool TClientDataSet::AsBoolean(const QString &name) const
{
    QVariant v;
    // Null reads as false.
    if (!convertTo(ftBoolean, FieldValue(name), v))
        raiseError(QStringLiteral("字段[%1]的值[%2]不是布尔值").arg(name, AsString(name)));
    return v.toBool();
}

TUpdateStatus TClientDataSet::UpdateStatus() const
{
    if (!m_active)
        return usUnmodified;
    // The record being inserted is not in the view yet, so its status is answered from the state.
    if (m_state == dsInsert)
        return usInserted;
    return m_cur < 0 ? usUnmodified : m_rows.at(m_view.at(m_cur)).Status;
}

QVariant TClientDataSet::RowValue(int row, int field) const
{
    // The row is a position in the view, counted from 0. Positions outside give null instead of
    // raising, and the stored values are read, not a pending edit.
    if (!m_active || row < 0 || row >= m_view.size() || field < 0 || field >= m_fields.size())
        return QVariant();
    return m_rows.at(m_view.at(row)).Values.at(field);
}

QVariantList TClientDataSet::RowValues(int row) const
{
    // Uses the same view positions as RowValue; one outside the view gives an empty list.
    if (!m_active || row < 0 || row >= m_view.size())
        return {};
    return m_rows.at(m_view.at(row)).Values;
}

QString TClientDataSet::ValueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    // Money is a type registered at run time, without a constant to switch on, so it is tested
    // first.
    if (isCurrency(value))
        return value.value<TCurrency>().ToString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide the binary noise of a double: 0.1 + 0.2 shows as "0.3".
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(DateTimeText);
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

// ---- editing

QVariant TClientDataSet::ConvertValue(int index, const QVariant &value) const
{
    const TFieldDef &f = FieldDef(index);
    QVariant out;
    if (!convertTo(f.DataType, value, out)) {
        QString shown = ValueText(value);
        // A long text is cut to 40 characters so that the message stays readable.
        if (shown.size() > 40)
            shown = shown.left(40) + QStringLiteral("…");
        raiseError(
            QStringLiteral("字段[%1]的值[%2]不能转换为%3").arg(f.Name, shown, FieldTypeText(f.DataType)));
    }
    return out;
}

void TClientDataSet::Append()
{
    checkBrowseMode();
    // One null per column; fields not set before Post are stored as null.
    m_buffer = QVariantList(m_fields.size());
    m_state = dsInsert;
    m_modified = false;
    // The record goes behind the stored rows, hidden ones included. The cursor itself stays put,
    // so that Cancel can return to the row it was on.
    m_insertPhysical = int(m_rows.size());
    m_insertRow = int(m_view.size());
    m_bof = false;
    m_eof = true;
}

void TClientDataSet::Insert()
{
    checkBrowseMode();
    m_buffer = QVariantList(m_fields.size());
    m_state = dsInsert;
    m_modified = false;
    // The record goes in front of the current one, in the physical order as well as in the view.
    // Without a current row it goes to the physical end.
    m_insertPhysical = m_cur < 0 ? int(m_rows.size()) : m_view.at(m_cur);
    m_insertRow = std::max(m_cur, 0);
    m_bof = m_eof = false;
}

void TClientDataSet::Edit()
{
    checkActive();
    // A second Edit must not reload the buffer, or the values set so far would be lost.
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    // With nothing to edit, a new record is started instead, so the caller can set fields either
    // way.
    if (m_view.isEmpty()) {
        Insert();
        return;
    }
    // The edit works on a copy, so Cancel only has to drop it.
    m_buffer = m_rows.at(m_view.at(m_cur)).Values;
    m_state = dsEdit;
    m_modified = false;
}

void TClientDataSet::SetFieldValue(const QString &name, const QVariant &value)
{
    SetFieldValue(fieldIndexOrThrow(name), value);
}

void TClientDataSet::SetFieldValue(int index, const QVariant &value)
{
    checkActive();
    if (m_state != dsEdit && m_state != dsInsert)
        raiseError(QStringLiteral("数据集不在编辑状态，不能修改字段[%1]").arg(FieldDef(index).Name));
    // The right side is evaluated first, so a bad index or value raises in ConvertValue before the
    // buffer is touched.
    m_buffer[index] = ConvertValue(index, value);
    m_modified = true;
}

void TClientDataSet::Post()
{
    checkActive();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    // The predicate runs first: when it raises, the change is still pending.
    const bool visible = passesFilter(m_buffer);
    if (m_state == dsInsert) {
        m_rows.insert(m_insertPhysical, TRow{m_buffer, usInserted});
        // The new row pushes the later ones back by one, so their numbers in the view must follow.
        // With view 0, 1, 2 and an insert at 1 it becomes 0, 2, 3, and 1 is then free for the new
        // record.
        for (int &p : m_view) {
            if (p >= m_insertPhysical)
                ++p;
        }
        m_state = dsBrowse;
        m_modified = false;
        m_buffer.clear();
        // The record is stored, but the filter hides it: the view stays the same and observers are
        // not told.
        if (!visible) {
            m_bof = m_eof = m_view.isEmpty();
            return;
        }
        // Without a sort the record takes the place noted by Append or Insert; with one, the place
        // its values call for.
        const int pos = m_sort.isEmpty() ? std::clamp(m_insertRow, 0, int(m_view.size()))
                                         : sortedPosition(m_rows.at(m_insertPhysical).Values);
        m_view.insert(pos, m_insertPhysical);
        m_cur = pos;
        m_bof = m_eof = false;
        notify([pos](IDataSetObserver *o) { o->RowInserted(pos); });
        return;
    }

    const int v = m_cur;
    const int p = m_view.at(v);
    TRow &row = m_rows[p];
    row.Values = m_buffer;
    // A record that was inserted stays marked as inserted when it is edited later, because only an
    // unmodified one changes its status.
    if (row.Status == usUnmodified)
        row.Status = usModified;
    m_state = dsBrowse;
    m_modified = false;
    m_buffer.clear();
    if (!visible) {
        // After the edit the filter hides the row. The next row slides into its place and becomes
        // current. If the last row goes, the cursor steps back and Eof is set: with three rows and
        // v = 2, m_cur becomes 1.
        m_view.removeAt(v);
        m_cur = std::min(v, int(m_view.size()) - 1);
        m_bof = m_view.isEmpty();
        m_eof = v >= m_view.size();
        notify([v](IDataSetObserver *o) { o->RowRemoved(v); });
        return;
    }
    if (!m_sort.isEmpty()) {
        const auto valuesAt = [this](int r) -> const QVariantList & {
            return m_rows.at(m_view.at(r)).Values;
        };
        // Comparing with the two neighbours is enough, since the rest of the view is still in
        // order. Equal keys count as in place, so an edit that leaves the key alone does not move
        // the row.
        const bool inPlace = (v == 0 || compareRows(valuesAt(v - 1), row.Values) <= 0) &&
                             (v + 1 == m_view.size() || compareRows(row.Values, valuesAt(v + 1)) <= 0);
        if (!inPlace) {
            // The row leaves the view before its new place is sought, because the binary search
            // needs the remaining rows in order. Observers see the move as a removal followed by
            // an insertion.
            m_view.removeAt(v);
            notify([v](IDataSetObserver *o) { o->RowRemoved(v); });
            const int pos = sortedPosition(m_rows.at(p).Values);
            m_view.insert(pos, p);
            m_cur = pos;
            notify([pos](IDataSetObserver *o) { o->RowInserted(pos); });
            return;
        }
    }
    notify([v](IDataSetObserver *o) { o->RowChanged(v); });
}

void TClientDataSet::Cancel()
{
    checkActive();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    // Starting the insert changed the flags but not the cursor, so putting the flags right returns
    // to the former row.
    if (m_state == dsInsert)
        m_bof = m_eof = m_view.isEmpty();
    m_state = dsBrowse;
    m_modified = false;
    m_buffer.clear();
}

void TClientDataSet::Delete()
{
    checkActive();
    // A record not yet posted has no stored row, so deleting it means dropping it.
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (m_view.isEmpty())
        raiseError(QStringLiteral("数据集为空，不能删除"));
    // Drops a pending edit of the row about to go; outside an edit it does nothing.
    Cancel();
    const int v = m_cur;
    const int p = m_view.at(v);
    // The row is removed outright; the dataset keeps no trace of a deleted record.
    m_rows.removeAt(p);
    m_view.removeAt(v);
    // Rows behind the removed one move up, so larger numbers drop by one: view 0, 2, 3 without row
    // 2 is 0, 3 and becomes 0, 2.
    for (int &x : m_view) {
        if (x > p)
            --x;
    }
    // Deleting the last record leaves Eof set, so "while not Eof: delete or next" ends.
    if (m_view.isEmpty()) {
        m_cur = -1;
        m_bof = m_eof = true;
    } else if (v >= m_view.size()) {
        m_cur = int(m_view.size()) - 1;
        m_bof = false;
        m_eof = true;
    } else {
        m_cur = v;
        m_bof = m_eof = false;
    }
    notify([v](IDataSetObserver *o) { o->RowRemoved(v); });
}

void TClientDataSet::AppendRecord(const QVariantList &values)
{
    checkActive();
    // Too many values are refused before a record is started; missing ones at the end are stored
    // as null.
    if (values.size() > m_fields.size())
        raiseError(
            QStringLiteral("记录的值个数[%1]多于字段个数[%2]").arg(values.size()).arg(m_fields.size()));
    Append();
    try {
        for (int i = 0; i < values.size(); ++i)
            SetFieldValue(i, values.at(i));
        Post();
    } catch (...) {
        // Gives up the unfinished record before passing the error on, so the dataset is not left
        // in insert state.
        Cancel();
        throw;
    }
}

void TClientDataSet::AppendRows(const TClientDataSet &source, int from, int count)
{
    checkBrowseMode();
    if (count <= 0)
        return;
    // The range is counted in the source's view, so its filter and sort decide which rows are
    // taken and in what order.
    if (from < 0 || from + count > source.RecordCount())
        raiseError(QStringLiteral("行[%1..%2]超出范围").arg(from + 1).arg(from + count));
    // The values are copied without conversion, so the columns must agree in number, order, type
    // and name, apart from letter case.
    bool same = source.m_fields.size() == m_fields.size();
    for (qsizetype i = 0; same && i < m_fields.size(); ++i) {
        same = source.m_fields.at(i).DataType == m_fields.at(i).DataType &&
               source.m_fields.at(i).Name.compare(m_fields.at(i).Name, Qt::CaseInsensitive) == 0;
    }
    if (!same)
        raiseError(QStringLiteral("数据集的字段不同，不能取其行"));
    m_rows.reserve(m_rows.size() + count);
    for (int r = from; r < from + count; ++r)
        m_rows.append(TRow{source.m_rows.at(source.m_view.at(r)).Values, usInserted});
    // One rebuild and one reset cover the whole batch, where posting the rows singly would place
    // and report each of them. The cursor ends on the first row.
    rebuildView();
    First();
    resetNotify();
}

void TClientDataSet::ReverseRows()
{
    checkBrowseMode();
    // Turns the physical order round. While a sort is set, only rows that compare equal change
    // places in the view.
    std::reverse(m_rows.begin(), m_rows.end());
    rebuildView();
    First();
    resetNotify();
}

// ---- filter and sort

bool TClientDataSet::passesFilter(const QVariantList &values) const
{
    // The predicate is asked only when filtering is on and one is set. Post passes the edit buffer
    // here, the rebuild a stored row.
    return !m_filtered || !m_filter || m_filter(TDataRow(*this, values));
}

void TClientDataSet::SetFilter(TFilterFunc predicate)
{
    // A pending edit is ended first, so it is still judged by the old predicate.
    if (m_active)
        checkBrowseMode();
    m_filter = std::move(predicate);
    // With filtering off the predicate is just stored, and the view does not change until
    // SetFiltered turns it on.
    if (m_active && m_filtered) {
        rebuildView();
        First();
        resetNotify();
    }
}

void TClientDataSet::SetFiltered(bool on)
{
    if (m_filtered == on)
        return;
    // A pending edit is posted under the old setting before the switch changes.
    if (m_active)
        checkBrowseMode();
    m_filtered = on;
    if (m_active) {
        rebuildView();
        First();
        resetNotify();
    }
}

void TClientDataSet::SetFilterCaseInsensitive(bool on)
{
    if (m_filterCaseInsensitive == on)
        return;
    if (m_active)
        checkBrowseMode();
    m_filterCaseInsensitive = on;
    // Only the row passed to the predicate uses this setting, so without filtering the view stays
    // valid.
    if (m_active && m_filtered) {
        rebuildView();
        First();
        resetNotify();
    }
}

int TClientDataSet::compareRows(const QVariantList &a, const QVariantList &b) const
{
    // The first key that differs decides. A descending key turns the whole result round, so its
    // nulls come last instead of first.
    for (const TSortKey &k : m_sort) {
        const TFieldType type = m_fields.at(k.Field).DataType;
        const int c = sortCompare(type, a.at(k.Field), b.at(k.Field), k.CaseInsensitive);
        if (c != 0)
            return k.Descending ? -c : c;
    }
    return 0;
}

// After the rows that sort equal, as a new record goes behind its equals.
int TClientDataSet::sortedPosition(const QVariantList &values) const
{
    const auto before = [this](const QVariantList &v, int p) {
        return compareRows(v, m_rows.at(p).Values) < 0;
    };
    // Needs a view already in sort order. With keys 1, 2, 2, 3 a new 2 gets position 3, behind
    // both equals.
    const auto it = std::upper_bound(m_view.cbegin(), m_view.cend(), values, before);
    return int(it - m_view.cbegin());
}

void TClientDataSet::rebuildView()
{
    // Collected in a local list, so a predicate that raises leaves the old view in use. The cursor
    // is not adjusted here: callers must set m_cur and the flags afterwards, as old positions no
    // longer mean the same rows.
    QList<int> view;
    view.reserve(m_rows.size());
    for (int p = 0; p < m_rows.size(); ++p) {
        if (passesFilter(m_rows.at(p).Values))
            view.append(p);
    }
    if (!m_sort.isEmpty()) {
        // A stable sort keeps rows with equal keys in physical order, so repeated rebuilds give
        // the same view.
        std::stable_sort(view.begin(), view.end(), [this](int a, int b) {
            return compareRows(m_rows.at(a).Values, m_rows.at(b).Values) < 0;
        });
    }
    m_view = std::move(view);
}

void TClientDataSet::SetSort(const QString &fields, int options, const QString &descFields,
                             const QString &caseInsFields)
{
    // The names are resolved before anything is changed, so an unknown field raises while the old
    // sort is still whole.
    QList<TSortKey> keys;
    QList<int> desc;
    QList<int> caseIns;
    for (const QString &name : splitFields(descFields))
        desc.append(fieldIndexOrThrow(name));
    for (const QString &name : splitFields(caseInsFields))
        caseIns.append(fieldIndexOrThrow(name));
    for (const QString &name : splitFields(fields)) {
        const int i = fieldIndexOrThrow(name);
        // A key is descending if the option asks it for the whole sort or its field is listed
        // separately; ignoring letter case works the same way.
        keys.append(TSortKey{i, (options & ixDescending) != 0 || desc.contains(i),
                             (options & ixCaseInsensitive) != 0 || caseIns.contains(i)});
    }
    if (m_active)
        checkBrowseMode();
    // Remembers the current record by its physical number, which the rebuild does not change,
    // while its view position does. It is taken after a pending edit has ended, because posting
    // can shift the numbers.
    const int current = (m_active && m_cur >= 0) ? m_view.at(m_cur) : -1;
    m_sort = keys;
    m_sortText = keys.isEmpty() ? QString() : fields;
    if (!m_active)
        return;
    rebuildView();
    // Finds the same record at its new position. If there was none, the first row becomes current
    // when the view has one.
    m_cur = current < 0 ? -1 : int(m_view.indexOf(current));
    if (m_cur < 0 && !m_view.isEmpty())
        m_cur = 0;
    m_bof = m_eof = m_view.isEmpty();
    resetNotify();
}

// ---- observers

void TClientDataSet::AddObserver(IDataSetObserver *observer)
{
    // A null pointer is ignored, and so is a second registration, which would deliver each notice
    // twice.
    if (observer && !m_observers.contains(observer))
        m_observers.append(observer);
}

void TClientDataSet::RemoveObserver(IDataSetObserver *observer)
{
    m_observers.removeAll(observer);
}

void TClientDataSet::EnableControls()
{
    // A surplus call is ignored, so the count cannot fall below zero.
    if (m_disableCount == 0)
        return;
    // Holds may be nested: only the last release sends a notice, and only if something changed
    // meanwhile. The mark is cleared first, so a change made by an observer during the reset is
    // handled afresh.
    if (--m_disableCount == 0 && m_pendingReset) {
        m_pendingReset = false;
        resetNotify();
    }
}

void TClientDataSet::resetNotify()
{
    notify([](IDataSetObserver *o) { o->DataSetReset(); });
}
