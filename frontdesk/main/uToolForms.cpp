#include "uToolForms.h"

#include "TMhRegError.h"
#include "mhModal.h"

#include <QDialog>
#include <QMap>
#include <memory>

namespace
{

QMap<QString, TToolFormFactory> &registry()
{
    static QMap<QString, TToolFormFactory> forms;
    return forms;
}

} // namespace

void RegisterToolForm(const QString &className, TToolFormFactory factory)
{
    registry().insert(className, std::move(factory));
}

void UnRegisterToolForm(const QString &className)
{
    registry().remove(className);
}

int ShowToolForm(const QString &className, QWidget *owner, std::optional<QPoint> at)
{
    const auto found = registry().constFind(className);
    if (found == registry().constEnd())
        throw TMhRegError(1, 2, QStringLiteral("程序窗体[%1]不可用").arg(className));
    const std::unique_ptr<QDialog> form((*found)(owner));
    if (at)
        form->move(*at);
    return ExecModal(form.get());
}
