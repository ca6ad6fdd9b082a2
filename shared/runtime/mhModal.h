#pragma once

#include "mhExport.h"

#include <functional>

class QDialog;

// Shows Dialog modally and returns its result (QDialog::Accepted or Rejected). While a hook is set the
// dialog is not run modally: it is shown and handed to the hook, which works its controls as a user would
// and returns the result; tests and headless runs never block on a modal dialog this way.
MH_EXPORT int ExecModal(QDialog *dialog);

using TModalHook = std::function<int(QDialog *dialog)>;
MH_EXPORT void SetModalHook(TModalHook hook);
