#include "TBoundSql.h"

#include "mhCurrency.h"
#include "umhInfo.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTime>

namespace
{

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// End (exclusive) of the literal, quoted name or comment starting at i, or i when none starts there.
// Quotes double to escape themselves; backslashes are plain characters on every engine the system uses.
qsizetype skipQuoted(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    const QChar c = s.at(i);
    if (c == u'\'' || c == u'"' || c == u'`') {
        qsizetype j = i + 1;
        while (j < n) {
            if (s.at(j) == c) {
                if (j + 1 < n && s.at(j + 1) == c) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    if (c == u'-' && i + 1 < n && s.at(i + 1) == u'-') {
        const qsizetype end = s.indexOf(u'\n', i);
        return end < 0 ? n : end;
    }
    if (c == u'/' && i + 1 < n && s.at(i + 1) == u'*') {
        const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
        return end < 0 ? n : end + 2;
    }
    return i;
}

// A statement text read once: the text with "?" for each placeholder and the placeholders' names in order.
struct TTemplate {
    QString Sql;
    QStringList Names;
};

TTemplate parse(const QString &text)
{
    TTemplate t;
    const qsizetype n = text.size();
    t.Sql.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        const qsizetype skipped = skipQuoted(text, i);
        if (skipped > i) {
            t.Sql += QStringView(text).mid(i, skipped - i);
            i = skipped;
            continue;
        }
        const QChar c = text.at(i);
        // ":=" and "::" are operators, not placeholders.
        if (c == u':' && i + 1 < n && isNameChar(text.at(i + 1)) && (i == 0 || text.at(i - 1) != u':')) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(text.at(end)))
                ++end;
            t.Names.append(text.mid(i, end - i));
            t.Sql += u'?';
            i = end;
            continue;
        }
        t.Sql += c;
        ++i;
    }
    return t;
}

// The same statements run again and again: each text is read once per thread. Long texts (lists of
// values) are read each time rather than kept.
constexpr qsizetype MaxKeptText = 4096;
constexpr qsizetype MaxKeptTexts = 128;

TTemplate templateOf(const QString &text)
{
    if (text.size() > MaxKeptText)
        return parse(text);
    thread_local QHash<QString, TTemplate> kept;
    const auto found = kept.constFind(text);
    if (found != kept.constEnd())
        return found.value();
    if (kept.size() >= MaxKeptTexts)
        kept.clear();
    return kept.insert(text, parse(text)).value();
}

// Names the list holds apart can still be one name once trimmed: a name used by a placeholder would be
// ambiguous, and a blank one names nothing.
void requireDistinctNames(const TParameList &params)
{
    bool padded = false;
    for (int i = 0; i < params.Count(); ++i) {
        const QString &name = params.GetItem(i)->Name();
        const QStringView trimmed = QStringView(name).trimmed();
        if (trimmed.isEmpty())
            throw TMhRegError(305, 2, "[" + name + "]");
        padded = padded || trimmed.size() != name.size();
    }
    // The list itself refuses a name it holds already, without letter case; only padding can hide one.
    if (!padded)
        return;
    for (int i = 1; i < params.Count(); ++i) {
        const QString &name = params.GetItem(i)->Name();
        for (int k = 0; k < i; ++k) {
            if (QStringView(params.GetItem(k)->Name()).trimmed().compare(QStringView(name).trimmed(),
                                                                         Qt::CaseInsensitive) == 0)
                throw TMhRegError(305, 2, "[" + name + "]");
        }
    }
}

bool sameName(const TParame &p, const QString &name)
{
    return QStringView(p.Name()).trimmed().compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

TBoundSql::TBoundSql(const TSqlInfo &sql)
{
    const TParameList &params = *sql.GetParams();
    requireDistinctNames(params);
    const TTemplate t = templateOf(sql.GetSql());
    m_sql = t.Sql;
    m_values.reserve(t.Names.size());
    // Compiled statements list their parameters in the order of their placeholders: the next one is
    // tried first.
    int next = 0;
    for (const QString &name : t.Names) {
        const int index = next < params.Count() && sameName(*params.GetItem(next), name)
                              ? next
                              : params.IndexOfParam(name);
        if (index < 0 || params.GetItem(index)->IsExpression())
            throw TMhRegError(1, 2, QStringLiteral("SQL参数[%1]没有可绑定的值").arg(name));
        m_values.append(bindValue(*params.GetItem(index)));
        next = index + 1;
    }
}

QVariant TBoundSql::bindValue(const TParame &p)
{
    // Booleans and date-times arrive converted (1/0, "yyyy-MM-dd hh:mm:ss"); money goes as its exact
    // decimal text, never through a double.
    const QVariant &v = p.Value();
    if (!v.isValid() || v.isNull())
        return QVariant();
    if (v.metaType() == QMetaType::fromType<TCurrency>())
        return v.value<TCurrency>().ToString();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return v;
    case QMetaType::QChar:
        return QString(v.toChar());
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    default:
        throw TMhRegError(904, 2, "[" + p.Name() + "]");
    }
}

bool TBoundSql::Exec(QSqlQuery &q, bool prepared) const
{
    if (!prepared && !q.prepare(m_sql))
        return false;
    for (int i = 0; i < m_values.size(); ++i)
        q.bindValue(i, m_values.at(i));
    return q.exec();
}

namespace
{

const QRegularExpression &singleRowInsert()
{
    static const QRegularExpression re(QStringLiteral("^\\s*insert\\s+into\\s+[^()'\"`]+\\([^()'\"`]*\\)\\s*"
                                                      "values\\s*(\\(\\s*\\?(?:\\s*,\\s*\\?)*\\s*\\))\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

bool TBoundSql::SingleRowInsert() const
{
    return singleRowInsert().match(m_sql).hasMatch();
}

TBoundSql TBoundSql::ManyRows(const TBoundSql *first, size_t count)
{
    const QRegularExpressionMatch m = singleRowInsert().match(first->m_sql);
    const QString row = m.captured(1);
    TBoundSql many;
    many.m_sql = first->m_sql.left(m.capturedStart(1));
    many.m_sql.reserve(many.m_sql.size() + qsizetype(count) * (row.size() + 1));
    many.m_values.reserve(first->m_values.size() * qsizetype(count));
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            many.m_sql += u',';
        many.m_sql += row;
        many.m_values += first[i].m_values;
    }
    return many;
}
