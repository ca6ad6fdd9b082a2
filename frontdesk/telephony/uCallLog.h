#pragma once

#include <QString>

// The call log (s_CallIn) and the look-up of an incoming number among customers and contacts.

inline const QString CallInType = QStringLiteral("来电");
inline const QString CallOutType = QStringLiteral("去电");

// The record an incoming number belongs to: its name and kind ("客户", "潜在客户" or "联系人"); both
// empty when nothing matched.
struct TCaller {
    QString Name;
    QString Type;
};

// True for a number as the bridge reports it and the dial box takes it: at most 32 of the digits and
// + * # -. The empty text passes (a call without a number); it matches no record.
bool IsTelNo(const QString &number);

// Looks the number up in the customers' TelWork1, TelWork2 and Fax, then the contacts' TelWork, TelHome and
// Mobel, in that order, each field containing the number; every field is searched and a later match
// replaces an earlier one. An empty number, or one IsTelNo refuses, matches nothing.
TCaller FindCaller(const QString &number);

// Writes one call log row for the current user, now: telType is CallInType or CallOutType.
void InsertCallLog(const QString &telType, const QString &telNo, const QString &customerType,
                   const QString &customer);
