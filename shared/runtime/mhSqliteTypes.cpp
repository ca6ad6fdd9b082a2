#include "mhSqliteTypes.h"

#include <QRegularExpression>

namespace
{

// The numbers of a declared type, "VARCHAR(38)" or "DECIMAL(24,4)".
QList<int> typeArguments(const QString &declared)
{
    static const QRegularExpression args(QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)"));
    QList<int> numbers;
    const QRegularExpressionMatch m = args.match(declared);
    if (m.hasMatch()) {
        numbers.append(m.captured(1).toInt());
        if (!m.captured(2).isEmpty())
            numbers.append(m.captured(2).toInt());
    }
    return numbers;
}

} // namespace

// The type words keep a column's type code readable from the catalogue; the sizes are kept in the
// declaration although SQLite does not enforce them. Texts compare without letter case, as they do on the
// server (utf8mb4_general_ci), so a name, a login or a search finds the same rows in both.
QString SqliteColumnDeclaration(int dataType, int size)
{
    const QString n = QString::number(size);
    switch (dataType) {
    case 1:
        return QStringLiteral("VARCHAR(") + n + QStringLiteral(") COLLATE NOCASE");
    case 3:
        return QStringLiteral("INTEGER");
    case 5:
        return QStringLiteral("BOOLEAN");
    case 6:
        return QStringLiteral("DOUBLE(24,") + n + u')';
    case 7:
    case 8:
        return QStringLiteral("MONEY REAL(24,") + n + u')';
    case 9:
    case 10:
    case 11:
        return QStringLiteral("DATETIME");
    case 14:
        return QStringLiteral("INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT");
    case 15:
        return QStringLiteral("BLOB");
    case 16:
        return QStringLiteral("TEXT COLLATE NOCASE");
    default:
        return QString();
    }
}

int SqliteColumnTypeCode(const QString &declaration, int *size)
{
    const QString t = declaration.trimmed().toUpper();
    const QList<int> args = typeArguments(t);
    int code = 0;
    int length = 0;
    if (t.contains(QLatin1String("CHAR"))) {
        code = 1;
        length = args.isEmpty() ? 0 : args.first();
    } else if (t.contains(QLatin1String("BOOL"))) {
        code = 5;
    } else if (t.contains(QLatin1String("MONEY")) || t.contains(QLatin1String("DECIMAL")) ||
               t.contains(QLatin1String("NUMERIC"))) {
        code = 7;
        length = args.size() > 1 ? args.at(1) : 0;
    } else if (t.contains(QLatin1String("DOUB")) || t.contains(QLatin1String("FLOA")) ||
               t.contains(QLatin1String("REAL"))) {
        code = 6;
        length = args.size() > 1 ? args.at(1) : 0;
    } else if (t.contains(QLatin1String("INT"))) {
        code = 3;
    } else if (t.contains(QLatin1String("DATETIME")) || t.contains(QLatin1String("TIMESTAMP"))) {
        code = 11;
    } else if (t == QLatin1String("DATE")) {
        code = 9;
    } else if (t == QLatin1String("TIME")) {
        code = 10;
    } else if (t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB")) ||
               t.contains(QLatin1String("MEMO"))) {
        code = 16;
    } else if (t.contains(QLatin1String("BLOB"))) {
        code = 15;
    }
    if (size)
        *size = length;
    return code;
}

TFieldType SqliteColumnFieldType(const QString &declaration)
{
    switch (SqliteColumnTypeCode(declaration)) {
    case 3:
        return ftLargeint; // 64-bit whatever the declaration says
    case 5:
        return ftBoolean;
    case 6:
        return ftFloat;
    case 7:
        return ftCurrency;
    case 9:
        return ftDate;
    case 10:
        return ftTime;
    case 11:
        return ftDateTime;
    case 15:
        return ftBlob;
    default:
        return ftUnknown;
    }
}
