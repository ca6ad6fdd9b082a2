/*
 * Turns numbers and dates into text under Delphi-style masks, and reads database date text back. A
 * number first becomes a Decimal, a string of decimal digits with an exponent; formatDecimal then
 * picks a mask section, reads it into a Layout, rounds the digits to the places found there and
 * lets applySection walk the section again to print them. That order matters, because rounding can
 * carry into a new digit or turn the value into zero. Dates go through one left-to-right scan of
 * the mask. Parsing tries a fixed-position reader before the regular expression.
 */
#include "mhFormat.h"

#include "mhCurrency.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace
{

// A magnitude 0.digits x 10^exp: digits without leading or trailing zeros, none at all for zero.
struct Decimal {
    // 2.675 is held as "2675" with exp 1, 0.05 as "5" with exp -1, and 1200 as "12" with exp 4.
    QByteArray digits;
    int exp = 0;
    bool negative = false;

    bool isZero() const { return digits.isEmpty(); }
    // The n-th digit counted from the first significant one; zeros beyond either end.
    char at(int n) const { return n >= 0 && n < digits.size() ? digits.at(n) : '0'; }

    // Restores the one form of each value after digits were set or cut. Zero also gets exp 0,
    // because the layout code derives its count of integer digits from exp.
    void trim()
    {
        while (digits.endsWith('0'))
            digits.chop(1);
        if (digits.isEmpty())
            exp = 0;
    }

    // Keeps the first `keep` digits, half away from zero.
    void roundTo(int keep)
    {
        if (keep >= digits.size())
            return;
        // The rounding place lies more than one position left of the first digit, so the value is
        // below a tenth of the last kept unit and cannot round up: 0.0005 to two decimals has exp
        // -3 and keep -1.
        if (keep < 0) {
            digits.clear();
            trim();
            return;
        }
        // With keep 0 the first digit alone decides: 0.6 to no decimals has exp 0, is cut to
        // nothing and comes back as "1" with exp 1.
        const bool up = digits.at(keep) >= '5';
        digits.truncate(keep);
        if (up) {
            // Dropping the nines is the carry. 9.99 to one decimal keeps "99", loses both digits
            // and becomes "1" with exp 2, which is 10; 1.29 keeps "12" and only raises the 2.
            while (digits.endsWith('9'))
                digits.chop(1);
            if (digits.isEmpty()) {
                digits = "1";
                ++exp;
            } else {
                ++digits.back();
            }
        }
        // The cut can expose zeros: 1.201 to two decimals leaves "120", which must become "12"
        // again.
        trim();
    }
};

// Doubles are rounded on their shortest round-trip text, not on the binary value: 2.675 is stored as
// 2.67499999..., but it was typed and is shown as 2.675, so "0.00" gives "2.68" as Delphi's extended does.
Decimal decimalOf(double value)
{
    Decimal d;
    // The sign is taken before fabs drops it. Negative zero keeps the flag too, so users of
    // negative test isZero first.
    d.negative = std::signbit(value);
    const QString text = QString::number(std::fabs(value), 'e', QLocale::FloatingPointShortest);
    const qsizetype e = text.indexOf(u'e');
    for (QChar c : QStringView(text).left(e)) {
        if (c != u'.')
            d.digits += char(c.unicode());
    }
    // The text has one digit before its point and Decimal has none, hence the extra 1: "2.675e+00"
    // gives "2675" with exp 1.
    d.exp = text.mid(e + 1).toInt() + 1;
    // A leading zero occurs just for the value zero, whose text is "0e+00"; the digits run empty
    // and trim settles exp.
    while (d.digits.startsWith('0')) {
        d.digits.remove(0, 1);
        --d.exp;
    }
    d.trim();
    return d;
}

// Works on the integer units of 1/10000, so no binary fraction comes in: 12.5 is 125000 units, six
// digits, exp 2, trimmed to "125".
Decimal decimalOf(const TCurrency &value)
{
    Decimal d;
    d.negative = value.Units() < 0;
    // Negating as unsigned also holds for the lowest 64-bit value, whose magnitude does not fit
    // the signed type.
    const quint64 magnitude = d.negative ? 0 - quint64(value.Units()) : quint64(value.Units());
    if (magnitude != 0) {
        d.digits = QByteArray::number(magnitude);
        d.exp = int(d.digits.size()) - 4;
    }
    d.trim();
    return d;
}

// Plain decimal text for an empty mask.
QString generalText(const Decimal &d)
{
    if (d.isZero())
        return QStringLiteral("0");
    QString s;
    if (d.negative)
        s += u'-';
    if (d.exp <= 0)
        s += u'0';
    // Places past the last stored digit print as zeros, so "12" with exp 4 gives "1200".
    for (int i = 0; i < d.exp; ++i)
        s += QLatin1Char(d.at(i));
    if (int(d.digits.size()) > d.exp) {
        s += u'.';
        // A negative exp counts the zeros between the point and the first digit: 0.005 is "5" with
        // exp -2 and gives "0.005".
        for (int i = std::min(d.exp, 0); i < 0; ++i)
            s += u'0';
        s += QLatin1String(d.digits.mid(std::max(d.exp, 0)));
    }
    return s;
}

// Cuts the mask at semicolons outside quotes. The quote marks stay in the sections, since Layout
// and applySection each parse the literals again; an unclosed quote runs to the end of the mask.
QStringList splitSections(const QString &mask)
{
    QStringList sections{QString()};
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections.append(QString());
            continue;
        }
        sections.last() += c;
    }
    return sections;
}

// The sign is required, so an E without one is plain literal text.
bool isExponentAt(const QString &s, qsizetype i)
{
    return (s[i] == u'E' || s[i] == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-');
}

// What a section asks for, read once before the digits are laid out.
struct Layout {
    // "#,##0.0#" gives intPlaces 4, intForced 1, decPlaces 2, decForced 1 and thousands on.
    int intPlaces = 0; // '0' and '#' before the point
    int intForced = 0; // integer places from the first '0' on, always printed
    int decPlaces = 0; // placeholders after the point
    int decForced = 0; // up to the last '0' after the point
    bool thousands = false;
    bool scientific = false;

    explicit Layout(const QString &s)
    {
        bool afterPoint = false;
        int firstZero = -1;
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            if (c == u'\'' || c == u'"') {
                const qsizetype end = s.indexOf(c, i + 1);
                i = end < 0 ? s.size() : end;
            } else if (c == u'0' || c == u'#') {
                if (afterPoint) {
                    ++decPlaces;
                    // A later '0' also forces the '#' places before it: "0.#0" prints two
                    // decimals.
                    if (c == u'0')
                        decForced = decPlaces;
                } else {
                    if (c == u'0' && firstZero < 0)
                        firstZero = intPlaces;
                    ++intPlaces;
                }
            } else if (c == u'.') {
                afterPoint = true;
            } else if (c == u',') {
                thousands = thousands || !afterPoint;
            } else if (!scientific && isExponentAt(s, i)) {
                scientific = true;
                // Its digits belong to the exponent, not to the number.
                for (i += 1; i + 1 < s.size() && s[i + 1] == u'0'; ++i) {
                }
            }
        }
        // Every place from the first '0' to the units is forced, whatever mixture follows: "0##"
        // pads to three digits.
        intForced = firstZero < 0 ? 0 : intPlaces - firstZero;
    }
};

// Prints an already rounded value, without its sign, through one section. The layout must have
// been read from this same section, because the place numbers are counted down from its intPlaces.
QString applySection(const QString &s, const Layout &layout, const Decimal &d, int exponent)
{
    // Integer digits of the value (in scientific form: exactly the placeholders); place 1 is the units.
    const int intDigits = layout.scientific ? layout.intPlaces : std::max(d.exp, 0);
    // Index in the digits of the first decimal. It may be negative: 0.05 has exp -1, so the first
    // decimal reads at(-1), a '0', and the second reads at(0), the '5'.
    const int fracStart = layout.scientific ? layout.intPlaces : d.exp;
    // Decimals run to the last significant digit but at least to the last '0' of the mask: 1.5
    // under "0.0##" shows one.
    const int fracShown = std::max(layout.decForced, std::max(0, int(d.digits.size()) - fracStart));
    const bool group = layout.thousands && !layout.scientific;
    auto digitAt = [&](int place) { return QLatin1Char(d.at(intDigits - place)); };

    QString out;
    auto putInt = [&](int place) {
        out += digitAt(place);
        // A comma follows the digits at places 4, 7, 10 and so on. Since it is written with a
        // digit, skipped '#' places leave no stray comma.
        if (group && place > 1 && (place - 1) % 3 == 0)
            out += u',';
    };
    bool leadDone = false;
    // Digits beyond the placeholders all go where the first placeholder (or the point) stands.
    auto putLead = [&] {
        if (leadDone)
            return;
        leadDone = true;
        // 1234567 under "#,##0" has seven digits for four placeholders, so places 7 to 5 are
        // written here, then the first placeholder writes place 4.
        for (int place = intDigits; place > layout.intPlaces; --place)
            putInt(place);
    };

    int intSeen = 0;
    int fracSeen = 0;
    bool afterPoint = false;
    bool exponentDone = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype end = s.indexOf(c, i + 1);
            out += s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1);
            i = end < 0 ? s.size() : end;
        } else if (c == u'0' || c == u'#') {
            if (!afterPoint) {
                putLead();
                const int place = layout.intPlaces - intSeen++;
                // A place beyond the value's digits prints a zero if forced and nothing otherwise:
                // 7 gives "007" under "000" but "7" under "##0".
                if (place <= intDigits || place <= layout.intForced)
                    putInt(place);
            } else if (++fracSeen <= fracShown) {
                out += QLatin1Char(d.at(fracStart + fracSeen - 1));
            }
        } else if (c == u'.') {
            if (!afterPoint) {
                putLead();
                afterPoint = true;
                // No decimals, no point: 3 under "0.##" gives "3".
                if (fracShown > 0)
                    out += u'.';
            }
        } else if (c == u',') {
            // grouping was settled by the layout
        } else if (layout.scientific && !exponentDone && isExponentAt(s, i)) {
            exponentDone = true;
            putLead();
            out += c;
            // A minus is printed under either form; a plus needs "E+" in the mask.
            if (exponent < 0 || s[i + 1] == u'+')
                out += exponent < 0 ? u'-' : u'+';
            int width = 0;
            for (i += 1; i + 1 < s.size() && s[i + 1] == u'0'; ++i)
                ++width;
            // The zeros after the sign set the minimum width, capped at four; a longer exponent is
            // not cut.
            out += QString::number(std::abs(exponent)).rightJustified(std::min(width, 4), u'0');
        } else {
            out += c;
        }
    }
    putLead();
    return out;
}

// Takes the value by copy because it rounds it. The general text is prepared by the caller from
// the unrounded value and is returned for an empty mask or an empty chosen section.
QString formatDecimal(const QString &mask, Decimal d, const QString &general)
{
    if (mask.isEmpty())
        return general;
    const QStringList sections = splitSections(mask);
    // A missing or empty section falls back to the first, so ";;" asks for nothing special.
    auto sectionOr0 = [&](int n) { return n < sections.size() && !sections.at(n).isEmpty() ? n : 0; };
    // Zero is tested before the sign, which sends negative zero to the zero section.
    int index = d.isZero() ? sectionOr0(2) : d.negative ? sectionOr0(1) : 0;
    Layout layout(sections.at(index));
    int exponent = 0;
    if (layout.scientific) {
        if (!d.isZero()) {
            d.roundTo(std::max(1, layout.intPlaces + layout.decPlaces));
            // Computed after rounding, which may have carried: 9.996 under "0.00E+00" becomes "1"
            // with exp 2, so the exponent is 1 and the text "1.00E+01".
            exponent = d.exp - layout.intPlaces;
        }
    } else {
        // Digits before the point plus the decimals asked for: 1234.5 under "0" keeps 4 of its 5
        // digits and rounds to 1235.
        d.roundTo(d.exp + layout.decPlaces);
        // A value that rounds to nothing is shown as zero, without a sign.
        if (d.isZero() && index != sectionOr0(2)) {
            index = sectionOr0(2);
            // Another section has other placeholders, so its layout is read afresh: -0.004 under
            // "0.00;(0.00);nil" ends in the third section.
            layout = Layout(sections.at(index));
        }
    }
    if (sections.at(index).isEmpty())
        return general;
    const QString text = applySection(sections.at(index), layout, d, exponent);
    // The minus is added just when a negative value uses the first section: -1.5 gives "-1.5"
    // under "0.0" and "(1.5)" under "0.0;(0.0)".
    return d.negative && !d.isZero() && index == 0 ? u'-' + text : text;
}

// NaN and infinities have no decimal digits to take apart, so they leave before decimalOf and
// ignore the mask.
QString formatDouble(const QString &mask, double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    const Decimal d = decimalOf(value);
    return formatDecimal(mask, d, generalText(d));
}

QString twoDigits(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

bool startsWithAt(const QString &s, qsizetype i, QLatin1String what)
{
    return QStringView(s).mid(i).startsWith(what, Qt::CaseInsensitive);
}

// Delphi turns h into the 12-hour clock when the next 'a' or 'h' outside quotes starts am/pm.
bool twelveHourAhead(const QString &mask, qsizetype from)
{
    QChar quote;
    for (qsizetype i = from; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'a' || c == u'A') {
            return startsWithAt(mask, i, QLatin1String("am/pm")) ||
                   startsWithAt(mask, i, QLatin1String("ampm"));
        } else if (c == u'h' || c == u'H') {
            return false;
        }
    }
    return false;
}

// Callers pass a valid date and time. lastToken and twelveHour carry over from one token to the
// next, so the result of a letter depends on what stands before it.
QString formatDateTime(const QString &mask, const QDate &date, const QTime &time)
{
    static const QLocale chinese(QLocale::Chinese, QLocale::China);
    QString out;
    char lastToken = 0;
    bool twelveHour = false;
    for (qsizetype i = 0; i < mask.size();) {
        const QChar c = mask[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype end = mask.indexOf(c, i + 1);
            out += mask.mid(i + 1, (end < 0 ? mask.size() : end) - i - 1);
            i = end < 0 ? mask.size() : end + 1;
            continue;
        }
        // Non-ASCII characters are copied here, which keeps the narrowing to char below within
        // range.
        if (c.unicode() > 127 || !c.isLetter()) {
            out += c;
            ++i;
            continue;
        }
        char token = char(c.toUpper().unicode());
        // As in Delphi, m after an h (letters between count, other characters do not) means minutes.
        if (token == 'M' && lastToken == 'H')
            token = 'N';
        // Stores the changed token, so in "hh:mm mm" the first pair means minutes and the second
        // the month again.
        lastToken = token;
        if (token == 'A') {
            if (startsWithAt(mask, i, QLatin1String("am/pm"))) {
                // The marker is copied from the mask with its own letter case, "AM/PM" giving "AM"
                // or "PM"; noon counts as pm.
                out += mask.mid(time.hour() < 12 ? i : i + 3, 2);
                twelveHour = true;
                i += 5;
            } else if (startsWithAt(mask, i, QLatin1String("ampm"))) {
                out += time.hour() < 12 ? chinese.amText() : chinese.pmText();
                // Hours after the marker follow the 12-hour clock through this flag; hours before
                // it rely on twelveHourAhead.
                twelveHour = true;
                i += 4;
            } else {
                out += c;
                ++i;
            }
            continue;
        }
        qsizetype count = 1;
        while (i + count < mask.size() && mask[i + count].toUpper() == c.toUpper())
            ++count;
        switch (token) {
        case 'Y':
            out += count <= 2 ? twoDigits(date.year() % 100)
                              : QString::number(date.year()).rightJustified(4, u'0');
            break;
        case 'M':
            out += count == 1   ? QString::number(date.month())
                   : count == 2 ? twoDigits(date.month())
                                : chinese.monthName(date.month(),
                                                    count == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case 'D':
            out += count == 1   ? QString::number(date.day())
                   : count == 2 ? twoDigits(date.day())
                                : chinese.dayName(date.dayOfWeek(),
                                                  count == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case 'H': {
            twelveHour = twelveHour || twelveHourAhead(mask, i + count);
            int h = time.hour();
            // Midnight shows as 12, noon stays 12 and 13 becomes 1.
            if (twelveHour)
                h = h == 0 ? 12 : h > 12 ? h - 12 : h;
            out += count == 1 ? QString::number(h) : twoDigits(h);
            break;
        }
        case 'N':
            out += count == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            break;
        case 'S':
            out += count == 1 ? QString::number(time.second()) : twoDigits(time.second());
            break;
        case 'Z':
            out += count == 1 ? QString::number(time.msec())
                              : QString::number(time.msec()).rightJustified(3, u'0');
            break;
        default:
            out += mask.mid(i, count);
        }
        i += count;
    }
    return out;
}

} // namespace

QString FormatFloat(const QString &mask, double value)
{
    return formatDouble(mask, value);
}

// The digits come from the currency's integer units and never pass through a double; an empty mask
// gives the type's own text.
QString FormatFloat(const QString &mask, const TCurrency &value)
{
    return formatDecimal(mask, decimalOf(value), value.ToString());
}

QString FormatDateTime(const QString &mask, const QDateTime &value)
{
    return value.isValid() ? formatDateTime(mask, value.date(), value.time()) : QString();
}

QString FormatDateTime(const QString &mask, const QDate &value)
{
    return value.isValid() ? formatDateTime(mask, value, QTime(0, 0)) : QString();
}

QString FormatDateTime(const QString &mask, const QTime &value)
{
    return value.isValid() ? formatDateTime(mask, QDate(1899, 12, 30), value) : QString();
}

namespace
{

// glibc reads the zone file again at every local-time conversion while TZ is unset, which dominates the
// reading of date columns; naming the file it would read anyway makes it read the file once.
const bool zoneFileNamed = [] {
    if (qEnvironmentVariableIsEmpty("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
    return true;
}();

// Reads ASCII digits, -1 if another character is among them. The range must lie inside the text.
int digits(QStringView s, qsizetype from, qsizetype count)
{
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// The texts the databases give back, "yyyy-MM-dd" and "yyyy-MM-dd hh:mm:ss", without the pattern.
bool sqlDateTime(QStringView s, QDate &date, QTime &time)
{
    if ((s.size() != 10 && s.size() != 19) || s.at(4) != u'-' || s.at(7) != u'-')
        return false;
    const int y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
    if (y < 0 || m < 0 || d < 0)
        return false;
    int h = 0, mi = 0, sec = 0;
    if (s.size() == 19) {
        if (s.at(10) != u' ' || s.at(13) != u':' || s.at(16) != u':')
            return false;
        h = digits(s, 11, 2), mi = digits(s, 14, 2), sec = digits(s, 17, 2);
        if (h < 0 || mi < 0 || sec < 0)
            return false;
    }
    date = QDate(y, m, d);
    time = QTime(h, mi, sec);
    return true;
}

} // namespace

QDateTime StrToDateTimeDef(const QString &text, const QDateTime &def)
{
    QDate fastDate;
    QTime fastTime;
    if (sqlDateTime(text, fastDate, fastTime)) {
        const QDateTime result(fastDate, fastTime);
        // Text of the database shape is settled here, so an impossible date gives def without a
        // second attempt by the expression.
        return fastDate.isValid() && fastTime.isValid() && result.isValid() ? result : def;
    }
    // Compiled once up front, so threads only ever read it.
    static const QRegularExpression re = [] {
        // The back reference demands the same separator twice: "2024/1/5" matches, "2024-1/5" does
        // not.
        QRegularExpression r(QStringLiteral("^([0-9]{4})([-/])([0-9]{1,2})\\2([0-9]{1,2})"
                                            "(?:\\s+([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?)?$"));
        r.optimize();
        return r;
    }();
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return def;
    const QDate date(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    // Groups that did not take part are empty and convert to 0, so a date alone means midnight and
    // "8:30" means 08:30:00.
    const QTime time(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt());
    const QDateTime result(date, time);
    return date.isValid() && time.isValid() && result.isValid() ? result : def;
}

// Milliseconds are dropped. For four-digit years the text has the 19 characters that sqlDateTime
// reads back.
QString DateTimeToSqlText(const QDateTime &value)
{
    return value.isValid() ? value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
}
