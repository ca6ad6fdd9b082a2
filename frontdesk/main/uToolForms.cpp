/*
 * Keeps one registry of dialog factories by class name, and creates, places and runs a form from
 * it on request.
 */
#include "uToolForms.h"

#include "TMhRegError.h"
#include "mhModal.h"

#include <QDialog>
#include <memory>

namespace
{

TClassRegistry<QDialog> &registry()
{
    // Built on first use, so units can register their forms during static initialisation in
    // whatever order they run.
    static TClassRegistry<QDialog> forms;
    return forms;
}

} // namespace

void RegisterToolForm(const QString &className, TToolFormFactory factory)
{
    registry().Add(className, std::move(factory));
}

void UnRegisterToolForm(const QString &className)
{
    registry().Remove(className);
}

int ShowToolForm(const QString &className, QWidget *owner, std::optional<QPoint> at)
{
    const std::unique_ptr<QDialog> form(registry().Create(className, owner));
    if (!form)
        throw TMhRegError(1, 2, QStringLiteral("程序窗体[%1]不可用").arg(className));
    if (at)
        form->move(*at);
    return ExecModal(form.get());
}
