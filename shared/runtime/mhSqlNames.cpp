/*
 * Judges by characters alone whether a text can stand as a name or output name in SQL, and leaves
 * the text unchanged. The Require functions throw on a refusal and otherwise hand back the very
 * reference they were given, so they fit inside an expression but the result lives no longer than
 * the argument.
 */
#include "mhSqlNames.h"

#include "TMhRegError.h"

namespace
{

constexpr qsizetype MaxNameLength = 64;

bool isNameStart(QChar c)
{
    // Most names are ASCII, whose letters are A-Z and a-z alone: no table lookup for them.
    if (c.unicode() < 128)
        return c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return c.isLetter();
}

bool isNamePart(QChar c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9');
}

bool isName(QStringView name)
{
    if (name.isEmpty() || name.size() > MaxNameLength || !isNameStart(name.front()))
        return false;
    for (const QChar c : name) {
        if (!isNamePart(c))
            return false;
    }
    return true;
}

bool isTextLiteral(QStringView text)
{
    if (text.size() < 2 || text.front() != u'\'' || text.back() != u'\'')
        return false;
    // Inside the outer quotes a quote counts only as half of a pair: 'O''Brien' passes because the
    // second quote is skipped, 'O'Brien' fails at the lone one.
    const QStringView inner = text.mid(1, text.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner.at(i) == u'\\')
            return false; // a server that escapes with it would end the literal early
        if (inner.at(i) == u'\'') {
            if (i + 1 >= inner.size() || inner.at(i + 1) != u'\'')
                return false;
            ++i;
        }
    }
    return true;
}

} // namespace

bool IsSqlName(QStringView name)
{
    return isName(name);
}

const QString &RequireSqlName(const QString &name)
{
    if (!isName(name))
        throw TMhRegError(904, 2, "名称[" + name + "]不是有效的表名或字段名");
    return name;
}

bool IsSqlCaption(const QString &caption)
{
    const QStringView text(caption);
    // "[]" is too short for this branch and fails below, since a bracket cannot start a name.
    if (text.size() > 2 && text.front() == u'[' && text.back() == u']')
        return isName(text.mid(1, text.size() - 2));
    return isName(text) || isTextLiteral(text);
}

const QString &RequireSqlCaption(const QString &caption)
{
    if (!IsSqlCaption(caption))
        throw TMhRegError(904, 2, "输出名[" + caption + "]不是有效的字段别名");
    return caption;
}
