#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

class QWidget;

// Classes made by the name a stored layout or the module XML gives. Names compare without letter case, as
// the run time's class registry compared them. Each registry keeps its one instance in its own unit, so
// every library that registers or creates sees the same classes.
template <typename TBase> class TClassRegistry
{
public:
    using TFactory = std::function<TBase *(QWidget *owner)>;

    void Add(const QString &className, TFactory factory)
    {
        m_classes.insert(key(className), {className.trimmed(), std::move(factory)});
    }
    void Remove(const QString &className) { m_classes.remove(key(className)); }
    bool Contains(const QString &className) const { return m_classes.contains(key(className)); }
    QStringList Names() const
    {
        QStringList names;
        for (const auto &entry : m_classes)
            names << entry.first;
        return names;
    }
    // A new object of the class owned by Owner, constructed only; nullptr for a name not registered.
    TBase *Create(const QString &className, QWidget *owner) const
    {
        const auto found = m_classes.constFind(key(className));
        return found == m_classes.constEnd() ? nullptr : found->second(owner);
    }

private:
    static QString key(const QString &className) { return className.trimmed().toLower(); }

    QMap<QString, std::pair<QString, TFactory>> m_classes;
};

// Keeps class TClass registered under a name for the life of one static object in the class's own unit.
template <typename TClass, typename TBase, void (*Add)(const QString &, std::function<TBase *(QWidget *)>),
          void (*Remove)(const QString &)>
class TClassRegistration
{
public:
    explicit TClassRegistration(const QString &className) : m_name(className)
    {
        Add(className, [](QWidget *owner) -> TBase * { return new TClass(owner); });
    }
    ~TClassRegistration() { Remove(m_name); }
    TClassRegistration(const TClassRegistration &) = delete;
    TClassRegistration &operator=(const TClassRegistration &) = delete;

private:
    QString m_name;
};
