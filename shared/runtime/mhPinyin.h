#pragma once

#include "mhExport.h"

#include <QByteArray>
#include <QString>

// Pinyin of one GBK character given as its one or two bytes: the lower-case syllable of a Chinese
// character, the ASCII form of a full-width letter, digit or bracket, the number of a numbered symbol,
// the Latin letter of a Greek one; letters, digits and the search-relevant punctuation stay as they are.
// Empty for blanks, control characters, other punctuation and characters without a syllable.
MH_EXPORT QString GetCharPY(const QByteArray &gbkChar);

// The initials of a text (the first letter of each character's GetCharPY), stored as PYCode so that
// records can be found by the initials of their name: "中国a" gives "zga".
MH_EXPORT QString GetPYCode(const QString &text);
