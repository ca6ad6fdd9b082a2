#pragma once

#include "mhExport.h"

#include <QDateTime>
#include <QString>

class TCurrency;

// Delphi FormatFloat masks: '0' digit, '#' optional digit, '.' decimal point, ',' before the point turns on
// thousands grouping, 'E+' / 'E-' scientific, '...' and "..." literal text, up to three ';' sections
// (positive;negative;zero; a negative section carries its own sign), anything else literal ("%" too: the
// value is not scaled). Rounding is half away from zero on the decimal digits.
MH_EXPORT QString FormatFloat(const QString &mask, double value);
MH_EXPORT QString FormatFloat(const QString &mask, const TCurrency &value);

// Delphi FormatDateTime masks, letters in any case: y/yy two-digit year, yyyy; m, mm, mmm, mmmm month (m
// and mm right after an h specifier mean minutes); d, dd, ddd, dddd; h, hh; n, nn minutes; s, ss; z, zzz;
// am/pm and ampm switch h to the 12-hour clock; '...' and "..." literal; anything else literal. Month and
// day names are the Chinese ones. An invalid value gives an empty text.
MH_EXPORT QString FormatDateTime(const QString &mask, const QDateTime &value);
MH_EXPORT QString FormatDateTime(const QString &mask, const QDate &value);
// A bare time counts as a time of Delphi's day zero, 1899-12-30.
MH_EXPORT QString FormatDateTime(const QString &mask, const QTime &value);

// Reads "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-dd" and "yyyy/M/d" (one or two digits for month,
// day, hour, minute and second; surrounding blanks allowed); Def for anything else or an impossible date.
MH_EXPORT QDateTime StrToDateTimeDef(const QString &text, const QDateTime &def);
// "yyyy-MM-dd hh:mm:ss", the form dates travel in as SQL parameters; empty for an invalid value.
MH_EXPORT QString DateTimeToSqlText(const QDateTime &value);
