#pragma once

#include "mhExport.h"

#include <QDateTime>
#include <functional>

// Named periods of the date filters and the quick search: 0 last week, 1 this week, 2 next week, 3 last
// month, 4 this month, 5 next month, 6 last quarter, 7 this quarter, 8 next quarter, 9 last year, 10 this
// year, 11 next year. Weeks run Monday to Sunday; quarters start in January, April, July and October.
//
// A range is closed: Start is the first day at 00:00:00.000 and End is the last day at 23:59:59.999, quarters
// included, so a comparison of date-times (BETWEEN Start AND End) keeps the whole last day, and one by whole
// days sees the same days. Kinds above 11 leave Start and End as they were.
MH_EXPORT void GetPeriodDateRange(quint8 kind, QDateTime &start, QDateTime &end);

// The clock the periods are taken from; an empty function restores the system's local time.
using TPeriodClock = std::function<QDateTime()>;
MH_EXPORT void SetPeriodClock(TPeriodClock clock);
