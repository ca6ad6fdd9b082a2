/*
 * Checks and quotes text bound for SQL.
 */
#include "uDbIdentifier.h"

#include "mhSqlNames.h"

#include <QRegularExpression>

QStringList SplitFieldNames(const QString &fieldNames)
{
    static const QRegularExpression separator(QStringLiteral("[,;]"));
    // The split keeps empty parts, so "A,,B" gives three items and the blank one reaches the name
    // check.
    QStringList names = fieldNames.split(separator);
    for (QString &n : names) {
        n = n.trimmed();
        RequireSqlName(n);
    }
    return names;
}

QString QuotedStr(const QString &text)
{
    QString s = text;
    s.replace(u'\'', QLatin1String("''"));
    return u'\'' + s + u'\'';
}
