#include "uSqlNames.h"

#include "umhInfo.h"

namespace qsnames
{
namespace
{

bool isIdentifier(QStringView part)
{
    if (part.size() > 2 && part.front() == u'[' && part.back() == u']')
        part = part.mid(1, part.size() - 2);
    if (part.isEmpty())
        return false;
    for (const QChar c : part) {
        if (!c.isLetterOrNumber() && c != u'_')
            return false;
    }
    return true;
}

bool isTextLiteral(const QString &text)
{
    if (text.size() < 2 || !text.startsWith(u'\'') || !text.endsWith(u'\''))
        return false;
    const QStringView inner = QStringView(text).mid(1, text.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner.at(i) == u'\\')
            return false;
        if (inner.at(i) == u'\'') {
            if (i + 1 >= inner.size() || inner.at(i + 1) != u'\'')
                return false;
            ++i;
        }
    }
    return true;
}

} // namespace

bool IsPlainName(const QString &name, bool allowDotted)
{
    const qsizetype dot = name.indexOf(u'.');
    if (dot < 0)
        return isIdentifier(name);
    return allowDotted && isIdentifier(QStringView(name).left(dot)) &&
           isIdentifier(QStringView(name).mid(dot + 1));
}

const QString &RequireName(const QString &name, bool allowDotted)
{
    if (!IsPlainName(name, allowDotted))
        throw TMhRegError(904, 2, "名称[" + name + "]不是有效的表名或字段名");
    return name;
}

const QString &RequireCaption(const QString &caption)
{
    if (!IsPlainName(caption, false) && !isTextLiteral(caption))
        throw TMhRegError(904, 2, "输出名[" + caption + "]不是有效的字段别名");
    return caption;
}

} // namespace qsnames
