#pragma once

#include "mhExport.h"

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

// Kinds of the one message-box routine: 0 information, 1 warning, 2 error.
enum TMsgKind { mkInfo = 0, mkWarning = 1, mkError = 2 };

// Shows Text over Owner with the caption and icon of Kind ("信息提示", "警告提示", "错误提示"; another
// Kind has no caption and no icon). Buttons carries the buttons; the result is the button pressed.
MH_EXPORT int ShowMsgBox(QWidget *owner, const QString &text, int kind,
                         QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// A question with the buttons Yes and No (information kind): true for Yes.
MH_EXPORT bool AskYesNo(QWidget *owner, const QString &question);

// Caption of a kind, empty for an unknown kind.
MH_EXPORT QString MsgBoxCaption(int kind);

// Runs Action and shows what it raises: a TMhRegError with its text and kind, anything else as an error.
// Slots, timers and network handlers run their work through it so no exception leaves them. True when
// Action returned normally.
MH_EXPORT bool RunShowingErrors(QWidget *owner, const std::function<void()> &action);

// Tests (and headless runs) answer boxes through the hook instead of a modal box.
using TMsgBoxHook = std::function<int(QWidget *owner, const QString &caption, const QString &text, int kind,
                                      QMessageBox::StandardButtons buttons)>;
MH_EXPORT void SetMsgBoxHook(TMsgBoxHook hook);
