/*
 * Finds the pinyin of a GBK character by its lead byte: the rows 0xA2, 0xA3 and 0xA6 have handling
 * of their own, other two-byte characters go through an index table to a syllable. GetPYCode
 * encodes a text one character at a time and keeps the first letter of each result. A character
 * without a result adds nothing, so a code can be shorter than its text.
 */
#include "mhPinyin.h"
#include "mhGbk.h"
#include "mhPinyinTables.h"

namespace
{

// Trail 0xC1 gives 0x41, "A", and so "a".
QString fullWidthAscii(quint8 trail)
{
    // Row 0xA3 holds printable ASCII at trail = code + 0x80.
    const char c = char(trail - 0x80);
    if (c >= 'A' && c <= 'Z')
        return QString(QChar(c - 'A' + 'a'));
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '(' || c == ')' || c == '[' || c == ']')
        return QString(QChar(c));
    return QString();
}

QString singleByte(char c)
{
    static const QByteArray kept = QByteArrayLiteral("!\"#$%&()*+-.:<>?[]^@");
    if (c >= 'A' && c <= 'Z')
        return QString(QChar(c - 'A' + 'a'));
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || kept.contains(c))
        return QString(QChar(c));
    return QString();
}

} // namespace

QString GetCharPY(const QByteArray &gbkChar)
{
    const auto lead = gbkChar.isEmpty() ? quint8(0) : quint8(gbkChar.at(0));
    const auto trail = gbkChar.size() < 2 ? quint8(0) : quint8(gbkChar.at(1));
    if (gbkChar.size() != 2 || lead < 0x81 || trail < 0x40)
        return gbkChar.size() == 1 ? singleByte(gbkChar.at(0)) : QString();
    if (lead == 0xA3)
        return fullWidthAscii(trail);
    if (lead == 0xA2)
        return trail > 0xA0 ? QString::fromLatin1(mhpinyin::Numbered[trail - 0xA1]) : QString();
    if (lead == 0xA6) {
        if (trail >= 0xA1 && trail <= 0xB8)
            return QString::fromLatin1(mhpinyin::GreekUpper[trail - 0xA1]);
        if (trail >= 0xC1 && trail <= 0xD8)
            return QString::fromLatin1(mhpinyin::GreekLower[trail - 0xC1]);
        return QString();
    }
    if (lead > 0xFE || trail > 0xFE)
        return QString();
    // Main holds the index into Syllables. The checks above leave lead in 0x81..0xFE and trail in
    // 0x40..0xFE, so the subscripts run 0..125 and 0..190.
    return QString::fromLatin1(mhpinyin::Syllables[mhpinyin::Main[lead - 0x81][trail - 0x40]]);
}

QString GetPYCode(const QString &text)
{
    QString code;
    for (const QChar ch : text) {
        // A character GBK lacks comes back as four GB18030 bytes (or a lone surrogate as a question
        // mark's stand-in): it has no initial.
        if (ch.isSurrogate())
            continue;
        const QString py = GetCharPY(mhgbk::encode(QString(ch)));
        if (!py.isEmpty())
            code += py.at(0);
    }
    return code;
}
