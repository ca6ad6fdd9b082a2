#pragma once

#include <QString>

struct sqlite3;

// The MySQL functions the system's SQL texts call, for the stand-alone SQLite database: now(), adddate(d, n), to_days(d),
// day(d), month(d), year(d) and week(d) (MySQL's default mode 0). Dates are read as MySQL reads text:
// "yyyy-M-d" with any punctuation between the parts and anything after a blank or "T", or "yyyyMMdd".
// NULL and unreadable dates give NULL.
namespace sqlitefn
{

// False with SQLite's message when a function cannot be registered on the connection.
bool RegisterMySqlFunctions(sqlite3 *db, QString &error);

} // namespace sqlitefn
