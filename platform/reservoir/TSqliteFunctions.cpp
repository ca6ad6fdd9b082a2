/*
 * Implements the date functions as SQLite callbacks: RegisterMySqlFunctions hands a static table
 * of them to one open connection, and SQLite calls them as its queries run. An argument goes
 * through argDate and readDate to a QDate, from which datePart or addDate makes the result. An
 * invalid QDate is the one sign for a null or unreadable date and ends as NULL. The callbacks
 * share no state, but each new connection needs its own registration.
 */
#include "TSqliteFunctions.h"

#include <QDate>
#include <QDateTime>
#include <cctype>
#include <sqlite3.h>

namespace sqlitefn
{
namespace
{

// MySQL's day number (TO_DAYS) of a Julian day: TO_DAYS('2007-10-07') is 733321.
constexpr qint64 ToDaysOffset = 1721060;

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// The caller has already checked that these are digits; nothing is tested here.
int number(const unsigned char *s, int from, int count)
{
    int v = 0;
    for (int i = from; i < from + count; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

// The date part of a text as MySQL reads it; invalid when there is none.
QDate readDate(const unsigned char *s, int n)
{
    int i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    int run = 0;
    while (i + run < n && isDigit(s[i + run]))
        ++run;
    // Eight digits are yyyyMMdd; with fourteen, the last six are ignored.
    if (run == 8 || run == 14)
        return QDate(number(s, i, 4), number(s, i + 4, 2), number(s, i + 6, 2));
    if (run != 4)
        return {};
    const int year = number(s, i, 4);
    i += 4;
    int parts[2] = {0, 0};
    // Month, then day: one punctuation sign and one or two digits each, so "2007-1-5" and
    // "2007/01/05" read alike.
    for (int &part : parts) {
        if (i >= n || !ispunct(s[i]))
            return {};
        ++i;
        int count = 0;
        while (i < n && count < 2 && isDigit(s[i])) {
            part = part * 10 + (s[i] - '0');
            ++i;
            ++count;
        }
        if (count == 0)
            return {};
    }
    // A third digit in the day makes the text unreadable; anything else may follow it.
    if (i < n && isDigit(s[i]))
        return {};
    // QDate refuses impossible parts such as month 13, which then count as unreadable too.
    return QDate(year, parts[0], parts[1]);
}

QDate argDate(sqlite3_value *v)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return {};
    // The text is fetched before its length, because fetching may convert the value (the integer
    // 20071007 becomes digits) and the length must be that of the converted text.
    const unsigned char *text = sqlite3_value_text(v);
    return text ? readDate(text, sqlite3_value_bytes(v)) : QDate();
}

qint64 toDays(const QDate &d)
{
    return d.toJulianDay() - ToDaysOffset;
}

// WEEK(d) in mode 0: weeks start on Sunday, 0 to 53, week 1 is the first with a Sunday in the year.
// This follows MySQL's calc_week for that mode.
int mysqlWeek(const QDate &d)
{
    const qint64 daynr = toDays(d);
    qint64 firstDaynr = toDays(QDate(d.year(), 1, 1));
    // 0 = Sunday
    int weekday = int((firstDaynr + 6) % 7);
    bool weekYear = false;
    int year = d.year();
    // Days before the first Sunday are week 0. If 1 January is itself a Sunday, the first seven
    // days are recounted from the start of the year before.
    if (d.month() == 1 && d.day() <= 7 - weekday) {
        if (weekday != 0)
            return 0;
        weekYear = true;
        --year;
        const int days = QDate::isLeapYear(year) ? 366 : 365;
        firstDaynr -= days;
        weekday = (weekday + 53 * 7 - days) % 7;
    }
    // 2007-10-07: 1 January is a Monday (1), so the first Sunday is 6 days later; 279 - 6 = 273
    // days, and 273 / 7 + 1 gives week 40.
    qint64 days = weekday != 0 ? daynr - (firstDaynr + (7 - weekday)) : daynr - (firstDaynr - weekday);
    // 2023-01-01: 2022 began on a Saturday (6), days is 365 - 1 = 364, and (6 + 365) % 7 = 0 shows
    // a year starting on Sunday, so this is week 1 and not 53.
    if (weekYear && days >= 52 * 7) {
        weekday = (weekday + (QDate::isLeapYear(year) ? 366 : 365)) % 7;
        if (weekday == 0)
            return 1;
    }
    return int(days / 7 + 1);
}

template <qint64 (*Part)(const QDate &)> void datePart(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QDate d = argDate(argv[0]);
    if (d.isValid())
        sqlite3_result_int64(ctx, Part(d));
    else
        sqlite3_result_null(ctx);
}

qint64 dayOf(const QDate &d)
{
    return d.day();
}
qint64 monthOf(const QDate &d)
{
    return d.month();
}
qint64 yearOf(const QDate &d)
{
    return d.year();
}
qint64 weekOf(const QDate &d)
{
    return mysqlWeek(d);
}

// ADDDATE(date, days) of a date, as the date conditions write a day range: "yyyy-MM-dd".
void addDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QDate d = argDate(argv[0]);
    if (!d.isValid() || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // SQLITE_TRANSIENT makes SQLite copy the text, which is gone once this function returns.
    const QByteArray text = d.addDays(sqlite3_value_int64(argv[1])).toString(Qt::ISODate).toUtf8();
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

void now(sqlite3_context *ctx, int, sqlite3_value **)
{
    const QByteArray text =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

struct TFunction {
    const char *name;
    int args;
    bool deterministic;
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
};

} // namespace

bool RegisterMySqlFunctions(sqlite3 *db, QString &error)
{
    static const TFunction functions[] = {
        {"now", 0, false, now},
        {"to_days", 1, true, datePart<toDays>},
        {"day", 1, true, datePart<dayOf>},
        {"month", 1, true, datePart<monthOf>},
        {"year", 1, true, datePart<yearOf>},
        {"week", 1, true, datePart<weekOf>},
        {"adddate", 2, true, addDate},
    };
    // Stops at the first refusal, while sqlite3_errmsg still describes it; the functions
    // registered before it stay on the connection.
    for (const TFunction &f : functions) {
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        if (sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errmsg(db));
            return false;
        }
    }
    return true;
}

} // namespace sqlitefn
