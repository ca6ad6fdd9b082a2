/*
 * Keeps an amount in m_value, already rounded and bounded, and treats the visible text as
 * something derived from it. Typed text travels from typedValue through commitText to SetValue
 * when Enter is pressed or focus leaves, and showValue then writes the amount back in the format
 * that suits the focus. Value looks at uncommitted text first, without storing it.
 */
#include "TmhCurrencyEdit.h"

#include "mhFormat.h"

#include <QApplication>
#include <QFocusEvent>
#include <QRegularExpressionValidator>

TmhCurrencyEdit::TmhCurrencyEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The pattern lets commas stand anywhere, as typedValue strips them before parsing. It also
    // lets a lone minus sign through, which later counts as an empty box.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral(R"(\s*-?[\d,]*(\.\d*)?\s*)")), this));
    connect(this, &QLineEdit::returnPressed, this, [this] {
        commitText();
        showValue();
    });
    showValue();
}

void TmhCurrencyEdit::SetProperties(const TCurrencyEditProperties &props)
{
    m_props = props;
    if (m_value.isValid())
        m_value = QVariant::fromValue(rounded(m_value.value<TCurrency>()));
    showValue();
}

// Bounds given in the wrong order are swapped. The present value goes through SetValue again, so
// ValueChanged is emitted if the new range moves it.
void TmhCurrencyEdit::SetRange(const TCurrency &minValue, const TCurrency &maxValue)
{
    m_minValue = qMin(minValue, maxValue);
    m_maxValue = qMax(minValue, maxValue);
    if (m_value.isValid())
        SetValue(m_value);
}

void TmhCurrencyEdit::SetNullString(const QString &text)
{
    m_nullString = text;
    showValue();
}

void TmhCurrencyEdit::SetValue(const QVariant &value)
{
    QVariant v;
    if (value.isValid() && !value.isNull() &&
        !(value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())) {
        const TCurrency c = value.metaType() == QMetaType::fromType<TCurrency>()
                                ? value.value<TCurrency>()
                                : TCurrency::FromVariant(value);
        v = QVariant::fromValue(rounded(c));
    }
    const bool changed = v.isValid() != m_value.isValid() ||
                         (v.isValid() && v.value<TCurrency>() != m_value.value<TCurrency>());
    m_value = v;
    showValue();
    if (changed)
        emit ValueChanged(this);
}

void TmhCurrencyEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    showValue();
    // Tabbing in selects what is shown, so typing replaces it; the edit format's text must not undo that.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        selectAll();
}

void TmhCurrencyEdit::focusOutEvent(QFocusEvent *event)
{
    // A read-only box leaves commitText at once without redrawing, so the showValue at the end is
    // what brings its display format back.
    commitText();
    QLineEdit::focusOutEvent(event);
    showValue();
}

QVariant TmhCurrencyEdit::Value() const
{
    if (hasFocus() && isModified() && !isReadOnly())
        return typedValue().value_or(m_value);
    return m_value;
}

// There are three outcomes: an invalid QVariant for null, a rounded amount, or nullopt when
// parsing fails. With two decimals "12,345.678" is parsed as 12345.678 and gives 12345.68.
std::optional<QVariant> TmhCurrencyEdit::typedValue() const
{
    const QString text = this->text().trimmed();
    if (text.isEmpty() || text == QLatin1String("-"))
        return QVariant();
    TCurrency c;
    if (!TCurrency::TryParse(QString(text).remove(QLatin1Char(',')), c))
        return std::nullopt;
    return QVariant::fromValue(rounded(c));
}

void TmhCurrencyEdit::commitText()
{
    if (isReadOnly())
        return;
    if (const std::optional<QVariant> typed = typedValue()) {
        SetValue(*typed);
    } else {
        // Out of range: keep the last good value rather than a wrong one.
        QApplication::beep();
        showValue();
    }
}

TCurrency TmhCurrencyEdit::rounded(const TCurrency &value) const
{
    // Rounding comes before bounding so that rounding cannot push the result past a limit: with
    // two decimals and a maximum of 99.99, 99.999 rounds to 100.00 and is brought back to 99.99. A
    // negative DecimalPlaces counts as 0.
    const TCurrency r = value.Round(qMax(m_props.DecimalPlaces, 0));
    if (m_minValue == m_maxValue)
        return r;
    return qBound(m_minValue, r, m_maxValue);
}

void TmhCurrencyEdit::showValue()
{
    QString text;
    if (!m_value.isValid())
        text = hasFocus() ? QString() : m_nullString;
    else
        text =
            FormatFloat(hasFocus() ? m_props.EditFormat : m_props.DisplayFormat, m_value.value<TCurrency>());
    // setText moves the cursor to the end and clears the modified flag, so it is skipped when the
    // text is already right.
    if (text != this->text())
        setText(text);
}
