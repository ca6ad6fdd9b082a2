#include "mhGbk.h"

#include <QRegularExpression>
#include <QTextCodec>
#include <QTextStream>

namespace mhgbk
{

// GB18030 writes every GBK character with GBK's own bytes and can still carry the characters GBK lacks,
// so no text turns into '?' on the way out.
static QTextCodec *gbk()
{
    static QTextCodec *codec = QTextCodec::codecForName("GB18030");
    return codec;
}

QByteArray encode(const QString &text)
{
    return gbk()->fromUnicode(text);
}

QString decode(const QByteArray &bytes)
{
    return gbk()->toUnicode(bytes);
}

static QString declaredEncoding(const QByteArray &bytes)
{
    static const QRegularExpression decl(
        QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
    const auto m = decl.match(QString::fromLatin1(bytes.left(200)));
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

bool readXml(const QByteArray &bytes, QDomDocument &doc, QString *errorText)
{
    const QString enc = declaredEncoding(bytes);
    QString text;
    if (enc == "GBK" || enc == "GB2312" || enc == "GB18030")
        text = decode(bytes);
    else
        text = QString::fromUtf8(bytes);
    QString msg;
    int line = 0, col = 0;
    if (!doc.setContent(text, &msg, &line, &col)) {
        if (errorText)
            *errorText = QStringLiteral("%1 (%2:%3)").arg(msg).arg(line).arg(col);
        return false;
    }
    return true;
}

QByteArray writeXml(const QDomDocument &doc, int indent)
{
    // The declaration is written by hand: Qt's serialiser has no GBK codec and would complain about it.
    QString text;
    QTextStream out(&text);
    const QDomNodeList children = doc.childNodes();
    for (int i = 0; i < children.count(); ++i) {
        const QDomNode n = children.at(i);
        if (n.isProcessingInstruction() && n.nodeName() == "xml")
            continue;
        n.save(out, indent);
    }
    out.flush();
    return withoutControlChars(encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>") +
                                      (indent >= 0 ? "\n" : "") + text));
}

QByteArray withoutControlChars(QByteArray xml)
{
    xml.removeIf([](char c) { return quint8(c) < 0x20 && c != '\t' && c != '\n' && c != '\r'; });
    return xml;
}

QDomDocument newXml(const QString &rootName)
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction("xml", "version=\"1.0\" encoding=\"GBK\""));
    doc.appendChild(doc.createElement(rootName));
    return doc;
}

} // namespace mhgbk
