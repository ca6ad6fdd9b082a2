#pragma once

#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

// The small tool forms of the main window (import wizard, data check, recommend page, first-run notice,
// guide) by class name: each registers itself in its own unit, so a form that is not part of the program
// gives a clear error instead of a silent no-op.
using TToolFormFactory = std::function<QDialog *(QWidget *owner)>;

void RegisterToolForm(const QString &className, TToolFormFactory factory);
void UnRegisterToolForm(const QString &className);
// Shows the form modally (through the dialog hook), at At when given; an unregistered name raises
// TMhRegError naming it.
int ShowToolForm(const QString &className, QWidget *owner, std::optional<QPoint> at = std::nullopt);

template <typename TForm> class TToolFormRegistration
{
public:
    explicit TToolFormRegistration(const QString &className) : m_name(className)
    {
        RegisterToolForm(className, [](QWidget *owner) -> QDialog * { return new TForm(owner); });
    }
    ~TToolFormRegistration() { UnRegisterToolForm(m_name); }
    TToolFormRegistration(const TToolFormRegistration &) = delete;
    TToolFormRegistration &operator=(const TToolFormRegistration &) = delete;

private:
    QString m_name;
};
