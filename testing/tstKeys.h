#pragma once

// Typing into a widget as a user does, a key for each character.

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

namespace tstkeys
{

// Text typed into W; beyond Latin-1 each character comes as the key event an input method sends.
inline void typeKeys(QWidget *w, const QString &text)
{
    for (const QChar ch : text) {
        if (ch.unicode() > 0xff) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &press);
        } else {
            QTest::keyClicks(w, QString(ch));
        }
    }
}

} // namespace tstkeys
