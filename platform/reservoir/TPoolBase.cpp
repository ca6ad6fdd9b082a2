/*
 * Keeps the settings under the mutex for the derived pools to read at their next lock, and turns a
 * failure into a handler call followed by an exception.
 */
#include "TPoolBase.h"
#include "umhInfo.h"

int TPoolBase::GetDBType() const
{
    QMutexLocker lock(&m_mutex);
    return m_dbType;
}

void TPoolBase::SetDBType(quint8 value)
{
    QMutexLocker lock(&m_mutex);
    m_dbType = value;
}

void TPoolBase::SetActive(bool value)
{
    QMutexLocker lock(&m_mutex);
    m_active = value;
}

void TPoolBase::SetOnError(TPoolErrorHandler handler)
{
    QMutexLocker lock(&m_mutex);
    m_onError = std::move(handler);
}

void TPoolBase::SetConnectionTemplate(const TConnectionTemplate &conn)
{
    QMutexLocker lock(&m_mutex);
    m_template = conn;
    TemplateChanged();
}

void TPoolBase::Fail(int code, const QString &nativeText)
{
    // Copied out and called with the mutex released: QMutex is not recursive, so a handler that
    // calls back into the pool would otherwise deadlock.
    TPoolErrorHandler handler;
    {
        QMutexLocker lock(&m_mutex);
        handler = m_onError;
    }
    if (handler)
        handler(nativeText);
    throw TMhRegError(code, 2, nativeText);
}
