#include "uEdFormRegistry.h"

#include <QHash>

namespace
{

// Class names compare as the run time's class registry compares them: without letter case.
QHash<QString, TEdFormFactory> &registry()
{
    static QHash<QString, TEdFormFactory> forms;
    return forms;
}

} // namespace

void RegisterEdForm(const QString &className, TEdFormFactory factory)
{
    registry().insert(className.toLower(), std::move(factory));
}

void UnregisterEdForm(const QString &className)
{
    registry().remove(className.toLower());
}

bool IsEdFormRegistered(const QString &className)
{
    return registry().contains(className.trimmed().toLower());
}

TfrmCustomEdBase *CreateEdForm(const QString &className, QWidget *owner)
{
    const auto it = registry().constFind(className.trimmed().toLower());
    return it == registry().constEnd() ? nullptr : (*it)(owner);
}
