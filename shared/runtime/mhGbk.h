#pragma once

#include "mhExport.h"

#include <QByteArray>
#include <QDomDocument>
#include <QString>

// GBK is the code page of every byte that leaves the program: XML documents, datagrams, ini files, mail.
namespace mhgbk
{

MH_EXPORT QByteArray encode(const QString &text);
MH_EXPORT QString decode(const QByteArray &bytes);

// Parses XML bytes, decoding them as GBK when the declaration says so (UTF-8 otherwise).
// Returns false with errorText set on malformed input.
MH_EXPORT bool readXml(const QByteArray &bytes, QDomDocument &doc, QString *errorText = nullptr);

// Writes the document as GBK bytes with the declaration <?xml version="1.0" encoding="GBK"?>.
MH_EXPORT QByteArray writeXml(const QDomDocument &doc, int indent = -1);
// Serialised XML without the control characters XML cannot hold (all but tab, line feed and carriage
// return): Qt writes them as they are, and no reader would open the document again. Works on UTF-8 and
// GBK bytes alike, since neither uses bytes below 0x20 inside a multi-byte character.
MH_EXPORT QByteArray withoutControlChars(QByteArray xml);

// Makes a new document with the GBK declaration and a root element of that name.
MH_EXPORT QDomDocument newXml(const QString &rootName);

} // namespace mhgbk
