/*
 * Turns a period number into the first and last moment of a calendar week, month, quarter or year
 * around today, which is read from a replaceable clock kept under a mutex.
 */
#include "umhPeriod.h"

#include <QMutex>

namespace
{

QMutex clockLock;
TPeriodClock periodClock;

QDateTime now()
{
    TPeriodClock clock;
    {
        // The clock is copied under the lock but called outside it, so a clock that itself calls
        // SetPeriodClock does not deadlock.
        QMutexLocker guard(&clockLock);
        clock = periodClock;
    }
    return clock ? clock() : QDateTime::currentDateTime();
}

QDateTime dayStart(const QDate &d)
{
    return QDateTime(d, QTime(0, 0));
}

QDateTime dayEnd(const QDate &d)
{
    return QDateTime(d, QTime(23, 59, 59, 999));
}

QDate monthStart(const QDate &d)
{
    return QDate(d.year(), d.month(), 1);
}

QDate quarterStart(const QDate &d)
{
    // Whole-number division does the rounding: August gives (8 - 1) / 3 * 3 + 1 = 7, July.
    return QDate(d.year(), (d.month() - 1) / 3 * 3 + 1, 1);
}

} // namespace

void SetPeriodClock(TPeriodClock clock)
{
    QMutexLocker guard(&clockLock);
    periodClock = std::move(clock);
}

void GetPeriodDateRange(quint8 kind, QDateTime &start, QDateTime &end)
{
    if (kind > 11)
        return;
    const QDate today = now().date();
    // Kind 5 gives shift 1, and 5 / 3 = 1 picks the month case: next month.
    const int shift = int(kind % 3) - 1; // last, this, next
    QDate first;
    QDate last;
    switch (kind / 3) {
    case 0:
        first = today.addDays(1 - today.dayOfWeek() + 7 * shift);
        last = first.addDays(6);
        break;
    case 1:
        // addMonths falls back to the last day of a shorter month, so 31 March less one month is February.
        first = monthStart(today.addMonths(shift));
        last = first.addMonths(1).addDays(-1);
        break;
    case 2:
        first = quarterStart(today.addMonths(3 * shift));
        last = first.addMonths(3).addDays(-1);
        break;
    default:
        first = QDate(today.year() + shift, 1, 1);
        last = QDate(first.year(), 12, 31);
        break;
    }
    start = dayStart(first);
    end = dayEnd(last);
}
