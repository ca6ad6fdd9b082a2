#include "uPageRegistry.h"

#include "TMhRegError.h"

#include <QMap>

namespace
{

// Page classes compare without letter case, as the class registry of the module XML did.
QMap<QString, std::pair<QString, TPageFactory>> &registry()
{
    static QMap<QString, std::pair<QString, TPageFactory>> pages;
    return pages;
}

} // namespace

void RegisterPageClass(const QString &className, TPageFactory factory)
{
    registry().insert(className.toLower(), {className, std::move(factory)});
}

void UnRegisterPageClass(const QString &className)
{
    registry().remove(className.toLower());
}

QStringList RegisteredPageClasses()
{
    QStringList names;
    for (const auto &entry : registry())
        names << entry.first;
    return names;
}

TfrmRegMainPage *CreatePage(const QString &className, QWidget *owner)
{
    const auto found = registry().constFind(className.trimmed().toLower());
    if (found == registry().constEnd())
        throw TMhRegError(1, 2, QStringLiteral("模块页面类[%1]未注册").arg(className));
    return found->second(owner);
}
