/*
 * Keeps one table from class name to factory for the whole process, which the exported functions
 * fill, empty, query and create editors from.
 */
#include "uEdFormRegistry.h"

namespace
{

TClassRegistry<TfrmCustomEdBase> &registry()
{
    // Built on first use, so registrations made by other units' static objects always find it
    // ready.
    static TClassRegistry<TfrmCustomEdBase> forms;
    return forms;
}

} // namespace

void RegisterEdForm(const QString &className, TEdFormFactory factory)
{
    registry().Add(className, std::move(factory));
}

void UnregisterEdForm(const QString &className)
{
    registry().Remove(className);
}

bool IsEdFormRegistered(const QString &className)
{
    return registry().Contains(className);
}

TfrmCustomEdBase *CreateEdForm(const QString &className, QWidget *owner)
{
    return registry().Create(className, owner);
}
