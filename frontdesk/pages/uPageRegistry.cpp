/*
 * Keeps page factories by class name in one shared registry, which the registration functions
 * change and CreatePage looks up.
 */
#include "uPageRegistry.h"

#include "TMhRegError.h"

namespace
{

TClassRegistry<TfrmRegMainPage> &registry()
{
    // Built on first use, so registration objects in other units can add their pages during static
    // initialisation, whatever the order of units.
    static TClassRegistry<TfrmRegMainPage> pages;
    return pages;
}

} // namespace

void RegisterPageClass(const QString &className, TPageFactory factory)
{
    registry().Add(className, std::move(factory));
}

void UnRegisterPageClass(const QString &className)
{
    registry().Remove(className);
}

QStringList RegisteredPageClasses()
{
    return registry().Names();
}

TfrmRegMainPage *CreatePage(const QString &className, QWidget *owner)
{
    if (!registry().Contains(className))
        throw TMhRegError(1, 2, QStringLiteral("模块页面类[%1]未注册").arg(className));
    return registry().Create(className, owner);
}
