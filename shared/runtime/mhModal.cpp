/*
 * Runs a dialog through the hook if one is set, otherwise by exec; setting an empty hook brings
 * exec back.
 */
#include "mhModal.h"

#include <QDialog>

namespace
{

TModalHook &modalHook()
{
    static TModalHook hook;
    return hook;
}

} // namespace

int ExecModal(QDialog *dialog)
{
    if (const TModalHook hook = modalHook()) {
        dialog->show();
        const int result = hook(dialog);
        dialog->hide();
        return result;
    }
    return dialog->exec();
}

void SetModalHook(TModalHook hook)
{
    modalHook() = std::move(hook);
}
