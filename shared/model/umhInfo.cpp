#include "umhInfo.h"
#include "mhFormat.h"

#include <QDateTime>

namespace
{

// A hash of a name trimmed and case-folded as QString::compare folds it, unit by unit; 0 for a name with a
// character outside the basic plane, which is always compared in full. Equal names have equal keys.
quint32 nameKey(QStringView name)
{
    quint32 h = 2166136261u;
    for (const QChar c : name.trimmed()) {
        char16_t u = c.unicode();
        if (u < 128) {
            if (u >= u'A' && u <= u'Z')
                u = char16_t(u + 32);
        } else if (c.isSurrogate()) {
            return 0;
        } else {
            u = char16_t(QChar::toCaseFolded(char32_t(u)));
        }
        h = (h ^ u) * 16777619u;
    }
    return h | 1;
}

bool keysMayMatch(quint32 a, quint32 b)
{
    return a == b || a == 0 || b == 0;
}

} // namespace

void TParame::SetName(const QString &name)
{
    const quint32 key = nameKey(name);
    if (m_owner) {
        for (const auto &item : m_owner->m_items) {
            if (keysMayMatch(item->m_key, key) &&
                QString::compare(item->m_name, name, Qt::CaseInsensitive) == 0)
                throw TMhRegError(305, 2, "[" + name + "]");
        }
    }
    // An empty name never identifies a parameter.
    if (name.isEmpty())
        throw TMhRegError(305, 2, "[]");
    m_name = name;
    m_key = key;
}

void TParame::SetValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        m_value = value.toBool() ? 1 : 0;
        break;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        // An empty date is a cleared one: null, written as NULL (neither the text "" nor left out).
        m_value = value.toDateTime().isValid() ? QVariant(DateTimeToSqlText(value.toDateTime()))
                                               : QVariant::fromValue(nullptr);
        break;
    default:
        m_value = value;
    }
}

TParame *TParameList::addAt(int index, const QString &name, const QVariant &value, quint8 isExpression)
{
    auto item = std::make_unique<TParame>(this);
    TParame *p = item.get();
    // The name is checked before the item joins the list, so a refused name leaves the list as it was.
    p->SetName(name);
    p->SetValue(value);
    p->SetIsExpression(isExpression);
    m_items.insert(m_items.begin() + qBound(0, index, Count()), std::move(item));
    return p;
}

TParame *TParameList::Add(const QString &name, const QVariant &value, quint8 isExpression)
{
    return addAt(Count(), name, value, isExpression);
}

TParame *TParameList::Insert(int index, const QString &name, quint8 isExpression, const QVariant &value)
{
    return addAt(index, name, value, isExpression);
}

void TParameList::Assign(const TParameList &other)
{
    if (&other == this)
        return;
    Clear();
    // The names of a list are distinct already; the copies need no check.
    m_items.reserve(other.m_items.size());
    for (const auto &p : other.m_items) {
        auto item = std::make_unique<TParame>(this);
        item->m_name = p->m_name;
        item->m_key = p->m_key;
        item->m_value = p->m_value;
        item->m_isExpression = p->m_isExpression;
        m_items.push_back(std::move(item));
    }
}

void TParameList::TakeFrom(TParameList &other)
{
    if (&other == this)
        return;
    m_items = std::move(other.m_items);
    other.m_items.clear();
    for (const auto &p : m_items)
        p->m_owner = this;
}

void TParameList::Clear()
{
    m_items.clear();
}

void TParameList::Delete(int index)
{
    m_items.erase(m_items.begin() + index);
}

int TParameList::IndexOfParam(const QString &name) const
{
    const QStringView trimmed = QStringView(name).trimmed();
    const quint32 key = nameKey(trimmed);
    for (int i = 0; i < Count(); ++i) {
        const TParame &p = *m_items[size_t(i)];
        if (keysMayMatch(p.m_key, key) &&
            QStringView(p.m_name).trimmed().compare(trimmed, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

TParame *TParameList::FindParam(const QString &name) const
{
    const int i = IndexOfParam(name);
    return i < 0 ? nullptr : GetItem(i);
}

TInfoBase::~TInfoBase() = default;

void TInfoBase::Assign(const TInfoBase &other)
{
    m_name = other.m_name;
    m_infoKind = other.m_infoKind;
}

int TKeyValueList::IndexOfKey(const QString &key) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i)->Key == key)
            return i;
    }
    return -1;
}
