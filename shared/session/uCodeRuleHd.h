#pragma once

#include "mhExport.h"

#include <QDateTime>
#include <QDomElement>
#include <QString>

// Record codes built from a module sheet's code rule: constant texts, the current date in a mask and
// serial numbers counted per rule part in s_codenumber.
class MH_EXPORT TCodeRuleHd
{
public:
    // The code for a new record; a null rule gives an empty code. Outside preview every serial part
    // takes its next number, also when the record is not saved afterwards.
    static void GetCode(const QDomElement &codeRuleNode, bool preview, QString &code);
    // The next serial of one part, zero-padded. Preview gives number 1 and touches nothing. A counter
    // is read and advanced in one transaction, so two sessions never get the same number.
    static void GetSerialNumber(const QDomElement &partNode, bool preview, QString &text);

    // The clock codes are dated and counters restarted by; nullptr restores the system clock.
    using TClock = QDateTime (*)();
    static void SetClock(TClock clock);
};
