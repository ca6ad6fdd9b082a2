#pragma once

#include "mhClassRegistry.h"
#include "mhExport.h"

#include <QString>

class QWidget;
class TfrmCustomEdBase;

// The record editors by class name, as a sheet's edit layout names them in EdClassName. Each editor's unit
// registers its class when the library loads (MH_REGISTER_EDFORM at namespace scope) and withdraws it
// when the library unloads.
using TEdFormFactory = TClassRegistry<TfrmCustomEdBase>::TFactory;

MH_EXPORT void RegisterEdForm(const QString &className, TEdFormFactory factory);
MH_EXPORT void UnregisterEdForm(const QString &className);
MH_EXPORT bool IsEdFormRegistered(const QString &className);
// A new editor of the class, constructed only (InitEdit comes next); nullptr for a name not registered.
MH_EXPORT TfrmCustomEdBase *CreateEdForm(const QString &className, QWidget *owner);

template <typename TForm>
using TEdFormRegistration = TClassRegistration<TForm, TfrmCustomEdBase, RegisterEdForm, UnregisterEdForm>;

// Registers form class T under its name: MH_REGISTER_EDFORM(TfrmCustomEdBase).
#define MH_REGISTER_EDFORM(T) static const TEdFormRegistration<T> registration##T(QStringLiteral(#T))
