/*
 * Does money arithmetic on m_units, a count of 1/10000 units. The operators widen to 128 bits, so
 * a product of two 64-bit counts cannot overflow on the way, and come back through checked or
 * divRound, which raise when the result does not fit. Text and doubles enter through parseUnits,
 * which works in integers alone; FromVariant chooses the path by the value's type.
 */
#include "mhCurrency.h"

#include "TMhRegError.h"

#include <QLocale>
#include <cmath>

namespace
{

using Wide = __int128;

constexpr Wide MinUnits = std::numeric_limits<qint64>::min();
constexpr Wide MaxUnits = std::numeric_limits<qint64>::max();

qint64 checked(Wide units)
{
    if (units < MinUnits || units > MaxUnits)
        throw TMhRegError(904, 2, QStringLiteral("货币值超出范围"));
    return qint64(units);
}

// Integer quotient rounded half away from zero.
qint64 divRound(Wide num, Wide den)
{
    if (den == 0)
        throw TMhRegError(904, 2, QStringLiteral("货币值除数为零"));
    Wide q = num / den;
    const Wide r = num % den;
    // A remainder of at least half the divisor moves the quotient one step away from zero: -15 /
    // 10 gives -1 with remainder -5, and 2 * 5 >= 10 makes it -2.
    if (2 * (r < 0 ? -r : r) >= (den < 0 ? -den : den))
        q += ((num < 0) == (den < 0)) ? 1 : -1;
    return checked(q);
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads sign, whole part and decimals in one pass and sets the result only on success, so a
// caller's value survives a refused text.
bool parseUnits(QStringView s, qint64 &result)
{
    s = s.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    // Anything past 10^15 whole units is out of range anyway; stopping there keeps the sum small.
    constexpr Wide WholeLimit = Wide(1000000000000000LL);
    Wide whole = 0;
    int intDigits = 0;
    int groupLen = -1; // digits since the last thousands separator, -1 before the first one
    for (; i < s.size(); ++i) {
        if (isAsciiDigit(s[i])) {
            whole = whole * 10 + (s[i].unicode() - u'0');
            if (whole > WholeLimit)
                return false;
            ++intDigits;
            if (groupLen >= 0)
                ++groupLen;
        } else if (s[i] == u',') {
            // The first comma needs one to three digits before it and a later one exactly three
            // since the last: "1,234,567" passes, "1234,567" does not.
            if (intDigits == 0 || (groupLen < 0 ? intDigits > 3 : groupLen != 3))
                return false;
            groupLen = 0;
        } else {
            break;
        }
    }
    // The last group must be full as well, which refuses "1,23".
    if (groupLen >= 0 && groupLen != 3)
        return false;
    Wide frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (i < s.size() && s[i] == u'.') {
        for (++i; i < s.size() && isAsciiDigit(s[i]); ++i, ++fracDigits) {
            const int d = s[i].unicode() - u'0';
            // Four decimals are kept and the fifth alone decides the rounding; later digits are
            // read but change nothing.
            if (fracDigits < 4)
                frac = frac * 10 + d;
            else if (fracDigits == 4)
                roundUp = d >= 5;
        }
    }
    if (i != s.size() || intDigits + fracDigits == 0)
        return false;
    // Pads to four decimals: ".5" gives 5, then 5000 units.
    for (int n = fracDigits; n < 4; ++n)
        frac *= 10;
    Wide units = whole * TCurrency::Scale + frac + (roundUp ? 1 : 0);
    // The sign comes after rounding, so "-0.00005" gives -1 unit, away from zero like its positive
    // twin.
    if (negative)
        units = -units;
    if (units < MinUnits || units > MaxUnits)
        return false;
    result = qint64(units);
    return true;
}

} // namespace

void TCurrency::overflow()
{
    // One above the largest count, computed in 128 bits, makes checked raise.
    checked(MaxUnits + 1);
    Q_UNREACHABLE();
}

bool TCurrency::TryParse(const QString &text, TCurrency &result)
{
    qint64 units = 0;
    if (!parseUnits(text, units))
        return false;
    result = FromUnits(units);
    return true;
}

TCurrency TCurrency::FromString(const QString &text)
{
    TCurrency c;
    if (!TryParse(text, c))
        throw TMhRegError(904, 2, QStringLiteral("[%1]不是有效的货币值").arg(text));
    return c;
}

TCurrency TCurrency::FromDouble(double value)
{
    if (!std::isfinite(value))
        throw TMhRegError(904, 2, QStringLiteral("[%1]不是有效的货币值").arg(value));
    if (std::fabs(value) >= 1e15)
        overflow();
    // A double nearest to a value of four decimals is that value's own shortest text, below 1e11 where no
    // two such values share a double: its units need no text.
    if (std::fabs(value) < 1e11) {
        // The division back proves the match: 12.34 gives 123400 units and 123400 / 10000 is the
        // same double. 5.00005 fails this test and goes on to the text.
        const double units = std::nearbyint(value * Scale);
        if (units / Scale == value)
            return FromUnits(qint64(units));
    }
    // The shortest round-trip text is what the user typed or the database printed; rounding it, and not
    // the binary value (5.0000499999... for 5.00005), keeps 5.00005 from becoming 5.0000.
    qint64 units = 0;
    if (!parseUnits(QString::number(value, 'f', QLocale::FloatingPointShortest), units))
        overflow();
    return FromUnits(units);
}

TCurrency TCurrency::FromVariant(const QVariant &value)
{
    if (value.isNull())
        return TCurrency();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return TCurrency(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return TCurrency(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return FromDouble(value.toDouble());
    default:
        return FromString(value.toString());
    }
}

QString TCurrency::ToString(int decimals) const
{
    // Unsigned, so the most negative value has a magnitude too.
    quint64 magnitude = m_units < 0 ? 0 - quint64(m_units) : quint64(m_units);
    if (decimals >= 0 && decimals < 4) {
        quint64 step = 1;
        for (int n = decimals; n < 4; ++n)
            step *= 10;
        // For 12.3456 with two decimals the step is 100: 123456 + 50 is cut to 123500, which
        // prints as "12.35".
        magnitude = (magnitude + step / 2) / step * step;
    }
    QString text = QString::number(magnitude / Scale);
    QString frac = QString::number(magnitude % Scale).rightJustified(4, u'0');
    if (decimals < 0) {
        while (frac.endsWith(u'0'))
            frac.chop(1);
    } else {
        frac.truncate(decimals);
    }
    if (!frac.isEmpty())
        text += u'.' + frac;
    // A value rounded to nothing loses its sign: -0.004 with two decimals prints "0.00".
    if (m_units < 0 && magnitude != 0)
        text.prepend(u'-');
    return text;
}

TCurrency TCurrency::Round(int decimals) const
{
    if (decimals < 0)
        throw TMhRegError(904, 2, QStringLiteral("小数位数[%1]无效").arg(decimals));
    if (decimals >= 4)
        return *this;
    qint64 step = 1;
    for (int n = decimals; n < 4; ++n)
        step *= 10;
    // Multiplying back can leave the 64-bit range near its ends, hence the second check.
    return FromUnits(checked(Wide(divRound(m_units, step)) * step));
}

TCurrency TCurrency::operator-() const
{
    // The most negative count has no positive counterpart in 64 bits; widening lets checked raise
    // for it.
    return FromUnits(checked(-Wide(m_units)));
}

TCurrency &TCurrency::operator+=(const TCurrency &other)
{
    m_units = checked(Wide(m_units) + other.m_units);
    return *this;
}

TCurrency &TCurrency::operator-=(const TCurrency &other)
{
    m_units = checked(Wide(m_units) - other.m_units);
    return *this;
}

TCurrency &TCurrency::operator*=(qint64 factor)
{
    m_units = checked(Wide(m_units) * factor);
    return *this;
}

TCurrency &TCurrency::operator*=(const TCurrency &factor)
{
    // The product of two counts carries Scale twice, so one is divided out: 1.5 * 2.25 is 15000 *
    // 22500 / 10000 = 33750 units, or 3.375.
    m_units = divRound(Wide(m_units) * factor.m_units, Scale);
    return *this;
}

TCurrency &TCurrency::operator/=(qint64 divisor)
{
    m_units = divRound(m_units, divisor);
    return *this;
}

TCurrency &TCurrency::operator/=(const TCurrency &divisor)
{
    // Scaled up first, since dividing two counts cancels the scale: 1 / 3 is 100000000 / 30000 =
    // 3333 units.
    m_units = divRound(Wide(m_units) * Scale, divisor.m_units);
    return *this;
}
