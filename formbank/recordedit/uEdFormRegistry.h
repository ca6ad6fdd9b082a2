#pragma once

#include "mhExport.h"

#include <QString>
#include <functional>

class QWidget;
class TfrmCustomEdBase;

// The record editors by class name, as a sheet's edit layout names them in EdClassName. Each editor's unit
// registers its class when the library loads (a TEdFormRegistration at namespace scope) and withdraws it
// when the library unloads.
using TEdFormFactory = std::function<TfrmCustomEdBase *(QWidget *owner)>;

MH_EXPORT void RegisterEdForm(const QString &className, TEdFormFactory factory);
MH_EXPORT void UnregisterEdForm(const QString &className);
MH_EXPORT bool IsEdFormRegistered(const QString &className);
// A new editor of the class, constructed only (InitEdit comes next); nullptr for a name not registered.
MH_EXPORT TfrmCustomEdBase *CreateEdForm(const QString &className, QWidget *owner);

class TEdFormRegistration
{
public:
    TEdFormRegistration(const QString &className, TEdFormFactory factory) : m_name(className)
    {
        RegisterEdForm(className, std::move(factory));
    }
    ~TEdFormRegistration() { UnregisterEdForm(m_name); }
    TEdFormRegistration(const TEdFormRegistration &) = delete;
    TEdFormRegistration &operator=(const TEdFormRegistration &) = delete;

private:
    QString m_name;
};

// Registers form class T under its name: MH_REGISTER_EDFORM(TfrmCustomEdBase).
#define MH_REGISTER_EDFORM(T)                                                                                \
    static const TEdFormRegistration registration##T(                                                        \
        QStringLiteral(#T), [](QWidget *owner) -> TfrmCustomEdBase * { return new T(owner); })
