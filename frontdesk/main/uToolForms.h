#pragma once

#include "mhClassRegistry.h"

#include <QPoint>
#include <QString>
#include <optional>

class QDialog;
class QWidget;

// The small tool forms of the main window (import wizard, data check, recommend page, first-run notice,
// guide) by class name: each registers itself in its own unit, so a form that is not part of the program
// gives a clear error instead of a silent no-op.
using TToolFormFactory = TClassRegistry<QDialog>::TFactory;

void RegisterToolForm(const QString &className, TToolFormFactory factory);
void UnRegisterToolForm(const QString &className);
// Shows the form modally (through the dialog hook), at At when given; an unregistered name raises
// TMhRegError naming it.
int ShowToolForm(const QString &className, QWidget *owner, std::optional<QPoint> at = std::nullopt);

template <typename TForm>
using TToolFormRegistration = TClassRegistration<TForm, QDialog, RegisterToolForm, UnRegisterToolForm>;
