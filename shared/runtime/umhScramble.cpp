#include "umhScramble.h"
#include "TMhRegError.h"
#include "mhGbk.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcScramble, "mh.shared", QtWarningMsg)

// Each step stores ((previous + byte) mod 255) xor key letter, so plain 0 and 255 fall on the same value and
// the value 255 (before the xor) never occurs in stored texts. Plain 0 is written as that unused value, so
// every byte comes back as written and texts of older installations still read.
static constexpr int ZeroMark = 255;

static int keyLetter(const QByteArray &key, qsizetype j)
{
    return key.isEmpty() ? 0 : quint8(key.at(j % key.size()));
}

static const char HexDigits[] = "0123456789ABCDEF";

static int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// The pair at pos; a missing, short or non-hexadecimal pair is a conversion error.
static int hexPair(const QString &text, qsizetype pos)
{
    const int hi = pos + 1 < text.size() ? hexDigit(text.at(pos)) : -1;
    const int lo = pos + 1 < text.size() ? hexDigit(text.at(pos + 1)) : -1;
    if (hi < 0 || lo < 0)
        throw TMhRegError(1, 2, QStringLiteral("'$%1' is not a valid integer value").arg(text.mid(pos, 2)));
    return hi * 16 + lo;
}

QString ScrambleXmlText(const QByteArray &text, const QByteArray &key, int startValue)
{
    if (text.isEmpty())
        return QString();
    int a =
        (startValue >= 0 && startValue <= 255) ? startValue : int(QRandomGenerator::global()->bounded(256));
    QString result;
    result.reserve((text.size() + 1) * 2);
    auto put = [&result](int v) {
        result.append(QLatin1Char(HexDigits[v >> 4]));
        result.append(QLatin1Char(HexDigits[v & 15]));
    };
    put(a);
    for (qsizetype j = 0; j < text.size(); ++j) {
        const int b = quint8(text.at(j));
        const int c = b == 0 ? ZeroMark : (a + b) % 255;
        a = c ^ keyLetter(key, j);
        put(a);
    }
    return result;
}

QByteArray UnscrambleXmlText(const QString &text, const QByteArray &key)
{
    if (text.isEmpty())
        return QByteArray();
    int a = hexPair(text, 0);
    QByteArray result;
    result.reserve(text.size() / 2);
    qsizetype j = 0;
    qsizetype pos = 2;
    do {
        const int b = hexPair(text, pos);
        const int c = b ^ keyLetter(key, j);
        int plain = 0;
        if (c != ZeroMark) {
            plain = ((c - a) % 255 + 255) % 255;
            // 0 and 255 share this value in texts of the original scrambler; no stored XML holds a 0.
            if (plain == 0)
                plain = 255;
        }
        result.append(char(plain));
        a = b;
        ++j;
        pos += 2;
    } while (pos < text.size());
    return result;
}

bool LoadXmlFromScrambled(const QString &text, QDomDocument &doc)
{
    doc = QDomDocument();
    if (text.isEmpty())
        return false;
    QString why;
    try {
        const QByteArray bytes = UnscrambleXmlText(text.trimmed(), MhScrambleKey);
        QDomDocument parsed;
        if (mhgbk::readXml(bytes, parsed, &why)) {
            doc = parsed;
            return true;
        }
    } catch (const TMhRegError &e) {
        why = e.Message();
    }
    qCWarning(lcScramble) << "stored XML text is damaged:" << why;
    throw TMhRegError(904, 2, QStringLiteral("保存的XML内容无法解析：%1").arg(why));
}

static bool declaredGbk(const QDomDocument &doc)
{
    const QDomNode first = doc.firstChild();
    if (!first.isProcessingInstruction() || first.nodeName() != QLatin1String("xml"))
        return false;
    static const QRegularExpression enc(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
    const QString name = enc.match(first.toProcessingInstruction().data()).captured(1).toUpper();
    return name == QLatin1String("GBK") || name == QLatin1String("GB2312") ||
           name == QLatin1String("GB18030");
}

QString SaveXmlToScrambled(const QDomDocument &doc)
{
    const QByteArray bytes =
        declaredGbk(doc) ? mhgbk::writeXml(doc) : mhgbk::withoutControlChars(doc.toByteArray(-1));
    return ScrambleXmlText(bytes, MhScrambleKey);
}
