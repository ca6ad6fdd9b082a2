/*
 * Converts values between the forms they take in datasets, SQL and picker lists, XML notices and
 * on screen. The functions keep no state between calls, and the text tables are constant, with a
 * state number serving as the index into its table. Display lookups leave the caller's text alone
 * when nothing matches, while number and field-type parsing raise TMhRegError. The two dataset
 * helpers move the cursor of the dataset they are given and do not put it back.
 */
#include "umhUtils.h"
#include "TMhRegError.h"
#include "mhDataSet.h"
#include "mhGbk.h"

#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHostInfo>
#include <QMimeDatabase>
#include <QUuid>

qint64 GetFileSizeByName(const QString &fileName)
{
    // A folder is answered with -1 before an open is tried, the same result as for an unreadable
    // file.
    if (QFileInfo(fileName).isDir())
        return -1;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.size();
}

void JoinStrings(QString &result, const QStringList &lines, const QString &separator)
{
    // The first line follows the old text with no separator: "x" with lines a and b and separator
    // "," becomes "xa,b".
    if (!lines.isEmpty())
        result += lines.join(separator);
}

void JoinDataSetField(QString &result, TClientDataSet &dataSet, const QString &fieldName, bool quote,
                      const QString &separator)
{
    if (dataSet.IsEmpty())
        return;
    QStringList values;
    // The walk starts at the current record, so callers wanting all rows go to the first one
    // beforehand. Controls must come back on when a read raises, hence the catch that enables them
    // and rethrows.
    dataSet.DisableControls();
    try {
        for (; !dataSet.Eof(); dataSet.Next()) {
            QString text = dataSet.AsString(fieldName);
            // The joined texts end up in "in" lists of SQL.
            if (quote)
                text = QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) +
                       QLatin1Char('\'');
            values.append(text);
        }
    } catch (...) {
        dataSet.EnableControls();
        throw;
    }
    dataSet.EnableControls();
    // Assigned after the whole walk, so an error on the way leaves the caller's text as it was. A
    // cursor already at the end gives empty text.
    result = values.join(separator);
}

void SortClientDataSet(TClientDataSet &dataSet, const QString &fields, int options, const QString &descFields,
                       const QString &caseInsFields)
{
    dataSet.SetSort(fields, options, descFields, caseInsFields);
    dataSet.First();
}

QStringList IdListItems(const QString &ids)
{
    QStringList items;
    // The split comes before the quotes are looked at, so an id must not contain a comma. The list
    // 'a', b,,'' gives a and b: blanks are trimmed and an empty pair of quotes is dropped.
    for (QString id : ids.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        id = id.trimmed();
        if (id.size() >= 2 && id.startsWith(QLatin1Char('\'')) && id.endsWith(QLatin1Char('\'')))
            id = id.mid(1, id.size() - 2);
        if (!id.isEmpty())
            items << id;
    }
    return items;
}

QString JoinListValues(const QStringList &values)
{
    QStringList items;
    for (const QString &v : values) {
        // A plain value is written as it stands. The value a,b becomes "a,b" in quotes, and 5"
        // becomes "5""" because the inner quote is doubled before the outer ones are added.
        if (!v.contains(QLatin1Char(',')) && !v.contains(QLatin1Char('"'))) {
            items << v;
            continue;
        }
        QString quoted = v;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        items << QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return items.join(QLatin1Char(','));
}

QStringList SplitListValues(const QString &text)
{
    QStringList values;
    if (text.isEmpty())
        return values;
    QString value;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Inside quotes a comma is data, a doubled quote stands for one quote, and a single quote
        // ends the quoted part. So "a,b",c gives the two values a,b and c.
        if (quoted) {
            if (c != QLatin1Char('"'))
                value += c;
            else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"'))
                value += text.at(++i);
            else
                quoted = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            values << value;
            value.clear();
        } else {
            value += c;
        }
    }
    // The last value has no comma behind it and is added here; "a," therefore ends with an empty
    // value.
    values << value;
    return values;
}

QStringList SplitString(const QString &text, const QString &separator)
{
    if (text.isEmpty())
        return {};
    // QString::split would cut at every character for an empty separator, so the text is kept as
    // one piece.
    if (separator.isEmpty())
        return {text};
    return text.split(separator, Qt::KeepEmptyParts);
}

void SplitToIntSet(std::bitset<256> &set, const QString &text, const QString &separator)
{
    // Old members are cleared first. With "," as separator, "1, 300,7" sets 1 and 7, while "1,,2"
    // raises at the empty piece with 1 already set.
    set.reset();
    for (const QString &piece : SplitString(text, separator)) {
        bool ok = false;
        const qlonglong n = piece.trimmed().toLongLong(&ok);
        if (!ok)
            throw TMhRegError(1, 2, QStringLiteral("'%1' is not a valid integer value").arg(piece));
        // The range test comes first because bitset::set throws for a position of 256 or more.
        if (n >= 0 && n <= 255)
            set.set(size_t(n));
    }
}

bool ResolveHostAddress(const QString &host, QString &address)
{
    if (host.trimmed().isEmpty())
        return false;
    // This lookup blocks the calling thread until the resolver answers or gives up.
    const QHostInfo info = QHostInfo::fromName(host.trimmed());
    if (info.error() != QHostInfo::NoError)
        return false;
    for (const QHostAddress &a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            address = a.toString();
            return true;
        }
    }
    return false;
}

QDomDocument NewUdpMsgXml(quint8 commandType)
{
    QDomDocument doc = mhgbk::newXml(QStringLiteral("UdpMsg"));
    doc.documentElement().setAttribute(QStringLiteral("MsgCommandType"), int(commandType));
    return doc;
}

template <size_t N> static void pickText(int index, const char *const (&texts)[N], QString &text)
{
    if (index >= 0 && index < int(N))
        text = QString::fromUtf8(texts[index]);
}

// The position in each table is the state number, so inserting or reordering texts changes what
// existing numbers show.
static const char *const TaskStates[] = {"未开始", "执行中", "未完成", "已完成"};
static const char *const VerifyStates[] = {"未核销", "核销审核中", "已核销"};
static const char *const AuditStates[] = {"未提交", "等待审核", "审核过程中", "审核通过", "驳回"};
static const char *const AuditActions[] = {"提交审核", "审核通过", "取消审核", "驳回", "核销"};

void TaskStateText(int state, QString &text)
{
    pickText(state, TaskStates, text);
}

void VerifyStateText(int state, QString &text)
{
    pickText(state, VerifyStates, text);
}

void AuditStateText(int state, QString &text)
{
    // The mask drops everything above the low seven bits: 131 & 127 is 3 and shows the text of
    // state 3. A negative state such as -1 becomes 127, which is outside the table.
    pickText(state & 127, AuditStates, text);
}

int AuditStateFromText(const QString &text)
{
    for (int i = 0; i < int(std::size(AuditStates)); ++i) {
        if (text == QString::fromUtf8(AuditStates[i]))
            return i;
    }
    // The same number as the first table entry, so a caller cannot tell an unknown text from that
    // state.
    return 0;
}

void AuditActionText(int action, QString &text)
{
    pickText(action & 127, AuditActions, text);
}

QIcon GetFileIconByExt(const QString &fileName, bool small)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    // Falls back step by step: the theme's icon for the exact type, its generic icon, then the
    // platform's plain file icon. The result is null when all three are missing.
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QFileIconProvider().icon(QAbstractFileIconProvider::File);
    if (icon.isNull())
        return icon;
    const int size = small ? 16 : 32;
    return QIcon(icon.pixmap(size, size));
}

struct TFieldTypeNameItem {
    int Code;
    const char *Name;
};

// 8 shares the name of 7 and 29 is shown only, so reading a name back takes the first match of the
// accepted ones.
static const TFieldTypeNameItem FieldTypeNames[] = {
    {0, "未知类型"}, {1, "文本"}, {3, "整数"},  {5, "布尔"},      {6, "小数"},  {7, "货币"},
    {8, "货币"},     {9, "日期"}, {10, "时间"}, {11, "日期时间"}, {16, "备注"}, {29, "关联表字段"},
};

QString FieldTypeName(int code)
{
    for (const auto &item : FieldTypeNames) {
        if (item.Code == code)
            return QString::fromUtf8(item.Name);
    }
    throw TMhRegError(903, 2, QStringLiteral("fieldType + [%1]").arg(code));
}

int StrToFieldType(const QString &text)
{
    for (const auto &item : FieldTypeNames) {
        // Code 8 does not survive a round trip: its name is found first at 7, so 7 comes back.
        if (item.Code != 29 && text == QString::fromUtf8(item.Name))
            return item.Code;
    }
    throw TMhRegError(903, 2, QStringLiteral("fieldType 字符 + [%1]").arg(text));
}

QString NewGuidKey()
{
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

// Text of a value that is not null; empty when the value counts as no value.
static QString valueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    return value.toString().trimmed();
}

int VarToIntDef(const QVariant &value, int def)
{
    const QString text = valueText(value);
    if (text.isEmpty())
        return def;
    bool ok = false;
    // Surrounding blanks are already gone, so " 42 " reads as 42; "12.5" and numbers beyond the
    // int range raise instead of being rounded or cut.
    const int n = text.toInt(&ok);
    if (!ok)
        throw TMhRegError(1, 2, QStringLiteral("'%1' is not a valid integer value").arg(text));
    return n;
}

double VarToFloatDef(const QVariant &value, double def)
{
    const QString text = valueText(value);
    if (text.isEmpty())
        return def;
    bool ok = false;
    // The decimal point is a dot whatever the user's locale is.
    const double d = text.toDouble(&ok);
    if (!ok)
        throw TMhRegError(1, 2, QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return d;
}
