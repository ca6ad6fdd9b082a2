#include "uDbIdentifier.h"

#include "umhInfo.h"

#include <QRegularExpression>

bool IsDbIdentifier(const QString &name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool digit = c >= u'0' && c <= u'9';
        if (!(c.isLetter() || c == u'_' || (digit && i > 0)))
            return false;
    }
    return true;
}

void CheckDbIdentifier(const QString &name)
{
    if (!IsDbIdentifier(name))
        throw TMhRegError(1, 2, QStringLiteral("名称[%1]不合法：只能由字母、数字和下划线组成").arg(name));
}

QStringList SplitFieldNames(const QString &fieldNames)
{
    static const QRegularExpression separator(QStringLiteral("[,;]"));
    QStringList names = fieldNames.split(separator);
    for (QString &n : names) {
        n = n.trimmed();
        CheckDbIdentifier(n);
    }
    return names;
}

QString QuotedStr(const QString &text)
{
    QString s = text;
    s.replace(u'\'', QLatin1String("''"));
    return u'\'' + s + u'\'';
}
