#include "umhInfo.h"
#include "mhFormat.h"

#include <QDateTime>

void TParame::SetName(const QString &name)
{
    if (m_owner) {
        for (int i = 0; i < m_owner->Count(); ++i) {
            if (QString::compare(m_owner->GetItem(i)->m_name, name, Qt::CaseInsensitive) == 0)
                throw TMhRegError(305, 2, "[" + name + "]");
        }
    }
    // An empty name never identifies a parameter.
    if (name.isEmpty())
        throw TMhRegError(305, 2, "[]");
    m_name = name;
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
    for (int i = 0; i < other.Count(); ++i) {
        const TParame *p = other.GetItem(i);
        Add(p->Name(), p->Value(), p->IsExpression());
    }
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
    const QStringView key = QStringView(name).trimmed();
    for (int i = 0; i < Count(); ++i) {
        if (QStringView(m_items[size_t(i)]->Name()).trimmed().compare(key, Qt::CaseInsensitive) == 0)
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
