#pragma once

#include "mhExport.h"

#include <QByteArray>
#include <QDomDocument>
#include <QString>

// The key every deliverable scrambles stored XML and the login token with. Stored data depends on it, so it
// is part of the format, not a setting.
inline constexpr char MhScrambleKey[] = "mhcrmx";

// Scrambles bytes into upper-case hexadecimal digit pairs: a start value, then one pair per byte. The start
// value is random unless startValue (0..255) is given. Empty text gives an empty result.
MH_EXPORT QString ScrambleXmlText(const QByteArray &text, const QByteArray &key, int startValue = -1);

// The inverse; digits of either case. Raises TMhRegError when the text is not a start pair followed by at
// least one whole hexadecimal pair. Empty text gives an empty result.
MH_EXPORT QByteArray UnscrambleXmlText(const QString &text, const QByteArray &key);

// Unscrambles Text with the fixed key and parses it (GBK-declared documents are decoded as GBK). Empty text
// gives a null document and false. Damaged or malformed text raises TMhRegError 904 saying why, Doc null.
MH_EXPORT bool LoadXmlFromScrambled(const QString &text, QDomDocument &doc);

// The document's bytes in its declared encoding (GBK, or UTF-8 without a GBK declaration), scrambled with
// the fixed key.
MH_EXPORT QString SaveXmlToScrambled(const QDomDocument &doc);
