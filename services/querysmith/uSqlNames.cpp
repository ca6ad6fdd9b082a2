#include "uSqlNames.h"

#include "mhSqlNames.h"

namespace qsnames
{
namespace
{

bool isPart(QStringView part)
{
    if (part.size() > 2 && part.front() == u'[' && part.back() == u']')
        part = part.mid(1, part.size() - 2);
    return IsSqlName(part);
}

} // namespace

bool IsPlainName(const QString &name, bool allowDotted)
{
    const qsizetype dot = name.indexOf(u'.');
    if (dot < 0)
        return isPart(name);
    return allowDotted && isPart(QStringView(name).left(dot)) && isPart(QStringView(name).mid(dot + 1));
}

const QString &RequireName(const QString &name, bool allowDotted)
{
    if (IsPlainName(name, allowDotted))
        return name;
    return RequireSqlName(name); // not a plain name, so neither a name: raises the rule's error
}

} // namespace qsnames
