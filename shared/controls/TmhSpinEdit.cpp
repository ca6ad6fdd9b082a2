/*
 * Turns a line edit into a number box by checking input on its way in and correcting the number
 * when the box is left. Typed and committed characters go through IsValidChar, clipboard actions
 * through canCutPaste. Characters are checked singly, so text such as "1-2" can still stand in the
 * box, and TextNumber decides whether the whole is a number. SetValue and losing the focus apply
 * the bounds through CheckValue; until then Value can return a number outside them.
 */
#include "TmhSpinEdit.h"

#include "mhCurrency.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>

namespace
{

QChar decimalPoint()
{
    const QString dp = QLocale().decimalPoint();
    return dp.isEmpty() ? QChar('.') : dp.at(0);
}

bool isCurrency(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<TCurrency>();
}

// Currency is rounded to a whole amount before its scaled units are divided; doubles round to the
// nearest, 2.5 giving 3. Other values convert by QVariant, and text that is no number gives 0.
qint64 asInt(const QVariant &v)
{
    if (isCurrency(v))
        return v.value<TCurrency>().Round(0).Units() / TCurrency::Scale;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return qRound64(v.toDouble());
    return v.toLongLong();
}

TCurrency asCurrency(const QVariant &v)
{
    if (isCurrency(v))
        return v.value<TCurrency>();
    if (v.typeId() == QMetaType::QString) {
        TCurrency c;
        return TCurrency::TryParse(v.toString(), c) ? c : TCurrency();
    }
    return TCurrency::FromVariant(v);
}

// What the key would type into a Windows edit: Ctrl+letter is its control code; keys that only move the
// cursor or delete forward type nothing.
QString typedText(const QKeyEvent *e)
{
    const int key = e->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return QString(QChar(13));
    if (key == Qt::Key_Backspace)
        return QString(QChar(8));
    if ((e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::AltModifier)) {
        // Ctrl+A gives 1 and Ctrl+C gives 3, which IsValidChar lets through as control codes.
        // Ctrl+Alt is left out because AltGr can arrive that way and types real characters.
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return QString(QChar(key - Qt::Key_A + 1));
        return QString();
    }
    if (key == Qt::Key_Delete)
        return QString();
    return e->text();
}

} // namespace

TmhSpinEdit::TmhSpinEdit(QWidget *parent) : QLineEdit(parent)
{
    setText(QStringLiteral("0"));
    // A drop would put unchecked text into the box.
    setAcceptDrops(false);
}

std::optional<QVariant> TmhSpinEdit::TextNumber() const
{
    if (m_valueType == svtInt) {
        bool ok = false;
        const int n = text().toInt(&ok);
        return ok ? std::optional<QVariant>(n) : std::nullopt;
    }
    QString t = text();
    const QChar dp = decimalPoint();
    // TryParse is given a point whatever the locale: "1,5" in a comma locale is read as 1.5.
    if (dp != '.')
        t.replace(dp, '.');
    TCurrency c;
    return TCurrency::TryParse(t, c) ? std::optional<QVariant>(QVariant::fromValue(c)) : std::nullopt;
}

QVariant TmhSpinEdit::Value() const
{
    if (const std::optional<QVariant> n = TextNumber())
        return *n;
    return m_valueType == svtInt ? QVariant(int(asInt(m_minValue)))
                                 : QVariant::fromValue(asCurrency(m_minValue));
}

void TmhSpinEdit::SetValue(const QVariant &value)
{
    const QVariant v = CheckValue(value);
    if (m_valueType == svtInt) {
        setText(QString::number(asInt(v)));
        return;
    }
    QString t = asCurrency(v).ToString();
    const QChar dp = decimalPoint();
    if (dp != '.')
        t.replace('.', dp);
    setText(t);
}

// Hands back the value or the bound in its own type, unconverted. A single bound of 0 still
// counts: with 0 and 10, -3 becomes 0.
QVariant TmhSpinEdit::CheckValue(const QVariant &value) const
{
    if (m_valueType == svtInt) {
        const qint64 lo = asInt(m_minValue), hi = asInt(m_maxValue);
        if (lo == 0 && hi == 0)
            return value;
        const qint64 v = asInt(value);
        return v < lo ? m_minValue : v > hi ? m_maxValue : value;
    }
    const TCurrency lo = asCurrency(m_minValue), hi = asCurrency(m_maxValue);
    if (lo == 0 && hi == 0)
        return value;
    const TCurrency v = asCurrency(value);
    return v < lo ? m_minValue : v > hi ? m_maxValue : value;
}

// With the editor switched off, Backspace (8) and printable characters are refused while Ctrl+C
// (3) still passes. Code 13 is refused for both number types, so an Enter that no OnKeyDown
// handler eats ends in a beep.
bool TmhSpinEdit::IsValidChar(QChar key) const
{
    const char16_t c = key.unicode();
    if (!m_editorEnabled && (c == 8 || (c >= 32 && c <= 255)))
        return false;
    const bool signOrDigit = key == '+' || key == '-' || (c >= '0' && c <= '9');
    if (m_valueType == svtInt)
        return signOrDigit || c <= 12 || (c >= 14 && c <= 31);
    return signOrDigit || key == decimalPoint() || (c <= 31 && c != 13);
}

bool TmhSpinEdit::sameNumber(const QVariant &a, const QVariant &b) const
{
    return m_valueType == svtInt ? asInt(a) == asInt(b) : asCurrency(a) == asCurrency(b);
}

void TmhSpinEdit::keyPressEvent(QKeyEvent *event)
{
    int key = event->key();
    emit OnKeyDown(this, key, event->modifiers());
    if (key == 0) {
        event->accept();
        return;
    }
    // Must come before the character check: Ctrl+X and Ctrl+V are codes 24 and 22, which
    // IsValidChar accepts even with the editor switched off.
    if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)) {
        if (canCutPaste())
            QLineEdit::keyPressEvent(event);
        else
            event->accept();
        return;
    }
    const QString typed = typedText(event);
    for (const QChar ch : typed) {
        if (!IsValidChar(ch)) {
            QApplication::beep();
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TmhSpinEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // One refused character drops the whole commit.
    for (const QChar ch : event->commitString()) {
        if (!IsValidChar(ch)) {
            QApplication::beep();
            event->accept();
            return;
        }
    }
    QLineEdit::inputMethodEvent(event);
}

void TmhSpinEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // Qt leaves the editing entries (cut, paste, delete, undo) out of a read-only box's menu.
    const bool readOnly = isReadOnly();
    setReadOnly(!canCutPaste());
    QMenu *menu = createStandardContextMenu();
    setReadOnly(readOnly);
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TmhSpinEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the X11 selection.
    if (event->button() == Qt::MiddleButton && !canCutPaste()) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TmhSpinEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // After a click the mouse places the cursor, so the text is selected only when focus comes
    // another way.
    if (m_autoSelect && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

void TmhSpinEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Switching windows or opening a menu does not leave the box.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // Text that is no number yields MinValue, which needs no correction, so it stays as typed.
    // With bounds 1 and 12, 15 becomes 12 before OnExit is raised, so its handlers read the
    // corrected number.
    const QVariant v = Value();
    if (!sameNumber(CheckValue(v), v))
        SetValue(v);
    emit OnExit(this);
}
