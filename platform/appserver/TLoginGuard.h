#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QString>

// What stands between the network and the password hash. A hash takes tens of megabytes and a good part
// of a second, so only a few run at once and the rest wait their turn; a login name or an address that
// keeps failing is refused for a while without hashing at all.
class TLoginGuard
{
public:
    struct TLimits {
        int HashSlots = 4;
        // Failures within Window after which the name, or the address, is refused until Window has passed
        // since the first of them.
        int NameFailures = 5;
        int AddressFailures = 20;
        qint64 WindowMs = 60000;
    };

    explicit TLoginGuard(const TLimits &limits);

    // False while the name or the address is refused.
    bool Admits(const QString &loginName, const QString &address);
    void Failed(const QString &loginName, const QString &address);
    // A success clears the name's failures (not the address's).
    void Succeeded(const QString &loginName);

    // Holds one hash slot while it lives.
    class TSlot
    {
    public:
        explicit TSlot(TLoginGuard &guard) : m_guard(guard) { m_guard.m_slots.acquire(); }
        ~TSlot() { m_guard.m_slots.release(); }
        TSlot(const TSlot &) = delete;
        TSlot &operator=(const TSlot &) = delete;

    private:
        TLoginGuard &m_guard;
    };

private:
    struct TCount {
        int Failures = 0;
        QElapsedTimer Since;
    };

    bool refused(QHash<QString, TCount> &counts, const QString &key, int limit);
    void count(QHash<QString, TCount> &counts, const QString &key);

    const TLimits m_limits;
    QSemaphore m_slots;
    QMutex m_mutex;
    QHash<QString, TCount> m_names;
    QHash<QString, TCount> m_addresses;
};
