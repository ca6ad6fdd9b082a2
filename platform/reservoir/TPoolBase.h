#pragma once

#include "IReservoir.h"

#include <QMutex>

// What every pool keeps: its dialect, whether it hands out connections, its connection settings and the
// error handler, all behind one mutex because any thread may lock a connection.
class TPoolBase : public IReservoir
{
public:
    int GetDBType() const override;
    void SetDBType(quint8 value) override;
    void SetActive(bool value) override;
    void SetOnError(TPoolErrorHandler handler) override;
    void SetConnectionTemplate(const TConnectionTemplate &conn) override;

protected:
    // Called with the mutex held after the settings changed.
    virtual void TemplateChanged() {}
    // Tells the error handler, then raises Code with the native text.
    [[noreturn]] void Fail(int code, const QString &nativeText);

    mutable QMutex m_mutex;
    TConnectionTemplate m_template;
    TPoolErrorHandler m_onError;
    int m_dbType = dbtNone;
    bool m_active = false;
};
