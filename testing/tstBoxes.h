#pragma once

// Message boxes in tests: answered without showing.

#include "mhMsgBox.h"

#include <QMessageBox>
#include <QStringList>

namespace tstboxes
{

// Answers every box with OK and keeps its text in Texts, which must outlive the hook.
inline void KeepBoxTexts(QStringList &texts)
{
    SetMsgBoxHook(
        [&texts](QWidget *, const QString &, const QString &text, int, QMessageBox::StandardButtons) {
            texts << text;
            return int(QMessageBox::Ok);
        });
}

} // namespace tstboxes
