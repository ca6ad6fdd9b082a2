/*
 * Counts failed log-ins by lower-cased name and by address, and refuses either once its count
 * reaches the limit within the window. Admits adds nothing to the counts, so callers must report
 * each outcome through Failed or Succeeded. One mutex guards both tables.
 */
#include "TLoginGuard.h"

TLoginGuard::TLoginGuard(const TLimits &limits) : m_limits(limits), m_slots(limits.HashSlots)
{
}

bool TLoginGuard::refused(QHash<QString, TCount> &counts, const QString &key, int limit)
{
    const auto it = counts.find(key);
    if (it == counts.end())
        return false;
    // The window runs from the first failure; later ones do not extend it.
    if (it->Since.hasExpired(m_limits.WindowMs)) {
        counts.erase(it);
        return false;
    }
    return it->Failures >= limit;
}

void TLoginGuard::count(QHash<QString, TCount> &counts, const QString &key)
{
    TCount &c = counts[key];
    // A new or expired entry starts a fresh window, with this failure as its first.
    if (c.Failures == 0 || c.Since.hasExpired(m_limits.WindowMs)) {
        c.Failures = 0;
        c.Since.start();
    }
    ++c.Failures;
}

bool TLoginGuard::Admits(const QString &loginName, const QString &address)
{
    QMutexLocker lock(&m_mutex);
    // Old entries would pile up under a scan of many names.
    if (m_names.size() > 10000)
        m_names.removeIf([this](const auto &it) { return it.value().Since.hasExpired(m_limits.WindowMs); });
    return !refused(m_names, loginName.toLower(), m_limits.NameFailures) &&
           !refused(m_addresses, address, m_limits.AddressFailures);
}

void TLoginGuard::Failed(const QString &loginName, const QString &address)
{
    QMutexLocker lock(&m_mutex);
    count(m_names, loginName.toLower());
    count(m_addresses, address);
}

void TLoginGuard::Succeeded(const QString &loginName)
{
    QMutexLocker lock(&m_mutex);
    m_names.remove(loginName.toLower());
}
